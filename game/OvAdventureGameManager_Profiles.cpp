// The adventure-game manager's profiles and options: the profiles folder, loading,
// adding, deleting, selecting and saving profiles, the option keys, the collected
// cards and the progress kept in a profile.
#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/OvNodeBase.h"
#include "core/OvSgNode.h"
#include "core/OvXmlDocument.h"
#include "game/OvGameXmlFiles.h"
#include "game/OvAdventureGameManager.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManager.h"
#include "runtime/OvFileManager.h"
#include "runtime/OvReleasedEpisodes.h"

namespace
{
constexpr size_t kMaxProfileNameLength = 64;
// Beside the profiles folder (so the folder holds profile folders only): the name
// of the profile used last, made current again at the next start.
constexpr char kLastProfileFile[] = "/LastProfile.xml";
constexpr char kLastProfileRoot[] = "Starwake_LastProfile";
// The name the profile of a run without a chosen profile is saved under.
constexpr char kDefaultProfileName[] = "DEFAULT_PROFILE";

// A profile's folder (without its trailing separator); ProfileTree::Save writes
// <name>_Profile.xml in it.
std::string ProfileFolder(const OvString& profiles, const char* pcName)
{
    return std::string(profiles.GetCString()) + "/" + pcName + "_Profile";
}

OvFileManager* Files()
{
    OvApp* pApp = OvGetApp();
    return pApp ? dynamic_cast<OvFileManager*>(pApp->GetCachedManager(OvCached_File)) : nullptr;
}

bool CanList(const std::string& folder)
{
    OvFileManager* pFiles = Files();
    OvDirectoryListing listing;
    return pFiles && pFiles->ListDirectory(folder.c_str(), listing);
}

void EnsureFolder(const std::string& folder)
{
    if (OvFileManager* pFiles = Files(); pFiles && !CanList(folder))
        pFiles->CreateDirectory(folder.c_str());
}

const char* NameOf(const ProfileTree& rTree)
{
    const ProfileEntry* pName = rTree.FindEntry("Name", true);
    return pName ? pName->m_sValue.GetCString() : nullptr;
}

// The options kept in a profile, in the order they are written and read.
enum OptionSource
{
    OPTION_INVERT_X,
    OPTION_INVERT_Y,
    OPTION_SENSITIVITY,
    OPTION_TUTORIALS,
    OPTION_TUTORIALS_MANUAL,
    OPTION_MUSIC,
    OPTION_SFX,
    OPTION_VOICE,
    OPTION_SUBTITLES
};
struct OptionKey
{
    const char* m_pcKey;
    OptionSource m_eSource;
    int32_t m_iDefault;
};
constexpr OptionKey kOptions[] = {
    {"m_bInvertMouseX", OPTION_INVERT_X, 0},
    {"m_bInvertMouseY", OPTION_INVERT_Y, 0},
    {"m_uiMouseSensitivity", OPTION_SENSITIVITY, 2},
    {"AreTutorialsOn", OPTION_TUTORIALS, 1},
    {"AreTutorialsOnManualControl", OPTION_TUTORIALS_MANUAL, 0},
    {"OV_AUDIO_USER_VOL_MUSIC", OPTION_MUSIC, 100},
    {"OV_AUDIO_USER_VOL_SFX", OPTION_SFX, 100},
    {"OV_AUDIO_USER_VOL_VOICE", OPTION_VOICE, 100},
    {"GetSubtitleType", OPTION_SUBTITLES, 1},
};

// A volume kept as a whole percentage. Read back as value / 100 and written
// truncated, a step such as 0.2 lands a hair below 20 % and would lose a percent at
// every save: the write forgives that much, and no more (0.755 is still 75).
int32_t VolumePercent(float fVolume)
{
    return int32_t(fVolume * 100.0f + 1e-3f);
}

std::string LastProfilePath(const std::string& profiles)
{
    return profiles.substr(0, profiles.rfind('/')) + kLastProfileFile;
}

std::string ReadLastProfileName(const std::string& profiles)
{
    const std::string path = LastProfilePath(profiles);
    OvFileManager* pFiles = Files();
    std::unique_ptr<OvXmlDocument> pDocument =
        pFiles && pFiles->FileExists(path.c_str()) ? OvReadXmlFile(path.c_str()) : nullptr;
    const OvAttribute* pName = pDocument ? pDocument->GetRoot().FindChild("Name") : nullptr;
    return pName ? std::string(pName->m_Text.GetCString()) : std::string();
}

void WriteLastProfileName(const std::string& profiles, const char* pcName)
{
    OvXmlDocument document;
    // Like the profile itself, it tells the player when it was written.
    document.SetSavedOn(OvReadLocalDateTime());
    document.GetRoot().SetName(kLastProfileRoot);
    OvAttribute* pName = document.GetRoot().AddAttribute("Name", MakeAttributeType(ATTR_TYPE_NONE), nullptr, -1);
    pName->SetText(pcName);
    OvWriteXmlFile(LastProfilePath(profiles).c_str(), document);
}

// Files the game writes in a profile's folders: the profile file and the episode
// saves with their numbered copies, and the hidden temporaries of an unfinished
// write of any of them (".<file>.<pid>-<n>.tmp").
bool IsGameFile(const std::string& name, const std::string& profileFile)
{
    std::string base = name;
    if (base.size() > 1 && base[0] == '.' && base.ends_with(".tmp"))
    {
        base = base.substr(1);
        const size_t uiDot = base.rfind('.', base.size() - 5);
        if (uiDot == std::string::npos)
            return false;
        base.resize(uiDot);
    }
    if (base == profileFile)
        return true;
    if (!base.starts_with("Episode"))
        return false;
    size_t i = 7;
    auto digits = [&]() {
        const size_t uiStart = i;
        while (i < base.size() && std::isdigit(static_cast<unsigned char>(base[i])))
            ++i;
        return i > uiStart;
    };
    if (!digits() || base.compare(i, 4, ".xml") != 0)
        return false;
    i += 4;
    if (i == base.size())
        return true;
    // A numbered copy: "_<act>_<number>", the act possibly negative.
    if (base[i++] != '_')
        return false;
    if (i < base.size() && base[i] == '-')
        ++i;
    if (!digits() || i >= base.size() || base[i++] != '_')
        return false;
    return digits() && i == base.size();
}

// Removes the game's files from a folder (hidden temporaries included, which the
// file manager's listing leaves out), then the folder when it is empty.
void RemoveGameFiles(const std::string& folder, const std::string& profileFile)
{
    OvFileManager* pFiles = Files();
    if (!pFiles)
        return;
    std::vector<std::string> doomed;
    if (DIR* pDir = opendir(folder.c_str()))
    {
        while (const dirent* pEntry = readdir(pDir))
        {
            const std::string name = pEntry->d_name;
            if (pEntry->d_type != DT_DIR && IsGameFile(name, profileFile))
                doomed.push_back(folder + "/" + name);
        }
        closedir(pDir);
    }
    for (const std::string& path : doomed)
        pFiles->RemoveFile(path.c_str());
    pFiles->RemoveDirectory(folder.c_str());
}
}  // namespace

// --- The profile list ------------------------------------------------------------------------

ProfileTree& OvAdventureGameManager::GetCurrentProfile()
{
    ProfileTree* pTree = m_iProfile == -1 ? nullptr : GetProfile(m_iProfile);
    return pTree ? *pTree : m_DefaultProfile;
}

ProfileTree* OvAdventureGameManager::GetProfile(int32_t iProfile)
{
    if (iProfile == -1)
        return &m_DefaultProfile;
    if (iProfile < 0 || size_t(iProfile) >= m_Profiles.size())
        return nullptr;
    return &m_Profiles[size_t(iProfile)];
}

OvString OvAdventureGameManager::GetProfilesFolder()
{
    OvFileManager* pFiles = Files();
    const OvString preferences = pFiles ? pFiles->GetPreferencesFolder() : OvString();
    // Without a preferences folder there is nowhere safe to keep profiles.
    if (preferences.IsEmpty())
        return OvString();
    OvString folder = preferences;
    folder.AppendCString("/Starwake/Profiles");
    return folder;
}

bool OvAdventureGameManager::IsValidProfileName(const char* pcName)
{
    if (!pcName)
        return false;
    const size_t uiLength = std::strlen(pcName);
    if (uiLength == 0 || uiLength > kMaxProfileNameLength || pcName[0] == '.')
        return false;
    for (size_t i = 0; i < uiLength; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(pcName[i]);
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

void OvAdventureGameManager::LoadProfiles()
{
    const OvString folder = GetProfilesFolder();
    OvFileManager* pFiles = Files();
    OvDirectoryListing listing;
    if (folder.IsEmpty() || !pFiles || !pFiles->ListDirectory(folder.GetCString(), listing))
        return;
    // In name order, so the first of two profiles with one name is the same on every run.
    std::vector<std::string> names;
    for (uint32_t i = 0; i < listing.GetCount(); ++i)
    {
        if (listing.Get(i).m_iIsDirectory)
            names.push_back(listing.Get(i).m_Name.GetCString());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
    {
        const std::string path = std::string(folder.GetCString()) + "/" + name + "/" + name + ".xml";
        ProfileTree tree;
        if (tree.Load(path.c_str()))
            AddProfile(tree);
    }
    if (m_iProfile != -1)
        return;
    const std::string last = ReadLastProfileName(folder.GetCString());
    for (size_t i = 0; i < m_Profiles.size() && !last.empty(); ++i)
    {
        const char* pcName = NameOf(m_Profiles[i]);
        if (pcName && last == pcName)
        {
            SelectProfile(int32_t(i));
            break;
        }
    }
}

bool OvAdventureGameManager::AddProfile(ProfileTree& rTree)
{
    const char* pcName = NameOf(rTree);
    // The name becomes a folder name: one that could leave the profiles folder is refused.
    if (!IsValidProfileName(pcName))
        return false;
    for (const ProfileTree& rProfile : m_Profiles)
    {
        const char* pcOther = NameOf(rProfile);
        if (pcOther && std::strcmp(pcOther, pcName) == 0)
            return false;
    }
    m_Profiles.push_back(std::move(rTree));
    rTree.Clear();
    return true;
}

void OvAdventureGameManager::DeleteProfile(const char* pcName)
{
    if (!pcName)
        return;
    size_t uiIndex = 0;
    while (uiIndex < m_Profiles.size())
    {
        const char* pcOther = NameOf(m_Profiles[uiIndex]);
        if (pcOther && std::strcmp(pcOther, pcName) == 0)
            break;
        ++uiIndex;
    }
    if (uiIndex == m_Profiles.size())
        return;
    const int32_t iRemoved = int32_t(uiIndex);
    const int32_t iLast = int32_t(m_Profiles.size()) - 1;
    // The last profile moves into the freed place.
    m_Profiles[uiIndex].Clear();
    if (iRemoved != iLast)
        m_Profiles[uiIndex] = std::move(m_Profiles.back());
    m_Profiles.pop_back();

    // The current profile stays current: the one before (or the default) when it
    // was deleted, its new place when it was the one that moved.
    if (m_iProfile == iRemoved)
        m_iProfile = iRemoved - 1;
    else if (m_iProfile == iLast)
        m_iProfile = iRemoved;

    const OvString profiles = GetProfilesFolder();
    if (profiles.IsEmpty() || !IsValidProfileName(pcName) || !CanList(profiles.GetCString()))
        return;
    const std::string folder = ProfileFolder(profiles, pcName);
    const std::string profileFile = std::string(pcName) + "_Profile.xml";
    RemoveGameFiles(folder + "/SavedGames", profileFile);
    RemoveGameFiles(folder, profileFile);
}

void OvAdventureGameManager::SelectProfile(int32_t iProfile)
{
    if (iProfile != -1 && (iProfile < 0 || size_t(iProfile) >= m_Profiles.size()))
        return;
    m_iProfile = iProfile;
    if (iProfile == -1)
        return;
    ProfileServices().LoadCollectables();
    ReadOptionsFromProfile(m_Profiles[size_t(iProfile)]);
    RestoreCollectedCards();
}

bool OvAdventureGameManager::SaveProfile(int32_t iProfile, int32_t bSkipFolderCheck)
{
    ProfileTree* pTree = GetProfile(iProfile);
    const OvString profiles = GetProfilesFolder();
    if (!pTree || profiles.IsEmpty())
        return false;
    if (!bSkipFolderCheck)
        EnsureFolder(profiles.GetCString());
    if (!pTree->FindEntry("Name", true))
        pTree->SetEntry("Name", PROFILE_STRING, kDefaultProfileName, false);
    const char* pcName = NameOf(*pTree);
    if (!IsValidProfileName(pcName))
        return false;
    WriteOptionsToProfile(*pTree);
    const std::string folder = ProfileFolder(profiles, pcName) + "/";
    EnsureFolder(folder);
    if (!pTree->Save(folder.c_str()))
        return false;
    if (iProfile != -1 && iProfile == m_iProfile)
        WriteLastProfileName(profiles.GetCString(), pcName);
    return true;
}

void OvAdventureGameManager::SaveCurrentProfile()
{
    if (m_iProfile != -1)
        SaveProfile(m_iProfile, 0);
}

void OvAdventureGameManager::SaveAllProfiles()
{
    // Each save makes sure the profiles folder exists; with no profile nothing is made.
    // A service that cannot be reached is not asked again for the other profiles,
    // so a dead host costs the exit one timeout, not one per profile.
    bool bReport = true;
    for (size_t i = 0; i < m_Profiles.size(); ++i)
    {
        SaveProfile(int32_t(i), 0);
        if (bReport && UploadStats(int32_t(i)) == OV_REPORT_UNREACHABLE)
            bReport = false;
    }
}

// --- Options --------------------------------------------------------------------------------

void OvAdventureGameManager::WriteOptionsToProfile(ProfileTree& rTree)
{
    OvAdventureGameProfileServices& rServices = ProfileServices();
    for (const OptionKey& option : kOptions)
    {
        int32_t iValue = 0;
        switch (option.m_eSource)
        {
        case OPTION_INVERT_X:
            iValue = int32_t(m_bInvertMouseX);
            break;
        case OPTION_INVERT_Y:
            iValue = int32_t(m_bInvertMouseY);
            break;
        case OPTION_SENSITIVITY:
            iValue = m_uiMouseSensitivity;
            break;
        case OPTION_TUTORIALS:
            iValue = int32_t(rServices.GetTutorialsOn());
            break;
        case OPTION_TUTORIALS_MANUAL:
            iValue = int32_t(rServices.GetTutorialsOnManualControl());
            break;
        case OPTION_MUSIC:
        case OPTION_SFX:
        case OPTION_VOICE:
            iValue = VolumePercent(rServices.GetUserVolume(uint32_t(option.m_eSource - OPTION_MUSIC + 1)));
            break;
        case OPTION_SUBTITLES:
            iValue = rServices.GetSubtitleType();
            break;
        }
        SetProfileInt(rTree, option.m_pcKey, iValue);
    }
}

void OvAdventureGameManager::ReadOptionsFromProfile(ProfileTree& rTree)
{
    OvAdventureGameProfileServices& rServices = ProfileServices();
    for (const OptionKey& option : kOptions)
    {
        const int32_t iValue = GetProfileInt(rTree, option.m_pcKey, option.m_iDefault);
        switch (option.m_eSource)
        {
        case OPTION_INVERT_X:
            m_bInvertMouseX = uint32_t(iValue);
            break;
        case OPTION_INVERT_Y:
            m_bInvertMouseY = uint32_t(iValue);
            break;
        case OPTION_SENSITIVITY:
            m_uiMouseSensitivity = iValue;
            break;
        case OPTION_TUTORIALS:
            rServices.SetTutorialsOn(uint32_t(iValue));
            break;
        case OPTION_TUTORIALS_MANUAL:
            rServices.SetTutorialsOnManualControl(uint32_t(iValue));
            break;
        case OPTION_MUSIC:
        case OPTION_SFX:
        case OPTION_VOICE:
            rServices.SetUserVolume(uint32_t(option.m_eSource - OPTION_MUSIC + 1), float(iValue) / 100.0f);
            break;
        case OPTION_SUBTITLES:
            rServices.SetSubtitleType(iValue);
            break;
        }
    }
}

void OvAdventureGameManager::SetProfileInt(ProfileTree& rTree, const char* pcKey, int32_t iValue)
{
    char acText[16];
    std::snprintf(acText, sizeof(acText), "%d", iValue);
    if (ProfileEntry* pEntry = rTree.FindEntry(pcKey, true))
        pEntry->m_sValue = acText;
    else
        rTree.SetEntry(pcKey, PROFILE_INT, acText, false);
}

int32_t OvAdventureGameManager::GetProfileInt(const ProfileTree& rTree, const char* pcKey, int32_t iDefault)
{
    const ProfileEntry* pEntry = rTree.FindEntry(pcKey, true);
    return pEntry ? ProfileInt(pEntry->m_sValue) : iDefault;
}

// --- Cards and progress ---------------------------------------------------------------------

void OvAdventureGameManager::ReadDefaultProfile()
{
    // Once a run: the default profile's file holds the cards taken in earlier runs
    // that started an act directly.
    if (m_bDefaultProfileRead || !m_DefaultProfile.m_Entries.empty())
        return;
    m_bDefaultProfileRead = 1;
    const OvString profiles = GetProfilesFolder();
    if (profiles.IsEmpty())
        return;
    const std::string path =
        ProfileFolder(profiles, kDefaultProfileName) + "/" + kDefaultProfileName + "_Profile.xml";
    OvFileManager* pFiles = Files();
    if (pFiles && pFiles->FileExists(path.c_str()))
        m_DefaultProfile.Load(path.c_str());
}

void OvAdventureGameManager::RestoreCollectedCards()
{
    if (m_iProfile == -1)
        ReadDefaultProfile();
    const ProfileEntry* pCards = GetCurrentProfile().FindEntry("Collectables", true);
    if (!pCards)
        return;
    OvApp* pApp = OvGetApp();
    for (const auto& pCard : pCards->m_Children)
    {
        if (!pCard->m_sName.IsEqualCString("Collectable"))
            continue;
        const ProfileEntry* pViewed = pCard->FindChild("Viewed", false);
        const bool bNew = pViewed && pViewed->m_sValue.IsEqualCString("False");
        ProfileServices().MarkCollected(pCard->m_sValue.GetCString(), bNew);
        const ProfileEntry* pId = pCard->FindChild("Collectable_ID", false);
        if (!pId || !pApp)
            continue;
        // The collected item stays hidden, also across resets of the act.
        if (OvNodeBase* pNode = pApp->FindNodeByName(pId->m_sValue.GetCString()))
        {
            pNode->m_uiBaseFlags &= ~Bnf_Enabled;
            pNode->CaptureResetFlags();
            OvNodeBase::Release(pNode);
        }
    }
}

void OvAdventureGameManager::SetEpisodeProgress(ProfileTree& rProfile, int32_t iEpisode, int32_t iAct)
{
    rProfile.SetEpisodeProgress(iEpisode, iAct);
}

void OvAdventureGameManager::RecordActProgress(ProfileTree& rProfile, int32_t iEpisode, int32_t iAct,
                                               int32_t bCompleted)
{
    rProfile.RecordActProgress(iEpisode, iAct, bCompleted != 0, m_fActTime);
}

bool OvAdventureGameManager::RecordCollectable(OvSgNode* pItem)
{
    uint32_t bHadCards = 0;
    const std::string itemName = ProfileServices().GetItemName(pItem);
    const bool bRecorded = GetCurrentProfile().RecordCollectable(pItem, itemName.c_str(), m_fActTime, &bHadCards);
    ProfileServices().SetHadCollectedCards(bHadCards);
    return bRecorded;
}

OvReportResult OvAdventureGameManager::UploadStats(int32_t iProfile)
{
    const ProfileTree* pTree = GetProfile(iProfile);
    if (!pTree)
        return OV_REPORT_REFUSED;
    // The report goes only to a host the configuration names; none by default.
    const char* pcHost = std::getenv(OV_SERVICE_HOST_VARIABLE);
    if (!pcHost || !*pcHost)
        return OV_REPORT_UNREACHABLE;
    OvApp* pApp = OvGetApp();
    const char* pcUserId = pApp ? pApp->GetPlayerId() : nullptr;
    std::vector<std::string> cards;
    ProfileServices().ListCardNames(cards);
    return pTree->SendStats(pcHost, pcUserId, cards);
}
