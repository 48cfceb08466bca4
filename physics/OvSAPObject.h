#pragma once
// OvSAPObject: what the broad phase holds a handle for. Its type word says which
// kind of member it is, and the pair filter and every pair walk test it: bit 0 a
// collision object, bit 2 a ray. Every collision object (bodies included) is
// one.
//
// Ownership: owned by whoever made the derived object; the broad phase and the
// pair caches keep plain pointers, valid while the member holds its handle.
// Thread: main thread; rays attach under one lock shared by all rays.
// Errors: none.
#include <cstdint>

class OvCollisionRay;
class OvCollisionWorld;

inline constexpr uint32_t OV_SAP_TYPE_COLLISION_OBJECT = 0x1u;
inline constexpr uint32_t OV_SAP_TYPE_RAY = 0x4u;

class OvSAPObject
{
public:
    explicit OvSAPObject(uint32_t uiType = 0) : m_uiType(uiType) {}
    virtual ~OvSAPObject() = default;
    OvSAPObject(const OvSAPObject&) = delete;
    OvSAPObject& operator=(const OvSAPObject&) = delete;

    bool IsCollisionObject() const { return (m_uiType & OV_SAP_TYPE_COLLISION_OBJECT) != 0; }
    bool IsRay() const { return (m_uiType & OV_SAP_TYPE_RAY) != 0; }

    // Defined by the physics library. Under the global ray lock: makes the world
    // the ray's world (also when null); with a world, attach gives the ray a
    // broad-phase handle when it has none (a point box at the origin) and detach
    // takes its handle out. A handle held in another world is taken out of that
    // world first, so a ray never keeps a handle in a world it has left.
    static void AttachToWorld(OvCollisionRay* pRay, OvCollisionWorld* pWorld, int iAttach);

    uint32_t m_uiType = 0;  // OV_SAP_TYPE_... bits
};
