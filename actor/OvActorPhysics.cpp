// The actor's collision body and its physics frame (the push-out).
#include "actor/OvActorPhysics.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "actor/OvActorSurface.h"
#include "actor/OvDefActorNode.h"
#include "actor/OvSgActorNode.h"
#include "actor/OvSgActorRigidBodyNode.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvSgTransformNode.h"
#include "physics/OvCollMeshTriangle.h"
#include "physics/OvCollObject_Mesh.h"
#include "physics/OvCollShapeCylinder.h"
#include "physics/OvCollShapeMesh.h"
#include "physics/OvCollisionRay.h"
#include "physics/OvDefCollisionNode.h"
#include "physics/OvNavMeshBodyNode.h"
#include "physics/OvPersistentManifold.h"
#include "physics/OvPhysicsHandler.h"
#include "physics/OvPhysicsManager.h"

namespace
{
// This is the square of kSafeLength, so the squared test and the length test in CollectContacts
// draw the line at the same length.
constexpr float kSafeLengthSquared = 1.4210855e-14f;
constexpr float kSafeLength = 1.1920929e-7f;
constexpr uint32_t kDebugPhysicsBit = 1u << 6;
// Collision meshes whose contacts push actors.
constexpr uint32_t kPushMeshFlag = 0x20000u;
// The shape group that marks actor bodies.
constexpr uint32_t kActorShapeGroup = 2;
constexpr uint32_t kResponseBits = OV_CONTACT_RESPONSE_A | OV_CONTACT_RESPONSE_B;

// Clears both response bits on each point but leaves the points in the manifold, so the contact is
// still recorded while neither side is asked to respond to it.
void ClearResponse(OvContactManifold& rManifold)
{
    for (uint32_t i = 0; i < rManifold.m_uiPointCount; ++i)
        rManifold.m_aPoints[i].m_uiFlags &= ~kResponseBits;
}

// The fraction of the penetration an actor takes from another actor, by the two
// ActorCollisionResponseType values (HARD 1, SOFT 2).
float ActorPushFactor(uint32_t uiThis, uint32_t uiOther)
{
    // Type 0 never gets here, because CollectContacts drops such pairs first. For a penetration of
    // 0.2 m, two HARD actors take 0.2 m each, two SOFT ones 0.025 m, and a mixed pair 0.1 m.
    if (uiThis == 1 && uiOther == 1)
        return 1.0f;
    if (uiThis == 2 && uiOther == 2)
        return 0.125f;
    return 0.5f;
}

// The six colours of the body's debug view by frame parity and sub-step.
constexpr OvRGBA kSubStepColours[6] = {{255, 0, 0, 255},   {255, 128, 0, 255}, {255, 255, 0, 255},
                                       {0, 255, 0, 255},   {0, 128, 255, 255}, {192, 0, 255, 255}};
}  // namespace

OvActorPhysics::OvActorPhysics(OvSgActorNode* pOwner) : m_pOwner(pOwner) {}

OvActorPhysics::~OvActorPhysics()
{
    // The owner is going: its transform node and definition are not read, and
    // a body about to be deleted needs no placing.
    DeleteBody(false);
    m_Contacts.clear();
    m_Rays.clear();
}

// A true result also guarantees an owner and a definition, so the frame methods that test it first
// use m_pOwner without a null check of their own.
bool OvActorPhysics::IsCollisionActive() const
{
    if (!PhysicsCollision || !m_pOwner || m_pOwner->InCutscene)
        return false;
    const OvDefActorNode* pDef = m_pOwner->GetActorDefinition();
    return pDef && pDef->m_Physics.MasterPhysicsCollisionEnabled;
}

// --- Body ----------------------------------------------------------------------------------

void OvActorPhysics::EnsureBody()
{
    if (m_pBody || !m_pOwner)
        return;
    OvSgTransformNode* pTransform = m_pOwner->GetTransformNode();
    if (!pTransform)
        return;
    constexpr uint32_t kLive = Bnf_Enabled | Bnf_ActiveUpdate;
    const OvSgNode* pParent = pTransform->GetParent();
    // Both bits must be set on both nodes; comparing with kLive rather than with zero rejects a
    // node that has just one of them.
    if ((pTransform->m_uiBaseFlags & kLive) == kLive && pParent && (pParent->m_uiBaseFlags & kLive) == kLive)
        CreateBody();
}

void OvActorPhysics::CreateBody()
{
    OvSgTransformNode* pTransform = m_pOwner ? m_pOwner->GetTransformNode() : nullptr;
    OvPhysicsManager* pPhysics = OvPhysicsManager::GetCurrent();
    if (!pTransform || m_pBody || !pPhysics)
        return;
    m_vBodyOffset = OvVector3(0.0f, 1.0f, 0.0f);
    const OvVector3 position = pTransform->WorldMatrix().GetTranslation();

    auto* pBody = new OvSgActorRigidBodyNode(m_pOwner);
    auto* pShape = new OvCollShapeCylinder(m_fRadius, 1.0f);
    pBody->SetShape(pShape);
    pBody->SetName((std::string(pTransform->GetName() ? pTransform->GetName() : "NoName") + "_ActorCollision").c_str());
    pPhysics->AddRigidBody(pBody);
    pShape->SetSurfaceCoefficients(0.0f, 0.0f, 0.0f);
    pBody->SetMass(1.0f);

    pBody->m_Placement.m_Rotation = OvMatrix33();
    // The rotation was set to the identity just above, so the shape's local offset can be added
    // unrotated. SyncBodyToActor has to place the body by the same sum, or it would shift at the
    // first sync.
    pBody->m_Placement.m_vPosition = position + m_vBodyOffset + pShape->GetLocalOffset();
    pBody->m_Velocity = OvBodyVelocity{};
    pBody->RecomputeWorldInertia();
    pBody->SyncWorldTransform();
    // With gravity off and the three angular axes locked, the cylinder stays upright and does not
    // fall; its motion comes from the velocity that PrepareBodyForStep sets.
    pBody->m_uiBodyFlags = (pBody->m_uiBodyFlags & ~(0x3Fu | OV_BODY_GRAVITY)) | OV_BODY_LOCK_ANGULAR_X |
                           OV_BODY_LOCK_ANGULAR_Y | OV_BODY_LOCK_ANGULAR_Z;
    pBody->SetActivationState(OV_BODY_ALWAYS_ACTIVE);
    pShape->SetCollisionGroup(kActorShapeGroup);
    // Changes the first coefficient alone: the two frictions are read back from the shape and
    // passed in again.
    pShape->SetSurfaceCoefficients(0.5f, pShape->GetFriction(), pShape->GetSecondFriction());

    m_pBody = pBody;
    // A body made during a cut-scene or with the switch off still exists, but starts outside the
    // broad phase.
    if (!IsCollisionActive())
        pBody->SetBroadPhaseEnabled(false);
    if (!m_pListener)
    {
        // DeleteBody nulls this pointer, so a later CreateBody makes and appends a new listener,
        // and the list never holds two for this actor.
        m_pListener = new OvActorPhysicsListener(m_pOwner);
        pPhysics->m_Listeners.Append(m_pListener);
    }
}

void OvActorPhysics::ReleaseBody()
{
    DeleteBody(true);
    // The switches are written directly rather than through SetPhysicsCollision, since no body is
    // left to update. They must follow DeleteBody, whose sync still works on the old body.
    PhysicsCollision = 1;
    PhysicsResponse = 1;
    const OvDefActorNode* pDef = m_pOwner ? m_pOwner->GetActorDefinition() : nullptr;
    RecieveActorCollision = pDef ? pDef->m_Physics.RecieveActorCollision : 0u;
}

// Can be called repeatedly: each pointer is nulled after its delete, so the destructor finds
// nothing to do after ReleaseBody. The listener is handled apart from the body and goes even when
// there is none.
void OvActorPhysics::DeleteBody(bool bSync)
{
    OvPhysicsManager* pPhysics = OvPhysicsManager::GetCurrent();
    if (m_pBody)
    {
        if (pPhysics)
        {
            if (bSync)
                SyncBodyToActor();
            // Removal must come before the delete, or the manager would keep a pointer to freed
            // memory.
            pPhysics->RemoveObject(m_pBody);
        }
        delete m_pBody;
        m_pBody = nullptr;
    }
    if (m_pListener)
    {
        if (pPhysics)
            pPhysics->m_Listeners.Remove(m_pListener);
        delete m_pListener;
        m_pListener = nullptr;
    }
}

uint32_t OvActorPhysics::SyncBodyToActor()
{
    // Counted before the body test, so a call that returns 0 raises the count too.
    ++m_uiSyncCount;
    if (!m_pBody)
        return 0;
    m_pBody->ResetBody();
    OvVector3 position;
    // Reads the matrix of the other frame buffer, not the one being written for this frame.
    // Without a transform node the position stays zero and the body lands at the offset from the
    // world origin.
    if (OvSgTransformNode* pTransform = m_pOwner->GetTransformNode())
        position = pTransform->GetWorldMatrix(OtherFrameBufferIndex.load()).GetTranslation();
    // The rotation is the identity after the reset, so the inverse is too.
    const OvVector3 offset = m_pBody->GetShape() ? m_pBody->GetShape()->GetLocalOffset() : OvVector3();
    m_pBody->m_Placement.m_vPosition = position + m_vBodyOffset + RotateVectorInverse(offset, m_pBody->GetOrientation());
    m_pBody->SyncWorldTransform();
    return 1;
}

void OvActorPhysics::SetPhysicsCollision(uint32_t bEnabled)
{
    // Compares the raw values, so 1 and 2 count as different although both mean on.
    if (PhysicsCollision == bEnabled)
        return;
    if (m_pBody)
    {
        m_pBody->SetBroadPhaseEnabled(bEnabled != 0);
        SyncBodyToActor();
    }
    // Without a body the value is just stored; CreateBody picks it up later through
    // IsCollisionActive.
    PhysicsCollision = bEnabled;
}

void OvActorPhysics::SetStealthCollisionSize(bool bStealth)
{
    auto* pShape = m_pBody ? dynamic_cast<OvCollShapeCylinder*>(m_pBody->GetOwnShape()) : nullptr;
    if (!pShape || pShape->GetKind() != OV_COLL_SHAPE_CYLINDER)
        return;
    if (bStealth)
    {
        // The shape takes half the height, so 0.4 here and 0.9 below. The underside stays 0.1 m
        // above the origin in both poses (0.5 - 0.4 and 1.0 - 0.9), while the top goes from 1.9 m
        // down to 0.9 m.
        m_fHeight = 0.8f;
        m_fCentreOffset = 0.5f;
        pShape->SetSize(m_fRadius, 0.4f);
    }
    else
    {
        m_fHeight = 1.8f;
        m_fCentreOffset = 1.0f;
        // The normal cylinder is narrower than the stealth one: with a base radius of 0.5 m it is
        // 0.375 m. m_fRadius itself is never changed here, so repeated switching does not shrink
        // it.
        pShape->SetSize(0.75f * m_fRadius, 0.9f);
    }
    // The body is not moved here; the new offset takes effect at the next BeginPhysicsFrame or
    // SyncBodyToActor.
    m_vBodyOffset = OvVector3(0.0f, m_fCentreOffset, 0.0f);
}

// --- The physics frame -----------------------------------------------------------------------

void OvActorPhysics::BeginPhysicsFrame()
{
    m_vAccumulatedPush = m_vBodyPositionAfterStep = m_vRemainingMove = m_vBodyTarget = OvVector3();
    m_uiSubStepCount = 0;
    // These opposite limits add up to zero, so ApplyStepPush sees no push if collision is inactive
    // and the method returns below. The active path replaces them with zero vectors.
    m_vPushMin = OvVector3(1e6f, 1e6f, 1e6f);
    m_vPushMax = OvVector3(-1e6f, -1e6f, -1e6f);
    if (!IsCollisionActive())
        return;
    m_Contacts.clear();
    // The body starts from the actor's model position and covers this displacement through its
    // velocity, so the step can find contacts along the way.
    m_vRemainingMove = m_pOwner->m_vFrameDisplacement;
    m_vRemainingMove.w = 0.0f;
    m_vPushMin = m_vPushMax = OvVector3();
    m_vBodyTarget = m_pOwner->GetModelWorldMatrix().GetTranslation() + m_vBodyOffset;
}

void OvActorPhysics::PrepareBodyForStep()
{
    if (!m_pBody || !IsCollisionActive())
        return;
    OvMatrix44 world = m_pOwner->GetModelWorldMatrix();
    world.SetTranslation(m_vBodyTarget);
    world.m[3][3] = 1.0f;
    // Takes the actor's rotation but the target's position, which after a push differs from where
    // the actor stands.
    m_pBody->SetWorldTransform(world);
    m_pBody->ClearForces();
    const float fDelta = OvSgNode::GetClockDeltaTime();
    // Turns the remaining distance into a speed: 0.1 m over a 0.02 s frame gives 5 m/s. A zero
    // delta, as with a stopped clock, gives no velocity instead of a division by zero.
    m_pBody->m_Velocity.m_vLinear = fDelta > 0.0f ? m_vRemainingMove * (1.0f / fDelta) : OvVector3();
    m_pBody->m_Velocity.m_vAngular = OvVector3();
    // Each sub-step starts with no push, otherwise the pushes already applied by ApplyStepPush
    // would count again.
    m_vPushMin = m_vPushMax = OvVector3();
    if ((m_pOwner->m_uiBaseFlags & Bnf_ActiveDebugRender) && (m_pOwner->m_uiDebugFlags & kDebugPhysicsBit))
    {
        const uint32_t uiParity = FrameBufferIndex.load() & 1u;
        // Parity picks a row of three colours and the sub-step one within it: parity 1 and
        // sub-step 4 give index 3 + 1 = 4.
        m_pBody->m_DebugColour = kSubStepColours[uiParity * 3 + m_uiSubStepCount % 3];
    }
}

void OvActorPhysics::CollectContacts(OvContactManifold* pManifold)
{
    if (!pManifold || !m_pBody || pManifold->m_uiPointCount == 0 || !IsCollisionActive())
        return;
    OvContactManifold& rManifold = *pManifold;
    if (!PhysicsResponse)
    {
        ClearResponse(rManifold);
        return;
    }
    // The contact list holds one manifold at a time, while m_vPushMin and m_vPushMax keep growing
    // over all manifolds of the sub-step.
    m_Contacts.clear();
    // The body can be on either side of the manifold. This decides which stored point lies on the
    // other object and whether the contact normal must be flipped to point towards this body.
    const bool bSecond = rManifold.m_pSecond == m_pBody;
    OvCollisionObject* pOther = bSecond ? rManifold.m_pFirst : rManifold.m_pSecond;
    const OvCollShape* pOtherShape = pOther ? pOther->GetShape() : nullptr;
    const OvDefActorNode* pDef = m_pOwner->GetActorDefinition();

    if (pOther && (pOther->m_uiType & OV_SAP_TYPE_NAV_MESH_BODY))
    {
        // A surface is too steep when its normal's y is below this cosine. At 50 degrees that is
        // about 0.643, so a 60 degree slope (0.5) pushes and a 40 degree one (0.766) does not.
        const float fSlopeCos = std::cos((pDef ? pDef->m_fMaxSlopeAngle : 50.0f) * 0.017453292f);
        for (uint32_t i = 0; i < rManifold.m_uiPointCount; ++i)
        {
            OvContactPoint& rPoint = rManifold.m_aPoints[i];
            const OvCollMeshTriangle* pTriangle = rPoint.m_pTriangle;
            if (!pTriangle)
                continue;
            const OvVector3 n = *pTriangle->GetNormal();
            const OvVector3 normal(n.x, n.y, n.z);
            if ((OvActorSurfaceFlags(pTriangle) & OV_SURFACE_WALL_CONTACT) || normal.y < fSlopeCos)
                m_Contacts.push_back({bSecond ? rPoint.m_vWorldA : rPoint.m_vWorldB, normal, rPoint.m_fDistance});
            else
                rPoint.m_uiFlags &= ~kResponseBits;
        }
    }
    else if (pOtherShape && pOtherShape->GetCollisionGroup() == kActorShapeGroup)
    {
        const auto* pOtherBody = dynamic_cast<const OvSgActorRigidBodyNode*>(pOther);
        const OvSgActorNode* pOtherActor = pOtherBody ? pOtherBody->GetOwner() : nullptr;
        const OvDefActorNode* pOtherDef = pOtherActor ? pOtherActor->GetActorDefinition() : nullptr;
        // The test runs one way: this actor must receive and the other must give, so an actor can
        // push another without being pushed back.
        if (!pDef || !pOtherDef || !pDef->m_Physics.ActorCollisionResponseType ||
            !pOtherDef->m_Physics.ActorCollisionResponseType || !RecieveActorCollision ||
            !pOtherDef->m_Physics.GiveActorCollision)
        {
            ClearResponse(rManifold);
            return;
        }
        const float fFactor =
            ActorPushFactor(pDef->m_Physics.ActorCollisionResponseType, pOtherDef->m_Physics.ActorCollisionResponseType);
        for (uint32_t i = 0; i < rManifold.m_uiPointCount; ++i)
        {
            const OvContactPoint& rPoint = rManifold.m_aPoints[i];
            OvVector3 normal = bSecond ? -rPoint.m_vNormal : rPoint.m_vNormal;
            // The flattened normal is not normalised again, so a slanted contact pushes less: a
            // normal of (0.6, 0.8, 0) at a depth of 0.1 m gives 0.06 m along x.
            normal.y = 0.0f;
            normal.w = 0.0f;
            const OvVector3 point =
                TransformPoint(bSecond ? rPoint.m_vLocalA : rPoint.m_vLocalB, pOther->GetWorldMatrix());
            m_Contacts.push_back({point, normal, fFactor * rPoint.m_fDistance});
        }
    }
    else if (pOtherShape && pOtherShape->GetKind() == OV_COLL_SHAPE_MESH)
    {
        const auto* pMeshShape = static_cast<const OvCollShapeMesh*>(pOtherShape);
        const OvCollObject_Mesh* pMesh = pMeshShape->GetMesh();
        const auto* pCollisionDef = pMesh ? dynamic_cast<const OvDefCollisionNode*>(pMesh->GetOwningDefinition()) : nullptr;
        if (!pCollisionDef || !(pCollisionDef->m_uiCollisionFlags & kPushMeshFlag))
        {
            ClearResponse(rManifold);
            return;
        }
        const OvMatrix44& world = pOther->GetWorldMatrix();
        for (uint32_t i = 0; i < rManifold.m_uiPointCount; ++i)
        {
            const OvContactPoint& rPoint = rManifold.m_aPoints[i];
            const OvCollMeshTriangle* pTriangle = rPoint.m_pTriangle;
            if (!pTriangle)
                continue;
            // The triangle's normal is in mesh space and has to follow the object's rotation; the
            // navigation mesh branch uses its normals as they are.
            OvVector3 normal = RotateVector(*pTriangle->GetNormal(), world);
            normal.y = 0.0f;
            const OvVector3 point = TransformPoint(bSecond ? rPoint.m_vLocalA : rPoint.m_vLocalB, world);
            m_Contacts.push_back({point, normal, rPoint.m_fDistance});
        }
    }
    else if (pOther && !pOther->IsStatic() && pOther->GetBodyNode())
    {
        // A loose body (a crate, a box knocked over) is no floor to walk up:
        // it stops the body along the ground as a wall does; only the climb
        // takes the actor onto it.
        for (uint32_t i = 0; i < rManifold.m_uiPointCount; ++i)
        {
            const OvContactPoint& rPoint = rManifold.m_aPoints[i];
            OvVector3 normal = bSecond ? -rPoint.m_vNormal : rPoint.m_vNormal;
            normal.y = 0.0f;
            normal.w = 0.0f;
            m_Contacts.push_back({bSecond ? rPoint.m_vWorldA : rPoint.m_vWorldB, normal, rPoint.m_fDistance});
        }
    }
    else
    {
        ClearResponse(rManifold);
        return;
    }

    m_vBodyPositionAfterStep = m_pBody->GetWorldMatrix().GetTranslation();
    for (const OvActorContact& rContact : m_Contacts)
    {
        // Written as a negated comparison so that a NaN depth is skipped along with the negative
        // ones.
        if (!(rContact.m_fDepth >= 0.0f))
            continue;
        OvVector3 direction = m_vBodyPositionAfterStep - rContact.m_vPoint;
        // A contact point at the body's centre gives no usable direction. It is left unnormalised,
        // which avoids dividing by almost zero.
        if (direction.LengthSquared() >= kSafeLengthSquared && direction.Length() > kSafeLength)
            direction.Normalise();
        // Pushes only if the body's centre is on the side the normal faces; from behind, the push
        // would drive the body further through the surface.
        if (direction.Dot(rContact.m_vNormal) > 0.0f)
        {
            const OvVector3 push = rContact.m_vNormal * rContact.m_fDepth;
            // Keeping the extremes per axis stops contacts with the same wall from adding up:
            // pushes of 0.1 and 0.3 along x give 0.3, not 0.4. Opposing pushes offset each other:
            // 0.3 and -0.2 give 0.1.
            m_vPushMin = OvVector3(std::min(m_vPushMin.x, push.x), std::min(m_vPushMin.y, push.y),
                                   std::min(m_vPushMin.z, push.z));
            m_vPushMax = OvVector3(std::max(m_vPushMax.x, push.x), std::max(m_vPushMax.y, push.y),
                                   std::max(m_vPushMax.z, push.z));
        }
    }
    // The solver never moves an actor body.
    ClearResponse(rManifold);
}

void OvActorPhysics::ApplyStepPush()
{
    const OvVector3 push = m_vPushMin + m_vPushMax;
    if (push.x != 0.0f || push.y != 0.0f || push.z != 0.0f)
    {
        // Must run before the target is overwritten, as it subtracts the distance covered since
        // the old target. With a start at 0, a move of 0.1 and a push of -0.03, the remainder
        // becomes 0 and the new target 0.07. Without a push both values stay unchanged.
        m_vRemainingMove -= m_vBodyPositionAfterStep - m_vBodyTarget;
        m_vBodyTarget = m_vBodyPositionAfterStep + push;
        m_vAccumulatedPush += push;
    }
    ++m_uiSubStepCount;
}

void OvActorPhysics::ApplyCollisionCorrection()
{
    if (!m_pOwner || !IsCollisionActive())
        return;
    OvVector3 correction;
    if (!(m_vAccumulatedPush.LengthSquared() < kSafeLengthSquared))
        correction = (m_vBodyTarget - m_vBodyOffset) - (m_pOwner->m_vFrameDisplacement + m_pOwner->m_vPrevPosition);
    // The correction is the gap between where the body ended and where the unhindered move would
    // have put the actor: 0.07 - 0.1 = -0.03 in the example of ApplyStepPush. It stays zero
    // without a push, and MoveBy is still called.
    correction.w = 0.0f;
    m_pOwner->MoveBy(correction);
}

void OvActorPhysics::ForgetObject(const OvCollisionObject* pObject)
{
    // Compares addresses without reading the object, and checks every field because one object can
    // be floor, wall and ledge at once.
    for (OvCollisionObject** ppObject : {&m_Results.m_pFloorObject, &m_Results.m_pWallObject, &m_Results.m_pLedgeObject})
        if (*ppObject == pObject)
            *ppObject = nullptr;
}
