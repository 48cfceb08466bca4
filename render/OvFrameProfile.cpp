/*
 * Splits wall time among nested passes. Enter and Leave both call Mark, which charges the time
 * since the previous mark to the label on top of the stack, so a pass pays only for time outside
 * its inner passes: Enter A, 2 ms, Enter B, 3 ms, Leave, 1 ms, Leave gives A 3 ms and B 3 ms.
 * EndFrame and CountDraw keep the counts that Report turns into averages per frame. All of it
 * works on one State without a lock.
 */
#include "render/OvFrameProfile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

bool OvFrameProfile::s_bOn = false;

namespace
{
using Clock = std::chrono::steady_clock;

const char* const OUTSIDE_LABEL = "frame: update and traversal";

struct Charge
{
    const char* m_pcLabel;
    double m_dSeconds;
};

struct State
{
    void (*m_pfnFinish)() = nullptr;
    std::vector<Charge> m_Charges;
    std::vector<const char*> m_Stack;
    Clock::time_point m_Last = Clock::now();
    uint64_t m_uiFrames = 0;
    uint64_t m_uiDraws = 0;
    uint64_t m_uiTriangles = 0;
};

State& Profile()
{
    static State s_State;
    return s_State;
}

// Waits for the driver, then charges the time since the last mark to the pass
// now running.
void Mark(State& rState)
{
    if (rState.m_pfnFinish)
        rState.m_pfnFinish();
    // Read after the finish, so the driver's waiting time falls to the pass that caused it.
    const Clock::time_point now = Clock::now();
    const double dSeconds = std::chrono::duration<double>(now - rState.m_Last).count();
    rState.m_Last = now;
    const char* pcLabel = rState.m_Stack.empty() ? OUTSIDE_LABEL : rState.m_Stack.back();
    // Labels are few; the same text may come from two static strings.
    for (Charge& rCharge : rState.m_Charges)
    {
        if (rCharge.m_pcLabel == pcLabel || std::strcmp(rCharge.m_pcLabel, pcLabel) == 0)
        {
            rCharge.m_dSeconds += dSeconds;
            return;
        }
    }
    rState.m_Charges.push_back({pcLabel, dSeconds});
}
}  // namespace

void OvFrameProfile::SetOn(bool bOn)
{
    s_bOn = bOn;
    Reset();
}

void OvFrameProfile::SetFinish(void (*pfnFinish)())
{
    Profile().m_pfnFinish = pfnFinish;
}

void OvFrameProfile::Enter(const char* pcLabel)
{
    State& rState = Profile();
    // Marks before the push, so the time up to here goes to the enclosing pass; Leave likewise
    // marks before its pop.
    Mark(rState);
    rState.m_Stack.push_back(pcLabel ? pcLabel : "?");
}

void OvFrameProfile::Leave()
{
    State& rState = Profile();
    if (rState.m_Stack.empty())
        return;
    Mark(rState);
    rState.m_Stack.pop_back();
}

void OvFrameProfile::CountDraw(uint64_t uiTriangles)
{
    State& rState = Profile();
    ++rState.m_uiDraws;
    rState.m_uiTriangles += uiTriangles;
}

void OvFrameProfile::EndFrame()
{
    State& rState = Profile();
    Mark(rState);
    ++rState.m_uiFrames;
}

// Leaves the stack and the finish function alone, so a pass open during the reset still meets its
// Leave.
void OvFrameProfile::Reset()
{
    State& rState = Profile();
    rState.m_Charges.clear();
    rState.m_uiFrames = 0;
    rState.m_uiDraws = 0;
    rState.m_uiTriangles = 0;
    rState.m_Last = Clock::now();
}

std::string OvFrameProfile::Report()
{
    State& rState = Profile();
    std::vector<Charge> charges = rState.m_Charges;
    std::stable_sort(charges.begin(), charges.end(),
                     [](const Charge& a, const Charge& b) { return a.m_dSeconds > b.m_dSeconds; });
    double dTotal = 0.0;
    for (const Charge& rCharge : charges)
        dTotal += rCharge.m_dSeconds;
    // Before the first EndFrame the divisor is 1, so the report shows totals.
    const double dFrames = rState.m_uiFrames ? double(rState.m_uiFrames) : 1.0;
    std::string text;
    char acLine[256];
    for (const Charge& rCharge : charges)
    {
        std::snprintf(acLine, sizeof(acLine), "Pass: %5.1f %% %8.3f ms %s\n",
                      dTotal > 0.0 ? 100.0 * rCharge.m_dSeconds / dTotal : 0.0, 1000.0 * rCharge.m_dSeconds / dFrames,
                      rCharge.m_pcLabel);
        text += acLine;
    }
    std::snprintf(acLine, sizeof(acLine),
                  "Profile: %llu frames, %.3f ms a frame, %llu draw calls and %llu triangles a frame\n",
                  static_cast<unsigned long long>(rState.m_uiFrames), 1000.0 * dTotal / dFrames,
                  static_cast<unsigned long long>(double(rState.m_uiDraws) / dFrames + 0.5),
                  static_cast<unsigned long long>(double(rState.m_uiTriangles) / dFrames + 0.5));
    text += acLine;
    return text;
}
