#pragma once
// OvCollShape: the base of the collision shapes (box, triangle, sphere, Y-axis cylinder,
// triangle mesh, group). A shape lives in its own frame; operations that need world
// space get the world matrix from the caller (the mesh walk reads its owner's).
// It carries the collision group and mask words, three surface coefficients and
// the offset of its centre, and keeps the index of its bounds record in the
// collision cache (never a pointer: the record array moves when it grows).
//
// Ownership: a collision object owns its own shape (deleted when replaced and when
// the object goes); a group owns its children. The owner link is not counted.
// Lifetime: constructor to deleting destructor; the bounds record is held all that
// time. Thread: main thread. Errors: none reported.
#include <cstdint>

#include "core/OvVector3.h"

class OvCollisionObject;
class OvMatrix44;
struct OvCollisionBounds;

// Values of OvCollShape::GetKind.
enum OvCollShapeKind : uint32_t
{
    OV_COLL_SHAPE_BOX = 0,
    OV_COLL_SHAPE_TRIANGLE = 1,
    OV_COLL_SHAPE_SPHERE = 2,
    OV_COLL_SHAPE_CYLINDER = 3,
    OV_COLL_SHAPE_MESH = 4,
    OV_COLL_SHAPE_GROUP = 5,
};

inline constexpr float OV_COLL_SHAPE_DEFAULT_MARGIN = 0.001f;

class OvCollShape
{
public:
    OvCollShape();
    virtual ~OvCollShape();
    OvCollShape(const OvCollShape&) = delete;
    OvCollShape& operator=(const OvCollShape&) = delete;

    // Writes the shape's world box for the matrix into rBounds, both pairs.
    virtual void ComputeBounds(const OvMatrix44& world, OvCollisionBounds& rBounds) const = 0;
    // Diagonal of the inertia tensor for a mass in kg: (Ixx, Iyy, Izz, 0).
    virtual void GetLocalInertia(float fMass, OvVector3& rOut) const = 0;
    virtual uint32_t GetKind() const = 0;
    // Stores the collision group word (a group also passes it to its children).
    virtual void SetCollisionGroup(uint32_t uiGroup);
    // Stores restitution, friction and second friction (a group passes them on).
    virtual void SetSurfaceCoefficients(float fRestitution, float fFriction, float fSecondFriction);
    // Debug drawing with the world matrix and the colour word; nothing here.
    virtual void DebugDraw(const OvMatrix44& world, const uint32_t* puiColour) const {}

    // Writes ComputeBounds(world) into this shape's own record.
    void ComputeOwnBounds(const OvMatrix44& world) const;
    // The shape's record; valid until the cache next grows.
    OvCollisionBounds* GetBounds() const;
    uint32_t GetBoundsIndex() const { return m_uiBoundsIndex; }

    OvCollisionObject* GetOwner() const { return m_pOwner; }
    void SetOwner(OvCollisionObject* pOwner) { m_pOwner = pOwner; }
    float GetMargin() const { return m_fMargin; }
    void SetMargin(float fMargin) { m_fMargin = fMargin; }
    float GetRestitution() const { return m_fRestitution; }
    float GetFriction() const { return m_fFriction; }
    float GetSecondFriction() const { return m_fSecondFriction; }
    const OvVector3& GetLocalOffset() const { return m_vLocalOffset; }
    void SetLocalOffset(const OvVector3& v) { m_vLocalOffset = v; }
    const OvVector3& GetWorldCentre() const { return m_vWorldCentre; }
    void SetWorldCentre(const OvVector3& v) { m_vWorldCentre = v; }
    uint32_t GetOffsetFixed() const { return m_uiOffsetFixed; }
    void SetOffsetFixed(uint32_t ui) { m_uiOffsetFixed = ui; }
    uint32_t GetCollisionMask() const { return m_uiCollisionMask; }
    void SetCollisionMask(uint32_t ui) { m_uiCollisionMask = ui; }
    uint32_t GetCollisionGroup() const { return m_uiCollisionGroup; }

    // Whether two shapes may collide: each one's group shares a bit with the other's mask.
    static bool CanCollide(const OvCollShape& a, const OvCollShape& b)
    {
        return (a.m_uiCollisionGroup & b.m_uiCollisionMask) != 0 && (b.m_uiCollisionGroup & a.m_uiCollisionMask) != 0;
    }

protected:
    OvCollisionObject* m_pOwner = nullptr;   // not owned
    float m_fMargin = OV_COLL_SHAPE_DEFAULT_MARGIN;  // metres
    uint32_t m_uiBoundsIndex = 0;           // record in the collision cache
    float m_fRestitution = 0.5f;
    float m_fSecondFriction = 0.5f;
    float m_fFriction = 0.5f;
    OvVector3 m_vLocalOffset;               // the shape's centre in its own frame
    OvVector3 m_vWorldCentre;               // local offset mapped by the owner's world matrix
    uint32_t m_uiOffsetFixed = 0;           // non-zero: a group keeps its local offset
    uint32_t m_uiCollisionMask = 0xFFFFFFFFu;
    uint32_t m_uiCollisionGroup = 1;
};

// Per axis a_j = sum_i |M_ij| * s_i: the extents of a box of half extents s under M's block.
OvVector3 OvAbsRotateExtents(const OvVector3& s, const OvMatrix44& m);
