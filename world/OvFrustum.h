#pragma once
// OvFrustum: a view volume as up to ten planes (a, b, c, d), inside where
// a*x + b*y + c*z + d >= 0, with its box, its corner (or polygon) points, the
// counts and the eye it was built from. Cameras keep one in world space; the
// portal clipping builds one from the eye through a portal's points.
// Free functions here build and read the record.
//
// Ownership: a plain value, copied by value. Thread: any.
// Errors: none are reported; degenerate edges give the documented fallback
// planes, face numbers out of range write nothing.
#include <cstddef>
#include <cstdint>

#include "core/OvVector3.h"
#include "core/OvVector4.h"

class OvPlaneSet;

class OvFrustum
{
public:
    static constexpr uint32_t kMaxPlanes = 10;
    static constexpr uint32_t kMaxPoints = 8;

    OvVector4 m_aPlanes[kMaxPlanes];                               // inside-positive planes
    OvVector3 m_BoxMin{1000000.0f, 1000000.0f, 1000000.0f};
    OvVector3 m_BoxMax{-1000000.0f, -1000000.0f, -1000000.0f};
    OvVector3 m_BoxMin2{1000000.0f, 1000000.0f, 1000000.0f};       // copies read by the box tests
    OvVector3 m_BoxMax2{-1000000.0f, -1000000.0f, -1000000.0f};
    OvVector3 m_aPoints[kMaxPoints];                               // camera corners or polygon points
    uint32_t m_uiPlaneCount = 0;
    uint32_t m_uiPointCount = 0;
    uint32_t m_auiPad[2] = {0, 0};
    OvVector3 m_Eye;
    uint32_t m_bValid = 0;                                         // 1: built from eight corners

    // The planes as a plane set (count and planes from entry 0).
    void ToPlaneSet(OvPlaneSet& rOut) const;
};

static_assert(offsetof(OvFrustum, m_BoxMin) == 10 * 16);
static_assert(offsetof(OvFrustum, m_aPoints) == 14 * 16);
static_assert(offsetof(OvFrustum, m_uiPlaneCount) == 22 * 16);
static_assert(offsetof(OvFrustum, m_Eye) == 23 * 16);
static_assert(offsetof(OvFrustum, m_bValid) == 24 * 16);

// Eight camera-local corners from a near point and a far point (x, y the
// half-extents, z the distance): far corners 0-3, near corners 4-7, sign pairs
// (-,-), (-,+), (+,+), (+,-). With bViewPort and a ViewPort (x, y, w, h) whose w
// and h are both non-zero, the corners bound that sub-rectangle. A near point
// whose x is below 0.001 is replaced by (0.001, 0.001, 0.001).
void BuildFrustumCorners(OvVector3 (&aCorners)[8], const OvVector3& nearPoint, const OvVector3& farPoint,
                         int bViewPort, const OvVector4& viewPort);

// Planes, box, counts, eye and valid flag from the eight corners in m_aPoints.
void BuildFrustumPlanes(OvFrustum& rFrustum, const OvVector3& eye);

// Side planes from m_Eye through m_aPoints[0..m_uiPointCount); a valid camera
// frustum is rebuilt from its corners instead.
void BuildPolygonFrustum(OvFrustum& rFrustum);

// The four corners of face 0-5 (faces in plane order); other faces write nothing.
void GetFrustumFaceCorners(const OvFrustum& frustum, int iFace, OvVector3 (&aOut)[4]);

// Clips the segment a-b against the first uiCount planes. 0 when it lies wholly
// behind a plane (outputs untouched), else 1 with the clipped ends (w 0).
int ClipSegmentToPlanes(const OvVector4* pPlanes, uint32_t uiCount, const OvVector3& a, const OvVector3& b,
                        OvVector3& rOutA, OvVector3& rOutB);
int ClipSegmentToPlanes(const OvFrustum& frustum, const OvVector3& a, const OvVector3& b, OvVector3& rOutA,
                        OvVector3& rOutB);
