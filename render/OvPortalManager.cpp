/*
 * Renders the areas seen through linked portals and moves the camera between areas.
 * LinkAreaPortals pairs portals by place or name; each frame ClipAreaThroughPortals first lets
 * TrackCameraArea settle the camera's area, then walks outward from it with a fixed stack. For
 * each portal it maps matrix and view volume to the partner's side, narrows the volume to the
 * doorway and renders the far area with the camera moved there. The walk changes the camera in
 * place, so it saves both matrices and restores them at the end. A crossing that leaves the camera
 * rolled starts a blend back to upright.
 */
#include "render/OvPortalManager.h"

#include <algorithm>
#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvQuaternion.h"
#include "core/OvRGBA.h"
#include "render/OvAreaManager.h"
#include "render/OvAreaPortal.h"
#include "render/OvDefAreaNode.h"
#include "render/OvEntityRecords.h"
#include "render/OvPrimBatcher.h"
#include "render/OvRenderFrameServices.h"
#include "render/OvSgAreaNode.h"
#include "render/OvSgEntityNode.h"
#include "render/OvWindowDisplayLists.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

OvNodeBase* OvPortalManager::s_pInstance = nullptr;
OV_RTTI OvPortalManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvPortalManager", &OvManagerBase::s_Rtti,
                                OvMakeClassId("OPOM"), 0, 192, &OvPortalManager::s_pInstance,
                                &OvNewObject<OvPortalManager>);

namespace
{
constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kEpsilonSquared = 1.4210855e-14f;
// A cosine: below it the eye is within about 0.57 degrees of the portal's plane.
constexpr float kEdgeOnLimit = 0.01f;
constexpr float kFarDistance = 1000.0f;
// Compared with the squared distance between sums of four corners, so the sums may differ by about
// 0.032 and the centres by about 0.008.
constexpr float kCoincideSquared = 0.001f;
// Distance ahead of the camera, along its row 2, at which a portal crossing is tested.
constexpr float kCrossingReach = 0.2f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kNoDistance = 3.4028235e37f;
constexpr uint32_t kOpaqueRed = OvRGBA(255, 0, 0, 255).GetWord();
// A clipped outline holds at most the four corners plus one vertex per plane.
constexpr uint32_t kMaxOutline = 4 + OvFrustum::kMaxPlanes;

// The pending views of the walk: one walk at a time, never allocated.
OvPortalStackEntry g_aPortalStack[OV_PORTAL_STACK_SIZE];

OvWindowDisplayLists* CurrentWindow()
{
    OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    return pServices ? pServices->GetCurrentWindow() : nullptr;
}

void BeginPass(OvWindowDisplayLists* pWindow, uint32_t uiClearMask, float fClearDepth, uint32_t uiFlag)
{
    if (pWindow)
        pWindow->BeginRenderPass(uiClearMask, kOpaqueRed, fClearDepth, 0, uiFlag);
}

OvDefAreaNode* AreaDefinition(const OvSgNode* pArea)
{
    return pArea ? dynamic_cast<OvDefAreaNode*>(pArea->GetDefinition()) : nullptr;
}

OvSgCameraNode* ActiveCamera()
{
    OvCameraManager* pCameras = OvCameraManager::Get();
    return pCameras ? dynamic_cast<OvSgCameraNode*>(pCameras->m_pActiveCamera) : nullptr;
}

// True only while the override is on and this is the debug camera itself; other cameras keep the
// ordinary rules.
bool IsOverrideCamera(const OvSgCameraNode* pCamera)
{
    OvCameraManager* pCameras = OvCameraManager::Get();
    return pCameras && pCameras->IsDebugCameraOverride() && pCameras->GetDebugCamera() == pCamera;
}

// Writes the camera's local matrix and its world matrix of the current buffer,
// then lets it rebuild what depends on them.
void PlaceCamera(OvSgCameraNode* pCamera, const OvMatrix44& local, const OvMatrix44& world)
{
    pCamera->m_uiExtFlags |= OV_CAMERA_EXT_MATRIX_SET;
    pCamera->GetWorldMatrix(FrameBufferIndex.load()) = world;
    // The local matrix may be absent; then only the world matrix is written. Both writes must come
    // before Update, which works from them.
    if (OvMatrix44* pLocal = pCamera->GetLocalMatrixForWrite())
        *pLocal = local;
    pCamera->Update();
    pCamera->CommitWorldMatrix();
}

// The inverse of an affine row-vector matrix: adjugate over determinant for the
// rotation block, -t x R^-1 for the translation. A singular block (a portal with
// collinear corners) inverts to the identity block.
OvMatrix44 InverseAffine(const OvMatrix44& a)
{
    const float (*m)[4] = a.m;
    // Cofactors of row 0; expanding the determinant along that row reuses them, and they become
    // column 0 of the inverse.
    const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const float fDet = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    OvMatrix44 out;
    if (fDet != 0.0f)
    {
        const float f = 1.0f / fDet;
        out.m[0][0] = c00 * f;
        out.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * f;
        out.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * f;
        out.m[1][0] = c01 * f;
        out.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * f;
        out.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * f;
        out.m[2][0] = c02 * f;
        out.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * f;
        out.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * f;
    }
    const OvVector3 t = a.GetTranslation();
    // Runs after the rotation block because it multiplies by it. With an unrotated frame at (3, 0,
    // 0) the inverse's translation is (-3, 0, 0).
    for (int c = 0; c < 3; ++c)
        out.m[3][c] = -(t.x * out.m[0][c] + t.y * out.m[1][c] + t.z * out.m[2][c]);
    out.m[3][3] = 1.0f;
    return out;
}

// The partner's frame turned half about its row 1 (rows 0 and 2 negated), or
// mirrored (row 2 only).
OvMatrix44 PartnerFrame(const OvAreaPortal& target, int bMirror)
{
    OvMatrix44 frame = target.m_Frame;
    // The step of 2 picks the rows: without mirroring r takes 0 and 2, with mirroring it takes 2
    // only. Two negated rows keep the handedness, one negated row flips it. Row 3, the position,
    // is untouched.
    for (int r = bMirror ? 2 : 0; r <= 2; r += 2)
        for (int c = 0; c < 4; ++c)
            frame.m[r][c] = -frame.m[r][c];
    return frame;
}

// Positive on the side the normal points to; for a unit normal it is the distance. The clipping
// below treats zero and above as inside.
float PlaneValue(const OvVector4& plane, const OvVector3& p)
{
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

// Zero is a class of its own, so a point exactly on a plane differs from points on both sides of
// it.
int Sign(float f)
{
    return f > 0.0f ? 1 : (f < 0.0f ? -1 : 0);
}

// X inside or on the edge of triangle (a, b, c), by the side of X against each
// edge about the portal's normal.
bool InTriangle(const OvVector3& normal, const OvVector3& a, const OvVector3& b, const OvVector3& c,
                const OvVector3& x)
{
    const OvVector3 aCorners[3] = {a, b, c};
    bool bNegative = false;
    bool bPositive = false;
    for (int i = 0; i < 3; ++i)
    {
        const OvVector3& start = aCorners[i];
        const OvVector3& end = aCorners[(i + 1) % 3];
        const float f = normal.Dot((end - start).Cross(x - start));
        // Only mixed signs reject a point, so either winding of the triangle works, and a zero, a
        // point on an edge line, rejects nothing.
        bNegative |= f < 0.0f;
        bPositive |= f > 0.0f;
    }
    return !(bNegative && bPositive);
}

void GrowBounds(OvFrustum& rVolume, const OvVector3& p)
{
    // The volume stores its box twice; both copies must grow together.
    for (OvVector3* pMin : {&rVolume.m_BoxMin, &rVolume.m_BoxMin2})
    {
        pMin->x = std::min(pMin->x, p.x);
        pMin->y = std::min(pMin->y, p.y);
        pMin->z = std::min(pMin->z, p.z);
    }
    for (OvVector3* pMax : {&rVolume.m_BoxMax, &rVolume.m_BoxMax2})
    {
        pMax->x = std::max(pMax->x, p.x);
        pMax->y = std::max(pMax->y, p.y);
        pMax->z = std::max(pMax->z, p.z);
    }
}

void AreaBounds(OvSgAreaNode* pArea, OvVector3& rMin, OvVector3& rMax)
{
    const OvBoundingBox* pBox = pArea->GetBounds();
    rMin = pBox->vMin2;
    rMax = pBox->vMax2;
}

// The limits are inclusive: a point on a face is inside.
bool BoundsHold(const OvVector3& min, const OvVector3& max, const OvVector3& p)
{
    return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y && min.z <= p.z && p.z <= max.z;
}

// Takes the x, y and z of each row; the fourth component plays no part in the rotation.
OvQuaternion QuaternionOfRows(const OvVector4 (&aRows)[3])
{
    OvMatrix44 m;
    for (int r = 0; r < 3; ++r)
    {
        m.m[r][0] = aRows[r].x;
        m.m[r][1] = aRows[r].y;
        m.m[r][2] = aRows[r].z;
    }
    OvQuaternion q;
    q.SetFromMatrix(m);
    return q;
}
}  // namespace

OvPortalManager* OvPortalManager::Get()
{
    return dynamic_cast<OvPortalManager*>(s_pInstance);
}

OvPortalManager::OvPortalManager()
{
    SetName("OvPortalManager");
    m_iPriority = -600;
}

OvPortalManager::~OvPortalManager()
{
    // The portals in m_Portals are owned by the manager, and areas reach them by plain pointer, so
    // none may be used after this.
    for (OvAreaPortal* pPortal : m_Portals)
        delete pPortal;
    m_Portals.clear();
    OvNodeBase::Release(m_pCamera);
    m_pCamera = nullptr;
}

void OvPortalManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = "Icons/OvPortalNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvPortalNode.bmp";
    s_Rtti.m_pcCategory = "Gfx";
}

int OvPortalManager::CreateRuntimeData()
{
    // The test for an existing camera keeps a second call from losing the reference already held.
    // Without a camera manager this still succeeds, with m_pCamera null.
    if (OvCameraManager* pCameras = OvCameraManager::Get(); pCameras && !m_pCamera)
        m_pCamera = pCameras->CreateCamera();   // the one reference CreateCamera hands over
    return 1;
}

void OvPortalManager::DeleteRuntimeData()
{
    OvNodeBase::Release(m_pCamera);
    // Cleared so that the destructor does not release the camera again and a later
    // CreateRuntimeData makes a new one.
    m_pCamera = nullptr;
}

// --- Mapping and clipping ----------------------------------------------------------------

OvMatrix44 OvPortalManager::MapMatrixThroughPortal(const OvMatrix44& matrix, const OvAreaPortal& source,
                                                   const OvAreaPortal& target, int bMirror)
{
    // Row vectors, so read it left to right: world to the source portal's frame, then out through
    // the partner's turned frame into the world.
    return matrix * InverseAffine(source.m_Frame) * PartnerFrame(target, bMirror);
}

// Example: with the source frame at the origin, the partner at (10, 0, 0), both unrotated, and no
// mirroring, (1, 0, 2) is also (1, 0, 2) in the source frame, the half turn makes it (-1, 0, -2),
// and the result is (9, 0, -2). What is in front of one portal comes out behind the other.
OvVector3 OvPortalManager::MapPointThroughPortal(const OvVector3& point, const OvAreaPortal& source,
                                                 const OvAreaPortal& target, int bMirror)
{
    const OvVector3 local = TransformPoint(point, InverseAffine(source.m_Frame));
    return TransformPoint(local, PartnerFrame(target, bMirror));
}

// Clips the portal's quad against the volume's planes one after another, then builds a new volume
// from the eye through the edges that remain. A plane count of 0 in rOut means that nothing is
// seen through the portal, and callers test just that.
void OvPortalManager::ClipFrustumToPortal(const OvAreaPortal& portal, const OvFrustum& volume, OvFrustum& rOut)
{
    const OvVector3 normal(portal.m_Plane.x, portal.m_Plane.y, portal.m_Plane.z);
    OvVector3 toEye = volume.m_Eye - portal.m_Centre;
    if (const float fLength = toEye.Length(); fLength > kEpsilon)
        toEye = toEye * (1.0f / fLength);
    const float fFacing = toEye.Dot(normal);
    // The eye is behind the portal or in its plane.
    if (fFacing <= 0.0f)
    {
        rOut.m_uiPlaneCount = 0;
        return;
    }
    if (fFacing < kEdgeOnLimit)
    {
        rOut = volume;   // seen edge-on: narrowing would only lose precision
        return;
    }

    OvVector3 aPolygon[kMaxOutline];
    OvVector3 aClipped[kMaxOutline];
    uint32_t uiCount = 4;
    for (uint32_t i = 0; i < 4; ++i)
        aPolygon[i] = portal.m_aCorners[i];
    // Counts edges with both ends outside, summed over all planes tested and not per plane. If the
    // outline vanishes while this stands at exactly 8, the whole volume is kept instead of the
    // portal being dropped; an outline wholly outside the first plane has only reached 4 and is
    // dropped.
    uint32_t uiOutsideEdges = 0;
    for (uint32_t j = 0; j < volume.m_uiPlaneCount && j < OvFrustum::kMaxPlanes; ++j)
    {
        // The camera's own near and far planes do not narrow a portal.
        if (volume.m_bValid && (j == 4 || j == 5))
            continue;
        const OvVector4& plane = volume.m_aPlanes[j];
        uint32_t uiOut = 0;
        for (uint32_t k = 0; k < uiCount; ++k)
        {
            // One step of polygon clipping: an edge that changes sides adds its crossing point,
            // and an end inside is added after it. That order keeps the outline's winding.
            const OvVector3& prev = aPolygon[k];
            const OvVector3& cur = aPolygon[(k + 1) % uiCount];
            const float fPrev = PlaneValue(plane, prev);
            const float fCur = PlaneValue(plane, cur);
            const bool bPrevIn = fPrev >= 0.0f;
            const bool bCurIn = fCur >= 0.0f;
            if (bPrevIn != bCurIn && uiOut < kMaxOutline)
            {
                // The two values have different signs, so the divisor is not zero. From -1 to 3
                // the crossing lies at 1 / (3 + 1) = 0.25 of the edge.
                const float fT = std::fabs(fPrev) / (std::fabs(fCur) + std::fabs(fPrev));
                aClipped[uiOut++] = prev + (cur - prev) * fT;
            }
            if (bCurIn && uiOut < kMaxOutline)
                aClipped[uiOut++] = cur;
            if (!bPrevIn && !bCurIn)
                ++uiOutsideEdges;
        }
        if (uiOut == 0)
        {
            rOut.m_uiPlaneCount = 0;
            if (uiOutsideEdges == 8)
                rOut = volume;
            return;
        }
        uiCount = uiOut;
        for (uint32_t k = 0; k < uiCount; ++k)
            aPolygon[k] = aClipped[k];
    }

    rOut.m_uiPlaneCount = 0;
    // One or two vertices enclose no area, so this counts as an emptied outline.
    if (uiCount < 3)
    {
        if (uiOutsideEdges == 8)
            rOut = volume;
        return;
    }
    // Each remaining vertex adds at most one plane and one point below, so this test keeps the
    // writes to m_aPoints within bounds.
    if (uiCount > OvFrustum::kMaxPoints)
    {
        rOut = volume;   // more edges than a volume holds: keep the wider one
        return;
    }

    const OvVector3 apex = volume.m_Eye;
    // The side planes must face into the volume. The walk clips the partner's
    // outline, which winds away from the eye: taken as it stands, its planes would
    // face out, and the far area's culling and the next portal's clip would keep
    // only what lies outside the doorway. Walk such an outline the other way round.
    OvVector3 winding;
    // The sum of cross products points along the outline's normal, with twice its area as length.
    // A unit square at z = 0, counter-clockwise from the origin, gives (0, 0, 2): an eye at z = 5
    // yields a product of +10 and keeps the order, an eye at z = -5 yields -10 and reverses it.
    for (uint32_t i = 0; i < uiCount; ++i)
        winding = winding + aPolygon[i].Cross(aPolygon[(i + 1) % uiCount]);
    if (winding.Dot(apex - aPolygon[0]) < 0.0f)
        std::reverse(aPolygon, aPolygon + uiCount);

    rOut.m_Eye = apex;
    rOut.m_BoxMin = rOut.m_BoxMax = rOut.m_BoxMin2 = rOut.m_BoxMax2 = apex;
    rOut.m_uiPointCount = 0;
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        const OvVector3& a = aPolygon[i];
        const OvVector3& b = aPolygon[(i + 1) % uiCount];
        // Edges shorter than 0.01 give no dependable normal. Plane and point are skipped together,
        // so the two counts stay equal.
        if ((b - a).LengthSquared() < 0.0001f)
            continue;
        // The plane passes through the eye and the edge, facing inward. With the eye at (0, 0, 5)
        // and an edge from (-1, -1, 0) to (1, -1, 0) the unscaled normal is (0, 10, -2), and the
        // outline's middle (0, 0, 0) gets +10, inside.
        OvVector3 planeNormal = (b - apex).Cross(a - b);
        planeNormal.Normalise();
        rOut.m_aPlanes[rOut.m_uiPlaneCount++] =
            OvVector4(planeNormal.x, planeNormal.y, planeNormal.z, -planeNormal.Dot(apex));
        OvVector3 ray = a - apex;
        ray.Normalise();
        // The points sit at a fixed distance on the corner rays. The walk maps them through the
        // next portal and rebuilds the volume from them.
        const OvVector3 farPoint = apex + ray * kFarDistance;
        rOut.m_aPoints[rOut.m_uiPointCount++] = farPoint;
        GrowBounds(rOut, farPoint);
    }
    // Fewer than three planes do not close a volume; report it as not seen.
    if (rOut.m_uiPlaneCount < 3)
        rOut.m_uiPlaneCount = 0;
    // Marks the volume as not the camera's own, so a later clip tests planes 4 and 5 like the
    // others instead of skipping them as near and far.
    rOut.m_bValid = 0;
}

void OvPortalManager::DrawPortalPunch(const OvAreaPortal& portal)
{
    OvPrimBatcher* pBatcher = OvGetPrimBatcher();
    OvPrimVertex* pVertices = nullptr;
    uint16_t* pIndices = nullptr;
    uint32_t uiBase = 0;
    // When the batcher gives no space, nothing was written and Commit must not run.
    if (!pBatcher->AddPrims("Ov_Material_PortalPunch", OV_PORTAL_PUNCH_KIND, 4, 6, &pVertices, &pIndices, &uiBase,
                            OV_PORTAL_PUNCH_LIST) ||
        !pVertices || !pIndices)
        return;
    for (int i = 0; i < 4; ++i)
    {
        OvPrimVertex& v = pVertices[i];
        v.m_afPosition[0] = portal.m_aCorners[i].x;
        v.m_afPosition[1] = portal.m_aCorners[i].y;
        v.m_afPosition[2] = portal.m_aCorners[i].z;
        v.m_afPosition[3] = 0.0f;
        v.m_Colour = OvRGBA(255, 0, 0, 255);
        v.m_afUv[0] = 0.5f;
        v.m_afUv[1] = 0.5f;
    }
    static constexpr uint16_t kQuad[6] = {0, 2, 1, 2, 0, 3};
    // The indices are relative to the batch's first vertex: with uiBase 8 the quad becomes 8, 10,
    // 9 and 10, 8, 11.
    for (int i = 0; i < 6; ++i)
        pIndices[i] = uint16_t(uiBase + kQuad[i]);
    pBatcher->Commit(4, 2, -1);
}

// --- The walk ----------------------------------------------------------------------------

void OvPortalManager::ShowAllAreas()
{
    // Equal times mean that no blend runs, so a blend begun earlier does not resume when the
    // manager is enabled again.
    m_fBlendElapsed = 0.0f;
    m_fBlendDuration = 0.0f;
    OvAreaManager* pAreas = OvAreaManager::Get();
    for (OvSgNode* pNode = pAreas ? pAreas->GetFirstSgNode() : nullptr; pNode; pNode = pNode->m_pNextInstance)
    {
        auto* pArea = dynamic_cast<OvSgAreaNode*>(pNode);
        // The flag is set by LinkPortal, so areas that never had a portal paired are left as they
        // are.
        if (!pArea || !(pArea->m_uiBaseFlags & OV_AREA_HAS_PORTALS))
            continue;
        pArea->m_uiBaseFlags |= OV_AREA_VISIBLE | OV_AREA_SEEN_THROUGH_PORTAL;
        OvDefAreaNode* pDef = pArea->GetAreaDefinition();
        for (uint32_t i = 0; pDef && i < pDef->GetPortalCount(); ++i)
            pDef->GetPortal(i)->m_uiSeen = 1;
    }
}

void OvPortalManager::ClipAreaThroughPortals(uint32_t uiMask)
{
    OvWindowDisplayLists* pWindow = CurrentWindow();
    const uint32_t uiFrame = OvEntityClockFrame();
    // The walk runs once per window and frame. The stamps are written before the early returns
    // below, so a frame without a camera is not tried again either.
    if (m_pWindowStamp == pWindow && m_uiFrameStamp == uiFrame)
        return;
    m_pWindowStamp = pWindow;
    m_uiFrameStamp = uiFrame;

    if (!(m_uiBaseFlags & Bnf_Enabled))
    {
        ShowAllAreas();
        return;
    }

    OvSgCameraNode* pCamera = ActiveCamera();
    if (!pCamera)
        return;
    // Held for the whole walk, as the areas' rendering runs in between. Every return from here on
    // needs its own Release.
    pCamera->AddRef();
    // Must come before the matrices are saved: tracking may carry the camera through a portal, and
    // the walk has to start from and return to that new place.
    TrackCameraArea(pCamera);

    const uint32_t uiBuffer = FrameBufferIndex.load();
    const OvMatrix44 savedWorld = pCamera->GetWorldMatrix(uiBuffer);
    const OvMatrix44* pLocal = pCamera->GetLocalMatrixForWrite();
    const OvMatrix44 savedLocal = pLocal ? *pLocal : savedWorld;

    // Null when tracking found no area for the camera; there is then nowhere to start.
    auto* pHome = dynamic_cast<OvSgAreaNode*>(pCamera->GetCurrentArea());
    if (!pHome)
    {
        OvNodeBase::Release(pCamera);
        return;
    }

    // The walk starts with the camera's own volume, its eye set to the camera's present position.
    OvPortalStackEntry& rFirst = g_aPortalStack[0];
    rFirst.m_pArea = pHome;
    rFirst.m_Volume = pCamera->m_Frustum;
    rFirst.m_Volume.m_Eye = savedWorld.GetTranslation();
    rFirst.m_pArrival = nullptr;
    rFirst.m_Matrix = savedWorld;

    BeginPass(pWindow, 0, 1.0f, 0);
    // The visible flag goes up before the area renders, the seen-through-portal flag after it; far
    // areas below follow the same order.
    pHome->m_uiBaseFlags |= OV_AREA_VISIBLE;
    pHome->RenderThroughPortal(uiMask);
    pHome->m_uiBaseFlags |= OV_AREA_SEEN_THROUGH_PORTAL;

    uint32_t uiEntries = 1;
    uint32_t uiPushes = 0;
    while (uiEntries != 0)
    {
        // Copied, not referenced: the first push below reuses this very slot. Taking the newest
        // entry first makes the walk go deep before it goes wide.
        const OvPortalStackEntry current = g_aPortalStack[--uiEntries];
        OvDefAreaNode* pDef = current.m_pArea->GetAreaDefinition();
        for (uint32_t i = 0; pDef && i < pDef->GetPortalCount(); ++i)
        {
            OvAreaPortal* pPortal = pDef->GetPortal(i);
            auto* pFar = dynamic_cast<OvSgAreaNode*>(pPortal->m_pLinkedArea);
            if (!pPortal->m_uiLinked || !pFar)
                continue;
            const OvAreaPortal* pPartner = pPortal->GetPartner();
            if (!pPartner)
                continue;
            // current.m_Matrix has already been mapped through the earlier portals, so the
            // mappings add up along the path.
            const OvMatrix44 mapped = MapMatrixThroughPortal(current.m_Matrix, *pPortal, *pPartner);

            OvFrustum working = current.m_Volume;
            // Eye and far points move to the partner's side, and the planes are then rebuilt from
            // them.
            working.m_Eye = MapPointThroughPortal(working.m_Eye, *pPortal, *pPartner);
            for (uint32_t p = 0; p < working.m_uiPointCount && p < OvFrustum::kMaxPoints; ++p)
                working.m_aPoints[p] = MapPointThroughPortal(working.m_aPoints[p], *pPortal, *pPartner);
            BuildPolygonFrustum(working);

            OvFrustum narrowed;
            // ClipFrustumToPortal drops an eye behind the plane, and the walk looks out of the
            // partner from its back, hence the negated plane. This also stops the walk from
            // turning back: mapping out and back returns the eye to where it began, and an eye in
            // front of the arrival portal fails the turned test.
            OvAreaPortal facing;   // the partner seen from this side: its plane turned round
            facing.m_Centre = pPartner->m_Centre;
            for (int c = 0; c < 4; ++c)
                facing.m_aCorners[c] = pPartner->m_aCorners[c];
            facing.m_Plane = OvVector4(-pPartner->m_Plane.x, -pPartner->m_Plane.y, -pPartner->m_Plane.z,
                                       -pPartner->m_Plane.w);
            ClipFrustumToPortal(facing, working, narrowed);
            if (narrowed.m_uiPlaneCount == 0)
                continue;

            pPortal->m_uiSeen = 1;
            PlaceCamera(pCamera, mapped, mapped);
            // Set after PlaceCamera, whose Update rebuilds what depends on the matrices and could
            // replace the narrowed volume.
            pCamera->m_Frustum = narrowed;
            pFar->m_uiBaseFlags |= OV_AREA_VISIBLE;
            // The doorway is drawn into a freshly cleared stencil pass before the far area, and
            // the pass after the area closes it.
            BeginPass(pWindow, OV_PASS_CLEAR_STENCIL, 1.0f, 1);
            // The portal's corners are already in world space, so no transform left in the batcher
            // may apply to them.
            OvGetPrimBatcher()->ResetTransform();
            DrawPortalPunch(*pPartner);
            pFar->RenderThroughPortal(uiMask);
            BeginPass(pWindow, 0, 0.0f, 0);
            pFar->m_uiBaseFlags |= OV_AREA_SEEN_THROUGH_PORTAL;
            // The remaining portals of this area are seen from the entry's own place, so the
            // camera goes back before the next one.
            PlaceCamera(pCamera, current.m_Matrix, current.m_Matrix);

            // Bounds the walk where portals form a loop. The break leaves only this area's
            // portals: entries still on the stack are taken off, and each draws at most one more
            // visible portal.
            if (uiPushes == OV_PORTAL_MAX_PUSHES)
                break;
            // With the stack full the far area has been drawn, but its own portals are not
            // followed.
            if (uiEntries < OV_PORTAL_STACK_SIZE)
            {
                OvPortalStackEntry& rPushed = g_aPortalStack[uiEntries++];
                rPushed.m_pArea = pFar;
                rPushed.m_Volume = narrowed;
                rPushed.m_pArrival = const_cast<OvAreaPortal*>(pPartner);
                rPushed.m_Matrix = mapped;
                ++uiPushes;
            }
        }
    }

    // Undoes the last move, with the local and world matrices restored separately since they may
    // differ.
    PlaceCamera(pCamera, savedLocal, savedWorld);
    BeginPass(pWindow, 0, 0.0f, 0);
    OvNodeBase::Release(pCamera);
}

// --- Linking -----------------------------------------------------------------------------

void OvPortalManager::LinkAreaPortals(OvSgAreaNode* pArea)
{
    OvDefAreaNode* pDef = AreaDefinition(pArea);
    if (!pDef)
        return;
    // For a portal without an owner this call only records pArea as owner. It must precede the
    // pairing loop below, which skips portals that have none.
    for (uint32_t i = 0; i < pDef->GetPortalCount(); ++i)
        LinkPortal(pDef->GetPortal(i), i, pArea);
    OvAreaManager* pAreas = OvAreaManager::Get();
    for (OvSgNode* pNode = pAreas ? pAreas->GetFirstSgNode() : nullptr; pNode; pNode = pNode->m_pNextInstance)
    {
        auto* pOther = dynamic_cast<OvSgAreaNode*>(pNode);
        OvDefAreaNode* pOtherDef = AreaDefinition(pOther);
        for (uint32_t j = 0; pOtherDef && j < pOtherDef->GetPortalCount(); ++j)
        {
            // A portal without an owner belongs to an area that has not linked yet
            // (or was detached): it must not take this area as its owner. Its own
            // area pairs it when it links.
            if (OvAreaPortal* pPortal = pOtherDef->GetPortal(j); pPortal->m_pOwnerArea)
                LinkPortal(pPortal, j, pArea);
        }
    }
}

// Works in two stages over separate calls: the first gives the portal its owner, a later one pairs
// it with a portal of the candidate. uiIndex must be the portal's index in its owner's definition,
// because the partner stores it to find the way back.
void OvPortalManager::LinkPortal(OvAreaPortal* pPortal, uint32_t uiIndex, OvSgNode* pCandidate)
{
    if (!pPortal || !pCandidate)
        return;
    if (!pPortal->m_pOwnerArea)
    {
        pPortal->SetOwnerArea(pCandidate);
        return;
    }
    OvDefAreaNode* pDef = AreaDefinition(pCandidate);
    // A portal keeps its first link; later candidates are ignored.
    if (pPortal->m_pLinkedArea || !pDef || pDef->GetPortalCount() == 0)
        return;

    // Sums are compared because two portals in one doorway may list their corners in different
    // orders. Sums of (4, 4, 0) and (4.02, 4, 0) differ by 0.0004 squared and match; with 4.04 it
    // is 0.0016 and they do not.
    OvVector3 sum;
    for (const OvVector3& corner : pPortal->m_aCorners)
        sum = sum + corner;
    // An unnamed portal links by place only: otherwise every unnamed doorway of a
    // level would pair with the first unnamed one it met.
    const bool bNamed = !pPortal->m_Name.IsEmpty() && pPortal->m_Name != "NoName";
    for (uint32_t k = 0; k < pDef->GetPortalCount(); ++k)
    {
        OvAreaPortal* pOther = pDef->GetPortal(k);
        if (pOther == pPortal)
            continue;
        OvVector3 otherSum;
        for (const OvVector3& corner : pOther->m_aCorners)
            otherSum = otherSum + corner;
        const bool bSamePlace = (otherSum - sum).LengthSquared() < kCoincideSquared;
        if (!bSamePlace && !(bNamed && pPortal->m_Name == pOther->m_Name))
            continue;

        // Both ends are written together, each with the other's area and index, so either side can
        // lead the walk. The first match in index order wins.
        pPortal->m_iPartnerIndex = int32_t(k);
        pPortal->SetLinkedArea(pCandidate);
        pPortal->m_uiLinked = 1;
        pPortal->m_pOwnerArea->m_uiBaseFlags |= OV_AREA_HAS_PORTALS;
        pCandidate->m_uiBaseFlags |= OV_AREA_HAS_PORTALS;
        pOther->SetLinkedArea(pPortal->m_pOwnerArea);
        pOther->m_uiLinked = 1;
        pOther->m_iPartnerIndex = int32_t(uiIndex);
        return;
    }
}

// With the owner cleared, the area's portals count as new: LinkAreaPortals gives them an owner
// again before it pairs them.
void OvPortalManager::DetachArea(OvSgAreaNode* pArea)
{
    OvDefAreaNode* pDef = AreaDefinition(pArea);
    for (uint32_t i = 0; pDef && i < pDef->GetPortalCount(); ++i)
    {
        OvAreaPortal* pPortal = pDef->GetPortal(i);
        pPortal->SetLinkedArea(nullptr);
        pPortal->SetOwnerArea(nullptr);
    }
}

// --- Camera tracking ---------------------------------------------------------------------

void OvPortalManager::TrackCameraArea(OvSgCameraNode* pCamera)
{
    if (!pCamera || (pCamera->m_uiBaseFlags & OV_CAMERA_BASE_NO_AREA_TRACKING))
        return;
    // The blend turns the camera first, because the crossing test uses the turned row 2 for its
    // reach.
    StepLevelBlend(pCamera);
    CrossPortals(pCamera);

    // Read after CrossPortals, which may have moved the camera into another area.
    const OvVector3 position = pCamera->GetWorldMatrix(FrameBufferIndex.load()).GetTranslation();
    if (auto* pArea = dynamic_cast<OvSgAreaNode*>(pCamera->GetCurrentArea()))
    {
        OvVector3 min;
        OvVector3 max;
        AreaBounds(pArea, min, max);
        // Outside its area's box the camera has no area, and the search below picks a new one in
        // the same call.
        if (!BoundsHold(min, max, position))
            pCamera->SetCurrentArea(nullptr);
    }
    else if (pCamera->GetCurrentArea())
    {
        pCamera->SetCurrentArea(nullptr);
    }
    if (!pCamera->GetCurrentArea())
        SearchCameraArea(pCamera);
}

void OvPortalManager::StepLevelBlend(OvSgCameraNode* pCamera)
{
    // Equal times mean idle, which also keeps the division below away from a zero duration.
    if (m_fBlendElapsed == m_fBlendDuration)
        return;
    m_fBlendElapsed = std::min(m_fBlendElapsed + OvSgNode::GetClockDeltaTime(), m_fBlendDuration);
    // Eases out: halfway through, sin(pi / 4) puts the blend at about 0.71, and it reaches 1 at
    // the end.
    const float f = std::sin(m_fBlendElapsed / m_fBlendDuration * kHalfPi);
    const OvQuaternion q0 = QuaternionOfRows(m_aBlendStart);
    OvQuaternion q1 = QuaternionOfRows(m_aBlendTarget);
    // A quaternion and its negative are the same rotation; flipping one makes the blend take the
    // shorter way.
    if (q0.Dot(q1) < 0.0f)
        q1 = -q1;
    OvQuaternion q(q0.x + (q1.x - q0.x) * f, q0.y + (q1.y - q0.y) * f, q0.z + (q1.z - q0.z) * f,
                   q0.w + (q1.w - q0.w) * f);
    // Blending the components shortens the quaternion, so it is scaled back to unit length unless
    // it is nearly zero.
    if (const float fLengthSquared = q.Dot(q); fLengthSquared >= kEpsilonSquared)
    {
        const float fInv = 1.0f / std::sqrt(fLengthSquared);
        q = OvQuaternion(q.x * fInv, q.y * fInv, q.z * fInv, q.w * fInv);
    }
    const OvMatrix44 rotation = q.ToMatrix44();
    OvMatrix44 world = pCamera->GetWorldMatrix(FrameBufferIndex.load());
    const OvMatrix44* pLocal = pCamera->GetLocalMatrixForWrite();
    OvMatrix44 local = pLocal ? *pLocal : world;
    // Only the three rotation rows are replaced; row 3 stays, so the camera can keep moving while
    // it levels.
    for (int r = 0; r < 3; ++r)
    {
        world.SetRow(r, rotation.GetRow(r));
        local.SetRow(r, rotation.GetRow(r));
    }
    PlaceCamera(pCamera, local, world);
    if (m_fBlendElapsed == m_fBlendDuration)
        m_fBlendElapsed = m_fBlendDuration = 0.0f;
}

bool OvPortalManager::CrossPortals(OvSgCameraNode* pCamera)
{
    const bool bOverride = IsOverrideCamera(pCamera);
    OvDefAreaNode* pDef = AreaDefinition(pCamera->GetCurrentArea());
    if (!pDef && !bOverride)
        return false;
    const OvMatrix44 current = pCamera->GetWorldMatrix(FrameBufferIndex.load());
    // The other buffer's matrix gives the start of the move, the current buffer's its end.
    const OvMatrix44& previous = pCamera->GetWorldMatrix(OtherFrameBufferIndex.load());
    // Both ends are shifted forward, so the camera changes sides shortly before its own position
    // reaches the doorway.
    const OvVector3 reach = current.GetRow(2) * kCrossingReach;
    const OvVector3 a = previous.GetTranslation() + reach;
    const OvVector3 b = current.GetTranslation() + reach;
    OvVector3 direction = b - a;
    if (const float fLength = direction.Length(); fLength > kEpsilon)
        direction = direction * (1.0f / fLength);
    if (!(direction.LengthSquared() > 0.0f) && !bOverride)
        return false;

    for (uint32_t i = 0; pDef && i < pDef->GetPortalCount(); ++i)
    {
        OvAreaPortal* pPortal = pDef->GetPortal(i);
        const OvAreaPortal* pPartner = pPortal->m_uiLinked ? pPortal->GetPartner() : nullptr;
        if (!pPartner)
            continue;
        const float fA = PlaneValue(pPortal->m_Plane, a);
        const float fB = PlaneValue(pPortal->m_Plane, b);
        // Both ends on one side: no crossing. An end exactly on the plane counts as a change of
        // side.
        if (Sign(fA) == Sign(fB))
            continue;
        const OvVector3 normal(pPortal->m_Plane.x, pPortal->m_Plane.y, pPortal->m_Plane.z);
        // Distance to the plane along the move: starting 2 in front and heading straight at it,
        // the divisor is 1 and the crossing lies 2 from a. When the move runs along the plane or
        // with its normal, the start point is tested instead.
        const float fDivisor = -direction.Dot(normal);
        const OvVector3 crossing = fDivisor < kEpsilon ? a : a + direction * (fA / fDivisor);
        const OvVector3* c = pPortal->m_aCorners;
        // The quad is tested as two triangles that share the diagonal from corner 0 to corner 2.
        if (!InTriangle(normal, c[0], c[1], c[2], crossing) && !InTriangle(normal, c[0], c[2], c[3], crossing))
            continue;

        OvSgNode* pNewArea = pPortal->m_pLinkedArea;
        const OvMatrix44 mapped = MapMatrixThroughPortal(current, *pPortal, *pPartner);
        pCamera->SetCurrentArea(pNewArea);
        BeginLevelBlend(mapped);
        // The camera jumps to the partner's side at once, and the blend turns it from there in
        // later frames. Only the first portal crossed is handled per call.
        PlaceCamera(pCamera, mapped, mapped);
        return true;
    }
    return false;
}

void OvPortalManager::SearchCameraArea(OvSgCameraNode* pCamera)
{
    const OvVector3 position = pCamera->GetWorldMatrix(FrameBufferIndex.load()).GetTranslation();
    OvSgAreaNode* pChoice = nullptr;
    float fBest = kNoDistance;
    OvAreaManager* pAreas = OvAreaManager::Get();
    for (OvSgNode* pNode = pAreas ? pAreas->GetFirstSgNode() : nullptr; pNode; pNode = pNode->m_pNextInstance)
    {
        auto* pArea = dynamic_cast<OvSgAreaNode*>(pNode);
        if (!pArea)
            continue;
        // Cleared for each area in the search; the walk that follows sets it again for those it
        // reaches.
        pArea->m_uiBaseFlags &= ~OV_AREA_VISIBLE;
        OvDefAreaNode* pDef = pArea->GetAreaDefinition();
        if (!pDef)
        {
            // An area without a definition has no portals to be seen through, so it is shown
            // outright and is no candidate for the camera.
            pArea->m_uiBaseFlags |= OV_AREA_VISIBLE | OV_AREA_SEEN_THROUGH_PORTAL;
            continue;
        }
        OvVector3 min;
        OvVector3 max;
        AreaBounds(pArea, min, max);
        const OvVector3 centre = (min + max) * 0.5f;
        const float fDistance = (position - centre).LengthSquared();
        if (fDistance < fBest)
        {
            fBest = fDistance;
            pChoice = pArea;
        }
        // Containment beats distance: a best value of 0 cannot be undercut by a nearer centre, so
        // only a later area that also holds the point replaces this one. With no area around the
        // point, the nearest centre wins.
        if (BoundsHold(min, max, position))
        {
            fBest = 0.0f;
            pChoice = pArea;
        }
        // The walk cannot reach an area without portals, so it counts as visible.
        if (pDef->GetPortalCount() == 0)
            pArea->m_uiBaseFlags |= OV_AREA_VISIBLE | OV_AREA_SEEN_THROUGH_PORTAL;
    }
    if (pChoice)
        pCamera->SetCurrentArea(pChoice);
}

void OvPortalManager::BeginLevelBlend(const OvMatrix44& matrix)
{
    // Row 0 is the camera's side axis; with next to no y in it the camera is not rolled and needs
    // no levelling.
    if (std::fabs(matrix.m[0][1]) <= 0.001f)
        return;
    for (int r = 0; r < 3; ++r)
        m_aBlendStart[r] = OvVector4(matrix.m[r][0], matrix.m[r][1], matrix.m[r][2], matrix.m[r][3]);
    m_fBlendDuration = OV_PORTAL_BLEND_SECONDS;

    // The target keeps the view direction and puts the up axis back upright.
    const OvVector3 z = matrix.GetRow(2);
    // Crossing the world's up axis with the view direction gives a level side axis: z = (0, 0, 1)
    // gives x = (1, 0, 0) and then y = (0, 1, 0). Looking straight up or down the product is zero,
    // and a fixed axis stands in.
    OvVector3 x = OvVector3(0.0f, 1.0f, 0.0f).Cross(z);
    if (x.LengthSquared() > 0.0f)
        x.Normalise();
    else
        x = OvVector3(1.0f, 0.0f, 0.0f);
    const OvVector3 y = z.Cross(x);

    // Gram-Schmidt over the columns of the 3x3 (rows x, y, z).
    float a[3][3] = {{x.x, x.y, x.z}, {y.x, y.y, y.z}, {z.x, z.y, z.z}};
    auto RowLength = [&a](int r) { return std::sqrt(a[r][0] * a[r][0] + a[r][1] * a[r][1] + a[r][2] * a[r][2]); };
    // A zero row has no direction to correct, so the rows are then used as they stand.
    if (RowLength(0) != 0.0f && RowLength(1) != 0.0f && RowLength(2) != 0.0f)
    {
        for (int c = 0; c < 3; ++c)
        {
            // Takes out of column c its share along the columns already finished, so the result is
            // a pure rotation, as the quaternion conversion in StepLevelBlend needs.
            for (int p = 0; p < c; ++p)
            {
                float fDot = 0.0f;
                for (int r = 0; r < 3; ++r)
                    fDot += a[r][c] * a[r][p];
                for (int r = 0; r < 3; ++r)
                    a[r][c] -= fDot * a[r][p];
            }
            const float fLength = std::sqrt(a[0][c] * a[0][c] + a[1][c] * a[1][c] + a[2][c] * a[2][c]);
            if (fLength > kEpsilon)
                for (int r = 0; r < 3; ++r)
                    a[r][c] /= fLength;
        }
    }
    m_aBlendTarget[0] = OvVector4(a[0][0], a[0][1], a[0][2], 0.0f);
    m_aBlendTarget[1] = OvVector4(a[1][0], a[1][1], a[1][2], 0.0f);
    m_aBlendTarget[2] = OvVector4(a[2][0], a[2][1], a[2][2], matrix.m[2][3]);
}
