/*
 * Builds the subtitle and dialogue-choice screens as element trees, and the speech-id table as
 * text. In both screens a group holds the fade labels and lists its parts by path, and only the
 * outermost groups are roots. Texts start on the string NULL, a single space, so they show nothing
 * legible until another string is chosen.
 */
#include "tools/pack/OvUiNarrativePackages.h"

namespace
{
constexpr float kButtonX = 360.8f;
// Centres of the four buttons. They are about 70 pixels apart and 60 high, which leaves gaps of
// roughly 10.
constexpr float kButtonY[4] = {313.7f, 384.0f, 454.0f, 523.7f};
constexpr float kHalfWidth = 153.0f, kHalfHeight = 30.0f;
}  // namespace

OvUiScreenDesc OvMakeNarrativeScreenDesc()
{
    OvUiScreenDesc d;
    d.m_Scene = "SUBS_TXT";
    OvUiScreenElement panel = OvUiElement("SUBS_TXT\\TEXTSTRING", "GROP");
    panel.m_Children = {"SUBS_TXT\\BACKING", "SUBS_TXT\\STRING"};
    panel.m_Labels = {OvUiLabel("ANIM_START", 0, 0x00FFFFFFu), OvUiLabel("ANIM_END", OV_SUBS_ANIM_END)};
    // Both labels carry an explicit place at the origin, so the fade leaves the children at their
    // layout coordinates.
    for (OvUiScreenLabel& rLabel : panel.m_Labels)
    {
        rLabel.m_bPlaced = true;
        rLabel.m_fX = rLabel.m_fY = 0.0f;
    }
    // Leaves 20 pixels on either side of the text, 16 above and 8 below: 820 is 780 plus twice 20.
    OvUiScreenElement backing =
        OvUiElement("SUBS_TXT\\BACKING", "QUAD", OV_SUBS_TEXT_X - 20.0f, OV_SUBS_TEXT_Y - 16.0f, 820.0f, 64.0f);
    backing.m_uiColour = 0xA0000000u;
    backing.m_uiPriority = 60;   // the higher priority draws first, under the text
    OvUiScreenElement text = OvUiElement("SUBS_TXT\\STRING", "TEXT", OV_SUBS_TEXT_X, OV_SUBS_TEXT_Y, 780.0f, 40.0f);
    text.m_String = "NULL";
    text.m_uiPriority = 40;
    d.m_Elements = {panel, backing, text};
    d.m_Roots = {"SUBS_TXT\\TEXTSTRING"};
    d.m_Strings = {{"NULL", " "}};
    return d;
}

// Each button nests two groups, so that the fade-in on the outer one and the state labels on the
// inner one have timelines of their own.
OvUiScreenDesc OvMakeDialogueScreenDesc(const std::vector<std::pair<std::string, std::string>>& strings)
{
    OvUiScreenDesc d;
    d.m_Scene = "DIALOGUE";
    for (int32_t i = 0; i < 4; ++i)
    {
        const std::string n = "0" + std::to_string(i + 1);
        const std::string anim = "DIALOGUE\\BTN" + n + "_ANIM", button = "DIALOGUE\\BTN" + n + "_BTN",
                          quad = "DIALOGUE\\BTN" + n + "_QUAD", text = "DIALOGUE\\TXTSTRING_BTN" + n;
        OvUiScreenElement animGroup = OvUiElement(anim.c_str(), "GROP");
        animGroup.m_Children = {button};
        animGroup.m_Labels = {OvUiLabel("ANIMIN_START", 0, 0x00FFFFFFu),
                              OvUiLabel("ANIMIN_END", OV_DIALOGUE_ANIMIN_END)};
        OvUiScreenElement buttonGroup = OvUiElement(button.c_str(), "GROP");
        buttonGroup.m_Children = {quad, text};
        buttonGroup.m_Labels = {OvUiLabel("OFF", 0, 0xFFA0A0A0u), OvUiLabel("ON", 5),
                                OvUiLabel("LOOP_START", 10),       OvUiLabel("LOOP_END", 20, 0xFFE0E0FFu),
                                OvUiLabel("PRESS_START", 30),      OvUiLabel("PRESS_END", 40, 0xFFFFFF80u)};
        OvUiScreenElement back = OvUiElement(quad.c_str(), "QUAD", kButtonX - kHalfWidth, kButtonY[i] - kHalfHeight,
                                             2 * kHalfWidth, 2 * kHalfHeight);
        back.m_uiColour = 0xE0203050u;
        back.m_uiPriority = 60;
        OvUiScreenElement label = OvUiElement(text.c_str(), "TEXT", kButtonX - kHalfWidth + 12.0f, kButtonY[i] - 8.0f,
                                              2 * kHalfWidth - 24.0f, 20.0f);
        label.m_String = "NULL";
        label.m_uiPriority = 40;
        d.m_Elements.push_back(animGroup);
        d.m_Elements.push_back(buttonGroup);
        d.m_Elements.push_back(back);
        d.m_Elements.push_back(label);
        d.m_Roots.push_back(anim);
    }
    d.m_Strings = {{"NULL", " "}};
    // The caller's strings follow NULL in the order given; duplicates are not filtered here.
    d.m_Strings.insert(d.m_Strings.end(), strings.begin(), strings.end());
    return d;
}

// Entries keep their order and each text is inserted as given; id 42 becomes the name of its
// opening and closing tag.
std::string OvMakeSpeechIdTableText(const std::vector<std::pair<uint32_t, std::string>>& entries)
{
    std::string text = "<?xml version=\"1.0\"?>\n<OrvaneGameSidToActorScript>\n";
    for (const auto& [uiId, entry] : entries)
        text += "  <" + std::to_string(uiId) + ">" + entry + "</" + std::to_string(uiId) + ">\n";
    return text + "</OrvaneGameSidToActorScript>\n";
}
