#pragma once
// Glow ('OGLD' / 'OGLI'): softens the effects manager's glow texture (what the
// window's glow list drew into it) with a nine-tap Gaussian at half and at
// quarter size, adds both back into it, and at the end of the executor's glow
// pass adds the texture over the frame. The manager's default instance is
// driven by the executor; an instance placed in a scene also queues itself in
// queue 25. Its six attributes are saved and shown but no pass reads them.
//
// Ownership: the node holds one reference to each of its two materials; the
// glow texture is the manager's, the targets the pool's. Thread: main thread
// (Draw and the composite in the render job). Errors: a missing pooled target
// skips the work it was needed for; nothing is reported.
#include "core/OvRGBA.h"
#include "render/post/OvScreenEffect.h"

class OvDefRenderTargetTextureNode;

class OvSgGlow : public OvSgScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvSgGlow)

public:
    // Named "OvSgGlow".
    OvSgGlow();
    ~OvSgGlow() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The blur and composite materials (replacing earlier ones); 1.
    int CreateRuntimeData() override;
    // The node's part, then the blur and the composite material go.
    void DeleteRuntimeData() override;
    // Queue 25 unless "Textures Off" or the window takes no effects.
    void Render() override;
    // OnGlowMethod1 unless "Textures Off".
    void Draw(void* pDisplayListEntry) override;

    // Blurs the render target in place with n horizontal and vertical passes
    // through a category-11 scratch of its size; with none, only the constants
    // are set.
    void DoGlow(OvDefRenderTargetTextureNode* pTexture, uint32_t uiPasses);
    // The glow texture blurred at half and quarter size and both added back
    // into it; leaves the glow texture bound for the executor's second pass.
    void OnGlowMethod1();
    // Ends the glow texture and adds it over the frame.
    void CompositeGlowTexture();

    OvDefMaterialNode* m_pBlurMaterial = nullptr;        // counted
    OvDefMaterialNode* m_pCompositeMaterial = nullptr;   // counted
    OvRGBA GlowColour{255, 255, 255, 255};
    OvRGBA AccumuateGlowColour{255, 255, 255, 255};
    OvRGBA FinalGlowColour{255, 255, 255, 255};
    float m_afCompositeColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t GlowLevels = 4;
    uint32_t StartLevel = 1;
    uint32_t GlowGridSet = 0;
};

class OvDefGlow : public OvDefScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvDefGlow)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;

protected:
    OvSgNode* NewInstance() const override { return new OvSgGlow; }
};
