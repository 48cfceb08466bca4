/*
 * Holds a player profile as nested named text entries, saves and loads it as XML, and records
 * episode, act and card progress in it. The tree's top level and each entry's children go through
 * the same list helpers, so finding, adding and removing follow one set of rules at every depth.
 * The progress methods look up their entry by key anywhere in the tree and create it when absent.
 * Their changes stay in memory until Save, which needs a "Name" entry to form the file name.
 */
#include "game/ProfileTree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/OvAttribute.h"
#include "core/OvSgNode.h"
#include "core/OvXmlDocument.h"
#include "game/OvGameXmlFiles.h"
#include "render/OvSgEntityNode.h"
#include "runtime/OvClockManager.h"

namespace
{
using EntryList = std::vector<std::unique_ptr<ProfileEntry>>;

// An entry's whole subtree is searched before its next sibling, so a nested match in an early
// entry wins over a later top-level one. The list keeps ownership of the result.
ProfileEntry* FindIn(const EntryList& rList, const char* pcName, bool bRecursive)
{
    for (const auto& pEntry : rList)
    {
        if (pEntry->m_sName.IsEqualCString(pcName))
            return pEntry.get();
        if (!bRecursive)
            continue;
        if (ProfileEntry* pFound = FindIn(pEntry->m_Children, pcName, true))
            return pFound;
    }
    return nullptr;
}

bool RemoveFrom(EntryList& rList, const char* pcName)
{
    for (size_t i = 0; i < rList.size(); ++i)
    {
        if (!rList[i]->m_sName.IsEqualCString(pcName))
            continue;
        // The last entry takes the freed place.
        rList[i] = std::move(rList.back());
        // When the match was already last, the move changed nothing and this destroys it. Removing
        // A from A, B, C leaves C, B, so insertion order is not kept.
        rList.pop_back();
        return true;
    }
    return false;
}

// The source keeps its type, value and name but loses its children, so adding it twice gives a
// second copy without them. Without bReplace a name may occur twice, and lookups then answer with
// the earlier entry.
void AddTo(EntryList& rList, ProfileEntry& rEntry, bool bReplace)
{
    if (bReplace && FindIn(rList, rEntry.m_sName.GetCString(), false))
        RemoveFrom(rList, rEntry.m_sName.GetCString());
    auto pCopy = std::make_unique<ProfileEntry>();
    pCopy->m_iType = rEntry.m_iType;
    pCopy->m_sValue = rEntry.m_sValue;
    pCopy->m_sName = rEntry.m_sName;
    pCopy->m_Children = std::move(rEntry.m_Children);
    // Move assignment does not promise an empty source vector, so this makes it certain.
    rEntry.m_Children.clear();
    rList.push_back(std::move(pCopy));
}

// pcFormat must take exactly one int. The longest key, "ACT_-2147483648_TIME", has 20 characters
// and fits easily.
std::string Formatted(const char* pcFormat, int32_t iValue)
{
    char acText[48];
    std::snprintf(acText, sizeof(acText), pcFormat, iValue);
    return acText;
}

// An unknown type is written as an empty text, which ReadEntry turns into PROFILE_STRING.
const char* TypeText(int32_t iType)
{
    switch (iType)
    {
    case PROFILE_STRING:
        return "STRING";
    case PROFILE_INT:
        return "INT";
    case PROFILE_FLOAT:
        return "FLOAT";
    default:
        return "";
    }
}

OvAttribute* AddElement(OvAttribute* pParent, const char* pcName, const char* pcText)
{
    OvAttribute* pElement = pParent->AddAttribute(pcName, MakeAttributeType(ATTR_TYPE_NONE), nullptr, -1);
    pElement->SetText(pcText);
    return pElement;
}

void WriteEntry(OvAttribute* pParent, const ProfileEntry& rEntry)
{
    OvAttribute* pElement = AddElement(pParent, rEntry.m_sName.GetCString(), "");
    // Type and then Value must come before the children, because ReadEntry tells them apart by
    // position alone.
    AddElement(pElement, "Type", TypeText(rEntry.m_iType));
    AddElement(pElement, "Value", rEntry.m_sValue.GetCString());
    for (const auto& pChild : rEntry.m_Children)
        WriteEntry(pElement, *pChild);
}

// The entry an element describes: the first child element's text is the type,
// the second's the value, whatever they are called; the rest are children.
void ReadEntry(const OvAttribute& rElement, ProfileEntry& rOut)
{
    rOut.m_sName = rElement.m_Name;
    const int32_t iCount = rElement.GetChildCount();
    const OvString type = iCount > 0 ? rElement.GetChild(0)->m_Text : OvString();
    rOut.m_iType = type.IsEqualCString("INT")     ? PROFILE_INT
                   : type.IsEqualCString("FLOAT") ? PROFILE_FLOAT
                                                  : PROFILE_STRING;
    rOut.m_sValue = iCount > 1 ? rElement.GetChild(1)->m_Text : OvString("");
    for (int32_t i = 2; i < iCount; ++i)
    {
        ProfileEntry child;
        ReadEntry(*rElement.GetChild(i), child);
        // The child must be complete here, since AddChild moves its own children out of the local.
        // Repeated names are all kept.
        rOut.AddChild(child, false);
    }
}

// BuildStatsBody spells the episode and act time keys with its own format strings, so a change
// here or in ActTimeKey must be made there too.
std::string EpisodeKey(int32_t iEpisode)
{
    return Formatted("EPISODE_%i", iEpisode);
}
std::string ActTimeKey(int32_t iAct)
{
    return Formatted("ACT_%i_TIME", iAct);
}
std::string ActKey(int32_t iAct)
{
    return Formatted("ACT_%i", iAct);
}
}  // namespace

int32_t ProfileInt(const OvString& text)
{
    int iValue = 0;
    return std::sscanf(text.GetCString(), "%d", &iValue) == 1 ? int32_t(iValue) : 0;
}

// --- Entries ------------------------------------------------------------------------------

ProfileEntry* ProfileEntry::FindChild(const char* pcName, bool bRecursive) const
{
    return FindIn(m_Children, pcName, bRecursive);
}

bool ProfileEntry::AddChild(ProfileEntry& rEntry, bool bReplace)
{
    AddTo(m_Children, rEntry, bReplace);
    return true;
}

bool ProfileEntry::RemoveChild(const char* pcName)
{
    return RemoveFrom(m_Children, pcName);
}

ProfileEntry* ProfileTree::FindEntry(const char* pcName, bool bRecursive) const
{
    return FindIn(m_Entries, pcName, bRecursive);
}

bool ProfileTree::SetEntry(const char* pcName, int32_t iType, const char* pcValue, bool bReplace)
{
    const char* pcText = pcValue ? pcValue : "";
    // An empty text skips all checks and keeps the given type, so an INT entry may have no value.
    if (*pcText)
    {
        // A number type must hold a number: "0" itself, or a text whose leading
        // number is not zero ("5abc" passes, "00" and "abc" do not).
        const bool bZero = std::strcmp(pcText, "0") == 0;
        // strtol gives 0 both for zero and for no number, hence the separate test for "0". As an
        // INT, "0.5" is refused too, because the conversion stops at the point.
        if (iType == PROFILE_INT && !bZero && std::strtol(pcText, nullptr, 10) == 0)
            return false;
        if (iType == PROFILE_FLOAT && !bZero && std::strtod(pcText, nullptr) == 0.0)
            return false;
        if (iType != PROFILE_INT && iType != PROFILE_FLOAT)
            iType = PROFILE_STRING;
    }
    // This entry has no children, so replacing an existing one also drops everything below it.
    ProfileEntry entry(iType, pcText, pcName);
    AddTo(m_Entries, entry, bReplace);
    return true;
}

bool ProfileTree::AddEntry(ProfileEntry& rEntry, bool bReplace)
{
    AddTo(m_Entries, rEntry, bReplace);
    return true;
}

bool ProfileTree::RemoveEntry(const char* pcName)
{
    return RemoveFrom(m_Entries, pcName);
}

// --- The profile file ---------------------------------------------------------------------

bool ProfileTree::Save(const char* pcFolder) const
{
    const ProfileEntry* pName = FindEntry("Name", true);
    if (!pName || !pcFolder)
        return false;
    OvXmlDocument document;
    // The player reads when a profile was last saved; the engine clock's date is all zeros.
    document.SetSavedOn(OvReadLocalDateTime());
    document.GetRoot().SetName("Starwake_Profile");
    for (const auto& pEntry : m_Entries)
        WriteEntry(&document.GetRoot(), *pEntry);
    // Folder and name are joined as they stand: "saves/" and "P1" give "saves/P1_Profile.xml".
    std::string path = pcFolder;
    path += pName->m_sValue.GetCString();
    path += "_Profile.xml";
    return OvWriteXmlFile(path.c_str(), document);
}

bool ProfileTree::Load(const char* pcPath)
{
    // A failed read returns before the tree is touched.
    std::unique_ptr<OvXmlDocument> pDocument = OvReadXmlFile(pcPath);
    if (!pDocument)
        return false;
    const OvAttribute& root = pDocument->GetRoot();
    for (int32_t i = 0; i < root.GetChildCount(); ++i)
    {
        ProfileEntry entry;
        ReadEntry(*root.GetChild(i), entry);
        // Nothing is replaced, so loading into a filled tree leaves the old entries in front and
        // FindEntry keeps answering with them. Call Clear first to see only the file's values.
        AddEntry(entry, false);
    }
    return true;
}

// --- Progress -----------------------------------------------------------------------------

void ProfileTree::SetEpisodeProgress(int32_t iEpisode, int32_t iAct)
{
    const std::string episodeKey = EpisodeKey(iEpisode);
    const std::string actTimeKey = ActTimeKey(iAct);
    if (ProfileEntry* pEpisode = FindEntry(episodeKey.c_str(), true))
    {
        // The episode's value is the highest act reached and does not fall here: at "2", act 1
        // changes nothing and act 3 makes it "3".
        if (iAct > ProfileInt(pEpisode->m_sValue))
            pEpisode->m_sValue = Formatted("%i", iAct).c_str();
        // The entry's mere presence counts: once ACT_3_TIME exists, BuildStatsBody adds a step, so
        // value 3 gives (3 + 1) * 25 = 100 percent. A time already recorded is left alone.
        if (!pEpisode->FindChild(actTimeKey.c_str(), true))
        {
            ProfileEntry time(PROFILE_INT, "0", actTimeKey.c_str());
            pEpisode->AddChild(time, false);
        }
        return;
    }
    ProfileEntry episode(PROFILE_INT, Formatted("%i", iAct).c_str(), episodeKey.c_str());
    ProfileEntry time(PROFILE_INT, "0", actTimeKey.c_str());
    // Children go in before AddEntry, which stores a copy; anything added to the local afterwards
    // would be lost.
    episode.AddChild(time, false);
    AddEntry(episode, false);
}

void ProfileTree::RecordActProgress(int32_t iEpisode, int32_t iAct, bool bCompleted, float& rfActTime)
{
    // The text must be taken before the caller's timer is zeroed. Fractions are cut off, so 83.9
    // seconds become "83".
    const std::string timeText = Formatted("%i", int32_t(rfActTime));
    rfActTime = 0.0f;
    const std::string episodeKey = EpisodeKey(iEpisode);
    const std::string actTimeKey = ActTimeKey(iAct);
    const std::string actKey = ActKey(iAct);
    if (ProfileEntry* pEpisode = FindEntry(episodeKey.c_str(), true))
    {
        if (iAct > ProfileInt(pEpisode->m_sValue))
            pEpisode->m_sValue = Formatted("%i", iAct).c_str();
        // This time is overwritten on each call, unlike the completion entry below. Finishing act
        // 2 in 90 and later in 70 seconds leaves ACT_2_TIME at "70" and ACT_2 at "90".
        if (ProfileEntry* pTime = pEpisode->FindChild(actTimeKey.c_str(), true))
            pTime->m_sValue = timeText.c_str();
        else
        {
            ProfileEntry time(PROFILE_INT, timeText.c_str(), actTimeKey.c_str());
            pEpisode->AddChild(time, false);
        }
        // The first completion's time stays.
        if (bCompleted && !pEpisode->FindChild(actKey.c_str(), true))
        {
            ProfileEntry act(PROFILE_INT, timeText.c_str(), actKey.c_str());
            pEpisode->AddChild(act, false);
        }
        return;
    }
    ProfileEntry episode(PROFILE_INT, Formatted("%i", iAct).c_str(), episodeKey.c_str());
    ProfileEntry time(PROFILE_INT, timeText.c_str(), actTimeKey.c_str());
    episode.AddChild(time, false);
    // An unfinished act gets no ACT entry, so a later completion can still record its time.
    if (bCompleted)
    {
        ProfileEntry act(PROFILE_INT, timeText.c_str(), actKey.c_str());
        episode.AddChild(act, false);
    }
    AddEntry(episode, false);
}

bool ProfileTree::RecordCollectable(OvSgNode* pItem, const char* pcItemName, float fActTime, uint32_t* pbHadCards)
{
    ProfileEntry* pCards = FindEntry("Collectables", true);
    // Set before the group is created below, so 0 tells the caller that this call creates it.
    if (pbHadCards)
        *pbHadCards = pCards ? 1 : 0;
    if (!pCards)
    {
        SetEntry("Collectables", PROFILE_STRING, "", false);
        // Looked up again because SetEntry stores a copy and returns only a bool.
        pCards = FindEntry("Collectables", true);
    }
    const char* pcName = pcItemName ? pcItemName : "";
    for (const auto& pCard : pCards->m_Children)
    {
        // Only the item name decides: the same name under another entity is a duplicate. A null
        // name counts as an empty one.
        if (pCard->m_sName.IsEqualCString("Collectable") && pCard->m_sValue.IsEqualCString(pcName))
            return false;
    }
    // The search starts at the parent, so the item itself is not considered. Without an item or an
    // entity above it, the ID becomes "NoName".
    const OvSgNode* pEntity = pItem ? pItem->GetParent() : nullptr;
    while (pEntity && !dynamic_cast<const OvSgEntityNode*>(pEntity))
        pEntity = pEntity->GetParent();

    // The item name is stored as the value, where BuildStatsBody looks for it; the entry name is
    // the same for each card.
    ProfileEntry card(PROFILE_STRING, pcName, "Collectable");
    ProfileEntry id(PROFILE_STRING, pEntity ? pEntity->GetNameOrDefault() : "NoName", "Collectable_ID");
    ProfileEntry viewed(PROFILE_STRING, "False", "Viewed");
    ProfileEntry time(PROFILE_INT, Formatted("%d", int32_t(fActTime)).c_str(), "Time");
    card.AddChild(id, false);
    card.AddChild(viewed, false);
    card.AddChild(time, false);
    // The card goes in last, since AddChild moves its three details into the stored copy.
    pCards->AddChild(card, false);
    return true;
}
