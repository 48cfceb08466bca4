#pragma once
// OvBlitManager: the OpenGL blit manager ('OBLM', the manager singleton,
// category "Sfx"). It draws screen-aligned quads in the engine's 2D space (x 0
// left to 1000 right, y 0 top to 1000 bottom, whatever the target's pixel size):
// textured copies into a render target or whatever is bound, coloured
// rectangles, fills of whole targets through a colour mask, draws through any
// material, and at the end of every frame the copy of the back-buffer target
// onto the window (CopyToWindow). Every quad goes through DrawQuad, one
// immediate-mode drawer that flushes the staged program constants and leaves
// face culling as it found it.
//
// It also makes the two blit materials for its base (material manager
// materials with one empty stage and the 2D definition index) and gives the
// layers below it read access to material stages (OvMaterialStageAccess).
//
// Each operation leaves the first blit material with the state it set; textured
// operations take their texture out again, CopyTexture and CopyToWindow put back
// only the blend function and keep the texture (the next copy replaces it).
//
// Ownership: the class record owns the singleton; materials as in the base.
// Textures, targets and materials passed in are not kept (except as above).
// Thread: main thread, which owns the context.
// Errors: a null texture, target or material, or a node of the wrong class,
// makes the operation do nothing; CopyTexture and CopyWithMaterial need a
// target and say so once on the standard error stream when they get none.
#include <cstdint>

#include "render/OvBlitManager.h"

class OvDefMaterialNode;
class OvDefRenderTargetTextureNode;
class OvDefTextureNode;

// One quad corner: position, a word not used, colour, texture coordinates and a
// word not used (32 bytes).
struct OvBlitVertex
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint32_t m_uiUnused0 = 0;
    OvRGBA colour;
    float u = 0.0f;
    float v = 0.0f;
    uint32_t m_uiUnused1 = 0;
};
static_assert(sizeof(OvBlitVertex) == 32, "a quad vertex is 32 bytes");

// The six vertices of a quad as two triangles (0, 1, 2) and (3, 4, 5), 3 equal
// to 2 and 5 equal to 0: top left, top right, bottom right, -, bottom left, -.
struct OvBlitQuad
{
    OvBlitVertex m_aVertices[6];
    // Fills all six from the four corners.
    void Set(const OvBlitVertex& topLeft, const OvBlitVertex& topRight, const OvBlitVertex& bottomRight,
             const OvBlitVertex& bottomLeft);
};

class OvBlitManager : public OvBlitManagerBase
{
public:
    // "OvBlitManager", 'OBLM', manager singleton.
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvBlitManager* Get();

    OvBlitManager();
    ~OvBlitManager() override;

    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvBlitManager* CreateNew() override { return new OvBlitManager; }
    // Category "Sfx", class flag B 0; no attributes.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The base's answer (1).
    int Open() override;
    // Releases both materials, then the base Close.
    void Close() override;

    // --- Base hooks ---------------------------------------------------------------------
    // A material of the material manager: one stage without a texture, key word 0's
    // definition index 4, AlphaBlend and AlphaTest on, DepthFunc 7 ("Always"),
    // BlendFunc 2 ("Over (SrcModDst)"), other bits kept. Null without a manager.
    OvNodeBase* CreateBlitMaterial() override;
    void ReleaseMaterialStages(OvNodeBase* pMaterial) override;
    void Get2DExtent(float& rfWidth, float& rfHeight) const override;

    // --- Drawing ----------------------------------------------------------------------------
    // FillTargetBlended with blend 2.
    void FillTarget(OvNodeBase* pTarget, uint32_t uiColourMask, OvRGBA colour) override;
    // FillScreenBlended with blend 2.
    void FillScreen(uint32_t uiColourMask, OvRGBA colour) override;
    // A quad (x, y)-(x + w, y + h) at depth z, UV (0, 0) top left to (1, 1) bottom
    // right, in the current state; the colour's alpha is not passed. Then the
    // renderer forgets its current instance record.
    void DrawRect(OvRGBA colour, const OvVector3& position, float fWidth, float fHeight) override;
    // CopyTexture of the texture onto the back-buffer target, the application's
    // size as both rectangles, white. Nothing without a texture.
    void DrawTextureToBackBuffer(OvNodeBase* pTexture) override;
    void BlitTexture(OvNodeBase* pTexture, OvNodeBase* pTarget, uint32_t uiBlend, OvRGBA colour,
                     const OvVector3& position, float fWidth, float fHeight, int bClear) override;
    void DrawQuadRect(OvRGBA colour, const OvVector3& position, float fWidth, float fHeight) override;
    // Copies the source rectangle of the texture (2D units; null: all of it) onto
    // the destination rectangle of the target (null: all of it), shifted half a
    // pixel of the target current at the call up and left. Needs a target.
    void CopyTexture(OvNodeBase* pTarget, OvNodeBase* pTexture, const OvBlitRect* pSource,
                     const OvBlitRect* pDestination, OvRGBA colour) override;
    // As BlitTexture, drawn with DrawRectUV and the colour mask set around the
    // quad; the material keeps the texture afterwards.
    void BlitTextureRegion(OvNodeBase* pTexture, OvNodeBase* pTarget, uint32_t uiBlend, OvRGBA colour,
                           const OvVector3& position, float fWidth, float fHeight, const OvBlitRect& uv, int bClear,
                           uint32_t uiColourMask) override;
    // As DrawRect with UV (u, v) top left to (u + du, v + dv) bottom right.
    void DrawRectUV(OvRGBA colour, const OvVector3& position, float fWidth, float fHeight,
                    const OvBlitRect& uv) override;
    // With a target: begin it and clear its colour to opaque black when asked;
    // apply the material; DrawRect; end the target. Nothing without a material.
    void DrawWithMaterial(OvNodeBase* pMaterial, OvNodeBase* pTarget, OvRGBA colour, const OvVector3& position,
                          float fWidth, float fHeight, int bClear) override;
    virtual void ReservedBlit0() {}
    virtual void ReservedBlit1() {}
    // Begin the target, FillScreenBlended, end it. Nothing without a target.
    virtual void FillTargetBlended(OvNodeBase* pTarget, uint32_t uiColourMask, OvRGBA colour, uint32_t uiBlend);
    // The null white texture over the whole of what is bound, through the colour
    // mask (bit 0 red .. bit 3 alpha), depth and alpha tests passing always.
    virtual void FillScreenBlended(uint32_t uiColourMask, OvRGBA colour, uint32_t uiBlend);
    // As BlitTexture with the colour mask set after the material is applied and
    // all channels written again after the quad.
    virtual void BlitTextureMasked(OvNodeBase* pTexture, OvNodeBase* pTarget, uint32_t uiColourMask,
                                   uint32_t uiBlend, OvRGBA colour, const OvVector3& position, float fWidth,
                                   float fHeight, int bClear);
    // Colour mask none, then all four channels.
    virtual void ResetColourMask();
    // As CopyTexture, drawn with the given material as it stands.
    virtual void CopyWithMaterial(OvNodeBase* pMaterial, OvNodeBase* pTarget, const OvBlitRect* pSource,
                                  const OvBlitRect* pDestination, OvRGBA colour);
    // Begin the target, ResetColourMask, end it. Nothing without a target.
    virtual void ResetTargetColourMask(OvNodeBase* pTarget);
    // The back-buffer picture (0, 0 to the application's size) scaled into the
    // whole target, any size down to 1 by 1, with linear filtering. The target
    // current before stays bound. Nothing without a back buffer or a target.
    virtual void CopyScreenToTexture(OvNodeBase* pTarget);

    // Applies the material, then DrawRectUV in its state with a vertex colour
    // that keeps the colour's alpha, so blending takes that share of it. Nothing
    // without a material.
    virtual void DrawMaterialQuad(OvNodeBase* pMaterial, OvRGBA colour, const OvVector3& position, float fWidth,
                                  float fHeight, const OvBlitRect& uv);

    // --- Not virtual --------------------------------------------------------------------------
    // The one immediate-mode drawer: client arrays off, staged constants flushed,
    // vertex 0's colour, culling off around the quad of vertices 0, 1, 2 and 4.
    void DrawQuad(const OvBlitQuad& quad);
    // The end of the frame: the texture over the whole window (frame buffer 0,
    // the video mode's viewport), its bottom row at the bottom of the window; then
    // the application's viewport again.
    void CopyToWindow(OvNodeBase* pTexture);

    OvDefMaterialNode* GetBlitMaterial() const;

private:
    // BlitTexture; with a colour mask (set after the material, all channels
    // again after the quad) BlitTextureMasked; with a source rectangle as well
    // BlitTextureRegion, which leaves its texture on the material.
    void Blit(OvNodeBase* pTexture, OvNodeBase* pTarget, const uint32_t* puiColourMask, uint32_t uiBlend,
              OvRGBA colour, const OvVector3& position, float fWidth, float fHeight, int bClear,
              const OvBlitRect* pUv = nullptr);
    void CopyQuad(OvDefRenderTargetTextureNode* pTarget, const OvBlitRect* pSource, const OvBlitRect* pDestination,
                  OvRGBA colour, float fShiftX, float fShiftY);
    void HalfTexelShift(float& rfX, float& rfY) const;

    bool m_bPassAlpha = false;   // DrawQuad hands the vertex alpha on (DrawMaterialQuad)
};
