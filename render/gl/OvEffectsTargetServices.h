#pragma once
// What the back end reaches of the effects manager (render/post), which installs
// itself here while it lives: the per-window glow, bloom and accumulation
// textures the display-list executor begins, ends and clears around its passes,
// and the composite of the glow texture by the manager's glow node.
//
// Ownership: the installed object outlives its installation. Thread: main
// thread. Errors: without an installed object the calls do nothing.
class OvNodeBase;

class OvEffectsTargetServices
{
public:
    virtual ~OvEffectsTargetServices() = default;
    virtual void BeginGlowTexture() = 0;
    virtual void EndGlowTexture() = 0;
    virtual void BeginBloomTexture() = 0;
    virtual void EndBloomTexture() = 0;
    virtual void BeginAccumulateTexture() = 0;
    virtual void EndAccumulateTexture() = 0;
    virtual void ClearAccumulateTexture() = 0;
    // The glow node's composite of the glow texture over the frame.
    virtual void CompositeGlowTexture(OvNodeBase* pGlowNode) = 0;
};

void OvSetEffectsTargetServices(OvEffectsTargetServices* pServices);
OvEffectsTargetServices* OvGetEffectsTargetServices();
