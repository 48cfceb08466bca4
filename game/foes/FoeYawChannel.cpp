/*
 * Keeps one yaw angle moving: Turn, Spin and StepTowards only set up a target and times, and Step
 * then moves the current angle from them.
 */
#include "game/foes/FoeYawChannel.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kPi = 3.14159265358979f;
}  // namespace

float FoeYawChannel::WrapOnce(float fDegrees)
{
    if (fDegrees < -180.0f)
        return fDegrees + 360.0f;
    if (fDegrees > 180.0f)
        return fDegrees - 360.0f;
    return fDegrees;
}

void FoeYawChannel::Zero()
{
    m_fElapsed = m_fDuration = m_fStart = m_fTarget = m_fCurrent = m_fPrevious = 0.0f;
}

void FoeYawChannel::Turn(float fAngle, float fDuration)
{
    m_fElapsed = 0.0f;
    m_fDuration = fDuration;
    m_fStart = m_fCurrent;
    m_fTarget = fAngle;
    // The target is shifted by a full circle so that the ease crosses the seam: from 170 to -170
    // the difference is 340, the target becomes 190, and the angle travels 20 degrees up before
    // Step wraps it back.
    if (m_fCurrent - fAngle > 180.0f)
        m_fTarget += 360.0f;
    else if (fAngle - m_fCurrent > 180.0f)
        m_fTarget -= 360.0f;
}

void FoeYawChannel::Spin(float fDuration)
{
    m_fElapsed = 0.0f;
    m_fDuration = fDuration;
    m_fStart = m_fCurrent;
    m_fTarget = 360.0f;
}

void FoeYawChannel::StepTowards(float fAngle, float fFrameTime)
{
    const float fLimit = m_fSpeed * fFrameTime;
    const float fDelta = std::clamp(WrapOnce(fAngle - m_fCurrent), -fLimit, fLimit);
    // Equal times cancel a running ease and send Step to its plain copy of the target.
    m_fElapsed = 0.0f;
    m_fDuration = 0.0f;
    m_fTarget = WrapOnce(m_fCurrent + fDelta);
}

void FoeYawChannel::Step(float fFrameTime)
{
    m_fPrevious = m_fCurrent;
    if (m_fElapsed != m_fDuration)
    {
        // The cap makes elapsed equal duration exactly, which is what ends the ease.
        m_fElapsed = std::min(m_fElapsed + fFrameTime, m_fDuration);
        const float fU = m_fDuration > 0.0f ? std::min(m_fElapsed / m_fDuration, 1.0f) : 1.0f;
        // The end of the ease lands on the target itself, not on a rounding of it.
        m_fCurrent = fU >= 1.0f ? m_fTarget
                                : m_fStart + (std::sin(fU * kPi - kPi * 0.5f) + 1.0f) * (m_fTarget - m_fStart) * 0.5f;
    }
    else
    {
        m_fCurrent = m_fTarget;
    }
    m_fCurrent = WrapOnce(m_fCurrent);
}
