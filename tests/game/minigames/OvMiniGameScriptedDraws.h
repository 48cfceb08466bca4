#pragma once
// The random draws a test scripts for the puzzle games, in order. Once the
// script runs out a source answers its fallback: kWhenEmpty, or the library's
// rand() for OV_DRAW_LIBRARY.
#include <cstdlib>
#include <deque>

inline constexpr int OV_DRAW_LIBRARY = -1;

inline std::deque<int>& ScriptedDraws()
{
    static std::deque<int> s_Draws;
    return s_Draws;
}

template <int kWhenEmpty>
int NextScriptedDraw()
{
    std::deque<int>& rDraws = ScriptedDraws();
    if (rDraws.empty())
        return kWhenEmpty == OV_DRAW_LIBRARY ? rand() : kWhenEmpty;
    const int i = rDraws.front();
    rDraws.pop_front();
    return i;
}
