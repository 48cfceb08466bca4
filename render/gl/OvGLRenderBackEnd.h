#pragma once
// OvGLRenderBackEnd: the OpenGL implementation of the display-list executor's
// back-end (OvRenderBackEnd). Entity packets, the entity mesh draws and geometry
// uploads (OvGLResEntity) and the polygon offset that shadow-map windows execute
// with go to OpenGL; the shadow and effects managers' operations go to the
// managers installed below the back end, the blits to the blit manager.
//
// Ownership: whoever installs it (OvSetRenderBackEnd) keeps it alive while it is
// installed; the destructor takes it out if it still is. Thread: the main thread,
// which owns the context; the entry-point table (OvGL) must be loaded before an
// operation that reaches OpenGL runs. Errors: none reported.
#include <cstdint>

#include "render/OvRenderBackEnd.h"

class OvGLRenderBackEnd final : public OvRenderBackEnd
{
public:
    OvGLRenderBackEnd() = default;
    ~OvGLRenderBackEnd() override;
    OvGLRenderBackEnd(const OvGLRenderBackEnd&) = delete;
    OvGLRenderBackEnd& operator=(const OvGLRenderBackEnd&) = delete;

    // GL_POLYGON_OFFSET_FILL on or off.
    void EnablePolygonOffsetFill(int bEnable) override;
    // glPolygonOffset (factor, units).
    void SetPolygonOffset(float fFactor, float fUnits) override;

    // The entry's section drawn with the executor's choice of override material
    // (the window's forced material, else the entry's).
    void DrawPacket(OvDisplayListEntry* pEntry, OvNodeBase* pMaterial) override;
    void DrawEntitySection(OvResEntity* pResource, OvEntitySection* pSection, OvDisplayListEntry* pEntry) override;
    void DrawEntitySectionWithMaterial(OvResEntity* pResource, OvEntitySection* pSection, OvDisplayListEntry* pEntry,
                                       OvNodeBase* pMaterial) override;
    void UploadEntityGeometry(OvResEntity* pResource) override;
    void ReleaseEntityGeometry(OvResEntity* pResource) override;

    // The blit manager's round trips through the scratch target; nothing
    // without a blit manager.
    void SmoothTexture(OvNodeBase* pTexture, OvNodeBase* pScratchTarget, uint32_t uiPasses) override;

    void ResetColourMask() override {}
    // The blit manager's copy of the back-buffer picture and its channel fill;
    // nothing without a blit manager.
    void CopyScreenToTexture(OvNodeBase* pTexture) override;
    void FillTextureChannels(OvNodeBase* pTexture, uint32_t uiChannelMask, uint32_t uiColour) override;
    // The shadow manager's projected-shadow targets (OvShadowTargetServices).
    void StartProjectedShadows(uint32_t uiTexture) override;
    void EndProjectedShadows(uint32_t uiTexture) override;
    OvNodeBase* GetShadowMap(uint32_t* puiWidth, uint32_t* puiFormat) override;
    OvNodeBase* GetProjectedShadowTexture(uint32_t uiTexture, uint32_t* puiWidth) override;
    // The effects manager's per-window textures (OvEffectsTargetServices);
    // nothing while none is installed.
    void BeginGlowTexture() override;
    void EndGlowTexture() override;
    void BeginBloomTexture() override;
    void EndBloomTexture() override;
    void BeginAccumulateTexture() override;
    void EndAccumulateTexture() override;
    void ClearAccumulateTexture() override;
    void CompositeGlowTexture(OvNodeBase* pGlowNode) override;
    // The post-process manager's pool; null and 0 while there is none.
    OvNodeBase* GetScreenTarget(uint32_t uiCategory, uint32_t uiWidth, uint32_t uiHeight, uint32_t uiFormat) override;
    int HasPooledScreenTarget(uint32_t uiCategory, uint32_t uiWidth) override;
    // The texture definition's own answer; 0 for anything else.
    int WasUsedRecently(OvNodeBase* pTexture) override;
    void ResetBoundTextures() override {}
};
