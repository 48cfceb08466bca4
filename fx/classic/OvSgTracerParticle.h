#pragma once
// OvSgTracerParticle: the record of the Tracer and 2D tracer types, a Basic
// record that remembers the last five places its particle passed through
// (H0 newest to H4 oldest) and the time since the last sample. The history is
// kept in the space the position lives in (the system's space when its
// particles live there); the ribbon is carried into the world when drawn.
//
// Ownership: the pool owns the record (see OvParticlePool). Thread: main
// thread. Errors: none.
#include "fx/OvSgBasicParticle.h"

class OvSgParticleSystemNode;

inline constexpr int OV_TRACER_HISTORY = 5;

struct OvSgTracerParticle : OvSgBasicParticle
{
    OvSgTracerParticle() = default;
    OvSgTracerParticle(const OvSgTracerParticle&) = default;
    OvSgTracerParticle& operator=(const OvSgTracerParticle&) = default;
    virtual ~OvSgTracerParticle() = default;

    // The Basic living and dying updates of the record in the system's step.
    void UpdateLiving(OvSgParticleSystemNode* pSystem);
    void UpdateDying(OvSgParticleSystemNode* pSystem);

    // Adds dt to the timer; once it reaches fStepLength the timer restarts from
    // 0 and the history moves back one place, H0 taking the position.
    void AdvanceHistory(float dt, float fStepLength);
    // Every history point at the position.
    void ResetHistory();

    float m_fHistoryTimer = 0.0f;                  // seconds since the last sample; kept across reuse
    OvVector3 m_aHistory[OV_TRACER_HISTORY];       // H0 (newest) .. H4 (oldest), fourth component 0
};

struct OvSg2DTracerParticle : OvSgTracerParticle
{
};
