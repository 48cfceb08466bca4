// OvSgEntityNode: the per-view decision and submission (Render), the per-frame
// shader constants, the light-sample lookup, the debug boxes and the section
// submission.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/OvApplicationInterface.h"
#include "core/OvPlaneSet.h"
#include "render/OvDefEntityNode.h"
#include "render/OvEntityManager.h"
#include "render/OvEntityShadowServices.h"
#include "render/OvEntityStandIns.h"
#include "render/OvPVSManager.h"
#include "render/OvRenderFrameServices.h"
#include "render/OvResEntity.h"
#include "render/OvSgEntityNode.h"
#include "render/OvWindowDisplayLists.h"
#include "runtime/OvClockManager.h"
#include "world/OvCameraManager.h"
#include "world/OvWorldRecords.h"
#include "world/OvSgCameraNode.h"

// Without a clock or an application the answer is a constant 0. The constant stamp starts at
// 0xFFFFFFFF, so the first Render still builds its constants, but later ones then see no new
// frame.
uint32_t OvEntityClockFrame()
{
    if (OvClockManager* pClock = OvClockManager::Get())
        return pClock->m_uiFrameCount;
    OvApplicationInterface* pApp = OvGetApplication();
    return pApp ? pApp->GetFrameCount() : 0u;
}

// Tries three sources in order: the debug camera, the current window's camera, the manager's
// active camera. A window without a camera, or with a node of another class, falls through to the
// manager.
OvSgCameraNode* OvEntityCurrentCamera()
{
    OvCameraManager* pManager = OvCameraManager::Get();
    // While the debug camera takes over the windows that allow it, the window
    // being drawn shows that camera rather than its own.
    if (pManager && pManager->IsDebugCameraOverride() && pManager->GetDebugCamera() &&
        pManager->m_pActiveCamera == pManager->GetDebugCamera())
    {
        const OvWorldWindow& window = OvGetWorldWindow();
        if (window.m_bHasCurrentWindow && (window.m_uiCurrentWindowFlags & OV_WINDOW_ALLOW_DEBUG_CAMERA))
            return pManager->GetDebugCamera();
    }
    OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    if (OvWindowDisplayLists* pWindow = pServices ? pServices->GetCurrentWindow() : nullptr)
    {
        if (auto* pCamera = dynamic_cast<OvSgCameraNode*>(pWindow->GetActiveCameraNode()))
            return pCamera;
    }
    return pManager ? dynamic_cast<OvSgCameraNode*>(pManager->m_pActiveCamera) : nullptr;
}

const float* OvPushFrameRegisters(OvShaderConstantList& rList, uint32_t uiFirst, uint32_t uiCount,
                                  const float* pfValues)
{
    OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    // Non-null data implies that the services exist, so pServices needs no second test further
    // down.
    auto* pfData = pServices ? static_cast<float*>(pServices->AllocateUpdateMemory(size_t(uiCount) * 16u)) : nullptr;
    if (!pfData)
        return nullptr;
    // The values are copied, so callers may pass locals, as PushVector does with its array.
    std::memcpy(pfData, pfValues, size_t(uiCount) * 16u);
    // The last record grows when it ends just before these registers, in
    // registers and in memory, so that the draw stages them as one range.
    FrameLinkRecord* pTail = rList.m_pTail;
    // Example: after shadow matrices in registers 30 to 41 the tail has first 30 and count 12, so
    // a fog push at 42 grows it to 13 if its data also follows directly in memory. A push at 30
    // after the world matrix in 5 to 8 starts a new record, since 5 + 4 is 9.
    if (pTail && pTail->m_uiFirstRegister + pTail->m_uiRegisterCount == uiFirst &&
        pTail->m_pfData + size_t(pTail->m_uiRegisterCount) * 4u == pfData)
    {
        pTail->m_uiRegisterCount += uiCount;
        return pfData;
    }
    // If this fails the list is unchanged; the copied values stay in frame memory with no record
    // naming them.
    FrameLinkRecord* pRecord = pServices->AllocateUpdateLinkRecord();
    if (!pRecord)
        return nullptr;
    pRecord->m_uiFirstRegister = uiFirst;
    pRecord->m_uiRegisterCount = uiCount;
    pRecord->m_pfData = pfData;
    pRecord->m_pNext = nullptr;
    if (pTail)
        pTail->m_pNext = pRecord;
    else
        rList.m_pHead = pRecord;
    rList.m_pTail = pRecord;
    return pfData;
}

namespace
{
OvWindowDisplayLists* CurrentWindow()
{
    OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    return pServices ? pServices->GetCurrentWindow() : nullptr;
}

// No window reads as no flags, so in Render neither the shadow-map test nor the window mask
// rejects anything.
uint32_t CurrentWindowFlags()
{
    OvWindowDisplayLists* pWindow = CurrentWindow();
    return pWindow ? pWindow->GetFlags() : 0u;
}

bool CullingOff()
{
    OvCameraManager* pManager = OvCameraManager::Get();
    return pManager && (pManager->m_uiFlags & OV_CAMERA_FLAG_CULLING_OFF);
}

// Uses the world pair, so it is only as current as the last UpdateSectionBounds.
OvVector3 BoxCentre(const OvBoundingBox& box)
{
    return (box.vMin2 + box.vMax2) * 0.5f;
}

// A failed allocation skips only these registers.
bool PushRegisters(OvShaderConstantList& rList, uint32_t uiFirst, uint32_t uiCount, const float* pfValues)
{
    return OvPushFrameRegisters(rList, uiFirst, uiCount, pfValues) != nullptr;
}

// The matrix is read as 16 consecutive floats and fills four registers, one per row.
bool PushMatrix(OvShaderConstantList& rList, uint32_t uiFirst, const OvMatrix44& m)
{
    return PushRegisters(rList, uiFirst, 4, &m.m[0][0]);
}

bool PushVector(OvShaderConstantList& rList, uint32_t uiFirst, float x, float y, float z, float w)
{
    const float af[4] = {x, y, z, w};
    return PushRegisters(rList, uiFirst, 1, af);
}

// Distance culling of a section of class c at cull level L: hidden when the
// squared distance from the eye to the centre of its world box exceeds row L,
// column 4 - c of the level-of-detail table. Class 0 and level -1 never hide
// anything.
bool DistanceCulled(const OvBoundingBox& box, uint32_t uiClass, const OvVector3& eye)
{
    if (uiClass == 0)
        return false;
    OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    const int32_t iLevel = pServices ? pServices->GetDistanceCullLevel() : -1;
    if (iLevel < 0)
        return false;
    const float fLimit = pServices->GetDistanceCullSquared(iLevel, uiClass);
    if (fLimit < 0.0f)
        return false;
    // Both sides are squares, which saves a root. With a limit of 2500, a centre 50 units away
    // still draws, as only a greater distance hides it.
    return (BoxCentre(box) - eye).LengthSquared() > fLimit;
}

// A function-local static is built on first use, so the observer can be set even during static
// initialisation.
OvSectionSubmitObserver& SubmitObserver()
{
    static OvSectionSubmitObserver s_Observer;
    return s_Observer;
}
}  // namespace

void OvSetSectionSubmitObserver(OvSectionSubmitObserver observer)
{
    // Replaces the previous observer. SubmitEntitySection tests it before calling, so passing an
    // empty one stops the notifications.
    SubmitObserver() = std::move(observer);
}

int OvClassifyEntityBox(const OvBoundingBox& box, const OvPlaneSet* pPlanes, bool bCullingOff)
{
    // Having nothing to test against counts as wholly inside, so a view without planes draws
    // everything instead of nothing.
    if (bCullingOff || !pPlanes || pPlanes->m_uiCount == 0)
        return 2;
    int iResult = 2;
    const uint32_t uiCount = std::min(pPlanes->m_uiCount, OvPlaneSet::kMaxPlanes);
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        const float* p = pPlanes->m_afPlanes[i];
        // For each plane, this picks the corner farthest along the normal; if even that is behind,
        // the whole box is outside. The opposite corner then tells whether the plane cuts the box.
        // For the plane x >= 5, stored as (1, 0, 0, -5), a box from 1 to 4 gives 0, one from 2 to
        // 8 gives 3, and one from 6 to 8 gives 2.
        const float fx = p[0] >= 0.0f ? box.vMax2.x : box.vMin2.x;
        const float fy = p[1] >= 0.0f ? box.vMax2.y : box.vMin2.y;
        const float fz = p[2] >= 0.0f ? box.vMax2.z : box.vMin2.z;
        if (p[0] * fx + p[1] * fy + p[2] * fz + p[3] < 0.0f)
            return 0;
        const float nx = p[0] >= 0.0f ? box.vMin2.x : box.vMax2.x;
        const float ny = p[1] >= 0.0f ? box.vMin2.y : box.vMax2.y;
        const float nz = p[2] >= 0.0f ? box.vMin2.z : box.vMax2.z;
        // Sets the low bit, turning 2 into 3. The loop goes on, because a later plane may still
        // put the box outside.
        if (p[0] * nx + p[1] * ny + p[2] * nz + p[3] < 0.0f)
            iResult |= 1;
    }
    return iResult;
}

// --- Render ---------------------------------------------------------------------------------

void OvSgEntityNode::Render()
{
    const uint32_t uiWindowFlags = CurrentWindowFlags();
    const uint32_t uiFrame = OvEntityClockFrame();

    // 1. Shadow casters far above the focus are left out of shadow maps.
    if (uiWindowFlags & OV_WINDOW_SHADOW_MAP)
    {
        // The height compared is the middle of the world box, not the node's position.
        const OvBoundingBox box = GetBox();
        if (OvShadowClipCutsCaster((box.vMin2.y + box.vMax2.y) * 0.5f, uiFrame))
            return;
    }
    // 2, 3. Face the camera; choose the level of detail.
    if (FaceCameraOverride != 0)
        OvSgTransformNode::Render();
    // An entity that is itself a level never chooses; only one that has levels below it does.
    if (!IsLodLevel() && GetFirstLod())
        UpdateLod();
    // 4.
    OvDefEntityNode* pDef = GetEntityDefinition();
    OvResEntityBase* pFirst = pDef ? pDef->GetResource() : nullptr;
    if (!pFirst)
        return;
    // 5. Window mask: reflection, render-target, cube-map and shadow-map windows
    // take only the entities that carry the matching bit.
    const uint32_t uiMask = uiWindowFlags & OV_WINDOW_MASK_BITS;
    // Every masked bit the window carries must also be set on the entity. A window with 0x4080
    // needs both the shadow-map and the reflection bit; a window with none of the four bits takes
    // every entity.
    if (uiMask & ~m_uiRenderFlags)
        return;
    // 6. Frustum.
    OvSgCameraNode* pCamera = OvEntityCurrentCamera();
    const OvPlaneSet* pPlanes = pCamera ? pCamera->GetViewPlanes() : nullptr;
    const bool bCullingOff = CullingOff();
    int iResult = OvClassifyEntityBox(GetBox(), pPlanes, bCullingOff);
    // The raw result is stored before step 8 changes the local copy, so GetFrustumResult still
    // answers 3 for an animated mesh that is partly inside.
    m_uiRenderFlags = (m_uiRenderFlags & ~OV_ENT_FRUSTUM_MASK) | uint32_t(iResult);
    // 7.
    DrawDebugBoxes();
    // 8. The sections of an animated mesh are not tested one by one.
    if (pFirst->IsAnimated() && iResult == 3)
        iResult = 2;
    // 9.
    if (iResult == 0)
        return;
    // 10. The packet of this view.
    OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    auto* pPacket = pServices ? static_cast<OvEntityRenderPacket*>(
                                    pServices->AllocateUpdateMemory(sizeof(OvEntityRenderPacket)))
                              : nullptr;
    if (!pPacket)
        return;
    // The mask keeps the index within the two-element arrays of constant sets and lists.
    const uint32_t uiBank = pServices->GetUpdateBank() & 1u;
    pPacket->m_pConstantSets = m_aConstantSets;
    m_pCurrentPacket = pPacket;
    // 11. Per-view constants; the per-frame lists start again in a new frame.
    const bool bNewFrame = m_uiConstantFrameStamp != uiFrame;
    if (bNewFrame)
    {
        // The old records lie in an earlier frame's memory, so the lists must be emptied before
        // anything is appended. The other bank's lists are left as they are.
        m_aConstantSets[uiBank].m_ListA = OvShaderConstantList{nullptr, nullptr};
        m_aListB[uiBank] = OvShaderConstantList{nullptr, nullptr};
    }
    const OvMatrix44 viewProjection = pCamera ? pCamera->m_ViewProjection : OvMatrix44::Identity;
    // This product depends on the camera, so it goes into the packet of this view, while the world
    // matrix alone goes into list B once per frame. The world matrix stands on the left, matching
    // row vectors with the translation in row 3.
    PushMatrix(pPacket->m_Constants, OV_REG_WORLD_VIEW_PROJECTION, WorldMatrix() * viewProjection);
    // 12. Once per clock frame.
    if (bNewFrame)
        BuildFrameConstants(uiBank, uiFrame);
    // 13.
    if (uiWindowFlags & m_uiRenderFlags & OV_WINDOW_SHARE_BITS)
        m_uiRenderFlags |= OV_RNF_WINDOW_SHARE;
    else
        m_uiRenderFlags &= ~OV_RNF_WINDOW_SHARE;

    // 14. Potentially-visible set.
    bool bGathered = false;
    OvPVSManager* pPvs = OvPVSManager::Get();
    if (pDef->m_PvsData.m_uiCount != 0 && pPvs && pPvs->IsGatheringEnabled())
        bGathered = GatherPvsVisibleSections(pFirst, this) != 0;
    // The visible set replaces the walk over the levels. If it is disabled, has no data or gathers
    // nothing, the frustum result decides.
    if (!bGathered)
    {
        for (OvResEntityBase* pLevel = pFirst; pLevel; pLevel = pLevel->GetNextLod())
        {
            if (iResult == 2)
                SubmitWhollyInside(pLevel, true);
            else
                SubmitPartlyInside(pLevel);
        }
    }

    // 17. The shadow focus takes its light direction from its sample.
    OvEntityShadowServices* pShadows = OvGetEntityShadowServices();
    const OvEntityShadowFocus focus = pShadows ? pShadows->GetShadowFocus() : OvEntityShadowFocus();
    // All must hold: a sample was found, this entity is the focus of this very frame, and a
    // receiver shadow map exists. A focus left over from an earlier frame is ignored.
    if ((m_ShLighting.m_uiFlags & OV_LIGHT_SAMPLE_FOUND) && focus.m_pNode == this && focus.m_uiFrame == uiFrame &&
        pShadows->HasReceiverShadowMap())
    {
        OvVector3 direction = m_LightDirection;
        const float fSquared = direction.LengthSquared();
        // The limit is the square of 1.1920929e-7, so a near-zero direction is passed on as it is
        // rather than divided by almost nothing. A direction (0, 3, 4) has square 25 and length 5
        // and becomes (0, 0.6, 0.8).
        if (fSquared >= 1.4210855e-14f)
        {
            const float fLength = std::sqrt(fSquared);
            if (fLength > 1.1920929e-7f)
                direction = direction * (1.0f / fLength);
        }
        direction.w = 0.0f;
        pShadows->SetShadowDirection(direction);
    }
}

void OvSgEntityNode::SubmitWhollyInside(OvResEntityBase* pLevel, bool bDistanceTests)
{
    const OvSgCameraNode* pCamera = OvEntityCurrentCamera();
    const OvVector3 eye = pCamera ? pCamera->GetWorldPosition() : OvVector3();
    // Goes straight through the leaves and ignores the tree, since no group needs a frustum test
    // here.
    for (uint16_t uiIndex : pLevel->GetLeaves())
    {
        OvEntitySection* pSection = pLevel->GetSection(uiIndex);
        if (!pSection)
            continue;
        // A section whose box index is out of range is submitted untested: a missing box makes it
        // draw, not vanish.
        if (bDistanceTests && pSection->m_uiBoxIndex < m_Boxes.size() &&
            DistanceCulled(m_Boxes[pSection->m_uiBoxIndex], pSection->GetCullClass(), eye))
            continue;
        SubmitEntitySection(pSection, pLevel, this);
    }
}

void OvSgEntityNode::SubmitPartlyInside(OvResEntityBase* pLevel)
{
    OvSgCameraNode* pCamera = OvEntityCurrentCamera();
    const OvPlaneSet* pPlanes = pCamera ? pCamera->GetViewPlanes() : nullptr;
    const bool bCullingOff = CullingOff();
    if (bCullingOff || !pPlanes || pPlanes->m_uiCount == 0)
    {
        SubmitWhollyInside(pLevel, false);
        return;
    }
    // A level without a box record counts as partly inside, which leads to testing its sections
    // one by one.
    const int iLevelResult = pLevel->m_uiBoxIndex < m_Boxes.size()
                                 ? OvClassifyEntityBox(m_Boxes[pLevel->m_uiBoxIndex], pPlanes, false)
                                 : 3;
    if (iLevelResult == 0)
        return;
    if (iLevelResult == 2)
    {
        // Passing false means that leaves reached this way are not distance-culled, unlike those
        // Render submits for an entity wholly inside.
        SubmitWhollyInside(pLevel, false);
        return;
    }
    const uint32_t uiCount = pLevel->GetSectionCount();
    if (uiCount == 0)
        return;
    // The camera cannot be null here, because the planes tested above came from it.
    const OvVector3 eye = pCamera->GetWorldPosition();
    // The stack grows with the tree, so deep and wide section trees still draw;
    // each section is taken once even when links of a tree built in code meet.
    std::vector<uint8_t> visited(uiCount, 0);
    std::vector<uint32_t> stack;
    OvEntitySection* pRoot = pLevel->GetSection(0);
    // The scratch words live in the resource and keep what an earlier walk wrote, so the root's
    // parent fields are cleared. Other sections get theirs just before they are pushed, and two
    // walks over the same resource must not overlap.
    pRoot->m_uiScratch &= ~(OV_SECTION_SCRATCH_PARENT_INSIDE | OV_SECTION_SCRATCH_PARENT_MASK);
    stack.push_back(0);
    while (!stack.empty())
    {
        const uint32_t i = stack.back();
        stack.pop_back();
        if (visited[i])
            continue;
        visited[i] = 1;
        OvEntitySection* pSection = pLevel->GetSection(i);
        const uint32_t uiParent = pSection->m_uiScratch & OV_SECTION_SCRATCH_PARENT_MASK;
        const bool bParentInside = (pSection->m_uiScratch & OV_SECTION_SCRATCH_PARENT_INSIDE) != 0;
        // The sibling is queued before this section is judged, so a hidden section does not cut
        // off the ones after it. It inherits the parent's index and inside mark, not this
        // section's own result.
        if (pSection->m_iNextSibling >= 0 && uint32_t(pSection->m_iNextSibling) < uiCount)
        {
            uint32_t& rSibling = pLevel->GetSection(uint32_t(pSection->m_iNextSibling))->m_uiScratch;
            rSibling = (rSibling & ~(OV_SECTION_SCRATCH_PARENT_INSIDE | OV_SECTION_SCRATCH_PARENT_MASK)) | uiParent |
                       (bParentInside ? OV_SECTION_SCRATCH_PARENT_INSIDE : 0u);
            stack.push_back(uint32_t(pSection->m_iNextSibling));
        }
        const OvBoundingBox* pBox = pSection->m_uiBoxIndex < m_Boxes.size() ? &m_Boxes[pSection->m_uiBoxIndex] : nullptr;
        bool bVisible = true;
        bool bWhollyInside = true;
        // Below a parent that is wholly inside, neither the frustum nor the distance is tested. A
        // section without a box is likewise taken as visible and wholly inside.
        if (!bParentInside && pBox)
        {
            // Only leaves are judged by distance; hiding a group by its own centre would drop
            // children that may be nearer.
            const bool bLeaf = pSection->m_iFirstChild < 0;
            if (bLeaf && DistanceCulled(*pBox, pSection->GetCullClass(), eye))
            {
                bVisible = false;
            }
            else
            {
                const int iSection = OvClassifyEntityBox(*pBox, pPlanes, false);
                bVisible = iSection != 0;
                bWhollyInside = iSection == 2;
            }
        }
        // The child has not been queued yet, so this leaves out the whole subtree.
        if (!bVisible)
            continue;
        // A section with packets is drawn as a unit and its children are not visited; only
        // sections without packets are descended into.
        if (pSection->m_pFirstPacket)
        {
            SubmitEntitySection(pSection, pLevel, this);
        }
        else if (pSection->m_iFirstChild >= 0 && uint32_t(pSection->m_iFirstChild) < uiCount)
        {
            // Hands this section's result down. If section 4 is partly inside, its first child
            // gets parent 4 with the inside mark clear and is tested itself; that child then
            // passes the same fields on to its siblings.
            uint32_t& rChild = pLevel->GetSection(uint32_t(pSection->m_iFirstChild))->m_uiScratch;
            rChild = (rChild & ~(OV_SECTION_SCRATCH_PARENT_INSIDE | OV_SECTION_SCRATCH_PARENT_MASK)) | i |
                     (bWhollyInside ? OV_SECTION_SCRATCH_PARENT_INSIDE : 0u);
            stack.push_back(uint32_t(pSection->m_iFirstChild));
        }
    }
}

// --- Per-frame constants ------------------------------------------------------------------------

void OvSgEntityNode::BuildFrameConstants(uint32_t uiBank, uint32_t uiFrame)
{
    OvEntityConstantSet& rSet = m_aConstantSets[uiBank];
    OvShaderConstantList& rListB = m_aListB[uiBank];
    OvDefEntityNode* pDef = GetEntityDefinition();
    // Starting from zero each frame lets fog, scattering or shadow bits disappear when their
    // source is gone; the steps below only raise what applies now.
    rSet.m_uiFlags = 0;
    // Stamped before the work, so a failed allocation is not retried by the other views of the
    // same frame.
    m_uiConstantFrameStamp = uiFrame;
    const OvMatrix44& world = WorldMatrix();
    PushMatrix(rListB, OV_REG_WORLD, world);

    if (!(m_uiBaseFlags & Bnf_RuntimeLit))
    {
        PushVector(rSet.m_ListA, OV_REG_UNLIT, 0.0f, 0.0f, 0.0f, OvGetEntityOverlayStandIn().m_fUnlitValue);
    }
    else
    {
        if (!(m_uiBaseFlags & Bnf_NoLightSample))
        {
            const bool bNoSample = (m_uiRenderFlags & OV_ENT_DISABLE_PLS) ||
                                   (pDef && (pDef->m_uiRenderFlags & OV_DEF_DISABLE_PLS_LIGHTING)) ||
                                   (m_uiExtFlags & Bnf_NoLightSampleExt);
            // Skipping the lookup leaves m_ShLighting and m_LightDirection as they were. The light
            // selection below runs in either case.
            if (!bNoSample)
                LookUpLightSample();
        }
        SelectEntityLights(this, uiBank);
    }
    const OvEntityShadowServices* pShadows = OvGetEntityShadowServices();
    if (pDef && (pDef->m_uiRenderFlags & OV_DRNF_ALLOW_SHADOW_RECEIVE) && pShadows && pShadows->HasReceiverShadowMap())
    {
        OvMatrix44 aMatrices[OV_ENTITY_SHADOW_RECEIVER_MATRICES];
        pShadows->GetReceiverMatrices(aMatrices, OV_ENTITY_SHADOW_RECEIVER_MATRICES);
        rSet.m_uiFlags |= OV_CONSTANTS_SHADOW_RECEIVER;
        // Each matrix takes four registers, so they start at 30, 34 and 38. The world matrix is
        // multiplied in first, so one product leads from local space to the receiver's space.
        for (uint32_t k = 0; k < OV_ENTITY_SHADOW_RECEIVER_MATRICES; ++k)
            PushMatrix(rListB, OV_REG_SHADOW + 4 * k, world * aMatrices[k]);
    }
    const OvRenderStateBlock* pDefault = OvGetDefaultRenderState();
    rSet.m_uiRenderFlags = m_State.m_uiFlags | (pDefault ? pDefault->m_uiFlags : 0u);
    GatherFogConstants(uiBank);
    GatherVolumeEffects(uiBank);
}

void OvSgEntityNode::LookUpLightSample()
{
    OvBoundingBox bounds;
    GetBoundingBox(bounds);
    OvVector3 point = BoxCentre(bounds);
    if (SHLightingProxy)
    {
        // An entity proxy is tried before the transform case because an entity is a transform too.
        // Its sample is copied as it stands, found or not, and no volume is sampled, so the result
        // is as recent as the proxy's own last lookup.
        if (auto* pProxy = dynamic_cast<OvSgEntityNode*>(SHLightingProxy))
        {
            m_ShLighting = pProxy->m_ShLighting;
            m_LightDirection = pProxy->m_LightDirection;
            return;
        }
        // A plain transform has no sample to lend, only a position: its box centre replaces the
        // entity's as the point to sample.
        if (auto* pTransform = dynamic_cast<OvSgTransformNode*>(SHLightingProxy))
        {
            OvBoundingBox proxyBox;
            if (pTransform->GetBoundingBox(proxyBox))
                point = BoxCentre(proxyBox);
        }
    }
    const OvLightSampleVolumeSampler& sample = OvGetLightSampleVolumeSampler();
    if (!sample)
        return;
    // Tries the point itself, then upwards, then downwards. For a height of 10 the order is 10,
    // 10.5, 11, 9.5 and 9, and the first hit ends the search.
    const float afOffsets[5] = {0.0f, 0.5f, 1.0f, -0.5f, -1.0f};
    for (float fOffset : afOffsets)
    {
        OvVector3 at = point;
        at.y += fOffset;
        if (sample(at, m_ShLighting) == 1)
        {
            // Render's shadow-focus step tests this bit before it uses the direction stored below.
            m_ShLighting.m_uiFlags |= OV_LIGHT_SAMPLE_FOUND;
            const OvVector4& direction = m_ShLighting.m_aSpare[1];
            m_LightDirection = OvVector3(direction.x, direction.y, direction.z);
            return;
        }
    }
}

void OvSgEntityNode::GatherFogConstants(uint32_t uiBank)
{
    OvEntityConstantSet& rSet = m_aConstantSets[uiBank & 1u];
    const OvLightStacks& lights = OvGetLightStacks();
    if (lights.m_FogStack.empty())
        return;
    // The last fog block pushed is the one in force.
    const auto* pFog = static_cast<const OvFogBlock*>(lights.m_FogStack.back());
    OvDefEntityNode* pDef = GetEntityDefinition();
    if (!pFog || (pDef && (pDef->m_uiRenderFlags & OV_DEF_NO_FOG)))
        return;
    const float f0 = pFog->FogNear;
    const float f1 = pFog->FogFar;
    const float f2 = pFog->FogMin;
    const float f3 = pFog->FogMax;
    // Equal near and far distances would make the reciprocal below divide by zero.
    if (f1 - f0 == 0.0f)
        return;
    // Packs the near distance, minimum, reciprocal range and span. Near 10, far 110, minimum 0.2
    // and maximum 0.8 give (10, 0.2, 0.01, 0.6).
    PushVector(m_aListB[uiBank & 1u], OV_REG_FOG, f0, f2, 1.0f / (f1 - f0), f3 - f2);
    PushVector(rSet.m_ListA, OV_REG_FOG_COLOUR, pFog->FogColour.r, pFog->FogColour.g, pFog->FogColour.b,
               pFog->FogColour.a);
    // The registers are written even for a flat or inverted span, but the fog bit is set only when
    // the maximum exceeds the minimum.
    if (f3 - f2 > 0.0f)
        rSet.m_uiFlags |= OV_CONSTANTS_FOG;
    else
        rSet.m_uiFlags &= ~OV_CONSTANTS_FOG;
}

void OvSgEntityNode::GatherVolumeEffects(uint32_t uiBank)
{
    OvEntityConstantSet& rSet = m_aConstantSets[uiBank & 1u];
    OvShaderConstantList& rListB = m_aListB[uiBank & 1u];
    // Cleared first, so that each early return below leaves scattering off.
    rSet.m_uiFlags &= ~OV_CONSTANTS_SCATTERING;
    const OvLightStacks& lights = OvGetLightStacks();
    if (lights.m_ScatterStack.empty())
        return;
    const auto* pScatter = static_cast<const OvScatterBlock*>(lights.m_ScatterStack.back());
    // Both heights are divided by further down. Written as a negated comparison, the test also
    // rejects a NaN.
    if (!pScatter || !(pScatter->RaylieghHeight > 0.0f) || !(pScatter->MieHeight > 0.0f))
        return;
    OvDefEntityNode* pDef = GetEntityDefinition();
    auto* pLight = dynamic_cast<OvSgTransformNode*>(OvGetEntityLightingStandIn().m_pScatteringLight);
    if ((pDef && (pDef->m_uiRenderFlags & OV_DEF_NO_SCATTERING)) || !pLight)
        return;
    const OvVector3& v = pScatter->RaylieghScatter;
    const OvVector3& w = pScatter->MieScatter;
    // With all three sums zero there is no scattering to apply, and every reciprocal below would
    // divide by zero.
    if ((v + w).LengthSquared() == 0.0f)
        return;
    const OvVector3 direction = pLight->WorldMatrix().GetRow(2);
    // An override of 0 counts and gives 0; only a negative value falls back to the block's
    // intensity.
    const float fFourth = m_State.m_fScatterOverride >= 0.0f ? m_State.m_fScatterOverride : pScatter->SunIntensity;
    // The five pushes fill registers 84 to 88 in ascending order, which lets OvPushFrameRegisters
    // join them into one record when their memory is adjacent.
    PushVector(rListB, OV_REG_SCATTERING, direction.x, direction.y, direction.z, fFourth);
    PushVector(rListB, OV_REG_SCATTERING + 1, 1.0f / (v.x + w.x), 1.0f / (v.y + w.y), 1.0f / (v.z + w.z),
               pScatter->DepthMultiplier);
    PushVector(rListB, OV_REG_SCATTERING + 2, v.x, v.y, v.z, 1.0f / pScatter->RaylieghHeight);
    PushVector(rListB, OV_REG_SCATTERING + 3, w.x, w.y, w.z, 1.0f / pScatter->MieHeight);
    const OvVector4& p = pScatter->MieScatterParams;
    PushVector(rListB, OV_REG_SCATTERING + 4, p.x, p.y, p.z, p.w);
    rSet.m_uiFlags |= OV_CONSTANTS_SCATTERING;
}

// --- Debug boxes ------------------------------------------------------------------------------------

namespace
{
// The debug colour table: 30 byte colours (blue, green, red, alpha): grey, 24
// steps around the colour wheel, then the colours of distance classes 0..4.
struct DebugColourTable
{
    uint32_t m_auiColours[30];
    DebugColourTable()
    {
        // Arguments come in blue, green, red order and the alpha byte is always full: word(128, 0,
        // 0) is 0xFF000080.
        auto word = [](uint32_t b, uint32_t g, uint32_t r) { return 0xFF000000u | (r << 16) | (g << 8) | b; };
        m_auiColours[0] = word(128, 128, 128);
        // Entry 1 is blue (128, 0, 0); each entry moves 16 from one channel to the next.
        uint32_t c[3] = {128, 0, 0};
        for (int i = 1; i <= 24; ++i)
        {
            m_auiColours[i] = word(c[0], c[1], c[2]);
            // Each channel hands over its 128 in eight steps of 16, so no value drops below zero.
            // Entry 5 is (64, 64, 0), entry 9 is pure green (0, 128, 0) and entry 17 pure red; the
            // last third leads back towards blue.
            const int iFrom = ((i - 1) / 8) % 3;
            const int iTo = (iFrom + 1) % 3;
            c[iFrom] -= 16;
            c[iTo] += 16;
        }
        m_auiColours[25] = word(0, 0, 128);
        m_auiColours[26] = word(0, 128, 0);
        m_auiColours[27] = word(128, 0, 0);
        m_auiColours[28] = word(128, 0, 128);
        m_auiColours[29] = word(0, 128, 128);
    }
    // Depths of 30 or more and classes of 5 or more take the last entry.
    uint32_t At(uint32_t i) const { return m_auiColours[std::min<uint32_t>(i, 29)]; }
};

const DebugColourTable& DebugColours()
{
    static const DebugColourTable s_Table;
    return s_Table;
}

void DrawBox(const OvBoundingBox& box, uint32_t uiColour)
{
    // The colour is also recorded in the overlay's list, so that list grows with each box drawn.
    OvGetEntityOverlayStandIn().m_DrawnBoxColours.push_back(uiColour);
    DrawDebugBox(box, uiColour, 1.0f);
}
}  // namespace

void OvSgEntityNode::DrawDebugBoxes()
{
    const OvEntityOverlayStandIn& overlay = OvGetEntityOverlayStandIn();
    const int32_t iMode = OvGetEntityDebugView();
    // Mode -2 draws nothing and -1 only the entity box. Any other mode is the highest section
    // index that may be drawn.
    if (iMode == -2)
        return;
    if (iMode == -1)
    {
        if (!m_Boxes.empty())
            DrawBox(m_Boxes[0], overlay.m_uiEntityBoxColour);
        return;
    }
    for (OvResEntityBase* pLevel = GetFirstResource(); pLevel; pLevel = pLevel->GetNextLod())
    {
        const uint32_t uiCount = pLevel->GetSectionCount();
        if (uiCount == 0)
            continue;
        std::vector<std::pair<uint32_t, uint32_t>> stack{{0u, 0u}};  // section, depth
        std::vector<uint8_t> visited(uiCount, 0);
        while (!stack.empty())
        {
            // The pair is copied, not referenced, because the pop on the next line destroys the
            // element.
            const auto [i, uiDepth] = stack.back();
            stack.pop_back();
            // Checking the index here covers sibling and child links alike, and the visited mark
            // ends the walk if links form a loop.
            if (i >= uiCount || visited[i])
                continue;
            visited[i] = 1;
            const OvEntitySection* pSection = pLevel->GetSection(i);
            // Queued before the mode test, so a section above the limit does not hide its
            // siblings; only its own children are left out.
            if (pSection->m_iNextSibling >= 0)
                stack.push_back({uint32_t(pSection->m_iNextSibling), uiDepth});
            if (int32_t(i) > iMode)
                continue;
            // The box is built from the section's local extents and is not moved by the world
            // matrix.
            const OvBoundingBox local(pSection->m_LocalMin, pSection->m_LocalMax);
            if (overlay.m_iCullClassFilter == -1)
            {
                if (overlay.m_iSectionFilter == -1 || overlay.m_iSectionFilter == int32_t(i))
                    DrawBox(local, DebugColours().At(uiDepth));
            }
            else if (int32_t(pSection->GetCullClass()) == overlay.m_iCullClassFilter)
            {
                // Class 2 takes entry 27, and class 5 or more is held at entry 29. While a class
                // filter is set, the section filter has no effect.
                DrawBox(local, DebugColours().At(25 + pSection->GetCullClass()));
            }
            // Children are walked even when a filter kept this section's own box from being drawn.
            if (pSection->m_iFirstChild >= 0)
                stack.push_back({uint32_t(pSection->m_iFirstChild), uiDepth + 1});
        }
    }
}

// --- Section submission ------------------------------------------------------------------------------

void SubmitEntitySection(OvEntitySection* pSection, OvResEntityBase* pResource, OvSgEntityNode* pEntity)
{
    if (!pSection || !pEntity)
        return;
    // The observer runs before the submission and sees each section that passes the null test,
    // including those that yield no render entries.
    if (SubmitObserver())
        SubmitObserver()(pSection, pResource, pEntity);
    OvSgEntityNode::SubmitSection(pSection, pResource, pEntity);
}
