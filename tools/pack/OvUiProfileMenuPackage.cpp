/*
 * Builds, in memory, the description of a scene of three overlapping panels, with their texts,
 * buttons, highlight bars and string table. A small builder appends elements to one flat list, and
 * groups refer to their children by path, so a group can name elements that are added after it.
 * Each panel's group is made first and given its fade, then its parts follow; the list panel also
 * collects children through a reference kept for that purpose. The result holds only names, layout
 * pixels and colours. Checking the paths, hashing the names and scaling to the screen are left to
 * OvBuildUiScreenPackage.
 */
#include "tools/pack/OvUiProfileMenuPackage.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace
{
// Within a scene the higher priority draws first. The panels draw first, then
// the plates, boxes and discs texts stand on, then the texts (70): a panel or
// disc drawn after its text covered it, and every text of the name entry
// ended its fade-in dimmed to a quarter.
constexpr uint32_t kPanelPriority = 90;
// Together with the other priorities this gives the drawing order: panels 90, plates and discs 80,
// the name entry's caret 75, texts 70, then quads left at the default 60, which therefore land on
// top of the texts.
constexpr uint32_t kUnderTextPriority = 80;
// The panels (select, name entry, question) share one rectangle that holds the
// round buttons' discs (x 175 to 735), their lamps and the OK button's dimmed
// mark (down to y 474) with a margin, inside the band a 4:3 window shows.
constexpr float kPanelX = 160.0f, kPanelY = 140.0f, kPanelWidth = 590.0f, kPanelHeight = 345.0f;

// Collects the elements of one scene. Its methods hand out references into m_Elements so that
// callers can adjust colours, labels and priorities after the element is added.
struct Builder
{
    // Room for every element up front: the panels' groups gain children after
    // later elements are added.
    Builder() { m_Desc.m_Elements.reserve(128); }

    OvUiScreenDesc m_Desc;

    // The returned reference points into the vector, so it lasts only while the vector does not
    // reallocate. The scene below adds 62 elements against the 128 reserved; raise the reserve
    // before going past it, or references such as select would dangle.
    OvUiScreenElement& Add(const std::string& path, const char* pcKind, float fX = 0, float fY = 0, float fW = 0,
                           float fH = 0)
    {
        m_Desc.m_Elements.push_back(OvUiElement(path.c_str(), pcKind, fX, fY, fW, fH));
        return m_Desc.m_Elements.back();
    }
    OvUiScreenElement& Group(const std::string& path, std::initializer_list<std::string> children)
    {
        // Children are stored as paths and not resolved here; an unknown one makes
        // OvBuildUiScreenPackage fail, not this call.
        OvUiScreenElement& r = Add(path, "GROP");
        for (const std::string& child : children)
            r.m_Children.push_back(child);
        return r;
    }
    OvUiScreenElement& Quad(const std::string& path, float fX, float fY, float fW, float fH, uint32_t uiColour)
    {
        OvUiScreenElement& r = Add(path, "QUAD", fX, fY, fW, fH);
        r.m_uiColour = uiColour;
        // At 60 a quad draws after the texts (70), which suits lamps' and markers' overlays. A
        // quad that a text stands on must have its priority raised by the caller, or it covers
        // that text.
        r.m_uiPriority = 60;
        return r;
    }
    OvUiScreenElement& Text(const std::string& path, float fX, float fY, const char* pcString)
    {
        OvUiScreenElement& r = Add(path, "TEXT", fX, fY, 600.0f, 40.0f);
        r.m_String = pcString;
        r.m_uiPriority = 70;
        return r;
    }
    // A button centred at (x, y): a group of its face (the "_DISC" quad) and its label text,
    // centred on the face (the buttons' string names are their texts).
    void FaceButton(const std::string& path, const std::string& label, const char* pcString, float fX, float fY)
    {
        // The frames must stay distinct, because MakeTrack rejects two labels on one frame. Each
        // phase begins on the frame after the previous one ends: the loop ends at 36 and the press
        // starts at 37.
        Group(path, {path + "_DISC", label}).m_Labels = {
            OvUiLabel("OFF", 0, 0xFFB0B0B0u),          OvUiLabel("ON", 5),
            OvUiLabel("LOOP_START", 6),                OvUiLabel("LOOP_END", 36, 0xFFD0D0FFu),
            OvUiLabel("PRESS_START", 37, 0xFFFFFF80u), OvUiLabel("PRESS_END", 45),
            OvUiLabel("ANIMOUT_START", 46),            OvUiLabel("ANIMOUT_END", 56, 0x60FFFFFFu)};
        // 110 x 105, wide enough for "CONTINUE"; the screen hits this rectangle.
        Quad(path + "_DISC", fX - 55.0f, fY - 52.5f, 110.0f, 105.0f, 0xFF3070C0u).m_uiPriority = kUnderTextPriority;
        // pcString serves both as the string's name and as the text measured, so the centring
        // holds only while the string table maps that name to the same text, as it does for
        // "CONTINUE", "OK", "YES", "NO" and "QUIT".
        const float fWidth = OvUiScreenTextWidth(OV_UI_SCREEN_BODY_FONT, pcString);
        // Rounding puts the label on a whole layout pixel. For a button at 680 and a text 81 wide,
        // 680 - 40.5 = 639.5 becomes 640.
        Text(label, std::round(fX - 0.5f * fWidth), fY - 8.0f, pcString);
    }
    // A lamp beside a button, over the panel: "OFF" grey, "ON" green.
    void Lamp(const std::string& path, float fX, float fY)
    {
        // The quad itself is white, and the grey and green come from the labels' key colours. The
        // 12-pixel lamp is placed by its corner, so x 674 centres it under a button at 680.
        OvUiScreenElement& r = Quad(path, fX, fY, 12, 12, 0xFFFFFFFFu);
        r.m_Labels = {OvUiLabel("OFF", 0, 0xFF606060u), OvUiLabel("ON", 1, 0xFF40E060u)};
        r.m_uiPriority = kUnderTextPriority;
    }
    // A button's disabled look: "ANIMOUT_START" plain, "ANIMOUT_END" dimmed.
    void FadeOut(const std::string& path, float fX, float fY)
    {
        Quad(path, fX, fY, 20, 4, 0xFFFFFFFFu).m_Labels = {OvUiLabel("ANIMOUT_START", 0),
                                                           OvUiLabel("ANIMOUT_END", 10, 0x30FFFFFFu)};
    }
};

// Makes names such as PROFILE_SLOT01 from a format with one int. The buffer holds 63 characters
// and a terminator; snprintf cuts off anything longer, which could make two names equal.
std::string Numbered(const char* pcFormat, int i)
{
    char acName[64];
    std::snprintf(acName, sizeof(acName), pcFormat, i);
    return acName;
}

OvUiScreenLabel Placed(const char* pcName, uint32_t uiFrame, float fX, float fY, uint32_t uiColour)
{
    OvUiScreenLabel label = OvUiLabel(pcName, uiFrame, uiColour);
    // Without this flag MakeTrack ignores the label's x and y and uses the element's own place.
    label.m_bPlaced = true;
    label.m_fX = fX;
    label.m_fY = fY;
    return label;
}

void FadeIn(OvUiScreenElement& r)
{
    // This replaces the whole label list, so labels added to the element before the call are lost.
    // Alpha 0 on frame 0 starts the panel invisible.
    r.m_Labels = {OvUiLabel("ANIMIN_START", 0, 0x00FFFFFFu), OvUiLabel("ANIMIN_END", OV_PROFILE_MENU_ANIMIN_END)};
}
}  // namespace

OvUiScreenDesc OvMakeProfileMenuScreenDesc()
{
    Builder b;
    OvUiScreenDesc& d = b.m_Desc;
    d.m_Scene = "PROFILES";
    // Row centres are 25 pixels apart and the link buttons' centres 23, so the two columns need
    // their own tables and drift apart down the list: 219 and 218 in the first row, 294 and 287 in
    // the last.
    const float afRowY[4] = {219.0f, 244.0f, 269.0f, 294.0f};
    const float afLinkY[4] = {218.0f, 241.0f, 264.0f, 287.0f};

    // The profile list.
    OvUiScreenElement& select = b.Group("PROFILES\\PROFILE_SELECT", {"PROFILES\\PS_BACK", "PROFILES\\PS_TITLE"});
    // The reference select is used again far below to append children, which relies on the
    // builder's reserved room.
    FadeIn(select);
    b.Quad("PROFILES\\PS_BACK", kPanelX, kPanelY, kPanelWidth, kPanelHeight, 0xC0102030u).m_uiPriority =
        kPanelPriority;
    b.Text("PROFILES\\PS_TITLE", 260, 160, "PS_TITLE").m_uiFont = OV_UI_SCREEN_TITLE_FONT;
    for (int i = 0; i < 4; ++i)
    {
        const std::string slot = Numbered("PROFILES\\PROFILE_SLOT%02d", i + 1);
        const std::string text = Numbered("PROFILES\\PROFILE_STRING_%02d", i + 1);
        const std::string link = Numbered("PROFILES\\ORVID%02d", i + 1);
        // The plate is centred on the row: 219 - 13.1 = 205.9, the same y as "POS01" of HILITE_POS
        // below. Moving a row means changing both places.
        b.Quad(slot, 258.4f, afRowY[i] - 13.1f, 390.0f, 26.2f, 0x40305080u).m_uiPriority = kUnderTextPriority;
        OvUiScreenElement& row = b.Text(text, 270.0f, afRowY[i] - 8.0f, "");
        row.m_Labels = {OvUiLabel("OFF", 0, 0xFFFFFFFFu), OvUiLabel("ON", 1, 0xFF40E060u)};
        b.Quad(link, 622.0f, afLinkY[i] - 10.0f, 20, 20, 0xFF8060C0u);
        for (const std::string& child : {slot, text, link})
            select.m_Children.push_back(child);
    }
    b.Quad("PROFILES\\ORVID_QMARK", 622, 158, 20, 20, 0xFF8060C0u);
    for (const char* pcScroll : {"PROFILES\\SCROLLBTN_UP", "PROFILES\\SCROLLBTN_DOWN"})
    {
        // Index 19 is the first letter after "PROFILES\SCROLLBTN_", so 'U' picks the upper button
        // and anything else the lower one. Changing the length of that prefix moves the letter and
        // breaks the choice.
        const float fY = pcScroll[19] == 'U' ? 212.7f : 292.3f;
        b.Quad(pcScroll, 652.0f, fY - 10.0f, 30, 20, 0xFFE0C040u).m_Labels = {
            OvUiLabel("HILITE_START", 0), OvUiLabel("HILITE_END", 10, 0xFFFFFFFFu), OvUiLabel("PRESS_START", 11),
            OvUiLabel("PRESS_END", 19), OvUiLabel("ANIMOUT_START", 20), OvUiLabel("ANIMOUT_END", 30, 0x30FFFFFFu)};
    }
    OvUiScreenElement& create = b.Group("PROFILES\\HILITE_CREATE", {"PROFILES\\CREATE_TEXT"});
    create.m_Labels = {OvUiLabel("HILITE_START", 0, 0xFFB0B0B0u), OvUiLabel("HILITE_END", 10),
                       OvUiLabel("HILITELOOP_START", 11),         OvUiLabel("HILITELOOP_END", 41, 0xFFE0E0A0u),
                       OvUiLabel("PRESS_START", 42, 0xFFFFFF80u),  OvUiLabel("PRESS_END", 50),
                       OvUiLabel("ANIMOUT_START", 51),            OvUiLabel("ANIMOUT_END", 61, 0x60FFFFFFu)};
    b.Text("PROFILES\\CREATE_TEXT", 275, 313, "CREATE_NEW");
    b.Text("PROFILES\\DELETE_OPT", 275, 339, "DELETE_PROFILE");
    // Both labels carry their own place, so the element's 0, 0 is not used. The bar sits 20 pixels
    // below the top of the text it marks: 313 + 20 = 333 for create and 339 + 20 = 359 for delete.
    b.Quad("PROFILES\\HILITE_CREATE_POS", 0, 0, 240, 4, 0xFFE0C040u).m_Labels = {
        Placed("POS05", 0, 271, 333, 0xFFE0C040u), Placed("POSDELETE", 1, 271, 359, 0xFFE0C040u)};
    // One frame for each row: showing frame 2, for example, puts the bar at y 255.9, on the third
    // row. The colour's alpha of 0x60 matters, as the bar draws after the row's text.
    b.Quad("PROFILES\\HILITE_POS", 0, 0, 390, 26, 0xFFFFFFFFu).m_Labels = {
        Placed("POS01", 0, 258.4f, 205.9f, 0x60E0C040u), Placed("POS02", 1, 258.4f, 230.9f, 0x60E0C040u),
        Placed("POS03", 2, 258.4f, 255.9f, 0x60E0C040u), Placed("POS04", 3, 258.4f, 280.9f, 0x60E0C040u)};
    b.Quad("PROFILES\\HILITE", 258, 310, 390, 2, 0xFFFFFFFFu).m_Labels = {
        OvUiLabel("HILITE_START", 0, 0x00FFFFFFu), OvUiLabel("HILITE_END", 10, 0xC0FFFFFFu),
        OvUiLabel("HILITELOOP_START", 11, 0xC0FFFFFFu), OvUiLabel("HILITELOOP_END", 41, 0x40FFFFFFu)};
    b.Quad("PROFILES\\TEXT_HILIGHT", 258, 200, 390, 26, 0x40FFFFFFu);
    b.FaceButton("PROFILES\\SP_BTN02", "PROFILES\\SP_STRING_BTN02", "CONTINUE", 680, 395);
    b.FaceButton("PROFILES\\SP_BTN01", "PROFILES\\SP_STRING_BTN01", "QUIT", 230, 395);
    b.Lamp("PROFILES\\SP_BTN02_STATE", 674, 455);
    b.Lamp("PROFILES\\SP_BTN01_STATE", 224, 455);
    b.FadeOut("PROFILES\\SP_BTN02_ANIM", 670, 470);
    // The title, background and rows are already children of the list; this appends the controls.
    // A part left out of these lists does not belong to the panel's group and so does not share
    // its fade.
    for (const char* pc : {"PROFILES\\ORVID_QMARK", "PROFILES\\SCROLLBTN_UP", "PROFILES\\SCROLLBTN_DOWN",
                           "PROFILES\\HILITE_CREATE", "PROFILES\\DELETE_OPT", "PROFILES\\HILITE_CREATE_POS",
                           "PROFILES\\HILITE_POS", "PROFILES\\HILITE", "PROFILES\\SP_BTN02", "PROFILES\\SP_BTN01",
                           "PROFILES\\SP_BTN02_STATE", "PROFILES\\SP_BTN01_STATE", "PROFILES\\SP_BTN02_ANIM"})
        select.m_Children.push_back(pc);

    // The name entry.
    OvUiScreenElement& entry =
        b.Group("PROFILES\\PROFILE_NEW", {"PROFILES\\NP_BACK", "PROFILES\\NP_TITLE", "PROFILES\\NEWPROFILE_BOX",
                                          "PROFILES\\NEWPROFILE_STRING", "PROFILES\\NP_BTN02", "PROFILES\\NP_BTN01",
                                          "PROFILES\\NP_BTN02_STATE", "PROFILES\\NP_BTN01_STATE",
                                          "PROFILES\\NP_BTN02_ANIM"});
    FadeIn(entry);
    b.Quad("PROFILES\\NP_BACK", kPanelX, kPanelY, kPanelWidth, kPanelHeight, 0xC0102030u).m_uiPriority =
        kPanelPriority;
    b.Text("PROFILES\\NP_TITLE", 260, 160, "NP_TITLE").m_uiFont = OV_UI_SCREEN_TITLE_FONT;
    // The box needs the under-text priority set below, since the typed name at 270, 238 stands on
    // it.
    OvUiScreenElement& box = b.Quad("PROFILES\\NEWPROFILE_BOX", 258, 228, 390, 36, 0xFFFFFFFFu);
    box.m_Labels = {OvUiLabel("ANIM_START", 0, 0x40FFFFFFu),
                    OvUiLabel("ANIM_END", OV_PROFILE_MENU_BOX_END, 0xC0E04040u)};
    box.m_uiPriority = kUnderTextPriority;
    b.Text("PROFILES\\NEWPROFILE_STRING", 270, 238, "");
    b.FaceButton("PROFILES\\NP_BTN02", "PROFILES\\NP_STRING_BTN02", "OK", 680, 395);
    b.FaceButton("PROFILES\\NP_BTN01", "PROFILES\\NP_STRING_BTN01", "QUIT", 230, 395);
    b.Lamp("PROFILES\\NP_BTN02_STATE", 674, 455);
    b.Lamp("PROFILES\\NP_BTN01_STATE", 224, 455);
    b.FadeOut("PROFILES\\NP_BTN02_ANIM", 670, 470);
    // The cursor: its place follows the typed name's width, its group blinks.
    b.Group("PROFILES\\CURSOR_POS", {"PROFILES\\CURSORGROUP"});
    // The caret hangs from its own root instead of PROFILE_NEW. Two nested groups keep moving
    // apart from blinking, so a change of place on CURSOR_POS leaves the loop's keys on
    // CURSORGROUP alone.
    b.Group("PROFILES\\CURSORGROUP", {"PROFILES\\CURSOR"}).m_Labels = {
        OvUiLabel("LOOP_START", 0), OvUiLabel("LOOP_END", 30, 0x00FFFFFFu)};
    b.Quad("PROFILES\\CURSOR", 592, 239, 3, 22, 0xFFFFFFFFu).m_uiPriority = 75;

    // The confirmation: opaque, as the other pop-ups, so the panel it replaces
    // does not show through its question while it fades out.
    OvUiScreenElement& confirm =
        b.Group("PROFILES\\PROFILE_CONFIRM", {"PROFILES\\PC_BACK", "PROFILES\\PC_HEADER", "PROFILES\\PC_DESC",
                                              "PROFILES\\PC_STRING", "PROFILES\\PC_BTN02", "PROFILES\\PC_BTN01"});
    // This panel uses the same rectangle as the other two, so switching between them does not
    // shift the frame; its buttons also stand at x 680 and 230 as theirs do.
    FadeIn(confirm);
    b.Quad("PROFILES\\PC_BACK", kPanelX, kPanelY, kPanelWidth, kPanelHeight, 0xFF301020u).m_uiPriority =
        kPanelPriority;
    b.Text("PROFILES\\PC_HEADER", 260, 160, "WARNING").m_uiFont = OV_UI_SCREEN_TITLE_FONT;
    b.Text("PROFILES\\PC_DESC", 260, 200, "ABOUTTOQUIT");
    b.Text("PROFILES\\PC_STRING", 260, 240, "ARE_YOU_SURE_QUIT");
    b.FaceButton("PROFILES\\PC_BTN02", "PROFILES\\PC_STRING_BTN02", "YES", 680, 395);
    b.FaceButton("PROFILES\\PC_BTN01", "PROFILES\\PC_STRING_BTN01", "NO", 230, 395);

    // Every root must be the path of an element added above, or building the package fails.
    d.m_Roots = {"PROFILES\\PROFILE_SELECT", "PROFILES\\PROFILE_NEW", "PROFILES\\CURSOR_POS",
                 "PROFILES\\PROFILE_CONFIRM"};
    // Pairs of string name and shown text. Names such as "ABOUTTODELETE" and "ASSIGN_TEXT" are
    // used by no element above but still go into the package's table.
    const char* const apcStrings[][2] = {
        {"PS_TITLE", "SELECT A PROFILE"},
        {"NP_TITLE", "ENTER YOUR NAME"},
        {"CREATE_NEW", "CREATE NEW PROFILE"},
        {"DELETE_PROFILE", "DELETE PROFILE"},
        {"CONTINUE", "CONTINUE"},
        {"OK", "OK"},
        {"YES", "YES"},
        {"NO", "NO"},
        {"BACK", "BACK"},
        {"QUIT", "QUIT"},
        {"WARNING", "WARNING"},
        {"ABOUTTOQUIT", "You are about to quit."},
        {"ARE_YOU_SURE_QUIT", "Are you sure you want to quit?"},
        {"ABOUTTODELETE", "You are about to delete a profile."},
        {"ARE_YOU_SURE_DELETE", "Are you sure you want to delete"},
        {"ABOUTTOASSIGN", "You are about to link this profile to your ID."},
        {"ASSIGN_TEXT", "The game will quit to link it. Go on?"},
        {"ORV_HELP_HEADER", "ID LINK"},
        {"ORV_HELP_DESC", "Link a profile to your ID."},
        {"ORV_HELP_TEXT", "Press the button beside a profile to link it."}};
    for (const auto& s : apcStrings)
        d.m_Strings.emplace_back(s[0], s[1]);
    // d refers to the builder's member, so this copies the description out before the builder, and
    // the references into it, go away.
    return d;
}
