#include "tools/pack/OvUiBeaconHackPackages.h"

#include <cmath>

#include <cstdio>
#include <string>
#include <utility>

namespace
{
constexpr const char* kKnobPicture = "beacon_knob.tga";
// The hack's glyphs in layout pixels: the lanes' (a lane a row from the top
// one) and the buttons', large enough to be told apart at 1280 x 720.
constexpr float kLaneGlyph = 30.0f, kLaneTop = 126.0f, kLanePitch = 33.0f;
constexpr float kButtonGlyph = 50.0f;

std::string Number(const char* pcFormat, int iNumber)
{
    char acText[32];
    std::snprintf(acText, sizeof(acText), pcFormat, iNumber);
    return acText;
}

OvUiScreenLabel Placed(const std::string& name, uint32_t uiFrame, float fX, float fY, uint32_t uiColour = 0xFFFFFFFFu)
{
    OvUiScreenLabel label = OvUiLabel(name.c_str(), uiFrame, uiColour);
    label.m_bPlaced = true;
    label.m_fX = fX;
    label.m_fY = fY;
    return label;
}

// A square picture of a disc: each texel inside the disc (a texel short of the
// edge) takes the colour rTexel gives for its place from the middle (x right, y
// down, layout of texels) and its distance; the rest stays clear.
template <class TexelOf>
OvUiScreenPicture DiscPicture(const std::string& name, uint32_t uiSize, const TexelOf& rTexelOf)
{
    const float fMiddle = float(uiSize) * 0.5f;
    OvUiScreenPicture picture;
    picture.m_Name = name;
    picture.m_uiWidth = picture.m_uiHeight = uiSize;
    picture.m_Texels.assign(size_t(uiSize) * uiSize, 0x00000000u);
    for (uint32_t y = 0; y < uiSize; ++y)
        for (uint32_t x = 0; x < uiSize; ++x)
        {
            const float fX = float(x) + 0.5f - fMiddle, fY = float(y) + 0.5f - fMiddle;
            const float fRadius = std::sqrt(fX * fX + fY * fY);
            if (fRadius <= fMiddle - 1.0f)
                picture.m_Texels[size_t(y) * uiSize + x] = rTexelOf(fX, fY, fRadius);
        }
    return picture;
}

// Adds elements as roots of the scene.
struct Builder
{
    OvUiScreenDesc m_Desc;
    std::string Path(const std::string& name) const { return m_Desc.m_Scene + "\\" + name; }
    OvUiScreenElement& Add(OvUiScreenElement element)
    {
        m_Desc.m_Roots.push_back(element.m_Path);
        m_Desc.m_Elements.push_back(std::move(element));
        return m_Desc.m_Elements.back();
    }
    OvUiScreenElement& Quad(const char* pcName, float fX, float fY, float fWidth, float fHeight, uint32_t uiColour,
                            uint32_t uiPriority)
    {
        return Add(OvUiQuad(Path(pcName), fX, fY, fWidth, fHeight, uiColour, uiPriority));
    }
};

// A flash between two colours over two labels, then an optional resting label.
void Flash(OvUiScreenElement& rElement, const char* pcStart, const char* pcEnd, uint32_t uiOn, uint32_t uiOff)
{
    rElement.m_Labels.push_back(OvUiLabel(pcStart, 0, uiOn));
    rElement.m_Labels.push_back(OvUiLabel(pcEnd, 8, uiOff));
}
}  // namespace

OvUiScreenDesc OvMakeBeaconScreenDesc()
{
    Builder b;
    b.m_Desc.m_Scene = "MINIGAME_OSC";
    // The traces are drawn before the layout, so the opaque panel frames the
    // scope's screen and leaves it open: the game draws the screen's face
    // under the traces, and the layout's screen is only a faint tint.
    b.Quad("PANEL", 260.0f, 390.0f, 760.0f, 150.0f, 0xFF101820u, 90);
    b.Quad("PANEL_TOP", 260.0f, 120.0f, 760.0f, 60.0f, 0xFF101820u, 90);
    b.Quad("PANEL_LEFT", 260.0f, 180.0f, 40.0f, 210.0f, 0xFF101820u, 90);
    b.Quad("PANEL_RIGHT", 980.0f, 180.0f, 40.0f, 210.0f, 0xFF101820u, 90);
    OvUiScreenElement& osc = b.Quad("OSC", 300.0f, 180.0f, 680.0f, 210.0f, 0x30062010u, 80);
    osc.m_Labels = {OvUiLabel("ANIMIN_START", 0, 0x00FFFFFFu), OvUiLabel("ANIMIN_END", OV_BEACON_PACKAGE_INTRO_END)};

    const float afControlX[3] = {350.0f, 525.3f, 706.0f};
    for (const char* pcKnob : {"LEFT_KNOB", "RIGHT_KNOB"})
    {
        const float fX = pcKnob[0] == 'L' ? afControlX[0] : afControlX[2];
        // The knob's mark goes once round its face over the knob's range, the
        // way the pointer turns it, and the face brightens towards the end.
        OvUiScreenElement& knob = b.Quad(pcKnob, fX - 41.0f, 439.0f, 82.0f, 82.0f, 0xFFFFFFFFu, 40);
        knob.m_Texture = kKnobPicture;
        knob.m_bCentrePivot = true;
        OvUiScreenLabel turned = OvUiLabel("36", 36, 0xFFFFFFFFu);
        turned.m_fRotation = 6.2831853f;
        knob.m_Labels = {OvUiLabel("00", 0, 0xFF98A8B8u), turned};
    }
    b.m_Desc.m_Pictures.push_back(OvMakeBeaconKnobPicture());
    OvUiScreenElement& slider = b.Quad("SLIDER", 442.36f, 466.78f, 47.0f, 27.0f, 0xFFC0C0C0u, 40);
    slider.m_Labels = {Placed("LEFT", 0, 442.36f, 466.78f), Placed("RIGHT", 10, 442.36f + 118.87f, 466.78f)};

    OvUiScreenElement& hilight = b.Quad("HILIGHT", 0.0f, 0.0f, 96.0f, 96.0f, 0x60FFD040u, 45);
    for (int i = 0; i < 3; ++i)
    {
        const float fX = afControlX[i] - 48.0f, fY = 432.0f;
        hilight.m_Labels.push_back(Placed(Number("HILITE%02d_START", i + 1), uint32_t(20 * i), fX, fY, 0x60FFD040u));
        hilight.m_Labels.push_back(Placed(Number("HILITE%02d_END", i + 1), uint32_t(20 * i + 10), fX, fY, 0xA0FFD040u));
    }

    b.Add(OvUiText(b.Path("TIMER_STRING"), 900.0f, 140.0f, 100.0f, "", 30));
    OvUiScreenElement& timer = b.Quad("TIMER", 890.0f, 132.0f, 120.0f, 40.0f, 0x40FFFFFFu, 60);
    Flash(timer, "FLASH_START", "FLASH_END", 0xC0FF2020u, 0x40FFFFFFu);
    OvUiScreenElement& lights = b.Quad("STATUS_LIGHTS", 900.0f, 440.0f, 60.0f, 20.0f, 0xFF303030u, 40);
    Flash(lights, "RED_FLASH_START", "RED_FLASH_END", 0xFFFF2020u, 0xFF401010u);
    lights.m_Labels.push_back(OvUiLabel("NONE", 20, 0xFF303030u));
    for (const char* pcLine : {"DANGERLINE_BTM", "DANGERLINE_TOP"})
    {
        b.Quad(pcLine, 300.0f, 345.0f, 680.0f, 2.0f, 0xFFFF3030u, 50);
        OvUiScreenElement& glow = b.Quad((std::string(pcLine) + "_GLOW").c_str(), 300.0f, 340.0f, 680.0f, 12.0f,
                                         0x00FF3030u, 55);
        Flash(glow, "FLASH_START", "FLASH_END", 0xA0FF3030u, 0x20FF3030u);
        glow.m_Labels.push_back(OvUiLabel("OFF", 20, 0x00FF3030u));
    }
    OvUiScreenElement& meter = b.Quad("SIGNAL_STRENGTH", 900.0f, 200.0f, 20.0f, 120.0f, 0xFF20C040u, 40);
    for (int i = 0; i < 5; ++i)
        meter.m_Labels.push_back(
            Placed(Number("%02d", i + 1), uint32_t(10 * i), 900.0f + 20.0f * float(i), 200.0f, 0xFF20C040u));
    for (const char* pcLoop : {"NOISE", "STATICBAR"})
    {
        OvUiScreenElement& loop = b.Quad(pcLoop, 300.0f, pcLoop[0] == 'N' ? 395.0f : 170.0f, 680.0f, 6.0f,
                                         0x60A0FFA0u, 60);
        loop.m_Labels = {OvUiLabel("LOOP_START", 0, 0x20A0FFA0u), OvUiLabel("LOOP_END", 30, 0x80A0FFA0u)};
    }
    b.Quad("STATIC", 300.0f, 180.0f, 680.0f, 210.0f, 0x80C0C0C0u, 65);
    return b.m_Desc;
}

OvUiScreenPicture OvMakeBeaconKnobPicture()
{
    constexpr float kMiddle = float(OV_BEACON_KNOB_SIZE) * 0.5f;
    // A dark rim, a grey face and a bright mark from near the middle up to the rim.
    return DiscPicture(kKnobPicture, OV_BEACON_KNOB_SIZE, [](float fX, float fY, float fRadius) {
        if (std::fabs(fX) <= 3.0f && fY < -kMiddle * 0.2f && fY > -(kMiddle - 3.0f))
            return 0xFFFFD040u;
        return fRadius > kMiddle - 4.0f ? 0xFF202830u : 0xFF8898A8u;
    });
}

OvUiScreenDesc OvMakeHackScreenDesc()
{
    Builder b;
    b.m_Desc.m_Scene = "MINIGAME_VORKAN_HACK";
    // An opaque panel over a dark veil: nothing of the room shows through the
    // field the glyphs cross.
    b.Quad("BACKDROP", 0.0f, 0.0f, 1280.0f, 720.0f, 0xD0000000u, 95);
    b.Quad("PANEL", 340.0f, 110.0f, 580.0f, 430.0f, 0xFF182010u, 90);
    const float afX[7] = {417.76f, 548.0f, 684.0f, 823.0f, 483.59f, 615.94f, 753.92f};
    const float afY[7] = {420.0f, 420.0f, 420.0f, 420.0f, 485.0f, 485.0f, 485.0f};
    OvUiScreenElement& hilite = b.Quad("BTNHILITE_POS", afX[0] - 36.0f, afY[0] - 36.0f, 72.0f, 72.0f, 0x80FFD040u, 45);
    for (int i = 0; i < 8; ++i)
        hilite.m_Labels.push_back(Placed(Number("POS%02d", i + 1), uint32_t(i), afX[i % 7] - 36.0f, afY[i % 7] - 36.0f,
                                         0x80FFD040u));
    for (int i = 0; i < 7; ++i)
    {
        OvUiScreenElement& glow = b.Quad(Number("PRESSGLOW_BTN%02d", i + 1).c_str(), afX[i] - 32.0f, afY[i] - 32.0f,
                                         64.0f, 64.0f, 0x40FFFFFFu, 50);
        glow.m_Labels = {OvUiLabel("PRESS_START", 0, 0xC0FFFFFFu), OvUiLabel("PRESS_END", 6, 0x40FFFFFFu)};
        // Glyphs turn about their centres, so a quarter turn stays on its button.
        b.Quad(Number("BTNGLYPH%02d", i + 1).c_str(), afX[i] - 0.5f * kButtonGlyph, afY[i] - 0.5f * kButtonGlyph,
               kButtonGlyph, kButtonGlyph, 0xFFFFFFFFu, 40)
            .m_bCentrePivot = true;
        b.Quad(Number("GLYPH%02d", i + 1).c_str(), 870.0f, kLaneTop + kLanePitch * float(i), kLaneGlyph, kLaneGlyph,
               0xFFFFFFFFu, 40)
            .m_bCentrePivot = true;
    }
    // The mouth the glyphs stream out of: it hides each lane's glyph while it
    // waits at the start of its lane.
    const float fLanesBottom = kLaneTop + kLanePitch * 6.0f + kLaneGlyph;
    b.Quad("LANE_MOUTH", 862.0f, kLaneTop - 6.0f, 58.0f, fLanesBottom - kLaneTop + 12.0f, 0xFF283018u, 35);
    OvUiScreenElement& target = b.Quad("TARGETGLYPH", 360.0f, 210.0f, 40.0f, 40.0f, 0xFFFFFFFFu, 40);
    target.m_bCentrePivot = true;
    target.m_Labels = {OvUiLabel("KEYFRAME_1", 0, 0xFFFFFFFFu), OvUiLabel("KEYFRAME_3", 8, 0x40FFFFFFu)};
    OvUiScreenElement& area =
        b.Quad("TARGETAREA", 350.0f, kLaneTop - 6.0f, 60.0f, fLanesBottom - kLaneTop + 12.0f, 0x20FFFFFFu, 60);
    area.m_Labels = {OvUiLabel("CORRECT_START", 0, 0xA040FF40u), OvUiLabel("CORRECT_END", 8, 0x20FFFFFFu),
                     OvUiLabel("WRONG_START", 20, 0xA0FF4040u), OvUiLabel("WRONG_END", 28, 0x20FFFFFFu)};
    OvUiScreenElement& pips = b.Quad("COMPLETEPIPS", 420.0f, 360.0f, 40.0f, 10.0f, 0xFF40C0FFu, 40);
    for (int k = 0; k < 20; ++k)
        pips.m_Labels.push_back(Placed(Number(k % 2 ? "%02d_END" : "%02d_START", k / 2 + 1), uint32_t(k),
                                       420.0f + 20.0f * float(k), 360.0f, 0xFF40C0FFu));
    OvUiScreenElement& light = b.Quad("LIGHT", 860.0f, 130.0f, 40.0f, 40.0f, 0xFF404040u, 40);
    light.m_Labels = {OvUiLabel("ALARM_START", 0, 0xFFFF2020u), OvUiLabel("LOOP_START", 6, 0xFF802020u),
                      OvUiLabel("LOOP_END", 12, 0xFFFF2020u), OvUiLabel("WIN_START", 20, 0xFF404040u),
                      OvUiLabel("WIN_END", 28, 0xFF20FF20u)};
    for (int i = 0; i < 11; ++i)
        b.m_Desc.m_Pictures.push_back(OvMakeHackGlyphPicture(i));
    return b.m_Desc;
}

OvUiScreenPicture OvMakeHackGlyphPicture(int iGlyph)
{
    constexpr float kMiddle = float(OV_HACK_GLYPH_SIZE) * 0.5f;
    const uint32_t uiColour = OV_HACK_GLYPH_COLOURS[iGlyph % 11];
    // Bars on the disc's rim, counted round from the arrow: 1 to 3, so that
    // glyphs of like colours differ in shape too.
    const int iBars = iGlyph % 3 + 1;
    // The arrow stands out of its disc: white, or near black on the palest discs.
    const uint32_t uiLight = ((uiColour >> 16) & 0xFF) + ((uiColour >> 8) & 0xFF) + (uiColour & 0xFF);
    const uint32_t uiArrow = uiLight > 600 ? 0xFF202020u : 0xFFFFFFFFu;
    return DiscPicture(Number("glyph_%02d.tga", iGlyph + 1), OV_HACK_GLYPH_SIZE, [&](float fX, float fY, float fRadius) {
        // The arrow: a shaft from the centre up, and its head at the top.
        const bool bShaft = std::fabs(fX) <= 2.0f && fY <= 2.0f && fY >= -8.0f;
        const bool bHead = fY < -7.0f && fY >= -13.0f && std::fabs(fX) <= (fY + 13.0f) * 0.9f;
        // The bars: short dark strokes at the bottom right, one per count.
        bool bBar = false;
        for (int k = 0; k < iBars; ++k)
            bBar = bBar ||
                   (fX >= 3.0f + 3.5f * float(k) && fX <= 4.5f + 3.5f * float(k) && fY >= 4.0f && fY <= 10.0f);
        if (bShaft || bHead)
            return uiArrow;
        return bBar || fRadius > kMiddle - 3.0f ? 0xFF101010u : uiColour;
    });
}
