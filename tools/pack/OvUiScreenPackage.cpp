#include "tools/pack/OvUiScreenPackage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "core/OvStringIdHash.h"
#include "tools/pack/OvUiPackageKinds.h"
#include "tools/pack/OvUiPackageWriter.h"

namespace
{
constexpr uint32_t kFontId = 1;
const char kFontPage[] = "SCREEN_FONT_PAGE";

std::string SolidTextureName(uint32_t uiColour)
{
    char acName[32];
    std::snprintf(acName, sizeof(acName), "SOLID_%08X", uiColour);
    return acName;
}

void SetKeyColour(OvUiKey& rKey, uint32_t uiColour)
{
    rKey.m_aucColour[0] = uint8_t(uiColour >> 16);
    rKey.m_aucColour[1] = uint8_t(uiColour >> 8);
    rKey.m_aucColour[2] = uint8_t(uiColour);
    rKey.m_aucColour[3] = uint8_t(uiColour >> 24);
}

OvUiFontDesc SmallFont()
{
    OvUiFontDesc font;
    font.m_uiId = kFontId;
    font.m_iLineHeight = int32_t(OV_UI_SCREEN_GLYPH_HEIGHT + 2);
    font.m_fScaleX = OV_UI_SCREEN_FONT_PIXELS / 1280.0f;
    font.m_fScaleY = OV_UI_SCREEN_FONT_PIXELS / 720.0f;
    for (uint16_t c = 32; c < 127; ++c)
    {
        OvUiGlyphDesc glyph;
        glyph.m_usCode = c;
        glyph.m_uiPage = StringIdHash(kFontPage);
        glyph.m_usWidth = uint16_t(OV_UI_SCREEN_GLYPH_WIDTH);
        glyph.m_usHeight = uint16_t(OV_UI_SCREEN_GLYPH_HEIGHT);
        glyph.m_sAdvance = int16_t(OV_UI_SCREEN_GLYPH_ADVANCE);
        glyph.m_bImage = c != ' ';
        font.m_Glyphs.push_back(glyph);
    }
    return font;
}

bool Fail(std::string& rError, const std::string& text)
{
    rError = text;
    return false;
}

// The element's track: its labels at their frames (a plain key at frame 0 when
// no label sits there), each at the element's place unless the label moves it.
bool MakeTrack(const OvUiScreenElement& element, OvUiTrack& rTrack, std::string& rError)
{
    rTrack.m_uiId = OvUiId(element.m_Path);
    rTrack.m_fWidth = element.m_fWidth / 1280.0f;
    rTrack.m_fHeight = element.m_fHeight / 720.0f;
    std::vector<OvUiScreenLabel> labels = element.m_Labels;
    std::stable_sort(labels.begin(), labels.end(),
                     [](const OvUiScreenLabel& a, const OvUiScreenLabel& b) { return a.m_uiFrame < b.m_uiFrame; });
    if (labels.empty() || labels.front().m_uiFrame != 0)
    {
        OvUiScreenLabel first;
        first.m_uiColour = labels.empty() ? 0xFFFFFFFFu : labels.front().m_uiColour;
        labels.insert(labels.begin(), first);
    }
    for (size_t i = 0; i < labels.size(); ++i)
    {
        if (i > 0 && labels[i].m_uiFrame == labels[i - 1].m_uiFrame)
            return Fail(rError, "element \"" + element.m_Path + "\": two labels at frame " +
                                    std::to_string(labels[i].m_uiFrame));
        OvUiKey key;
        key.m_uiFrame = labels[i].m_uiFrame;
        key.m_uiLabel = labels[i].m_Name.empty() ? 0 : OvUiId(labels[i].m_Name);
        key.m_fX = (labels[i].m_bPlaced ? labels[i].m_fX : element.m_fX) / 1280.0f;
        key.m_fY = (labels[i].m_bPlaced ? labels[i].m_fY : element.m_fY) / 720.0f;
        key.m_fRotation = labels[i].m_fRotation;
        key.m_fScaleX = labels[i].m_fScaleX;
        SetKeyColour(key, labels[i].m_uiColour);
        rTrack.m_Keys.push_back(key);
    }
    return true;
}
}  // namespace

OvUiScreenLabel OvUiLabel(const char* pcName, uint32_t uiFrame, uint32_t uiColour)
{
    OvUiScreenLabel label;
    label.m_Name = pcName;
    label.m_uiFrame = uiFrame;
    label.m_uiColour = uiColour;
    return label;
}

OvUiScreenElement OvUiElement(const char* pcPath, const char* pcKind, float fX, float fY, float fWidth,
                              float fHeight)
{
    OvUiScreenElement element;
    element.m_Path = pcPath;
    element.m_Kind = pcKind;
    element.m_fX = fX;
    element.m_fY = fY;
    element.m_fWidth = fWidth;
    element.m_fHeight = fHeight;
    return element;
}

OvUiScreenElement OvUiQuad(const std::string& path, float fX, float fY, float fWidth, float fHeight, uint32_t uiColour,
                           uint32_t uiPriority)
{
    OvUiScreenElement e = OvUiElement(path.c_str(), "QUAD", fX, fY, fWidth, fHeight);
    e.m_uiColour = uiColour;
    e.m_uiPriority = uiPriority;
    return e;
}

OvUiScreenElement OvUiText(const std::string& path, float fX, float fY, float fWidth, const char* pcString,
                           uint32_t uiPriority)
{
    OvUiScreenElement e = OvUiElement(path.c_str(), "TEXT", fX, fY, fWidth, 24.0f);
    e.m_String = pcString;
    e.m_uiPriority = uiPriority;
    return e;
}

bool OvBuildUiScreenPackage(const OvUiScreenDesc& desc, OvUiPackageWriter& rWriter, std::string& rError)
{
    std::set<std::string> paths;
    for (const OvUiScreenElement& element : desc.m_Elements)
        if (!paths.insert(element.m_Path).second)
            return Fail(rError, "element \"" + element.m_Path + "\" is listed twice");
    for (const std::string& root : desc.m_Roots)
        if (!paths.count(root))
            return Fail(rError, "scene \"" + desc.m_Scene + "\": unknown root \"" + root + "\"");

    OvUiPtexDesc textures;
    std::map<uint32_t, uint32_t> imageOfColour;
    auto textureOf = [&](uint32_t uiColour) {
        auto found = imageOfColour.find(uiColour);
        if (found == imageOfColour.end())
        {
            found = imageOfColour.emplace(uiColour, uint32_t(textures.m_Images.size())).first;
            textures.m_Images.push_back(OvUiMakeDds(1, 1, OvUiDdsFormat::Argb32, uiColour));
            textures.m_References.push_back(OvUiTextureReference{SolidTextureName(uiColour), 0, false, {}, found->second});
        }
        return OvUiId(SolidTextureName(uiColour));
    };
    for (const auto& [name, uiColour] : desc.m_Textures)
    {
        textures.m_Images.push_back(OvUiMakeDds(1, 1, OvUiDdsFormat::Argb32, uiColour));
        textures.m_References.push_back(
            OvUiTextureReference{name, 0, false, {}, uint32_t(textures.m_Images.size() - 1)});
    }
    bool bText = false;
    std::vector<OvUiTrack> tracks;
    std::vector<OvUiObject> objects;
    for (const OvUiScreenElement& element : desc.m_Elements)
    {
        OvUiTrack track;
        if (!MakeTrack(element, track, rError))
            return false;
        tracks.push_back(track);
        OvUiObject object;
        object.m_uiId = OvUiId(element.m_Path);
        object.m_uiTrack = track.m_uiId;
        object.m_uiPriority = element.m_uiPriority;
        if (element.m_bCentrePivot)
        {
            object.m_fPivotX = element.m_fWidth * 0.5f / 1280.0f;
            object.m_fPivotY = element.m_fHeight * 0.5f / 720.0f;
        }
        if (element.m_Kind == "GROP")
        {
            std::memcpy(object.m_acKind, "GROP", 5);
            for (const std::string& child : element.m_Children)
            {
                if (!paths.count(child))
                    return Fail(rError, "element \"" + element.m_Path + "\": unknown child \"" + child + "\"");
                object.m_Children.push_back(OvUiId(child));
            }
        }
        else if (element.m_Kind == "QUAD")
        {
            std::memcpy(object.m_acKind, "TXTR", 5);
            object.m_uiTexture = element.m_Texture.empty() ? textureOf(element.m_uiColour) : OvUiId(element.m_Texture);
        }
        else if (element.m_Kind == "TEXT")
        {
            std::memcpy(object.m_acKind, "TEXT", 5);
            object.m_uiFont = kFontId;
            object.m_uiString = element.m_String.empty() ? 0 : OvUiId(element.m_String);
            bText = true;
        }
        else
            return Fail(rError, "element \"" + element.m_Path + "\": unknown kind \"" + element.m_Kind + "\"");
        objects.push_back(object);
    }
    if (bText || !desc.m_Strings.empty())
    {
        textures.m_Images.push_back(OvUiMakeDds(8, 8, OvUiDdsFormat::Argb32, 0xFFFFFFFFu));
        textures.m_References.push_back(
            OvUiTextureReference{kFontPage, 0, false, {}, uint32_t(textures.m_Images.size() - 1)});
    }

    OvUiSetWriter& rSet = rWriter.m_Base;
    if (!textures.m_Images.empty())
        OvUiAddPtex(rSet, textures);
    if (bText || !desc.m_Strings.empty())
    {
        OvUiAddFont(rSet, {SmallFont()});
        std::vector<OvUiStringDesc> strings;
        for (const auto& [name, text] : desc.m_Strings)
            strings.push_back(OvUiStringDesc{OvUiId(name), text});
        if (!strings.empty())
            OvUiAddText(rSet, std::move(strings));
    }
    if (!tracks.empty())
        OvUiAddKeyFrames(rSet, std::move(tracks));
    if (!objects.empty())
        OvUiAddObjects(rSet, std::move(objects));
    OvUiScene scene;
    scene.m_uiId = OvUiId(desc.m_Scene);
    for (const std::string& root : desc.m_Roots)
        scene.m_Roots.push_back(OvUiId(root));
    OvUiAddScenes(rSet, {scene});
    return true;
}

bool OvWriteUiScreenPackage(const OvUiScreenDesc& desc, const std::string& path, std::string& rError)
{
    OvUiPackageWriter writer;
    if (!OvBuildUiScreenPackage(desc, writer, rError))
        return false;
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, error);
    return writer.WriteFiles(path, rError);
}
