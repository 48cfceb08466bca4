/*
 * Queues extra draw passes that lay projector textures over sections already being drawn. Two
 * hooks installed when the library loads lead into it: one is handed each newly queued display
 * list entry, the other refreshes a projector's frustum. For an entry whose entity accepts
 * projectors, the code walks the shared projector stack, drops projectors that cannot reach the
 * section, and queues a changed copy of the entry for each one left. The original entry is never
 * modified, so copies, vertex constant records and pass materials come from per-frame or pooled
 * storage, and a failed allocation of an entry or a record ends the walk.
 */
#include "render/light/OvProjectorManager.h"

#include <cstring>

#include "core/OV_RTTI.h"
#include "render/OvDefEntityNode.h"
#include "render/OvEntityStandIns.h"
#include "render/OvRenderFrameServices.h"
#include "render/OvResEntity.h"
#include "render/OvSgEntityNode.h"
#include "render/OvWindowDisplayLists.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvWindowManagerBase.h"
#include "render/light/OvDefProjectorNode.h"
#include "render/light/OvSgProjectorNode.h"
#include "world/OvCameraManager.h"
#include "world/OvWorldRecords.h"
#include "world/OvSgCameraNode.h"

OvNodeBase* OvProjectorManager::s_pInstance = nullptr;
OV_RTTI OvProjectorManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvProjectorManager", &OvManagerBase::s_Rtti,
                                   OvMakeClassId("OPJM"), 0, 1224, &OvProjectorManager::s_pInstance,
                                   &OvNewObject<OvProjectorManager>);

namespace
{
constexpr const char* kIcon = "Icons/OvProjectorNode.bmp";
constexpr uint32_t kDefAcceptsProjectors = 0x80u;   // render flag 0x80 of the definition
constexpr uint32_t kEffectCodeMask = 0x7Eu;          // bits 1-6 of the shader code state
constexpr uint32_t kSamplerProjected = 0x3C0u;       // the fields at bits 6-7 and 8-9 set to 3

void BuildPasses(OvDisplayListEntry* pEntry)
{
    // The hook outlives any one manager, so the manager is looked up on each call and the entry
    // simply gets no passes while there is none.
    if (OvProjectorManager* pManager = OvProjectorManager::Get())
        pManager->AddProjectorPasses(pEntry);
}

void UpdateProjectorFrustum(OvNodeBase* pNode)
{
    if (auto* pProjector = dynamic_cast<OvSgProjectorNode*>(pNode))
        pProjector->UpdateFrustum();
}

// The section submission and the frame reach the projectors once this library loads.
const bool g_bHooksInstalled =
    (OvSetProjectorPassBuilder(&BuildPasses), OvSetProjectorFrustumUpdater(&UpdateProjectorFrustum), true);

// False when the section's box lies too far from the projector camera for its
// distance class, or wholly behind one of the camera's clip planes.
bool ProjectorReaches(OvSgCameraNode& rCamera, const OvEntitySection& rSection, const OvBoundingBox& box)
{
    OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    const uint32_t uiClass = rSection.GetCullClass();
    const int32_t iLevel = pServices ? pServices->GetDistanceCullLevel() : -1;
    // A missing service object gives level -1, so pServices is non-null inside this block. Class 0
    // sections and sections with a child skip the distance test and go straight to the planes.
    if (uiClass != 0 && rSection.m_iFirstChild < 0 && iLevel >= 0)
    {
        const OvVector3 q = (box.vMin2 + box.vMax2) * 0.5f;
        const OvVector3 v = rCamera.WorldMatrix().GetTranslation();
        const float fLimit = pServices->GetDistanceCullSquared(iLevel, uiClass);
        // Both sides are squared, which avoids a square root. With a limit of 10000, a box centre
        // 120 units away gives 14400 and is rejected, while one 90 away gives 8100 and goes on. A
        // negative limit means no distance limit.
        if (fLimit >= 0.0f && (v - q).LengthSquared() > fLimit)
            return false;
    }
    const OvCameraManager* pCameras = OvCameraManager::Get();
    const OvPlaneSet* pPlanes = rCamera.GetViewPlanes();
    // With nothing to test against, the section counts as reached: an extra pass costs only
    // drawing time, a wrongly dropped one would lose the projection.
    if ((pCameras && (pCameras->m_uiFlags & OV_CAMERA_FLAG_CULLING_OFF)) || !pPlanes)
        return true;
    for (uint32_t i = 0; i < pPlanes->m_uiCount; ++i)
    {
        // Picks the box corner lying furthest along the plane normal; if even that one is behind,
        // the whole box is. For plane (1, 0, 0, -5), a box spanning x 0 to 4 gives 4 - 5 = -1 and
        // is rejected, while one spanning 0 to 6 gives 1 and passes.
        const float* p = pPlanes->m_afPlanes[i];
        const float x = p[0] >= 0.0f ? box.vMax2.x : box.vMin2.x;
        const float y = p[1] >= 0.0f ? box.vMax2.y : box.vMin2.y;
        const float z = p[2] >= 0.0f ? box.vMax2.z : box.vMin2.z;
        if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0.0f)
            return false;
    }
    return true;
}

// The copy's own chain of the entry's vertex records (sharing their data), so
// that what is appended to it is seen by no other entry.
bool CopyConstantChain(OvShaderConstantList& rList)
{
    // The new chain is built aside and stored in rList only when complete, so on failure the list
    // still names the source's records. An empty list stays empty and succeeds.
    OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    OvShaderConstantList copy{nullptr, nullptr};
    for (const FrameLinkRecord* p = rList.m_pHead; p; p = p->m_pNext)
    {
        FrameLinkRecord* pRecord = pServices ? pServices->AllocateUpdateLinkRecord() : nullptr;
        if (!pRecord)
            return false;
        *pRecord = *p;
        // The record copy also brought the source's link along; left in place, it would tie the
        // new chain back into the shared one.
        pRecord->m_pNext = nullptr;
        if (copy.m_pTail)
            copy.m_pTail->m_pNext = pRecord;
        else
            copy.m_pHead = pRecord;
        copy.m_pTail = pRecord;
    }
    rList = copy;
    return true;
}

// The pass material: the projector material's state words with blending and
// alpha test, rebuilt, drawing the projector's texture with the projector shader.
OvNodeBase* MakePassMaterial(const OvDefMaterialNode& rSource, OvDefTextureNode* pTexture)
{
    OvMaterialManager* pMaterials = OvMaterialManager::Get();
    OvDefMaterialNode* pPass = pMaterials ? pMaterials->TakePooledMaterial() : nullptr;
    if (!pPass)
        return nullptr;
    pPass->m_BasicState_m_uiState = rSource.m_BasicState_m_uiState | OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST;
    pPass->m_BasicState_m_uiState1 = rSource.m_BasicState_m_uiState1;
    pPass->m_uiKeyModifiers |= OV_KM_CHANGED_A | OV_KM_CHANGED_B;
    // SetStageTexture below addresses stage 0, which a pooled material may not have yet.
    if (pPass->GetStageCount() == 0)
        pPass->AddStage();
    pPass->SetStageTexture(0, pTexture);
    // These bits are set on the projector's texture itself, not on the pass material, so they
    // outlast the pass; setting them again changes nothing.
    pTexture->m_uiSamplerFlags |= kSamplerProjected;
    uint32_t& rCode = pPass->m_Key.m_auiWords[0];
    // Replaces only bits 1-6 and keeps the rest. Code 6 shifted by one is 0x0C, so a word of 0x83
    // becomes 0x81 after masking and then 0x8D.
    rCode = (rCode & ~kEffectCodeMask) | (OV_PROJECTOR_EFFECT_CODE << 1);
    return pPass;
}
}  // namespace

OvProjectorManager* OvProjectorManager::Get()
{
    return dynamic_cast<OvProjectorManager*>(s_pInstance);
}

OvProjectorManager::OvProjectorManager()
{
    SetName("OvProjectorManager");
    AddClass(&OvDefProjectorNode::s_Rtti);
    AddClass(&OvDefProjectorHeader::s_Rtti);
    AddClass(&OvSgProjectorNode::s_Rtti);
}

void OvProjectorManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = kIcon;
    s_Rtti.m_pcIcon2 = kIcon;
    s_Rtti.m_pcCategory = "Gfx";
}

uint32_t OvProjectorManager::GetStackCount()
{
    return OvGetLightStacks().m_uiProjectorCount;
}

OvSgProjectorNode* OvProjectorManager::GetStacked(uint32_t i)
{
    const OvLightStacks& rStack = OvGetLightStacks();
    // An index at or past the count gives null, as does a stacked node that is not a projector, so
    // callers must test the result.
    return i < rStack.m_uiProjectorCount ? dynamic_cast<OvSgProjectorNode*>(rStack.m_apProjectors[i]) : nullptr;
}

void OvProjectorManager::AddProjectorPasses(OvDisplayListEntry* pEntry)
{
    OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    OvWindowDisplayLists* pWindow = pServices ? pServices->GetCurrentWindow() : nullptr;
    const auto* pWindowNode = dynamic_cast<const OvNodeBase*>(pWindow);
    // Auxiliary views get no projector passes. A window that is not a node has no base flags to
    // read and is treated as an ordinary view.
    if (!pEntry || !pWindow || (pWindowNode && (pWindowNode->m_uiBaseFlags & OV_WINDOW_AUXILIARY_VIEW)))
        return;
    auto* pEntity = dynamic_cast<OvSgEntityNode*>(pEntry->m_pInstance);
    const OvDefEntityNode* pDef = pEntity ? pEntity->GetEntityDefinition() : nullptr;
    if (!pDef || !(pDef->m_uiRenderFlags & kDefAcceptsProjectors) || GetStackCount() == 0)
        return;
    const auto* pSection = static_cast<const OvEntitySection*>(pEntry->m_pPacket);
    // The box stays null when there is no section or its index lies past the entity's boxes. The
    // reach test is then skipped and the projector counts as reaching.
    const OvBoundingBox* pBox = pSection && pSection->m_uiBoxIndex < pEntity->m_Boxes.size()
                                    ? &pEntity->m_Boxes[pSection->m_uiBoxIndex]
                                    : nullptr;
    for (uint32_t i = 0; i < GetStackCount(); ++i)
    {
        OvSgProjectorNode* pProjector = GetStacked(i);
        // A projector whose mesh gave it no material has no render state or texture to pass on.
        // Nor does one whose texture matrix was never built (projectors off since it was made).
        if (!pProjector || !(pProjector->m_uiBaseFlags & Bnf_ActiveRender) || !pProjector->GetMaterial() ||
            !pProjector->GetTexture() || !pProjector->m_bHasTextureMatrix)
            continue;
        if (OvSgCameraNode* pCamera = pProjector->GetCamera(); pCamera && pSection && pBox &&
                                                                !ProjectorReaches(*pCamera, *pSection, *pBox))
            continue;
        // Running out of entries or records ends the whole loop, since later projectors would need
        // the same memory; passes already appended stay queued.
        OvDisplayListEntry* pCopy = OvAllocateDisplayListEntry();
        if (!pCopy)
            return;
        *pCopy = *pEntry;
        // The copied link still points into the queue that holds the original entry, so it is
        // cleared before this copy joins another queue.
        pCopy->m_pNext = nullptr;
        // The chain must be the copy's own before the register pushes below, or the original entry
        // would receive this projector's constants too.
        if (!CopyConstantChain(pCopy->m_VertexConstants))
            return;
        const OvMatrix44 matrix = pEntity->WorldMatrix() * pProjector->m_TextureMatrix;
        OvPushFrameRegisters(pCopy->m_VertexConstants, OV_PROJECTOR_REG_MATRIX, 4, &matrix.m[0][0]);
        pCopy->m_pMaterial = MakePassMaterial(*pProjector->GetMaterial(), pProjector->GetTexture());
        const OvVector3 axis = pProjector->WorldMatrix().GetRow(2);
        // The fourth component is 0 because the axis is a direction, not a position.
        const float afAxis[4] = {axis.x, axis.y, axis.z, 0.0f};
        OvPushFrameRegisters(pCopy->m_VertexConstants, OV_PROJECTOR_REG_AXIS, 1, afAxis);
        pWindow->AppendEntry(OV_PROJECTOR_QUEUE, pCopy);
    }
}
