#include "tools/pack/OvUiMiniGameCards.h"

#include <cstdio>

const std::vector<OvMiniGameCardTexts>& OvMiniGameCards()
{
    static const std::vector<OvMiniGameCardTexts> cards = {
        {"ASSEMBLE",
         "Assembly",
         {"Drag the piece out by the open sections.", "Drop it in the tray at the upper right.",
          "Touch a wall or the pulse and it fails."},
         "The part is assembled.",
         "The piece hit a wall or the pulse."},
        {"BEACON",
         "Beacon",
         {"Turn the knobs and move the slider", "until the signal matches its trace.",
          "Keep it between the danger lines."},
         "The beacon is tuned.",
         "The signal was lost."},
        {"CIRCUIT",
         "Circuit",
         {"Drag each wire to the other end of its colour.", "Join every pair to close the board.",
          "Two wires beside the heat sensor trip it."},
         "The circuit is closed.",
         "The heat sensor tripped."},
        {"HACK",
         "Hack",
         {"Glyphs stream to the target on the left.", "Click the button with the same glyph,",
          "click again to turn its arrow the same way."},
         "The lock is hacked.",
         "A glyph got through unmatched."},
        {"NANO",
         "Nano",
         {"Turn the catalysts with the two buttons.", "A passing molecule takes a catalyst's colour.",
          "Meet the rule at the lower left to win.", "The bomb blows up if a catalyst meets it."},
         "The molecule is stable.",
         "The bomb blew the board up."},
        {"PANEL",
         "Keypad",
         {"Watch the keys light up one after another.", "Then press them in the same order."},
         "The panel is open.",
         "Wrong key: the panel is locked."},
        {"LIGHTS",
         "Lights",
         {"Press STOP when the running lights", "meet at the green target.",
          "Near it they run again; far off it fails."},
         "The lights are aligned.",
         "The lights missed the target."},
    };
    return cards;
}

std::vector<std::pair<std::string, std::string>> OvMiniGameCardStrings()
{
    std::vector<std::pair<std::string, std::string>> strings = {{"MINI_SUCCESS", kOvMiniSuccessTitle},
                                                                {"MINI_FAIL", kOvMiniFailTitle}};
    for (const OvMiniGameCardTexts& card : OvMiniGameCards())
    {
        const std::string name = card.m_pcName;
        strings.push_back({name + "_TITLE", card.m_pcTitle});
        for (size_t i = 0; i < card.m_Lines.size() && i < 5; ++i)
        {
            char acKey[16];
            std::snprintf(acKey, sizeof(acKey), "_STRING0%zu", i + 1);
            strings.push_back({name + acKey, card.m_Lines[i]});
        }
        strings.push_back({name + "_SUCCESS", card.m_pcSuccess});
        strings.push_back({name + "_FAIL", card.m_pcFail});
    }
    return strings;
}
