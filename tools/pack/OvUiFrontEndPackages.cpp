#include "tools/pack/OvUiFrontEndPackages.h"

#include <cstdio>
#include <string>

namespace
{
// Within a scene the higher priority draws first: what a text stands on draws
// before the texts (70), or it covers them.
constexpr uint32_t kUnderTextPriority = 80;
// A 4:3 window shows the layout's x 160 to 1120 (the 16:9 layout keeps its
// proportions and loses its sides), so the option rows' intro bars and labels
// start inside that band: the bars at its edge, the labels 20 pixels right of
// them; a back entry's label stands where its hit area is, as the menus' do.
constexpr float kRowIntroX = 160.0f;
float RowLabelX(float fHitCentreX, bool bBack)
{
    return bBack ? fHitCentreX - 40.0f : kRowIntroX + 20.0f;
}

OvUiScreenElement& Add(OvUiScreenDesc& d, const char* pcPath, const char* pcKind, float fX, float fY, float fW,
                       float fH, uint32_t uiColour = 0xFFFFFFFFu)
{
    d.m_Elements.push_back(OvUiElement(pcPath, pcKind, fX, fY, fW, fH));
    d.m_Elements.back().m_uiColour = uiColour;
    return d.m_Elements.back();
}

OvUiScreenElement& Text(OvUiScreenDesc& d, const char* pcPath, float fX, float fY, const char* pcString)
{
    OvUiScreenElement& r = Add(d, pcPath, "TEXT", fX, fY, 600.0f, 40.0f);
    r.m_String = pcString;
    r.m_uiPriority = 70;
    return r;
}

// A screen's title, in the title face.
OvUiScreenElement& Title(OvUiScreenDesc& d, const char* pcPath, float fX, float fY, const char* pcString)
{
    OvUiScreenElement& r = Text(d, pcPath, fX, fY, pcString);
    r.m_uiFont = OV_UI_SCREEN_TITLE_FONT;
    return r;
}
void FadeIn(OvUiScreenElement& r, uint32_t uiShown = 0xFFFFFFFFu, uint32_t uiEnd = OV_FRONT_END_ANIMIN_END)
{
    r.m_Labels = {OvUiLabel("ANIMIN_START", 0, uiShown & 0x00FFFFFFu), OvUiLabel("ANIMIN_END", uiEnd, uiShown)};
}

std::string Numbered(const char* pcFormat, int i)
{
    char acName[64];
    std::snprintf(acName, sizeof(acName), pcFormat, i);
    return acName;
}

// A label placed at a layout point.
OvUiScreenLabel PlacedLabel(const std::string& name, uint32_t uiFrame, float fX, float fY, uint32_t uiColour)
{
    OvUiScreenLabel label = OvUiLabel(name.c_str(), uiFrame, uiColour);
    label.m_bPlaced = true;
    label.m_fX = fX;
    label.m_fY = fY;
    return label;
}

// The highlight bar that moves behind the hovered option, its status lamp and
// its flash's timing: "HILITE_START" to "HILITE_END", then "HILITELOOP_START" to
// "HILITELOOP_END".
void AddHighlight(OvUiScreenDesc& d, const std::string& scene, const float (*pfCentres)[2], int iCount,
                  const std::vector<std::pair<std::string, uint32_t>>& statusLabels, const char* pcHidden)
{
    OvUiScreenElement& pos = Add(d, (scene + "\\HILITE_POS").c_str(), "QUAD", 0, 0, 420, 30, 0xFFFFFFFFu);
    pos.m_uiPriority = 45;
    pos.m_Labels.push_back(PlacedLabel(pcHidden, 0, 20, 20, 0x00305080u));
    for (int i = 0; i < iCount; ++i)
        pos.m_Labels.push_back(PlacedLabel(Numbered("OPT%02d", i + 1), uint32_t(i + 1), pfCentres[i][0] - 200.0f,
                                           pfCentres[i][1] - 15.0f, 0x80305080u));
    OvUiScreenElement& status = Add(d, (scene + "\\HILITE_STATUS").c_str(), "QUAD", 60, 620, 24, 24, 0xFFFFFFFFu);
    uint32_t uiFrame = 0;
    for (const auto& [name, uiColour] : statusLabels)
        status.m_Labels.push_back(OvUiLabel(name.c_str(), uiFrame++, uiColour));
    // The flash only times the highlight and has no area: the placed bar above
    // shows it on the hovered option (a bar of its own would stand in one place,
    // whatever is hovered).
    OvUiScreenElement& hilite = Add(d, (scene + "\\HILITE").c_str(), "QUAD", 0, 0, 0, 0, 0xFFFFFFFFu);
    hilite.m_Labels = {OvUiLabel("HILITE_START", 0, 0x00FFFFFFu), OvUiLabel("HILITE_END", 10, 0xC0FFFFFFu),
                       OvUiLabel("HILITELOOP_START", 11, 0xC0FFFFFFu), OvUiLabel("HILITELOOP_END", 41, 0x40FFFFFFu)};
}
}  // namespace

OvUiScreenDesc OvMakeSplashScreenDesc()
{
    OvUiScreenDesc d;
    d.m_Scene = "SPLASH";
    d.m_Roots = {"SPLASH\\SPLASH_ANIM"};
    OvUiScreenElement& anim = Add(d, "SPLASH\\SPLASH_ANIM", "GROP", 0, 0, 0, 0);
    anim.m_Children = {"SPLASH\\BAR", "SPLASH\\TITLE"};
    anim.m_Labels = {OvUiLabel("ANIM_START", 0, 0x00FFFFFFu), OvUiLabel("ORVPAUSE", OV_SPLASH_PAUSE_FRAME),
                     OvUiLabel("ANIM_END", OV_SPLASH_END_FRAME, 0x00FFFFFFu)};
    Add(d, "SPLASH\\BAR", "QUAD", 340, 330, 600, 60, 0xC0203050u).m_uiPriority = kUnderTextPriority;
    Title(d, "SPLASH\\TITLE", 560, 348, "SPLASH_TITLE");
    d.m_Strings = {{"SPLASH_TITLE", "STARWAKE"}};
    return d;
}

OvUiScreenDesc OvMakeLogoScreenDesc()
{
    OvUiScreenDesc d;
    d.m_Scene = "LOGO";
    d.m_Roots = {"LOGO\\LOGO_ANIM"};
    OvUiScreenElement& anim = Add(d, "LOGO\\LOGO_ANIM", "GROP", 0, 0, 0, 0);
    anim.m_Children = {"LOGO\\PLATE", "LOGO\\NAME"};
    FadeIn(anim);
    Add(d, "LOGO\\PLATE", "QUAD", 164, 40, 240, 50, 0xE0385A90u).m_uiPriority = kUnderTextPriority;
    Title(d, "LOGO\\NAME", 180, 56, "LOGO_NAME");
    d.m_Strings = {{"LOGO_NAME", "STARWAKE"}};
    return d;
}

OvUiScreenDesc OvMakeLoadingScreenDesc()
{
    OvUiScreenDesc d;
    d.m_Scene = "LOADING";
    d.m_Roots = {"LOADING\\BGIMG", "LOADING\\HEADER01", "LOADING\\HEADER02", "LOADING\\SAVE_ANIM", "LOADING\\FADEPOLY"};
    Add(d, "LOADING\\BGIMG", "QUAD", 0, 0, 1280, 720, 0xFF000000u).m_uiPriority = kUnderTextPriority;
    Text(d, "LOADING\\HEADER01", 200, 560, "LOADING_HEADER01");
    Text(d, "LOADING\\HEADER02", 200, 600, "LOADING_HEADER02");
    OvUiScreenElement& save = Add(d, "LOADING\\SAVE_ANIM", "GROP", 0, 0, 0, 0);
    save.m_Children = {"LOADING\\SAVE_ICON"};
    FadeIn(save);
    OvUiScreenElement& icon = Add(d, "LOADING\\SAVE_ICON", "QUAD", 1160, 620, 40, 40, 0xFFE0C040u);
    icon.m_Labels = {OvUiLabel("LOOP_START", 0), OvUiLabel("LOOP_END", OV_FRONT_END_LOOP_END, 0x40E0C040u)};
    icon.m_uiPriority = 60;
    // Black over everything at "ANIMIN_START", clear at "ANIMIN_END".
    OvUiScreenElement& fade = Add(d, "LOADING\\FADEPOLY", "QUAD", 0, 0, 1280, 720, 0xFF000000u);
    fade.m_Labels = {OvUiLabel("ANIMIN_START", 0, 0xFFFFFFFFu),
                     OvUiLabel("ANIMIN_END", OV_FRONT_END_ANIMIN_END, 0x00FFFFFFu)};
    fade.m_uiPriority = 90;
    d.m_Strings = {{"LOADING_HEADER01", "LOADING"}, {"LOADING_HEADER02", "PLEASE WAIT"},
                   {"EP01_TITLE", "The Vorkan Deep"}, {"EPISODE_ONE", "EPISODE ONE"},
                   {"EP02_TITLE", "Winterfall"},      {"EPISODE_TWO", "EPISODE TWO"},
                   {"EP03_TITLE", "Vessix"},          {"EPISODE_THREE", "EPISODE THREE"},
                   {"EP04_TITLE", "Halvoren"},        {"EPISODE_FOUR", "EPISODE FOUR"}};
    d.m_Textures = {{"loadingimg_vorkan.tga", 0xFF203040u},
                    {"loadingimg_winter.tga", 0xFF405060u},
                    {"loadingimg_vessix.tga", 0xFF304020u},
                    {"loadingimg_halvoren.tga", 0xFF402030u}};
    return d;
}

OvUiScreenDesc OvMakeMainMenuScreenDesc()
{
    OvUiScreenDesc d;
    d.m_Scene = "MAIN_MENU";
    const float afCentres[7][2] = {{347.0f, 169.2f},  {370.1f, 228.5f}, {317.3f, 288.7f}, {366.1f, 350.0f},
                                   {237.7f, 402.8f},  {219.9f, 451.2f}, {219.9f, 499.5f}};
    OvUiScreenElement& title = Title(d, "MAIN_MENU\\SCREENTITLE", 420, 56, "MAIN_MENU_TITLE");
    FadeIn(title, 0xFFFFFFFFu, OV_MENU_TITLE_END);
    FadeIn(Add(d, "MAIN_MENU\\ANIM_FLASHES", "QUAD", 100, 100, 560, 4, 0xFF80C0FFu));
    for (int i = 0; i < 7; ++i)
    {
        // The intro of each option: a bar sweeping in beside it.
        OvUiScreenElement& intro = Add(d, Numbered("MAIN_MENU\\ANIM_OPT%02d", i + 1).c_str(), "QUAD", 100,
                                       afCentres[i][1] - 12.0f, 8, 24, 0xFF80C0FFu);
        FadeIn(intro, 0xFF80C0FFu, i == 6 ? OV_MAIN_MENU_LAST_INTRO_END : OV_FRONT_END_ANIMIN_END);
        // The option's own text: the episode's status below its title, or the
        // option's name; a press flashes it yellow.
        const char* const apcNames[3] = {"MM_OPTIONS", "MM_HELP", "MM_QUIT"};
        OvUiScreenElement& option =
            Text(d, Numbered("MAIN_MENU\\OPT%02d", i + 1).c_str(), afCentres[i][0] - 40.0f,
                 afCentres[i][1] + (i < 4 ? 2.0f : -8.0f), i < 4 ? "COMING_SOON" : apcNames[i - 4]);
        option.m_Labels = {OvUiLabel("PRESS_START", 0), OvUiLabel("PRESS_MID", 4, 0xFFFFE040u),
                           OvUiLabel("PRESS_END", 8)};
    }
    const char* const apcPictures[4] = {"bubble_vorkan.tga", "bubble_skarn.tga", "bubble_entity.tga",
                                        "bubble_umbrel.tga"};
    for (int i = 0; i < 4; ++i)
    {
        Text(d, Numbered("MAIN_MENU\\OPTTITLE%02d", i + 1).c_str(), afCentres[i][0] - 40.0f,
             afCentres[i][1] - 20.0f, Numbered("EPISODE_%dUN", i + 1).c_str());
        Add(d, Numbered("MAIN_MENU\\BUBBLE_OPT%02d", i + 1).c_str(), "QUAD", afCentres[i][0] - 110.0f,
            afCentres[i][1] - 22.0f, 44, 44, 0xFFFFFFFFu)
            .m_uiPriority = 55;
        // The state lamp: a blink while checking, then grey, blue or green.
        OvUiScreenElement& state = Add(d, Numbered("MAIN_MENU\\MENUOPT%02d", i + 1).c_str(), "QUAD",
                                       afCentres[i][0] - 56.0f, afCentres[i][1] - 6.0f, 12, 12, 0xFFFFFFFFu);
        state.m_Labels = {OvUiLabel("CHECKING_START", 0, 0xFF606060u), OvUiLabel("CHECKING_END", 10, 0x20606060u),
                          OvUiLabel("UNAVAILABLE", 11, 0xFF606060u), OvUiLabel("DOWNLOAD", 12, 0xFF4080FFu),
                          OvUiLabel("AVAILABLE", 13, 0xFF40E060u)};
        d.m_Strings.emplace_back(Numbered("EPISODE_%d", i + 1), Numbered("EPISODE %d", i + 1));
        d.m_Strings.emplace_back(Numbered("EPISODE_%dUN", i + 1), Numbered("EPISODE %d (LOCKED)", i + 1));
        d.m_Textures.emplace_back(apcPictures[i], 0xFF000000u | (0x406080u + 0x302010u * uint32_t(i)));
    }
    d.m_Textures.emplace_back("bubble_locked.tga", 0xFF404040u);
    AddHighlight(d, "MAIN_MENU", afCentres, 7, {{"OFF", 0x00FFFFFFu}, {"DL", 0xFF4080FFu}, {"OPTIONS", 0xFFE0C040u},
                                                {"QUIT", 0xFFE04040u}}, "OFF");
    for (const OvUiScreenElement& r : d.m_Elements)
        d.m_Roots.push_back(r.m_Path);
    const char* const apcStrings[][2] = {
        {"MAIN_MENU_TITLE", "MAIN MENU"}, {"PLAY", "PLAY"}, {"DOWNLOAD", "DOWNLOAD"}, {"COMING_SOON", "COMING SOON"},
        {"MM_OPTIONS", "OPTIONS"},        {"MM_HELP", "HELP"}, {"MM_QUIT", "QUIT"}};
    for (const auto& s : apcStrings)
        d.m_Strings.emplace_back(s[0], s[1]);
    return d;
}

OvUiScreenDesc OvMakeEpisodeMenuScreenDesc()
{
    OvUiScreenDesc d;
    d.m_Scene = "EPISODE_PROGRESS";
    const float afCentres[5][2] = {{276.0f, 175.2f}, {236.9f, 216.2f}, {238.9f, 256.2f}, {248.8f, 295.9f},
                                   {221.7f, 356.1f}};
    const char* const apcEntries[5] = {"EM_CONTINUE", "EM_ACT1", "EM_ACT2", "EM_ACT3", "EM_BACK"};
    FadeIn(Title(d, "EPISODE_PROGRESS\\SCREENTITLE", 420, 56, "EM_TITLE"), 0xFFFFFFFFu, OV_MENU_TITLE_END);
    Text(d, "EPISODE_PROGRESS\\SCREENHEADER", 180, 100, "EP00_TITLE");
    FadeIn(Add(d, "EPISODE_PROGRESS\\ANIM_FLASHES", "QUAD", 100, 140, 560, 4, 0xFF80C0FFu));
    for (int i = 0; i < 5; ++i)
    {
        FadeIn(Add(d, Numbered("EPISODE_PROGRESS\\ANIM_OPT%02d", i + 1).c_str(), "QUAD", 100,
                   afCentres[i][1] - 11.0f, 8, 22, 0xFF80C0FFu),
               0xFF80C0FFu);
        // Entries offered are white, the others dimmed.
        OvUiScreenElement& entry = Text(d, Numbered("EPISODE_PROGRESS\\MENUOPT%02d", i + 1).c_str(),
                                        afCentres[i][0] - 40.0f, afCentres[i][1] - 8.0f, apcEntries[i]);
        entry.m_Labels = {OvUiLabel("AVAILABLE", 0, 0xFFFFFFFFu), OvUiLabel("UNAVAILABLE", 1, 0x60FFFFFFu)};
    }
    AddHighlight(d, "EPISODE_PROGRESS", afCentres, 5, {{"KEYFRAME_0", 0x00FFFFFFu}, {"OPT01", 0xFF40E060u},
                                                       {"OPT02", 0xFFE0C040u}, {"OPT03", 0xFFE0C040u},
                                                       {"OPT04", 0xFFE0C040u}, {"OPT05", 0xFFE04040u}},
                 "KEYFRAME_0");
    for (const OvUiScreenElement& r : d.m_Elements)
        d.m_Roots.push_back(r.m_Path);
    const char* const apcStrings[][2] = {
        {"EM_TITLE", "CHOOSE AN ACT"}, {"EM_CONTINUE", "CONTINUE"},   {"EM_ACT1", "ACT 1"},
        {"EM_ACT2", "ACT 2"},          {"EM_ACT3", "ACT 3"},          {"EM_BACK", "BACK"},
        {"EP00_TITLE", " "},            {"EP01_TITLE", "The Vorkan Deep"}, {"EP02_TITLE", "Winterfall"},
        {"EP03_TITLE", "Vessix"},      {"EP04_TITLE", "Halvoren"}};
    for (const auto& s : apcStrings)
        d.m_Strings.emplace_back(s[0], s[1]);
    return d;
}

namespace
{
// Press, hover in and hover loop of an arrow, a drop-down box or entry.
void HoverLabels(OvUiScreenElement& r, uint32_t uiColour)
{
    r.m_Labels = {OvUiLabel("PRESS_START", 0, uiColour),  OvUiLabel("PRESS_END", 4, 0xFFFFE040u),
                  OvUiLabel("HILITE_START", 5, uiColour), OvUiLabel("HILITE_END", 10, 0xFFFFFFFFu),
                  OvUiLabel("LOOP_START", 11, 0xFFFFFFFFu), OvUiLabel("LOOP_END", 30, uiColour)};
}

// An on/off drop-down at a layout row: a group on scene\DROPDOWN_OPT<shown>
// whose "OFF" and "ON" frames (31, 32) close and open the list (its face, its
// panel and its two lines "ON" and "OFF" on scene\DD_STRING01L_OPT<box> and 02L,
// which hang below the box, where their controls are: the box keeps showing
// the value in force, where a list laid over it read "ON" for an option that
// was off); the shown choice and its tick in the box; the two arrows. The head
// control's element is scene\DROPDOWN_OPT<box>, the group itself where the
// numbers agree. Lower priorities draw later, over the higher: the face, then
// the word, tick and arrows, then the open list, which hides whatever lies
// under it whole (the next row's box and value).
void AddDropDown(OvUiScreenDesc& d, const std::string& scene, const char* pcBox, const char* pcShown, float fY)
{
    const uint32_t uiClear = 0x00FFFFFFu, uiFace = 0xFF203040u;
    if (std::string(pcBox) != pcShown)
        Add(d, (scene + "\\DROPDOWN_OPT" + pcBox).c_str(), "GROP", 0, 0, 0, 0);
    OvUiScreenElement& group = Add(d, (scene + "\\DROPDOWN_OPT" + pcShown).c_str(), "GROP", 0, 0, 0, 0);
    group.m_Labels = {OvUiLabel("PRESS_START", 0), OvUiLabel("PRESS_END", 4), OvUiLabel("OFF", 31),
                      OvUiLabel("ON", 32)};
    const size_t uiGroup = d.m_Elements.size() - 1;
    std::vector<std::string> children;
    OvUiScreenElement& face = Add(d, (scene + "\\DD_FACE_OPT" + pcBox).c_str(), "QUAD", 442, fY - 14, 214, 27,
                                  uiFace);
    face.m_Labels = {OvUiLabel("PRESS_START", 0, uiFace), OvUiLabel("PRESS_END", 4, 0xFF405870u),
                     OvUiLabel("OFF", 31, uiFace), OvUiLabel("ON", 32, 0xFF304860u)};
    face.m_uiPriority = 50;
    children.push_back(face.m_Path);
    // From the box's foot, one pitch a line: it reaches past the next row's
    // box (37.8 below), which it hides whole, value and tick.
    const float fListTop = fY + OV_FRONT_END_LIST_DROP - 0.5f * OV_FRONT_END_LIST_PITCH;
    const uint32_t uiPanel = 0xFF34587Cu;   // lighter than the face: a list, not the box lit
    OvUiScreenElement& panel = Add(d, (scene + "\\DD_LIST_OPT" + pcBox).c_str(), "QUAD", 442, fListTop, 214,
                                   2.0f * OV_FRONT_END_LIST_PITCH, uiPanel);
    panel.m_Labels = {OvUiLabel("PRESS_START", 0, uiClear), OvUiLabel("PRESS_END", 4, uiClear),
                      OvUiLabel("OFF", 31, uiClear), OvUiLabel("ON", 32, uiPanel)};
    panel.m_uiPriority = 46;
    children.push_back(panel.m_Path);
    const char* const apcEntries[2] = {"ON", "OFF"};
    for (int i = 0; i < 2; ++i)
    {
        const float fLine = fY + OV_FRONT_END_LIST_DROP + OV_FRONT_END_LIST_PITCH * float(i);
        OvUiScreenElement& entry = Text(d, (scene + Numbered("\\DD_STRING%02dL_OPT", i + 1) + pcBox).c_str(), 460,
                                        fLine - 8.0f, apcEntries[i]);
        entry.m_Labels = {OvUiLabel("PRESS_START", 0, uiClear), OvUiLabel("PRESS_END", 4, uiClear),
                          OvUiLabel("OFF", 31, uiClear), OvUiLabel("ON", 32, 0xFFFFFFFFu)};
        entry.m_uiPriority = 44;
        children.push_back(entry.m_Path);
    }
    d.m_Elements[uiGroup].m_Children = children;
    Text(d, (scene + "\\DD_STRING_OPT" + pcShown).c_str(), 460, fY - 8, "ON").m_uiPriority = 49;
    // The tick's frame, then the tick inside it.
    Add(d, (scene + "\\DD_TICKBOX_OPT" + pcShown).c_str(), "QUAD", 606, fY - 8, 16, 16, 0xFF8094A8u).m_uiPriority = 49;
    Add(d, (scene + "\\DD_TICKHOLE_OPT" + pcShown).c_str(), "QUAD", 608, fY - 6, 12, 12, 0xFF101820u).m_uiPriority = 48;
    OvUiScreenElement& tick = Add(d, (scene + "\\DD_TICK_OPT" + pcShown).c_str(), "QUAD", 610, fY - 4, 8, 8,
                                  0xFFFFFFFFu);
    tick.m_Labels = {OvUiLabel("OFF", 0, 0x00FFFFFFu), OvUiLabel("ON", 1, 0xFFF0F0F0u)};
    tick.m_uiPriority = 47;
    Add(d, (scene + "\\DD_ARROWDOWN_OPT" + pcShown + "_ANIMS").c_str(), "QUAD", 636, fY - 5, 10, 8, 0xFFC0C0C0u)
        .m_uiPriority = 49;
    Add(d, (scene + "\\DD_ARROWUP_OPT" + pcShown + "_ANIMS").c_str(), "QUAD", 636, fY - 11, 10, 4, 0xFFC0C0C0u)
        .m_uiPriority = 49;
}

// A bar's lights at a level label: lit from the left end, level / iSteps of the way.
OvUiScreenLabel BarLevel(uint32_t uiLevel, uint32_t uiSteps, uint32_t uiColour)
{
    OvUiScreenLabel label = OvUiLabel(std::to_string(uiLevel).c_str(), uiLevel, uiColour);
    label.m_fScaleX = float(uiLevel) / float(uiSteps);
    return label;
}

// Every element that no group holds is a root.
void AddRoots(OvUiScreenDesc& d)
{
    for (const OvUiScreenElement& r : d.m_Elements)
    {
        bool bHeld = false;
        for (const OvUiScreenElement& g : d.m_Elements)
            for (const std::string& child : g.m_Children)
                bHeld = bHeld || child == r.m_Path;
        if (!bHeld)
            d.m_Roots.push_back(r.m_Path);
    }
}

// A drop-down's hover flash: in, then a loop. It only times the highlight and
// has no area: the placed strip beside it (<name>_POS) shows the highlight
// where its label puts it, so no flash is drawn away from the hovered box or line.
OvUiScreenElement& DropDownFlash(OvUiScreenDesc& d, const char* pcPath)
{
    OvUiScreenElement& r = Add(d, pcPath, "QUAD", 0, 0, 0, 0, 0xFFFFFFFFu);
    r.m_Labels = {OvUiLabel("HILITE_START", 0, 0x00FFFFFFu), OvUiLabel("HILITE_END", 10, 0x60FFFFFFu),
                  OvUiLabel("LOOP_START", 11, 0x60FFFFFFu), OvUiLabel("LOOP_END", 41, 0x20FFFFFFu)};
    r.m_uiPriority = 46;
    return r;
}
}  // namespace

OvUiScreenDesc OvMakeOptionsScreenDesc()
{
    OvUiScreenDesc d;
    d.m_Scene = "OPTIONS";
    const float afCentres[5][2] = {{248.8f, 176.1f}, {236.8f, 215.7f}, {228.8f, 256.0f}, {276.8f, 295.9f},
                                   {221.7f, 356.2f}};
    const char* const apcEntries[5] = {"OM_CONTROLS", "OM_DISPLAY", "OM_AUDIO", "OM_PROFILES", "OM_BACK"};
    FadeIn(Title(d, "OPTIONS\\SCREENTITLE", 420, 56, "OM_TITLE"), 0xFFFFFFFFu, OV_MENU_TITLE_END);
    FadeIn(Add(d, "OPTIONS\\ANIM_FLASHES", "QUAD", 100, 140, 560, 4, 0xFF80C0FFu));
    // The entries' hit areas all start near x 193: their words start together there.
    const float fEntryX = 196.0f;
    for (int i = 0; i < 5; ++i)
    {
        FadeIn(Add(d, Numbered("OPTIONS\\ANIM_OPT%02d", i + 1).c_str(), "QUAD", 100, afCentres[i][1] - 11.0f, 8, 22,
                   0xFF80C0FFu),
               0xFF80C0FFu);
        // A press flashes the entry yellow; leaving it fades it back.
        OvUiScreenElement& entry = Text(d, Numbered("OPTIONS\\OPT%02d", i + 1).c_str(), fEntryX,
                                        afCentres[i][1] - 8.0f, apcEntries[i]);
        entry.m_Labels = {OvUiLabel("PRESS_START", 0), OvUiLabel("PRESS_MID", 4, 0xFFFFE040u),
                          OvUiLabel("PRESS_END", 8), OvUiLabel("LOOP_START", 9, 0xFFC0E0FFu),
                          OvUiLabel("OFF", 14, 0xFFFFFFFFu)};
    }
    AddHighlight(d, "OPTIONS", afCentres, 5, {{"KEYFRAME_0", 0x00FFFFFFu}, {"OPT01", 0xFFE0C040u},
                                              {"OPT02", 0xFFE0C040u}, {"OPT03", 0xFFE0C040u},
                                              {"OPT04", 0xFFE0C040u}, {"OPT05", 0xFFE04040u}},
                 "KEYFRAME_0");
    for (const OvUiScreenElement& r : d.m_Elements)
        d.m_Roots.push_back(r.m_Path);
    const char* const apcStrings[][2] = {{"OM_TITLE", "OPTIONS"},    {"OM_CONTROLS", "CONTROLS"},
                                         {"OM_DISPLAY", "DISPLAY"},  {"OM_AUDIO", "AUDIO"},
                                         {"OM_PROFILES", "PROFILES"}, {"OM_BACK", "BACK"}};
    for (const auto& s : apcStrings)
        d.m_Strings.emplace_back(s[0], s[1]);
    return d;
}

namespace
{
// The row labels stand on a dark plate from the first row to the back entry,
// up to the controls at x 436: the figure and the room's boxes behind them
// broke the words up.
void AddRowsPlate(OvUiScreenDesc& d, const char* pcPath, float fFirstRowY, float fBackY)
{
    Add(d, pcPath, "QUAD", kRowIntroX, fFirstRowY - 16.0f, 436.0f - kRowIntroX - 6.0f, fBackY - fFirstRowY + 32.0f,
        0xC0101820u)
        .m_uiPriority = kUnderTextPriority;
}
}  // namespace

OvUiScreenDesc OvMakeAudioScreenDesc()
{
    OvUiScreenDesc d;
    d.m_Scene = "AUDIO";
    // The rows of the three bars, the subtitle drop-down and back.
    const float afRows[5][2] = {{260.0f, 177.0f}, {260.0f, 214.8f}, {260.0f, 252.0f}, {260.0f, 287.0f},
                                {221.9f, 355.6f}};
    const char* const apcRows[5] = {"AO_MUSIC", "AO_EFFECTS", "AO_VOICE", "AO_SUBTITLES", "AO_BACK"};
    FadeIn(Title(d, "AUDIO\\SCREENTITLE", 420, 56, "AO_TITLE"), 0xFFFFFFFFu, OV_MENU_TITLE_END);
    FadeIn(Add(d, "AUDIO\\ANIM_FLASHES", "QUAD", 100, 140, 560, 4, 0xFF80C0FFu));
    AddRowsPlate(d, "AUDIO\\ROWS_BACK", afRows[0][1], afRows[4][1]);
    for (int i = 0; i < 5; ++i)
    {
        FadeIn(Add(d, Numbered("AUDIO\\ANIM_OPT%02d", i + 1).c_str(), "QUAD", kRowIntroX, afRows[i][1] - 11.0f, 8,
                   22, 0xFF80C0FFu),
               0xFF80C0FFu);
        Text(d, Numbered("AUDIO\\ROW%02d", i + 1).c_str(), RowLabelX(afRows[i][0], i == 4), afRows[i][1] - 8.0f,
             apcRows[i]);
    }
    for (int i = 0; i < 3; ++i)
    {
        const float fY = afRows[i][1];
        OvUiScreenElement& frame =
            Add(d, Numbered("AUDIO\\SETTINGSBAR_OPT%02d_ANIMS", i + 1).c_str(), "QUAD", 460, fY - 8, 178, 16,
                0xFF203040u);
        FadeIn(frame, 0xFF203040u);
        frame.m_uiPriority = 50;
        // None lit at "0", all at "5", drawn over the frame.
        OvUiScreenElement& lights = Add(d, Numbered("AUDIO\\SETTINGSBAR_OPT%02d_LIGHTSON", i + 1).c_str(), "QUAD",
                                        462, fY - 6, 174, 12, 0xFF80C0FFu);
        lights.m_Labels = {BarLevel(0, 5, 0xFF80C0FFu), BarLevel(5, 5, 0xFF80C0FFu)};
        lights.m_uiPriority = 48;
        HoverLabels(Add(d, Numbered("AUDIO\\SBAR_ARROWL_OPT%02d_ANIMS", i + 1).c_str(), "QUAD", 441, fY - 8, 14, 16,
                        0xFFC0C0C0u),
                    0xFFC0C0C0u);
        HoverLabels(Add(d, Numbered("AUDIO\\SBAR_ARROWR_OPT%02d_ANIMS", i + 1).c_str(), "QUAD", 645, fY - 8, 14, 16,
                        0xFFC0C0C0u),
                    0xFFC0C0C0u);
    }
    FadeIn(Add(d, "AUDIO\\DROPDOWN_OPT04_ANIMS", "QUAD", 440, 272, 4, 30, 0xFF80C0FFu), 0xFF80C0FFu);
    AddDropDown(d, "AUDIO", "04", "04", 287.0f);
    DropDownFlash(d, "AUDIO\\DROPBOX_HILITE");
    Add(d, "AUDIO\\DROPBOX_HILITE_POS", "QUAD", 0, 0, 220, 30, 0x40FFFFFFu)
        .m_Labels.push_back(PlacedLabel("OPT04", 0, 439, 272, 0x40FFFFFFu));
    DropDownFlash(d, "AUDIO\\DDHILITE04");
    OvUiScreenElement& entryPos = Add(d, "AUDIO\\DDHILITE04_POS", "QUAD", 0, 0, 214, 24, 0x40FFFFFFu);
    // On the lines, which hang below the box.
    const float fSubtitlesTop = 287.0f + OV_FRONT_END_LIST_DROP - 0.5f * OV_FRONT_END_LIST_PITCH;
    entryPos.m_Labels = {PlacedLabel("OPT01", 0, 442, fSubtitlesTop, 0x40FFFFFFu),
                         PlacedLabel("OPT02", 1, 442, fSubtitlesTop + OV_FRONT_END_LIST_PITCH, 0x40FFFFFFu)};
    entryPos.m_uiPriority = 45;
    AddHighlight(d, "AUDIO", afRows, 5, {{"KEYFRAME_0", 0x00FFFFFFu}, {"OPT05", 0xFFE04040u}}, "KEYFRAME_0");
    AddRoots(d);
    const char* const apcStrings[][2] = {{"AO_TITLE", "AUDIO"},      {"AO_MUSIC", "MUSIC"}, {"AO_EFFECTS", "EFFECTS"},
                                         {"AO_VOICE", "VOICE"},      {"AO_SUBTITLES", "SUBTITLES"},
                                         {"AO_BACK", "BACK"},        {"ON", "ON"},          {"OFF", "OFF"}};
    for (const auto& s : apcStrings)
        d.m_Strings.emplace_back(s[0], s[1]);
    return d;
}

OvUiScreenDesc OvMakeControlsScreenDesc()
{
    OvUiScreenDesc d;
    d.m_Scene = "CONTROLS";
    // The rows of invert Y, invert X, sensitivity, tutorials and back.
    const float afRows[5][2] = {{260.0f, 316.7f}, {260.0f, 354.5f}, {260.0f, 391.7f}, {260.0f, 426.7f},
                                {221.9f, 498.0f}};
    const char* const apcRows[5] = {"CO_INVERT_Y", "CO_INVERT_X", "CO_SENSITIVITY", "CO_TUTORIALS", "CO_BACK"};
    FadeIn(Title(d, "CONTROLS\\SCREENTITLE", 420, 56, "CO_TITLE"), 0xFFFFFFFFu, OV_MENU_TITLE_END);
    // Above the control list, which starts at 100.
    FadeIn(Add(d, "CONTROLS\\ANIM_FLASHES", "QUAD", 100, 94, 560, 4, 0xFF80C0FFu));
    // Drawn first: over the descriptions it dimmed them.
    OvUiScreenElement& info = Add(d, "CONTROLS\\CONTROL_INFO", "QUAD", 160, 100, 680, 170, 0x80203040u);
    FadeIn(info, 0x80203040u);
    info.m_uiPriority = kUnderTextPriority;
    const char* const apcDescriptions[7] = {"LOOK", "MOVE", "INTERACT", "INVENTORY", "PAUSE", "COLLECTIBLES",
                                            "DIALOGUE"};
    for (int i = 0; i < 7; ++i)
        Text(d, (std::string("CONTROLS\\STRING_") + apcDescriptions[i] + "_CONTROLS").c_str(), 180,
             106.0f + 22.0f * float(i), "NULL");
    const char* const apcIntros[4] = {"01", "02", "03", "04"};
    AddRowsPlate(d, "CONTROLS\\ROWS_BACK", afRows[0][1], afRows[4][1]);
    for (int i = 0; i < 4; ++i)
        FadeIn(Add(d, (std::string("CONTROLS\\ANIM_OPT") + apcIntros[i]).c_str(), "QUAD", kRowIntroX,
                   afRows[i][1] - 11.0f, 8, 22, 0xFF80C0FFu),
               0xFF80C0FFu);
    for (int i = 0; i < 5; ++i)
        Text(d, Numbered("CONTROLS\\ROW%02d", i + 1).c_str(), RowLabelX(afRows[i][0], i == 4), afRows[i][1] - 8.0f,
             apcRows[i]);
    // The back entry is its own intro and the press of control 16.
    OvUiScreenElement& back = Add(d, "CONTROLS\\ANIM_OPT08", "QUAD", kRowIntroX, 487, 8, 22, 0xFF80C0FFu);
    FadeIn(back, 0xFF80C0FFu);
    back.m_Labels.push_back(OvUiLabel("PRESS_START", 21, 0xFF80C0FFu));
    back.m_Labels.push_back(OvUiLabel("PRESS_END", 25, 0xFFFFE040u));
    // Each drop-down's intro mark stands at the left of its box.
    for (const auto& [pcIntro, iRow] : {std::pair{"CONTROLS\\DROPDOWN_OPT01_ANIMS", 0},
                                        std::pair{"CONTROLS\\DROPDOWN_OPT02_ANIMS", 1},
                                        std::pair{"CONTROLS\\DROPDOWN_OPT04_ANIMS", 3}})
        FadeIn(Add(d, pcIntro, "QUAD", 436, afRows[iRow][1] - 13.5f, 4, 27, 0xFF80C0FFu), 0xFF80C0FFu);
    AddDropDown(d, "CONTROLS", "01", "01", afRows[0][1]);
    AddDropDown(d, "CONTROLS", "02", "02", afRows[1][1]);
    AddDropDown(d, "CONTROLS", "03", "04", afRows[3][1]);
    const float fBarY = afRows[2][1];
    FadeIn(Add(d, "CONTROLS\\SETTINGSBAR_OPT03_ANIMS", "QUAD", 460, fBarY - 8, 178, 16, 0xFF203040u), 0xFF203040u);
    OvUiScreenElement& lights =
        Add(d, "CONTROLS\\SETTINGSBAR_OPT03_LIGHTSON", "QUAD", 462, fBarY - 6, 174, 12, 0xFF80C0FFu);
    for (uint32_t i = 0; i <= 5; ++i)
        lights.m_Labels.push_back(BarLevel(i, 5, 0xFF80C0FFu));
    lights.m_uiPriority = 48;
    HoverLabels(Add(d, "CONTROLS\\SBAR_ARROWL_OPT03_ANIMS", "QUAD", 440, fBarY - 8, 14, 16, 0xFFC0C0C0u),
                0xFFC0C0C0u);
    HoverLabels(Add(d, "CONTROLS\\SBAR_ARROWR_OPT03_ANIMS", "QUAD", 644, fBarY - 8, 14, 16, 0xFFC0C0C0u),
                0xFFC0C0C0u);
    DropDownFlash(d, "CONTROLS\\DROPBOX_HILITE");
    OvUiScreenElement& boxPos = Add(d, "CONTROLS\\DROPBOX_HILITE_POS", "QUAD", 0, 0, 220, 30, 0x40FFFFFFu);
    boxPos.m_Labels = {PlacedLabel("OPT01", 0, 439, afRows[0][1] - 15, 0x40FFFFFFu),
                       PlacedLabel("OPT04", 1, 439, afRows[1][1] - 15, 0x40FFFFFFu),
                       PlacedLabel("OPT05", 2, 439, afRows[3][1] - 15, 0x40FFFFFFu)};
    const int aiLineRows[3] = {0, 1, 3};
    for (int i = 0; i < 3; ++i)
    {
        const std::string number = Numbered("%02d", i == 2 ? 4 : i + 1);
        DropDownFlash(d, ("CONTROLS\\DDHILITE" + number).c_str());
        // On the lines, which hang below the box.
        const float fTop = afRows[aiLineRows[i]][1] + OV_FRONT_END_LIST_DROP - 0.5f * OV_FRONT_END_LIST_PITCH;
        OvUiScreenElement& pos = Add(d, ("CONTROLS\\DDHILITE" + number + "_POS").c_str(), "QUAD", 0, 0, 214, 24,
                                     0x40FFFFFFu);
        pos.m_Labels = {PlacedLabel("OPT01", 0, 442, fTop, 0x40FFFFFFu),
                        PlacedLabel("OPT02", 1, 442, fTop + OV_FRONT_END_LIST_PITCH, 0x40FFFFFFu)};
        pos.m_uiPriority = 45;
    }
    AddHighlight(d, "CONTROLS", afRows, 5, {{"KEYFRAME_0", 0x00FFFFFFu}, {"OPT05", 0xFFE04040u}}, "KEYFRAME_0");
    AddRoots(d);
    const char* const apcStrings[][2] = {
        {"CO_TITLE", "CONTROLS"},
        {"CO_INVERT_Y", "INVERT Y"},
        {"CO_INVERT_X", "INVERT X"},
        {"CO_SENSITIVITY", "SENSITIVITY"},
        {"CO_TUTORIALS", "TUTORIALS"},
        {"CO_BACK", "BACK"},
        {"ON", "ON"},
        {"OFF", "OFF"},
        {"NULL", " "},
        // Every key the game takes for the action, as the README's table has them.
        {"MAC_LOOK", "LOOK: MOVE THE MOUSE"},
        {"MAC_MOVE", "MOVE: W A S D OR THE ARROW KEYS"},
        {"MAC_INTERACT", "INTERACT: Q OR LEFT BUTTON"},
        {"MAC_INVENTORY", "ITEM WHEEL: I OR SPACE"},
        {"MAC_PAUSE", "PAUSE: ESCAPE"},
        {"MAC_COLLECTIBLES", "COLLECTIBLES: RETURN"},
        {"MAC_DIALOGUE", "DIALOGUE: 1 TO 4, E SKIPS A LINE"}};
    for (const auto& str : apcStrings)
        d.m_Strings.emplace_back(str[0], str[1]);
    return d;
}

namespace
{
// A drop-down of the display options: a group on scene\DROPDOWN_OPT<nn> whose
// "OFF" and "ON" frames (31, 32) close and open its face, the list's panel,
// four lines each on its own plate, and two arrows together; a press (0 to 4)
// leaves the list hidden. The list hangs below the head, which stays in view
// with the value it holds: a list laid over its own head read, with one line,
// as the head lit up rather than as a list. A line without an entry has its
// plate hidden by the screen; the panel under the first line always reaches
// past the next row's box, so a one-line list hides that row whole rather than
// cutting its value in two.
void AddListDropDown(OvUiScreenDesc& d, const char* pcNumber, float fY, const char* const* ppcLines)
{
    const std::string scene = "DISPLAY\\";
    const std::string number = pcNumber;
    const uint32_t uiClear = 0x00FFFFFFu;
    // Lighter than the head's face: the open list stands apart from it.
    const uint32_t uiListPlate = 0xFF34587Cu;
    // By index: adding the parts below grows the element list and moves it.
    const size_t uiGroup = d.m_Elements.size();
    Add(d, (scene + "DROPDOWN_OPT" + number).c_str(), "GROP", 0, 0, 0, 0).m_Labels = {
        OvUiLabel("PRESS_START", 0), OvUiLabel("PRESS_END", 4), OvUiLabel("OFF", 31), OvUiLabel("ON", 32)};
    OvUiScreenElement& face = Add(d, (scene + "DD_FACE_OPT" + number).c_str(), "QUAD", 441, fY - 13.5f, 214, 27,
                                  0xFF203040u);
    face.m_Labels = {OvUiLabel("PRESS_START", 0, 0xFF203040u), OvUiLabel("PRESS_END", 4, 0xFF405870u),
                     OvUiLabel("OFF", 31, 0xFF203040u), OvUiLabel("ON", 32, 0xFF304860u)};
    face.m_uiPriority = 62;
    d.m_Elements[uiGroup].m_Children.push_back(face.m_Path);
    const float fListTop = fY + OV_FRONT_END_LIST_DROP - 0.5f * OV_FRONT_END_LIST_PITCH;
    OvUiScreenElement& panel = Add(d, (scene + "DD_LIST_OPT" + number).c_str(), "QUAD", 441, fListTop, 214,
                                   OV_DISPLAY_LIST_PANEL, uiListPlate);
    panel.m_Labels = {OvUiLabel("PRESS_START", 0, uiClear), OvUiLabel("PRESS_END", 4, uiClear),
                      OvUiLabel("OFF", 31, uiClear), OvUiLabel("ON", 32, uiListPlate)};
    panel.m_uiPriority = 58;
    d.m_Elements[uiGroup].m_Children.push_back(panel.m_Path);
    for (int i = 0; i < 4; ++i)
    {
        const float fLine = fY + OV_FRONT_END_LIST_DROP + OV_FRONT_END_LIST_PITCH * float(i);
        OvUiScreenElement& plate = Add(d, (scene + Numbered("DD_LIST%02dL_OPT", i + 1) + number).c_str(), "QUAD",
                                       441, fLine - 0.5f * OV_FRONT_END_LIST_PITCH, 214, OV_FRONT_END_LIST_PITCH,
                                       uiListPlate);
        plate.m_Labels = {OvUiLabel("PRESS_START", 0, uiClear), OvUiLabel("PRESS_END", 4, uiClear),
                          OvUiLabel("OFF", 31, uiClear), OvUiLabel("ON", 32, uiListPlate)};
        plate.m_uiPriority = 58;
        d.m_Elements[uiGroup].m_Children.push_back(plate.m_Path);
        OvUiScreenElement& line = Text(d, (scene + Numbered("DD_STRING%02dL_OPT", i + 1) + number).c_str(), 460,
                                       fLine - 8.0f, ppcLines ? ppcLines[i] : "");
        line.m_Labels = {OvUiLabel("PRESS_START", 0, uiClear), OvUiLabel("PRESS_END", 4, uiClear),
                         OvUiLabel("OFF", 31, uiClear), OvUiLabel("ON", 32, 0xFFFFFFFFu)};
        line.m_uiPriority = 52;
        d.m_Elements[uiGroup].m_Children.push_back(line.m_Path);
    }
}
}  // namespace

OvUiScreenDesc OvMakeDisplayScreenDesc()
{
    OvUiScreenDesc d;
    d.m_Scene = "DISPLAY";
    // Resolution and quality on the left, the two held bars and drop-downs on
    // the right; defaults and back below.
    const float afLeft[2] = {176.3f, 212.0f};
    const float afRight[4] = {176.3f, 212.0f, 248.0f, 284.0f};
    const char* const apcRows[6][2] = {{"01", "DO_RESOLUTION"}, {"02", "DO_BRIGHTNESS"}, {"03", "DO_CONTRAST"},
                                       {"04", "DO_QUALITY"},    {"05", "DO_SHADOWS"},    {"06", "DO_EFFECTS"}};
    // Each label stands 20 pixels right of its intro bar: a bar touching the
    // first letter read as part of the word. The right column's labels end
    // before the bars' left arrows at x 861.
    const float afRowXY[6][2] = {{180, afLeft[0]},  {714, afRight[0]}, {714, afRight[1]},
                                 {180, afLeft[1]},  {714, afRight[2]}, {714, afRight[3]}};
    FadeIn(Title(d, "DISPLAY\\SCREENTITLE", 420, 56, "DO_TITLE"), 0xFFFFFFFFu, OV_MENU_TITLE_END);
    FadeIn(Add(d, "DISPLAY\\ANIM_FLASHES", "QUAD", 100, 140, 960, 4, 0xFF80C0FFu));
    // The rows stand on a dark panel: the room's boxes behind showed through
    // the right column's words. Drawn first, under everything of the screen.
    Add(d, "DISPLAY\\ROWS_BACK", "QUAD", 160, 150, 940, 180, 0xC0101820u).m_uiPriority = kUnderTextPriority;
    for (int i = 0; i < 6; ++i)
    {
        FadeIn(Add(d, (std::string("DISPLAY\\ANIM_OPT") + apcRows[i][0]).c_str(), "QUAD", afRowXY[i][0] - 20.0f,
                   afRowXY[i][1] - 11.0f, 8, 22, 0xFF80C0FFu),
               0xFF80C0FFu);
        Text(d, (std::string("DISPLAY\\ROW") + apcRows[i][0]).c_str(), afRowXY[i][0], afRowXY[i][1] - 8.0f,
             apcRows[i][1]);
    }
    // Defaults and back: each its intro and its pressable text.
    const float afEntries[2][2] = {{244.8f, 254.8f}, {222.8f, 308.2f}};
    const char* const apcEntries[2] = {"DO_DEFAULTS", "DO_BACK"};
    for (int i = 0; i < 2; ++i)
    {
        FadeIn(Add(d, Numbered("DISPLAY\\ANIM_OPT%02d", 7 + i).c_str(), "QUAD", 100, afEntries[i][1] - 11.0f, 8, 22,
                   0xFF80C0FFu),
               0xFF80C0FFu);
        OvUiScreenElement& entry = Text(d, Numbered("DISPLAY\\OPT%02d", 7 + i).c_str(), afEntries[i][0] - 40.0f,
                                        afEntries[i][1] - 8.0f, apcEntries[i]);
        entry.m_Labels = {OvUiLabel("PRESS_START", 0), OvUiLabel("PRESS_END", 8, 0xFFFFE040u)};
    }
    for (const char* pcNumber : {"01", "04"})
        FadeIn(Add(d, (std::string("DISPLAY\\DROPDOWN_OPT") + pcNumber + "_ANIMS").c_str(), "QUAD", 436,
                   (pcNumber[1] == '1' ? afLeft[0] : afLeft[1]) - 13.5f, 4, 27, 0xFF80C0FFu),
               0xFF80C0FFu);
    for (const char* pcNumber : {"05", "06"})
        FadeIn(Add(d, (std::string("DISPLAY\\DROPDOWN_OPT") + pcNumber + "_ANIMS").c_str(), "QUAD", 856,
                   (pcNumber[1] == '5' ? afRight[2] : afRight[3]) - 13.5f, 4, 27, 0xFF80C0FFu),
               0xFF80C0FFu);

    // The resolution list: lines filled in by the screen, two scroll arrows.
    AddListDropDown(d, "01", afLeft[0], nullptr);
    const uint32_t uiArrow = 0xFFC0C0C0u, uiClear = 0x00FFFFFFu;
    const std::string groupPath = "DISPLAY\\DROPDOWN_OPT01";
    // The scroll arrows stand at the right end of the list's first and last
    // lines, and drop with them.
    for (const auto& [pcArrow, fY] : {std::pair{"DISPLAY\\DD_ARROWDOWN_OPT01_ANIMS", 175.2f + OV_FRONT_END_LIST_DROP},
                                      std::pair{"DISPLAY\\DD_ARROWUP_OPT01_ANIMS", 240.3f + OV_FRONT_END_LIST_DROP}})
    {
        OvUiScreenElement& arrow = Add(d, pcArrow, "QUAD", 631.4f, fY - 7.5f, 20, 15, uiArrow);
        arrow.m_Labels = {OvUiLabel("PRESS_START", 0, uiClear),  OvUiLabel("PRESS_END", 4, 0xFFFFE040u),
                          OvUiLabel("HILITE_START", 5, uiArrow), OvUiLabel("HILITE_END", 10, 0xFFFFFFFFu),
                          OvUiLabel("LOOP_START", 11, 0xFFFFFFFFu), OvUiLabel("LOOP_END", 30, uiArrow),
                          OvUiLabel("OFF", 31, uiClear),         OvUiLabel("ON", 32, uiArrow)};
        arrow.m_uiPriority = 50;
        for (OvUiScreenElement& r : d.m_Elements)
            if (r.m_Path == groupPath)
                r.m_Children.push_back(arrow.m_Path);
    }
    Text(d, "DISPLAY\\DD_STRING_OPT01", 460, afLeft[0] - 8.0f, "").m_uiPriority = 60;
    // The quality list, its shown level and the two arrows it hides.
    const char* const apcLevels[4] = {"LOW", "MEDIUM", "HIGH", "VERY_HIGH"};
    AddListDropDown(d, "04", afLeft[1], apcLevels);
    Text(d, "DISPLAY\\DD_STRING_OPT04", 460, afLeft[1] - 8.0f, "MEDIUM").m_uiPriority = 60;
    Add(d, "DISPLAY\\DD_ARROWDOWN_OPT04_ANIMS", "QUAD", 636, afLeft[1] - 1.0f, 10, 6, uiArrow).m_uiPriority = 59;
    Add(d, "DISPLAY\\DD_ARROWUP_OPT04_ANIMS", "QUAD", 636, afLeft[1] - 7.0f, 10, 4, uiArrow).m_uiPriority = 59;

    // The brightness and contrast bars, each between its two arrows, and the
    // held drop-downs on the right.
    for (int i = 0; i < 2; ++i)
    {
        const float fY = afRight[i];
        const std::string number = Numbered("%02d", i + 2);
        OvUiScreenElement& frame = Add(d, ("DISPLAY\\SETTINGSBAR_OPT" + number + "_ANIMS").c_str(), "QUAD", 880,
                                       fY - 8, 178, 16, 0xFF203040u);
        FadeIn(frame, 0xFF203040u);
        frame.m_uiPriority = 62;
        OvUiScreenElement& lights =
            Add(d, ("DISPLAY\\SETTINGSBAR_OPT" + number + "_LIGHTSON").c_str(), "QUAD", 882, fY - 6, 174, 12,
                0xFF80C0FFu);
        for (uint32_t v = 0; v <= 5; ++v)
            lights.m_Labels.push_back(BarLevel(v, 5, 0xFF80C0FFu));
        lights.m_uiPriority = 60;
        for (const auto& [pcSide, fX] : {std::pair{"L", 861.0f}, std::pair{"R", 1062.0f}})
        {
            OvUiScreenElement& arrow = Add(d, ("DISPLAY\\SBAR_ARROW" + std::string(pcSide) + "_OPT" + number +
                                               "_ANIMS").c_str(), "QUAD", fX, fY - 8, 14, 16, uiArrow);
            HoverLabels(arrow, uiArrow);
            arrow.m_uiPriority = 60;
        }
    }
    for (int i = 0; i < 2; ++i)
    {
        const float fY = afRight[2 + i];
        const std::string number = Numbered("%02d", i + 5);
        OvUiScreenElement& box = Add(d, ("DISPLAY\\DROPDOWN_OPT" + number).c_str(), "QUAD", 861, fY - 13.5f, 214,
                                     27, 0xFF203040u);
        box.m_Labels = {OvUiLabel("OFF", 31, 0xFF203040u), OvUiLabel("ON", 32, 0xFF304860u)};
        box.m_uiPriority = 62;
        Text(d, ("DISPLAY\\DD_STRING_OPT" + number).c_str(), 880, fY - 8.0f, "OFF").m_uiPriority = 60;
    }

    // Highlights: the drop-down heads, the lines of each list, defaults and back.
    DropDownFlash(d, "DISPLAY\\DROPBOX_HILITE");
    OvUiScreenElement& boxPos = Add(d, "DISPLAY\\DROPBOX_HILITE_POS", "QUAD", 0, 0, 220, 30, 0x40FFFFFFu);
    boxPos.m_Labels = {PlacedLabel("OPT01", 0, 438, afLeft[0] - 15, 0x40FFFFFFu),
                       PlacedLabel("OPT04", 1, 438, afLeft[1] - 15, 0x40FFFFFFu),
                       PlacedLabel("OPT05", 2, 858, afRight[2] - 15, 0x40FFFFFFu),
                       PlacedLabel("OPT06", 3, 858, afRight[3] - 15, 0x40FFFFFFu)};
    boxPos.m_uiPriority = 61;
    const std::pair<const char*, float> aLineLists[4] = {{"01", afLeft[0]}, {"04", afLeft[1]}, {"05", afRight[2]},
                                                         {"06", afRight[3]}};
    for (const auto& [pcNumber, fY] : aLineLists)
    {
        const float fX = fY == afLeft[0] || fY == afLeft[1] ? 441.0f : 861.0f;
        DropDownFlash(d, (std::string("DISPLAY\\DDHILITE") + pcNumber).c_str());
        OvUiScreenElement& pos = Add(d, (std::string("DISPLAY\\DDHILITE") + pcNumber + "_POS").c_str(), "QUAD", 0, 0,
                                     214, 24, 0x40FFFFFFu);
        // On the lines, which hang below the head.
        const float fFirstTop = fY + OV_FRONT_END_LIST_DROP - 0.5f * OV_FRONT_END_LIST_PITCH;
        pos.m_Labels.push_back(PlacedLabel("HILITE_START", 0, fX, fFirstTop, 0x00FFFFFFu));
        for (int k = 0; k < 4; ++k)
            pos.m_Labels.push_back(PlacedLabel(Numbered("OPT%02d", k + 1), uint32_t(k + 1), fX,
                                               fFirstTop + OV_FRONT_END_LIST_PITCH * float(k), 0x40FFFFFFu));
        pos.m_uiPriority = 56;
    }
    float afCentres[8][2] = {};
    afCentres[6][0] = afEntries[0][0];
    afCentres[6][1] = afEntries[0][1];
    afCentres[7][0] = afEntries[1][0];
    afCentres[7][1] = afEntries[1][1];
    AddHighlight(d, "DISPLAY", afCentres, 8, {{"KEYFRAME_0", 0x00FFFFFFu}, {"OPT07", 0xFFE0C040u},
                                              {"OPT08", 0xFFE04040u}}, "KEYFRAME_0");
    AddRoots(d);
    const char* const apcStrings[][2] = {
        {"DO_TITLE", "DISPLAY"},     {"DO_RESOLUTION", "RESOLUTION"}, {"DO_QUALITY", "QUALITY"},
        {"DO_BRIGHTNESS", "BRIGHTNESS"}, {"DO_CONTRAST", "CONTRAST"}, {"DO_SHADOWS", "SHADOWS"},
        {"DO_EFFECTS", "EFFECTS"},   {"DO_DEFAULTS", "DEFAULTS"},     {"DO_BACK", "BACK"},
        {"OFF", "OFF"},              {"LOW", "LOW"},                  {"MEDIUM", "MEDIUM"},
        {"HIGH", "HIGH"},            {"VERY_HIGH", "VERY HIGH"}};
    for (const auto& str : apcStrings)
        d.m_Strings.emplace_back(str[0], str[1]);
    return d;
}
