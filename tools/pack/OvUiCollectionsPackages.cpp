/*
 * Builds the descriptions of a card collection screen and of a pop-up for facts and cards, and
 * passes the card list on to the item table writer. Elements refer to each other by path: a parent
 * lists child paths, the scene lists root paths, and the elements themselves sit in one flat list.
 * One table of control rectangles places the tabs, their marks and the focus marker, so these stay
 * aligned when a rectangle changes. Labels tie animation names to frames and, for the focus group,
 * to positions. The functions keep no state between calls.
 */
#include "tools/pack/OvUiCollectionsPackages.h"

namespace
{
// A rectangle given by its centre and half sizes, so a left edge is m_fX - m_fHalfWidth and a full
// width is twice m_fHalfWidth.
struct Rect
{
    float m_fX, m_fY, m_fHalfWidth, m_fHalfHeight;
};
// The collections screen's hit rectangles: five tabs, back, previous, next.
constexpr Rect kControls[8] = {{242.7f, 176.4f, 50.0f, 11.0f}, {261.6f, 213.4f, 69.0f, 11.0f},
                               {237.8f, 251.4f, 44.5f, 11.0f}, {238.8f, 289.4f, 45.5f, 11.0f},
                               {264.0f, 330.0f, 71.0f, 11.0f}, {221.8f, 390.0f, 27.5f, 11.0f},
                               {690.7f, 183.0f, 39.0f, 9.0f},  {842.9f, 183.0f, 21.5f, 9.0f}};
// Runs parallel to kControls, and the index also becomes the label's frame number; reordering one
// table means reordering the other.
const char* const kFocusLabels[8] = {"OPT01", "OPT02", "OPT03", "OPT04", "OPT05", "OPT06", "OPTPREV", "OPTNEXT"};
// The string names of the five sets; kSetNames holds the shown text at the same index, and the two
// are paired when the strings are added.
const char* const kSetKeys[5] = {"ROVANS", "COMPANIONS", "FRIENDS", "ENEMIES", "TREATS"};
const char* const kSetNames[5] = {"Rovans", "Companions", "Friends", "Enemies", "Treats"};

// Appends to the element's labels, whereas the assignments elsewhere replace the whole list, so
// call it after any such assignment. The start label's colour has zero alpha.
void AddOpenLabels(OvUiScreenElement& rElement)
{
    rElement.m_Labels.push_back(OvUiLabel("ANIMIN_START", OV_COLLECTIONS_FLASH_START, 0x00FFFFFFu));
    rElement.m_Labels.push_back(OvUiLabel("ANIMIN_END", OV_COLLECTIONS_FLASH_END));
}
}  // namespace

OvUiScreenDesc OvMakeCollectionsScreenDesc(const std::vector<OvCardDesc>& cards)
{
    OvUiScreenDesc d;
    d.m_Scene = "COLLECTIONS";
    const auto path = [](const std::string& name) { return "COLLECTIONS\\" + name; };
    // Adds a top-level element. The path must be copied to the roots before the move empties the
    // element. Elements that belong to a group skip this helper and go straight into m_Elements,
    // so that they are not listed as roots too.
    const auto add = [&](OvUiScreenElement element) {
        d.m_Roots.push_back(element.m_Path);
        d.m_Elements.push_back(std::move(element));
    };

    OvUiScreenElement background = OvUiQuad(path("BACKGROUND"), 0.0f, 0.0f, 1280.0f, 720.0f, 0xE0101828u, 95);
    background.m_Labels = {OvUiLabel("INGAME_ANIMIN_START", 0, 0x00FFFFFFu),
                           OvUiLabel("INGAME_ANIMIN_END", OV_COLLECTIONS_BACKGROUND_END)};
    add(background);

    OvUiScreenElement title = OvUiText(path("SCREENTITLE"), 160.0f, 90.0f, 400.0f, "COLLECTIONS_TITLE", 30);
    title.m_uiFont = OV_UI_SCREEN_TITLE_FONT;
    AddOpenLabels(title);
    add(title);
    OvUiScreenElement logo = OvUiQuad(path("LOGO"), 1040.0f, 60.0f, 160.0f, 60.0f, 0xFF3070C0u, 80);
    AddOpenLabels(logo);
    add(logo);
    OvUiScreenElement flashes = OvUiQuad(path("ANIM_FLASHES"), 440.0f, 230.0f, 760.0f, 4.0f, 0xFFFFFFFFu, 70);
    AddOpenLabels(flashes);
    add(flashes);
    OvUiScreenElement assets = OvUiQuad(path("CARD_ASSETS"), 440.0f, 160.0f, 760.0f, 420.0f, 0x80203040u, 90);
    AddOpenLabels(assets);
    add(assets);
    // Covers the five tabs and the back button. Entries 6 and 7 of kControls, previous and next,
    // get no text here, only focus labels further down.
    for (int32_t i = 0; i < 6; ++i)
    {
        const std::string number = "0" + std::to_string(i + 1);
        // A 6-pixel square that starts 12 pixels left of the entry and is centred on its height:
        // for the first tab x is 242.7 - 50 - 12 = 180.7 and y is 173.4.
        OvUiScreenElement anim = OvUiQuad(path("ANIM_OPT" + number), kControls[i].m_fX - kControls[i].m_fHalfWidth - 12.0f,
                                      kControls[i].m_fY - 3.0f, 6.0f, 6.0f, 0xFFC0C0C0u, 40);
        AddOpenLabels(anim);
        add(anim);
        // Turns the centre and half sizes into a top left corner and a width: the first tab starts
        // at (192.7, 165.4) and is 100 wide.
        OvUiScreenElement tab =
            OvUiText(path("OPT" + number), kControls[i].m_fX - kControls[i].m_fHalfWidth,
                 kControls[i].m_fY - kControls[i].m_fHalfHeight, 2.0f * kControls[i].m_fHalfWidth,
                 i < 5 ? kSetKeys[i] : "BACK", 30);
        tab.m_Labels = {OvUiLabel("UNSELECTED", 0, 0xFF8090A0u), OvUiLabel("SELECTED", 5)};
        add(tab);
    }

    // Stays at the origin because the HILITE_POS group supplies the offset. Its priority of 35
    // puts it over the tab marks at 40.
    OvUiScreenElement hilite = OvUiQuad(path("HILITE"), 0.0f, 0.0f, 12.0f, 22.0f, 0xFFFFD040u, 35);
    hilite.m_Labels = {OvUiLabel("ANIMIN_START", 0, 0x00FFFFFFu), OvUiLabel("ANIMIN_END", 10),
                       OvUiLabel("HILITE_START", 20, 0x40FFFFFFu), OvUiLabel("HILITE_END", 25),
                       OvUiLabel("HILITELOOP_START", 30), OvUiLabel("HILITELOOP_END", 40, 0xA0FFFFFFu)};
    OvUiScreenElement status = OvUiElement(path("HILITE_STATUS").c_str(), "GROP");
    OvUiScreenElement pos = OvUiElement(path("HILITE_POS").c_str(), "GROP");
    // Both groups get the same names on the same frames 0 to 7, so one focus label fits either;
    // only the labels of the position group also carry a place.
    for (int32_t i = 0; i < 8; ++i)
    {
        status.m_Labels.push_back(OvUiLabel(kFocusLabels[i], uint32_t(i)));
        OvUiScreenLabel place = OvUiLabel(kFocusLabels[i], uint32_t(i));
        place.m_bPlaced = true;
        // The marker is 12 wide, so starting 16 to the left leaves a gap of 4 before the entry.
        // Taking 11, half its height of 22, from the centre lines it up vertically: the first tab
        // gives (176.7, 165.4).
        place.m_fX = kControls[i].m_fX - kControls[i].m_fHalfWidth - 16.0f;
        place.m_fY = kControls[i].m_fY - 11.0f;
        pos.m_Labels.push_back(place);
    }
    // The marker is drawn where the position group's label puts it, beside the
    // hovered entry.
    pos.m_Children.push_back(hilite.m_Path);
    add(status);
    add(pos);
    // Kept out of the roots, since it is a child of the position group. The move has to follow the
    // line that reads hilite.m_Path.
    d.m_Elements.push_back(std::move(hilite));

    OvUiScreenElement info = OvUiElement(path("INFO_STRINGS").c_str(), "GROP");
    info.m_Labels = {OvUiLabel("ANIM_START", 0, 0x00FFFFFFu), OvUiLabel("ANIM_END", 10)};
    info.m_Children = {path("STRING_CARDNAME"), path("STRING_CARDDESC"), path("STRING_SETNAME")};
    add(info);
    d.m_Elements.push_back(OvUiText(path("STRING_CARDNAME"), 600.0f, 470.0f, 500.0f, "", 30));
    d.m_Elements.push_back(OvUiText(path("STRING_CARDDESC"), 600.0f, 510.0f, 560.0f, "", 30));
    // Starts on the first set's name, matching the first tab.
    d.m_Elements.push_back(OvUiText(path("STRING_SETNAME"), 600.0f, 130.0f, 300.0f, kSetKeys[0], 30));

    OvUiScreenElement move = OvUiElement(path("CARD_MOVE").c_str(), "GROP");
    move.m_Labels = {OvUiLabel("ANIM_START", 0), OvUiLabel("ANIM_END", 8)};
    add(move);
    OvUiScreenElement swap = OvUiElement(path("CARD_SWAP").c_str(), "GROP");
    swap.m_Labels = {OvUiLabel("01_ANIM_START", 0), OvUiLabel("01_SWAP", 8)};
    add(swap);
    // Places are 90 apart and 80 wide, leaving gaps of 10; the last ends at 1180, inside the
    // CARD_ASSETS area that ends at 1200.
    for (int32_t p = 0; p < 8; ++p)
    {
        const std::string number = "0" + std::to_string(p + 1);
        // The fourth place is larger: it starts 20 higher and is 20 taller, so its bottom edge
        // stays at 380 like the others and the reflections line up at 386.
        const float fX = 470.0f + 90.0f * float(p), fY = p == 3 ? 250.0f : 270.0f;
        const float fHeight = p == 3 ? 130.0f : 110.0f;
        add(OvUiQuad(path("CARD" + number), fX, fY, 80.0f, fHeight, 0xFFFFFFFFu, 50));
        add(OvUiQuad(path("CARD" + number + "_REFLECTION"), fX, fY + fHeight + 6.0f, 80.0f, 40.0f, 0x50FFFFFFu, 60));
        // Flush with the card's right edge (56 + 24 = 80) and rising 8 above its top; priority 45
        // draws it over the card at 50.
        add(OvUiQuad(path("NEW" + number), fX + 56.0f, fY - 8.0f, 24.0f, 12.0f, 0xFFFF4040u, 45));
    }

    d.m_Strings = {{"COLLECTIONS_TITLE", "Collections"}, {"BACK", "Back"}};
    for (int32_t i = 0; i < 5; ++i)
        d.m_Strings.push_back({kSetKeys[i], kSetNames[i]});
    d.m_Textures = {{"card_back.tga", 0xFF304060u}};
    uint32_t uiColour = 0xFFD09040u;
    for (const OvCardDesc& card : cards)
    {
        // The title and the description each serve as both string name and text, so a lookup by
        // the card's own field finds readable words.
        d.m_Strings.push_back({card.m_Title, card.m_Title});
        d.m_Strings.push_back({card.m_Description, card.m_Description});
        d.m_Textures.push_back({card.m_Image, uiColour});
        uiColour += 0x00102030u;
    }
    return d;
}

OvUiScreenDesc OvMakeFactsScreenDesc(const std::vector<std::pair<std::string, std::string>>& facts)
{
    OvUiScreenDesc d;
    d.m_Scene = "COLLECTS";
    const auto path = [](const std::string& name) { return "COLLECTS\\" + name; };
    OvUiScreenElement popup = OvUiElement(path("COLLECT_POPUP").c_str(), "GROP");
    // The fade labels sit on the group, the scene's only root, rather than on the panels and
    // buttons it holds.
    popup.m_Labels = {OvUiLabel("ANIMIN_START", 0, 0x00FFFFFFu), OvUiLabel("ANIMIN_END", OV_FACTS_POPUP_END)};
    popup.m_Children = {path("COLLECT_BACK"), path("FACTS_INFO"), path("CARDS_INFO"), path("COLLECT_BTN01"),
                        path("COLLECT_BTN02")};
    d.m_Roots = {popup.m_Path};
    d.m_Elements.push_back(popup);
    d.m_Elements.push_back(OvUiQuad(path("COLLECT_BACK"), 290.0f, 160.0f, 700.0f, 380.0f, 0xE0182030u, 90));

    OvUiScreenElement factsInfo = OvUiElement(path("FACTS_INFO").c_str(), "GROP");
    factsInfo.m_Children = {path("FACTS_TITLE"), path("FACTS_DESC")};
    d.m_Elements.push_back(factsInfo);
    // The four text fields of the two panels start on the string "EMPTY", which is therefore
    // registered with the strings at the end.
    d.m_Elements.push_back(OvUiText(path("FACTS_TITLE"), 330.0f, 190.0f, 600.0f, "EMPTY", 40));
    d.m_Elements.push_back(OvUiText(path("FACTS_DESC"), 330.0f, 240.0f, 600.0f, "EMPTY", 40));

    OvUiScreenElement cardsInfo = OvUiElement(path("CARDS_INFO").c_str(), "GROP");
    cardsInfo.m_Children = {path("CARDS_TITLE"), path("CARDS_DESC"), path("CARD_IMG")};
    d.m_Elements.push_back(cardsInfo);
    d.m_Elements.push_back(OvUiText(path("CARDS_TITLE"), 500.0f, 190.0f, 460.0f, "EMPTY", 40));
    d.m_Elements.push_back(OvUiText(path("CARDS_DESC"), 500.0f, 240.0f, 460.0f, "EMPTY", 40));
    d.m_Elements.push_back(OvUiQuad(path("CARD_IMG"), 330.0f, 190.0f, 140.0f, 200.0f, 0xFFFFFFFFu, 50));

    // Button centres: the quads below are 105 by 40, so half of that is taken off, and the second
    // one spans x 862.5 to 967.5 and y 460 to 500.
    const float kX[2] = {342.0f, 915.0f};
    for (int32_t i = 0; i < 2; ++i)
    {
        const std::string button = path("COLLECT_BTN0" + std::to_string(i + 1));
        OvUiScreenElement group = OvUiElement(button.c_str(), "GROP");
        group.m_Children = {button + "_QUAD"};
        // The close button (the only one the pop-up enables) says what it does.
        if (i == 1)
            group.m_Children.push_back(path("STRING_COLLECT_BTN02"));
        // The states lie on separate frames of one timeline: off at 0, on at 5, the loop from 10
        // to 20 and the press from 30 to 40. The quad itself carries no labels.
        group.m_Labels = {OvUiLabel("OFF", 0, 0xFFA0A0A0u), OvUiLabel("ON", 5),
                          OvUiLabel("LOOP_START", 10),       OvUiLabel("LOOP_END", 20, 0xFFE0E0FFu),
                          OvUiLabel("PRESS_START", 30),      OvUiLabel("PRESS_END", 40, 0xFFFFFF80u)};
        d.m_Elements.push_back(group);
        // The first button's quad has zero alpha, yet it still exists, so the path its group lists
        // resolves to an element.
        d.m_Elements.push_back(OvUiQuad(button + "_QUAD", kX[i] - 52.5f, 480.0f - 20.0f, 105.0f, 40.0f,
                                    i == 0 ? 0x00000000u : 0xFF3070C0u, 60));
    }
    // The reference points into m_Elements, so finish with it before appending anything else,
    // which could move the elements.
    OvUiScreenElement& label = d.m_Elements.emplace_back(
        OvUiText(path("STRING_COLLECT_BTN02"), kX[1], 480.0f - 13.0f, 105.0f, "CLOSE", 40));
    label.m_usAlign = 1;
    d.m_Strings = {{"EMPTY", "EMPTY"}, {"CLOSE", "CLOSE"}};
    // Facts follow the two fixed strings in the order given; with no facts the package still holds
    // the placeholder and the close text.
    for (const auto& fact : facts)
        d.m_Strings.push_back(fact);
    return d;
}

std::string OvMakeCardFileText(const std::vector<OvCardDesc>& cards)
{
    // Works without conversion because a card has the same type as an inventory item.
    return OvMakeItemTableText(cards, "Collectables");
}
