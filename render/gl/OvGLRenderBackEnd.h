#pragma once
// OvGLRenderBackEnd: the OpenGL implementation of the display-list executor's
// back-end (OvRenderBackEnd). This is the start of it: only the polygon offset
// that shadow-map windows execute with goes to OpenGL; every other operation
// still does what the null back-end does (draws nothing, answers "none") until
// the OpenGL back-end is completed.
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

    // --- Not on OpenGL yet: as the null back-end ---------------------------------
    void DrawPacket(OvDisplayListEntry*, OvNodeBase*) override {}
    void SmoothTexture(OvNodeBase*, OvNodeBase*, uint32_t) override {}
    void ResetColourMask() override {}
    void CopyScreenToTexture(OvNodeBase*) override {}
    void FillTextureChannels(OvNodeBase*, uint32_t, uint32_t) override {}
    void StartProjectedShadows(uint32_t) override {}
    void EndProjectedShadows(uint32_t) override {}
    OvNodeBase* GetShadowMap(uint32_t* puiWidth, uint32_t* puiFormat) override;
    OvNodeBase* GetProjectedShadowTexture(uint32_t uiTexture, uint32_t* puiWidth) override;
    void BeginGlowTexture() override {}
    void EndGlowTexture() override {}
    void BeginBloomTexture() override {}
    void EndBloomTexture() override {}
    void BeginAccumulateTexture() override {}
    void EndAccumulateTexture() override {}
    void ClearAccumulateTexture() override {}
    void CompositeGlowTexture(OvNodeBase*) override {}
    OvNodeBase* GetScreenTarget(uint32_t, uint32_t, uint32_t, uint32_t) override { return nullptr; }
    int HasPooledScreenTarget(uint32_t, uint32_t) override { return 0; }
    int WasUsedRecently(OvNodeBase*) override { return 0; }
    void ResetBoundTextures() override {}
};
