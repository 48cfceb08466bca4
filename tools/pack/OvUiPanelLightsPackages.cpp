/*
 * Describes the keypad and lights puzzle screens as plain values. Each function adds its root
 * group first, so that the root is element 0, and a lambda then hangs the path of each later part
 * on it as a child. Add appends quads and groups, Spans and OvUiLabel give them named frames with
 * colours, and Numbered forms the paths of repeated parts. Texts are named by key, and the strings
 * for those keys go into the same description. A lower priority draws later and so lies in front.
 */
#include "tools/pack/OvUiPanelLightsPackages.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace
{
// Key centres, row by row from the top left: index k is the key with digit k + 1. The steps are
// uneven (columns 120 then 118, rows 112 then 114), so a place cannot be computed from a fixed
// pitch.
constexpr float kKeyPlaces[9][2] = {{510.0f, 264.0f}, {630.0f, 264.0f}, {748.0f, 264.0f},
                                    {510.0f, 376.0f}, {630.0f, 376.0f}, {748.0f, 376.0f},
                                    {510.0f, 490.0f}, {630.0f, 490.0f}, {748.0f, 490.0f}};

// The result refers to the element just stored in d. Finish with it before appending another
// element, since an append may move the stored ones.
OvUiScreenElement& Add(OvUiScreenDesc& d, const std::string& path, const char* pcKind, float fX, float fY, float fW,
                       float fH, uint32_t uiColour, uint32_t uiPriority)
{
    d.m_Elements.push_back(OvUiElement(path.c_str(), pcKind, fX, fY, fW, fH));
    d.m_Elements.back().m_uiColour = uiColour;
    d.m_Elements.back().m_uiPriority = uiPriority;
    return d.m_Elements.back();
}

// Labels at consecutive spans: each pair (name, frames after the previous).
std::vector<OvUiScreenLabel> Spans(std::initializer_list<std::pair<const char*, uint32_t>> spans, uint32_t uiColourA,
                                   uint32_t uiColourB)
{
    // The frames add up and the colours alternate, starting with uiColourA. The steps 0, 10, 1, 10
    // give frames 0, 10, 11 and 21 with colours A, B, A, B; with three labels the last one is back
    // at A.
    std::vector<OvUiScreenLabel> labels;
    uint32_t uiFrame = 0;
    bool bB = false;
    for (const auto& [pcName, uiAfter] : spans)
    {
        uiFrame += uiAfter;
        labels.push_back(OvUiLabel(pcName, uiFrame, bB ? uiColourB : uiColourA));
        bB = !bB;
    }
    return labels;
}

// Pads to two digits, so 1 gives "BTN01" and 12 gives "IN12" after the scene name and a backslash.
// snprintf cuts a path longer than 95 characters.
std::string Numbered(const char* pcScene, const char* pcName, int i)
{
    char acName[96];
    std::snprintf(acName, sizeof(acName), i < 10 ? "%s\\%s0%d" : "%s\\%s%d", pcScene, pcName, i);
    return acName;
}
}  // namespace

OvUiScreenDesc OvMakePanelScreenDesc()
{
    OvUiScreenDesc d;
    d.m_Scene = "MINIGAME_POSPANEL";
    const std::string root = "MINIGAME_POSPANEL\\PANEL";
    d.m_Roots = {root};
    // The root has to be the first element, because the lambda below reaches it as m_Elements[0].
    Add(d, root, "GROP", 0, 0, 0, 0, 0xFFFFFFFFu, 50);
    auto child = [&](const std::string& path) { d.m_Elements[0].m_Children.push_back(path); };
    child(Add(d, "MINIGAME_POSPANEL\\BACK", "QUAD", 420.0f, 120.0f, 420.0f, 440.0f, 0xF0182028u, 90).m_Path);
    // Keys rest slate blue, light up amber while flashed or highlighted and
    // go pale while pressed; every span starts and ends at rest, so a key that
    // has flashed looks like one that has not.
    constexpr uint32_t kRest = 0xFF405870u, kLit = 0xFFFFD040u, kPressed = 0xFF80C0FFu;
    for (int k = 0; k < 9; ++k)
    {
        const std::string path = Numbered("MINIGAME_POSPANEL", "BTN", k + 1);
        OvUiScreenElement& key =
            Add(d, path, "QUAD", kKeyPlaces[k][0] - 40.0f, kKeyPlaces[k][1] - 40.0f, 80.0f, 80.0f, 0xFFFFFFFFu, 60);
        // With 6 press and 16 flash frames the three spans are 0-3-6, 7-10-13 and 14-22-30. Each
        // starts one frame after the previous one ends, so no two labels share a frame.
        const uint32_t uiPress = OV_PANEL_PRESS_FRAMES, uiHalfPress = OV_PANEL_PRESS_FRAMES / 2;
        const uint32_t uiFlash = 2 * OV_PANEL_PRESS_FRAMES + 2, uiHalf = OV_PANEL_FLASH_FRAMES / 2;
        key.m_Labels = {OvUiLabel("PRESS_START", 0, kRest),
                        OvUiLabel("PRESS_HELD", uiHalfPress, kPressed),
                        OvUiLabel("PRESS_END", uiPress, kRest),
                        OvUiLabel("PAD_PRESS_START", uiPress + 1, kRest),
                        OvUiLabel("PAD_PRESS_HELD", uiPress + 1 + uiHalfPress, kPressed),
                        OvUiLabel("PAD_PRESS_END", 2 * uiPress + 1, kRest),
                        OvUiLabel("FLASH_START", uiFlash, kRest),
                        OvUiLabel("FLASH_PAUSE", uiFlash + uiHalf, kLit),
                        OvUiLabel("FLASH_END", uiFlash + OV_PANEL_FLASH_FRAMES, kRest)};
        child(path);
        // The key's digit, centred on it in front.
        const std::string digit = std::to_string(k + 1);
        // The text is placed by its top left corner, so half its measured size is taken from the
        // key's centre. The 8 pixels added to the box width extend it to the right and do not
        // shift the digit.
        const float fWidth = OvUiScreenTextWidth(OV_UI_SCREEN_TITLE_FONT, digit);
        const float fHeight = float(OvUiScreenLineHeight(OV_UI_SCREEN_TITLE_FONT));
        OvUiScreenElement label = OvUiText(Numbered("MINIGAME_POSPANEL", "DIGIT", k + 1),
                                           kKeyPlaces[k][0] - fWidth * 0.5f, kKeyPlaces[k][1] - fHeight * 0.5f,
                                           fWidth + 8.0f, ("KEY_" + digit).c_str(), 40);
        // label is a local copy, so its font must be set before it is appended.
        label.m_uiFont = OV_UI_SCREEN_TITLE_FONT;
        d.m_Elements.push_back(label);
        child(label.m_Path);
        d.m_Strings.push_back({"KEY_" + digit, digit});
    }
    // The code line's two texts show the same digits in one place, the second
    // laid over the first, so the line reads once.
    for (const char* pcText : {"MINIGAME_POSPANEL\\STRING", "MINIGAME_POSPANEL\\STRING_ADD"})
    {
        d.m_Elements.push_back(OvUiText(pcText, 470.0f, 160.0f, 340.0f, "LOCKED", 40));
        child(pcText);
    }
    // Priority 80 puts this glow between the backdrop (90) and the code line's texts (40).
    OvUiScreenElement& anim = Add(d, "MINIGAME_POSPANEL\\STRING_ANIM", "QUAD", 460.0f, 140.0f, 360.0f, 70.0f,
                                  0xFFFFFFFFu, 80);
    // The loop covers frames 0 to 10 and the closing span 11 to 21; both go from the fainter
    // colour to the stronger one.
    anim.m_Labels = Spans({{"LOOP_START", 0}, {"LOOP_END", 10}, {"ANIMOUT_START", 1}, {"ANIMOUT_END", 10}},
                          0x40208040u, 0x8040C060u);
    child(anim.m_Path);
    d.m_Strings.push_back({"LOCKED", "LOCKED"});
    d.m_Strings.push_back({"OPEN", "OPEN"});
    return d;
}

OvUiScreenDesc OvMakeLightsScreenDesc()
{
    OvUiScreenDesc d;
    d.m_Scene = "MINIGAME_POSLIGHTS";
    const std::string root = "MINIGAME_POSLIGHTS\\LIGHTSPANEL";
    d.m_Roots = {root};
    // The root starts with alpha 0 at KEYFRAME_0. The labels are assigned straight to the returned
    // reference, before another element is appended.
    Add(d, root, "GROP", 0, 0, 0, 0, 0xFFFFFFFFu, 50).m_Labels = {OvUiLabel("KEYFRAME_0", 0, 0x00FFFFFFu), OvUiLabel("KEYFRAME_1", 20)};
    auto child = [&](OvUiScreenElement& r) { d.m_Elements[0].m_Children.push_back(r.m_Path); };
    child(Add(d, "MINIGAME_POSLIGHTS\\BACK", "QUAD", 380.0f, 60.0f, 520.0f, 580.0f, 0xF0101820u, 95));

    // These three arrays and OV_LIGHTS_RADII share the ring index, inner to outer. Together the
    // rings hold 36 + 72 + 36 = 144 lamps.
    const char* const apcRings[3] = {"IN", "MID", "OUT"};
    const int aiCounts[3] = {36, 72, 36};
    const float afSizes[3] = {14.0f, 9.0f, 14.0f};
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < aiCounts[r]; ++i)
        {
            // Position 0 at the top, clockwise.
            const float fAngle = 6.2831853f * float(i) / float(aiCounts[r]);
            // The cosine is subtracted because y grows downwards, and half the lamp's size turns
            // its centre into a corner. Inner lamp 0 lands at (633, 183); lamp 9, a quarter turn
            // on, at (763, 313).
            const float fX = OV_LIGHTS_CENTRE_X + OV_LIGHTS_RADII[r] * std::sin(fAngle) - afSizes[r] * 0.5f;
            const float fY = OV_LIGHTS_CENTRE_Y - OV_LIGHTS_RADII[r] * std::cos(fAngle) - afSizes[r] * 0.5f;
            // Names count from 1, so position 0 of the inner ring is "IN01".
            child(Add(d, Numbered("MINIGAME_POSLIGHTS", apcRings[r], i + 1), "QUAD", fX, fY, afSizes[r], afSizes[r],
                      0xFFFFFFFFu, 60));
        }

    OvUiScreenElement& button =
        Add(d, "MINIGAME_POSLIGHTS\\MAINBTN", "QUAD", 634.1f - 91.5f, 591.1f - 19.0f, 183.0f, 38.0f, 0xFFFFFFFFu, 60);
    // The frames come out as 0, 8, 9 and 21. PRESS_START and OFF take the lighter blue, PRESS_END
    // and ON the darker.
    button.m_Labels = Spans({{"PRESS_START", 0}, {"PRESS_END", 8}, {"OFF", 1}, {"ON", 12}}, 0xFF60A0E0u, 0xFF3060A0u);
    child(button);
    d.m_Elements.push_back(OvUiText("MINIGAME_POSLIGHTS\\BTN_TEXT", 600.0f, 580.0f, 120.0f, "STOP", 40));
    child(d.m_Elements.back());

    for (const char* pcRing : {"MINIGAME_POSLIGHTS\\CENTRERING01_ANIM", "MINIGAME_POSLIGHTS\\CENTRERING02_ANIM"})
    {
        // The number in the path selects the variant: ring 01 is 60 pixels wide at priority 70, in
        // front of the 90 pixel ring 02 at 72.
        const bool bFirst = std::string(pcRing).find("01") != std::string::npos;
        const float fSize = bFirst ? 60.0f : 90.0f;
        OvUiScreenElement& ring = Add(d, pcRing, "QUAD", OV_LIGHTS_CENTRE_X - fSize * 0.5f,
                                      OV_LIGHTS_CENTRE_Y - fSize * 0.5f, fSize, fSize, 0xFFFFFFFFu, bFirst ? 70 : 72);
        // The loop runs from frame 1 to 41 on the first ring and to 61 on the second. Being the
        // third label, LOOP_END has the fainter colour again.
        ring.m_Labels = Spans({{"KEYFRAME_0", 0}, {"LOOP_START", 1}, {"LOOP_END", bFirst ? 40u : 60u}},
                              0x30406080u, 0x80406080u);
        child(ring);
    }
    // One track holds three spans that do not overlap: the idle loop 1 to 40, the green win 41 to
    // 70 and the red loss 71 to 100.
    OvUiScreenElement& corner = Add(d, "MINIGAME_POSLIGHTS\\CORNERAREA", "QUAD", 1000.0f, 560.0f, 200.0f, 100.0f,
                                    0xFFFFFFFFu, 70);
    corner.m_Labels = {OvUiLabel("KEYFRAME_0", 0, 0x40404040u), OvUiLabel("LOOP_START", 1, 0x40404040u),
                       OvUiLabel("LOOP_END", 40, 0x80606060u),  OvUiLabel("WIN_START", 41, 0x4000FF00u),
                       OvUiLabel("WIN_END", 70, 0xFF00FF00u),   OvUiLabel("LOSE_START", 71, 0x40FF0000u),
                       OvUiLabel("LOSE_END", 100, 0xFFFF0000u)};
    child(corner);
    for (const char* pcResult : {"MINIGAME_POSLIGHTS\\CENTRERINGCROSS", "MINIGAME_POSLIGHTS\\MIDDLERINGS_COLOUR"})
    {
        // The cross, at priority 55, lies in front of the lamps (60). The 480 pixel colour square,
        // at 90, lies behind them and reaches past the outer ring, which is 454 pixels across with
        // its lamps.
        const bool bCross = std::string(pcResult).find("CROSS") != std::string::npos;
        const float fSize = bCross ? 30.0f : 480.0f;
        OvUiScreenElement& result = Add(d, pcResult, "QUAD", OV_LIGHTS_CENTRE_X - fSize * 0.5f,
                                        OV_LIGHTS_CENTRE_Y - fSize * 0.5f, fSize, fSize, 0xFFFFFFFFu, bCross ? 55 : 90);
        // At rest the cross is opaque white and the colour square is clear. Both results start at
        // alpha 0 and end at 0x60, so the lamps still show through.
        result.m_Labels = {OvUiLabel("KEYFRAME_0", 0, bCross ? 0xFFFFFFFFu : 0x00FFFFFFu),
                           OvUiLabel("WIN_START", 1, 0x0000FF00u), OvUiLabel("WIN_END", 30, 0x6000FF00u),
                           OvUiLabel("LOSE_START", 31, 0x00FF0000u), OvUiLabel("LOSE_END", 60, 0x60FF0000u)};
        child(result);
    }
    d.m_Strings = {{"STOP", "STOP"}};
    return d;
}
