// The overlay font image: the generated printable glyphs and the graphic cells.
#include "tools/overlay/OvROSFont.h"

#include <cstring>

#include "tools/overlay/OvROSFontGlyphs.h"

namespace
{
constexpr uint32_t kBytes = OV_ROS_FONT_SIZE * OV_ROS_FONT_SIZE * 4;

struct Rgba
{
    uint8_t r, g, b, a;
};

class Image
{
public:
    explicit Image(uint8_t* pBytes) : m_pBytes(pBytes) {}

    void Set(uint32_t uiCode, uint32_t x, uint32_t y, Rgba colour)
    {
        const uint32_t uiCell = uiCode - 32;
        const uint32_t px = (uiCell % 16) * OV_ROS_FONT_CELL + x;
        const uint32_t py = (uiCell / 16) * OV_ROS_FONT_CELL + y;
        uint8_t* p = m_pBytes + 4 * (py * OV_ROS_FONT_SIZE + px);
        p[0] = colour.r;
        p[1] = colour.g;
        p[2] = colour.b;
        p[3] = colour.a;
    }
    void Fill(uint32_t uiCode, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, Rgba colour)
    {
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x)
                Set(uiCode, x, y, colour);
    }

private:
    uint8_t* m_pBytes;
};

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kTitle{48, 80, 160, 255};
constexpr Rgba kTitleLight{112, 144, 224, 255};

// The title bar: a blue band with a light top line; the caps round their outer corners.
void DrawTitle(Image& rImage, uint32_t uiCode, int iCap)
{
    rImage.Fill(uiCode, 0, 0, 16, 16, kTitle);
    rImage.Fill(uiCode, 0, 1, 16, 2, kTitleLight);
    const Rgba clear{0, 0, 0, 0};
    if (iCap < 0)
    {
        rImage.Set(uiCode, 0, 0, clear);
        rImage.Set(uiCode, 1, 0, clear);
        rImage.Set(uiCode, 0, 1, clear);
    }
    else if (iCap > 0)
    {
        rImage.Set(uiCode, 15, 0, clear);
        rImage.Set(uiCode, 14, 0, clear);
        rImage.Set(uiCode, 15, 1, clear);
    }
}

void DrawGraphics(Image& rImage)
{
    DrawTitle(rImage, 0x80, -1);
    DrawTitle(rImage, 0x81, 0);
    DrawTitle(rImage, 0x82, 1);
    // The close cross, two pixels thick, on a clear cell so the cap shows beneath.
    for (uint32_t i = 3; i < 13; ++i)
    {
        rImage.Set(0x83, i, i, kWhite);
        rImage.Set(0x83, i + 1 < 13 ? i + 1 : i, i, kWhite);
        rImage.Set(0x83, 15 - i, i, kWhite);
        rImage.Set(0x83, 15 - i > 3 ? 14 - i : 15 - i, i, kWhite);
    }
    // Frame edges and corners, two pixels wide.
    rImage.Fill(0x90, 0, 0, 2, 16, kWhite);
    rImage.Fill(0x90, 0, 14, 16, 16, kWhite);
    rImage.Fill(0x91, 0, 14, 16, 16, kWhite);
    rImage.Fill(0x92, 14, 0, 16, 16, kWhite);
    rImage.Fill(0x92, 0, 14, 16, 16, kWhite);
    rImage.Fill(0x93, 0, 0, 2, 16, kWhite);
    rImage.Fill(0x94, 14, 0, 16, 16, kWhite);
    // The resize grip: a hatched triangle in the bottom-right corner.
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            if (x + y >= 15 && (x >= 14 || y >= 14 || (x + y) % 3 == 0))
                rImage.Set(0x95, x, y, kWhite);
    // The pointer: an arrow, white with a black edge.
    for (uint32_t y = 0; y < 12; ++y)
        for (uint32_t x = 0; x <= y && x < 8; ++x)
            rImage.Set(0xA0, x, y, (x == 0 || x == y || y == 11) ? Rgba{0, 0, 0, 255} : kWhite);
    // Solid blocks from black through darker to lighter grey.
    const uint8_t aucGreys[5] = {0, 40, 88, 136, 184};
    for (uint32_t i = 0; i < 5; ++i)
        rImage.Fill(0xA9 + i, 0, 0, 16, 16, Rgba{aucGreys[i], aucGreys[i], aucGreys[i], 255});
    // A solid white cell: the prim and debug-draw managers' flat colour fills
    // sample its middle (OV_PRIM_FLAT_U, OV_PRIM_FLAT_V) through the 2D material.
    rImage.Fill(OV_ROS_FONT_FLAT_CODE, 0, 0, 16, 16, kWhite);
    // Nineteen full-cell colours round the hue circle.
    for (uint32_t i = 0; i < 19; ++i)
    {
        const float fHue = float(i) * 6.0f / 19.0f;
        const int iSector = int(fHue);
        const float f = fHue - float(iSector);
        const uint8_t up = uint8_t(255.0f * f);
        const uint8_t down = uint8_t(255.0f * (1.0f - f));
        Rgba colour{255, 0, 0, 255};
        switch (iSector)
        {
        case 0: colour = {255, up, 0, 255}; break;
        case 1: colour = {down, 255, 0, 255}; break;
        case 2: colour = {0, 255, up, 255}; break;
        case 3: colour = {0, down, 255, 255}; break;
        case 4: colour = {up, 0, 255, 255}; break;
        default: colour = {255, 0, down, 255}; break;
        }
        rImage.Fill(0xE0 + i, 0, 0, 16, 16, colour);
    }
}

struct FontData
{
    uint8_t m_aucImage[kBytes];
    uint32_t m_auiWords[OV_ROS_FONT_SIZE * OV_ROS_FONT_SIZE];

    FontData()
    {
        std::memset(m_aucImage, 0, sizeof(m_aucImage));
        Image image(m_aucImage);
        for (uint32_t i = 0; i < OV_ROS_PRINTABLE_COUNT; ++i)
            for (uint32_t y = 0; y < OV_ROS_FONT_CELL; ++y)
                for (uint32_t x = 0; x < OV_ROS_FONT_CELL; ++x)
                    if (g_aauiOvROSGlyphRows[i][y] & (1u << x))
                        image.Set(OV_ROS_FIRST_PRINTABLE + i, x, y, kWhite);
        DrawGraphics(image);
        // Bytes R, G, B, A with the first and third exchanged read as 0xAARRGGBB.
        for (uint32_t i = 0; i < OV_ROS_FONT_SIZE * OV_ROS_FONT_SIZE; ++i)
        {
            const uint8_t* p = m_aucImage + 4 * i;
            m_auiWords[i] = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
        }
    }
};

const FontData& Font()
{
    static const FontData* s_pFont = new FontData;   // lives for the program, like constant data
    return *s_pFont;
}
}  // namespace

const uint8_t* OvROSFontImage()
{
    return Font().m_aucImage;
}

const uint32_t* OvROSFontTextureWords()
{
    return Font().m_auiWords;
}
