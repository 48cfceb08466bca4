// The settings file, the start-up switches read with it, and the default
// resolution and graphics quality.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "OvBuildId.h"
#include "core/OvAttribute.h"
#include "core/OvCString.h"
#include "core/OvFile.h"
#include "core/OvXmlDocument.h"
#include "runtime/OvClockManager.h"
#include "runtime/OvFileManager.h"
#include "runtime/OvGameNeighbours.h"
#include "runtime/Starwake_OvApp.h"

namespace
{
// The keys, in the order they are written.
constexpr const char* KEY_WIDTH = "m_uiWidth";
constexpr const char* KEY_HEIGHT = "m_uiHeight";
constexpr const char* KEY_QUALITY = "m_uiGraphicsQuality";
constexpr const char* KEY_LEVEL_OF_DETAIL = "LevelOfDetailSetting";
constexpr const char* KEY_TEXTURE_SIZE = "TextureSize";

// The level-of-detail and texture-size settings run from 0 to 3.
constexpr int32_t SETTING_MIN = 0;
constexpr int32_t SETTING_MAX = 3;

int32_t ClampSetting(int32_t iValue)
{
    return iValue < SETTING_MIN ? SETTING_MIN : (iValue > SETTING_MAX ? SETTING_MAX : iValue);
}

// The value of a key element, or false when the element is missing.
bool ReadKey(const OvAttribute& rRoot, const char* pcKey, int32_t& riValue)
{
    const OvAttribute* pKey = rRoot.FindChild(pcKey);
    if (!pKey)
        return false;
    riValue = Starwake_OvApp::ParseDecimal(pKey->m_Text.GetCString());
    return true;
}

// The smallest window the game draws in, pixels; and the largest when the
// display's size is unknown.
constexpr int32_t kSmallestWindowSide = 64;
constexpr int32_t kLargestWindowSide = 16384;

// True when the text holds the end of the root element: its closing tag, or the
// root written as an empty element. A file cut short parses as far as it goes,
// so a parse that succeeded does not show that the file was whole.
bool HoldsEndOfRoot(const std::string& text, const char* pcRoot)
{
    if (!pcRoot || !*pcRoot)
        return false;
    const std::string root(pcRoot);
    for (size_t at = text.find("</" + root); at != std::string::npos; at = text.find("</" + root, at + 1))
    {
        size_t i = at + 2 + root.size();
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
            ++i;
        if (i < text.size() && text[i] == '>')
            return true;
    }
    const size_t open = text.find("<" + root);
    const size_t close = open == std::string::npos ? std::string::npos : text.find('>', open);
    return close != std::string::npos && close > 0 && text[close - 1] == '/';
}

void AddKey(OvAttribute& rRoot, const char* pcKey, int32_t iValue)
{
    OvString text;
    text.Format("%d", iValue);
    rRoot.AddAttribute(pcKey, MakeAttributeType(ATTR_TYPE_NONE), nullptr)->SetText(text);
}
}  // namespace

int32_t Starwake_OvApp::ParseDecimal(const char* pcText)
{
    if (!pcText)
        return 0;
    errno = 0;
    char* pcEnd = nullptr;
    const long lValue = std::strtol(pcText, &pcEnd, 10);
    if (pcEnd == pcText)
        return 0;
    if (lValue > INT32_MAX)
        return INT32_MAX;
    if (lValue < INT32_MIN)
        return INT32_MIN;
    return int32_t(lValue);
}

OvString Starwake_OvApp::GetSettingsFolder()
{
    auto* pFiles = dynamic_cast<OvFileManager*>(GetFiles());
    if (!pFiles)
        return OvString();
    OvString folder = pFiles->GetPreferencesFolder();
    // Without a preferences folder the path would start at the file system's root.
    if (folder.IsEmpty())
        return OvString();
    folder.AppendCString(STARWAKE_SETTINGS_SUBFOLDER);
    return folder;
}

OvString Starwake_OvApp::GetSettingsPath()
{
    OvString path = GetSettingsFolder();
    if (!path.IsEmpty())
        path.AppendCString(STARWAKE_SETTINGS_FILE);
    return path;
}

void Starwake_OvApp::LoadSettings()
{
    FetchReleasedEpisodeCount();
    // The window manager took its own copy of the flag before this call.
    m_bWindowed = 0;

    for (const OvString& argument : m_Arguments)
    {
        if (StringCompareNoCase(argument.GetCString(), "-SafeMode") == 0)
            m_bSafeMode = 1;
        if (StringCompareNoCase(argument.GetCString(), "-ShowBuildId") == 0)
        {
            OvString text("Build ID: ");
            text.AppendCString(OV_BUILD_ID);
            GetInformationAlert()(text.GetCString());
            // The alert ends the process; should an installed one return, the
            // switch still means "show and stop".
            std::exit(1);
        }
    }

    OvGraphicsSettingsInterface* pGraphics = GetGraphics();
    if (m_bSafeMode == 1)
    {
        m_iWidth = 640;
        m_iHeight = 480;
        if (pGraphics)
            pGraphics->ApplyGraphicsQuality(0);
        SaveSettings();
        return;
    }

    const OvString path = GetSettingsPath();
    // A first start has no file yet: that is not worth a message.
    OvFileManagerBase* pFiles = GetFiles();
    const bool bExists = !path.IsEmpty() && (!pFiles || pFiles->FileExists(path.GetCString()));
    std::unique_ptr<OvFile> pFile(bExists ? OpenText(path.GetCString(), 1) : nullptr);
    if (!pFile)
    {
        UseDefaultSettings();
        if (pGraphics && pGraphics->GetCurrentGraphicsQuality() == 1)
            m_bQualityNotice = 1;
        return;
    }

    OvXmlDocument document;
    const int bRead = document.Load(pFile.get());
    pFile.reset();
    std::vector<uint8_t> bytes;
    const bool bWhole = bRead && ReadSettingsBytes(path, bytes) &&
                        HoldsEndOfRoot(std::string(bytes.begin(), bytes.end()), document.GetRoot().m_Name.GetCString());
    if (!bWhole)
    {
        // A hand-edited file with one typo is not silently lost: its bytes are
        // kept aside before the defaults are written over it.
        if (KeepBadSettingsFile(path))
            std::printf("The settings file %s could not be read; it was kept as %s and the defaults are used.\n",
                        path.GetCString(), STARWAKE_SETTINGS_BAD_FILE);
        else
            std::printf("The settings file %s could not be read and could not be kept aside; the defaults are used.\n",
                        path.GetCString());
        std::fflush(stdout);
        UseDefaultSettings();
        return;
    }
    ReadSettingsKeys(document);
    SaveSettings();
}

bool Starwake_OvApp::ReadSettingsBytes(const OvString& rPath, std::vector<uint8_t>& rBytes)
{
    OvFileManagerBase* pFiles = GetFiles();
    if (!pFiles)
        return false;
    std::unique_ptr<OvFile> pIn(pFiles->OpenFile(rPath.GetCString(), 1));
    if (!pIn)
        return false;
    rBytes.assign(pIn->GetSize(), 0);
    uint32_t uiRead = 0;
    return rBytes.empty() || (pIn->ReadCount(uint32_t(rBytes.size()), rBytes.data(), uiRead) && uiRead == rBytes.size());
}

bool Starwake_OvApp::KeepBadSettingsFile(const OvString& rPath)
{
    OvFileManagerBase* pFiles = GetFiles();
    std::vector<uint8_t> bytes;
    if (!pFiles || !ReadSettingsBytes(rPath, bytes))
        return false;

    OvString bad = GetSettingsFolder();
    bad.AppendCString(STARWAKE_SETTINGS_BAD_FILE);
    std::unique_ptr<OvFile> pOut(pFiles->OpenFileForWrite(bad.GetCString()));
    if (!pOut)
        return false;
    uint32_t uiWritten = 0;
    return bytes.empty() ||
           (pOut->WriteCount(uint32_t(bytes.size()), bytes.data(), uiWritten) && uiWritten == bytes.size());
}

void Starwake_OvApp::UseDefaultSettings()
{
    SetDefaultResolution();
    SetDefaultQuality(0);
    SaveSettings();
}

void Starwake_OvApp::ReadSettingsKeys(const OvXmlDocument& rDocument)
{
    // The root's name is not checked: any root element holding the keys will do.
    const OvAttribute& rRoot = rDocument.GetRoot();
    OvGraphicsSettingsInterface* pGraphics = GetGraphics();

    int32_t iValue = 0;
    if (ReadKey(rRoot, KEY_WIDTH, iValue))
    {
        m_iWidth = iValue;
        if (ReadKey(rRoot, KEY_HEIGHT, iValue))
            m_iHeight = iValue;
        else
            m_iHeight = int32_t(float(m_iWidth) * 0.75f);
        // A size the display cannot show (or no number at all) would open a
        // useless window or none, and be saved again for every later start.
        int32_t iLargestWidth = kLargestWindowSide, iLargestHeight = kLargestWindowSide;
        if (pGraphics)
            pGraphics->GetDesktopSize(iLargestWidth, iLargestHeight);
        const bool bWidthFits = m_iWidth >= kSmallestWindowSide && m_iWidth <= iLargestWidth;
        const bool bHeightFits = m_iHeight >= kSmallestWindowSide && m_iHeight <= iLargestHeight;
        if (!bWidthFits || !bHeightFits)
        {
            const char* pcKey = !bWidthFits ? KEY_WIDTH : KEY_HEIGHT;
            const OvAttribute* pKey = rRoot.FindChild(pcKey);
            const char* pcText = pKey ? pKey->m_Text.GetCString() : nullptr;
            OvString value;
            if (pcText)
                value = pcText;
            else
                value.Format("%d", !bWidthFits ? m_iWidth : m_iHeight);
            m_iWidth = 1280;   // kept should no display answer below
            m_iHeight = 720;
            SetDefaultResolution();
            std::printf("The settings file gives %s \"%s\", a size this display cannot show (%d x %d at most); "
                        "the default size %d x %d is used.\n",
                        pcKey, value.GetCString(), iLargestWidth, iLargestHeight, m_iWidth, m_iHeight);
            std::fflush(stdout);
        }
    }
    else
    {
        SetDefaultResolution();
    }

    if (ReadKey(rRoot, KEY_QUALITY, iValue))
    {
        if (pGraphics)
            pGraphics->ApplyGraphicsQuality(iValue);
    }
    else
    {
        SetDefaultQuality(0);
    }

    if (ReadKey(rRoot, KEY_LEVEL_OF_DETAIL, iValue))
    {
        if (pGraphics)
            pGraphics->SetLevelOfDetailSetting(ClampSetting(iValue));
        m_bLevelOfDetailPresent = 1;
    }

    if (ReadKey(rRoot, KEY_TEXTURE_SIZE, iValue))
    {
        if (auto* pTextures = dynamic_cast<OvTextureSizeSettingInterface*>(m_apCachedManagers[OvCached_Texture]))
            pTextures->SetTextureSizeSetting(ClampSetting(iValue));
        m_bTextureSizePresent = 1;
    }
}

void Starwake_OvApp::SaveSettings()
{
    const OvString folder = GetSettingsFolder();
    if (folder.IsEmpty())
        return;

    OvXmlDocument document;
    // The header says when the player's settings were written.
    document.SetSavedOn(OvReadLocalDateTime());
    OvAttribute& rRoot = document.GetRoot();
    rRoot.SetName(STARWAKE_SETTINGS_ROOT);
    AddKey(rRoot, KEY_WIDTH, m_iWidth);
    AddKey(rRoot, KEY_HEIGHT, m_iHeight);
    // Values kept by a manager that is absent are left out rather than invented.
    OvGraphicsSettingsInterface* pGraphics = GetGraphics();
    if (pGraphics)
        AddKey(rRoot, KEY_QUALITY, pGraphics->GetPendingGraphicsQuality());
    if (m_bLevelOfDetailPresent == 1 && pGraphics)
        AddKey(rRoot, KEY_LEVEL_OF_DETAIL, pGraphics->GetLevelOfDetailSetting());
    if (m_bTextureSizePresent == 1)
    {
        if (auto* pTextures = dynamic_cast<OvTextureSizeSettingInterface*>(m_apCachedManagers[OvCached_Texture]))
            AddKey(rRoot, KEY_TEXTURE_SIZE, pTextures->GetTextureSizeSetting());
    }

    OvFileManagerBase* pFiles = GetFiles();
    if (!pFiles)
        return;
    pFiles->CreateDirectory(folder.GetCString());
    // The file manager replaces the file as a whole, so a failed write leaves the
    // previous settings in place.
    OvString path = folder;
    path.AppendCString(STARWAKE_SETTINGS_FILE);
    auto WriteDocument = [](OvFile* pFile, void* pDocument) {
        return static_cast<OvXmlDocument*>(pDocument)->Save(pFile);
    };
    pFiles->ReplaceTextFile(path.GetCString(), WriteDocument, &document);
}

void Starwake_OvApp::SetDefaultResolution()
{
    OvGraphicsSettingsInterface* pGraphics = GetGraphics();
    if (!pGraphics)
        return;
    if (pGraphics->QueryWideDesktop() == OV_DESKTOP_WIDE)
    {
        m_iWidth = 1280;
        m_iHeight = 720;
    }
    else
    {
        m_iWidth = 800;
        m_iHeight = 600;
    }
}

void Starwake_OvApp::SetDefaultQuality(int bDeferred)
{
    OvGraphicsSettingsInterface* pGraphics = GetGraphics();
    if (!pGraphics)
        return;
    const int32_t iQuality = pGraphics->GetOpenGLMajorVersion() >= 2 ? 1 : 0;
    if (bDeferred)
        pGraphics->SetPendingGraphicsQuality(iQuality);
    else
        pGraphics->ApplyGraphicsQuality(iQuality);
}
