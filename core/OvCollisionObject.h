#pragma once
// OvCollisionObject: the part of a physics body that sits in the collision world.
// The core holds only what the body defaults touch: the flags word (static,
// enabled, a five-bit collision group) and the word of the broad phase that holds
// the object's handle, with the default answers of the small virtual operations.
// The physics subsystem derives its bodies from it (through OvSgBodyNode) and
// adds the rest of the collision state.
//
// Ownership: owned by whoever created the body; the collision world does not own
// it. Lifetime: until its owner destroys it, after taking it out of the world.
// Thread: main thread (the physics step and its callers).
// Errors: none; a group outside 0..31 is cut to its low five bits.
#include <cstdint>

class OvCollisionWorld;
class OvSgBodyNode;

// m_uiCollisionFlags bits.
inline constexpr uint32_t OV_COLLISION_STATIC = 0x2u;       // never moved by the step
inline constexpr uint32_t OV_COLLISION_ENABLED = 0x4u;      // takes part in the broad phase
inline constexpr uint32_t OV_COLLISION_GROUP_SHIFT = 3;
inline constexpr uint32_t OV_COLLISION_GROUP_MASK = 0xF8u;  // bits 3-7: the group, 0..31

class OvCollisionObject
{
public:
    OvCollisionObject() = default;
    virtual ~OvCollisionObject() = default;
    OvCollisionObject(const OvCollisionObject&) = delete;
    OvCollisionObject& operator=(const OvCollisionObject&) = delete;

    // Told after the object's shape was replaced; nothing by default.
    virtual void OnShapeChanged() {}
    // Told after the object was added to (bAttached 1) or removed from (0) a
    // collision world's broad phase; nothing by default.
    virtual void OnWorldAttachChanged(OvCollisionWorld* pWorld, int bAttached) {}
    virtual void ReservedCollisionHook() {}
    // Non-zero puts the object in the world's second list while it is attached.
    virtual int UsesWorldSecondaryList() const { return 0; }
    // The body behind the object: null here, bodies answer themselves.
    virtual OvSgBodyNode* GetBodyNode() { return nullptr; }
    virtual const OvSgBodyNode* GetBodyNode2() const { return nullptr; }
    // Bits 3-7 of the flags word, 0..31.
    virtual uint32_t GetGroup() const;
    // 1 when the group is 0 or 4, else 0.
    virtual int IsGroupZeroOrFour() const;
    // Stores uiGroup & 31 as the group and answers it. A different group clears
    // the broad-phase handle word (the broad phase must file the object again);
    // the same group keeps it.
    virtual uint32_t SetGroup(uint32_t uiGroup);

    bool IsStatic() const { return (m_uiCollisionFlags & OV_COLLISION_STATIC) != 0; }

    // --- Fields ---------------------------------------------------------------
    uint32_t m_uiCollisionFlags = 0;      // OV_COLLISION_... and the group
    uint32_t m_uiBroadPhaseHandle = 0;    // the broad phase's handle of the object; 0 when cleared
};
