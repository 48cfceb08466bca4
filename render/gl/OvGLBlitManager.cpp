/*
 * Draws screen-space rectangles for colour fills, texture blits, copies between render targets and
 * the final copy to the window. Most operations follow one path: set up a material, begin the
 * target if one is given, apply the material, build a quad and let DrawQuad send the staged
 * program parameters and the corners, then end the target. The blits, fills and texture copies
 * share the material in slot 0, so each sets the state bits it relies on, and some of these stay
 * set for the next user. CopyScreenToTexture draws no quad and copies between framebuffers
 * instead.
 */
#include "render/gl/OvGLBlitManager.h"

#include <algorithm>
#include <cstdio>

#include "core/OV_RTTI.h"
#include "platform/CocoaGame.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvDeviceState.h"
#include "render/gl/OvGLEntryPoints.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvTextureManager.h"
#include "render/gl/OvWindowManager.h"
#include "runtime/OvApp.h"

OvNodeBase* OvBlitManager::s_pInstance = nullptr;
OV_RTTI OvBlitManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvBlitManager", &OvBlitManagerBase::s_Rtti,
                              OvMakeClassId("OBLM"), 0, 208, &OvBlitManager::s_pInstance,
                              &OvNewObject<OvBlitManager>);

namespace
{
constexpr uint32_t kBlendOverSrcModDst = 2;   // "Over (SrcModDst)"
constexpr uint32_t kCompareAlways = 7;
constexpr uint32_t kBlitDefinitionIndex = 4;  // the core list's default textured 2D shader
constexpr uint32_t kAllChannels = 15;
constexpr OvRGBA kOpaqueBlack(0, 0, 0, 255);
constexpr OvRGBA kWhite(255, 255, 255, 255);
constexpr float kScreen = 1000.0f;            // the 2D space's width and height

// --- The window layer as the blits see it ---------------------------------------------------

void CurrentTargetSize(float& rfWidth, float& rfHeight)
{
    rfWidth = float(OvWindowManager::GetCurrentTargetWidth());
    rfHeight = float(OvWindowManager::GetCurrentTargetHeight());
}

OvDefRenderTargetTextureNode* BackBufferTarget()
{
    const OvWindowManager* pWindows = OvWindowManager::Get();
    return pWindows ? pWindows->GetBackBufferTarget() : nullptr;
}

// Frame buffer 0 is bound: no target is current any more.
void ReleaseCurrentTarget()
{
    OvWindowManager::SetCurrentColourTarget(nullptr);
}

// The application object's size comes first; the default target's size is used only when there is
// no application object.
void ApplicationSize(int32_t& riWidth, int32_t& riHeight)
{
    if (const OvApp* pApp = OvGetApp())
    {
        riWidth = pApp->m_iWidth;
        riHeight = pApp->m_iHeight;
        return;
    }
    riWidth = int32_t(OvWindowManager::GetDefaultTargetWidth());
    riHeight = int32_t(OvWindowManager::GetDefaultTargetHeight());
}

// The blit draws no instance: the next material bind must not read the last one's record.
void ForgetCurrentInstanceRecord()
{
    OvSetCurrentInstanceRecord(nullptr);
}

// --- Node classes ---------------------------------------------------------------------------

OvDefTextureNode* AsTexture(OvNodeBase* pNode)
{
    return dynamic_cast<OvDefTextureNode*>(pNode);
}

OvDefRenderTargetTextureNode* AsTarget(OvNodeBase* pNode)
{
    return dynamic_cast<OvDefRenderTargetTextureNode*>(pNode);
}

OvDefMaterialNode* AsMaterial(OvNodeBase* pNode)
{
    return dynamic_cast<OvDefMaterialNode*>(pNode);
}

// --- Blit material states -------------------------------------------------------------------

void SetDefinitionIndex(OvDefMaterialNodeBase& rMaterial, uint32_t uiIndex)
{
    // The index sits in bits 1-6 of the first key word, and bit 0, which SetFillState clears, must
    // survive. For index 4 a word of 0x7F becomes 0x09: the mask 0x7E clears the field, then 4 <<
    // 1 = 8 is added. Higher bits of the index are cut off.
    uint32_t& ruiWord = rMaterial.m_Key.m_auiWords[0];
    ruiWord = (ruiWord & ~(0x3Fu << 1)) | ((uiIndex & 0x3Fu) << 1);
}

void SetTexturedState(OvDefMaterialNodeBase& rMaterial, uint32_t uiBlend)
{
    // Sets only blending, the alpha test and the depth-write bit; the compare functions and the
    // shader index stay as the material has them. The blend code is cut to its five-bit field, so
    // a larger value cannot spill into neighbouring state.
    rMaterial.m_BasicState_m_uiState |= OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST;
    rMaterial.m_BasicState_m_uiState &= ~OV_MS_DEPTH_WRITE;
    rMaterial.SetStateBits(OV_MS_BLEND_FUNC_SHIFT, 5, uiBlend & 0x1Fu);
}

void SetFillState(OvDefMaterialNodeBase& rMaterial, uint32_t uiBlend)
{
    // A fill starts from the textured state and then removes whatever could reject a pixel: both
    // compare functions always pass and the depth test is off. These settings stay on the material
    // after the fill.
    SetTexturedState(rMaterial, uiBlend);
    rMaterial.SetStateBits(OV_MS_ALPHA_FUNC_SHIFT, 3, kCompareAlways);
    rMaterial.SetStateBits(OV_MS_DEPTH_FUNC_SHIFT, 3, kCompareAlways);
    rMaterial.m_BasicState_m_uiState &= ~OV_MS_DEPTH;
    rMaterial.m_Key.m_auiWords[0] &= ~1u;   // Sb_Custom 0: the core list
    SetDefinitionIndex(rMaterial, kBlitDefinitionIndex);
}

void SetBackBufferCopyState(OvDefMaterialNodeBase& rMaterial)
{
    // The window copy replaces what is there, so blending and the tests are switched off.
    // SetTexturedState and CopyTexture turn blending and the alpha test on again for their own
    // draws.
    rMaterial.m_BasicState_m_uiState &= ~(OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST | OV_MS_DEPTH_WRITE | OV_MS_DEPTH);
    rMaterial.SetStateBits(OV_MS_ALPHA_FUNC_SHIFT, 3, kCompareAlways);
    rMaterial.SetStateBits(OV_MS_DEPTH_FUNC_SHIFT, 3, kCompareAlways);
    rMaterial.SetStateBits(OV_MS_BLEND_FUNC_SHIFT, 5, 0);
    SetDefinitionIndex(rMaterial, kBlitDefinitionIndex);
}

// A copy has nowhere to go without a target (beginning none would fault); the
// caller is told once per run, not every frame.
void ReportMissingTarget(const char* pcOperation, const OvNodeBase* pSource)
{
    // The flag is shared by all callers, so a report from CopyTexture also silences a later one
    // from CopyWithMaterial.
    static bool s_bReported = false;
    if (s_bReported)
        return;
    s_bReported = true;
    std::fprintf(stderr, "%s: no render target to copy into, copy skipped (%s)\n", pcOperation,
                 pSource && pSource->GetName() ? pSource->GetName() : "NoName");
}

OvBlitVertex Corner(float fX, float fY, float fZ, OvRGBA colour, float fU, float fV)
{
    OvBlitVertex vertex;
    vertex.x = fX;
    vertex.y = fY;
    vertex.z = fZ;
    vertex.colour = colour;
    vertex.u = fU;
    vertex.v = fV;
    return vertex;
}

// Material stages for the layers below this one.
class GLMaterialStageAccess final : public OvMaterialStageAccess
{
public:
    GLMaterialStageAccess() { OvSetMaterialStageAccess(this); }
    ~GLMaterialStageAccess() override { OvSetMaterialStageAccess(nullptr); }
    OvNodeBase* GetStageTexture(OvNodeBase* pMaterial, uint32_t uiStage) const override
    {
        // A node that is not a material, or a null one, fails the cast and yields no texture.
        const auto* pDefinition = dynamic_cast<const OvDefMaterialNodeBase*>(pMaterial);
        return pDefinition ? pDefinition->GetStageTexture(uiStage) : nullptr;
    }
};
// The one instance registers itself during static initialisation and withdraws when the static
// objects are destroyed.
GLMaterialStageAccess s_MaterialStageAccess;
}  // namespace

// The six vertices form two triangles, top left - top right - bottom right and bottom right -
// bottom left - top left. DrawQuad picks its four corners from this order by index, so the two
// must change together.
void OvBlitQuad::Set(const OvBlitVertex& topLeft, const OvBlitVertex& topRight, const OvBlitVertex& bottomRight,
                     const OvBlitVertex& bottomLeft)
{
    m_aVertices[0] = topLeft;
    m_aVertices[1] = topRight;
    m_aVertices[2] = bottomRight;
    m_aVertices[3] = bottomRight;
    m_aVertices[4] = bottomLeft;
    m_aVertices[5] = topLeft;
}

OvBlitManager* OvBlitManager::Get()
{
    // The instance pointer is typed as the node base, so the cast gives null both before a manager
    // exists and when the instance is of another class.
    return dynamic_cast<OvBlitManager*>(s_pInstance);
}

OvBlitManager::OvBlitManager() = default;
OvBlitManager::~OvBlitManager() = default;

void OvBlitManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcCategory = "Sfx";
    s_Rtti.m_iClassFlagB = 0;
}

int OvBlitManager::Open()
{
    return OvBlitManagerBase::Open();
}

void OvBlitManager::Close()
{
    for (OvNodeBase*& rpMaterial : m_apMaterials)
    {
        // The slot is emptied before the release, so code that runs during the release finds null
        // there instead of a dying material. The blits test for a missing material and draw
        // nothing from then on.
        OvNodeBase* pOld = rpMaterial;
        rpMaterial = nullptr;
        OvNodeBase::Release(pOld);
    }
    OvBlitManagerBase::Close();
}

OvNodeBase* OvBlitManager::CreateBlitMaterial()
{
    // Returns null when there is no material manager or it makes no material.
    OvMaterialManager* pManager = OvMaterialManager::Get();
    if (!pManager)
        return nullptr;
    OvDefMaterialNode* pMaterial = pManager->CreateMaterial();
    if (!pMaterial)
        return nullptr;
    // One stage without a texture: each blit binds its own.
    pMaterial->SetStageTexture(0, nullptr);
    // The starting state suits a textured 2D draw: the default shader, blending and alpha test on,
    // and a depth comparison that always passes, so earlier depth values cannot hide the quad.
    SetDefinitionIndex(*pMaterial, kBlitDefinitionIndex);
    pMaterial->m_BasicState_m_uiState |= OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST;
    pMaterial->SetStateBits(OV_MS_DEPTH_FUNC_SHIFT, 3, kCompareAlways);
    pMaterial->SetStateBits(OV_MS_BLEND_FUNC_SHIFT, 5, kBlendOverSrcModDst);
    return pMaterial;
}

void OvBlitManager::ReleaseMaterialStages(OvNodeBase* pMaterial)
{
    // The material node itself stays alive; only its runtime data goes. Nodes of other classes are
    // ignored.
    if (auto* pDefinition = dynamic_cast<OvDefMaterialNodeBase*>(pMaterial))
        pDefinition->DeleteRuntimeData();
}

void OvBlitManager::Get2DExtent(float& rfWidth, float& rfHeight) const
{
    rfWidth = OvWindowManager::GetExtentWidth();
    rfHeight = OvWindowManager::GetExtentHeight();
}

OvDefMaterialNode* OvBlitManager::GetBlitMaterial() const
{
    // Slot 0 is the material shared by the blits, fills and copies. Callers must expect null and
    // skip the draw.
    return AsMaterial(m_apMaterials[0]);
}

// --- Drawing --------------------------------------------------------------------------------------

void OvBlitManager::FillTarget(OvNodeBase* pTarget, uint32_t uiColourMask, OvRGBA colour)
{
    FillTargetBlended(pTarget, uiColourMask, colour, kBlendOverSrcModDst);
}

void OvBlitManager::FillScreen(uint32_t uiColourMask, OvRGBA colour)
{
    FillScreenBlended(uiColourMask, colour, kBlendOverSrcModDst);
}

void OvBlitManager::DrawRect(OvRGBA colour, const OvVector3& position, float fWidth, float fHeight)
{
    DrawRectUV(colour, position, fWidth, fHeight, OvBlitRect{0.0f, 0.0f, 1.0f, 1.0f});
}

void OvBlitManager::DrawRectUV(OvRGBA colour, const OvVector3& position, float fWidth, float fHeight,
                               const OvBlitRect& uv)
{
    // Position and size are in the 2D space with y running down, and the UV rectangle is an origin
    // plus a size. For position (100, 50) and size 200 x 100 the quad ends at (300, 150); UV
    // {0.25, 0, 0.5, 1} makes u run from 0.25 to 0.75. Negative UV sizes mirror the image.
    const float fLeft = position.x;
    const float fTop = position.y;
    const float fRight = position.x + fWidth;
    const float fBottom = position.y + fHeight;
    const float fU0 = uv.x;
    const float fV0 = uv.y;
    const float fU1 = uv.x + uv.w;
    const float fV1 = uv.y + uv.h;
    OvBlitQuad quad;
    quad.Set(Corner(fLeft, fTop, position.z, colour, fU0, fV0), Corner(fRight, fTop, position.z, colour, fU1, fV0),
             Corner(fRight, fBottom, position.z, colour, fU1, fV1),
             Corner(fLeft, fBottom, position.z, colour, fU0, fV1));
    DrawQuad(quad);
    ForgetCurrentInstanceRecord();
}

void OvBlitManager::DrawMaterialQuad(OvNodeBase* pMaterial, OvRGBA colour, const OvVector3& position, float fWidth,
                                     float fHeight, const OvBlitRect& uv)
{
    auto* pDef = dynamic_cast<OvDefMaterialNode*>(pMaterial);
    if (!pDef)
        return;
    // Draws into whatever target is current, with the caller's material as it stands.
    pDef->Apply();
    // DrawQuad sends the colour's alpha only while this flag is set and uses 1 otherwise. It must
    // be cleared again because later draws share the manager.
    m_bPassAlpha = true;
    DrawRectUV(colour, position, fWidth, fHeight, uv);
    m_bPassAlpha = false;
}

void OvBlitManager::DrawQuadRect(OvRGBA colour, const OvVector3& position, float fWidth, float fHeight)
{
    DrawRect(colour, position, fWidth, fHeight);
}

void OvBlitManager::DrawTextureToBackBuffer(OvNodeBase* pTexture)
{
    if (!pTexture)
        return;
    int32_t iWidth = 0;
    int32_t iHeight = 0;
    // The same rectangle serves as source and destination, so the image keeps its place and scale.
    // Without a back buffer target CopyTexture reports the problem and skips the copy.
    ApplicationSize(iWidth, iHeight);
    const OvBlitRect rect{0.0f, 0.0f, float(iWidth), float(iHeight)};
    CopyTexture(BackBufferTarget(), pTexture, &rect, &rect, kWhite);
}

void OvBlitManager::BlitTexture(OvNodeBase* pTexture, OvNodeBase* pTarget, uint32_t uiBlend, OvRGBA colour,
                                const OvVector3& position, float fWidth, float fHeight, int bClear)
{
    // A null mask pointer means that the blit leaves the colour mask alone.
    Blit(pTexture, pTarget, nullptr, uiBlend, colour, position, fWidth, fHeight, bClear);
}

void OvBlitManager::BlitTextureMasked(OvNodeBase* pTexture, OvNodeBase* pTarget, uint32_t uiColourMask,
                                      uint32_t uiBlend, OvRGBA colour, const OvVector3& position, float fWidth,
                                      float fHeight, int bClear)
{
    Blit(pTexture, pTarget, &uiColourMask, uiBlend, colour, position, fWidth, fHeight, bClear);
}

// The common body of the texture blits. The optional parts are chosen by null pointers: no target
// draws into the current one, no mask leaves the channels as they are, and no UV rectangle draws
// the whole texture.
void OvBlitManager::Blit(OvNodeBase* pTexture, OvNodeBase* pTarget, const uint32_t* puiColourMask, uint32_t uiBlend,
                         OvRGBA colour, const OvVector3& position, float fWidth, float fHeight, int bClear,
                         const OvBlitRect* pUv)
{
    OvDefMaterialNode* pMaterial = GetBlitMaterial();
    if (!pMaterial)
        return;
    OvDefRenderTargetTextureNode* pDestination = AsTarget(pTarget);
    // Clearing happens only for a target begun here; with none given bClear has no effect. The
    // clear comes before the colour mask is set, so the mask does not limit it.
    if (pDestination)
    {
        pDestination->BeginRender(0);
        if (bClear)
            pDestination->Clear(1, kOpaqueBlack);
    }
    pMaterial->SetTexture(AsTexture(pTexture));
    SetTexturedState(*pMaterial, uiBlend);
    pMaterial->Apply();
    // The mask is set after the material is applied and opened to all channels again right after
    // the quad, so it limits this draw only.
    if (puiColourMask)
        SetGLColourMask(*puiColourMask);
    if (pUv)
        DrawRectUV(colour, position, fWidth, fHeight, *pUv);
    else
        DrawRect(colour, position, fWidth, fHeight);
    if (puiColourMask)
        SetGLColourMask(kAllChannels);
    // After a whole-texture draw the material lets go of the texture. After a region draw it keeps
    // it until a later operation sets another.
    if (!pUv)
        pMaterial->SetTexture(nullptr);
    if (pDestination)
        pDestination->EndRender();
}

void OvBlitManager::BlitTextureRegion(OvNodeBase* pTexture, OvNodeBase* pTarget, uint32_t uiBlend, OvRGBA colour,
                                      const OvVector3& position, float fWidth, float fHeight, const OvBlitRect& uv,
                                      int bClear, uint32_t uiColourMask)
{
    Blit(pTexture, pTarget, &uiColourMask, uiBlend, colour, position, fWidth, fHeight, bClear, &uv);
}

void OvBlitManager::HalfTexelShift(float& rfX, float& rfY) const
{
    // Half a pixel of the current target, expressed in 2D units. With an extent of 1000 a target
    // 500 pixels wide gives 1000 / 500 * 0.5 = 1, and one 2000 wide gives 0.25.
    float fExtentWidth = 0.0f;
    float fExtentHeight = 0.0f;
    Get2DExtent(fExtentWidth, fExtentHeight);
    float fWidth = 0.0f;
    float fHeight = 0.0f;
    CurrentTargetSize(fWidth, fHeight);
    // With no target current there is no pixel to centre on: no shift rather
    // than a division by zero that would throw the quad off the screen.
    rfX = fWidth > 0.0f ? fExtentWidth / fWidth * 0.5f : 0.0f;
    rfY = fHeight > 0.0f ? fExtentHeight / fHeight * 0.5f : 0.0f;
}

void OvBlitManager::CopyQuad(OvDefRenderTargetTextureNode* pTarget, const OvBlitRect* pSource,
                             const OvBlitRect* pDestination, OvRGBA colour, float fShiftX, float fShiftY)
{
    // Without a destination rectangle the quad covers the whole 1000 x 1000 space. The shift moves
    // it left and up in either case, while the texture coordinates stay unshifted.
    float fLeft = -fShiftX;
    float fTop = -fShiftY;
    float fRight = kScreen - fShiftX;
    float fBottom = kScreen - fShiftY;
    if (pDestination)
    {
        fLeft = pDestination->x - fShiftX;
        fTop = pDestination->y - fShiftY;
        fRight = pDestination->x + pDestination->w - fShiftX;
        fBottom = pDestination->y + pDestination->h - fShiftY;
    }
    float fU0 = 0.0f;
    float fV0 = 0.0f;
    float fU1 = 1.0f;
    float fV1 = 1.0f;
    if (pSource)
    {
        // The source rectangle is given in 2D units and becomes a fraction of the extent: with an
        // extent of 1000, x 250 and width 500 give u from 0.25 to 0.75. If the extent is not
        // positive the whole texture is used, which avoids a division by zero.
        float fExtentWidth = 0.0f;
        float fExtentHeight = 0.0f;
        Get2DExtent(fExtentWidth, fExtentHeight);
        if (fExtentWidth > 0.0f && fExtentHeight > 0.0f)
        {
            fU0 = pSource->x / fExtentWidth;
            fV0 = pSource->y / fExtentHeight;
            fU1 = (pSource->x + pSource->w) / fExtentWidth;
            fV1 = (pSource->y + pSource->h) / fExtentHeight;
        }
    }
    OvBlitQuad quad;
    quad.Set(Corner(fLeft, fTop, 0.0f, colour, fU0, fV0), Corner(fRight, fTop, 0.0f, colour, fU1, fV0),
             Corner(fRight, fBottom, 0.0f, colour, fU1, fV1), Corner(fLeft, fBottom, 0.0f, colour, fU0, fV1));
    DrawQuad(quad);
}

// The target comes first and the texture second, the reverse of BlitTexture. Both are node
// pointers, so the compiler does not notice a swap.
void OvBlitManager::CopyTexture(OvNodeBase* pTarget, OvNodeBase* pTexture, const OvBlitRect* pSource,
                                const OvBlitRect* pDestination, OvRGBA colour)
{
    OvDefMaterialNode* pMaterial = GetBlitMaterial();
    OvDefRenderTargetTextureNode* pDestinationTarget = AsTarget(pTarget);
    if (!pDestinationTarget)
        ReportMissingTarget("CopyTexture", pTexture);
    // A missing target has been reported by now; a missing blit material skips the copy silently.
    if (!pMaterial || !pDestinationTarget)
        return;
    // The shift is that of the target current before the destination is begun.
    float fShiftX = 0.0f;
    float fShiftY = 0.0f;
    HalfTexelShift(fShiftX, fShiftY);
    pMaterial->SetTexture(AsTexture(pTexture));
    // Only the blend code is saved and put back. The texture and the blend and alpha-test bits
    // stay on the shared material.
    const uint32_t uiSavedBlend = pMaterial->GetStateBits(OV_MS_BLEND_FUNC_SHIFT, 5);
    pMaterial->m_BasicState_m_uiState |= OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST;
    pMaterial->SetStateBits(OV_MS_BLEND_FUNC_SHIFT, 5, kBlendOverSrcModDst);
    // The target is begun before the quad is drawn because DrawQuad sends the screen mapping
    // staged for the target begun last.
    pDestinationTarget->BeginRender(0);
    pMaterial->Apply();
    CopyQuad(pDestinationTarget, pSource, pDestination, colour, fShiftX, fShiftY);
    pDestinationTarget->EndRender();
    pMaterial->SetStateBits(OV_MS_BLEND_FUNC_SHIFT, 5, uiSavedBlend);
}

void OvBlitManager::CopyWithMaterial(OvNodeBase* pMaterial, OvNodeBase* pTarget, const OvBlitRect* pSource,
                                     const OvBlitRect* pDestination, OvRGBA colour)
{
    OvDefMaterialNode* pDrawn = AsMaterial(pMaterial);
    OvDefRenderTargetTextureNode* pDestinationTarget = AsTarget(pTarget);
    if (!pDestinationTarget)
        ReportMissingTarget("CopyWithMaterial", pMaterial);
    // The caller's material is drawn as it is; unlike CopyTexture, no state or texture is changed
    // on it.
    if (!pDrawn || !pDestinationTarget)
        return;
    float fShiftX = 0.0f;
    float fShiftY = 0.0f;
    // Measured before BeginRender makes the destination current, as in CopyTexture.
    HalfTexelShift(fShiftX, fShiftY);
    pDestinationTarget->BeginRender(0);
    pDrawn->Apply();
    CopyQuad(pDestinationTarget, pSource, pDestination, colour, fShiftX, fShiftY);
    pDestinationTarget->EndRender();
}

void OvBlitManager::DrawWithMaterial(OvNodeBase* pMaterial, OvNodeBase* pTarget, OvRGBA colour,
                                     const OvVector3& position, float fWidth, float fHeight, int bClear)
{
    OvDefMaterialNode* pDrawn = AsMaterial(pMaterial);
    if (!pDrawn)
        return;
    // Unlike CopyWithMaterial this needs no target, since it draws into the current one when none
    // is given, and it applies no half-texel shift.
    OvDefRenderTargetTextureNode* pDestination = AsTarget(pTarget);
    if (pDestination)
    {
        pDestination->BeginRender(0);
        if (bClear)
            pDestination->Clear(1, kOpaqueBlack);
    }
    pDrawn->Apply();
    DrawRect(colour, position, fWidth, fHeight);
    if (pDestination)
        pDestination->EndRender();
}

void OvBlitManager::FillTargetBlended(OvNodeBase* pTarget, uint32_t uiColourMask, OvRGBA colour, uint32_t uiBlend)
{
    OvDefRenderTargetTextureNode* pDestination = AsTarget(pTarget);
    if (!pDestination)
        return;
    // FillScreenBlended draws into the current target, so beginning this one is what directs the
    // fill. Without a valid target nothing is filled, rather than the wrong surface.
    pDestination->BeginRender(0);
    FillScreenBlended(uiColourMask, colour, uiBlend);
    pDestination->EndRender();
}

void OvBlitManager::FillScreenBlended(uint32_t uiColourMask, OvRGBA colour, uint32_t uiBlend)
{
    OvDefMaterialNode* pMaterial = GetBlitMaterial();
    if (!pMaterial)
        return;
    const OvTextureManager* pTextures = OvTextureManager::Get();
    // A white texture lets a plain fill use the same textured shader as the blits.
    pMaterial->SetTexture(pTextures ? pTextures->GetNullWhite() : nullptr);
    SetFillState(*pMaterial, uiBlend);
    pMaterial->Apply();
    // As in Blit, the mask follows Apply and is opened again after the quad. The colour's alpha
    // does not reach OpenGL here, since m_bPassAlpha is off and DrawQuad then sends 1.
    SetGLColourMask(uiColourMask);
    DrawRect(colour, OvVector3(0.0f, 0.0f, 0.0f), kScreen, kScreen);
    SetGLColourMask(kAllChannels);
}

void OvBlitManager::ResetColourMask()
{
    SetGLColourMask(0);
    SetGLColourMask(kAllChannels);
}

void OvBlitManager::ResetTargetColourMask(OvNodeBase* pTarget)
{
    OvDefRenderTargetTextureNode* pDestination = AsTarget(pTarget);
    if (!pDestination)
        return;
    pDestination->BeginRender(0);
    ResetColourMask();
    pDestination->EndRender();
}

void OvBlitManager::CopyScreenToTexture(OvNodeBase* pTarget)
{
    OvDefRenderTargetTextureNode* pDestination = AsTarget(pTarget);
    OvDefRenderTargetTextureNode* pSource = BackBufferTarget();
    const OvResTexture* pDestinationResource = pDestination ? pDestination->GetResource() : nullptr;
    const OvResTexture* pSourceResource = pSource ? pSource->GetResource() : nullptr;
    // Both ends need a resource for their sizes, and copying the back buffer onto itself is ruled
    // out.
    if (!pDestinationResource || !pSourceResource || pDestination == pSource)
        return;
    int32_t iWidth = 0;
    int32_t iHeight = 0;
    ApplicationSize(iWidth, iHeight);
    // Never read past the back buffer, whatever the application claims.
    iWidth = std::min<int32_t>(iWidth, pSourceResource->m_uiWidth);
    iHeight = std::min<int32_t>(iHeight, pSourceResource->m_uiHeight);
    if (iWidth <= 0 || iHeight <= 0 || pDestinationResource->m_uiWidth == 0 || pDestinationResource->m_uiHeight == 0)
        return;
    CaptureRenderThread();
    OvGLEntryPoints& gl = OvGL();
    // The binding is read before the CreateFramebuffer calls, so whatever they bind is undone at
    // the end too and a target being rendered stays bound.
    GLint iBound = 0;
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &iBound);
    pSource->CreateFramebuffer();
    pDestination->CreateFramebuffer();
    gl.BindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, pSource->m_uiFramebuffer);
    gl.BindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, pDestination->m_uiFramebuffer);
    // The source area is stretched over the whole destination with linear filtering: 800 x 600
    // into a 400 x 300 texture halves the picture. Only colour is copied.
    gl.BlitFramebufferEXT(0, 0, iWidth, iHeight, 0, 0, pDestinationResource->m_uiWidth,
                          pDestinationResource->m_uiHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    // Binding to GL_FRAMEBUFFER_EXT sets the read and the draw side together, which ends the split
    // made above.
    gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(iBound));
    CheckGLError();
}

// Every quad of this class ends up here. The material must already be applied and the target
// current, since this sends only parameters, colour and corners.
void OvBlitManager::DrawQuad(const OvBlitQuad& quad)
{
    CaptureRenderThread();
    OvGLEntryPoints& gl = OvGL();
    CheckGLError();
    // The quad goes out in immediate mode, so buffers are unbound and the client arrays of all
    // eight units switched off. They are not restored; a later array draw has to bind and enable
    // what it needs.
    gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    gl.DisableClientState(GL_VERTEX_ARRAY);
    gl.DisableClientState(GL_NORMAL_ARRAY);
    gl.DisableClientState(GL_COLOR_ARRAY);
    gl.DisableClientState(GL_SECONDARY_COLOR_ARRAY);
    for (GLenum eUnit = 0; eUnit < 8; ++eUnit)
    {
        gl.ClientActiveTexture(GL_TEXTURE0 + eUnit);
        gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    gl.ClientActiveTexture(GL_TEXTURE0);
    CheckGLError();
    // The quad's programs read what was staged for it (the screen mapping of the
    // target begun last, the material's colours).
    FlushVertexProgramParameters(&VertexProgramDirtyRanges, true);
    FlushFragmentProgramParameters(&FragmentProgramDirtyRanges, true);

    // One colour serves the whole quad, taken from the first vertex; the colours of the other
    // corners are not read.
    const OvRGBA colour = quad.m_aVertices[0].colour;
    gl.Color4f(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, m_bPassAlpha ? colour.a / 255.0f : 1.0f);
    GLDebugLog(32, "Draw full screen quad\n");
    // The front face may be clockwise or anticlockwise depending on the last SetFaceWinding3D, so
    // culling could drop the quad. It is turned off for the draw and back on only if it was on
    // before.
    const bool bCull = gl.IsEnabled(GL_CULL_FACE) == GL_TRUE;
    gl.Disable(GL_CULL_FACE);
    gl.Begin(GL_QUADS);
    // Indices 0, 1, 2 and 4 are top left, top right, bottom right and bottom left; 3 and 5 repeat
    // corners for the triangle form.
    for (int i : {0, 1, 2, 4})
    {
        const OvBlitVertex& vertex = quad.m_aVertices[i];
        // The coordinate must precede its vertex, because glVertex emits the corner with the
        // attributes current at that moment.
        gl.TexCoord2f(vertex.u, vertex.v);
        gl.Vertex3f(vertex.x, vertex.y, vertex.z);
    }
    gl.End();
    if (bCull)
        gl.Enable(GL_CULL_FACE);
}

void OvBlitManager::CopyToWindow(OvNodeBase* pTexture)
{
    OvDefMaterialNode* pMaterial = GetBlitMaterial();
    if (!pMaterial)
        return;
    CaptureRenderThread();
    OvGLEntryPoints& gl = OvGL();
    // Framebuffer 0 is the window itself. It is bound directly instead of through a target's
    // BeginRender, so the record of the current target has to be cleared by hand.
    gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    ReleaseCurrentTarget();

    pMaterial->SetTexture(AsTexture(pTexture));
    SetBackBufferCopyState(*pMaterial);
    pMaterial->Apply();

    CheckGLError();
    const CocoaGameVideoConfig* pVideo = CocoaGame_GetVideoConfig();
    // The window's size comes from the video mode, which can differ from the application size, so
    // the full-space quad scales the picture to fit. Without a video configuration the viewport is
    // empty and nothing shows.
    gl.Viewport(0, 0, pVideo ? pVideo->mode.width : 0, pVideo ? pVideo->mode.height : 0);
    CheckGLError();

    // Texture rows run bottom up: v 1 at the top of the window.
    OvBlitQuad quad;
    quad.Set(Corner(0.0f, 0.0f, 0.0f, kWhite, 0.0f, 1.0f), Corner(kScreen, 0.0f, 0.0f, kWhite, 1.0f, 1.0f),
             Corner(kScreen, kScreen, 0.0f, kWhite, 1.0f, 0.0f), Corner(0.0f, kScreen, 0.0f, kWhite, 0.0f, 0.0f));
    DrawQuad(quad);
    CheckGLError();

    int32_t iWidth = 0;
    int32_t iHeight = 0;
    ApplicationSize(iWidth, iHeight);
    // The viewport goes back to the application size for what is drawn next. Both calls bypass
    // SetViewport, so GetViewport still returns the rectangle stored before.
    gl.Viewport(0, 0, iWidth, iHeight);
    ForgetCurrentInstanceRecord();
    CheckGLError();
}
