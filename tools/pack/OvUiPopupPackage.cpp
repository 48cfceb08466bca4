/*
 * Describes the pop-up scene: message, tutorial and objective pop-ups, save icon, screen fade,
 * letterbox bars, title card, vehicle buttons and cursor. A Builder appends elements to one
 * description, and its helpers return the new element so that the caller can set labels, priority
 * or font at once. Groups name their children by path and are added before them. The nine roots
 * are listed at the start, and the other elements hang below them. The string table is filled
 * last, first with the fixed texts and then with the tutorial pages.
 */
#include "tools/pack/OvUiPopupPackage.h"

#include <initializer_list>
#include <string>

namespace
{
// A higher number lies further back, so backdrop, picture and text must keep this order. All three
// must stay below 30 for the pop-ups to cover the pause screen's entries.
constexpr uint32_t kBackPriority = 28, kPicturePriority = 27, kTextPriority = 26;

struct Builder
{
    OvUiScreenDesc m_Desc;

    // The reference is meant for immediate use: the next Add may move the stored elements, and
    // Group, Quad, Text and Button all go through Add.
    OvUiScreenElement& Add(const char* pcPath, const char* pcKind, float fX = 0, float fY = 0, float fW = 0,
                           float fH = 0)
    {
        m_Desc.m_Elements.push_back(OvUiElement(pcPath, pcKind, fX, fY, fW, fH));
        return m_Desc.m_Elements.back();
    }
    OvUiScreenElement& Group(const char* pcPath, std::initializer_list<const char*> children)
    {
        // The children are only paths here, so they may be added later. Filling r.m_Children does
        // not touch the element list, which keeps r usable through the loop.
        OvUiScreenElement& r = Add(pcPath, "GROP");
        for (const char* pc : children)
            r.m_Children.push_back(pc);
        return r;
    }
    OvUiScreenElement& Quad(const char* pcPath, float fX, float fY, float fW, float fH, uint32_t uiColour)
    {
        // The priority stays as OvUiElement sets it; callers that need a certain layer set it on
        // the result.
        OvUiScreenElement& r = Add(pcPath, "QUAD", fX, fY, fW, fH);
        r.m_uiColour = uiColour;
        return r;
    }
    OvUiScreenElement& Text(const char* pcPath, float fX, float fY, const char* pcString = "")
    {
        // Starts with a box of 600 by 40 in the text layer. Callers narrow it where texts stand
        // side by side or on a button.
        OvUiScreenElement& r = Add(pcPath, "TEXT", fX, fY, 600.0f, 40.0f);
        r.m_String = pcString;
        r.m_uiPriority = kTextPriority;
        return r;
    }
    // A round button centred at (x, y): its group with the quad and label text.
    // The label is centred on the disc whatever word the screen gives it, and
    // stays bright on the dark disc when the button is not hovered ("OFF").
    void Button(const char* pcPath, const char* pcQuad, const char* pcText, float fX, float fY, float fRadius)
    {
        // Children and labels must be complete before the Quad call below, which appends an
        // element and may leave this reference dangling.
        OvUiScreenElement& group = Group(pcPath, {pcQuad});
        if (pcText)
            group.m_Children.push_back(pcText);
        // One track holds every state: OFF at 0, ON at 5, the hover loop 10 to 20 and the press 30
        // to 40. The labels sit on the group, not on the quad or the text.
        group.m_Labels = {OvUiLabel("OFF", 0, 0xFFD8D8D8u), OvUiLabel("ON", 5), OvUiLabel("LOOP_START", 10),
                          OvUiLabel("LOOP_END", 20), OvUiLabel("PRESS_START", 30, 0xFFFFFF80u), OvUiLabel("PRESS_END", 40)};
        Quad(pcQuad, fX - fRadius, fY - fRadius, 2 * fRadius, 2 * fRadius, 0xFF2A5CA8u).m_uiPriority = kPicturePriority;
        if (pcText)
        {
            // With alignment 1 the x given is the disc's centre, not a left edge. For centre (344,
            // 475) and radius 52.5 the quad starts at (291.5, 422.5), while the label is at (344,
            // 467) in a box 105 wide.
            OvUiScreenElement& label = Text(pcText, fX, fY - 8, "OK");
            label.m_usAlign = 1;
            label.m_fWidth = 2 * fRadius;
        }
    }
};
// The seven tutorial topics' titles, hints and pictures, which the tutorial
// pop-up and the help screen's pages show, and the next button's caption.
void AddTutorialPages(OvUiScreenDesc& d)
{
    // One row makes a title, three hints and three pictures. The name parts differ in case, upper
    // for hints and lower for picture files, so both are stored.
    struct Topic
    {
        const char* m_pcTitle;
        const char* m_pcTitleText;
        const char* m_pcHint;            // "HINT_<m_pcHint>_0<n>"
        const char* m_pcPicture;         // "tutimg_<m_pcPicture>_0<n>.tga"
        const char* m_apcHints[3];
        uint32_t m_uiColour;
    };
    // Both stealth rows use TITLE_STEALTH, and only the first one's title text is stored. A
    // different title text in the second would be ignored.
    const Topic topics[] = {
        {"TITLE_MOVEMENT", "MOVING", "MOVEMENT", "movement",
         {"WASD walks.", "The mouse looks.", "Walk round walls."}, 0xFF3070C0u},
        {"TITLE_INTERACTION", "USING THINGS", "INTERACTION", "interaction",
         {"Walk up to things.", "Q examines.", "Terminals: puzzles."},
         0xFF30A070u},
        {"TITLE_STEALTH", "STAYING HIDDEN", "STEALTH", "stealth",
         {"Foes see ahead.", "Shadows hide you.", "Noise draws foes."}, 0xFF705090u},
        {"TITLE_STEALTH", "STAYING HIDDEN", "STEALTHV2", "stealthv2",
         {"Watch foes' lamps.", "Red: you are seen.", "Break their sight."}, 0xFF805070u},
        {"TITLE_INVENTORY", "ITEMS", "INVENTORY", "inventory",
         {"I opens the wheel.", "Turn to choose.", "I closes it."}, 0xFFB08030u},
        {"TITLE_HINTS", "HINTS", "HINT", "hint",
         {"Escape pauses.", "Pause lists aims.", "Read when stuck."},
         0xFF909030u},
        {"TITLE_COLLECTABLES", "COLLECTIONS", "COLLECTABLE", "collectable",
         {"Find hidden cards.", "Each tells a tale.", "See collections."},
         0xFFA04040u},
    };
    d.m_Strings.emplace_back("TUT_NEXT", "NEXT");
    for (const Topic& t : topics)
    {
        // Searches all strings listed so far, so a title goes in once. The second stealth row
        // finds its title there and adds only hints and pictures.
        bool bTitleListed = false;
        for (const auto& [name, text] : d.m_Strings)
            bTitleListed = bTitleListed || name == t.m_pcTitle;
        if (!bTitleListed)
            d.m_Strings.emplace_back(t.m_pcTitle, t.m_pcTitleText);
        // The numbers run from 1: the first row gives HINT_MOVEMENT_01 and tutimg_movement_01.tga
        // up to 03.
        for (int i = 0; i < 3; ++i)
        {
            const std::string hint = std::string("HINT_") + t.m_pcHint + "_0" + std::to_string(i + 1);
            d.m_Strings.emplace_back(hint, t.m_apcHints[i]);
            const std::string picture = std::string("tutimg_") + t.m_pcPicture + "_0" + std::to_string(i + 1) + ".tga";
            // Each page is a step lighter: 0xFF3070C0 becomes 0xFF4888D8 and then 0xFF60A0F0. This
            // is one plain addition over the whole word, so a colour channel above 0xCF would
            // carry into its neighbour on the third page; the highest used is 0xC0.
            d.m_Textures.emplace_back(picture, t.m_uiColour + 0x00181818u * uint32_t(i));
        }
    }
    // The movement topic's second hint as the game names it on this platform.
    d.m_Strings.emplace_back("HINT_MOVEMENT_02_MAC", "The mouse looks.");
    // This picture belongs to none of the rows above and has no hint of its own.
    d.m_Textures.emplace_back("tutimg_observation_01.tga", 0xFF2050A0u);
}
}  // namespace

OvUiScreenDesc OvMakePopupScreenDesc()
{
    Builder b;
    // d and b.m_Desc are the same object, so strings added through d and elements added through b
    // end up together.
    OvUiScreenDesc& d = b.m_Desc;
    d.m_Scene = "POPUP";
    // Only the top of each tree is listed. A new part needs either an entry here or a place among
    // some group's children.
    d.m_Roots = {"POPUP\\POPUP_GENERIC", "POPUP\\POPUP_TUTS",  "POPUP\\POPUP_OBJECTIVES", "POPUP\\SAVE_ANIM",
                 "POPUP\\FADE",          "POPUP\\LETTERBOX",   "POPUP\\TEMPTITLE",        "POPUP\\VESSIXHUD",
                 "POPUP\\CURSOR"};
    // Replaces the element's labels with a fade from alpha 0. It is applied to groups, right after
    // each is added and before its children follow.
    const auto fadeIn = [](OvUiScreenElement& r) {
        r.m_Labels = {OvUiLabel("ANIMIN_START", 0, 0x00FFFFFFu), OvUiLabel("ANIMIN_END", OV_POPUP_ANIMIN_END)};
    };

    // The generic pop-up. Backdrops draw behind their contents: a higher
    // priority draws earlier. The pop-ups come up over other screens (the pause
    // screen's entries draw at 30 to 40): their opaque backdrops draw after
    // those and hide them.
    fadeIn(b.Group("POPUP\\POPUP_GENERIC", {"POPUP\\GENERIC_BACK", "POPUP\\HEADER_GENERIC", "POPUP\\DESC_GENERIC",
                                            "POPUP\\STRING_GENERIC", "POPUP\\BTN01_GENERIC", "POPUP\\BTN02_GENERIC"}));
    // The backdrop reaches from (240, 180) to (1040, 540). The buttons end at y 527.5, so moving
    // them down by more than 12.5 pixels would push them over its edge.
    b.Quad("POPUP\\GENERIC_BACK", 240.0f, 180.0f, 800.0f, 360.0f, 0xFF202838u).m_uiPriority = kBackPriority;
    b.Text("POPUP\\HEADER_GENERIC", 280.0f, 210.0f).m_uiFont = OV_UI_SCREEN_TITLE_FONT;
    b.Text("POPUP\\DESC_GENERIC", 280.0f, 270.0f);
    b.Text("POPUP\\STRING_GENERIC", 280.0f, 330.0f);
    // The first caption's path does not follow the pattern of the second, so it cannot be derived
    // from the button's name.
    b.Button("POPUP\\BTN01_GENERIC", "POPUP\\BTN01_GENERIC_QUAD", "POPUP\\PC_STRING_BTN01", 344.0f, 475.0f, 52.5f);
    b.Button("POPUP\\BTN02_GENERIC", "POPUP\\BTN02_GENERIC_QUAD", "POPUP\\STRING_BTN02_GENERIC", 913.0f, 475.0f,
             52.5f);

    // The tutorial and end-of-episode pop-up.
    fadeIn(b.Group("POPUP\\POPUP_TUTS", {"POPUP\\TUTS_BACK", "POPUP\\HEADER_TUTORIALS", "POPUP\\TUT_INFO",
                                         "POPUP\\END_INFO", "POPUP\\BTN01_TUTORIALS", "POPUP\\BTN02_TUTORIALS"}));
    b.Quad("POPUP\\TUTS_BACK", 160.0f, 120.0f, 960.0f, 420.0f, 0xFF203028u).m_uiPriority = kBackPriority;
    b.Text("POPUP\\HEADER_TUTORIALS", 200.0f, 150.0f).m_uiFont = OV_UI_SCREEN_TITLE_FONT;
    // The end view added below uses the same area: its text and picture start exactly where those
    // of the first panel do. Showing both groups at once would draw one over the other.
    b.Group("POPUP\\TUT_INFO", {"POPUP\\TUT01_INFO", "POPUP\\TUT02_INFO", "POPUP\\TUT03_INFO"});
    // Each row holds the panel's group, its text and its picture.
    const char* const apcPanels[3][3] = {{"POPUP\\TUT01_INFO", "POPUP\\STRING_TUT01", "POPUP\\IMG_TUT01"},
                                         {"POPUP\\TUT02_INFO", "POPUP\\STRING_TUT02", "POPUP\\IMG_TUT02"},
                                         {"POPUP\\TUT03_INFO", "POPUP\\STRING_TUT03", "POPUP\\IMG_TUT03"}};
    for (int i = 0; i < 3; ++i)
    {
        b.Group(apcPanels[i][0], {apcPanels[i][1], apcPanels[i][2]});
        // Columns start at x 200, 500 and 800. A width of 280 in place of the default 600 leaves
        // 20 pixels before the next column.
        b.Text(apcPanels[i][1], 200.0f + 300.0f * float(i), 330.0f).m_fWidth = 280.0f;
        b.Quad(apcPanels[i][2], 200.0f + 300.0f * float(i), 200.0f, 200.0f, 110.0f, 0xFF506070u).m_uiPriority = kPicturePriority;
    }
    b.Group("POPUP\\END_INFO", {"POPUP\\STRING_END", "POPUP\\END_IMG"});
    b.Text("POPUP\\STRING_END", 200.0f, 330.0f);
    b.Quad("POPUP\\END_IMG", 200.0f, 200.0f, 300.0f, 110.0f, 0xFF607050u).m_uiPriority = kPicturePriority;
    b.Button("POPUP\\BTN01_TUTORIALS", "POPUP\\BTN01_TUTORIALS_QUAD", "POPUP\\STRING_BTN01_TUTORIALS", 269.0f, 475.0f,
             52.5f);
    b.Button("POPUP\\BTN02_TUTORIALS", "POPUP\\BTN02_TUTORIALS_QUAD", "POPUP\\STRING_BTN02_TUTORIALS", 992.0f, 475.0f,
             52.5f);

    // The objective notice and the save icon.
    fadeIn(b.Group("POPUP\\POPUP_OBJECTIVES", {"POPUP\\OBJECTIVES_BACK", "POPUP\\STRING_OBJECTIVES"}));
    b.Quad("POPUP\\OBJECTIVES_BACK", 180.0f, 40.0f, 420.0f, 60.0f, 0xFF203040u).m_uiPriority = kBackPriority;
    b.Text("POPUP\\STRING_OBJECTIVES", 200.0f, 60.0f, "NEW_OBJECTIVE");
    fadeIn(b.Group("POPUP\\SAVE_ANIM", {"POPUP\\SAVE_ICON"}));
    // The icon has its own loop from frame 0 to 30, while the fade labels sit on its group, so the
    // two sets do not replace each other.
    b.Quad("POPUP\\SAVE_ICON", 1180.0f, 620.0f, 60.0f, 60.0f, 0xFFE0E0E0u).m_Labels = {
        OvUiLabel("LOOP_START", 0), OvUiLabel("LOOP_END", 30, 0xFF808080u)};

    // The fade, clear at its first frame, and the bars, out at theirs.
    b.Quad("POPUP\\FADE", 0.0f, 0.0f, 1280.0f, 720.0f, 0xFF000000u).m_Labels = {
        OvUiLabel("ANIM_END", OV_POPUP_FADE_CLEAR, 0x00FFFFFFu), OvUiLabel("ANIM_START", OV_POPUP_FADE_DARK)};
    // back() is still the fade, as nothing has been appended since. At 90 it lies behind the
    // letterbox bars (85) and the pop-ups.
    b.m_Desc.m_Elements.back().m_uiPriority = 90;
    // The names run opposite to the fade's: here ANIM_START is the clear end and ANIM_END the
    // visible one, whereas the fade is clear at ANIM_END.
    b.Group("POPUP\\LETTERBOX", {"POPUP\\LETTERBOX_TOP", "POPUP\\LETTERBOX_BOTTOM"}).m_Labels = {
        OvUiLabel("ANIM_START", OV_POPUP_BARS_OUT, 0x00FFFFFFu), OvUiLabel("ANIM_END", OV_POPUP_BARS_IN)};
    b.Quad("POPUP\\LETTERBOX_TOP", 0.0f, 0.0f, 1280.0f, OV_POPUP_BAR_HEIGHT, 0xFF000000u).m_uiPriority = 85;
    // Starting at 720 minus the bar height makes the bar end exactly at the screen's lower edge
    // whatever OV_POPUP_BAR_HEIGHT is.
    b.Quad("POPUP\\LETTERBOX_BOTTOM", 0.0f, 720.0f - OV_POPUP_BAR_HEIGHT, 1280.0f, OV_POPUP_BAR_HEIGHT, 0xFF000000u)
        .m_uiPriority = 85;

    // The title card.
    b.Group("POPUP\\TEMPTITLE", {"POPUP\\TITLE_TEXT"}).m_Labels = {
        OvUiLabel("KEYFRAME_0", 0, 0x00FFFFFFu), OvUiLabel("ANIM_START", 1), OvUiLabel("ANIM_END", OV_POPUP_TITLE_END)};
    b.Text("POPUP\\TITLE_TEXT", 520.0f, 340.0f, "TITLE");

    // The vehicle buttons and their frame.
    b.Group("POPUP\\VESSIXHUD", {"POPUP\\VESSIX_BTN01", "POPUP\\VESSIX_BTN02", "POPUP\\VESSIX_BTN03",
                                 "POPUP\\VESSIX_BTN01_POS", "POPUP\\VESSIX_BTN02_POS", "POPUP\\VESSIX_BTN03_POS"})
        .m_Labels = {OvUiLabel("OFF", 0, 0x00FFFFFFu), OvUiLabel("ON", 10)};
    // Each row holds a button's group, its quad and the frame mark under it, in the order of the
    // rows of afVehicle.
    const char* const apcVehicle[3][3] = {
        {"POPUP\\VESSIX_BTN01", "POPUP\\VESSIX_BTN01_QUAD", "POPUP\\VESSIX_BTN01_POS"},
        {"POPUP\\VESSIX_BTN02", "POPUP\\VESSIX_BTN02_QUAD", "POPUP\\VESSIX_BTN02_POS"},
        {"POPUP\\VESSIX_BTN03", "POPUP\\VESSIX_BTN03_QUAD", "POPUP\\VESSIX_BTN03_POS"}};
    // Centre x, centre y and radius; the middle button is smaller than the other two.
    const float afVehicle[3][3] = {{442.8f, 127.9f, 52.5f}, {1006.0f, 123.0f, 36.25f}, {802.8f, 127.9f, 52.5f}};
    for (int i = 0; i < 3; ++i)
    {
        // The null caption leaves the group with the quad as its only child and adds no text
        // element.
        b.Button(apcVehicle[i][0], apcVehicle[i][1], nullptr, afVehicle[i][0], afVehicle[i][1], afVehicle[i][2]);
        // The mark is 20 pixels wide, centred 4 pixels below the disc: for the first button it
        // starts at (432.8, 184.4). It is a child of the whole vehicle group, not of the button,
        // so the button's labels are not on its parent.
        b.Quad(apcVehicle[i][2], afVehicle[i][0] - 10.0f, afVehicle[i][1] + afVehicle[i][2] + 4.0f, 20.0f, 8.0f,
               0xFFF0C020u);
    }

    // The cursor: its labels hold the two shapes' colours.
    b.Quad("POPUP\\CURSOR", 0.0f, 0.0f, 20.0f, 20.0f, 0xFFFFFFFFu).m_Labels = {OvUiLabel("ARROW", 0),
                                                                             OvUiLabel("HAND", 1, 0xFFFFE040u)};
    b.m_Desc.m_Elements.back().m_uiPriority = 95;

    // Pairs of name and text. Button captions start on "OK", and the title card and the objective
    // notice name "TITLE" and "NEW_OBJECTIVE", so renaming one of these means changing the element
    // too.
    const char* const apcStrings[][2] = {{"OK", "OK"},       {"CANCEL", "CANCEL"}, {"YES", "YES"},
                                         {"NO", "NO"},       {"NEXT", "NEXT"},     {"BACK", "BACK"},
                                         {"TITLE", "STARWAKE"}, {"NEW_OBJECTIVE", "NEW OBJECTIVE"},
                                         {"END_DESC", "EPISODE COMPLETE"},
                                         // The front end's confirmations and notice.
                                         {"WARNING", "WARNING"}, {"ABOUTTOQUIT", "QUIT"},
                                         {"ARE_YOU_SURE_QUIT", "Are you sure you want to quit?"},
                                         {"ABOUTTOLEAVEACT", "QUIT TO MENU"},
                                         {"ARE_YOU_SURE_LEAVE_ACT", "Leave this act and go back to the main menu?"},
                                         {"ABOUTTODL", "DOWNLOAD"},
                                         {"DOWNLOAD_TEXT", "The game will close and open the episode's page."},
                                         {"ATTENTION", "ATTENTION"}, {"GRAPHIC_DESC", "GRAPHICS"},
                                         // Raised only when a first start settles on the default level.
                                         {"GRAPHIC_TEXT", "The graphics quality is set to MEDIUM, the default."},
                                         {"CHANGESMADE", "CHANGES MADE"},
                                         {"RESTARTCHANGES", "Restart the game for the changes to take effect."},
                                         {"OVERWRITE_DESC", "RESTART ACT"},
                                         {"OVERWRITE", "Starting this act overwrites the episode's saved progress."}};
    for (const auto& s : apcStrings)
        d.m_Strings.emplace_back(s[0], s[1]);
    // Runs after the fixed strings, so its search for listed titles covers them as well.
    AddTutorialPages(d);
    // d is a reference into the local builder, so this returns a copy that does not depend on it.
    return d;
}
