// The edit window's picking: candidates under the pick ray, the selection and
// its cycling, the application's selected and inspected nodes, the edit state
// machine and the physics surface probe.
#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvBoundingBox.h"
#include "core/OvSgTransformNode.h"
#include "physics/OvCollMeshTriangle.h"
#include "physics/OvCollisionObject.h"
#include "physics/OvPhysicsManager.h"
#include "physics/OvRayResult.h"
#include "physics/OvSgBodyNode.h"
#include "platform/OvKeyboard.h"
#include "render/debug/OvDebugManager.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvApp.h"
#include "tools/overlay/OvROSManager.h"
#include "tools/overlay/OvROSScreenSpace.h"
#include "tools/overlay/OvRosMouseWindowNode.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

namespace
{
constexpr uint32_t kKeyUp = 0x52;
constexpr uint32_t kKeyDown = 0x51;
// Lengths at or below this are treated as zero in RayHitsBox, so that no vector is normalised by
// dividing by next to nothing.
constexpr float kEpsilon = 1.1920929e-7f;
// The length of the physics rays of picking and the probe.
constexpr float kPhysicsRayLength = 1000.0f;

OvPhysicsManager* GetPhysics()
{
    OvApp* pApp = OvGetApp();
    // The cast gives null both for an empty cache slot and for a manager of another type, so
    // callers have a single null test to make.
    return pApp ? dynamic_cast<OvPhysicsManager*>(pApp->GetCachedManager(OvCached_Physics)) : nullptr;
}

// The physics ray along the pick ray; 1 on a hit.
int CastPhysicsRay(const OvVector3& rOrigin, const OvVector3& rDirection, OvRayResult& rResult)
{
    OvPhysicsManager* pPhysics = GetPhysics();
    if (!pPhysics)
        return 0;
    // The result is reset before the cast, so HasHit below can't report a hit left over from
    // earlier use of the same object.
    rResult.Reset(0);
    // The cast takes a displacement, not a direction, so the reach is 1000 times the length of
    // rDirection. A surface beyond that end is not reported.
    const OvVector3 delta = rDirection * kPhysicsRayLength;
    return pPhysics->GetWorld().RayCast(&rResult, &rOrigin, &delta, 1u, 0xFFFFFFFFu, 0) != 0 && rResult.HasHit();
}

// The camera the developer looks through: the debug camera while it is in use,
// otherwise the camera of the window being drawn.
OvSgTransformNode* GetViewingCamera()
{
    OvCameraManager* pCameras = OvCameraManager::Get();
    if (!pCameras)
        return nullptr;
    // The override flag alone is not enough: without a debug camera to return, the active camera
    // is used instead.
    if (pCameras->IsDebugCameraOverride() && pCameras->GetDebugCamera())
        return pCameras->GetDebugCamera();
    return pCameras->GetActiveTransformCamera();
}
}  // namespace

// Runs one pick for the current edit state. Idle gathers candidates and settles which one is
// selected, ready tries to grab a handle, and dragging applies the drag of the active tool. The
// pointer position is used only to draw the cross shown when nothing is selected. The touched flag
// set here makes the next UpdateEditState call ApplySelectionToApp.
void OvRosMouseWindowNode::PickEntity(const float* pfPointer, int bEntitiesOnly)
{
    m_bSelectionTouched = 1;
    // RayHitsBox compares against this squared radius, so it has to be set before the candidates
    // are collected.
    m_fPickRadiusSq = 50.0f;
    m_Candidates.Clear();
    int32_t iBestIndex = -1;
    OvApp* pApp = OvGetApp();

    // Only an idle pick fills m_Candidates. In the other states the list stays empty, and
    // m_Selection keeps the nodes being edited because it is not copied over there.
    if (m_eEditState == OV_ROS_EDIT_IDLE)
    {
        // Far above the 50 that RayHitsBox lets through, so the first accepted box takes the best
        // index and later ones must come closer to take it over.
        float fBestDistSq = 1e7f;
        if (OvWindowManagerBase* pWindows = OvWindowManagerBase::Get())
        {
            for (uint32_t w = 0; w < pWindows->GetRenderListCount(); ++w)
            {
                OvSgWindowNodeBase* pWindow = pWindows->GetRenderListWindow(w);
                if (!pWindow)
                    continue;
                const OvPtrArray& rScenes = pWindow->GetSceneList();
                for (uint32_t i = 0; i < rScenes.m_uiCount; ++i)
                    if (auto* pRoot = static_cast<OvSgNode*>(rScenes.Get(i)))
                        CollectCandidates(pRoot, m_Candidates, fBestDistSq, iBestIndex, bEntitiesOnly);
            }
        }
        OvRayResult result;
        // The physics hit adds the node linked to the body that was struck, if it is an entity. It
        // leaves iBestIndex alone, so the box test still decides which candidate is selected
        // first.
        if (CastPhysicsRay(m_PickRayOrigin, m_PickRayDirection, result) && result.m_pHitObject)
        {
            OvSgBodyNode* pBody = result.m_pHitObject->GetBodyNode();
            OvSgTransformNode* pOwner = pBody ? pBody->GetLinkedNode() : nullptr;
            if (pOwner && OV_RTTI::IsKindOfByName(pOwner->GetRtti(), "OvSgEntityNode"))
                m_Candidates.Append(pOwner);
        }
    }

    switch (m_eEditState)
    {
    case OV_ROS_EDIT_IDLE:
    {
        // While the candidates stay the same, m_iSelected is kept, so a choice made with the
        // cycling keys survives further picks. A changed list starts again at the best box hit, or
        // at -1 if no box was hit.
        if (!m_Selection.SameAs(m_Candidates))
        {
            m_Selection.CopyFrom(m_Candidates);
            m_iSelected = iBestIndex;
        }
        if (m_iSelected == -1)
        {
            if (OvDebugManager* pDraw = OvDebugManager::Get())
            {
                OvROSScreenSpaceScope screen;
                const float x = pfPointer[0];
                const float y = pfPointer[1];
                // Two strokes of 8 units each, one horizontal and one vertical, crossing at the
                // pointer.
                const OvVector4 aPoints[4] = {OvVector4(x - 4.0f, y, 0.0f, 0.0f), OvVector4(x + 4.0f, y, 0.0f, 0.0f),
                                              OvVector4(x, y - 4.0f, 0.0f, 0.0f), OvVector4(x, y + 4.0f, 0.0f, 0.0f)};
                const uint32_t auiColours[4] = {0x80800000u, 0x80800000u, 0x80800000u, 0x80800000u};
                pDraw->DrawLines2D(aPoints, auiColours, 4);
            }
        }
        OvROSManager* pOverlay = OvROSManager::Get();
        OvBaseKeyboard* pKeyboard = pOverlay ? pOverlay->GetKeyboard() : nullptr;
        const int32_t iCount = int32_t(m_Selection.m_uiCount);
        if (pKeyboard)
        {
            // The latch blocks a step on the call right after one, and that call clears it again
            // in the else branch. Fewer than two entries leave nothing to cycle through.
            if (pKeyboard->WasPressed(kKeyUp) && iCount >= 2 && !m_bPrevLatch)
            {
                m_bPrevLatch = 1;
                // Wraps to the end: with three entries, a step back from 0 gives -1 and so 2.
                if (--m_iSelected < 0)
                    m_iSelected = iCount - 1;
            }
            else
            {
                m_bPrevLatch = 0;
            }
            if (pKeyboard->WasPressed(kKeyDown) && iCount >= 2 && !m_bNextLatch)
            {
                m_bNextLatch = 1;
                if (++m_iSelected >= iCount)
                    m_iSelected = 0;
            }
            else
            {
                m_bNextLatch = 0;
            }
        }
        else
        {
            m_bPrevLatch = 0;
            m_bNextLatch = 0;
        }
        // A list shorter than before can leave the index past its end. For an empty list this
        // gives 0, which the next block turns into -1, so the order of the two matters.
        if (m_iSelected >= iCount)
            m_iSelected = 0;
        if (iCount == 0)
        {
            m_iSelected = -1;
            if (m_eTool == OV_ROS_TOOL_SELECT && pApp)
                pApp->SetInspectedNode(nullptr);
        }
        OvSgTransformNode* pEntry = m_Selection.Get(m_iSelected);
        // The application is told only when the node differs from the one last handed over, so
        // repeated picks of one node don't set it again. ClearSelection resets the pointer to
        // allow that.
        if (m_iSelected >= 0 && pEntry != m_pLastReported)
        {
            m_pLastReported = pEntry;
            if (pApp)
            {
                // An editing tool fills the selected slot. The select tool empties that slot and
                // fills the inspected one.
                if (m_eTool != OV_ROS_TOOL_SELECT)
                {
                    pApp->SetSelectedNode(pEntry);
                }
                else
                {
                    pApp->SetSelectedNode(nullptr);
                    pApp->SetInspectedNode(pEntry);
                }
            }
        }
        break;
    }
    case OV_ROS_EDIT_READY:
    {
        if (m_eTool == OV_ROS_TOOL_ROTATE)
            GrabRotateRing();
        else
            GrabHandle();
        OvSgTransformNode* pSelected = GetSelectedNode();
        // This case is entered in the ready state, so finding the dragging state here means that
        // the grab above has just taken hold. OnBeginEdit is therefore called once at the start of
        // a drag, not on each dragging pick.
        if (m_eEditState == OV_ROS_EDIT_DRAGGING && pApp && pSelected)
        {
            // The application gets the address of the very member the tool changes: translation by
            // default, scale or rotation for those tools.
            void* pManipulator = &pSelected->Translate;
            if (m_eTool == OV_ROS_TOOL_SCALE)
                pManipulator = &pSelected->Scale;
            else if (m_eTool == OV_ROS_TOOL_ROTATE)
                pManipulator = &pSelected->Rotation;
            pApp->OnBeginEdit(pManipulator, pSelected);
        }
        break;
    }
    case OV_ROS_EDIT_DRAGGING:
        if (m_Selection.m_uiCount == 0)
            break;
        if (m_eTool == OV_ROS_TOOL_MOVE)
            DragMove();
        else if (m_eTool == OV_ROS_TOOL_SCALE)
            DragScale();
        else if (m_eTool == OV_ROS_TOOL_ROTATE)
            DragRotate();
        break;
    default:
        break;
    }
}

// Walks the tree depth first and appends each transform node whose bounding box the pick ray
// meets. The best distance and index are passed by reference, so they carry across siblings,
// scenes and windows. A node that fails a test is left out, but its children are still visited.
void OvRosMouseWindowNode::CollectCandidates(OvSgNode* pNode, OvRosNodeList& rList, float& rfBestDistSq,
                                             int32_t& riBestIndex, int bEntitiesOnly)
{
    if (!pNode)
        return;
    auto* pTransform = dynamic_cast<OvSgTransformNode*>(pNode);
    const OV_RTTI* pRecord = pNode->GetRtti();
    if (pTransform && (pNode->m_uiExtFlags & Bnf_TransformNode) &&
        OV_RTTI::IsKindOf(pRecord, &OvSgTransformNode::s_Rtti) &&
        (!bEntitiesOnly || OV_RTTI::IsKindOfByName(pRecord, "OvSgEntityNode")))
    {
        // Done before the box is asked for, so that the bounds are tested against a committed
        // world matrix.
        pTransform->CommitWorldMatrix();
        OvSgTransformNode* pViewer = GetViewingCamera();
        const OvVector3 eye = pViewer ? pViewer->GetWorldPosition() : OvVector3();
        OvBoundingBox box;
        if (!(pNode->m_uiBaseFlags & 0x8u) && pTransform->GetBoundingBox(box))
        {
            // With bEntitiesOnly, a box that encloses the eye is passed over: nearly any ray from
            // inside it would cross a face, so a room-sized node would turn up in each pick.
            const bool bAroundEye = box.vMin.x <= eye.x && eye.x <= box.vMax.x && box.vMin.y <= eye.y &&
                                    eye.y <= box.vMax.y && box.vMin.z <= eye.z && eye.z <= box.vMax.z;
            OvVector3 hit;
            if (!(bEntitiesOnly && bAroundEye) && RayHitsBox(box, hit) && pTransform != pViewer)
            {
                rList.Append(pTransform);
                const OvVector3 centre = (box.vMin + box.vMax) * 0.5f;
                // The hit lies in the plane through the box centre that faces the ray origin, so
                // this measures how far off centre the ray passes, not how far away the box is. A
                // distant box hit near its middle beats a near one hit off centre.
                const float d = (hit - centre).LengthSquared();
                if (d < rfBestDistSq)
                {
                    rfBestDistSq = d;
                    // The node has just been appended, so its index is the count less one.
                    riBestIndex = int32_t(rList.m_uiCount) - 1;
                }
            }
        }
    }
    for (OvSgNode* pChild = pNode->GetFirstChild(); pChild;)
    {
        // The reference keeps the child alive through the recursion and until its next sibling has
        // been read. Releasing it before GetNextSibling could leave a dead pointer.
        pChild->AddRef();
        CollectCandidates(pChild, rList, rfBestDistSq, riBestIndex, bEntitiesOnly);
        OvSgNode* pNext = pChild->GetNextSibling();
        OvNodeBase::Release(pChild);
        pChild = pNext;
    }
}

// Accepts a box when the ray crosses one of its faces and also passes close enough to its centre.
// rHit is the point on the plane through the centre, perpendicular to the line from the origin to
// the centre, not a point on the surface. It is written only on success.
int OvRosMouseWindowNode::RayHitsBox(const OvBoundingBox& rBox, OvVector3& rHit)
{
    const OvVector3& O = m_PickRayOrigin;
    const OvVector3& D = m_PickRayDirection;
    const OvVector3 C = (rBox.vMin + rBox.vMax) * 0.5f;
    const OvVector3 V = C - O;
    float L = V.Length();
    OvVector3 N = V;
    if (L > kEpsilon)
        N = V * (1.0f / L);
    else
        L = 0.0f;
    OvVector3 Dn = D;
    if (D.Length() > kEpsilon)
        Dn = D * (1.0f / D.Length());
    // With the origin exactly at the centre there is no direction to build the plane from.
    if (V.LengthSquared() == 0.0f)
        return 0;
    const float fFacing = N.Dot(D);
    // A ray along the plane never crosses it.
    if (fFacing == 0.0f)
        return 0;
    // The plane lies L away along N, so the ray reaches it after L / (N.D). For O at 0, C = (0, 0,
    // 10) and D = (0.6, 0, 0.8), t is 12.5 and Q is (7.5, 0, 10).
    const float t = L / fFacing;
    const OvVector3 Q = O + D * t;

    // The segment O .. O + S against the faces, min x, max x, min y, max y, min z, max z.
    const OvVector3 S = Dn * 10000.0f;
    const float afO[3] = {O.x, O.y, O.z};
    const float afS[3] = {S.x, S.y, S.z};
    const float afMin[3] = {rBox.vMin.x, rBox.vMin.y, rBox.vMin.z};
    const float afMax[3] = {rBox.vMax.x, rBox.vMax.y, rBox.vMax.z};
    bool bCrossed = false;
    for (int iFace = 0; iFace < 6 && !bCrossed; ++iFace)
    {
        // Faces come in pairs, so iFace / 2 is the axis and the low bit picks the maximum side:
        // face 3 is max y.
        const int a = iFace / 2;
        const float fPlane = (iFace & 1) ? afMax[a] : afMin[a];
        // A segment almost parallel to the face is skipped, which also keeps the division below
        // away from zero.
        if (std::fabs(afS[a]) < 1e-5f)
            continue;
        const float s = (fPlane - afO[a]) / afS[a];
        // s is the fraction of the segment at which it meets the plane. Below 0 the face is behind
        // the origin, above 1 it is beyond the 10000 units.
        if (s < 0.0f || s > 1.0f)
            continue;
        bool bInside = true;
        for (int b = 0; b < 3; ++b)
        {
            if (b == a)
                continue;
            const float c = afO[b] + s * afS[b];
            if (c < afMin[b] || c > afMax[b])
                bInside = false;
        }
        bCrossed = bInside;
    }
    if (!bCrossed)
        return 0;
    // By Pythagoras this difference is the squared distance from Q to the centre. In the example
    // above it is 156.25 - 100 = 56.25, which a limit of 50 rejects.
    if (!((Q - O).LengthSquared() - L * L < m_fPickRadiusSq))
        return 0;
    rHit = Q;
    return 1;
}

// Returns the whole picking state to idle: no axis, no selection, no nodes held by the application
// and no probe shown.
void OvRosMouseWindowNode::ClearSelection()
{
    m_eDragAxis = 0;
    m_eEditState = OV_ROS_EDIT_IDLE;
    m_iSelected = -1;
    m_Selection.Clear();
    // The application no longer holds the node last handed to it: the next pick
    // of that node hands it over again.
    m_pLastReported = nullptr;
    if (OvApp* pApp = OvGetApp())
    {
        pApp->SetSelectedNode(nullptr);
        pApp->SetInspectedNode(nullptr);
    }
    if (OvROSManager* pOverlay = OvROSManager::Get())
        pOverlay->m_Probe.m_bDisplay = 0;
}

// Brings the application's slots in line with the current selection. No selection empties the
// selected slot whatever the tool. Otherwise only the idle select tool acts, moving the node from
// the inspected slot to the selected one.
void OvRosMouseWindowNode::ApplySelectionToApp()
{
    OvApp* pApp = OvGetApp();
    if (!pApp)
        return;
    OvSgTransformNode* pSelected = GetSelectedNode();
    if (!pSelected)
    {
        pApp->SetSelectedNode(nullptr);
        return;
    }
    if (m_eTool == OV_ROS_TOOL_SELECT && m_eEditState == OV_ROS_EDIT_IDLE)
    {
        pApp->SetInspectedNode(nullptr);
        pApp->SetSelectedNode(pSelected);
    }
}

// Advances the edit state by at most one case per call, then draws the selection. An empty
// selection changes no state here; leaving for idle is the work of ClearSelection.
void OvRosMouseWindowNode::UpdateEditState()
{
    if (m_bSelectionTouched)
    {
        m_bSelectionTouched = 0;
        ApplySelectionToApp();
    }
    const bool bAny = m_Selection.m_uiCount != 0;
    switch (m_eEditState)
    {
    case OV_ROS_EDIT_IDLE:
        if (bAny && m_eTool != OV_ROS_TOOL_SELECT)
        {
            m_eEditState = OV_ROS_EDIT_READY;
            // With an axis already chosen, the ready state is passed through within the same call.
            if (m_eDragAxis != 0)
                m_eEditState = OV_ROS_EDIT_DRAGGING;
        }
        break;
    case OV_ROS_EDIT_READY:
        if (bAny && m_eDragAxis != 0)
            m_eEditState = OV_ROS_EDIT_DRAGGING;
        break;
    case OV_ROS_EDIT_DRAGGING:
        // A call made during a drag ends it: the axis is dropped, so a new grab is needed before
        // the next drag.
        if (bAny)
        {
            m_eDragAxis = 0;
            m_eEditState = OV_ROS_EDIT_READY;
        }
        break;
    default:
        break;
    }
    DrawSelection();
    // The flag doubles as a guard: the listener is notified when the node gains focus, not on each
    // call while it keeps it.
    if (OvSgTransformNode* pSelected = GetSelectedNode(); pSelected && !(pSelected->m_uiBaseFlags & OV_ROS_FOCUSED))
    {
        pSelected->m_uiBaseFlags |= OV_ROS_FOCUSED;
        pSelected->NotifyEditorListener();
    }
}

// Records the triangle under the pick ray for display. Each early return leaves the previous
// record as it was, so a miss doesn't hide the last triangle shown.
void OvRosMouseWindowNode::ProbeSurface()
{
    OvRayResult result;
    if (!CastPhysicsRay(m_PickRayOrigin, m_PickRayDirection, result))
        return;
    // Only a mesh hit names a triangle; a hit on a convex shape has none to show.
    if (!result.m_pHitTriangle)
        return;
    OvROSManager* pOverlay = OvROSManager::Get();
    if (!pOverlay)
        return;
    OvROSProbeRecord& rProbe = pOverlay->m_Probe;
    for (uint32_t i = 0; i < 3; ++i)
    {
        const OvVector3 corner = result.m_pHitTriangle->GetVertex(i);
        // Corners are raised by 0.01 in y to stand just clear of the surface; the hit point is
        // not. SnapProbePoint works from these raised corners.
        rProbe.m_aCorners[i] = OvVector4(corner.x, corner.y + 0.01f, corner.z, 0.0f);
    }
    rProbe.m_Hit = OvVector4(result.m_vHitPoint.x, result.m_vHitPoint.y, result.m_vHitPoint.z, 0.0f);
    rProbe.m_bDisplay = 1;
}

// Moves the recorded hit to the nearest of seven points of the triangle: its corners, edge
// midpoints and centroid. With corners (0, 0, 0), (4, 0, 0) and (0, 0, 4), a hit at (1.8, 0, 0.2)
// goes to the midpoint (2, 0, 0), about 0.28 away.
void OvRosMouseWindowNode::SnapProbePoint()
{
    OvROSManager* pOverlay = OvROSManager::Get();
    if (!pOverlay)
        return;
    OvROSProbeRecord& rProbe = pOverlay->m_Probe;
    const OvVector4& A = rProbe.m_aCorners[0];
    const OvVector4& B = rProbe.m_aCorners[1];
    const OvVector4& C = rProbe.m_aCorners[2];
    const OvVector4 aCandidates[7] = {A,
                                      B,
                                      C,
                                      (A + B) * 0.5f,
                                      (B + C) * 0.5f,
                                      (C + A) * 0.5f,
                                      (A + B + C) * 0.333333f};
    constexpr float kStart = 3.4028235e37f;
    float fBest = kStart;
    OvVector4 taken = rProbe.m_Hit;
    const OvVector4 H = rProbe.m_Hit;
    for (const OvVector4& rCandidate : aCandidates)
    {
        const float dx = rCandidate.x - H.x;
        const float dy = rCandidate.y - H.y;
        const float dz = rCandidate.z - H.z;
        const float fDistSq = dx * dx + dy * dy + dz * dz;
        // This limit is the square of 1.1920929e-7, as it is compared with a squared distance.
        if (fDistSq < 1.4210855e-14f)
        {
            // Exactly on a point: keep the first such one.
            if (fBest != 0.0f)
            {
                taken = rCandidate;
                fBest = 0.0f;
            }
            continue;
        }
        const float fDist = std::sqrt(fDistSq);
        // The strict comparison lets the earlier point win a tie, and lets nothing replace a best
        // distance of 0.
        if (fDist < fBest)
        {
            taken = rCandidate;
            fBest = fDist;
        }
    }
    // If no distance came out below the start value, as with NaN corners, the hit stays where it
    // was.
    if (fBest != kStart)
        rProbe.m_Hit = OvVector4(taken.x, taken.y, taken.z, 0.0f);
}
