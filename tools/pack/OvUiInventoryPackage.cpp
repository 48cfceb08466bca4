/*
 * Builds the item wheel's scene and, separately, the XML text of an item table from the same list
 * of item descriptions. The scene has two roots, a full-screen fader and the wheel group, which
 * fade in over the same frames; the wheel holds its panel, two texts and four slots, each slot a
 * group of a back quad and an icon. Items do not fill the slots here: they add strings and
 * textures, under the names that the table text also writes out, so package and table must be made
 * from matching lists.
 */
#include "tools/pack/OvUiInventoryPackage.h"

namespace
{
// Slot centres in the order top left, top right, bottom left, bottom right. Index i belongs to the
// slot numbered i + 1, so both arrays must keep the same order.
const float kSlotX[4] = {517.97f, 771.77f, 517.97f, 771.77f};
const float kSlotY[4] = {241.98f, 241.98f, 461.93f, 461.93f};
constexpr float kRadius = 67.0f;
}  // namespace

OvUiScreenDesc OvMakeInventoryScreenDesc(bool bKesra, const std::vector<OvInventoryItemDesc>& items)
{
    OvUiScreenDesc d;
    d.m_Scene = bKesra ? "INVENTORY_KESRA" : "INVENTORY";
    // Element paths start with the scene name, giving INVENTORY\SLOT01 or INVENTORY_KESRA\SLOT01;
    // string and texture names take no prefix and are the same for both scenes.
    const std::string s = d.m_Scene + "\\";
    const auto path = [&](const char* pcName) { return s + pcName; };
    const auto fadeIn = [](OvUiScreenElement& r) {
        r.m_Labels = {OvUiLabel("ANIMIN_START", 0, 0x00FFFFFFu), OvUiLabel("ANIMIN_END", OV_INVENTORY_ANIMIN_END)};
    };

    OvUiScreenElement fader = OvUiElement(path("FADER").c_str(), "QUAD", 0.0f, 0.0f, 1280.0f, 720.0f);
    fader.m_uiColour = 0xA0000000u;
    // Within a scene the higher priority draws first: the fader, the wheel's
    // panel, the slots and their icons, then the texts (70) over them all.
    fader.m_uiPriority = 95;
    fadeIn(fader);
    d.m_Elements.push_back(fader);

    OvUiScreenElement wheel = OvUiElement(path("INVENTORY").c_str(), "GROP");
    fadeIn(wheel);
    wheel.m_Children = {path("WHEEL_ANIMS"), path("ITEMNAME"), path("ITEMDESC")};
    OvUiScreenElement anims = OvUiElement(path("WHEEL_ANIMS").c_str(), "QUAD", 440.0f, 170.0f, 410.0f, 360.0f);
    anims.m_uiColour = 0xC0203040u;
    anims.m_uiPriority = 90;
    anims.m_Labels = {OvUiLabel("LOOP_START", 0), OvUiLabel("LOOP_END", 30, 0xFFC0C0FFu)};
    for (int32_t i = 0; i < 4; ++i)
    {
        const std::string slot = path(("SLOT0" + std::to_string(i + 1)).c_str());
        const std::string icon = path(("ITEM_SLOT0" + std::to_string(i + 1)).c_str());
        // The wheel gains its slots here, which is why it joins the description after the loop.
        wheel.m_Children.push_back(slot);
        OvUiScreenElement highlight = OvUiElement(slot.c_str(), "GROP");
        highlight.m_Children = {slot + "_QUAD", icon};
        highlight.m_Labels = {OvUiLabel("OFF", 0, 0xFFA0A0A0u), OvUiLabel("ON", 5),
                              OvUiLabel("LOOP_START", 10),       OvUiLabel("LOOP_END", 20, 0xFFE0E0FFu),
                              OvUiLabel("PRESS_START", 30),      OvUiLabel("PRESS_END", 40, 0xFFFFFF80u)};
        OvUiScreenElement back = OvUiElement((slot + "_QUAD").c_str(), "QUAD", kSlotX[i] - kRadius,
                                             kSlotY[i] - kRadius, 2 * kRadius, 2 * kRadius);
        back.m_uiColour = 0xFF3070C0u;
        back.m_uiPriority = 85;
        // The icon shares the slot's centre; 80 pixels in a square of 134 leave a margin of 27 on
        // each side.
        OvUiScreenElement iconQuad = OvUiElement(icon.c_str(), "QUAD", kSlotX[i] - 40.0f, kSlotY[i] - 40.0f, 80.0f, 80.0f);
        iconQuad.m_uiColour = 0xFF404040u;
        iconQuad.m_uiPriority = 80;
        d.m_Elements.push_back(highlight);
        d.m_Elements.push_back(back);
        d.m_Elements.push_back(iconQuad);
    }
    d.m_Elements.push_back(wheel);
    d.m_Elements.push_back(anims);
    for (const char* pcText : {"ITEMNAME", "ITEMDESC"})
    {
        // The character at index 4 tells the two names apart, N in ITEMNAME and D in ITEMDESC, and
        // picks the row here and the initial string below.
        OvUiScreenElement text = OvUiElement(path(pcText).c_str(), "TEXT", 440.0f,
                                             pcText[4] == 'N' ? 560.0f : 600.0f, 600.0f, 40.0f);
        text.m_String = pcText[4] == 'N' ? "NOITEMSELECTED" : "NULL";
        text.m_uiPriority = 70;
        d.m_Elements.push_back(text);
    }
    d.m_Roots = {path("FADER"), path("INVENTORY")};
    // These assignments replace the whole lists, so they have to come before the loop that appends
    // the items' entries.
    d.m_Strings = {{"NOITEMSELECTED", "No item selected"}, {"NULL", " "}};
    d.m_Textures = {{"inv_item_none.tga", 0xFF202020u}};
    uint32_t uiColour = 0xFFC08030u;
    for (const OvInventoryItemDesc& item : items)
    {
        d.m_Strings.push_back({item.m_Title, item.m_Title});
        d.m_Strings.push_back({item.m_Description, item.m_Description});
        d.m_Textures.push_back({item.m_Image, uiColour});
        uiColour += 0x00203010u;
    }
    return d;
}

// The fields and pcKind are joined in as they are, so characters such as & or < must arrive
// already escaped, and pcKind must not be null. An empty list still gives a complete text, with no
// Collectable entries.
std::string OvMakeItemTableText(const std::vector<OvInventoryItemDesc>& items, const char* pcKind)
{
    std::string text = std::string("<?xml version=\"1.0\"?>\n<Editor>CollectablesEditor<Type>") + pcKind +
                       "</Type>\n  <Collectables>\n";
    for (const OvInventoryItemDesc& item : items)
        text += "    <Collectable>\n      <ID>" + item.m_Id + "</ID>\n      <TitleHash>" + item.m_Title +
                "</TitleHash>\n      <DescriptionHash>" + item.m_Description + "</DescriptionHash>\n      <Image>" +
                item.m_Image + "</Image>\n    </Collectable>\n";
    return text + "  </Collectables>\n</Editor>\n";
}
