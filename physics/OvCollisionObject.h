#pragma once
// OvCollisionObject: an object of the collision world, the base of every physics
// body (OvSgBodyNode). It is a broad-phase member (OvSAPObject, type bit 0) and
// holds the flags word (static, in the broad phase, a five-bit activation state),
// the world it belongs to and its broad-phase handle, the deactivation word the
// body's sleep timer uses, the object id, the own shape and the override, and
// the world and collision matrices.
//
// The operations that need shapes or the broad phase (SetShape, SetTransform,
// UpdateCollisionMatrix, SetInBroadPhase and the drawing of DebugDraw) are
// defined by the physics library (physics/OvCollisionObject_Shape.cpp,
// physics/OvCollisionObject_BroadPhase.cpp), so only code that links physics
// calls them. What the object's own file needs of the rest of physics (the
// object id, deleting the own shape, leaving the broad phase at destruction,
// broad-phase attach for SetBroadPhaseEnabled, the drawing) goes through the
// services the collision cache installs; an object made before that has no
// id, and without the services nothing is attached or drawn.
//
// Ownership: owned by whoever created it; the collision world keeps a plain
// pointer from AddObject to RemoveObject and does not own it. Lifetime: until
// its owner destroys it, after taking it out of the world (destruction still
// leaves the broad phase).
// Thread: main thread (the physics step and its callers). Broad-phase attach and
// detach run under one lock shared by all collision objects (GetGlobalLock),
// taken after the world lock and before the broad-phase lock.
// Errors: none; an activation state outside 0..31 is cut to its low five bits,
// and an object the broad phase refuses an id stays out of it with handle -1.
#include <cstdint>

#include "core/OvMatrix44.h"
#include "core/OvRGBA.h"
#include "physics/OvSAPObject.h"

class OvCollShape;
class OvCollisionObject;
class OvCollisionWorld;
class OvSgBodyNode;
class OvSpinLock;

// m_uiCollisionFlags bits.
inline constexpr uint32_t OV_COLLISION_STATIC = 0x2u;            // never moved by the step
inline constexpr uint32_t OV_COLLISION_ENABLED = 0x4u;           // takes part in the broad phase
inline constexpr uint32_t OV_COLLISION_ACTIVATION_SHIFT = 3;
inline constexpr uint32_t OV_COLLISION_ACTIVATION_MASK = 0xF8u;  // bits 3-7: the activation state, 0..31
// At construction: bit 0, in the broad phase, activation state 2.
inline constexpr uint32_t OV_COLLISION_INITIAL_FLAGS = 0x15u;

// The collision cache implements this and installs it with
// SetCollisionObjectServices when it is installed.
class OvCollisionObjectServices
{
public:
    virtual ~OvCollisionObjectServices() = default;
    virtual uint32_t AllocateObjectId() = 0;
    virtual void FreeObjectId(uint32_t uiId) = 0;
    // Deletes a shape the object owns.
    virtual void DeleteShape(OvCollShape* pShape) = 0;
    // The object's OvCollisionObject::SetInBroadPhase.
    virtual void SetInBroadPhase(OvCollisionObject* pObject, bool bOn) = 0;
    // The object's OvCollisionObject::DrawBoundsAndShape.
    virtual void DrawBoundsAndShape(const OvCollisionObject* pObject, bool bBox, const uint32_t* puiColour) = 0;
};

// Installs the services (nullptr uninstalls); returns the ones installed before.
OvCollisionObjectServices* SetCollisionObjectServices(OvCollisionObjectServices* pServices);
OvCollisionObjectServices* GetCollisionObjectServices();

class OvCollisionObject : public OvSAPObject
{
public:
    // Flags 0x15, handle -1, no world; takes an object id from the installed services.
    OvCollisionObject();
    // Gives the object id back, leaves the broad phase (SetInBroadPhase (false))
    // and deletes the own shape. It does not leave the world's lists: the owner
    // removes it first.
    ~OvCollisionObject() override;

    // Told after the object's shape was replaced; nothing by default.
    virtual void OnShapeChanged() {}
    // Told after every broad-phase attach (bInBroadPhase true) or detach while
    // the object is in a world; nothing by default.
    virtual void OnBroadPhaseChanged(OvCollisionWorld* pWorld, bool bInBroadPhase) {}
    // Told once per collide pass while the object is a world listener; nothing by default.
    virtual void OnWorldCollided(OvCollisionWorld* pWorld) {}
    // True puts the object in the world's listener list while it is in the world.
    virtual bool IsWorldListener() const { return false; }
    // The body behind the object: null here, bodies answer themselves.
    virtual OvSgBodyNode* GetBodyNode() { return nullptr; }
    virtual const OvSgBodyNode* GetBodyNode() const { return nullptr; }
    // Flags bits 3-7, 0..31.
    virtual uint32_t GetActivationState() const;
    // True for activation states 0 and 4.
    virtual bool IsInactive() const;
    // When the value differs from flags bit 2, stores it and attaches to or
    // detaches from the world's broad phase (SetInBroadPhase).
    virtual void SetBroadPhaseEnabled(bool bEnabled);
    // Stores the state's low five bits and answers them; a different state zeroes
    // the deactivation word. The broad-phase handle is never touched: the handle
    // stays valid whatever the state.
    virtual uint32_t SetActivationState(uint32_t uiState);
    // Nothing without a shape. With bBox the shape's bounds are drawn in yellow
    // (mask word 0), orange (static), red (inactive) or green; then the shape
    // draws itself with the world matrix in the given colour, or the object's
    // debug colour when none is given.
    virtual void DebugDraw(bool bBox, const uint32_t* puiColour);

    bool IsStatic() const { return (m_uiCollisionFlags & OV_COLLISION_STATIC) != 0; }
    bool IsBroadPhaseEnabled() const { return (m_uiCollisionFlags & OV_COLLISION_ENABLED) != 0; }
    OvCollisionWorld* GetWorld() const { return m_pWorld; }
    int32_t GetHandle() const { return m_iHandle; }

    // The lock all collision objects attach and detach under.
    static OvSpinLock& GetGlobalLock();

    // --- Defined by the physics library --------------------------------------------
    // Deletes the previous own shape and stores the new one; a non-null shape gets
    // this object as its owner, its bounds for the current world matrix
    // (SetTransform (world matrix, true), which also moves the handle) and then
    // OnShapeChanged.
    void SetShape(OvCollShape* pShape);
    // Copies the matrix into the world matrix; with a shape, writes the shape's
    // bounds record for it and the shape's world centre (its local offset mapped
    // by the matrix). With bUpdate an object with a shape, a world and a handle
    // moves its handle to the new bounds, then UpdateCollisionMatrix runs.
    // Without bUpdate the handle and the collision matrix are left as they were.
    void SetTransform(const OvMatrix44& matrix, bool bUpdate);
    // With a shape: rows 0-2 of the world matrix, row 3 the shape's local offset
    // mapped by the world matrix. Without a shape nothing.
    void UpdateCollisionMatrix();
    // Under the global lock; nothing when the object is in no world. Off removes
    // the handle (when there is one); on adds one when there is none, with the
    // shape's bounds, or a zero box at the origin without a shape. Then
    // OnBroadPhaseChanged (world, whether the object now holds a handle).
    void SetInBroadPhase(bool bOn);
    // The drawing of DebugDraw.
    void DrawBoundsAndShape(bool bBox, const uint32_t* puiColour) const;

    // The override when set, else the own shape.
    OvCollShape* GetShape() const { return m_pShapeOverride ? m_pShapeOverride : m_pOwnShape; }
    OvCollShape* GetOwnShape() const { return m_pOwnShape; }
    // Not owned; the compound algorithms set it for one child or triangle and clear it.
    void SetShapeOverride(OvCollShape* pShape) { m_pShapeOverride = pShape; }
    OvCollShape* GetShapeOverride() const { return m_pShapeOverride; }
    const OvMatrix44& GetWorldMatrix() const { return m_WorldMatrix; }
    const OvMatrix44& GetCollisionMatrix() const { return m_CollisionMatrix; }
    // Key of the object in the contact pair cache.
    uint16_t GetObjectId() const { return m_usObjectId; }

    // --- Fields ---------------------------------------------------------------
    uint32_t m_uiDeactivation = 0;            // the body's sleep timer; zeroed when the activation state changes
    OvCollisionWorld* m_pWorld = nullptr;     // set by the world; null when in none
    int32_t m_iHandle = -1;                   // broad-phase handle, -1 when not in the broad phase
    OvMatrix44 m_WorldMatrix;                 // row vectors, row 3 the translation
    OvMatrix44 m_CollisionMatrix;             // world matrix moved by the shape's local offset
    OvCollShape* m_pOwnShape = nullptr;       // owned
    OvCollShape* m_pShapeOverride = nullptr;  // not owned
    OvRGBA m_DebugColour{128, 128, 128, 255};
    uint16_t m_usObjectId = 0;                // from the services; valid while m_bHasObjectId
    bool m_bHasObjectId = false;
    uint32_t m_uiUserWord0 = 0;
    uint32_t m_uiUserWord1 = 0;
    uint32_t m_uiCollisionFlags = OV_COLLISION_INITIAL_FLAGS;  // OV_COLLISION_... and the activation state
    uint32_t m_uiUserWord2 = 0;
};
