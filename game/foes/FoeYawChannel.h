#pragma once
// FoeYawChannel: one eased yaw angle of a foe part (FoeWeapon): where a foe's
// head, eyes or gun points about its up axis. A channel either eases from a
// start angle to a target angle over a duration (sine ease-in-out), or is
// stepped towards an angle at its speed each frame; Step advances it once per
// late update. Angles are degrees; the current angle stays in [-180, 180].
//
// Ownership: a plain value inside the foe part. Thread: main thread.
// Errors: none; a duration of 0 (or less) lands on the target at the next Step.
#include <cstdint>

class FoeYawChannel
{
public:
    explicit FoeYawChannel(float fSpeed = 0.0f) : m_fSpeed(fSpeed) {}

    // Every angle and time to 0; the speed stays.
    void Zero();
    // Eases from the current angle to fAngle over fDuration seconds, the short
    // way round (the target may lie beyond +-180 until the wrap).
    void Turn(float fAngle, float fDuration);
    // One full turn from the current angle over fDuration seconds.
    void Spin(float fDuration);
    // Aims this frame's target at fAngle, at most speed x frame time away, and
    // lands on it at the next Step.
    void StepTowards(float fAngle, float fFrameTime);
    // One frame: previous := current, then the ease (or the target), wrapped once.
    void Step(float fFrameTime);

    bool IsMoving() const { return m_fElapsed != m_fDuration; }
    float GetCurrent() const { return m_fCurrent; }
    float GetPrevious() const { return m_fPrevious; }

    // An angle brought once into [-180, 180].
    static float WrapOnce(float fDegrees);

    float m_fSpeed;               // degrees per second when stepping towards a target
    float m_fElapsed = 0.0f;      // s
    float m_fDuration = 0.0f;     // s
    float m_fStart = 0.0f;        // degrees
    float m_fTarget = 0.0f;       // degrees
    float m_fCurrent = 0.0f;      // degrees
    float m_fPrevious = 0.0f;     // degrees: the current angle before the last Step
};
