// starwake_screen_words: prints, one a line and upper-cased, the words of the
// texts the demo's UI packages hold for one screen as the player meets it, so
// the end-to-end runs can read a screenshot back with OCR and count them.
//   starwake_screen_words <screen>
// Screens: name-entry, main-menu, logo, options, controls, display, audio,
// help, pause, hud-prompt, subtitle, objective (the act's first objective
// notice), quit and act-confirm (the main menu's and the episode screen's
// confirmation pop-ups without their buttons), graphics-notice (a first
// start's notice), quit-to-menu (the pause screen's question), popup-buttons
// (their NO and YES). Words are the texts split at spaces with their
// punctuation taken off (OCR reads "again." as "again."; the run compares the
// words). Status 2 for an unknown screen or a string the package lacks.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/demo/OvDemoEpisode.h"
#include "tools/demo/OvDemoObjectives.h"
#include "tools/pack/OvUiFrontEndPackages.h"
#include "tools/pack/OvUiHelpPackage.h"
#include "tools/pack/OvUiHudPackage.h"
#include "tools/pack/OvUiPausePackage.h"
#include "tools/pack/OvUiPopupPackage.h"
#include "tools/pack/OvUiProfileMenuPackage.h"

namespace
{
struct Screen
{
    const char* m_pcName;
    OvUiScreenDesc (*m_pMake)();
    std::vector<const char*> m_Strings;   // string names of the package
    // A second package some of the screen's texts come from (the help pages show
    // the pop-up package's tutorial topics).
    OvUiScreenDesc (*m_pMakeMore)() = nullptr;
    std::vector<const char*> m_MoreStrings = {};
};

OvUiScreenDesc Pause()
{
    return OvMakePauseScreenDesc();
}

const std::vector<Screen>& Screens()
{
    static const std::vector<Screen> screens = {
        // The name entry's round buttons do not come up in the program's run (its
        // panel stays half faded in), so only its title is counted.
        {"name-entry", OvMakeProfileMenuScreenDesc, {"NP_TITLE"}},
        {"main-menu", OvMakeMainMenuScreenDesc,
         {"MAIN_MENU_TITLE", "EPISODE_1UN", "EPISODE_2", "PLAY", "COMING_SOON", "MM_OPTIONS", "MM_HELP", "MM_QUIT"}},
        {"options", OvMakeOptionsScreenDesc,
         {"OM_TITLE", "OM_CONTROLS", "OM_DISPLAY", "OM_AUDIO", "OM_PROFILES", "OM_BACK"}},
        {"controls", OvMakeControlsScreenDesc,
         {"CO_TITLE", "CO_INVERT_Y", "CO_INVERT_X", "CO_SENSITIVITY", "CO_TUTORIALS", "CO_BACK", "MAC_LOOK",
          "MAC_MOVE", "MAC_INTERACT", "MAC_INVENTORY", "MAC_PAUSE", "MAC_COLLECTIBLES", "MAC_DIALOGUE"}},
        {"display", OvMakeDisplayScreenDesc,
         {"DO_TITLE", "DO_RESOLUTION", "DO_BRIGHTNESS", "DO_CONTRAST", "DO_QUALITY", "DO_SHADOWS", "DO_EFFECTS",
          "DO_DEFAULTS", "DO_BACK"}},
        {"audio", OvMakeAudioScreenDesc,
         {"AO_TITLE", "AO_MUSIC", "AO_EFFECTS", "AO_VOICE", "AO_SUBTITLES", "AO_BACK"}},
        {"help", OvMakeHelpScreenDesc, {"HELP_TITLE"}, OvMakePopupScreenDesc,
         {"TITLE_MOVEMENT", "HINT_MOVEMENT_01", "HINT_MOVEMENT_02", "HINT_MOVEMENT_03", "TUT_NEXT"}},
        {"pause", Pause, {"PAUSED_TITLE", "RESUME", "COLLECTIONS", "QUIT_TO_MENU", "EXIT_GAME"}},
        {"hud-prompt", OvMakeHudScreenDesc, {"EXAMINE"}},
        {"logo", OvMakeLogoScreenDesc, {"LOGO_NAME"}},
        {"quit", OvMakePopupScreenDesc, {"WARNING", "ABOUTTOQUIT", "ARE_YOU_SURE_QUIT"}},
        {"act-confirm", OvMakePopupScreenDesc, {"WARNING", "OVERWRITE_DESC", "OVERWRITE"}},
        {"graphics-notice", OvMakePopupScreenDesc, {"ATTENTION", "GRAPHIC_DESC", "GRAPHIC_TEXT"}},
        {"quit-to-menu", OvMakePopupScreenDesc, {"WARNING", "ABOUTTOLEAVEACT", "ARE_YOU_SURE_LEAVE_ACT"}},
        {"popup-buttons", OvMakePopupScreenDesc, {"NO", "YES"}},
    };
    return screens;
}

// False when the package lacks the string.
bool AddWords(const OvUiScreenDesc& desc, const char* pcName, std::vector<std::string>& rWords)
{
    for (const auto& [name, text] : desc.m_Strings)
        if (name == pcName)
        {
            std::string word;
            for (size_t i = 0; i <= text.size(); ++i)
            {
                const char c = i < text.size() ? text[i] : ' ';
                if (c == ' ')
                {
                    if (!word.empty())
                        rWords.push_back(word);
                    word.clear();
                }
                else if (std::isalnum(static_cast<unsigned char>(c)) || c == '\'')
                    word += char(std::toupper(static_cast<unsigned char>(c)));
            }
            return true;
        }
    std::fprintf(stderr, "starwake_screen_words: the package of scene \"%s\" has no string \"%s\"\n",
                 desc.m_Scene.c_str(), pcName);
    return false;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: starwake_screen_words <screen>\n");
        return 2;
    }
    const std::string screen = argv[1];
    std::vector<std::string> words;
    if (screen == "subtitle")
    {
        OvUiScreenDesc desc;
        desc.m_Strings = {{"SUBTITLE", kDemoSubtitle}};
        AddWords(desc, "SUBTITLE", words);
    }
    else if (screen == "objective")
    {
        OvUiScreenDesc desc;
        desc.m_Strings = {{"OBJECTIVE", kDemoObjectiveTexts[0]}};
        AddWords(desc, "OBJECTIVE", words);
    }
    else
    {
        const Screen* pScreen = nullptr;
        for (const Screen& s : Screens())
            if (screen == s.m_pcName)
                pScreen = &s;
        if (!pScreen)
        {
            std::fprintf(stderr, "starwake_screen_words: no screen \"%s\"\n", screen.c_str());
            return 2;
        }
        const OvUiScreenDesc desc = pScreen->m_pMake();
        for (const char* pcName : pScreen->m_Strings)
            if (!AddWords(desc, pcName, words))
                return 2;
        if (pScreen->m_pMakeMore)
        {
            const OvUiScreenDesc more = pScreen->m_pMakeMore();
            for (const char* pcName : pScreen->m_MoreStrings)
                if (!AddWords(more, pcName, words))
                    return 2;
        }
    }
    for (const std::string& word : words)
        std::printf("%s\n", word.c_str());
    return 0;
}
