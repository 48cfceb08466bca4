/*
 * Passes the executor's back-end calls on to whatever does the work: polygon offset goes straight
 * to the GL entry points, entity draws and geometry go to the static OvGLResEntity functions, and
 * shadow, effects, blit and pool requests go to services found at call time. The shadow and
 * effects services sit in two plain global pointers, set through their setters and not owned here.
 * Forwarding calls test the pointer first, so an absent service means no work, or a null or zero
 * answer. Whoever installs a service has to set the pointer back to null before the service dies.
 */
#include "render/gl/OvGLRenderBackEnd.h"

#include "render/OvDisplayList.h"
#include "render/OvResEntity.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvGLBlitManager.h"
#include "render/gl/OvDeviceState.h"
#include "render/gl/OvGLEntryPoints.h"
#include "render/gl/OvGLResEntity.h"
#include "render/gl/OvPostProcessManagerBase.h"
#include "render/gl/OvResTexture.h"
#include "core/OvFrameBufferIndex.h"
#include "render/OvRenderFrameServices.h"
#include "render/gl/OvShadowTargetServices.h"
#include "render/gl/OvEffectsTargetServices.h"

// A back end that was already replaced must not uninstall its successor, so the global is cleared
// only while it still names this object.
OvGLRenderBackEnd::~OvGLRenderBackEnd()
{
    if (OvGetRenderBackEnd() == this)
        OvSetRenderBackEnd(nullptr);
}

void OvGLRenderBackEnd::EnablePolygonOffsetFill(int bEnable)
{
    CaptureRenderThread();
    if (bEnable)
        OvGL().Enable(GL_POLYGON_OFFSET_FILL);
    else
        OvGL().Disable(GL_POLYGON_OFFSET_FILL);
    CheckGLError();
}

// Only stores the two values in the GL state. They affect filled polygons while
// EnablePolygonOffsetFill has the offset switched on, and both settings persist until changed.
void OvGLRenderBackEnd::SetPolygonOffset(float fFactor, float fUnits)
{
    CaptureRenderThread();
    OvGL().PolygonOffset(fFactor, fUnits);
    CheckGLError();
}

// The map counts as present only when its texture node also has a resource. Otherwise the answer
// is null and the outputs are written as 0 rather than left unset. Either output pointer may be
// null.
OvNodeBase* OvGLRenderBackEnd::GetShadowMap(uint32_t* puiWidth, uint32_t* puiFormat)
{
    OvDefTextureNode* pMap = OvGetShadowMapState().m_pShadowMap;
    const OvResTexture* pResource = pMap ? pMap->GetResource() : nullptr;
    if (puiWidth)
        *puiWidth = pResource ? pResource->m_uiWidth : 0;
    if (puiFormat)
        *puiFormat = pResource ? pResource->m_uiFormat : 0;
    return pResource ? pMap : nullptr;
}

namespace
{
OvShadowTargetServices* g_pShadowTargets = nullptr;
}  // namespace

void OvSetShadowTargetServices(OvShadowTargetServices* pServices)
{
    g_pShadowTargets = pServices;
}

void OvGLRenderBackEnd::SmoothTexture(OvNodeBase* pTexture, OvNodeBase* pScratchTarget, uint32_t uiPasses)
{
    OvBlitManager* pBlits = OvBlitManager::Get();
    if (!pBlits)
        return;
    // The pass count is a user setting: keep a huge one from turning negative.
    const int32_t iPasses = uiPasses > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(uiPasses);
    pBlits->PingPongBlit(pTexture, pScratchTarget, iPasses);
}

OvShadowTargetServices* OvGetShadowTargetServices()
{
    return g_pShadowTargets;
}

// Without an installed shadow service the caller gets a default-constructed state, so GetShadowMap
// can read its map pointer without a check of its own.
OvShadowMapState OvGetShadowMapState()
{
    const OvShadowTargetServices* pServices = OvGetShadowTargetServices();
    if (!pServices)
        return OvShadowMapState();
    const OvRenderFrameServices* pFrame = OvGetRenderFrameServices();
    // The frame services name the bank being rendered. Without them the low bit of the
    // other-buffer index picks one of two, so an index of 3 reads bank 1.
    return pServices->GetShadowMapState(pFrame ? pFrame->GetRenderBank() : OtherFrameBufferIndex.load() & 1u);
}

void OvGLRenderBackEnd::StartProjectedShadows(uint32_t uiTexture)
{
    if (g_pShadowTargets)
        g_pShadowTargets->StartProjectedShadows(uiTexture);
}

void OvGLRenderBackEnd::EndProjectedShadows(uint32_t uiTexture)
{
    if (g_pShadowTargets)
        g_pShadowTargets->EndProjectedShadows(uiTexture);
}

OvNodeBase* OvGLRenderBackEnd::GetProjectedShadowTexture(uint32_t uiTexture, uint32_t* puiWidth)
{
    if (g_pShadowTargets)
        return g_pShadowTargets->GetProjectedShadowTexture(uiTexture, puiWidth);
    // Nobody else fills the width on this path, so it is zeroed to keep the caller from using an
    // unset value.
    if (puiWidth)
        *puiWidth = 0;
    return nullptr;
}

OvNodeBase* OvGLRenderBackEnd::GetScreenTarget(uint32_t uiCategory, uint32_t uiWidth, uint32_t uiHeight,
                                               uint32_t uiFormat)
{
    return OvGetPooledScreenTarget(uiCategory, uiWidth, uiHeight, uiFormat);
}

int OvGLRenderBackEnd::HasPooledScreenTarget(uint32_t uiCategory, uint32_t uiWidth)
{
    const OvPostProcessManagerBase* pPool = OvPostProcessManagerBase::Current();
    return pPool && pPool->HasScreenTarget(uiCategory, uiWidth) ? 1 : 0;
}

// Entries whose resource is not an entity resource are ignored; for the others m_pPacket has to
// point at an OvEntitySection, since that cast is unchecked. A null pMaterial is valid: DrawChosen
// then uses the instance's overrides or the packets' own materials.
void OvGLRenderBackEnd::DrawPacket(OvDisplayListEntry* pEntry, OvNodeBase* pMaterial)
{
    if (!pEntry)
        return;
    // The executor has chosen the window's forced material, else the entry's.
    if (auto* pResource = dynamic_cast<OvResEntity*>(pEntry->m_pResource))
        OvGLResEntity::DrawChosen(*pResource, static_cast<OvEntitySection*>(pEntry->m_pPacket), pEntry, pMaterial);
}

// No material is passed here, so OvGLResEntity::Draw looks up the window's forced material itself
// and falls back to the entry's.
void OvGLRenderBackEnd::DrawEntitySection(OvResEntity* pResource, OvEntitySection* pSection,
                                          OvDisplayListEntry* pEntry)
{
    if (pResource)
        OvGLResEntity::Draw(*pResource, pSection, pEntry);
}

// Runs the packet loop alone: vertex arrays, index buffer and the entry's constants must already
// be set up, as DrawChosen does. A node that is not an OvDefMaterialNode turns null in the cast,
// and then nothing is drawn.
void OvGLRenderBackEnd::DrawEntitySectionWithMaterial(OvResEntity* pResource, OvEntitySection* pSection,
                                                      OvDisplayListEntry* pEntry, OvNodeBase* pMaterial)
{
    if (pResource)
        OvGLResEntity::DrawWithMaterialOverride(*pResource, pSection, pEntry,
                                                dynamic_cast<OvDefMaterialNode*>(pMaterial));
}

void OvGLRenderBackEnd::UploadEntityGeometry(OvResEntity* pResource)
{
    if (pResource)
        OvGLResEntity::UploadGeometry(*pResource);
}

// The resource's buffer names are zeroed as well, so a later draw or upload makes new buffers
// instead of using deleted ones.
void OvGLRenderBackEnd::ReleaseEntityGeometry(OvResEntity* pResource)
{
    if (pResource)
        OvGLResEntity::DeleteBuffers(*pResource);
}

namespace
{
OvEffectsTargetServices* g_pEffectsTargets = nullptr;
}  // namespace

void OvSetEffectsTargetServices(OvEffectsTargetServices* pServices)
{
    g_pEffectsTargets = pServices;
}

OvEffectsTargetServices* OvGetEffectsTargetServices()
{
    return g_pEffectsTargets;
}

void OvGLRenderBackEnd::BeginGlowTexture()
{
    if (g_pEffectsTargets)
        g_pEffectsTargets->BeginGlowTexture();
}

void OvGLRenderBackEnd::EndGlowTexture()
{
    if (g_pEffectsTargets)
        g_pEffectsTargets->EndGlowTexture();
}

void OvGLRenderBackEnd::CompositeGlowTexture(OvNodeBase* pGlowNode)
{
    if (g_pEffectsTargets)
        g_pEffectsTargets->CompositeGlowTexture(pGlowNode);
}

void OvGLRenderBackEnd::BeginBloomTexture()
{
    if (g_pEffectsTargets)
        g_pEffectsTargets->BeginBloomTexture();
}

void OvGLRenderBackEnd::EndBloomTexture()
{
    if (g_pEffectsTargets)
        g_pEffectsTargets->EndBloomTexture();
}

void OvGLRenderBackEnd::BeginAccumulateTexture()
{
    if (g_pEffectsTargets)
        g_pEffectsTargets->BeginAccumulateTexture();
}

void OvGLRenderBackEnd::EndAccumulateTexture()
{
    if (g_pEffectsTargets)
        g_pEffectsTargets->EndAccumulateTexture();
}

void OvGLRenderBackEnd::ClearAccumulateTexture()
{
    if (g_pEffectsTargets)
        g_pEffectsTargets->ClearAccumulateTexture();
}

void OvGLRenderBackEnd::CopyScreenToTexture(OvNodeBase* pTexture)
{
    if (OvBlitManager* pBlits = OvBlitManager::Get())
        pBlits->CopyScreenToTexture(pTexture);
}

void OvGLRenderBackEnd::FillTextureChannels(OvNodeBase* pTexture, uint32_t uiChannelMask, uint32_t uiColour)
{
    if (OvBlitManager* pBlits = OvBlitManager::Get())
        pBlits->FillTarget(pTexture, uiChannelMask, OvRGBA::FromWord(uiColour));
}

int OvGLRenderBackEnd::WasUsedRecently(OvNodeBase* pTexture)
{
    const auto* pDefinition = dynamic_cast<const OvDefTextureNode*>(pTexture);
    return pDefinition && pDefinition->WasUsedRecently() ? 1 : 0;
}
