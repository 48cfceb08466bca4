/*
 * Describes a scene with two root groups, one for the interaction prompts and one for the stealth
 * icon. AddPrompt appends the four elements of a prompt and runs once for each colour; the
 * function below it writes the group that lists both prompts. Groups and children are tied
 * together by path strings, so a path in a child list has to match the one its element is created
 * with. The string table filled at the end supplies the text for the key that the prompts name.
 */
#include "tools/pack/OvUiHudPackage.h"

namespace
{
// One prompt: its fading group, the icon quad looping, the verb text.
// The verb stands on a dark plate: bare white text over the room's lit floor
// could not be read.
void AddPrompt(OvUiScreenDesc& rDesc, const char* pcAnim, const char* pcIcon, const char* pcString,
               const char* pcBacking, float fY, uint32_t uiColour)
{
    // Left, width and height come from this rectangle but the top comes from fY. Both calls pass
    // the rectangle's own top, so the blue and green prompts cover the same place.
    const float* r = OV_HUD_PROMPT_RECT;
    OvUiScreenElement anim = OvUiElement(pcAnim, "GROP", 0, 0, 0, 0);
    anim.m_Children = {pcBacking, pcIcon, pcString};
    anim.m_Labels = {OvUiLabel("ANIMIN_START", 0, 0x00FFFFFFu), OvUiLabel("ANIMIN_END", OV_HUD_ANIMIN_END)};
    OvUiScreenElement icon = OvUiElement(pcIcon, "QUAD", r[0], fY, r[2], r[3]);
    icon.m_uiColour = uiColour;
    icon.m_Labels = {OvUiLabel("LOOP_START", 0), OvUiLabel("LOOP_END", 30)};
    // The icon ends at 560 + 160 = 720, where the plate starts, so the verb begins 16 pixels
    // inside the plate. With fY at 560 its box runs from 574 to 614, within the plate's 560 to
    // 620.
    OvUiScreenElement text = OvUiElement(pcString, "TEXT", r[0] + r[2] + 16.0f, fY + 14.0f, 300.0f, 40.0f);
    // This key is the table's empty entry, so a prompt as packed shows no verb.
    text.m_String = "NULL";
    text.m_uiPriority = 60;
    // The higher priority draws first, under the text.
    rDesc.m_Elements.push_back(
        OvUiQuad(pcBacking, r[0] + r[2], fY, OV_HUD_PROMPT_BACKING_WIDTH, r[3], OV_HUD_PROMPT_BACKING_COLOUR, 70));
    rDesc.m_Elements.push_back(anim);
    rDesc.m_Elements.push_back(icon);
    rDesc.m_Elements.push_back(text);
}
}  // namespace

OvUiScreenDesc OvMakeHudScreenDesc()
{
    OvUiScreenDesc desc;
    desc.m_Scene = "HUD";
    desc.m_Roots = {"HUD\\INTERACT", "HUD\\STEALTH_ICON_ANIMIN"};
    OvUiScreenElement interact = OvUiElement("HUD\\INTERACT", "GROP", 0, 0, 0, 0);
    interact.m_Children = {"HUD\\INT_ANIM_BLU", "HUD\\INT_ANIM__GREEN"};
    OvUiScreenLabel vessix = OvUiLabel("VESSIXPOS", OV_HUD_VESSIXPOS);
    // Marks the label as carrying a position; y grows downwards, so the negative value moves the
    // group up.
    vessix.m_bPlaced = true;
    vessix.m_fY = -100.0f;
    interact.m_Labels = {OvUiLabel("NORMALPOS", OV_HUD_NORMALPOS), vessix};
    desc.m_Elements.push_back(interact);
    AddPrompt(desc, "HUD\\INT_ANIM_BLU", "HUD\\INT_ICON_BLUE", "HUD\\STRING_BLU", "HUD\\BACKING_BLU",
              OV_HUD_PROMPT_RECT[1],
              OV_HUD_BLUE_COLOUR);
    AddPrompt(desc, "HUD\\INT_ANIM__GREEN", "HUD\\INT_ICON_GREEN", "HUD\\STRING_GREEN", "HUD\\BACKING_GREEN",
              OV_HUD_PROMPT_RECT[1],
              OV_HUD_GREEN_COLOUR);

    OvUiScreenElement animIn = OvUiElement("HUD\\STEALTH_ICON_ANIMIN", "GROP", 0, 0, 0, 0);
    animIn.m_Children = {"HUD\\STEALTH_ICON_KEYS"};
    animIn.m_Labels = {OvUiLabel("ANIMIN_START", 0, 0x00FFFFFFu), OvUiLabel("ANIMIN_END", OV_HUD_ANIMIN_END)};
    // Inside the middle 960 layout pixels, which a 4:3 window still shows (the
    // layout keeps its proportions and such a window cuts off its sides).
    OvUiScreenElement keys = OvUiElement("HUD\\STEALTH_ICON_KEYS", "QUAD", OV_HUD_STEALTH_ICON_RECT[0],
                                         OV_HUD_STEALTH_ICON_RECT[1], OV_HUD_STEALTH_ICON_RECT[2],
                                         OV_HUD_STEALTH_ICON_RECT[3]);
    // Both ends of a loop have the same colour, so the tint does not change within it. The ten
    // frames between two loops, such as 20 to 30, belong to neither.
    keys.m_Labels = {OvUiLabel("GREEN_LOOP_START", OV_HUD_GREEN_LOOP_START, 0xFF30E040u),
                     OvUiLabel("GREEN_LOOP_END", OV_HUD_GREEN_LOOP_END, 0xFF30E040u),
                     OvUiLabel("YELLOW_LOOP_START", OV_HUD_YELLOW_LOOP_START, 0xFFF0E030u),
                     OvUiLabel("YELLOW_LOOP_END", OV_HUD_YELLOW_LOOP_END, 0xFFF0E030u),
                     OvUiLabel("RED_LOOP_START", OV_HUD_RED_LOOP_START, 0xFFF03030u),
                     OvUiLabel("RED_LOOP_END", OV_HUD_RED_LOOP_END, 0xFFF03030u)};
    desc.m_Elements.push_back(animIn);
    desc.m_Elements.push_back(keys);

    // Each pair is a key and its shown text. They differ for PICK_UP, whose text has a space, and
    // for NULL, whose text is empty.
    const char* const apcVerbs[][2] = {{"NULL", ""},          {"EXAMINE", "EXAMINE"}, {"CLIMB", "CLIMB"},
                                       {"PUSH", "PUSH"},      {"PICK_UP", "PICK UP"}, {"JUMP", "JUMP"},
                                       {"TALK", "TALK"},      {"USE", "USE"},         {"FACT", "FACT"},
                                       {"COLLECT", "COLLECT"}};
    for (const auto& verb : apcVerbs)
        desc.m_Strings.emplace_back(verb[0], verb[1]);
    return desc;
}
