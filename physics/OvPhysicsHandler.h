#pragma once
// OvPhysicsHandler: the contact solver. It turns the contact manifolds that
// collision detection left in the collision world into velocity changes of the
// bodies by sequential impulses: per point a non-penetration row along the
// solver normal (with restitution and a position-correction velocity) and two
// friction rows bounded by the friction times the accumulated normal impulse.
// Impulses are applied to the bodies at once (OvSgBodyNode::ApplyImpulse).
// The physics manager embeds one and drives it from its SolveContacts, which
// may hand the whole scheme to SolveContactPairs: prepare every manifold, the
// flagged-contact hooks, then per iteration all normal rows before any friction
// row, then the hooks again.
//
// Ownership: holds no data; its state lives in the contact points (the
// accumulated normal impulse persists for a point's life and starts the next
// step's solve).
// Thread: main thread, inside the physics step under the manager's mutex; the
// body hooks it calls must not add or remove objects.
// Errors: none. A zero effective mass gives no impulse; points with a negative
// distance are left alone (their age still grows); a manifold whose objects are
// not bodies is skipped.
#include <cstdint>

class OvContactPairCache;
struct OvContactManifold;

// Contact point flag bits the solver reads.
inline constexpr uint32_t OV_CONTACT_FLAGGED_MASK = 0x00Fu;          // bits 0-3: not solved, the bodies are told
inline constexpr uint32_t OV_CONTACT_NO_POSITION_CORRECTION = 0x010u; // bit 4
inline constexpr uint32_t OV_CONTACT_RESPONSE_A = 0x040u;             // bit 6: body A receives the impulses
inline constexpr uint32_t OV_CONTACT_RESPONSE_B = 0x080u;             // bit 7: body B receives them
inline constexpr uint32_t OV_CONTACT_SOLVE = 0x100u;                  // bit 8: takes part in the passes
inline constexpr uint32_t OV_CONTACT_IMPULSE_MODE_SHIFT = 9;          // bits 9-10: ApplyImpulse mode
inline constexpr uint32_t OV_CONTACT_IMPULSE_MODE_MASK = 0x600u;

// Baumgarte factor of the position-correction velocity (0.4 / h x distance).
inline constexpr float OV_CONTACT_POSITION_CORRECTION = 0.4f;

class OvPhysicsHandler
{
public:
    OvPhysicsHandler() = default;
    virtual ~OvPhysicsHandler() = default;
    OvPhysicsHandler(const OvPhysicsHandler&) = delete;
    OvPhysicsHandler& operator=(const OvPhysicsHandler&) = delete;

    // Once per manifold with points, before the iterations: both bodies'
    // OnPrepareContacts, then per point the age, the response bits (cleared for
    // static bodies), the normal row's inverse effective mass, the restitution
    // and position-correction velocities and the two friction rows. The
    // accumulated normal impulse is kept, and delivered again to the bodies once
    // every row is set, so that it stays the impulse of this step.
    virtual void PrepareContacts(OvContactManifold* pManifold, float fStep);
    // One pass over the manifold's normal rows.
    virtual void SolveNormalImpulses(OvContactManifold* pManifold, float fStep);
    // One pass over its friction rows, bounded by the accumulated normal impulse.
    virtual void SolveFrictionImpulses(OvContactManifold* pManifold, float fStep);

    // The whole scheme over the cache's manifolds in pair order: PrepareContacts
    // for every manifold with points; the flagged points' before-solve hooks (A,
    // then B); uiIterations times all SolveNormalImpulses, then all
    // SolveFrictionImpulses; the after-solve hooks. Goes through the virtual
    // operations, so a derived handler's passes are used.
    void SolveContactPairs(OvContactPairCache& rCache, float fStep, uint32_t uiIterations);
};
