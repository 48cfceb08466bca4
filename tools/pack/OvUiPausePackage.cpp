/*
 * Describes the pause screen by filling one OvUiScreenDesc with elements, roots and strings. Most
 * parts are built as local values, given their labels and then handed to the add lambda, which
 * lists them both as an element and as a root. Parts drawn through a parent group are named in its
 * children and go into the element list only. The four entries take their place, key and text from
 * parallel tables, which also position the markers and the highlight.
 */
#include "tools/pack/OvUiPausePackage.h"

namespace
{
// A centre with half extents. The first entry's 235.9, 176.9, 45, 11 covers x 190.9 to 280.9 and y
// 165.9 to 187.9.
struct Rect
{
    float m_fX, m_fY, m_fHalfWidth, m_fHalfHeight;
};
// The entries' hit rectangles the screen tests the pointer against.
constexpr Rect kEntries[4] = {{235.9f, 176.9f, 45.0f, 11.0f},
                              {271.8f, 215.9f, 80.0f, 11.0f},
                              {249.8f, 256.2f, 57.0f, 11.0f},
                              {249.8f, 297.8f, 57.0f, 11.0f}};
// kEntries, kEntryKeys and kEntryTexts share one index, so a change of order must be made in all
// three.
const char* const kEntryKeys[4] = {"RESUME", "COLLECTIONS", "QUIT_TO_MENU", "EXIT_GAME"};
// Upper case, as every menu of the game writes its entries.
const char* const kEntryTexts[4] = {"RESUME", "COLLECTIONS", "QUIT TO MENU", "EXIT GAME"};

// Appends to the labels already there instead of replacing them. The element starts at alpha 0.
void AddOpenLabels(OvUiScreenElement& rElement)
{
    rElement.m_Labels.push_back(OvUiLabel("ANIMIN_START", OV_PAUSE_FLASH_START, 0x00FFFFFFu));
    rElement.m_Labels.push_back(OvUiLabel("ANIMIN_END", OV_PAUSE_FLASH_END));
}
}  // namespace

OvUiScreenDesc OvMakePauseScreenDesc(const std::vector<std::pair<std::string, std::string>>& strings)
{
    OvUiScreenDesc d;
    d.m_Scene = "PAUSED";
    const auto path = [](const std::string& name) { return "PAUSED\\" + name; };
    // The path is copied into the roots before the element is moved away. Labels, children and
    // fonts must be set before the call, as later changes to the caller's copy do not reach the
    // description.
    const auto add = [&](OvUiScreenElement element) {
        d.m_Roots.push_back(element.m_Path);
        d.m_Elements.push_back(std::move(element));
    };

    OvUiScreenElement background = OvUiQuad(path("BACKGROUND"), 0.0f, 0.0f, OV_PAUSE_BACKGROUND_WIDTH, 720.0f,
                                        OV_PAUSE_BACKGROUND_COLOUR, 95);
    background.m_Labels = {OvUiLabel("ANIMIN_START", 0, 0x00FFFFFFu), OvUiLabel("ANIMIN_END", OV_PAUSE_BACKGROUND_END),
                           OvUiLabel("FULLFADE", OV_PAUSE_BACKGROUND_FADE, 0xFF000000u)};
    add(background);

    OvUiScreenElement flashes = OvUiQuad(path("ANIM_FLASHES"), 120.0f, 140.0f, 400.0f, 3.0f, 0xFFFFFFFFu, 70);
    AddOpenLabels(flashes);
    add(flashes);
    OvUiScreenElement title = OvUiText(path("SCREENTITLE"), 180.0f, 90.0f, 300.0f, "PAUSED_TITLE", 30);
    title.m_uiFont = OV_UI_SCREEN_TITLE_FONT;
    AddOpenLabels(title);
    add(title);
    for (int32_t i = 0; i < 4; ++i)
    {
        const std::string number = "0" + std::to_string(i + 1);
        const Rect& r = kEntries[i];
        // A 6 pixel square level with the entry's centre; for the first entry it lies at (176.9,
        // 173.9), which leaves 8 pixels before the text.
        OvUiScreenElement marker =
            OvUiQuad(path("ANIM_OPT" + number), r.m_fX - r.m_fHalfWidth - 14.0f, r.m_fY - 3.0f, 6.0f, 6.0f, 0xFFC0C0C0u, 40);
        AddOpenLabels(marker);
        add(marker);
        add(OvUiText(path("OPT" + number), r.m_fX - r.m_fHalfWidth, r.m_fY - r.m_fHalfHeight, 2.0f * r.m_fHalfWidth,
                 kEntryKeys[i], 30));
    }

    // It sits at the origin because its parent group supplies the position. Priority 35 puts it
    // over the markers (40) and under the entry texts (30).
    OvUiScreenElement hilite = OvUiQuad(path("HILITE"), 0.0f, 0.0f, 10.0f, 22.0f, 0xFFFFD040u, 35);
    hilite.m_Labels = {OvUiLabel("HILITE_START", 0, 0x40FFFFFFu), OvUiLabel("HILITE_END", 5),
                       OvUiLabel("HILITELOOP_START", 10), OvUiLabel("HILITELOOP_END", 20, 0xA0FFFFFFu)};
    OvUiScreenElement status = OvUiElement(path("HILITE_STATUS").c_str(), "GROP");
    OvUiScreenElement pos = OvUiElement(path("HILITE_POS").c_str(), "GROP");
    for (int32_t i = 0; i < 4; ++i)
    {
        const std::string label = "OPT0" + std::to_string(i + 1);
        // Both groups have one frame per entry, 0 to 3, under the same label names; only the
        // position group's labels carry a place.
        status.m_Labels.push_back(OvUiLabel(label.c_str(), uint32_t(i)));
        OvUiScreenLabel place = OvUiLabel(label.c_str(), uint32_t(i));
        place.m_bPlaced = true;
        // The first entry gives (174.9, 165.9). The 22 pixel high highlight then spans the entry's
        // full height and covers its marker.
        place.m_fX = kEntries[i].m_fX - kEntries[i].m_fHalfWidth - 16.0f;
        place.m_fY = kEntries[i].m_fY - 11.0f;
        pos.m_Labels.push_back(place);
    }
    // The marker is drawn where the position group's label puts it, beside the
    // hovered entry.
    pos.m_Children.push_back(hilite.m_Path);
    add(status);
    add(pos);
    // Listed as an element only: it is already a child of the position group and must not become a
    // root too. The move comes last because its path is read above.
    d.m_Elements.push_back(std::move(hilite));

    OvUiScreenElement objectives = OvUiElement(path("OBJECTIVES").c_str(), "GROP");
    AddOpenLabels(objectives);
    // Only the overall text belongs to this group; the five lines and their ticks are roots of
    // their own.
    objectives.m_Children.push_back(path("OBJECTIVES_OVERALL"));
    add(objectives);
    d.m_Elements.push_back(OvUiText(path("OBJECTIVES_OVERALL"), 180.0f, 380.0f, 360.0f, "", 30));
    for (int32_t i = 0; i < 5; ++i)
    {
        const std::string number = "0" + std::to_string(i + 1);
        // The lines start at y 420, 456, 492, 528 and 564. Each tick ends at x 196, 10 pixels
        // before its text.
        const float fY = 420.0f + 36.0f * float(i);
        OvUiScreenElement line = OvUiText(path("OBJECTIVE" + number), 206.0f, fY, 340.0f, "", 30);
        line.m_Labels = {OvUiLabel("OPEN", 0), OvUiLabel("CLOSED", 5, 0xFF808080u)};
        add(line);
        OvUiScreenElement tick = OvUiQuad(path("TICK_OBJ" + number), 180.0f, fY + 4.0f, 16.0f, 16.0f, 0xFF40C040u, 30);
        tick.m_Labels = {OvUiLabel("OFF", 0, 0x00FFFFFFu), OvUiLabel("ON", 5)};
        add(tick);
    }

    OvUiScreenElement logo = OvUiQuad(path("PAUSEOUT_LOGO"), 1000.0f, 600.0f, 200.0f, 60.0f, 0xFF3070C0u, 20);
    logo.m_Labels = {OvUiLabel("ANIMOUT_START", 0, 0x00FFFFFFu), OvUiLabel("ANIMOUT_END", 10)};
    add(logo);

    d.m_Strings = {{"PAUSED_TITLE", "Paused"},
                   {"WARNING", "Warning"},
                   {"ABOUTTOQUIT", "You are about to quit."},
                   {"ARE_YOU_SURE_QUIT", "Unsaved progress since the last checkpoint is lost. Are you sure?"}};
    for (int32_t i = 0; i < 4; ++i)
        d.m_Strings.push_back({kEntryKeys[i], kEntryTexts[i]});
    // The caller's strings come last and are not compared with those above, so a repeated name is
    // listed twice.
    for (const auto& string : strings)
        d.m_Strings.push_back(string);
    return d;
}
