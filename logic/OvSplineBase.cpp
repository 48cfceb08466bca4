/*
 * Builds a curve point by point and then samples it. Append fills pre-sized records and sums their
 * segment values into m_fTotal; Finalise derives the tangents from the finished positions, and the
 * smoothing and constraining passes rewrite those tangents in place. Sampling goes through
 * FindSegment, which turns t into a segment index and a local u that the position, orientation and
 * lens blends share. The array must be sized before points are added, and Finalise must come
 * before the tangent passes.
 */
#include "logic/OvSplineBase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/OvDefNode.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvRGBA.h"
#include "core/OvSgTransformNode.h"
#include "core/OvString.h"
#include "logic/OvAttributeTarget.h"
#include "logic/OvDebugShapeSink.h"
#include "logic/OvLogicMaths.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

namespace
{
constexpr float kEpsilon = 1.1920929e-7f;
// The square of kEpsilon, so squared lengths can be tested against the same tolerance without a
// square root.
constexpr float kZeroSquare = 1.4210855e-14f;

OvMatrix44 MakeHermiteBasis()
{
    OvMatrix44 m;
    const float a[4][4] = {{2, -2, 1, 1}, {-3, 3, -2, -1}, {0, 0, 1, 0}, {1, 0, 0, 0}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = a[r][c];
    return m;
}

OvVector3 Xyz(const OvVector4& v)
{
    return OvVector3(v.x, v.y, v.z);
}

OvVector4 Xyz0(const OvVector3& v)
{
    return OvVector4(v.x, v.y, v.z, 0.0f);
}


// a / b, with 0 for a segment value of 0.
float Quotient(float a, float b)
{
    // A segment value of 0 occurs at the last point of an open curve and for a period of 0, so
    // callers get a zero term instead of an infinity that would spread through the tangents.
    return b != 0.0f ? a / b : 0.0f;
}

float Distance(const OvVector3& a, const OvVector3& b)
{
    const float fSquare = (b - a).LengthSquared();
    // Points closer than kEpsilon give exactly 0, the value Quotient and FindSegment test for.
    return fSquare < kZeroSquare ? 0.0f : std::sqrt(fSquare);
}

// The way point's lens, read by attribute name so that any transform node serves.
void ReadLens(OvNodeBase* pWayPoint, float& rfFovX, float& rfFovY)
{
    ReadAttributeValue(FindClassAttribute(pWayPoint, OvString("m_fFovX")), pWayPoint, rfFovX);
    ReadAttributeValue(FindClassAttribute(pWayPoint, OvString("m_fFovY")), pWayPoint, rfFovY);
}
}  // namespace

// Filled by a function call during static initialisation, so a static object in another source
// file that evaluates a curve in its constructor may still find it all zero.
const OvMatrix44 g_HermiteBasis = MakeHermiteBasis();

// Tangents are taken per unit of u, not per unit of length, so callers scale them by the segment
// value first. With p0 = 0, p1 = 1 and both tangents 1, the cubic and square coefficients are 0,
// the linear one is 1, and the result is u itself: a straight line at even speed.
OvVector3 EvaluateHermiteSegment(const OvVector3& p0, const OvVector3& t0, const OvVector3& p1, const OvVector3& t1,
                                 float u)
{
    // Coefficient rows = basis x geometry rows (P0, P1, T0, T1).
    const OvVector3 aGeometry[4] = {p0, p1, t0, t1};
    OvVector3 aCoefficients[4];
    for (int r = 0; r < 4; ++r)
    {
        OvVector3 row(0.0f, 0.0f, 0.0f);
        for (int k = 0; k < 4; ++k)
            row += aGeometry[k] * g_HermiteBasis.m[r][k];
        aCoefficients[r] = row;
    }
    return aCoefficients[0] * (u * u * u) + aCoefficients[1] * (u * u) + aCoefficients[2] * u + aCoefficients[3];
}

// --- Building -------------------------------------------------------------------------------

OvSplineBase::~OvSplineBase()
{
    OvNodeBase::Release(m_pElement);
    m_pElement = nullptr;
}

void OvSplineBase::Clear()
{
    m_Points.clear();
    m_iCount = 0;
    m_fPreview = 0.0f;
    m_fTotal = 0.0f;
    // The member is cleared before the release, so code run by the release cannot reach the old
    // element through this curve.
    OvNodeBase* pOld = m_pElement;
    m_pElement = nullptr;
    OvNodeBase::Release(pOld);
}

// Leaves m_iCount alone, so it belongs after Clear and before the first point. On a cleared curve
// each record is new, which gives the last point the segment value 0 that marks an open end.
void OvSplineBase::ResizePoints(uint32_t n)
{
    if (m_Points.capacity() < n)
        m_Points.reserve(n);
    m_Points.resize(n);
}

OvVector3 OvSplineBase::Position(int32_t i) const
{
    return Xyz(m_Points[size_t(i)].m_Position);
}

OvVector3 OvSplineBase::Tangent(int32_t i) const
{
    return Xyz(m_Points[size_t(i)].m_Tangent);
}

void OvSplineBase::SetTangent(int32_t i, const OvVector3& v)
{
    m_Points[size_t(i)].m_Tangent = Xyz0(v);
}

// The segment value belongs to the point where the segment starts, so each new point completes its
// predecessor. Points at x = 0, 3 and 7 with measured lengths store 3, 4 and 0, total 7. Both
// rejections happen before anything is written, so a refused point leaves the curve, the total and
// the element reference unchanged.
bool OvSplineBase::Append(const OvVector3& position, OvNodeBase* pWayPoint, float fSegment)
{
    if (size_t(m_iCount) >= m_Points.size())
        return false;   // the owner sizes the array beforehand
    if (m_iCount > 0)
    {
        const float d = (position - Position(m_iCount - 1)).Length();
        // Written as a negated comparison so that a NaN distance is refused as well.
        if (!(d > 1e-6f))
            return false;
        // A negative fSegment asks for the measured distance; 0 is a real value and is kept.
        const float fValue = fSegment < 0.0f ? d : fSegment;
        m_Points[size_t(m_iCount - 1)].m_fSegment = fValue;
        m_fTotal += fValue;
    }
    else
    {
        m_fTotal = 0.0f;
    }
    OvSplinePoint& rPoint = m_Points[size_t(m_iCount)];
    // A null way point, or one that is not a transform node, leaves the record's orientation and
    // fields of view as they were.
    if (auto* pTransform = dynamic_cast<OvSgTransformNode*>(pWayPoint))
    {
        rPoint.m_Orientation = *pTransform->GetLocalMatrix();
        ReadLens(pWayPoint, rPoint.m_fFovX, rPoint.m_fFovY);
    }
    rPoint.m_Position = Xyz0(position);
    ++m_iCount;
    // The new reference is taken before the old one is released, so adding the same way point
    // twice in a row cannot destroy it in between. A null way point drops the held element.
    if (pWayPoint)
        pWayPoint->AddRef();
    OvNodeBase* pOld = m_pElement;
    m_pElement = pWayPoint;
    OvNodeBase::Release(pOld);
    return true;
}

void OvSplineBase::AddPoint(const OvVector3& position, OvNodeBase* pWayPoint, float fPeriod)
{
    Append(position, pWayPoint, -1.0f);
}

void OvSpline_TNS::AddPoint(const OvVector3& position, OvNodeBase* pWayPoint, float fPeriod)
{
    // The period is the time taken to reach this point from the previous one; for the first point
    // it goes unused. Clamping to 0 matters because Append would read a negative period as a
    // request to measure the distance.
    Append(position, pWayPoint, std::max(fPeriod, 0.0f));
}

// Solves for the tangent at i that makes the second derivative of the cubic segment zero there,
// given the tangent at the next point. The curve then leaves point i without bending.
// GetEndTangent is the mirror image for the segment arriving at i.
OvVector3 OvSplineBase::GetStartTangent(int32_t i) const
{
    const int32_t j = Next(i);
    return ((Position(j) - Position(i)) * Quotient(3.0f, m_Points[size_t(i)].m_fSegment) - Tangent(j)) * 0.5f;
}

OvVector3 OvSplineBase::GetEndTangent(int32_t i) const
{
    const int32_t j = Prev(i);
    return ((Position(i) - Position(j)) * Quotient(3.0f, m_Points[size_t(j)].m_fSegment) - Tangent(j)) * 0.5f;
}

// With fewer than three points nothing changes, not even the closed flag. Call it once per build,
// since closing adds the last segment to m_fTotal each time.
void OvSplineBase::Finalise(bool bClosed)
{
    const int32_t n = m_iCount;
    if (n < 3)
        return;
    m_uiClosed = bClosed ? 1u : 0u;
    if (bClosed)
    {
        const float fClosing = Distance(Position(n - 1), Position(0));
        m_Points[size_t(n - 1)].m_fSegment = fClosing;
        m_fTotal += fClosing;
    }
    auto splitAngle = [this](int32_t i) {
        // The difference of the unit directions to both neighbours points along the curve, equally
        // inclined to both segments. For (0,0), (1,0), (1,1) the middle point gets (0,1) - (-1,0)
        // = (1,1), normalised to about (0.71, 0.71). If the path doubles straight back the
        // difference vanishes and the tangent stays zero.
        const OvVector3 v =
            OvNormalisedOrZero(Position(Next(i)) - Position(i)) - OvNormalisedOrZero(Position(Prev(i)) - Position(i));
        const float fLength = v.Length();
        return fLength > kEpsilon ? v * (1.0f / fLength) : v;
    };
    if (bClosed)
    {
        for (int32_t i = 0; i < n; ++i)
            SetTangent(i, splitAngle(i));
        return;
    }
    for (int32_t i = 1; i < n - 1; ++i)
        SetTangent(i, splitAngle(i));
    // The end tangents come last because each is computed from its interior neighbour's tangent.
    SetTangent(0, GetStartTangent(0));
    SetTangent(n - 1, GetEndTangent(n - 1));
}

// Blends the bend-free tangents of the two adjoining segments, each weighted by the other
// segment's value, so the shorter segment counts more. With 1 before and 3 after, the arriving
// segment's tangent weighs 3/4 and the leaving one's 1/4.
OvVector3 OvSplineBase::SmoothedTangent(int32_t i) const
{
    const float fThis = m_Points[size_t(i)].m_fSegment;
    const float fPrev = m_Points[size_t(Prev(i))].m_fSegment;
    const OvVector3 sum = GetEndTangent(i) * fThis + GetStartTangent(i) * fPrev;
    return sum * Quotient(1.0f, fPrev + fThis);
}

void OvSplineBase::SmoothTangents()
{
    const int32_t n = m_iCount;
    if (n < 3)
        return;
    if (!m_uiClosed)
    {
        // Every new value from the tangents before the pass.
        std::vector<OvVector3> smoothed(static_cast<size_t>(n));
        smoothed[0] = GetStartTangent(0);
        for (int32_t j = 1; j < n - 1; ++j)
            smoothed[size_t(j)] = SmoothedTangent(j);
        smoothed[size_t(n - 1)] = GetEndTangent(n - 1);
        for (int32_t j = 0; j < n; ++j)
            SetTangent(j, smoothed[size_t(j)]);
        return;
    }
    // Closed: the writes lag one step behind the computations.
    const OvVector3 last = SmoothedTangent(n - 1);
    // Point 0 reads the tangent of point n - 1, so it is computed before that one is overwritten.
    OvVector3 pending = SmoothedTangent(0);
    SetTangent(n - 1, last);
    for (int32_t i = 1; i <= n - 2; ++i)
    {
        const OvVector3 current = SmoothedTangent(i);
        // Point i has just read the tangent of i - 1, so only now may that one be replaced.
        SetTangent(i - 1, pending);
        pending = current;
    }
    SetTangent(n - 2, pending);
}

void OvSplineBase::ConstrainTangents()
{
    const int32_t n = m_iCount;
    if (n < 3)
        return;
    // The ends of an open curve have only one adjoining segment and keep their tangents.
    const int32_t iFirst = m_uiClosed ? 0 : 1;
    const int32_t iLast = m_uiClosed ? n - 1 : n - 2;
    for (int32_t i = iFirst; i <= iLast; ++i)
    {
        // a and b are the average speeds before and after the point. The factor 4ab / (a + b)² is
        // 1 for equal speeds and shrinks as they differ: 1 and 3 give 12 / 16 = 0.75. A standstill
        // on either side gives 0. Measured lengths make both speeds 1 and change nothing, so the
        // pass matters for timed segments.
        const float a = Quotient(Distance(Position(Prev(i)), Position(i)), m_Points[size_t(Prev(i))].m_fSegment);
        const float b = Quotient(Distance(Position(i), Position(Next(i))), m_Points[size_t(i)].m_fSegment);
        SetTangent(i, Tangent(i) * Quotient(4.0f * a * b, (a + b) * (a + b)));
    }
}

// --- Sampling -------------------------------------------------------------------------------

void OvSplineBase::FindSegment(float t, int32_t& ri, float& ru) const
{
    ri = 0;
    ru = 0.0f;
    if (m_iCount <= 0)
        return;
    // Walks the summed segment values. With segments 2 and 3 and t = 0.6, D is 3; the first
    // segment ends at 2, so the result is segment 1 with u = (3 - 2) / 3.
    const float D = t * m_fTotal;
    float fStart = 0.0f;
    for (int32_t i = 0; i < m_iCount; ++i)
    {
        const float L = m_Points[size_t(i)].m_fSegment;
        if (i == m_iCount - 1 && L == 0.0f)
        {
            // Beyond the end of an open curve: the end of its last segment.
            ri = std::max(0, m_iCount - 2);
            ru = m_iCount > 1 ? 1.0f : 0.0f;
            return;
        }
        // The last index also accepts a D that rounding has pushed slightly past the running sum.
        if (D <= fStart + L || i == m_iCount - 1)
        {
            ri = i;
            ru = Quotient(D - fStart, L);
            return;
        }
        fStart += L;
    }
}

OvVector4 OvSplineBase::Evaluate(float t, int32_t* piSegment)
{
    int32_t i = 0;
    float u = 0.0f;
    FindSegment(std::clamp(t, 0.0f, 1.0f), i, u);
    if (piSegment)
        *piSegment = i;
    if (m_iCount <= 0)
        return OvVector4();
    return Xyz0(Position(i) + (Position(Next(i)) - Position(i)) * u);
}

OvVector4 OvSpline_RNS::Evaluate(float t, int32_t* piSegment)
{
    // An open curve stops at its end, while a closed one wraps: 1.25 becomes 0.25, and 1 becomes
    // 0, which is the same point.
    if (!m_uiClosed)
        t = std::min(t, 1.0f);
    else if (t > 0.0f)
        t = std::fmod(t, 1.0f);
    int32_t i = 0;
    float u = 0.0f;
    FindSegment(t, i, u);
    if (piSegment)
        *piSegment = i;
    if (m_iCount <= 0)
        return OvVector4();
    const int32_t j = Next(i);
    const float L = m_Points[size_t(i)].m_fSegment;
    // Stored tangents are per unit of segment value; multiplying by L converts them to the u scale
    // that the Hermite form expects.
    return Xyz0(EvaluateHermiteSegment(Position(i), Tangent(i) * L, Position(j), Tangent(j) * L, u));
}

OvQuaternion OvSplineBase::EvaluateOrientation(float t, int32_t* piSegment)
{
    int32_t i = 0;
    float u = 0.0f;
    FindSegment(std::clamp(t, 0.0f, 1.0f), i, u);
    if (piSegment)
        *piSegment = i;
    if (m_iCount <= 0)
        return OvQuaternion();
    OvQuaternion q0;
    OvQuaternion q1;
    q0.SetFromMatrix(m_Points[size_t(i)].m_Orientation);
    q1.SetFromMatrix(m_Points[size_t(Next(i))].m_Orientation);
    // q and -q are the same rotation; flipping one makes the blend take the shorter arc.
    if (q0.Dot(q1) < 0.0f)
        q1 = -q1;
    OvQuaternion q(q0.x + (q1.x - q0.x) * u, q0.y + (q1.y - q0.y) * u, q0.z + (q1.z - q0.z) * u,
                   q0.w + (q1.w - q0.w) * u);
    // A linear blend shortens the quaternion, so it is scaled back to unit length unless it is
    // practically zero.
    const float fSquare = q.Dot(q);
    if (fSquare >= kZeroSquare)
    {
        const float f = 1.0f / std::sqrt(fSquare);
        q = OvQuaternion(q.x * f, q.y * f, q.z * f, q.w * f);
    }
    return q;
}

OvSplineSample OvSplineBase::SampleCamera(float t, uint32_t uiFlags)
{
    OvSplineSample sample;
    if (m_iCount <= 0)
        return sample;
    sample.m_uiValid = 1;
    // Too few points for a curve: the result is a fixed camera at the first point, whatever t is,
    // with its view taken from the way point if one is held.
    if (m_iCount < 3)
    {
        const OvSplinePoint& rFirst = m_Points[0];
        sample.m_Position = rFirst.m_Position;
        if (m_pElement)
        {
            sample.m_Direction = Xyz0(rFirst.m_Orientation.GetRow(2));
            sample.m_fFovX = rFirst.m_fFovX;
            sample.m_fFovY = rFirst.m_fFovY;
            for (int r = 0; r < 3; ++r)
                sample.m_Matrix.SetRow(r, rFirst.m_Orientation.GetRow(r));
        }
        return sample;
    }
    int32_t iSegment = 0;
    sample.m_Position = Evaluate(t, &iSegment);
    sample.m_iSegment = iSegment;
    const OvVector3 position = Xyz(sample.m_Position);

    // The direction is a finite difference over 0.01 of the curve's own unit, expressed in t: a
    // total of 10 gives d = 0.001. An open curve looks backwards when t + d would pass its end; a
    // closed one wraps to its start.
    const float d = m_fTotal > 0.01f ? 0.01f / m_fTotal : (m_fTotal > 0.0f ? 1.0f : 0.0f);
    OvVector3 direction;
    if (t + d <= 1.0f)
        direction = Xyz(Evaluate(t + d, nullptr)) - position;
    else if (m_uiClosed)
        direction = Xyz(Evaluate(t + d - 1.0f, nullptr)) - position;
    else
        direction = position - Xyz(Evaluate(t - d >= 0.0f ? t - d : 0.0f, nullptr));
    if (direction.LengthSquared() < kZeroSquare)
    {
        // Where the neighbouring samples coincide, the chord from start to end stands in; if that
        // vanishes too, the direction is zero.
        direction = Xyz(Evaluate(1.0f, nullptr)) - Xyz(Evaluate(0.0f, nullptr));
        if (direction.LengthSquared() < kZeroSquare)
            direction = OvVector3(0.0f, 0.0f, 0.0f);
    }
    const float fLength = direction.Length();
    if (fLength > kEpsilon)
        direction = direction * (1.0f / fLength);
    sample.m_Direction = Xyz0(direction);

    if (uiFlags & OV_SPLINE_SAMPLE_LENS)
    {
        int32_t i = 0;
        float u = 0.0f;
        FindSegment(std::clamp(t, 0.0f, 1.0f), i, u);
        const OvSplinePoint& a = m_Points[size_t(i)];
        const OvSplinePoint& b = m_Points[size_t(Next(i))];
        sample.m_fFovX = a.m_fFovX + (b.m_fFovX - a.m_fFovX) * u;
        sample.m_fFovY = a.m_fFovY + (b.m_fFovY - a.m_fFovY) * u;
        const OvMatrix44 rotation = EvaluateOrientation(t, nullptr).ToMatrix44();
        for (int r = 0; r < 3; ++r)
            sample.m_Matrix.SetRow(r, rotation.GetRow(r));
    }
    return sample;
}

// --- Debug drawing --------------------------------------------------------------------------

void OvSplineBase::DrawDebug(uint32_t uiColour)
{
    const int32_t n = m_iCount;
    if (n < 3)
        return;
    const uint32_t uiBlue = OvRGBA(0, 0, 255, 255).GetWord();
    const uint32_t uiRed = OvRGBA(255, 0, 0, 255).GetWord();
    for (int32_t i = 1; i < n; ++i)
        OvLogicDrawLine(uiBlue, Position(i - 1), Position(i));
    if (m_uiClosed)
    {
        if (OvDebugShapeSink* pSink = GetDebugShapeSink())
            pSink->DrawLineTwoColour(uiBlue, uiRed, Position(n - 1), Position(0));
    }
    for (int32_t i = 0; i < n; ++i)
    {
        char acIndex[16];
        std::snprintf(acIndex, sizeof(acIndex), "%d", i);
        OvLogicDrawText3D(OvRGBA(255, 255, 255, 255).GetWord(), Position(i), 0, acIndex, 1.0f);
    }
    // Three points show only the polygon and indices; the curve and the preview marker need at
    // least four.
    if (n <= 3)
        return;

    // The count is kept between calls and never falls below four per point unless the cap of 3000
    // applies; 10 points give at least 40.
    if (m_uiDebugSamples < uint32_t(4 * n))
        m_uiDebugSamples = uint32_t(4 * n);
    if (m_uiDebugSamples > 3000)
        m_uiDebugSamples = 3000;
    const uint32_t N = m_uiDebugSamples;
    const float s = 1.0f / float(N);
    OvVector3 previous = Xyz(Evaluate(0.0f, nullptr));
    for (uint32_t k = 0; k <= N; ++k)
    {
        const OvVector3 current = Xyz(Evaluate(std::clamp(float(k) * s, 0.0f, 1.0f), nullptr));
        OvLogicDrawLine(uiColour, previous, current);
        previous = current;
    }

    // The preview marker flies the user test camera along the curve.
    m_fPreview += 0.001f;
    // Subtracting keeps the overshoot, so the marker moves evenly through the wrap. At 0.001 a
    // call, one run takes about 1000 calls.
    if (m_fPreview > 1.0f)
        m_fPreview -= 1.0f;
    m_fPreview = std::clamp(m_fPreview, 0.0f, 1.0f);
    const OvSplineSample sample = SampleCamera(m_fPreview, 0);
    const OvVector3 z = Xyz(sample.m_Direction);
    const OvVector3 x = OvVector3(0.0f, 1.0f, 0.0f).Cross(z);
    OvMatrix44 marker;
    marker.SetRow(0, x);
    marker.SetRow(1, z.Cross(x));
    marker.SetRow(2, z);
    marker.SetRow(3, Xyz(sample.m_Position));
    marker.m[0][3] = marker.m[1][3] = marker.m[2][3] = 0.0f;
    marker.m[3][3] = 1.0f;
    if (OvDebugShapeSink* pSink = GetDebugShapeSink())
        pSink->DrawAxes(marker, 2.0f);
    if (OvCameraManager* pCameras = OvCameraManager::Get(); pCameras && pCameras->m_pUserTestCamera)
    {
        OvSgCameraNode* pCamera = pCameras->m_pUserTestCamera;
        *pCamera->GetLocalMatrixForWrite() = marker;
        // The local matrix goes straight into the world matrix of the current frame index, so no
        // parent transform is applied here.
        pCamera->GetWorldMatrix(FrameBufferIndex.load()) = *pCamera->GetLocalMatrix();
    }
}
