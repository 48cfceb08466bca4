#pragma once
// OvBlitManagerBase: the platform-independent part of the blit manager, which
// draws textures over render targets in 2D (copies, fills, down-sampling, blur
// passes) for the post-process, screen-effect and window code. It owns the two
// run-time blit materials and the repeated two-way blit (PingPongBlit) and
// declares the drawing operations; the platform class OvBlitManager ('OBLM', the
// manager singleton, render/gl/OvGLBlitManager.h) implements them and makes the
// materials, since only it knows the material and texture classes.
//
// Textures, targets and materials are handed over as nodes: this layer cannot
// name their classes. The platform class ignores a node of the wrong class as it
// ignores a null one.
//
// OvMaterialStageAccess: how the layers below the OpenGL back-end read a
// material definition's stages (the cube maps take their texture from stage 0).
// The platform blit manager installs it; without it a material has no stages.
//
// Ownership: the class record owns the singleton; the manager holds one
// reference on each material from CreateRuntimeData to DeleteRuntimeData (or its
// destruction). The installed stage access is not owned.
// Thread: main thread. Errors: nothing is reported; PingPongBlit with a null
// texture or no passes does nothing.
#include <cstdint>

#include "core/OvManagerBase.h"
#include "core/OvRGBA.h"
#include "core/OvVector3.h"

// A rectangle in the 2D space (x, y, width, height), or a UV rectangle (u, v,
// du, dv).
struct OvBlitRect
{
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
};

class OvBlitManagerBase : public OvManagerBase
{
public:
    // "OvBlitManagerBase", 'OBMB': no factory, no manager.
    static OV_RTTI s_Rtti;

    // Named "OvBlitManager", no materials.
    OvBlitManagerBase();
    // Releases both materials.
    ~OvBlitManagerBase() override;

    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // Null: only the platform class is made.
    OvNodeBase* CreateNew() override { return nullptr; }
    // Empties both materials' stages (releasing their textures), releases the
    // second material, then the first, then the manager base's part.
    void DeleteRuntimeData() override;
    // Makes the two blit materials through CreateBlitMaterial; answers 1.
    int CreateRuntimeData() override;
    int Open() override { return 1; }
    void Close() override {}

    // --- Platform hooks -----------------------------------------------------------------
    // A new material made ready for blits (one empty stage, the 2D definition
    // index, alpha blend and test on, depth and blend functions set), with one
    // reference for the caller; null here, where no material class is known.
    virtual OvNodeBase* CreateBlitMaterial() { return nullptr; }
    // Releases every stage texture of the material and empties its stages.
    virtual void ReleaseMaterialStages(OvNodeBase* pMaterial) {}
    // The window manager's 2D extent; 1000 by 1000 here.
    virtual void Get2DExtent(float& rfWidth, float& rfHeight) const
    {
        rfWidth = 1000.0f;
        rfHeight = 1000.0f;
    }

    // --- Drawing, implemented by the platform class ---------------------------------------
    virtual void FillTarget(OvNodeBase* pTarget, uint32_t uiColourMask, OvRGBA colour) = 0;
    virtual void FillScreen(uint32_t uiColourMask, OvRGBA colour) = 0;
    virtual void DrawRect(OvRGBA colour, const OvVector3& position, float fWidth, float fHeight) = 0;
    virtual void DrawTextureToBackBuffer(OvNodeBase* pTexture) = 0;
    // Draws pTexture with the first blit material into pTarget (null: whatever is
    // bound), blend function uiBlend, at position with the size given, clearing
    // the target to opaque black first when bClear is set.
    virtual void BlitTexture(OvNodeBase* pTexture, OvNodeBase* pTarget, uint32_t uiBlend, OvRGBA colour,
                             const OvVector3& position, float fWidth, float fHeight, int bClear) = 0;
    virtual void DrawQuadRect(OvRGBA colour, const OvVector3& position, float fWidth, float fHeight) = 0;
    virtual void CopyTexture(OvNodeBase* pTarget, OvNodeBase* pTexture, const OvBlitRect* pSource,
                             const OvBlitRect* pDestination, OvRGBA colour) = 0;
    // uiPasses passes of A into B, then B into A, each replacing the destination
    // (blend 1), opaque white, at the destination's texel offset, over the 2D
    // extent, no clear. Nothing for a null texture or no passes.
    virtual void PingPongBlit(OvNodeBase* pA, OvNodeBase* pB, int32_t iPasses);
    virtual void BlitTextureRegion(OvNodeBase* pTexture, OvNodeBase* pTarget, uint32_t uiBlend, OvRGBA colour,
                                   const OvVector3& position, float fWidth, float fHeight, const OvBlitRect& uv,
                                   int bClear, uint32_t uiColourMask) = 0;
    virtual void DrawRectUV(OvRGBA colour, const OvVector3& position, float fWidth, float fHeight,
                            const OvBlitRect& uv) = 0;
    virtual void DrawWithMaterial(OvNodeBase* pMaterial, OvNodeBase* pTarget, OvRGBA colour,
                                  const OvVector3& position, float fWidth, float fHeight, int bClear) = 0;

    OvNodeBase* GetMaterial(uint32_t i) const { return i < 2 ? m_apMaterials[i] : nullptr; }

    OvNodeBase* m_apMaterials[2] = {nullptr, nullptr};   // counted blit materials
};

class OvMaterialStageAccess
{
public:
    virtual ~OvMaterialStageAccess() = default;
    // The texture of the material's stage (no reference handed over); null for a
    // node that is not a material or a stage it does not have.
    virtual OvNodeBase* GetStageTexture(OvNodeBase* pMaterial, uint32_t uiStage) const = 0;
};
// Null puts back the access that knows no materials.
void OvSetMaterialStageAccess(const OvMaterialStageAccess* pAccess);
const OvMaterialStageAccess& OvGetMaterialStageAccess();
