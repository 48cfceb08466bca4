#pragma once
// OvSfxManager ('OVSX', group "Sfx", priority -910): the owner of every screen
// effect class. It offers the editor's "Sfx Menu", holds the switches effects
// test before they submit or draw, makes the default effect textures and
// materials (lightning, dot, the accumulation fade and composite) and two
// default nodes (an output scaler nobody submits and the glow the executor
// draws), and owns the bloom, glow and accumulation render targets the
// display-list executor begins, ends and clears around its passes. While it
// lives it serves the back end's texture calls (OvEffectsTargetServices) and
// publishes its switches and glow to the executor (OvEffectsManagerFields).
//
// Ownership: the class record owns the singleton; the manager holds one
// reference to each texture, material and default node. Thread: main thread
// (the per-window calls run inside the render job). Errors: a texture that
// cannot be made leaves its field null and the calls that need it do nothing.
#include <cstdint>

#include "core/OvManagerBase.h"
#include "core/OvRGBA.h"
#include "core/OvfRGBA.h"
#include "render/OvDisplayListStandIns.h"
#include "render/gl/OvEffectsTargetServices.h"

class OvDefMaterialNode;
class OvDefRenderTargetTextureNode;
class OvDefTextureNode;
class OvSgOutputScaler;

// Format of the per-window targets: ARGB8888, render target, 0x40000000.
inline constexpr uint32_t OV_SFX_TARGET_FORMAT = 0x40002001u;
// Pool category of the accumulation smoothing scratch target.
inline constexpr uint32_t OV_SFX_SMOOTH_CATEGORY = 6;
// Frames of 1/60 s in a second, as the fade counts them, and the fade's cap.
inline constexpr float OV_SFX_FADE_RATE = 60.240963f;
inline constexpr float OV_SFX_FADE_CAP = 25.0f;
inline constexpr uint32_t OV_SFX_DEFAULT_TEXTURE_SIZE = 16;

// The quad colour of one fade step for a frame of fDelta seconds: each colour
// channel s x decay clamped to 0..255 (s = frames of 1/60 s, at least 1, at
// most 25), alpha the decay's alpha unscaled.
OvRGBA OvSfxFadeColour(float fDelta, const OvfRGBA& decay);
// The 16 by 16 default textures' texels (blue, green, red, alpha; rows top down).
void OvSfxLightningPixels(OvRGBA* pTexels);
void OvSfxDotPixels(OvRGBA* pTexels);

class OvSfxManager : public OvManagerBase, public OvEffectsTargetServices
{
public:
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvSfxManager* Get();

    OvSfxManager();
    // Releases all nine references; takes its services out.
    ~OvSfxManager() override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvSfxManager* CreateNew() override { return new OvSfxManager; }
    // The switches, the accumulation settings, the icons and the "Sfx Menu".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int Open() override { return 1; }
    void Close() override {}
    void Update() override {}
    void Render() override {}
    // The default materials and textures, the output scaler and the glow; 1.
    int CreateRuntimeData() override;
    // Releases the bloom and accumulation textures, the four materials and the
    // two default nodes; the glow texture stays until destruction.
    void DeleteRuntimeData() override;

    // --- Per-window textures (OvEffectsTargetServices) ------------------------------
    // Each does nothing for a drawn window that suppresses post effects.
    void BeginBloomTexture() override;
    void EndBloomTexture() override;
    void BeginGlowTexture() override;
    void EndGlowTexture() override;
    // With the accumulation switch on: begins the texture and fades its content.
    void BeginAccumulateTexture() override;
    // With the switch on and a texture: ends it and smooths it.
    void EndAccumulateTexture() override;
    // Clears a texture that exists to opaque black.
    void ClearAccumulateTexture() override;
    // OvSgGlow::CompositeGlowTexture of the node when it is a glow.
    void CompositeGlowTexture(OvNodeBase* pGlowNode) override;

    void CreateDefaultMaterials();

    // --- Fields, in the engine's order ----------------------------------------------
    OvDefMaterialNode* m_pLightningMaterial = nullptr;         // counted
    OvDefMaterialNode* m_pDotMaterial = nullptr;               // counted
    OvDefRenderTargetTextureNode* m_pAccumulateTexture = nullptr;   // counted
    OvDefMaterialNode* m_pAccumulateMaterial = nullptr;        // counted: the composite
    OvDefMaterialNode* m_pFadeMaterial = nullptr;              // counted
    OvDefRenderTargetTextureNode* m_pBloomTexture = nullptr;   // counted
    OvNodeBase* m_pDefaultGlow = nullptr;                      // counted
    OvDefRenderTargetTextureNode* m_pGlowTexture = nullptr;    // counted
    OvSgOutputScaler* m_pDefaultOutputScaler = nullptr;        // counted
    uint32_t AccumulateSmoothPasses = 3;
    OvfRGBA AccumulateDecay{30.0f, 30.0f, 30.0f, 255.0f};     // per 1/60 s; alpha not scaled
    uint32_t m_uiRecreateAccumulate = 0;
    uint32_t m_uiRecreateBloom = 0;
    uint32_t m_uiRecreateGlow = 0;
    uint32_t m_uiEnableAdaptiveGamma = 1;
    uint32_t m_uiEnableBloom = 1;
    uint32_t m_uiEnableEmotionFilter = 1;
    uint32_t m_uiEnableBlur = 1;
    uint32_t m_uiEnableAdaptiveBloom = 1;
    uint32_t m_uiEnableAccumulation = 1;
    uint32_t m_uiEnableAdaptiveGlare = 1;
    uint32_t m_uiEnableHSVFilter = 1;
    float m_fUnused = 5.0f / 255.0f;
    uint32_t m_uiEnableHDR = 1;
    uint32_t m_uiEnableGodRays = 1;

private:
    // Lets the screen targets go when the OpenGL context is replaced.
    static void ContextReplaced(void* pUser);
    // The drawn window takes post effects.
    static bool DrawnWindowTakesEffects();
    // Makes the target when missing, flagged or (bCheckSize) of another size than
    // the current render size; new targets are named, cleared and ended once.
    void EnsureTarget(OvDefRenderTargetTextureNode*& rpTarget, uint32_t& ruiRecreate, bool bCheckSize,
                      const char* pcTextureName, const char* pcNodeName);
    // The bloom and glow passes: made as needed, begun with the shared depth
    // buffer and cleared to opaque black (through all four channels when asked).
    void BeginScreenTarget(OvDefRenderTargetTextureNode*& rpTarget, uint32_t& ruiRecreate, const char* pcTextureName,
                           const char* pcNodeName, bool bAllChannels);
    void EndScreenTarget(OvDefRenderTargetTextureNode* pTarget);
    void FadeAccumulateTexture();
    void SmoothAccumulateTexture();
    void ReleaseAll();

    OvEffectsManagerFields m_Published{};
};
