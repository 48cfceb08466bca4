#pragma once
// OvShapeBase and its five kinds (sphere, cylinder, disk, infinite plane, plane
// quad): small value objects describing a shape placed by a matrix that belongs to
// somebody else (rows 0-2 the local X, Y, Z axes, used as they are, unnormalised;
// row 3 the origin O). They answer where a ray meets the shape, whether a movement
// crosses into it, whether a point is inside, a signed distance and the surface
// direction, and draw themselves for debugging. Trigger volumes build one on the
// stack for every test; particle affectors keep one as a member.
//
// Ownership: the frame is borrowed; the holder keeps it alive while the shape is
// used. Thread: any (no shared state; drawing is main-thread only).
// Errors: none; a null frame (or a singular cylinder frame) answers false, 0 or the
// zero vector and draws nothing. The front of a flat shape is the side its Z axis
// points to; the front of the sphere and the cylinder is their outside.
#include "core/OvVector3.h"
#include "core/OvVector4.h"

class OvMatrix44;

class OvShapeBase
{
public:
    explicit OvShapeBase(const OvMatrix44* pFrame = nullptr) : m_pFrame(pFrame) {}
    virtual ~OvShapeBase() = default;

    // Whether the ray o + t d meets the surface; rT receives t where the kind says
    // so (t may be negative: a surface behind the origin).
    virtual bool IntersectRay(float& rT, const OvVector3& o, const OvVector3& d) const = 0;
    // Whether the movement from a to b crosses into the shape (front to back of a
    // flat shape), or with bBothWays in either direction.
    virtual bool CrossesSegment(const OvVector3& a, const OvVector3& b, bool bBothWays) const = 0;
    // p strictly inside.
    virtual bool Contains(const OvVector3& p) const = 0;
    // Positive outside (in front), negative inside (behind).
    virtual float SignedDistance(const OvVector3& p) const = 0;
    // The direction the surface faces at or towards p (w 0).
    virtual OvVector4 GetNormal(const OvVector3& p) const = 0;
    // Draws through the debug shape sink, the line sink and the world text.
    virtual void DebugDraw() const {}

    const OvMatrix44* m_pFrame;   // not owned
};

class OvShapeSphere : public OvShapeBase
{
public:
    OvShapeSphere(const OvMatrix44* pFrame, float fRadius) : OvShapeBase(pFrame), m_fRadius(fRadius) {}
    bool IntersectRay(float& rT, const OvVector3& o, const OvVector3& d) const override;
    bool CrossesSegment(const OvVector3& a, const OvVector3& b, bool bBothWays) const override;
    bool Contains(const OvVector3& p) const override;
    float SignedDistance(const OvVector3& p) const override;
    OvVector4 GetNormal(const OvVector3& p) const override;
    void DebugDraw() const override;
    float m_fRadius;
};

// A solid cylinder around the local Z axis from z = -h to z = +h.
class OvShapeCylinder : public OvShapeBase
{
public:
    OvShapeCylinder(const OvMatrix44* pFrame, float fRadius, float fHalfHeight)
        : OvShapeBase(pFrame), m_fRadius(fRadius), m_fHalfHeight(fHalfHeight)
    {
    }
    // The caps first (from beyond a cap), then the infinite side; the side hit's
    // height is not checked.
    bool IntersectRay(float& rT, const OvVector3& o, const OvVector3& d) const override;
    // As the sphere's rule over Contains, passing through the capped cylinder.
    bool CrossesSegment(const OvVector3& a, const OvVector3& b, bool bBothWays) const override;
    // Strictly inside in local space: |z| < h and x² + y² < r².
    bool Contains(const OvVector3& p) const override;
    float SignedDistance(const OvVector3& p) const override;
    OvVector4 GetNormal(const OvVector3& p) const override;
    void DebugDraw() const override;
    float m_fRadius;
    float m_fHalfHeight;

private:
    // Local point and direction; false for a null or singular frame.
    bool ToLocal(const OvVector3& p, OvVector3& rLocal, bool bDirection) const;
};

class OvShapeDisk : public OvShapeBase
{
public:
    OvShapeDisk(const OvMatrix44* pFrame, float fRadius) : OvShapeBase(pFrame), m_fRadius(fRadius) {}
    bool IntersectRay(float& rT, const OvVector3& o, const OvVector3& d) const override;
    bool CrossesSegment(const OvVector3& a, const OvVector3& b, bool bBothWays) const override;
    bool Contains(const OvVector3& p) const override { return false; }
    float SignedDistance(const OvVector3& p) const override;
    OvVector4 GetNormal(const OvVector3& p) const override;
    void DebugDraw() const override;
    float m_fRadius;
};

class OvShapePlane : public OvShapeBase
{
public:
    explicit OvShapePlane(const OvMatrix44* pFrame) : OvShapeBase(pFrame) {}
    bool IntersectRay(float& rT, const OvVector3& o, const OvVector3& d) const override;
    bool CrossesSegment(const OvVector3& a, const OvVector3& b, bool bBothWays) const override;
    bool Contains(const OvVector3& p) const override { return false; }
    float SignedDistance(const OvVector3& p) const override;
    OvVector4 GetNormal(const OvVector3& p) const override;
    void DebugDraw() const override;
};

// The rectangle from -u to +u along X and -v to +v along Y.
class OvShapePlaneQuad : public OvShapeBase
{
public:
    OvShapePlaneQuad(const OvMatrix44* pFrame, float fHalfWidth, float fHalfHeight)
        : OvShapeBase(pFrame), m_fHalfWidth(fHalfWidth), m_fHalfHeight(fHalfHeight)
    {
    }
    // Strictly inside the rectangle; t is stored even for a miss.
    bool IntersectRay(float& rT, const OvVector3& o, const OvVector3& d) const override;
    // The crossing point inside the rectangle, bounds included.
    bool CrossesSegment(const OvVector3& a, const OvVector3& b, bool bBothWays) const override;
    bool Contains(const OvVector3& p) const override { return false; }
    float SignedDistance(const OvVector3& p) const override;
    OvVector4 GetNormal(const OvVector3& p) const override;
    void DebugDraw() const override;
    float m_fHalfWidth;
    float m_fHalfHeight;
};
