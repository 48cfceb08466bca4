#pragma once
// OvActorPhysics: the actor's movement physics object, embedded in every actor.
// It owns the actor's collision body (a vertical cylinder, OvSgActorRigidBodyNode,
// named "<transform name>_ActorCollision") and the physics listener that brings
// the actor into the physics manager's frame; it turns the body's contacts into
// a push-out so the solver never moves an actor; and it holds the eight probe
// rays (ground, two feet, two drops ahead, ledge, wall, head) with the results
// derived from them each update, the collision sizes and the physics attributes.
//
// The physics frame for one actor: BeginPhysicsFrame (the listener, before the
// step) aims the body at where the actor wants to go; PrepareBodyForStep,
// CollectContacts and ApplyStepPush (the body's hooks, each sub-step) place the
// body, gather the pushes and advance the target; ApplyCollisionCorrection (the
// listener, after the step) moves the actor by OvSgActorNode::MoveBy.
//
// OvActorLedgeFrame is the oriented box the probes build around a hit
// collision-mesh triangle: rows X (across the face), Y (Z x X), Z (the normal),
// origin at the centre of the triangle's bounds in that frame, in world space;
// plus the nearest vertices of the steep faces below and above it.
//
// Ownership: embedded in the actor; owns the body, the listener and the ray
// records (each owns its ray). Triangles belong to their meshes' image blocks and
// collision objects to their creators (neither counted: probe results are
// rebuilt every update). Thread: main thread; the step operations run inside the
// physics manager's step, the listener list changes only outside it.
// Errors: none reported; a missing body, transform node, physics manager or
// ray record leaves the operation with nothing done.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/OvMatrix44.h"
#include "core/OvVector3.h"

class OvActorPhysicsListener;
class OvAttribute;
class OvCollisionObject;
class OvCollisionRay;
class OvSgActorNode;
class OvSgActorRigidBodyNode;
class OvSgBodyInstanceNode;
struct OvCollMeshTriangle;
struct OvContactManifold;

// The probes' value for "no result".
inline constexpr float OV_ACTOR_PROBE_NONE = 3.4028235e37f;

// Surface flag bits the probes and the push-out read.
inline constexpr uint32_t OV_SURFACE_WALL_CONTACT = 0x100u;      // every contact pushes
inline constexpr uint32_t OV_SURFACE_GROUND_FRAME = 0xC080u;     // 0x80, 0x4000, 0x8000
inline constexpr uint32_t OV_SURFACE_LEDGE_FRAME = 0xF00u;       // 0x100 to 0x800
inline constexpr uint32_t OV_SURFACE_PROXIMITY = 0x1000u;        // head-height surfaces

// The ray records by index.
enum : uint32_t
{
    OV_PROBE_GROUND = 0,
    OV_PROBE_FOOT_LEFT = 1,
    OV_PROBE_FOOT_RIGHT = 2,
    OV_PROBE_DROP = 3,
    OV_PROBE_DROP_FAR = 4,
    OV_PROBE_LEDGE = 5,
    OV_PROBE_WALL = 6,
    OV_PROBE_HEAD = 7,
    OV_PROBE_COUNT = 8,
};

// One probe ray with its segment and the flags of its last two casts.
struct OvActorProbeRay
{
    OvActorProbeRay() = default;
    // Deletes the ray, which leaves its collision world first.
    ~OvActorProbeRay();
    OvActorProbeRay(const OvActorProbeRay&) = delete;
    OvActorProbeRay& operator=(const OvActorProbeRay&) = delete;

    // Points to zero, both "set" flags 0.
    void Clear();
    void SetPoints(const OvVector3& start, const OvVector3& end);
    // Only with both points set: previous hit = hit, then hit = the cast from start
    // to end (every surface accepted, faces turned away skipped).
    void Cast();
    bool IsSet() const { return m_bStartSet && m_bEndSet; }
    // Both points set and the last cast hit.
    bool HasHit() const { return IsSet() && m_bHit; }
    // The ray's fraction when it holds a hit, else fNoHit.
    float HitFraction(float fNoHit) const;
    // The ray's hit object and triangle; null without a ray or a hit.
    OvCollisionObject* HitObject() const;
    OvCollMeshTriangle* HitTriangle() const;

    uint32_t m_bPrevHit = 0;
    uint32_t m_bHit = 0;
    uint32_t m_bStartSet = 0;
    uint32_t m_bEndSet = 0;
    uint32_t m_uiCollisionMask = 1;       // object groups a cast may hit
    OvCollisionRay* m_pRay = nullptr;     // owned
    OvVector3 m_vStart;                   // world
    OvVector3 m_vEnd;                     // world
};

struct OvActorLedgeFrame
{
    // Fits the frame to the triangle (see the .cpp); nothing for an empty frame.
    void Build();
    // Finds, among the steep faces up to two adjacency rings around the triangle,
    // the vertices nearest to the point below and above it. Only for triangles of
    // a navigation mesh.
    void FindFaceVertices(const OvVector3& point);
    // Markers at the found vertices and the frame's box or the triangle, coloured
    // by the triangle's surface flags; nothing for an empty frame.
    void DrawDebug() const;

    const OvCollMeshTriangle* m_pTriangle = nullptr;   // null: empty frame
    OvSgBodyInstanceNode* m_pOwner = nullptr;          // carries the hit object (wall and ledge frames)
    OvMatrix44 m_Frame;
    OvMatrix44 m_Inverse;
    OvVector3 m_vExtents;                              // bounds along X, Y, Z
    float m_fDropDistance = OV_ACTOR_PROBE_NONE;
    OvVector3 m_vDropVertex;
    const OvCollMeshTriangle* m_pDropTriangle = nullptr;   // a steep face below
    float m_fRiseDistance = OV_ACTOR_PROBE_NONE;
    OvVector3 m_vRiseVertex;
    const OvCollMeshTriangle* m_pRiseTriangle = nullptr;   // a steep face above
};

// What the probes found, derived again every update.
struct OvActorProbeResults
{
    float m_fGroundHeight = 0.0f;                          // m above the ground, -1 to 1; 1: nothing within a metre
    float m_fGroundAhead = OV_ACTOR_PROBE_NONE;            // m, the ground a metre ahead relative to the actor (drop ahead)
    float m_fGroundFurtherAhead = OV_ACTOR_PROBE_NONE;     // m, the same two metres ahead (drop far ahead)
    float m_fSteepness = 0.0f;                             // 0 flat, 1 vertical
    float m_fWallDistance = -1.0f;                         // m along the wall ray, -1: none
    float m_fLedgeDistance = OV_ACTOR_PROBE_NONE;          // m to the face below a ledge ahead
    float m_fLedgeFaceDistance = OV_ACTOR_PROBE_NONE;      // m to the plane of a tall drop face by the ground
    uint32_t m_bWallHit = 0;
    uint32_t m_bGroundAheadTooHigh = 0;                    // the way ahead is blocked
    OvCollisionObject* m_pFloorObject = nullptr;
    OvCollisionObject* m_pWallObject = nullptr;
    OvCollisionObject* m_pLedgeObject = nullptr;
    OvVector3 m_vGroundNormal = OvVector3(0.0f, 1.0f, 0.0f);
    float m_fProximity = OV_ACTOR_PROBE_NONE;              // m, nearest head-height surface over eight updates
    OvActorLedgeFrame m_WallRegion;
    OvActorLedgeFrame m_FloorRegion;                       // the ground frame
    OvActorLedgeFrame m_DropRegion;                        // the ledge frame
};

// One contact gathered for the push-out.
struct OvActorContact
{
    OvVector3 m_vPoint;
    OvVector3 m_vNormal;   // horizontal for actor and push-mesh contacts
    float m_fDepth = 0.0f;
};

class OvActorPhysics
{
public:
    // Appends the physics groups, the two collision switches, the received
    // collision and the three probe distances to the actor's attribute tree.
    void DeclareAttributes(OvAttribute* pRoot);
    explicit OvActorPhysics(OvSgActorNode* pOwner);
    // The body and listener out of the physics manager and deleted, then the
    // ray records with their rays.
    ~OvActorPhysics();
    OvActorPhysics(const OvActorPhysics&) = delete;
    OvActorPhysics& operator=(const OvActorPhysics&) = delete;

    // --- Body --------------------------------------------------------------------
    // CreateBody when no body exists and the transform node and its parent are
    // both enabled and active for update.
    void EnsureBody();
    // Makes the cylinder body at the actor, adds it to the physics manager and,
    // the first time, appends the listener. Nothing without a transform node or
    // physics manager, or when a body exists.
    void CreateBody();
    // Body out of the physics manager (synced first) and deleted, listener out
    // of the manager's list and deleted; the switches back to their defaults and
    // RecieveActorCollision to the definition's. Without a physics manager the
    // body is deleted unsynced.
    void ReleaseBody();
    // The body at rest at the actor's position of the last frame plus the body
    // offset; 1 with a body, else 0.
    uint32_t SyncBodyToActor();
    // Nothing when the switch already holds the value; else the body's collision
    // follows it and the body is synced.
    void SetPhysicsCollision(uint32_t bEnabled);
    // PhysicsCollision set, the owner not in a cut-scene and its definition's
    // physics switch on.
    bool IsCollisionActive() const;
    // IsCollisionActive and PhysicsResponse.
    bool IsPhysicsResponseActive() const { return IsCollisionActive() && PhysicsResponse != 0; }
    // The stealth (low, wide) or normal cylinder; nothing without a cylinder body.
    void SetStealthCollisionSize(bool bStealth);
    // m above the actor's origin: the top of the cylinder.
    float GetBodyTopHeight() const { return m_fHeight * 0.5f + m_fCentreOffset; }
    // The render hook: the body draws nothing itself.
    void DebugRenderNoOp() {}

    // --- The physics frame (listener and body hooks) ------------------------------
    void BeginPhysicsFrame();
    void PrepareBodyForStep();
    void CollectContacts(OvContactManifold* pManifold);
    void ApplyStepPush();
    void ApplyCollisionCorrection();
    // A body leaving the physics manager (its level unloading): the probe
    // results let go of it, so no later step reads it.
    void ForgetObject(const OvCollisionObject* pObject);

    // --- Probes ----------------------------------------------------------------
    // Casts the ground ray two metres down through the point (less StickToGroundOffset).
    void CastGroundRay(const OvVector3& position);
    // Makes the eight records on the first call, then casts the wall, drop,
    // ledge and head rays from the actor along its direction of travel.
    void CastProbeRays();
    // The current results into the previous ones, then derived afresh.
    void UpdateProbeResults();
    // The StopAtLedge speed limit; always 0.
    uint32_t LimitSpeedAtLedge();
    // The rays, and for the human-controlled actor the five result lines.
    void DrawProbeDebug();
    // All probe results (current and previous) and the head ring back to their
    // reset values.
    void ClearProbes();

    // --- Feet --------------------------------------------------------------------
    // Finds the foot channels when missing, then casts the two foot rays.
    void CastFootRays();
    // A footstep message for each foot that has just touched a surface.
    void SendFootstepEvents();

    OvActorProbeRay* GetRay(uint32_t uiIndex) const
    {
        return uiIndex < m_Rays.size() ? m_Rays[uiIndex].get() : nullptr;
    }
    // The foot ray touched ground in this update and not in the one before.
    bool IsFootDown(uint32_t uiRay) const
    {
        const OvActorProbeRay* pRay = GetRay(uiRay);
        return pRay && pRay->m_bHit && !pRay->m_bPrevHit;
    }

    // Members in their stored order.
    OvSgActorNode* m_pOwner;                          // not owned
    OvSgActorRigidBodyNode* m_pBody = nullptr;        // owned
    OvActorPhysicsListener* m_pListener = nullptr;    // owned; in the manager's list while the body lives
    OvVector3 m_vBodyOffset;                          // cylinder centre above the actor's origin
    float m_fRadius = 0.5f;                           // m, the cylinder's base radius
    std::vector<std::unique_ptr<OvActorProbeRay>> m_Rays;   // the eight records
    int32_t m_iLeftFootBone = -1;                     // animator channels, -1: not found yet
    int32_t m_iRightFootBone = -1;
    uint32_t m_uiProximityIndex = 0;
    float m_afProximity[8] = {};                      // m, the head ray's last eight distances
    OvActorProbeResults m_Results;                    // current
    OvActorProbeResults m_PrevResults;
    float BlockTestRadius = 0.75f;        // m
    float WallStartStopDistance = 1.5f;   // m
    float SlopeStartDistance = 0.25f;     // m
    std::vector<OvActorContact> m_Contacts;   // of the manifold being processed
    uint32_t PhysicsCollision = 1;
    uint32_t PhysicsResponse = 1;
    uint32_t RecieveActorCollision = 0;   // taken from the definition at each release
    OvVector3 m_vAccumulatedPush;         // this frame's pushes
    OvVector3 m_vBodyPositionAfterStep;   // where the sub-step's contacts were found
    OvVector3 m_vPushMin;                 // per axis, this sub-step
    OvVector3 m_vPushMax;
    OvVector3 m_vRemainingMove;           // the frame's displacement the body has yet to cover
    OvVector3 m_vBodyTarget;              // where each sub-step starts the body
    uint32_t m_uiSubStepCount = 0;
    float m_fHeight = 1.8f;               // m, the cylinder
    float m_fCentreOffset = 0.5f;         // m, cylinder centre above the actor's origin
    uint32_t m_uiSyncCount = 0;           // SyncBodyToActor calls, for the actions' tests

private:
    // The eight ray records, made once.
    void CreateRays();
    // Body (synced first when asked and a physics manager exists) and listener
    // out of the physics manager and deleted.
    void DeleteBody(bool bSync);
};
