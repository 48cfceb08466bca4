#pragma once
// OvSgBodyNode: the rigid body of the simulation. It is a collision object with a
// dynamic state: the placement of its centre (position and rotation rows), linear
// and angular velocity, pending velocities that move only the next position
// integration, mass and inverse inertia, force and torque accumulators, gravity,
// damping, axis locks, a sleep timer and the scene node that follows it. It is
// also recordable (OvRecordable) into OvSgBodyRecFrame frames. Despite its name
// it is not a scene-graph node and has no class record: whoever creates it sets
// its public fields. The physics manager drives it through the step operations;
// the contact solver changes its velocities through ApplyImpulse.
//
// Layering: the body and its step operations (gravity, integration, damping,
// sleeping) live here in physics/, beside the solver that drives them; the core
// keeps only a declared pointer to it in the transform node. The body's own
// files stay free of the shape classes: the three things a body needs of
// its shape (the shape's local offset, its local inertia, and placing the
// collision object with a broad-phase update) are reached through
// OvBodyShapeServices, which the physics library installs when it is loaded
// (physics/OvPhysicsBodyShapeServices.cpp). A body can only have a shape when
// the physics library is loaded, so without the services a body is shapeless:
// zero offset, inertia (1, 1, 1), and only the world matrix is stored. The two
// settings of the physics manager that bodies read (gravity scale and sleep
// time) come from the OvBodySimulationSettings the manager installs.
//
// Ownership: owned by its creator, who removes it from the physics manager before
// destroying it. The linked node holds no reference: the node must outlive the
// body or clear the link with SetLinkedNode(nullptr) before it goes.
// Thread: main thread. The step operations and hooks run under the physics
// manager's mutex, so a hook must not add or remove physics objects; the setters
// take no lock and are used outside the step.
// Errors: none reported. A mass of 0 or less gives inverse mass 0; a zero
// inertia gives the identity inverse inertia; a rotation with a zero row is left
// as it is by OrthonormaliseRotation.
#include <cstdint>

#include "physics/OvCollisionObject.h"
#include "core/OvMatrix33.h"
#include "physics/OvRecordable.h"
#include "core/OvVector3.h"

class OvMatrix44;
class OvSgBodyRecFrame;
class OvSgTransformNode;
struct OvContactManifold;
struct OvContactPoint;

// m_uiBodyFlags bits.
inline constexpr uint32_t OV_BODY_LOCK_LINEAR_X = 0x01u;   // the component is 0 after each velocity integration
inline constexpr uint32_t OV_BODY_LOCK_LINEAR_Y = 0x02u;
inline constexpr uint32_t OV_BODY_LOCK_LINEAR_Z = 0x04u;
inline constexpr uint32_t OV_BODY_LOCK_ANGULAR_X = 0x08u;
inline constexpr uint32_t OV_BODY_LOCK_ANGULAR_Y = 0x10u;
inline constexpr uint32_t OV_BODY_LOCK_ANGULAR_Z = 0x20u;
inline constexpr uint32_t OV_BODY_GRAVITY = 0x40u;           // gravity on
inline constexpr uint32_t OV_BODY_EXPLICIT_INERTIA = 0x80u;  // m_vExplicitInertia instead of the shape's

// Activation states (OvCollisionObject::GetActivationState).
inline constexpr uint32_t OV_BODY_ASLEEP = 0;
inline constexpr uint32_t OV_BODY_ACTIVE = 2;
inline constexpr uint32_t OV_BODY_ALWAYS_ACTIVE = 3;  // never falls asleep
inline constexpr uint32_t OV_BODY_DISABLED = 4;       // never integrated, never woken

// Gravity's acceleration along -y, metres per second squared.
inline constexpr float OV_BODY_GRAVITY_ACCELERATION = 9.81f;

// A velocity record: the two velocities a velocity integration works on.
struct OvBodyVelocity
{
    OvVector3 m_vLinear;    // metres per second, world space
    OvVector3 m_vAngular;   // radians per second, world space
};

// A placement record: the body's centre and its rotation rows.
struct OvBodyPlacement
{
    OvVector3 m_vPosition;  // world position of the centre
    OvMatrix33 m_Rotation;  // row i is the body's axis i in world space
};

// Reached upward: what a body needs of its shape. The physics library implements
// it and installs it with OvSgBodyNode::SetShapeServices when it is loaded.
class OvBodyShapeServices
{
public:
    virtual ~OvBodyShapeServices() = default;
    // The local offset of the object's shape (GetShape), zero without a shape.
    virtual OvVector3 GetShapeLocalOffset(const OvCollisionObject& object) const = 0;
    // Writes the diagonal local inertia of the object's shape for fMass and answers
    // true; false (rOut untouched) without a shape.
    virtual bool GetShapeLocalInertia(const OvCollisionObject& object, float fMass, OvVector3& rOut) const = 0;
    // OvCollisionObject::SetTransform (matrix, with the broad-phase update).
    virtual void SetTransform(OvCollisionObject& object, const OvMatrix44& matrix) const = 0;
};

// The physics manager's settings every body reads. The manager installs its own
// with OvSgBodyNode::SetSimulationSettings; without one the defaults apply.
struct OvBodySimulationSettings
{
    float m_fSleepTime = 2.0f;     // seconds below the thresholds before sleeping; 0 switches sleeping off
    float m_fGravityScale = 1.0f;  // multiplies every body's gravity
};

class OvSgBodyNode : public OvCollisionObject, public OvRecordable
{
public:
    // The defaults, then SetMass (1) and ResetBody.
    OvSgBodyNode();
    ~OvSgBodyNode() override;

    // --- Collision-object operations replaced ----------------------------------
    // A new shape gives new inertia: SetMass with the current mass.
    void OnShapeChanged() override;
    OvSgBodyNode* GetBodyNode() override { return this; }
    const OvSgBodyNode* GetBodyNode() const override { return this; }

    // --- Body operations, in slot order ------------------------------------------
    // Back to the origin at rest: the node origin (the world matrix's row 3) at the
    // world origin, identity rotation, all velocities, forces and the saved
    // placement cleared.
    virtual void ResetBody();
    // Unless static, places the collision object at rows 0-2 = the rotation and
    // row 3 = position - shape offset x rotation (with the broad-phase update);
    // then, also for a static body, copies the collision object's world matrix
    // into the linked node's local matrix.
    virtual void SyncWorldTransform();
    // Hooks, empty here. PreStep and PostStep come first and last for each active
    // body in a step; OnPrepareContacts when a manifold of the body is prepared
    // (it may clear the point's response bits); the flagged-contact hooks for
    // points whose flag bits 0-3 are not all 0, before and after the iterations;
    // OnContactManifold once per step for every manifold with points.
    virtual void PreStep(float fStep) {}
    virtual void OnPrepareContacts(OvContactManifold* pManifold) {}
    virtual void OnFlaggedContactBeforeSolve(OvContactPoint* pPoint, OvSgBodyNode* pBodyA, OvSgBodyNode* pBodyB,
                                             float fStep)
    {
    }
    virtual void OnFlaggedContactAfterSolve(OvContactPoint* pPoint, OvSgBodyNode* pBodyA, OvSgBodyNode* pBodyB,
                                            float fStep)
    {
    }
    virtual void OnContactManifold(OvContactManifold* pManifold) {}
    virtual void PostStep(float fStep) {}
    // Unless static, with gravity on: force.y += gravity factor x mass x -9.81 x the
    // gravity scale. The step length is not used: the force is integrated with the others.
    virtual void ApplyGravity(float fStep);
    // v += h x inverse mass x force, the damping scale clamped to [0, 1], the 0.005
    // decay below the damping coefficient, then the linear locks.
    virtual void IntegrateLinearVelocity(OvBodyVelocity& rVelocity, float fStep, const OvVector3& force);
    // The same on the angular velocity with (h x torque) x world inverse inertia,
    // the angular damping and the angular locks.
    virtual void IntegrateAngularVelocity(OvBodyVelocity& rVelocity, float fStep, const OvVector3& torque);
    // rVelocity = the body's velocities, then both integrations with the body's
    // force and torque.
    virtual void IntegrateVelocitiesInto(OvBodyVelocity& rVelocity, float fStep);
    // rOut = the body's placement moved by the velocities over h: position + h v,
    // the rotation turned by the skew matrix of h w and orthonormalised. rOut may
    // be the body's own placement.
    virtual void IntegrateTransformInto(OvBodyPlacement& rOut, const OvBodyVelocity& velocity, float fStep);
    // The body's own velocities in place, unless static.
    virtual void IntegrateVelocities(float fStep);
    // Unless static: the placement moved by velocity + pending velocity, the pending
    // velocities cleared, the world inverse inertia recomputed.
    virtual void IntegratePosition(float fStep);
    // Mass and inverse mass, the local inverse inertia from the explicit inertia
    // (flag), else the shape's, else (1, 1, 1); the world one unless static.
    virtual void SetMass(float fMass);
    // Stores the node that follows the body (no reference).
    virtual void SetLinkedNode(OvSgTransformNode* pNode);
    // Places the body from a node-origin matrix: the centre at row 3 plus the shape
    // offset mapped by the 3x3 block (where the collision object puts the shape),
    // the rotation from rows 0-2; the world inverse inertia unless static; then
    // SyncWorldTransform, which thus gives back the matrix. The velocities are kept.
    virtual void SetWorldTransform(const OvMatrix44& matrix);
    // Recording (frames are OvSgBodyRecFrame). CreateRecordFrames makes one block
    // of 4 + 56 x count bytes and answers its first frame (null when the block
    // cannot be had); DestroyRecordFrames frees it (nothing for null) and nulls the
    // pointer; GetRecordFrame answers the frame at index, without a bounds test.
    virtual OvRecordedFrame* CreateRecordFrames(uint32_t uiCount);
    virtual void DestroyRecordFrames(OvRecordedFrame*& rpFrames);
    virtual OvRecordedFrame* GetRecordFrame(OvRecordedFrame* pFrames, uint32_t uiIndex);
    // The placement, velocity + pending velocity, into the frame.
    void RecordFrame(OvRecordedFrame* pFrame) override;
    // The blend of two frames: positions and velocities linearly, orientations
    // along the shorter arc, normalised; the world inverse inertia unless static,
    // then SyncWorldTransform. Pending velocities and activation are kept.
    void PlaybackFrame(const OvRecordedFrame* pA, const OvRecordedFrame* pB, float fT) override;

    // --- Recordable operations: the body's own ---------------------------------------
    OvRecordedFrame* CreateFrames(uint32_t uiCount) final { return CreateRecordFrames(uiCount); }
    void DestroyFrames(OvRecordedFrame*& rpFrames) final { DestroyRecordFrames(rpFrames); }
    OvRecordedFrame* GetFrame(OvRecordedFrame* pFrames, uint32_t uiIndex) final
    {
        return GetRecordFrame(pFrames, uiIndex);
    }

    // --- Other operations ----------------------------------------------------------
    // Nothing for a static body. Mode 1: linear only; mode 2: angular only
    // (cross (r, J) x world inverse inertia); any other mode: both.
    void ApplyImpulse(const OvVector3& impulse, const OvVector3& offset, uint32_t uiMode);
    // Force and torque = 0.
    void ClearForces();
    // Store the velocity; a body that is inactive (not disabled) and whose speeds
    // are not below the sleep thresholds is woken (activation state 2).
    void SetLinearVelocity(const OvVector3& v);
    void SetAngularVelocity(const OvVector3& w);
    // |v + pending v|² < linear threshold and |w + pending w|² < angular threshold.
    bool IsBelowSleepThreshold() const;
    // Nothing in states 0, 3 and 4; else the timer grows by h while below the
    // thresholds and is zeroed otherwise.
    void UpdateSleepTimer(float fStep);
    // False in state 3 and when the sleep time is 0; true in states 0 and 4; else
    // whether the timer exceeds the sleep time.
    bool IsReadyToSleep() const;
    // Transpose(R) x local inverse inertia x R, unless static.
    void RecomputeWorldInertia();
    // The step's prediction helpers: save the placement, and restore it (position
    // w 0) with the world inverse inertia recomputed unless static. The velocities
    // and the collision object's world matrix are not touched.
    void SavePlacement();
    void RestorePlacement();

    // The sleep timer lives in the collision object's deactivation word, which a
    // change of activation state zeroes.
    float GetSleepTimer() const;
    void SetSleepTimer(float fSeconds);

    OvSgTransformNode* GetLinkedNode() const { return m_pLinkedNode; }
    const OvVector3& GetPosition() const { return m_Placement.m_vPosition; }
    const OvMatrix33& GetOrientation() const { return m_Placement.m_Rotation; }
    const OvVector3& GetLinearVelocity() const { return m_Velocity.m_vLinear; }
    const OvVector3& GetAngularVelocity() const { return m_Velocity.m_vAngular; }
    float GetInverseMass() const { return m_fInvMass; }

    // Installs the shape services (nullptr uninstalls); returns the ones before.
    static const OvBodyShapeServices* SetShapeServices(const OvBodyShapeServices* pServices);
    static const OvBodyShapeServices* GetShapeServices();
    // Installs the manager's settings (nullptr uninstalls); returns the ones before.
    static const OvBodySimulationSettings* SetSimulationSettings(const OvBodySimulationSettings* pSettings);
    // The installed settings, else the defaults.
    static const OvBodySimulationSettings& GetSimulationSettings();

    // --- Fields ---------------------------------------------------------------------
    OvBodyPlacement m_Placement;          // centre at the origin, identity rotation
    OvBodyVelocity m_Velocity;            // zero
    OvBodyVelocity m_PendingVelocity;     // added for the next position integration only; zero
    OvBodyPlacement m_SavedPlacement;     // before a step's prediction
    float m_fLinearDamping = 0.0f;        // per second; also the speed below which the decay acts
    float m_fAngularDamping = 0.5f;       // per second; likewise
    float m_fMass = 1.0f;                 // kilograms
    float m_fInvMass = 1.0f;              // 0 for a mass of 0 or less
    OvMatrix33 m_InvInertiaWorld;         // recomputed whenever the rotation changes (not for static bodies)
    OvMatrix33 m_InvInertiaLocal;         // set by SetMass
    OvVector3 m_vExplicitInertia;         // diagonal inertia per kilogram, with OV_BODY_EXPLICIT_INERTIA
    OvVector3 m_vForce;                   // newtons, world space; cleared at the end of every step
    OvVector3 m_vTorque;                  // newton metres, world space; likewise
    float m_fGravityFactor = 1.0f;
    uint32_t m_uiBodyFlags = OV_BODY_GRAVITY;  // OV_BODY_... bits
    OvSgTransformNode* m_pLinkedNode = nullptr;  // no reference
    float m_fLinearSleepThreshold = 0.64f;       // squared speed: 0.8 m/s
    float m_fAngularSleepThreshold = 1.0f;       // squared angular speed: 1 rad/s
};

// Gram-Schmidt on the columns of a rotation block: a block with a zero row is left
// as it is; otherwise its columns come back orthonormal.
void OrthonormaliseRotation(OvMatrix33& rotation);
