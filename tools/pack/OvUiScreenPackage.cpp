/*
 * Turns a screen description in layout pixels into the sections of a UI package: textures, fonts,
 * strings, key frames, objects and one scene. The build first checks paths and roots, then gathers
 * textures, tracks and objects in local lists, and only after the last check adds them to the
 * caller's writer, so a failed build leaves that writer untouched. Elements, labels, textures and
 * strings are linked by ids hashed from their names, which is why the same name must be used on
 * both sides of a link. Positions and sizes are divided by a 1280 x 720 layout. The text measuring
 * functions read the same built-in faces that go into the package, so measured widths agree with
 * its glyphs.
 */
#include "tools/pack/OvUiScreenPackage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "core/OvStringIdHash.h"
#include "tools/pack/OvUiFontGlyphs.h"
#include "tools/pack/OvUiPackageKinds.h"
#include "tools/pack/OvUiPackageWriter.h"

namespace
{
// The glyphs point to their page by this name's hash while the texture list registers the name
// itself, so both must take it from here.
const char kFontPage[] = "SCREEN_FONT_PAGE";

// The colour is the whole identity: 0xC0102030 gives "SOLID_C0102030", so elements of one colour
// arrive at the same texture name.
std::string SolidTextureName(uint32_t uiColour)
{
    char acName[32];
    std::snprintf(acName, sizeof(acName), "SOLID_%08X", uiColour);
    return acName;
}

// Unpacks alpha-red-green-blue into bytes ordered red, green, blue, alpha: 0x60E0C040 becomes E0,
// C0, 40, 60. The texels of a DDS image use another order, blue first.
void SetKeyColour(OvUiKey& rKey, uint32_t uiColour)
{
    rKey.m_aucColour[0] = uint8_t(uiColour >> 16);
    rKey.m_aucColour[1] = uint8_t(uiColour >> 8);
    rKey.m_aucColour[2] = uint8_t(uiColour);
    rKey.m_aucColour[3] = uint8_t(uiColour >> 24);
}

// A face of the built-in typeface as a package font: one font unit a layout
// pixel, so measured widths (the name entry's cursor, wrapping) are layout pixels.
OvUiFontDesc ScreenFont(uint32_t uiId, const OvUiFontFaceData& face)
{
    OvUiFontDesc font;
    font.m_uiId = uiId;
    font.m_iLineHeight = face.m_iLineHeight;
    // The scale brings font units to fractions of the screen, as the tracks do: an advance of 16
    // units is 16 / 1280 = 0.0125 of the width.
    font.m_fScaleX = 1.0f / 1280.0f;
    font.m_fScaleY = 1.0f / 720.0f;
    for (uint32_t i = 0; i < face.m_uiGlyphCount; ++i)
    {
        // Glyphs are copied in the face's order, which is by ascending code with the fallback
        // last; OvUiScreenTextWidth depends on that order in the source table.
        const OvUiFontGlyphData& g = face.m_pGlyphs[i];
        OvUiGlyphDesc glyph;
        glyph.m_usCode = g.m_usCode;
        glyph.m_uiPage = StringIdHash(kFontPage);
        glyph.m_usX = g.m_usX;
        glyph.m_usY = g.m_usY;
        glyph.m_usWidth = g.m_usWidth;
        glyph.m_usHeight = g.m_usHeight;
        glyph.m_sOffsetX = g.m_sOffsetX;
        glyph.m_sAdvance = g.m_sAdvance;
        glyph.m_sOffsetY = g.m_sOffsetY;
        glyph.m_bImage = g.m_usHasImage != 0;
        font.m_Glyphs.push_back(glyph);
    }
    for (uint32_t i = 0; i < face.m_uiPairCount; ++i)
        font.m_Pairs.push_back(
            OvUiKerningDesc{face.m_pPairs[i].m_usPrevious, face.m_pPairs[i].m_usCurrent, face.m_pPairs[i].m_sAdjust});
    return font;
}

// The page every face's glyphs sit on: white, its alpha the glyphs' coverage.
std::vector<uint8_t> FontPage()
{
    // Starts from white texels with zero alpha, so the loop has only the alpha bytes to fill.
    std::vector<uint8_t> dds = OvUiMakeDds(kOvUiFontPageWidth, kOvUiFontPageHeight, OvUiDdsFormat::Argb32, 0x00FFFFFFu);
    constexpr size_t kHeaderSize = 128;
    const size_t uiTexels = size_t(kOvUiFontPageWidth) * kOvUiFontPageHeight;
    // A DDS file has 128 bytes of magic and header before the texels, and alpha is the fourth byte
    // of each. Texel 2 thus has its alpha at 128 + 8 + 3 = 139.
    for (size_t i = 0; i < uiTexels; ++i)
        dds[kHeaderSize + 4 * i + 3] = kOvUiFontPage[i];
    return dds;
}

// Always returns false, so a caller can set the message and leave in one return statement.
bool Fail(std::string& rError, const std::string& text)
{
    rError = text;
    return false;
}

// The element's track: its labels at their frames (a plain key at frame 0 when
// no label sits there), each at the element's place unless the label moves it.
bool MakeTrack(const OvUiScreenElement& element, OvUiTrack& rTrack, std::string& rError)
{
    // The track takes its id from the element's path, and the object built from the same element
    // refers to it by that id.
    rTrack.m_uiId = OvUiId(element.m_Path);
    rTrack.m_fWidth = element.m_fWidth / 1280.0f;
    rTrack.m_fHeight = element.m_fHeight / 720.0f;
    std::vector<OvUiScreenLabel> labels = element.m_Labels;
    // Labels may be given in any order. Sorting a copy puts equal frames side by side, so
    // comparing each label with the one before it finds every duplicate.
    std::stable_sort(labels.begin(), labels.end(),
                     [](const OvUiScreenLabel& a, const OvUiScreenLabel& b) { return a.m_uiFrame < b.m_uiFrame; });
    if (labels.empty() || labels.front().m_uiFrame != 0)
    {
        OvUiScreenLabel first;
        // The added key repeats the first label's colour, so nothing changes before that label:
        // with a grey label at frame 5, frames 0 to 5 are grey. An element without labels gets a
        // single opaque white key.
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
        // An unnamed key gets label id 0 instead of the hash of an empty name.
        key.m_uiLabel = labels[i].m_Name.empty() ? 0 : OvUiId(labels[i].m_Name);
        // A label with its own place overrides the element's: at 271, 333 the key gets y 333 / 720
        // = 0.4625, whatever the element's y is.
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

int32_t OvUiScreenLineHeight(uint32_t uiFont)
{
    // Any id other than the title font falls back to the body face here, whereas building a
    // package rejects an unknown font.
    return kOvUiFontFaces[uiFont == OV_UI_SCREEN_TITLE_FONT ? 1 : 0].m_iLineHeight;
}

// Measures to the right edge of the rightmost glyph image, not to the final pen position, so
// spacing after the last glyph does not count. An empty text, or one without glyph images,
// measures 0.
float OvUiScreenTextWidth(uint32_t uiFont, const std::string& text)
{
    const OvUiFontFaceData& face = kOvUiFontFaces[uiFont == OV_UI_SCREEN_TITLE_FONT ? 1 : 0];
    const auto glyph = [&face](uint16_t usCode) -> const OvUiFontGlyphData& {
        const OvUiFontGlyphData* pEnd = face.m_pGlyphs + face.m_uiGlyphCount;
        // The binary search needs the glyphs sorted by code. A code that is not found takes the
        // last glyph, so a face must have at least one.
        const OvUiFontGlyphData* p = std::lower_bound(
            face.m_pGlyphs, pEnd, usCode, [](const OvUiFontGlyphData& g, uint16_t us) { return g.m_usCode < us; });
        return p != pEnd && p->m_usCode == usCode ? *p : pEnd[-1];   // the fallback sorts last
    };
    int32_t iPen = 0, iRight = 0;
    uint16_t usPrevious = 0;
    for (const char c : text)
    {
        // Going through unsigned char keeps bytes above 127 positive. Each byte counts as one
        // code, so a character of several UTF-8 bytes is measured as several glyphs.
        const uint16_t usCode = uint16_t(static_cast<unsigned char>(c));
        const OvUiFontPairData* pPairsEnd = face.m_pPairs + face.m_uiPairCount;
        const OvUiFontPairData* pPair = std::find_if(face.m_pPairs, pPairsEnd, [&](const OvUiFontPairData& r) {
            return r.m_usPrevious == usPrevious && r.m_usCurrent == usCode;
        });
        // Kerning moves the pen before the glyph is placed, so it shifts this glyph and all that
        // follow.
        if (pPair != pPairsEnd)
            iPen += pPair->m_sAdjust;
        const OvUiFontGlyphData& g = glyph(usCode);
        // With two glyphs of offset 1, width 8 and advance 10, the right edges are 9 and 10 + 1 +
        // 8 = 19; the result is 19 although the pen ends at 20.
        if (g.m_usHasImage)
            iRight = std::max(iRight, iPen + g.m_sOffsetX + int32_t(g.m_usWidth));
        iPen += g.m_sAdvance;
        usPrevious = usCode;
    }
    return float(iRight);
}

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
    // Nothing is checked here; a wrong kind or a repeated path shows up only when the package is
    // built.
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
    // All paths are collected before any reference is checked, so roots and children may name
    // elements in any order. Duplicates must fail, because the path becomes the id of both track
    // and object.
    std::set<std::string> paths;
    for (const OvUiScreenElement& element : desc.m_Elements)
        if (!paths.insert(element.m_Path).second)
            return Fail(rError, "element \"" + element.m_Path + "\" is listed twice");
    for (const std::string& root : desc.m_Roots)
        if (!paths.count(root))
            return Fail(rError, "scene \"" + desc.m_Scene + "\": unknown root \"" + root + "\"");

    OvUiPtexDesc textures;
    std::map<uint32_t, uint32_t> imageOfColour;
    // Gives the texture id for a plain colour, making a 1 x 1 image on first use and reusing it
    // afterwards. The index is taken before the image is appended, so it is the position the image
    // then gets.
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
        // A named texture always gets an image of its own, even if its colour equals another's.
        textures.m_Images.push_back(OvUiMakeDds(1, 1, OvUiDdsFormat::Argb32, uiColour));
        textures.m_References.push_back(
            OvUiTextureReference{name, 0, false, {}, uint32_t(textures.m_Images.size() - 1)});
    }
    for (const OvUiScreenPicture& picture : desc.m_Pictures)
    {
        // The product is formed in size_t so that two large 32-bit sizes do not wrap. The fill
        // loop below relies on this match to stay inside the image.
        if (picture.m_Texels.size() != size_t(picture.m_uiWidth) * picture.m_uiHeight)
            return Fail(rError, "picture \"" + picture.m_Name + "\": its texels do not fill its size");
        std::vector<uint8_t> dds = OvUiMakeDds(picture.m_uiWidth, picture.m_uiHeight, OvUiDdsFormat::Argb32, 0);
        constexpr size_t kHeaderSize = 128;
        for (size_t i = 0; i < picture.m_Texels.size(); ++i)
            for (size_t c = 0; c < 4; ++c)   // blue, green, red, alpha
                dds[kHeaderSize + 4 * i + c] = uint8_t(picture.m_Texels[i] >> (8 * c));
        textures.m_Images.push_back(std::move(dds));
        // The whole image, corner by corner (a solid texture's corners may all be 0).
        OvUiTextureReference reference;
        reference.m_Name = picture.m_Name;
        reference.m_uiImage = uint32_t(textures.m_Images.size() - 1);
        textures.m_References.push_back(reference);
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
            // Half the size in screen fractions: an element 64 wide gets a pivot of 32 / 1280 =
            // 0.025.
            object.m_fPivotX = element.m_fWidth * 0.5f / 1280.0f;
            object.m_fPivotY = element.m_fHeight * 0.5f / 720.0f;
        }
        if (element.m_Kind == "GROP")
        {
            // Five bytes, because the four letters are copied together with their terminator.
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
            // A description's "QUAD" is called "TXTR" in the package. A texture name, when given,
            // takes precedence over the element's colour, and then no solid image is made for it.
            std::memcpy(object.m_acKind, "TXTR", 5);
            object.m_uiTexture = element.m_Texture.empty() ? textureOf(element.m_uiColour) : OvUiId(element.m_Texture);
        }
        else if (element.m_Kind == "TEXT")
        {
            std::memcpy(object.m_acKind, "TEXT", 5);
            if (element.m_uiFont != OV_UI_SCREEN_BODY_FONT && element.m_uiFont != OV_UI_SCREEN_TITLE_FONT)
                return Fail(rError, "element \"" + element.m_Path + "\": unknown font " +
                                        std::to_string(element.m_uiFont));
            object.m_uiFont = element.m_uiFont;
            object.m_uiString = element.m_String.empty() ? 0 : OvUiId(element.m_String);
            object.m_usAlign = element.m_usAlign;
            bText = true;
        }
        else
            return Fail(rError, "element \"" + element.m_Path + "\": unknown kind \"" + element.m_Kind + "\"");
        objects.push_back(object);
    }
    // Text elements need the fonts even when no strings are listed, and strings alone bring them
    // too. The page has to join the list here, after the loop has set bText and before the
    // textures are written.
    if (bText || !desc.m_Strings.empty())
    {
        textures.m_Images.push_back(FontPage());
        textures.m_References.push_back(
            OvUiTextureReference{kFontPage, 0, false, {}, uint32_t(textures.m_Images.size() - 1)});
    }

    // From here on nothing returns false, so the writer receives either the whole screen or
    // nothing.
    OvUiSetWriter& rSet = rWriter.m_Base;
    if (!textures.m_Images.empty())
        OvUiAddPtex(rSet, textures);
    if (bText || !desc.m_Strings.empty())
    {
        // Faces 0 and 1 are body and title, the same pairing that OvUiScreenTextWidth and
        // OvUiScreenLineHeight use; swapping them here alone would make measured widths wrong.
        OvUiAddFont(rSet, {ScreenFont(OV_UI_SCREEN_BODY_FONT, kOvUiFontFaces[0]),
                           ScreenFont(OV_UI_SCREEN_TITLE_FONT, kOvUiFontFaces[1])});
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
    // The scene is added even when it has no roots, unlike the sections above, which are left out
    // when empty.
    OvUiAddScenes(rSet, {scene});
    return true;
}

bool OvWriteUiScreenPackage(const OvUiScreenDesc& desc, const std::string& path, std::string& rError)
{
    // The package is built completely in memory first, so a faulty description creates neither
    // folders nor files.
    OvUiPackageWriter writer;
    if (!OvBuildUiScreenPackage(desc, writer, rError))
        return false;
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name has no parent folder and skips this step. The error code form reports
    // failure without throwing; it is not examined, and the result of WriteFiles decides what the
    // caller sees.
    if (!folder.empty())
        std::filesystem::create_directories(folder, error);
    return writer.WriteFiles(path, rError);
}
