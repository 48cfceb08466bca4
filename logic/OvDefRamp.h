#pragma once
// OvDefRamp: the base definition of every ramp. It maps a ramp input through its
// input range, offset, scale and inversion onto the kind's curve (Curve, 0 here;
// each kind overrides it) and the curve's value onto its output range. New
// instances take the definition's attribute name and transition time.
//
// Ownership: reference counted; listed by the ramp manager. Thread: main thread.
// Errors: none; degenerate ranges give the infinities the divisions give.
#include <cstdint>

#include "core/OvDefNode.h"
#include "core/OvString.h"

class OvDefRamp : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefRamp)

public:
    OvDefRamp();
    ~OvDefRamp() override;

    // The fifteen mapping attributes; the icon. Every kind shows these.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A new OvSgRamp with one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    // The kind's curve at t.
    virtual float Curve(float t) { return 0.0f; }
    // The mapped value of input x (see the .cpp).
    virtual float Evaluate(float x, int bSkipInputMapping, int bSkipOutputMapping);
    // The curve input after the PreInf / PostInf handling: held (0), repeated (1,
    // 2) or passed through (3 or more); InvertX swaps the two modes.
    virtual float ApplyInfinity(float t);

    float InputMin = 0.0f;
    float InputMax = 1.0f;
    float OutputMin = 0.0f;
    float OutputMax = 1.0f;
    float OffsetX = 0.0f;
    float OffsetY = 0.0f;
    float ScaleX = 1.0f;
    float ScaleY = 1.0f;
    uint32_t PreInf = 0;
    uint32_t PostInf = 0;
    uint32_t InvertX = 0;
    uint32_t InvertY = 0;
    uint32_t ClampOutput = 0;
    OvString m_AttrString;          // attribute name new instances take
    float m_transitionTime = 1.0f;  // seconds new instances take
};
