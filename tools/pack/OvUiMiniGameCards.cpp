/*
 * Holds the wording of the mini-game cards in one table and flattens it into key and text pairs.
 * OvMiniGameCardStrings walks the table that OvMiniGameCards returns and derives the keys from
 * each card's name, so a card added to the table gets its strings without further code, and
 * renaming a card changes all its keys.
 */
#include "tools/pack/OvUiMiniGameCards.h"

#include <cstdio>

const std::vector<OvMiniGameCardTexts>& OvMiniGameCards()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference. C++ runs this initialisation once even if several threads make the first
    // call together.
    static const std::vector<OvMiniGameCardTexts> cards = {
        {"ASSEMBLE",
         "Assembly",
         {"Drag the piece out by the open sections.", "Drop it in the tray at the upper right.",
          "Touch a wall or the pulse and it fails."},
         "The part is assembled.",
         "The piece hit a wall or the pulse."},
        {"BEACON",
         "Beacon",
         {"Left knob sets amplitude, right frequency.", "Slide to match the drift; hold the lock 5 s.",
          "Past the red line or out of time, it fails."},
         "The beacon is tuned.",
         "The signal overloaded or the time ran out."},
        {"CIRCUIT",
         "Circuit",
         {"Drag each wire to the other end of its colour.", "Join every pair to close the board.",
          "Two wires beside the heat sensor trip it."},
         "The circuit is closed.",
         "The heat sensor tripped."},
        {"HACK",
         "Hack",
         {"Glyphs run left and count at the target.", "Before one arrives, click the same glyph,",
          "then click to turn its arrow the same way."},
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
         {"Watch the keys light up one after another,", "then press them in the same order.",
          "The panel stays LOCKED until you do."},
         "The panel is open.",
         "Wrong key: the panel stays locked."},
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
    // The two result titles are shared by all cards, so their keys carry no card name and are
    // added once, ahead of the loop.
    std::vector<std::pair<std::string, std::string>> strings = {{"MINI_SUCCESS", kOvMiniSuccessTitle},
                                                                {"MINI_FAIL", kOvMiniFailTitle}};
    for (const OvMiniGameCardTexts& card : OvMiniGameCards())
    {
        const std::string name = card.m_pcName;
        strings.push_back({name + "_TITLE", card.m_pcTitle});
        // Cards may have fewer lines than five, and keys are made just for those present: NANO's
        // four end at NANO_STRING04, while the others stop at 03. A sixth line would be left out.
        for (size_t i = 0; i < card.m_Lines.size() && i < 5; ++i)
        {
            char acKey[16];
            // The 0 is literal text and the cap of five keeps the number to one digit, so the
            // suffix takes nine characters and its terminator, within the 16.
            std::snprintf(acKey, sizeof(acKey), "_STRING0%zu", i + 1);
            strings.push_back({name + acKey, card.m_Lines[i]});
        }
        strings.push_back({name + "_SUCCESS", card.m_pcSuccess});
        strings.push_back({name + "_FAIL", card.m_pcFail});
    }
    return strings;
}
