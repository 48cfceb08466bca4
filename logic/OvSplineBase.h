#pragma once
// OvSplineBase and its kinds: spline curves through an ordered list of control
// points, sampled by a parameter t in [0, 1] that runs in proportion to segment
// length (or, for the time-stepped kind, segment time). "Linear" (OvSplineBase)
// joins the points with straight segments; "Rounded" (OvSpline_RNS) with cubic
// Hermite segments whose tangents split the angle at each point; "Smoothed"
// (OvSpline_SNS) is built with three smoothing passes; "TimeStepped"
// (OvSpline_TNS) takes segment durations instead of lengths and a speed
// constraint. Each point also carries the orientation and fields of view of the
// way point it came from, so one sample gives a whole camera.
//
// Ownership: the owner fills a curve (ResizePoints, AddPoint, then the passes of
// its kind) and samples it; the curve owns its points and holds a counted
// reference on the way point added last. Thread: whoever owns it; nothing locks
// (the spline node serialises building and sampling).
// Errors: none; points within 1e-6 of their predecessor are dropped, divisions by
// a segment value of 0 give 0, and parameters outside [0, 1] are clamped where the
// walk is not defined for them.
#include <cstdint>
#include <vector>

#include "core/OvMatrix44.h"
#include "core/OvQuaternion.h"
#include "core/OvVector3.h"
#include "core/OvVector4.h"

class OvNodeBase;

// The cubic Hermite basis, rows (2, -2, 1, 1), (-3, 3, -2, -1), (0, 0, 1, 0),
// (1, 0, 0, 0), built at start-up.
extern const OvMatrix44 g_HermiteBasis;

struct OvSplinePoint
{
    OvVector4 m_Position;      // w 0
    OvVector4 m_Tangent;       // w 0
    float m_fSegment = 0.0f;   // length (or seconds) of the segment to the next point
    OvMatrix44 m_Orientation;  // the way point's local matrix
    float m_fFovX = 60.0f;     // degrees
    float m_fFovY = 60.0f;
};

struct OvSplineSample
{
    OvMatrix44 m_Matrix;       // rows 0-2 the orientation, row 3 (0, 0, 0, 1)
    float m_fFovX = 60.0f;     // degrees
    float m_fFovY = 60.0f;
    OvVector4 m_Position;
    OvVector4 m_Direction;     // unit length when sampled
    OvVector4 m_Further;       // always zero
    int32_t m_iSegment = 0;
    uint32_t m_uiValid = 0;    // 1 when the curve had a point
};

// Flag of SampleCamera: also the fields of view and the orientation.
inline constexpr uint32_t OV_SPLINE_SAMPLE_LENS = 2u;

// The cubic Hermite point between P0 and P1 with tangents T0 and T1 at u.
OvVector3 EvaluateHermiteSegment(const OvVector3& p0, const OvVector3& t0, const OvVector3& p1, const OvVector3& t1,
                                 float u);

class OvSplineBase
{
public:
    OvSplineBase() = default;
    // Releases the element reference.
    virtual ~OvSplineBase();
    OvSplineBase(const OvSplineBase&) = delete;
    OvSplineBase& operator=(const OvSplineBase&) = delete;

    // Appends a point (see the .cpp); pWayPoint (a transform node, or null) gives
    // the orientation and fields of view and becomes the element reference.
    virtual void AddPoint(const OvVector3& position, OvNodeBase* pWayPoint, float fPeriod);
    // The straight position at t.
    virtual OvVector4 Evaluate(float t, int32_t* piSegment);
    // The blended orientation at t (shorter arc).
    virtual OvQuaternion EvaluateOrientation(float t, int32_t* piSegment);

    // Records open or closed, adds the closing segment, computes the tangents.
    void Finalise(bool bClosed);
    void SmoothTangents();
    void ConstrainTangents();
    OvVector3 GetStartTangent(int32_t i) const;
    OvVector3 GetEndTangent(int32_t i) const;
    // A whole camera at t; flag OV_SPLINE_SAMPLE_LENS adds the lens and orientation.
    OvSplineSample SampleCamera(float t, uint32_t uiFlags);
    // The control polygon, the indices, the curve and the preview marker.
    void DrawDebug(uint32_t uiColour);
    // Exactly n constructed records (new ones with L 0 and fields of view 60).
    void ResizePoints(uint32_t n);
    // Back to empty: no points, no element, preview 0 (the closed flag stays).
    void Clear();

    // The segment holding t (0 <= t <= 1) and the parameter within it.
    void FindSegment(float t, int32_t& ri, float& ru) const;
    int32_t Next(int32_t i) const { return i + 1 < m_iCount ? i + 1 : 0; }
    int32_t Prev(int32_t i) const { return i > 0 ? i - 1 : m_iCount - 1; }
    int32_t GetCount() const { return m_iCount; }
    const OvSplinePoint& GetPoint(int32_t i) const { return m_Points[size_t(i)]; }
    OvSplinePoint& GetPoint(int32_t i) { return m_Points[size_t(i)]; }
    float GetTotal() const { return m_fTotal; }
    bool IsClosed() const { return m_uiClosed != 0; }
    OvNodeBase* GetElement() const { return m_pElement; }

    float m_fPreview = 0.0f;            // the preview marker's parameter
    uint32_t m_uiClosed = 0;
    uint32_t m_uiDebugSamples = 0;      // samples DrawDebug draws; raised and capped there

protected:
    OvNodeBase* m_pElement = nullptr;   // counted: the way point added last
    std::vector<OvSplinePoint> m_Points;
    float m_fTotal = 0.0f;              // world units, or seconds
    int32_t m_iCount = 0;

    // The shared part of AddPoint: fSegment becomes the last point's value.
    bool Append(const OvVector3& position, OvNodeBase* pWayPoint, float fSegment);
    OvVector3 Position(int32_t i) const;
    OvVector3 Tangent(int32_t i) const;
    void SetTangent(int32_t i, const OvVector3& v);
    OvVector3 SmoothedTangent(int32_t i) const;
};

// "Rounded": cubic Hermite segments.
class OvSpline_RNS : public OvSplineBase
{
public:
    OvVector4 Evaluate(float t, int32_t* piSegment) override;
};

// "Smoothed": built with three smoothing passes.
class OvSpline_SNS : public OvSpline_RNS
{
};

// "TimeStepped": segment durations instead of lengths.
class OvSpline_TNS : public OvSpline_SNS
{
public:
    // As the base, but the last point's segment value is the period.
    void AddPoint(const OvVector3& position, OvNodeBase* pWayPoint, float fPeriod) override;
};
