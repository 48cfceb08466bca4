#pragma once
// Adaptive glare ('OXGF' / 'OXGf'): measures the frame's mean luminance into a
// 1 by 1 target that adapts by a tenth per drawn frame, extracts what is
// brighter than a threshold from a quarter-size copy of the frame (weighted
// down as the adapted luminance rises), blurs it and adds it over the frame.
// The threshold attributes are saved and shown but the passes run on fixed
// constants.
//
// Ownership: the node holds one reference to its glare material; the targets
// (and with them the adapted luminance, shared with the HDR exposure) are the
// pool's. Thread: main thread (Draw in the render job). Errors: a missing
// target skips the frame's work; nothing is reported.
#include "core/OvRGBA.h"
#include "render/post/OvScreenEffect.h"

class OvSgAdaptiveGlare : public OvSgScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvSgAdaptiveGlare)

public:
    // Named "OvSgAdaptiveGlare".
    OvSgAdaptiveGlare();
    ~OvSgAdaptiveGlare() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The glare material with two stages (stage 1 "Null White"); 0 when the
    // node's part fails.
    int CreateRuntimeData() override;
    void DeleteRuntimeData() override;
    // Queue 28 unless the window takes no effects or the glare switch is off.
    void Render() override;
    // Measure, extract, blur and add over the frame.
    void Draw(void* pDisplayListEntry) override;
    // The luminance chain into the adapted 1 by 1 target.
    virtual void MeasureLuminance();

    // The glare colour as the composite's quad colour: bytes clamped to 0..255.
    static OvRGBA GlareColourBytes(const float (&afColour)[4]);

    OvDefMaterialNode* m_pGlareMaterial = nullptr;   // counted
    float ThresholdMin = 0.5f;
    float ThresholdMax = 1.0f;
    float BloomMul = 0.5f;
    float DesaturateResult = 0.99f;
    float MulInR = 0.3f;
    float MulInG = 0.59f;
    float MulInB = 0.11f;
    float MulInAll = 1.0f;
    // Threshold per channel and multiplier of the extract.
    float m_afExtract[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    // Gain, adaptation rate per frame, a value the luminance program ignores,
    // and the composite mode (non-zero: additive).
    float m_afAdaptation[4] = {2.5f, 0.1f, 2.0f, 1.0f};
    float m_afGlareColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

class OvDefAdaptiveGlare : public OvDefScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvDefAdaptiveGlare)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;

protected:
    OvSgNode* NewInstance() const override { return new OvSgAdaptiveGlare; }
};
