#pragma once
// OvActorPhysics: the actor's movement physics object. Partial: the probe
// results the climb and drop actions read (radius, wall and ledge distances,
// ground heights ahead, the too-high flag and the wall, floor and drop regions),
// the PhysicsCollision and PhysicsResponse flags and the response test.
// Stand-in: the actor physics issue completes it with the body, the probes that
// fill these results and the real SyncBodyToActor; until then the results are
// whatever the owner (tests) writes and SyncBodyToActor only counts its calls.
//
// OvActorLedgeFrame is the region the probes build around a hit collision-mesh
// triangle: the triangle (null: no region), a frame (rows: axis 0 along the
// surface, axis 1 up, axis 2 the triangle's normal, row 3 the centre of the box
// fitted around it, in world space), its inverse and the box extents (width x,
// height y, depth z).
//
// Ownership: embedded in the actor; the triangles belong to their meshes' image
// blocks (not counted). Thread: main thread. Errors: none.
#include <cstdint>
#include <string>
#include <vector>

#include "core/OvMatrix44.h"
#include "core/OvVector3.h"

class OvAttribute;
class OvSgActorNode;
struct OvCollMeshTriangle;
class OvCollisionObject;

// The probes' value for "no result".
inline constexpr float OV_ACTOR_PROBE_NONE = 3.4028235e37f;

struct OvActorLedgeFrame
{
    const OvCollMeshTriangle* m_pTriangle = nullptr;
    OvMatrix44 m_Frame;
    OvMatrix44 m_Inverse;
    OvVector3 m_vExtents;
};

class OvActorPhysics
{
public:
    // Appends the physics groups, the two collision switches, the received
    // collision and the three probe distances to the actor's attribute tree.
    void DeclareAttributes(OvAttribute* pRoot);
    explicit OvActorPhysics(OvSgActorNode* pOwner) : m_pOwner(pOwner) {}
    OvActorPhysics(const OvActorPhysics&) = delete;
    OvActorPhysics& operator=(const OvActorPhysics&) = delete;

    // PhysicsCollision set, the owner not in a cut-scene and its definition's
    // physics switch on.
    bool IsCollisionActive() const;
    // IsCollisionActive and PhysicsResponse.
    bool IsPhysicsResponseActive() const { return IsCollisionActive() && PhysicsResponse != 0; }
    // Stand-in: places the body at the actor; here it only counts the calls.
    void SyncBodyToActor() { ++m_uiSyncCount; }
    // When PhysicsCollision differs from the flag: re-syncs the body and stores
    // the flag (the body's own size switch is the physics issue's).
    void SetPhysicsCollision(uint32_t bFlag)
    {
        if (PhysicsCollision != bFlag)
        {
            SyncBodyToActor();
            PhysicsCollision = bFlag;
        }
    }

    // Stand-ins for the steps the actor's update calls (body, collision size,
    // probes, feet, ledge speed limit): each appends "Name(arguments)" to
    // m_pStandInLog, when set, and changes nothing, so the probe results keep
    // what the owner (or a test) wrote. The actor physics replaces them.
    void EnsureBody();
    void SetStealthCollisionSize(uint32_t bStealth);
    void CastProbeRays();
    void UpdateProbeResults();
    void CastFootRays();
    void SendFootstepEvents();
    uint32_t LimitSpeedAtLedge();
    // Where the stand-in steps (and the actor's displacement stand-ins) record
    // their calls; null records nothing. Not owned.
    std::vector<std::string>* m_pStandInLog = nullptr;
    void RecordStandInCall(const std::string& call)
    {
        if (m_pStandInLog)
            m_pStandInLog->push_back(call);
    }

    // The ground, wall and ledge probe results back to "no result".
    void ClearProbes()
    {
        m_fWallDistance = -1.0f;
        m_fLedgeDistance = m_fGroundAhead = m_fGroundFurtherAhead = OV_ACTOR_PROBE_NONE;
        m_bGroundAheadTooHigh = 0;
        m_WallRegion = m_FloorRegion = m_DropRegion = OvActorLedgeFrame();
        m_pFloorObject = nullptr;
    }

    OvSgActorNode* m_pOwner;
    float m_fRadius = 0.3f;                              // m, the collision radius basis
    float m_fWallDistance = -1.0f;                       // m, -1: no wall probe ran
    float m_fLedgeDistance = OV_ACTOR_PROBE_NONE;        // m
    float m_fGroundAhead = OV_ACTOR_PROBE_NONE;          // m relative to the feet
    float m_fGroundFurtherAhead = OV_ACTOR_PROBE_NONE;   // m relative to the feet
    uint32_t m_bGroundAheadTooHigh = 0;
    OvActorLedgeFrame m_WallRegion;
    OvActorLedgeFrame m_FloorRegion;
    OvActorLedgeFrame m_DropRegion;
    uint32_t PhysicsCollision = 1;
    uint32_t PhysicsResponse = 1;
    uint32_t RecieveActorCollision = 0;   // taken from the definition
    float BlockTestRadius = 0.75f;        // m
    float WallStartStopDistance = 1.5f;   // m
    float SlopeStartDistance = 0.25f;     // m
    uint32_t m_uiSyncCount = 0;   // SyncBodyToActor calls (stand-in record)
    // Stand-in: the object the floor probe last stood on (not counted); the
    // actor physics issue fills it from its floor probe, tests set it by hand.
    OvCollisionObject* m_pFloorObject = nullptr;
};
