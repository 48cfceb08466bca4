// The demo's screen layouts against the typeface's real metrics: every text
// that stands on a plate, panel, box or disc fits inside it, and the plate
// draws before the text (within a scene the higher priority draws first), so
// it never covers or dims the words it holds.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tools/pack/OvUiFrontEndPackages.h"
#include "tools/pack/OvUiHelpPackage.h"
#include "tools/pack/OvUiHudPackage.h"
#include "tools/pack/OvUiInventoryPackage.h"
#include "tools/pack/OvUiMiniGameCards.h"
#include "tools/pack/OvUiNarrativePackages.h"
#include "tools/pack/OvUiPausePackage.h"
#include "tools/pack/OvUiPopupPackage.h"
#include "tools/pack/OvUiProfileMenuPackage.h"
#include "tools/pack/OvUiScreenPackage.h"

namespace
{
const std::string* StringOf(const OvUiScreenDesc& desc, const std::string& name)
{
    for (const auto& [key, text] : desc.m_Strings)
        if (key == name)
            return &text;
    return nullptr;
}

// Quads that only flash or mark what is hovered, and drop-down lists, which
// open over the rows below them, lie over texts by design; quads moved by
// placed labels do not stand where their rectangle says.
bool IsPlate(const OvUiScreenElement& e)
{
    if (e.m_Kind != "QUAD" || (e.m_uiColour >> 24) == 0)
        return false;
    for (const char* pcOver : {"HILITE", "HILIGHT", "DD_LIST"})
        if (e.m_Path.find(pcOver) != std::string::npos)
            return false;
    for (const OvUiScreenLabel& label : e.m_Labels)
        if (label.m_bPlaced)
            return false;
    return true;
}

// The outermost group holding an element, or the element itself.
std::string TopGroup(const OvUiScreenDesc& desc, std::string path)
{
    std::map<std::string, std::string> parents;
    for (const OvUiScreenElement& e : desc.m_Elements)
        for (const std::string& child : e.m_Children)
            parents[child] = e.m_Path;
    for (auto it = parents.find(path); it != parents.end(); it = parents.find(path))
        path = it->second;
    return path;
}

// Where a text's ink starts when its pen stands at fX: centred and
// right-aligned texts stand about their place.
float InkLeft(const OvUiScreenElement& text, float fX, float fInk)
{
    return text.m_usAlign == 1 ? fX - 0.5f * fInk : (text.m_usAlign == 2 ? fX - fInk : fX);
}

struct Screen
{
    const char* m_pcName;
    OvUiScreenDesc m_Desc;
};

// The layouts of the screens a player reads.
std::vector<Screen> AllScreens()
{
    return {
        {"splash", OvMakeSplashScreenDesc()},       {"logo", OvMakeLogoScreenDesc()},
        {"loading", OvMakeLoadingScreenDesc()},     {"main menu", OvMakeMainMenuScreenDesc()},
        {"episodes", OvMakeEpisodeMenuScreenDesc()}, {"options", OvMakeOptionsScreenDesc()},
        {"audio", OvMakeAudioScreenDesc()},         {"controls", OvMakeControlsScreenDesc()},
        {"display", OvMakeDisplayScreenDesc()},     {"help", OvMakeHelpScreenDesc()},
        {"profiles", OvMakeProfileMenuScreenDesc()}, {"hud", OvMakeHudScreenDesc()},
        {"inventory", OvMakeInventoryScreenDesc(false)}, {"subtitles", OvMakeNarrativeScreenDesc()},
        {"dialogue", OvMakeDialogueScreenDesc({{"CHOICE", "Ask about the wheel"}})},
        {"pause", OvMakePauseScreenDesc()},         {"pop-ups", OvMakePopupScreenDesc()},
    };
}

// Each text of each screen with its string (null when the package lacks it).
template <class Visit>
void ForEachText(Visit visit)
{
    for (const Screen& screen : AllScreens())
        for (const OvUiScreenElement& text : screen.m_Desc.m_Elements)
            if (text.m_Kind == "TEXT")
                visit(screen, text, StringOf(screen.m_Desc, text.m_String));
}
}  // namespace

TEST(UiLayoutFitTest, TextsFitThePlatesTheyStandOnAndDrawAfterThem)
{
    size_t uiChecked = 0;
    ForEachText([&](const Screen& screen, const OvUiScreenElement& text, const std::string* pString) {
        if (!pString || pString->find_first_not_of(' ') == std::string::npos)
            return;
        const float fInk = OvUiScreenTextWidth(text.m_uiFont, *pString);
        const float fLeft = InkLeft(text, text.m_fX, fInk), fRight = fLeft + fInk;
        const float fBottom = text.m_fY + float(OvUiScreenLineHeight(text.m_uiFont)) * 0.75f;
        const std::string textGroup = TopGroup(screen.m_Desc, text.m_Path);
        for (const OvUiScreenElement& plate : screen.m_Desc.m_Elements)
        {
            // A plate holds a text whose first letter's top left lies inside it.
            if (!IsPlate(plate) || fLeft + 1.0f < plate.m_fX || text.m_fY + 1.0f < plate.m_fY ||
                fLeft + 1.0f > plate.m_fX + plate.m_fWidth || text.m_fY + 1.0f > plate.m_fY + plate.m_fHeight)
                continue;
            // An open list's lines hang below its box on the list's own panel,
            // which hides the rows beneath: their plates hold none of its lines.
            if (text.m_Path.find("\\DD_") != std::string::npos && plate.m_Path.find("DD_") == std::string::npos)
                continue;
            // Two pop-ups of one package stand in one place, never shown together.
            const std::string plateGroup = TopGroup(screen.m_Desc, plate.m_Path);
            if (plateGroup != textGroup && plateGroup != plate.m_Path && textGroup != text.m_Path)
                continue;
            ++uiChecked;
            const std::string where = std::string(screen.m_pcName) + ": \"" + *pString + "\" (" + text.m_Path +
                                      ") on " + plate.m_Path;
            EXPECT_GT(plate.m_uiPriority, text.m_uiPriority) << where << " draws over it";
            EXPECT_GE(fLeft, plate.m_fX) << where << " runs past its left edge";
            EXPECT_LE(fRight, plate.m_fX + plate.m_fWidth) << where << " runs past its right edge";
            EXPECT_LE(fBottom, plate.m_fY + plate.m_fHeight) << where << " runs past its bottom";
        }
    });
    EXPECT_GT(uiChecked, 20u) << "the check found the plates";
}

// The UI keeps its proportions in any window: a 4:3 window stretches the 16:9
// layout about its centre line x = 640 by (16/9) / (4/3) and cuts off its sides,
// showing layout x 160 to 1120. Every text, and every plate a text stands on,
// lies inside that band, at its rest place and at each place a label moves it
// to; a plate may instead run to the layout's edge.
TEST(UiLayoutFitTest, TextsAndTheirPlatesStayInsideTheBandA4To3WindowShows)
{
    const float fStretch = (16.0f / 9.0f) / (4.0f / 3.0f);
    const float fLeft = 640.0f - 640.0f / fStretch, fRight = 640.0f + 640.0f / fStretch;
    size_t uiChecked = 0;
    ForEachText([&](const Screen& screen, const OvUiScreenElement& text, const std::string* pString) {
        const float fInk = pString ? OvUiScreenTextWidth(text.m_uiFont, *pString) : 0.0f;
        std::vector<std::pair<float, float>> places = {{text.m_fX, text.m_fY}};
        for (const OvUiScreenLabel& label : text.m_Labels)
            if (label.m_bPlaced)
                places.emplace_back(label.m_fX, label.m_fY);
        for (const auto& [fX, fY] : places)
        {
            ++uiChecked;
            const std::string where = std::string(screen.m_pcName) + ": " + text.m_Path + " at " +
                                      std::to_string(int(fX)) + ", " + std::to_string(int(fY));
            const float fInkLeft = InkLeft(text, fX, fInk);
            EXPECT_GE(fInkLeft, fLeft) << where << " starts left of the band";
            EXPECT_LE(fInkLeft + fInk, fRight) << where << " ends right of it";
            for (const OvUiScreenElement& plate : screen.m_Desc.m_Elements)
                if (IsPlate(plate) && plate.m_fWidth < 1280.0f && fInkLeft + 1.0f >= plate.m_fX &&
                    fY + 1.0f >= plate.m_fY && fInkLeft + 1.0f <= plate.m_fX + plate.m_fWidth &&
                    fY + 1.0f <= plate.m_fY + plate.m_fHeight)
                {
                    // A panel that runs to the layout's edge runs to the window's edge in any window.
                    EXPECT_TRUE(plate.m_fX >= fLeft || plate.m_fX <= 0.0f)
                        << where << ": its plate " << plate.m_Path << " is cut off at the left";
                    EXPECT_TRUE(plate.m_fX + plate.m_fWidth <= fRight || plate.m_fX + plate.m_fWidth >= 1280.0f)
                        << where << ": its plate " << plate.m_Path << " is cut off at the right";
                }
        }
    });
    EXPECT_GT(uiChecked, 100u);
}

// The pop-ups' buttons get their word from the screen that opens them: each
// label stands centred on its disc and fits inside it whatever the word.
TEST(UiLayoutFitTest, PopUpButtonLabelsStandCentredOnTheirDiscsWhateverTheWord)
{
    const OvUiScreenDesc desc = OvMakePopupScreenDesc();
    const auto find = [&](const std::string& path) -> const OvUiScreenElement* {
        for (const OvUiScreenElement& e : desc.m_Elements)
            if (e.m_Path == path)
                return &e;
        return nullptr;
    };
    size_t uiButtons = 0;
    for (const OvUiScreenElement& group : desc.m_Elements)
    {
        const OvUiScreenElement* pDisc = nullptr;
        const OvUiScreenElement* pLabel = nullptr;
        for (const std::string& child : group.m_Children)
            if (const OvUiScreenElement* p = find(child))
                (p->m_Kind == "QUAD" ? pDisc : pLabel) = p->m_Kind == "GROP" ? nullptr : p;
        // A button: a pressable group of a disc and a label.
        bool bPressable = false;
        for (const OvUiScreenLabel& label : group.m_Labels)
            bPressable = bPressable || label.m_Name == "PRESS_START";
        if (group.m_Kind != "GROP" || !bPressable || !pDisc || !pLabel || pLabel->m_Kind != "TEXT" ||
            group.m_Children.size() != 2)
            continue;
        ++uiButtons;
        for (const char* pcWord : {"OK", "CANCEL", "YES", "NO", "NEXT", "BACK"})
        {
            const float fInk = OvUiScreenTextWidth(pLabel->m_uiFont, pcWord);
            const float fLeft = InkLeft(*pLabel, pLabel->m_fX, fInk);
            EXPECT_NEAR(fLeft + 0.5f * fInk, pDisc->m_fX + 0.5f * pDisc->m_fWidth, 1.0f) << group.m_Path << ": " << pcWord;
            EXPECT_GE(fLeft, pDisc->m_fX) << group.m_Path << ": " << pcWord;
            EXPECT_LE(fLeft + fInk, pDisc->m_fX + pDisc->m_fWidth) << group.m_Path << ": " << pcWord;
        }
    }
    EXPECT_GE(uiButtons, 4u) << "the generic and tutorial pop-ups' buttons";
}

// A panel holds its buttons: every quad of a pressable button (its disc, and
// its lamp and dimmed mark, which are named after it) lies inside the panel
// the button stands on, the largest plate of its group.
TEST(UiLayoutFitTest, EveryPanelsButtonsLieInsideThePanel)
{
    size_t uiChecked = 0;
    for (const Screen& screen : AllScreens())
    {
        const OvUiScreenDesc& desc = screen.m_Desc;
        std::map<std::string, const OvUiScreenElement*> byPath;
        for (const OvUiScreenElement& e : desc.m_Elements)
            byPath[e.m_Path] = &e;
        for (const OvUiScreenElement& group : desc.m_Elements)
        {
            if (group.m_Kind != "GROP")
                continue;
            const OvUiScreenElement* pPanel = nullptr;
            for (const std::string& child : group.m_Children)
            {
                const auto it = byPath.find(child);
                const auto area = [](const OvUiScreenElement* p) { return p->m_fWidth * p->m_fHeight; };
                if (it != byPath.end() && IsPlate(*it->second) && area(it->second) >= 40000.0f &&
                    (!pPanel || area(it->second) > area(pPanel)))
                    pPanel = it->second;
            }
            if (!pPanel)
                continue;
            for (const std::string& child : group.m_Children)
            {
                const auto it = byPath.find(child);
                if (it == byPath.end() || it->second->m_Kind != "GROP")
                    continue;
                bool bPressable = false;
                for (const OvUiScreenLabel& label : it->second->m_Labels)
                    bPressable = bPressable || label.m_Name == "PRESS_START";
                if (!bPressable)
                    continue;
                for (const OvUiScreenElement& part : desc.m_Elements)
                {
                    // Quads moved by placed labels do not stand where their rectangle says.
                    bool bPlaced = false;
                    for (const OvUiScreenLabel& label : part.m_Labels)
                        bPlaced = bPlaced || label.m_bPlaced;
                    if (part.m_Kind != "QUAD" || part.m_Path.rfind(child, 0) != 0 || part.m_fWidth <= 0.0f || bPlaced)
                        continue;
                    ++uiChecked;
                    const std::string where =
                        std::string(screen.m_pcName) + ": " + part.m_Path + " on " + pPanel->m_Path;
                    EXPECT_GE(part.m_fX, pPanel->m_fX) << where << " sticks out at the left";
                    EXPECT_GE(part.m_fY, pPanel->m_fY) << where << " sticks out at the top";
                    EXPECT_LE(part.m_fX + part.m_fWidth, pPanel->m_fX + pPanel->m_fWidth)
                        << where << " sticks out at the right";
                    EXPECT_LE(part.m_fY + part.m_fHeight, pPanel->m_fY + pPanel->m_fHeight)
                        << where << " sticks out at the bottom";
                }
            }
        }
    }
    // The profile screen's three panels with two buttons each, the pop-ups' two.
    EXPECT_GE(uiChecked, 16u) << "the check found the panels' buttons";
}

// The options hub's entries are a list: their words start at one left edge.
TEST(UiLayoutFitTest, TheOptionsHubsEntriesStartAtOneLeftEdge)
{
    const OvUiScreenDesc desc = OvMakeOptionsScreenDesc();
    std::vector<std::pair<std::string, float>> lefts;
    for (const OvUiScreenElement& e : desc.m_Elements)
        if (e.m_Kind == "TEXT" && e.m_Path.rfind("OPTIONS\\OPT", 0) == 0)
        {
            const std::string* pString = StringOf(desc, e.m_String);
            ASSERT_NE(pString, nullptr) << e.m_Path;
            lefts.emplace_back(e.m_Path, InkLeft(e, e.m_fX, OvUiScreenTextWidth(e.m_uiFont, *pString)));
        }
    ASSERT_EQ(lefts.size(), 5u);
    for (const auto& [path, fLeft] : lefts)
        EXPECT_NEAR(fLeft, lefts[0].second, 0.5f) << path;
}

// Each mini-game's texts where the player reads them: the intro card's lines
// and the result lines on the pop-up's panel, clear of its button; the
// instructions again on the pause screen, every line of them, inside its panel
// so that none runs out over the board beside it.
TEST(UiLayoutFitTest, EveryMiniGamesTextsFitTheCardAndThePauseScreensPanel)
{
    const OvUiScreenDesc popup = OvMakePopupScreenDesc();
    const OvUiScreenDesc pause = OvMakePauseScreenDesc(OvMiniGameCardStrings());
    const auto find = [](const OvUiScreenDesc& desc, const std::string& path) {
        for (const OvUiScreenElement& e : desc.m_Elements)
            if (e.m_Path == path)
                return e;
        ADD_FAILURE() << "no " << path;
        return OvUiScreenElement{};
    };
    const OvUiScreenElement card = find(popup, "POPUP\\GENERIC_BACK");
    const OvUiScreenElement body = find(popup, "POPUP\\STRING_GENERIC");
    const OvUiScreenElement button = find(popup, "POPUP\\BTN02_GENERIC_QUAD");
    const OvUiScreenElement panel = find(pause, "PAUSED\\BACKGROUND");
    const float fLine = float(OvUiScreenLineHeight(OV_UI_SCREEN_BODY_FONT));
    constexpr float kMargin = 8.0f;   // layout pixels of panel kept clear beside the words
    for (const OvMiniGameCardTexts& game : OvMiniGameCards())
    {
        SCOPED_TRACE(game.m_pcName);
        // The pause screen shows the lines numbered 1 to 4.
        EXPECT_LE(game.m_Lines.size(), 4u) << "a line the pause screen never shows";
        std::vector<const char*> cardTexts = game.m_Lines;
        cardTexts.insert(cardTexts.end(), {game.m_pcSuccess, game.m_pcFail});
        for (const char* pcText : cardTexts)
        {
            const float fRight = body.m_fX + OvUiScreenTextWidth(body.m_uiFont, pcText);
            EXPECT_LE(fRight, card.m_fX + card.m_fWidth - kMargin) << "\"" << pcText << "\" runs off the card";
            EXPECT_LE(fRight, button.m_fX) << "\"" << pcText << "\" runs under the card's button";
        }
        // The intro's lines with a blank line between them.
        const float fBottom = body.m_fY + fLine * float(2 * game.m_Lines.size() - 1);
        EXPECT_LE(fBottom, card.m_fY + card.m_fHeight) << "the intro runs off the card's foot";
        const OvUiScreenElement title = find(pause, "PAUSED\\OBJECTIVES_OVERALL");
        EXPECT_LE(title.m_fX + OvUiScreenTextWidth(title.m_uiFont, game.m_pcTitle), panel.m_fX + panel.m_fWidth - kMargin);
        for (size_t i = 0; i < game.m_Lines.size(); ++i)
        {
            const OvUiScreenElement line = find(pause, "PAUSED\\OBJECTIVE0" + std::to_string(i + 2));
            EXPECT_LE(line.m_fX + OvUiScreenTextWidth(line.m_uiFont, game.m_Lines[i]),
                      panel.m_fX + panel.m_fWidth - kMargin)
                << "\"" << game.m_Lines[i] << "\" runs up to or past the pause panel's right edge";
            EXPECT_LE(line.m_fY + fLine, panel.m_fY + panel.m_fHeight);
        }
    }
}
