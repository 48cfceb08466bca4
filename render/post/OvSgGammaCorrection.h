#pragma once
// Gamma correction ('OXGI' / 'OXGi'): adapts the display's gamma ramp to the
// brightness of the picture. In a cycle of three drawn frames (a process-wide
// step) it reduces the frame to a 64 by 64 luminance picture, builds a 256-bin
// histogram, measures the black point, white point and mean, walks its current
// points a small step towards them and builds a 256-entry ramp per channel,
// handed to the window manager (which records it and leaves the display
// alone). Full screen only, and only while the effects manager's adaptive-gamma
// switch is on. Developer keys: H holds the unchanged ramp, J skips the range
// limits of the measured points.
//
// Ownership: the instance holds one reference on its material. The cycle step
// and the ramp are process-wide. Thread: main thread. Errors: a capture whose
// pixels cannot be read back skips the analysis and the adaptation for that
// cycle; a missing target, blit manager or material skips the capture.
#include <cstdint>

#include "render/post/OvScreenEffect.h"

class OvDefGammaCorrection : public OvDefScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvDefGammaCorrection)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;

protected:
    OvSgNode* NewInstance() const override;
    // Clears ActiveRender.
    void AfterInstantiate(OvSgNode* pInstance) override;
};

class OvSgGammaCorrection : public OvSgScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvSgGammaCorrection)

public:
    static constexpr uint32_t CAPTURE_SIZE = 64;
    static constexpr uint32_t CAPTURE_CATEGORY = 0;
    static constexpr uint32_t LUMINANCE_CATEGORY = 5;
    static constexpr uint32_t LUMINANCE_PROGRAM = 5;
    static constexpr uint32_t KEY_H = 11;   // USB usages
    static constexpr uint32_t KEY_J = 13;

    // Named "OvSgGammaCorrection".
    OvSgGammaCorrection();
    ~OvSgGammaCorrection() override;
    // "MinBlackPointRange", "MinWhitePointRange".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The luminance material with its two constants set in both banks; 0 when
    // the base operation fails.
    int CreateRuntimeData() override;
    void DeleteRuntimeData() override;
    // Queue 8 with the switch on in full screen.
    void Render() override;
    // One step of the three-step cycle.
    void Draw(void* pEntry) override;
    // The unchanged ramp while ActiveRender is clear and the switch is on.
    void Update() override;
    void DebugRender() override;

    // Reads the luminance target back and analyses it; false (nothing measured)
    // when no pixels come back.
    bool AnalyseHistogram();
    // The histogram and the measured points of 64 rows of 64 four-byte pixels.
    void AnalysePixels(const uint8_t* pPixels, uint32_t uiPitch);
    // Walks the current points towards the measured ones and clamps them.
    void Adapt();
    // The ramp from the current points, handed to the window manager.
    void BuildGammaRamp();
    void DrawHistogramGraph(float fX0, float fY0, float fX1, float fY1);
    void DrawRampGraph(float fX0, float fY0, float fX1, float fY1);

    // The process-wide cycle step (0 capture, 1 analysis, 2 ramp) and ramp.
    static uint32_t& CycleStep();
    static uint16_t (&Ramp())[3][256];

    OvDefMaterialNode* m_pMaterial = nullptr;   // counted
    float m_fBlack = 0.0f;                      // current black point B
    float m_fWhite = 1.0f;                      // current white point W
    float m_fMid = 0.5f;                        // current mid value M
    float m_afHistogram[256] = {};
    float m_fMeasuredBlack = 0.0f;
    float m_fMeasuredWhite = 0.0f;
    float m_fMeasuredMean = 0.0f;
    float m_fCurveStrength = 0.8f;
    float m_fLowestWhite = 0.4f;
    float m_fHighestBlack = 0.4f;
    float m_fFallRate = 0.1f;
    float m_fRiseRate = 0.2f;
    float m_fMidRate = 0.07f;
    float m_fBlackFraction = 0.01f;
    float m_fWhiteFraction = 0.01f;
    float MinBlackPointRange = 0.2f;
    float MinWhitePointRange = 0.2f;

private:
    static bool KeyHeld(uint32_t uiUsage);
    void Capture();
};
