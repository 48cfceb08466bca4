#pragma once
// OvUiScreenPackage: writes a game screen's UI package from its element table,
// for the screen tests and the demo data. Each element path becomes an object
// (a group, a solid quad or a text) with a key-frame track of its own holding
// the element's labels at chosen frames; the strings go into the string table
// by name; quads draw a 1 x 1 texture of their colour; text uses the built-in
// DejaVu Sans faces (OvUiFontGlyphs.h): font id 1 for body text, 2 for titles,
// one font unit a layout pixel, on one page texture "SCREEN_FONT_PAGE".
//
// Positions and sizes are layout pixels of the 1280 x 720 layout, from the top
// left. A label's colour (0xAARRGGBB) multiplies the quad's texture, so a label
// with alpha 0 keeps the element invisible at that frame.
//
// Ownership: plain values. Thread: any. Errors: false with a message naming the
// element (an unknown child or root, a bad kind, duplicate frames or paths, a
// file that cannot be written).
#include <cstdint>
#include <string>
#include <vector>

class OvUiPackageWriter;

struct OvUiScreenLabel
{
    std::string m_Name;
    uint32_t m_uiFrame = 0;
    uint32_t m_uiColour = 0xFFFFFFFFu;   // key colour, 0xAARRGGBB
    bool m_bPlaced = false;              // false: at the element's place
    float m_fX = 0.0f, m_fY = 0.0f;      // layout pixels, when placed
    float m_fRotation = 0.0f;            // radians
    float m_fScaleX = 1.0f;              // width as a fraction of the element's, from its pivot
};

struct OvUiScreenElement
{
    std::string m_Path;                  // "HUD\\INT_ANIM_BLU"
    std::string m_Kind = "GROP";         // "GROP", "QUAD" (a solid "TXTR") or "TEXT"
    std::vector<std::string> m_Children; // groups: element paths
    std::vector<OvUiScreenLabel> m_Labels;
    float m_fX = 0.0f, m_fY = 0.0f, m_fWidth = 0.0f, m_fHeight = 0.0f;
    uint32_t m_uiColour = 0xFFFFFFFFu;   // quads: the texture's colour
    std::string m_Texture;               // quads: a texture of m_Textures by name, in place of the colour's
    std::string m_String;                // text: the string's name ("" none)
    uint32_t m_uiFont = 1;               // text: OV_UI_SCREEN_BODY_FONT or OV_UI_SCREEN_TITLE_FONT
    uint16_t m_usAlign = 0;              // text: its lines start (0), are centred on (1) or end (2) at m_fX
    uint32_t m_uiPriority = 50;
    bool m_bCentrePivot = false;         // scaled and turned about its centre, not its top left
};

// A texture drawn texel by texel: 0xAARRGGBB, rows from the top.
struct OvUiScreenPicture
{
    std::string m_Name;
    uint32_t m_uiWidth = 0, m_uiHeight = 0;
    std::vector<uint32_t> m_Texels;
};

struct OvUiScreenDesc
{
    std::string m_Scene;                 // "HUD"
    std::vector<std::string> m_Roots;    // element paths
    std::vector<OvUiScreenElement> m_Elements;
    std::vector<std::pair<std::string, std::string>> m_Strings;   // name, UTF-8 text
    // Further solid textures by name ("inv_item_none.tga"), for the screens that
    // set textures of their own: name, colour 0xAARRGGBB.
    std::vector<std::pair<std::string, uint32_t>> m_Textures;
    std::vector<OvUiScreenPicture> m_Pictures;
};

// The font ids of body text and titles, and their line heights in layout pixels.
inline constexpr uint32_t OV_UI_SCREEN_BODY_FONT = 1;
inline constexpr uint32_t OV_UI_SCREEN_TITLE_FONT = 2;
int32_t OvUiScreenLineHeight(uint32_t uiFont);
// The ink's width of a one-byte text in a face, layout pixels from the pen's
// start to the right edge of the last glyph's image, kerning pairs applied.
float OvUiScreenTextWidth(uint32_t uiFont, const std::string& text);

// A label at a frame with its key colour, at the element's place.
OvUiScreenLabel OvUiLabel(const char* pcName, uint32_t uiFrame, uint32_t uiColour = 0xFFFFFFFFu);
// An element of a kind at a rectangle (layout pixels).
OvUiScreenElement OvUiElement(const char* pcPath, const char* pcKind, float fX = 0.0f, float fY = 0.0f,
                              float fWidth = 0.0f, float fHeight = 0.0f);
// A coloured "QUAD" element drawn at a priority.
OvUiScreenElement OvUiQuad(const std::string& path, float fX, float fY, float fWidth, float fHeight, uint32_t uiColour,
                           uint32_t uiPriority);
// A "TEXT" element one line (24 pixels) high showing pcString, drawn at a priority.
OvUiScreenElement OvUiText(const std::string& path, float fX, float fY, float fWidth, const char* pcString,
                           uint32_t uiPriority);

bool OvBuildUiScreenPackage(const OvUiScreenDesc& desc, OvUiPackageWriter& rWriter, std::string& rError);
// Builds and writes "<path>.dat", ".rel" and ".gpu".
bool OvWriteUiScreenPackage(const OvUiScreenDesc& desc, const std::string& path, std::string& rError);
