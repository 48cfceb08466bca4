#pragma once
// OvSAPObject: what the broad phase holds a handle for. Its type word says which
// kind of member it is, and the pair filter and every pair walk test it: bit 0 a
// collision object, bit 2 a ray. It lives in the core because every collision
// object (bodies included) is one.
//
// Ownership: owned by whoever made the derived object; the broad phase and the
// pair caches keep plain pointers, valid while the member holds its handle.
// Thread: main thread. Errors: none.
#include <cstdint>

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

    uint32_t m_uiType = 0;  // OV_SAP_TYPE_... bits
};
