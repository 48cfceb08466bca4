#pragma once
// Bloom ('OXBB' / 'OXBb'): the effects manager's per-window bloom texture (the
// bloom list's geometry, plus what a bloom filter adds) reduced to four levels
// of 1/8 to 1/64 of the render size, each blurred with a nine-tap Gaussian and
// added, tinted, over the frame. It draws once per window and frame: the first
// bloom Draw clears the window's armed bit. "BloomLevels" and "StartLevel" are
// saved with the node but the drawing always runs the same four levels.
//
// Ownership: the node holds one reference to each of its two materials (made
// by CreateRuntimeData, released by the destructor); targets are the pool's.
// Thread: main thread (Draw in the render job). Errors: a missing material,
// bloom texture or pooled target draws nothing.
#include "core/OvfRGBA.h"
#include "render/post/OvScreenEffect.h"

class OvDefRenderTargetTextureNode;

class OvSgBloom : public OvSgScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvSgBloom)

public:
    // Named "OvSgBloom".
    OvSgBloom();
    ~OvSgBloom() override;
    // "BloomLevels", "StartLevel", "FinalBloomColourM1".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The blur (programs 15, 16) and composite (program 20) materials; 0 when the
    // node's part fails.
    int CreateRuntimeData() override;
    // Queue 25 unless the window takes no effects, bloom is off or "Textures Off".
    void Render() override;
    // The levels and the composite on an armed window whose bloom source is valid.
    void Draw(void* pDisplayListEntry) override;

    // exp(-(x - m)^2 / (2 s^2)) / sqrt(2 pi s^2), in single precision.
    static float GaussianWeight(float fX, float fMean, float fWidth);
    // Blurs level L (lw by lh) in place with n passes through a category-11
    // scratch target of its size; nothing without one.
    void BlurLevel(OvDefRenderTargetTextureNode* pLevel, uint32_t uiPasses);

    OvDefMaterialNode* m_pBlurMaterial = nullptr;        // counted
    OvDefMaterialNode* m_pCompositeMaterial = nullptr;   // counted
    float m_fUnused0 = 0.8f;
    float m_fWeightScale = 0.4f;
    float m_fGaussianMean = 0.0f;
    float m_fGaussianWidth = 0.8f;
    OvfRGBA FinalBloomColourM1{0.1f, 0.1f, 0.1f, 1.0f};
    uint32_t BloomLevels = 4;
    uint32_t StartLevel = 1;
    uint32_t m_uiUnused1 = 1;
};

class OvDefBloom : public OvDefScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvDefBloom)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;

protected:
    OvSgNode* NewInstance() const override { return new OvSgBloom; }
};

// The level sizes at a render size: w >> 3 by h >> 3, then halved three times
// (the heights from h >> 3).
struct OvSfxBloomLevelSize
{
    uint32_t m_uiWidth;
    uint32_t m_uiHeight;
};
OvSfxBloomLevelSize OvSfxBloomLevel(uint32_t uiWidth, uint32_t uiHeight, uint32_t uiLevel);
