#pragma once
// The ramp kinds whose curve is a formula: linear (t), sine (of the held or
// repeated input) and random (a fresh multiple of 0.001 on every call, with its
// own instance class that can damp the values into a random walk).
//
// Ownership: reference counted; listed by the ramp manager. Thread: main thread.
// Errors: none.
#include <cstdint>

#include "logic/OvDefRamp.h"
#include "logic/OvSgRamp.h"

class OvDefRampLinear : public OvDefRamp
{
    OV_DECLARE_NODE_CLASS(OvDefRampLinear)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    float Curve(float t) override { return t; }
};

class OvDefRampSinWave : public OvDefRamp
{
    OV_DECLARE_NODE_CLASS(OvDefRampSinWave)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // (sin((s x frequency + phase) x 2 pi) + 1) / 2 of the held input s.
    float Curve(float t) override;

    float m_fFrequency = 1.0f;   // cycles per unit of input; not an attribute
    float m_fPhase = 0.0f;       // cycles; not an attribute
};

class OvDefRampRandom : public OvDefRamp
{
    OV_DECLARE_NODE_CLASS(OvDefRampRandom)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The engine generator's next number modulo 1000, times 0.001; t is ignored.
    float Curve(float t) override;
    // A new OvSgRampRandom with one reference for the caller; it does not take the
    // definition's attribute name and transition time.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvSgRampRandom : public OvSgRamp
{
    OV_DECLARE_NODE_CLASS(OvSgRampRandom)

public:
    // "DampenRandom" and "AccumMultiplier".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The accumulator goes back to 0.5, then the ramp's reset.
    int Reset(OvMessage* pMessage) override;
    // Without DampenRandom the plain value; with it a step of the random walk.
    virtual float GetDampedValue(float x, int bSkipInputMapping, int bSkipOutputMapping);

    uint32_t DampenRandom = 0;
    float AccumMultiplier = 1.0f;
    float m_fAccumulator = 0.5f;
};
