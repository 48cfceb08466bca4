#pragma once
// HDR exposure ('OXHF' / 'OXHf'): an eye adapting to brightness. Each frame it
// measures the frame's mean luminance into the pooled 1 by 1 target (shared
// with the adaptive glare) at "BlendSpeed" per drawn frame, extracts and blurs
// the bright parts of a half-size copy, and redraws the frame from a copy of
// itself plus the glare, scaled by an exposure factor from the drawn window's
// "Exposure" and "HD_Range" that falls as the adapted luminance rises. Draw
// clamps "AG_Mul" to at most 1 in the node.
//
// Ownership: the node holds one reference to its HDR material; targets are the
// pool's. Thread: main thread (Draw in the render job). Errors: a missing
// target skips the frame's work; nothing is reported.
#include "render/post/OvScreenEffect.h"

class OvSgHDR : public OvSgScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvSgHDR)

public:
    // Named "OvSgHDR".
    OvSgHDR();
    ~OvSgHDR() override;
    // "Min.r" .. "AG_Mul.a".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The HDR material with three stages (stage 1 "Null White"); 0 when the
    // node's part fails.
    int CreateRuntimeData() override;
    void DeleteRuntimeData() override;
    // Queue 26 unless the window takes no effects or the HDR switch is off.
    void Render() override;
    void Draw(void* pDisplayListEntry) override;
    // The luminance chain into the adapted 1 by 1 target.
    virtual void MeasureLuminance();

    // The tone-mapping factor of an adapted luminance: k (k / a + 1) / (k + 1)
    // with a = adapted x range, never below one byte step.
    static float ExposureFactor(float fExposure, float fRange, float fAdapted);

    OvDefMaterialNode* m_pHDRMaterial = nullptr;   // counted
    float Min_r = 0.52f;
    float Min_g = 0.52f;
    float Min_b = 0.52f;
    float PreMul = 1.0f;
    float PostMul = 2.5f;
    float BlendSpeed = 0.05f;
    float LumMul = 2.0f;
    float m_fSpare = 1.0f;
    float AG_Mul_r = 1.0f;
    float AG_Mul_g = 1.0f;
    float AG_Mul_b = 1.0f;
    float AG_Mul_a = 1.0f;
};

class OvDefHDR : public OvDefScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvDefHDR)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;

protected:
    OvSgNode* NewInstance() const override { return new OvSgHDR; }
};

// The smallest adapted luminance the tone mapping divides by (one byte step).
inline constexpr float OV_SFX_MIN_ADAPTED_LUMINANCE = 1.0f / 256.0f;
