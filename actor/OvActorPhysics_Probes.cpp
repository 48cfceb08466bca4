// The actor's ground, wall, drop, ledge and head probes, the frames they build
// around hit triangles, the ledge speed limit and the probe drawing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "actor/OvActorDebugDrawSink.h"
#include "actor/OvActorPhysics.h"
#include "actor/OvActorSurface.h"
#include "actor/OvDefActorNode.h"
#include "actor/OvNavNeighbours.h"
#include "actor/OvResNavMesh.h"
#include "actor/OvSgActorNode.h"
#include "actor/OvSgActorRigidBodyNode.h"
#include "anim/OvCutSceneSupport.h"
#include "core/OvSgTransformNode.h"
#include "physics/OvCollisionRay.h"
#include "physics/OvNavMeshBodyNode.h"
#include "physics/OvPhysicsDebugDrawSink.h"
#include "physics/OvPhysicsManager.h"
#include "physics/OvSgBodyInstanceNode.h"
#include "render/OvEntityStandIns.h"
#include "render/OvSgEntityNode.h"

namespace
{
// The square of a length of about 1.2e-7. Shorter vectors are treated as zero, which keeps
// Normalise away from a division by almost nothing.
constexpr float kSafeLengthSquared = 1.4210855e-14f;
// Serves as the diagonal component of the compass directions and as the limit for angle tests on
// dot products of unit vectors.
constexpr float kCos45 = 0.7071067f;
const OvVector3 kUp(0.0f, 1.0f, 0.0f);

// The head ray's eight directions, one per frame.
const OvVector3 kCompass[8] = {{0.0f, 0.0f, 1.0f},   {kCos45, 0.0f, kCos45},   {1.0f, 0.0f, 0.0f},
                               {kCos45, 0.0f, -kCos45}, {0.0f, 0.0f, -1.0f}, {-kCos45, 0.0f, -kCos45},
                               {-1.0f, 0.0f, 0.0f},  {-kCos45, 0.0f, kCos45}};

bool IsActEnding()
{
    OvCutSceneGameState* pState = OvCutSceneGameState::Get();
    return pState && pState->IsActEnding();
}

OvVector3 Normal(const OvCollMeshTriangle& rTriangle)
{
    const OvVector3& n = *rTriangle.GetNormal();
    return OvVector3(n.x, n.y, n.z);
}

void VerticalSpan(const OvCollMeshTriangle& rTriangle, float& rfMin, float& rfMax)
{
    // The bounds start the wrong way round so that the first vertex replaces both; this holds for
    // heights within a million units of zero.
    rfMin = 1e6f;
    rfMax = -1e6f;
    for (uint32_t i = 0; i < 3; ++i)
    {
        const float y = rTriangle.GetVertex(i).y;
        rfMin = std::min(rfMin, y);
        rfMax = std::max(rfMax, y);
    }
}

// The body instance that carries a hit object: from the scene node its body
// follows, up the tree, or a body instance child of that node holding the body.
OvSgBodyInstanceNode* FindBodyInstance(OvCollisionObject* pObject)
{
    OvSgBodyNode* pBody = pObject ? pObject->GetBodyNode() : nullptr;
    OvSgTransformNode* pLinked = pBody ? pBody->GetLinkedNode() : nullptr;
    for (OvSgNode* pNode = pLinked; pNode; pNode = pNode->GetParent())
        if (auto* pInstance = dynamic_cast<OvSgBodyInstanceNode*>(pNode))
            return pInstance;
    // An ancestor is accepted as it is, but a child must list the body among its own, because
    // several instances can hang under the same node.
    for (OvSgNode* pChild = pLinked ? pLinked->GetFirstChild() : nullptr; pChild; pChild = pChild->GetNextSibling())
    {
        auto* pInstance = dynamic_cast<OvSgBodyInstanceNode*>(pChild);
        if (!pInstance)
            continue;
        const OvPhysicsArray<OvSgBodyNode>& rBodies = pInstance->GetBodies();
        for (uint32_t i = 0; i < rBodies.GetCount(); ++i)
            if (rBodies[i] == pBody)
                return pInstance;
    }
    return nullptr;
}

// A wall or ledge frame from its ray: emptied without a triangle or on the
// ground's triangle, copied when the triangle is the one before, else set and,
// for a surface of the mask, built.
void UpdateFaceFrame(OvActorLedgeFrame& rFrame, const OvActorLedgeFrame& rPrevious, const OvActorProbeRay* pRay,
                     const OvCollMeshTriangle* pGroundTriangle, uint32_t uiMask)
{
    const OvCollMeshTriangle* pTriangle = pRay && pRay->HasHit() ? pRay->HitTriangle() : nullptr;
    uint32_t uiFlags = 0;
    if (!pTriangle || pTriangle == pGroundTriangle || !OvActorSurfaceWords(pTriangle, nullptr, &uiFlags))
    {
        rFrame = OvActorLedgeFrame();
        return;
    }
    // While the ray stays on one triangle the earlier frame is carried over, which saves the body
    // search and the build.
    if (pTriangle == rPrevious.m_pTriangle)
    {
        rFrame = rPrevious;
        return;
    }
    rFrame = OvActorLedgeFrame();
    rFrame.m_pTriangle = pTriangle;
    // The owner has to be set before Build, which multiplies the frame by the owner's world
    // matrix. A surface outside the mask still records its triangle and owner, so the next update
    // can recognise it.
    rFrame.m_pOwner = FindBodyInstance(pRay->HitObject());
    if (uiFlags & uiMask)
        rFrame.Build();
}

// Plain functions with float parameters, because PerAxis takes a function pointer and std::min and
// std::max are templates on references.
float MinPerAxis(float a, float b) { return std::min(a, b); }
float MaxPerAxis(float a, float b) { return std::max(a, b); }

OvVector3 PerAxis(const OvVector3& a, const OvVector3& b, float (*pfn)(float, float))
{
    return OvVector3(pfn(a.x, b.x), pfn(a.y, b.y), pfn(a.z, b.z));
}

// The last part of a collision object's name (after its last '|').
const char* ObjectLeafName(const OvCollisionObject* pObject)
{
    // The fallback when none of the three sources gives a name. The object itself must not be
    // null, since its body node is asked for below; the drawing code checks that before calling.
    const char* pcName = "NoName";
    if (const auto* pNav = dynamic_cast<const OvNavMeshBodyNode*>(pObject))
        pcName = pNav->GetName();
    else if (const auto* pActorBody = dynamic_cast<const OvSgActorRigidBodyNode*>(pObject))
        pcName = pActorBody->GetName();
    else if (const OvSgBodyNode* pBody = pObject->GetBodyNode(); pBody && pBody->GetLinkedNode() &&
                                                                   pBody->GetLinkedNode()->GetName())
        pcName = pBody->GetLinkedNode()->GetName();
    // For example, "room|props|crate" gives "crate", and a name without a bar is returned whole.
    const char* pcBar = std::strrchr(pcName, '|');
    return pcBar ? pcBar + 1 : pcName;
}
}  // namespace

// --- Ray records -------------------------------------------------------------------------------

OvActorProbeRay::~OvActorProbeRay()
{
    delete m_pRay;
}

// Resets the points but not the hit flags. Callers clear a record just before casting it, and Cast
// still needs the old m_bHit to fill m_bPrevHit.
void OvActorProbeRay::Clear()
{
    m_vStart = m_vEnd = OvVector3();
    m_bStartSet = m_bEndSet = 0;
}

void OvActorProbeRay::SetPoints(const OvVector3& start, const OvVector3& end)
{
    m_vStart = start;
    m_vEnd = end;
    m_vStart.w = m_vEnd.w = 0.0f;
    m_bStartSet = m_bEndSet = 1;
}

void OvActorProbeRay::Cast()
{
    if (!IsSet())
        return;
    // The old hit has to be saved before the cast overwrites it; a footstep is recognised by a hit
    // now with none before.
    m_bPrevHit = m_bHit;
    // The ray takes a start and an offset, not an end point, so a hit fraction runs from 0 at
    // m_vStart to 1 at m_vEnd. The callers turn it into a distance by multiplying by the ray's
    // length.
    const OvVector3 delta = m_vEnd - m_vStart;
    m_bHit = m_pRay && m_pRay->Cast(&m_vStart, &delta, m_uiCollisionMask, nullptr, 0, 0xFFFFFFFFu) ? 1u : 0u;
}

// fNoHit is what the caller wants to see for a missing ray or a miss, so its formula still gives a
// usable number.
float OvActorProbeRay::HitFraction(float fNoHit) const
{
    return m_pRay && m_pRay->GetResult().HasHit() ? m_pRay->GetResult().m_fFraction : fNoHit;
}

OvCollisionObject* OvActorProbeRay::HitObject() const
{
    return m_pRay ? m_pRay->GetResult().m_pHitObject : nullptr;
}

// Gives whatever the last result holds, without testing for a hit itself; the callers here test
// for the hit first.
OvCollMeshTriangle* OvActorProbeRay::HitTriangle() const
{
    return m_pRay ? m_pRay->GetResult().m_pHitTriangle : nullptr;
}

// --- Casting --------------------------------------------------------------------------------------

void OvActorPhysics::CreateRays()
{
    OvPhysicsManager* pPhysics = OvPhysicsManager::GetCurrent();
    // The records are added in probe order, so a record's position in m_Rays is its probe index.
    // Without a physics manager they are still made, but not attached to a world.
    for (uint32_t i = 0; i < OV_PROBE_COUNT; ++i)
    {
        auto pRecord = std::make_unique<OvActorProbeRay>();
        pRecord->m_pRay = OvCollisionRay::Create();
        if (pPhysics)
            OvSAPObject::AttachToWorld(pRecord->m_pRay, &pPhysics->GetWorld(), 1);
        m_Rays.push_back(std::move(pRecord));
    }
}

// Casts a ray two units long, from one above the feet to one below. UpdateProbeResults relies on
// that length and centre when it turns the fraction into a height, so the two must change
// together.
void OvActorPhysics::CastGroundRay(const OvVector3& position)
{
    OvActorProbeRay* pRecord = GetRay(OV_PROBE_GROUND);
    if (!pRecord || !m_pOwner || !m_pOwner->GetTransformNode())
        return;
    const OvDefActorNode* pDef = m_pOwner->GetActorDefinition();
    const OvVector3 feet = position - OvVector3(0.0f, pDef ? pDef->StickToGroundOffset : 0.0f, 0.0f);
    pRecord->Clear();
    pRecord->SetPoints(feet + kUp, feet - kUp);
    pRecord->Cast();
}

// Casts the wall, drop, ledge and head rays for this update, creating the whole set on first use.
// The ground ray is cast separately by CastGroundRay. UpdateProbeResults reads the fractions
// afterwards and repeats the lengths used here, so a changed length must be changed there too.
void OvActorPhysics::CastProbeRays()
{
    if (m_Rays.empty())
        CreateRays();
    OvSgTransformNode* pTransform = m_pOwner ? m_pOwner->GetTransformNode() : nullptr;
    if (!pTransform)
        return;
    const OvDefActorNode* pDef = m_pOwner->GetActorDefinition();
    // An actor that does not stick to the floor is probed only while its collision response is
    // fully on: both switches, a definition that enables it, and no cut scene.
    const bool bResponding = PhysicsCollision && PhysicsResponse && !m_pOwner->InCutscene && pDef &&
                             pDef->m_Physics.MasterPhysicsCollisionEnabled;
    if (!m_pOwner->StickToFloor && !bResponding)
        return;
    const OvMatrix44& world = pTransform->WorldMatrix();
    const OvVector3 p = world.GetTranslation();
    const OvVector3 u = world.GetRow(1);
    const OvVector3 forward = world.GetRow(2);
    OvVector3 d = forward;
    OvVector3 last = m_pOwner->m_vLastDelta;
    last.w = 0.0f;
    // The probes look along the last movement when it lies within 45 degrees of the facing
    // direction. A sidestep has a dot product near 0, so it keeps the forward direction, as does
    // an actor that has hardly moved.
    if (last.LengthSquared() >= kSafeLengthSquared)
    {
        last.Normalise();
        if (last.Dot(forward) > kCos45)
            d = last;
    }

    // Uses the record without a null check, which holds because CreateRays has filled every probe
    // index by now.
    auto cast = [this](uint32_t uiIndex, const OvVector3& start, const OvVector3& end) {
        OvActorProbeRay* pRecord = GetRay(uiIndex);
        pRecord->Clear();
        pRecord->SetPoints(start, end);
        pRecord->Cast();
    };
    const OvVector3 wallStart = p + u * 0.225f;
    cast(OV_PROBE_WALL, wallStart, wallStart + d * 2.0f);
    // The drop rays are vertical and eight units long, centred on the actor's height, one and two
    // units ahead. A fraction of 0.5 therefore means ground level with the actor.
    cast(OV_PROBE_DROP, p + d + u * 4.0f, p + d - u * 4.0f);
    cast(OV_PROBE_DROP_FAR, p + d * 2.0f + u * 4.0f, p + d * 2.0f - u * 4.0f);
    OvActorProbeRay* pLedge = GetRay(OV_PROBE_LEDGE);
    // Cleared even if no ledge ray follows, so points from an earlier update do not stay set.
    pLedge->Clear();
    // The far drop ray must be cast before this test. A fraction of 0.6 gives 8 * 0.6 - 4 = 0.8
    // below, so the ledge ray is cast; 0.55 gives 0.4 and it is not.
    const OvActorProbeRay* pFar = GetRay(OV_PROBE_DROP_FAR);
    // Only past a drop: the ground two metres ahead more than 0.55 m below.
    if (pFar->HasHit() && 8.0f * pFar->HitFraction(0.0f) - 4.0f > 0.55f)
    {
        // The ray runs back towards the actor, slightly below its origin, so it meets the face of
        // the drop from the open side. Its fraction counts from the far end, which is why the
        // distance is later taken from 1 minus the fraction.
        const OvVector3 below = p - u * 0.05f;
        cast(OV_PROBE_LEDGE, below + d * 2.0f, below);
    }
    const OvVector3 headStart = p + u * 1.75f;
    // The directions are fixed in the world and do not turn with the actor. The clock frame picks
    // one, so a full circle takes eight frames.
    cast(OV_PROBE_HEAD, headStart, headStart + kCompass[OvEntityClockFrame() % 8] * 2.0f);
}

// --- Results ------------------------------------------------------------------------------------

void OvActorPhysics::ClearProbes()
{
    // Both sets are emptied; a remaining previous set would let the next update copy a frame from
    // before the act ended.
    m_Results = OvActorProbeResults();
    m_PrevResults = OvActorProbeResults();
}

// Turns the last casts into distances, heights and surface frames. It has to run after the casts
// of the same update.
void OvActorPhysics::UpdateProbeResults()
{
    if (IsActEnding())
    {
        ClearProbes();
        return;
    }
    // Saved before the reset, because the floor, wall and drop frames below are copied from the
    // previous set when their triangle has not changed.
    m_PrevResults = m_Results;
    m_Results = OvActorProbeResults();
    OvActorProbeResults& r = m_Results;
    const OvActorProbeResults& prev = m_PrevResults;
    if (m_Rays.size() < OV_PROBE_COUNT)
        return;

    // Ground.
    const OvActorProbeRay& rGround = *GetRay(OV_PROBE_GROUND);
    const OvCollMeshTriangle* pGroundTriangle = nullptr;
    if (rGround.HasHit())
    {
        // Positive means below the feet: the ray starts one unit above, so a fraction of 0.5 gives
        // 0 and 0.75 gives 0.5 below. A cast that hits nothing is given 1, the lower end of the
        // ray.
        r.m_fGroundHeight = 2.0f * rGround.HitFraction(0.0f) - 1.0f;
        r.m_pFloorObject = rGround.HitObject();
        r.m_vGroundNormal = rGround.m_pRay->GetResult().m_vHitNormal;
        r.m_vGroundNormal.w = 0.0f;
        pGroundTriangle = rGround.HitTriangle();
    }
    else if (rGround.IsSet())
    {
        r.m_fGroundHeight = 1.0f;
    }
    uint32_t uiGroundFlags = 0;
    if (pGroundTriangle && pGroundTriangle == prev.m_FloorRegion.m_pTriangle)
    {
        r.m_FloorRegion = prev.m_FloorRegion;
    }
    else if (pGroundTriangle && OvActorSurfaceWords(pGroundTriangle, nullptr, &uiGroundFlags))
    {
        // The triangle is recorded even if its surface asks for no frame, so that the next update
        // recognises it and skips this branch.
        r.m_FloorRegion.m_pTriangle = pGroundTriangle;
        if (uiGroundFlags & OV_SURFACE_GROUND_FRAME)
        {
            r.m_FloorRegion.Build();
            OvVector3 centroid;
            // The search for neighbouring faces measures from the middle of the floor triangle,
            // not from the actor's position.
            pGroundTriangle->GetCentroid(centroid);
            centroid.w = 0.0f;
            r.m_FloorRegion.FindFaceVertices(centroid);
            const OvCollMeshTriangle* pDrop = r.m_FloorRegion.m_pDropTriangle;
            float fLow = 0.0f, fHigh = 0.0f;
            if (pDrop)
                VerticalSpan(*pDrop, fLow, fHigh);
            if (pDrop && fHigh - fLow > 1.1f)
            {
                const OvVector3 n = Normal(*pDrop);
                // The plane's offset, from a point known to lie on it. With normal (1, 0, 0) and a
                // vertex at x = 3, w is -3, and an actor at x = 1 is |1 - 3| = 2 away.
                const float w = -n.Dot(pDrop->GetVertex(0));
                r.m_fLedgeFaceDistance = std::fabs(n.Dot(m_pOwner->GetModelWorldMatrix().GetTranslation()) + w);
            }
        }
    }

    // Drops ahead.
    const OvActorProbeRay& rDrop = *GetRay(OV_PROBE_DROP);
    // Here positive means above the actor, the opposite of m_fGroundHeight: a fraction of 0.25
    // gives 2 up and 0.75 gives 2 down.
    if (rDrop.HasHit())
        r.m_fGroundAhead = 4.0f - 8.0f * rDrop.HitFraction(0.0f);
    const OvActorProbeRay& rFar = *GetRay(OV_PROBE_DROP_FAR);
    if (!rFar.IsSet())
        r.m_fGroundFurtherAhead = r.m_fGroundAhead;
    else if (rFar.HasHit())
        r.m_fGroundFurtherAhead = 4.0f - 8.0f * rFar.HitFraction(0.0f);

    // On a known floor triangle this is 0 when level, 0.5 on a 60 degree slope and 1 when
    // vertical; the max keeps a normal that points down at 1.
    r.m_fSteepness = r.m_FloorRegion.m_pTriangle
                         ? 1.0f - std::max(Normal(*r.m_FloorRegion.m_pTriangle).Dot(kUp), 0.0f)
                         : r.m_fGroundHeight - r.m_fGroundAhead;

    // Wall.
    const OvActorProbeRay& rWall = *GetRay(OV_PROBE_WALL);
    if (rWall.HasHit())
    {
        r.m_bWallHit = 1;
        r.m_fWallDistance = 2.0f * rWall.HitFraction(0.0f);
        r.m_pWallObject = rWall.HitObject();
    }
    UpdateFaceFrame(r.m_WallRegion, prev.m_WallRegion, &rWall, pGroundTriangle, OV_SURFACE_LEDGE_FRAME);

    // With no ground found ahead there is no height to compare, so a hit on the wall ray decides
    // instead.
    if (r.m_fGroundAhead == OV_ACTOR_PROBE_NONE)
        r.m_bGroundAheadTooHigh = r.m_bWallHit;
    else
        r.m_bGroundAheadTooHigh = r.m_fGroundAhead > 1.1f ? 1u : 0u;

    // Head-height proximity over the last eight directions.
    const OvActorProbeRay& rHead = *GetRay(OV_PROBE_HEAD);
    float v = OV_ACTOR_PROBE_NONE;
    if (rHead.HasHit() && (OvActorSurfaceFlags(rHead.HitTriangle()) & OV_SURFACE_PROXIMITY))
        v = 2.0f * rHead.HitFraction(0.0f);
    // A ring of eight readings, one slot per update, with a miss stored too. An obstacle seen once
    // at 1.2 keeps the minimum at 1.2 or less until its slot is written again eight updates later.
    m_afProximity[m_uiProximityIndex] = v;
    m_uiProximityIndex = (m_uiProximityIndex + 1) % 8;
    for (float f : m_afProximity)
        if (f < OV_ACTOR_PROBE_NONE)
            r.m_fProximity = std::min(r.m_fProximity, f);

    // Ledge.
    const OvActorProbeRay& rLedge = *GetRay(OV_PROBE_LEDGE);
    if (rLedge.HasHit())
    {
        // Measured from the actor's end of the ray: a fraction of 0.7 from the far end leaves 2 *
        // 0.3 = 0.6.
        r.m_fLedgeDistance = 2.0f * (1.0f - rLedge.HitFraction(1.0f));
        r.m_pLedgeObject = rLedge.HitObject();
    }
    UpdateFaceFrame(r.m_DropRegion, prev.m_DropRegion, &rLedge, pGroundTriangle, OV_SURFACE_LEDGE_FRAME);
}

// Slows the actor as it nears an edge, using the distances from UpdateProbeResults. It acts
// through the actor's speed fields; the return value is 0 on every path.
uint32_t OvActorPhysics::LimitSpeedAtLedge()
{
    OvSgActorNode* pActor = m_pOwner;
    if (!pActor || !pActor->StopAtLedge || !(pActor->CurrentSpeedMps > 0.0f))
        return 0;
    float g = std::min(m_Results.m_fLedgeDistance, m_Results.m_fLedgeFaceDistance);
    if (g == OV_ACTOR_PROBE_NONE)
        return 0;
    // From here on the distance counts from the rim of the body instead of its centre, and can be
    // negative.
    g -= m_fRadius;
    if (pActor->TargetSpeedMps > 0.0f && g < 0.25f)
    {
        // Right at the edge of a real drop: stop now.
        if (m_Results.m_fGroundAhead < -1.1f)
        {
            pActor->CurrentSpeedMps = std::min(g, pActor->CurrentSpeedMps);
            pActor->m_fSpeedRate = 0.0f;
        }
        return 0;
    }
    if (g >= 1.75f)
        return 0;
    // Between 0.25 and 1.75 the target speed falls with the distance, but not below 1 unless it
    // was lower already. With a maximum of 4, a distance of 0.5 allows 2, and 0.25 allows 1. The
    // outer min means this line cannot raise the target.
    pActor->TargetSpeedMps = std::min(std::max(g * pActor->MaxSpeedMps, 1.0f), pActor->TargetSpeedMps);
    return 0;
}

// --- Frames ----------------------------------------------------------------------------------------

void OvActorLedgeFrame::Build()
{
    // Builds a frame lying on the triangle, with z along its normal, its origin at the middle of
    // the bounding box and m_vExtents as the full size of that box.
    if (!m_pTriangle)
        return;
    const OvVector3 n = Normal(*m_pTriangle);
    // On a steep face x is horizontal, from up and the normal. That product shrinks to nothing as
    // the normal nears vertical, so flatter faces use the world z axis instead.
    const OvVector3 x = std::fabs(n.Dot(kUp)) < kCos45 ? kUp.Cross(n) : n.Cross(OvVector3(0.0f, 0.0f, 1.0f));
    const OvVector3 y = n.Cross(x);
    OvMatrix44 frame(x, y, n, m_pTriangle->GetVertex(0));
    frame.m[3][3] = 1.0f;
    OvMatrix44 inverse;
    OvSgTransformNode::AffineInverse(frame, inverse);
    // The box is measured in the frame's own axes. Corners at (0, 0), (2, 0) and (0, 1) give a
    // size of 2 by 1 and a centre of (1, 0.5); z stays near 0, since the corners lie in the plane.
    OvVector3 low(1e6f, 1e6f, 1e6f), high(-1e6f, -1e6f, -1e6f);
    for (uint32_t i = 0; i < 3; ++i)
    {
        const OvVector3 v = TransformPoint(m_pTriangle->GetVertex(i), inverse);
        low = PerAxis(low, v, MinPerAxis);
        high = PerAxis(high, v, MaxPerAxis);
    }
    const OvVector3 size = high - low;
    m_vExtents = OvVector3(std::fabs(size.x), std::fabs(size.y), std::fabs(size.z));
    // The centre is found in frame space, so it must be carried back through the frame while its
    // origin is still vertex 0.
    frame.SetTranslation(TransformPoint((low + high) * 0.5f, frame));
    if (m_pOwner)
        frame = frame * m_pOwner->WorldMatrix();
    m_Frame = frame;
    // Inverted again, because the first inverse belongs to the frame before it was centred and
    // moved by its owner.
    OvSgTransformNode::AffineInverse(m_Frame, m_Inverse);
}

// Looks through the neighbours of the triangle, and their neighbours, for steep faces, and keeps
// the nearest vertex of those centred below the point and of those centred above it. The results
// stay at their reset values if the triangle does not belong to a navigation mesh.
void OvActorLedgeFrame::FindFaceVertices(const OvVector3& point)
{
    m_fDropDistance = m_fRiseDistance = OV_ACTOR_PROBE_NONE;
    m_vDropVertex = m_vRiseVertex = OvVector3();
    m_pDropTriangle = m_pRiseTriangle = nullptr;
    const auto* pMesh = m_pTriangle ? dynamic_cast<const OvResNavMesh*>(m_pTriangle->m_pOwner) : nullptr;
    const NavPolygon* pPolygons = pMesh ? pMesh->GetPolygons() : nullptr;
    if (!pPolygons)
        return;
    const int32_t iStart = int32_t(m_pTriangle->m_uiOwnIndex);
    const int32_t iCount = int32_t(pMesh->GetPolygonCount());

    auto visit = [&](int32_t iTriangle) {
        const OvCollMeshTriangle& t = *pMesh->GetTriangle(uint32_t(iTriangle));
        float fLow = 0.0f, fHigh = 0.0f;
        VerticalSpan(t, fLow, fHigh);
        // Skips faces that span 0.25 or less in height, and faces within 45 degrees of level that
        // point up.
        if (!(fHigh - fLow > 0.25f) || Normal(t).Dot(kUp) > kCos45)
            return;
        OvVector3 c;
        t.GetCentroid(c);
        const float dy = c.y - point.y;
        // The pointer selects which of the two searches this face competes in. A face centred
        // within 0.001 of the point's height belongs to neither.
        float* pfBest = dy < -0.001f ? &m_fDropDistance : (dy > 0.001f ? &m_fRiseDistance : nullptr);
        if (!pfBest)
            return;
        const bool bDrop = pfBest == &m_fDropDistance;
        for (uint32_t i = 0; i < 3; ++i)
        {
            const OvVector3 v = t.GetVertex(i);
            const OvVector3 to = v - point;
            const float fDistance = to.LengthSquared() < kSafeLengthSquared ? 0.0f : to.Length();
            if (fDistance < *pfBest)
            {
                *pfBest = fDistance;
                (bDrop ? m_vDropVertex : m_vRiseVertex) = v;
                (bDrop ? m_pDropTriangle : m_pRiseTriangle) = &t;
            }
        }
    };
    // The index is checked before it is used on the polygon table. A face reached through two
    // neighbours is visited twice, without effect, because a vertex must be strictly nearer to
    // replace the best one.
    for (int32_t iFirst : pPolygons[iStart].m_aiNeighbour)
    {
        if (iFirst < 0 || iFirst >= iCount)
            continue;
        visit(iFirst);
        for (int32_t iSecond : pPolygons[iFirst].m_aiNeighbour)
            if (iSecond >= 0 && iSecond < iCount && iSecond != iStart)
                visit(iSecond);
    }
}

// --- Drawing ------------------------------------------------------------------------------------------

void OvActorLedgeFrame::DrawDebug() const
{
    if (!m_pTriangle)
        return;
    const uint32_t uiFlags = OvActorSurfaceFlags(m_pTriangle);
    uint32_t uiColour = 0xFFFFFFFFu;
    static const struct
    {
        uint32_t uiBit;
        uint32_t uiColour;
    } s_aColours[] = {{0x100u, 0xFFFF0000u}, {0x80u, 0xFF00FF00u},   {0x8000u, 0xFF0000FFu},
                      {0x400u, 0xFFFFFF00u}, {0x800u, 0xFFFF00FFu}, {0x200u, 0xFF00FFFFu}};
    // There is no break, so the last matching entry wins: a surface with both 0x100 and 0x200 gets
    // the colour of 0x200.
    for (const auto& c : s_aColours)
        if (uiFlags & c.uiBit)
            uiColour = c.uiColour;

    if (OvPhysicsDebugDrawSink* pDraw = OvGetPhysicsDebugDraw())
    {
        auto marker = [&](float fDistance, const OvVector3& v, uint32_t uiMarkerColour) {
            if (fDistance == OV_ACTOR_PROBE_NONE)
                return;
            OvMatrix44 at;
            at.SetTranslation(v);
            at.m[3][3] = 1.0f;
            pDraw->DrawSphere(uiMarkerColour, at, 0.5f, 8);
        };
        marker(m_fDropDistance, m_vDropVertex, 0xFFFF8000u);
        marker(m_fRiseDistance, m_vRiseVertex, 0xFF80FF00u);
    }
    const OvVector3 a = m_pTriangle->GetVertex(0), b = m_pTriangle->GetVertex(1), c = m_pTriangle->GetVertex(2);
    OvActorDrawLine(uiColour, a, b);
    OvActorDrawLine(uiColour, b, c);
    OvActorDrawLine(uiColour, c, a);
    // Zero extents mean there is no box to show, so the drawing ends with the triangle's outline.
    if (m_vExtents.x == 0.0f && m_vExtents.y == 0.0f && m_vExtents.z == 0.0f)
        return;
    const OvVector3 origin = m_Frame.GetTranslation();
    const OvVector3 halfX = m_Frame.GetRow(0) * (0.5f * m_vExtents.x);
    const OvVector3 halfY = m_Frame.GetRow(1) * (0.5f * m_vExtents.y);
    OvActorDrawLine(uiColour, origin - halfX, origin + halfX);
    OvActorDrawLine(uiColour, origin - halfY, origin + halfY);
    // The corners go round the rectangle in order, and the modulo below joins the last one to the
    // first.
    const OvVector3 corners[4] = {origin - halfX - halfY, origin + halfX - halfY, origin + halfX + halfY,
                                  origin - halfX + halfY};
    for (uint32_t i = 0; i < 4; ++i)
        OvActorDrawLine(uiColour, corners[i], corners[(i + 1) % 4]);
    if (OvActorDebugDrawSink* pDraw = OvGetActorDebugDraw())
        pDraw->DrawCross(uiColour, origin, 0.1f);
}

void OvActorPhysics::DrawProbeDebug()
{
    for (const auto& pRecord : m_Rays)
    {
        if (!pRecord->IsSet())
            continue;
        const OvVector3 hit = pRecord->m_pRay ? pRecord->m_pRay->GetResult().m_vHitPoint : pRecord->m_vEnd;
        if (pRecord->m_bHit || pRecord->m_bPrevHit)
        {
            // The part up to the hit point takes one colour for a hit in the latest cast and
            // another for a hit only in the cast before; the rest of the ray keeps the colour of a
            // miss.
            OvActorDrawLine(pRecord->m_bHit ? 0xFFFF0000u : 0xFFFF8000u, pRecord->m_vStart, hit);
            OvActorDrawLine(0xFF00FF00u, hit, pRecord->m_vEnd);
        }
        else
        {
            OvActorDrawLine(0xFF00FF00u, pRecord->m_vStart, pRecord->m_vEnd);
        }
    }
    if (!m_pOwner)
        return;
    if (m_pOwner->Current_ActorType == 0)
    {
        const OvActorProbeResults& r = m_Results;
        // Two ways to print a missing value: -1 for distances, which are otherwise not negative,
        // and 0 for drops, where negative numbers are real readings.
        auto distance = [](float f) { return f == OV_ACTOR_PROBE_NONE ? -1.0f : f; };
        auto drop = [](float f) { return f == OV_ACTOR_PROBE_NONE ? 0.0f : f; };
        char acLine[256];
        std::snprintf(acLine, sizeof(acLine), "H: %2.2f HA: %2.2f G:%2.2f", r.m_fGroundHeight, drop(r.m_fGroundAhead),
                      r.m_fSteepness);
        OvDrawDebugScreenText(m_pOwner->m_fFallTime != 0.0f ? 0xFFFF0000u : 0xFFFFFFFFu, 500.0f, 16.0f, acLine);
        std::snprintf(acLine, sizeof(acLine), "Dist Wall:%2.2f Drp:%2.2f DrpAhd %2.2f Dist Ledge:%2.2f",
                      distance(r.m_fWallDistance), drop(r.m_fGroundAhead), drop(r.m_fGroundFurtherAhead),
                      distance(r.m_fLedgeDistance));
        OvDrawDebugScreenText(0xFFFFFFFFu, 500.0f, 32.0f, acLine);
        auto objectLine = [&](const char* pcLabel, const OvCollisionObject* pObject, float fY) {
            // Prints the low 32 bits of the address, enough to tell objects apart on screen. A
            // null object prints "-" and does not reach ObjectLeafName.
            std::snprintf(acLine, sizeof(acLine), "CollObj %s 0x%8x %s", pcLabel,
                          uint32_t(reinterpret_cast<uintptr_t>(pObject)), pObject ? ObjectLeafName(pObject) : "-");
            OvDrawDebugScreenText(0xFFFFFFFFu, 500.0f, fY, acLine);
        };
        objectLine("Floor", r.m_pFloorObject, 48.0f);
        objectLine("Fwd", r.m_pWallObject, 64.0f);
        std::snprintf(acLine, sizeof(acLine), "Proximity %f", distance(r.m_fProximity));
        OvDrawDebugScreenText(0xFFFFFFFFu, 500.0f, 80.0f, acLine);
    }
    if (OvNavDebugDrawSink* pDraw = OvGetNavDebugDraw())
        pDraw->DrawCircle(m_pOwner->GetModelWorldMatrix().GetTranslation(), m_fRadius, 0xFFFFFF00u, 16, 2);
}
