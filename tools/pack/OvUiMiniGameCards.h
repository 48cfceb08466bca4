#pragma once
// The mini-game cards' texts, as the demo's pause package carries them: for
// each game name a scripted game can be given ("ASSEMBLE", "BEACON",
// "CIRCUIT", "HACK", "NANO", "PANEL", "LIGHTS") its intro title
// ("<name>_TITLE"), its intro lines ("<name>_STRING01" ...), its success and
// fail lines ("<name>_SUCCESS", "<name>_FAIL"), and the shared result titles
// "MINI_SUCCESS" and "MINI_FAIL".
//
// Ownership: plain values. Thread: any. Errors: none.
#include <string>
#include <utility>
#include <vector>

struct OvMiniGameCardTexts
{
    const char* m_pcName;                  // the game name scripts set
    const char* m_pcTitle;
    std::vector<const char*> m_Lines;      // the intro's lines, at most five
    const char* m_pcSuccess;
    const char* m_pcFail;
};

inline constexpr const char* kOvMiniSuccessTitle = "Success";
inline constexpr const char* kOvMiniFailTitle = "Failed";

const std::vector<OvMiniGameCardTexts>& OvMiniGameCards();
// The string table entries (name, text) of every card.
std::vector<std::pair<std::string, std::string>> OvMiniGameCardStrings();
