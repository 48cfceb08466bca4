#pragma once
// PropInterpolator: the timing of one timed prop motion (the move tween, a
// spin, a fade) with its easing curve; PropSpin: a spin channel. The curves
// map the elapsed fraction u = elapsed / duration to an eased fraction:
// "lerp" u, "sine" the symmetric S curve, "sine_top" fast then slow,
// "sine_bottom" slow then fast, "acc" u squared. Evaluate answers exactly 1 once
// the duration has run, which is how a motion knows it ended.
//
// A plain value inside its prop. Thread: main thread. Errors: Setup reports an
// unknown curve name through the script messages and falls back to "lerp".
#include <cstdint>

#include "core/OvVector3.h"

enum : int32_t
{
    PROP_INTERP_LERP = 0,
    PROP_INTERP_SINE = 1,
    PROP_INTERP_SINE_TOP = 2,
    PROP_INTERP_SINE_BOTTOM = 3,
    PROP_INTERP_ACC = 4,
};

struct PropInterpolator
{
    int32_t m_iKind = PROP_INTERP_LERP;
    float m_fAcceleration = 0.0f;   // 1 / duration^2, written only for "acc"
    float m_fDuration = 0.0f;       // seconds; 0: the owning motion is inactive
    float m_fElapsed = 0.0f;        // seconds

    // Chooses the curve by name (without regard to case), duration = fTime,
    // elapsed = 0. An unknown name is reported with the prop's name (pcOwner).
    void Setup(const char* pcName, float fTime, const char* pcOwner);
    // Advances by fDelta seconds and answers the eased fraction (exactly 1 at the end).
    float Evaluate(float fDelta);
    // The curve of a kind at the fraction u in [0, 1).
    static float Ease(int32_t iKind, float u);
};

struct PropSpin
{
    PropInterpolator m_Timing;
    OvVector3 m_vAxis;      // not normalised
    OvVector3 m_vPivot;     // offset from the entity's local translation
    int32_t m_iRevolutions = 0;
};
