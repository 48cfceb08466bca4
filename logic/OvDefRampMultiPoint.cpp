/*
 * Implements the ramps whose curve comes from a list of keys. The shared base edits, sorts and
 * stores the keys; the linear kind interpolates between them, the 1D Bézier evaluates its
 * polynomial from the y values, and the 2D Bézier looks its input up in a sampled curve. In the 2D
 * kind a new key count needs RebuildBasis and then RecomputeSamples, while a moved key needs only
 * the second. With two or more keys, each Curve first sends its input through ApplyInfinity.
 */
#include "logic/OvDefRampMultiPoint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvDataTypeTable.h"
#include "logic/OvRampManager.h"

OV_RTTI OvDefRampMultiPointBezier1D::s_Rtti(OV_CLASS_KIND_NODE, "OvDefRampMultiPointBezier1D", &OvDefRamp::s_Rtti,
                                            OvMakeClassId("ORBO"), 0, 336, &OvRampManager::s_pInstance,
                                            &OvNewObject<OvDefRampMultiPointBezier1D>);
OV_RTTI OvDefRampMultiPointBezier2D::s_Rtti(OV_CLASS_KIND_NODE, "OvDefRampMultiPointBezier2D", &OvDefRamp::s_Rtti,
                                            OvMakeClassId("ORBT"), 0, 368, &OvRampManager::s_pInstance,
                                            &OvNewObject<OvDefRampMultiPointBezier2D>);
OV_RTTI OvDefRampMultiPointLinear::s_Rtti(OV_CLASS_KIND_NODE, "OvDefRampMultiPointLinear", &OvDefRamp::s_Rtti,
                                          OvMakeClassId("ORML"), 0, 304, &OvRampManager::s_pInstance,
                                          &OvNewObject<OvDefRampMultiPointLinear>);

namespace
{
// Ten keys mean degree 9 at most, and 9! = 362880 stays well inside the 32 bits of
// OvRampFactorial.
constexpr uint32_t kMaxBezierKeys = 10;

void SetIcon(OV_RTTI& rRecord)
{
    rRecord.m_pcIcon = "Icons/OvRampNode.bmp";
    rRecord.m_pcIcon2 = "Icons/OvRampNode.bmp";
}

// Piecewise linear through points sorted by x: the first y at or before the first
// x, the last y at or after the last x, else the first bracketing pair (0 when
// the points are not sorted and none brackets s).
float Interpolate(const std::vector<OvRampKey>& points, float s)
{
    // The list must not be empty, because front and back are read unchecked; Curve tests that
    // before the call.
    if (s <= points.front().x)
        return points.front().y;
    if (s >= points.back().x)
        return points.back().y;
    for (size_t i = 1; i < points.size(); ++i)
    {
        const OvRampKey& a = points[i - 1];
        const OvRampKey& b = points[i];
        if (a.x <= s && s <= b.x)
        {
            // Two keys at the same x give u = 0 and so the first key's y, not a division by zero.
            // Between (0, 0) and (1, 10), s = 0.25 gives 2.5.
            const float u = b.x != a.x ? (s - a.x) / (b.x - a.x) : 0.0f;
            return (1.0f - u) * a.y + u * b.y;
        }
    }
    return 0.0f;
}
}  // namespace

// Exact up to 12! = 479001600; from 13 on the product wraps around.
uint32_t OvRampFactorial(uint32_t n)
{
    uint32_t uiResult = 1;
    for (uint32_t i = 2; i <= n; ++i)
        uiResult *= i;
    return uiResult;
}

// --- Key list ----------------------------------------------------------------------------

void OvDefRampMultiPoint::WriteAttributes(OvAttribute* pTree, int bStateOnly)
{
    OvDefRamp::WriteAttributes(pTree, bStateOnly);
    WritePoints(pTree);
}

void OvDefRampMultiPoint::ReadAttributes(OvAttribute* pTree)
{
    OvDefRamp::ReadAttributes(pTree);
    ReadPoints(pTree);
}

uint32_t OvDefRampMultiPoint::AddPoint(float x, float y)
{
    // The negated test refuses NaN too. Here 0 means refused, since a successful call returns at
    // least 1.
    if (!(x >= 0.0f && x <= 1.0f))
        return 0;
    if (m_Keys.size() >= 2)
    {
        for (size_t i = 1; i < m_Keys.size(); ++i)
        {
            // A position already taken by a key with a successor moves halfway to that successor:
            // with keys at 0 and 1, adding 0 puts the new key at 0.5.
            if (x == m_Keys[i - 1].x)
            {
                x = x + (m_Keys[i].x - x) * 0.5f;
                break;
            }
        }
    }
    m_Keys.push_back({x, y});
    SortPoints();
    return GetPointCount();
}

void OvDefRampMultiPoint::RemovePoint(uint32_t uiIndex)
{
    if (uiIndex >= m_Keys.size())
        return;
    // The last key fills the gap instead of the rest moving down, so indices held by a caller may
    // name another key afterwards.
    m_Keys[uiIndex] = m_Keys.back();
    m_Keys.pop_back();
}

void OvDefRampMultiPoint::SetPointX(uint32_t uiIndex, float x)
{
    if (uiIndex >= m_Keys.size())
        return;
    x = std::clamp(x, 0.0f, 1.0f);
    // A position held by another key is refused, also when the clamp produced it: with keys at 0,
    // 0.5 and 1, moving the middle one to 1.5 clamps to 1 and changes nothing.
    for (uint32_t i = 0; i < m_Keys.size(); ++i)
    {
        if (i != uiIndex && m_Keys[i].x == x)
            return;
    }
    const uint32_t uiLast = GetPointCount() - 1;
    bool bAllowed = true;
    // A lone key has no neighbours to read. Otherwise a key may move only between its neighbours,
    // which keeps the list sorted and the index valid without a new sort.
    if (uiLast == 0)
        bAllowed = true;
    else if (uiIndex == 0)
        bAllowed = x <= m_Keys[1].x;
    else if (uiIndex == uiLast)
        bAllowed = x >= m_Keys[uiLast - 1].x;
    else
        bAllowed = x >= m_Keys[uiIndex - 1].x && x <= m_Keys[uiIndex + 1].x;
    if (bAllowed)
        m_Keys[uiIndex].x = x;
}

void OvDefRampMultiPoint::SetPointY(uint32_t uiIndex, float y)
{
    if (uiIndex < m_Keys.size())
        m_Keys[uiIndex].y = y;
}

void OvDefRampMultiPoint::MovePoint(uint32_t uiIndex, float x, float y, int bClampY)
{
    // The two halves are independent: when SetPointX refuses the position, the y value is still
    // set.
    SetPointX(uiIndex, x);
    SetPointY(uiIndex, bClampY ? std::clamp(y, 0.0f, 1.0f) : y);
}

void OvDefRampMultiPoint::MovePointBy(uint32_t uiIndex, float dx, float dy, int bClampY)
{
    // Checked here because the key is read to form the new position, before MovePoint makes its
    // own checks.
    if (uiIndex < m_Keys.size())
        MovePoint(uiIndex, m_Keys[uiIndex].x + dx, m_Keys[uiIndex].y + dy, bClampY);
}

bool OvDefRampMultiPoint::SortPoints()
{
    bool bMoved = false;
    for (size_t i = 1; i < m_Keys.size(); ++i)
    {
        // After this pass the smallest remaining x stands at i - 1. The strict comparison makes no
        // swap for equal positions, so a sorted list reports false.
        for (size_t j = i; j < m_Keys.size(); ++j)
        {
            if (m_Keys[j].x < m_Keys[i - 1].x)
            {
                std::swap(m_Keys[j], m_Keys[i - 1]);
                bMoved = true;
            }
        }
    }
    return bMoved;
}

void OvDefRampMultiPoint::WritePoints(OvAttribute* pTree)
{
    if (!pTree)
        return;
    OvAttribute* pGroup = pTree->AddAttribute("OvRampPoints", MakeAttributeType(ATTR_TYPE_NONE), nullptr, -1);
    for (const OvRampKey& key : m_Keys)
    {
        OvAttribute* pPoint = pGroup->AddAttribute("Point", MakeAttributeType(ATTR_TYPE_VECTOR2), nullptr, 1);
        char acText[64];
        // Six decimals are kept, so a key at 1/3 is stored as 0.333333.
        std::snprintf(acText, sizeof(acText), "%f %f", double(key.x), double(key.y));
        pPoint->SetText(acText);
    }
}

void OvDefRampMultiPoint::ReadPoints(OvAttribute* pTree)
{
    if (!pTree)
        return;
    for (int32_t i = 0; i < pTree->GetChildCount(); ++i)
    {
        OvAttribute* pGroup = pTree->GetChild(i);
        if (!pGroup->IsNamed("OvRampPoints"))
            continue;
        // The stored keys replace the current ones, but only when the group exists; a tree without
        // it changes nothing.
        m_Keys.clear();
        for (int32_t j = 0; j < pGroup->GetChildCount(); ++j)
        {
            OvAttribute* pPoint = pGroup->GetChild(j);
            if (!pPoint->IsNamed("Point"))
                continue;
            float af[2] = {0.0f, 0.0f};
            OvDataTypeTable::ParseValue(pPoint->m_Text, af, ATTR_TYPE_VECTOR2);
            // Going through AddPoint applies its range check and ordering to stored points as
            // well.
            AddPoint(af[0], af[1]);
        }
    }
}

// --- Multipoint linear ---------------------------------------------------------------------

void OvDefRampMultiPointLinear::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    SetIcon(s_Rtti);
}

float OvDefRampMultiPointLinear::Curve(float t)
{
    if (m_Keys.empty())
        return 0.0f;
    // One key makes a constant ramp, whatever t and the infinity modes are.
    if (m_Keys.size() == 1)
        return m_Keys[0].y;
    return Interpolate(m_Keys, ApplyInfinity(t));
}

// --- Bézier 1D -------------------------------------------------------------------------------

void OvDefRampMultiPointBezier1D::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    SetIcon(s_Rtti);
}

float OvDefRampMultiPointBezier1D::Curve(float t)
{
    if (m_Keys.empty())
        return 0.0f;
    // A mode of 3 or more can leave s outside [0, 1]; the polynomial is then extrapolated. The
    // whole-number exponents keep std::pow defined for a negative base.
    const float s = ApplyInfinity(t);
    if (m_Keys.size() == 1)
        return m_Keys[0].y;
    const uint32_t n = GetPointCount() - 1;
    float fSum = 0.0f;
    for (uint32_t i = 0; i <= n; ++i)
    {
        // Binomial weight, always a whole number, so the integer division loses nothing. For y
        // values 0, 1, 0 and s = 0.5 the weights are 0.25, 0.5, 0.25 and the sum is 0.5. The keys'
        // x plays no part.
        const float fChoose = float(OvRampFactorial(n) / (OvRampFactorial(n - i) * OvRampFactorial(i)));
        float fTerm = fChoose * std::pow(1.0f - s, float(n - i));
        if (i > 0)
            fTerm *= std::pow(s, float(i));
        fSum += fTerm * m_Keys[i].y;
    }
    return fSum;
}

uint32_t OvDefRampMultiPointBezier1D::AddPoint(float x, float y)
{
    // A full list returns its unchanged count, so the caller has to compare counts to see whether
    // a key was added.
    if (GetPointCount() >= kMaxBezierKeys)
        return GetPointCount();
    OvDefRampMultiPoint::AddPoint(x, y);
    // The given x decides only the place in the order: adding 0.3 between 0 and 1 ends with keys
    // at 0, 0.5 and 1.
    Respace();
    return GetPointCount();
}

void OvDefRampMultiPointBezier1D::RemovePoint(uint32_t uiIndex)
{
    OvDefRampMultiPoint::RemovePoint(uiIndex);
    // Needed before Respace, which hands out positions by index: the removal may have put the last
    // key in the middle, and its y would stay there.
    SortPoints();
    Respace();
}

void OvDefRampMultiPointBezier1D::MovePointBy(uint32_t uiIndex, float dx, float dy, int bClampY)
{
    // dx is ignored because the keys of this kind stay evenly spaced.
    if (uiIndex < m_Keys.size())
        SetPointY(uiIndex, bClampY ? std::clamp(m_Keys[uiIndex].y + dy, 0.0f, 1.0f) : m_Keys[uiIndex].y + dy);
}

void OvDefRampMultiPointBezier1D::Respace()
{
    const size_t uiCount = m_Keys.size();
    // Three keys get 0, 0.5 and 1; a single key gets 0, which also avoids dividing by zero.
    for (size_t i = 0; i < uiCount; ++i)
        m_Keys[i].x = uiCount > 1 ? float(i) / float(uiCount - 1) : 0.0f;
}

// --- Bézier 2D -------------------------------------------------------------------------------

void OvDefRampMultiPointBezier2D::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    SetIcon(s_Rtti);
}

float OvDefRampMultiPointBezier2D::Curve(float t)
{
    if (m_Keys.empty())
        return 0.0f;
    if (m_Keys.size() == 1)
        return m_Keys[0].y;
    const float s = ApplyInfinity(t);
    // A Bézier curve starts at its first key and ends at its last, so inputs at or beyond them
    // take those y values without a search.
    if (s <= m_Keys.front().x)
        return m_Keys.front().y;
    if (s >= m_Keys.back().x)
        return m_Keys.back().y;
    if (m_Samples.empty())
        return 0.0f;
    // Samples need not be monotonic: the last bracketing pair gives the answer.
    float fResult = 0.0f;
    for (size_t k = 1; k < m_Samples.size(); ++k)
    {
        const OvRampKey& a = m_Samples[k - 1];
        const OvRampKey& b = m_Samples[k];
        // A pair with equal x gives the first sample's y, which avoids a division by zero.
        if (a.x <= s && s <= b.x)
            fResult = b.x != a.x ? (1.0f - (s - a.x) / (b.x - a.x)) * a.y + ((s - a.x) / (b.x - a.x)) * b.y : a.y;
    }
    return fResult;
}

uint32_t OvDefRampMultiPointBezier2D::AddPoint(float x, float y)
{
    if (GetPointCount() > kMaxBezierKeys - 1)
        return GetPointCount();
    OvDefRampMultiPoint::AddPoint(x, y);
    // The weights depend on the key count, so the basis has to be rebuilt before the samples are
    // summed from it.
    RebuildBasis();
    RecomputeSamples();
    return GetPointCount();
}

void OvDefRampMultiPointBezier2D::RemovePoint(uint32_t uiIndex)
{
    OvDefRampMultiPoint::RemovePoint(uiIndex);
    RebuildBasis();
    RecomputeSamples();
}

void OvDefRampMultiPointBezier2D::SetPointX(uint32_t uiIndex, float x)
{
    // Moving a key leaves the count and thus the basis unchanged; only the weighted sums are out
    // of date.
    OvDefRampMultiPoint::SetPointX(uiIndex, x);
    RecomputeSamples();
}

void OvDefRampMultiPointBezier2D::SetPointY(uint32_t uiIndex, float y)
{
    OvDefRampMultiPoint::SetPointY(uiIndex, y);
    RecomputeSamples();
}

void OvDefRampMultiPointBezier2D::MovePoint(uint32_t uiIndex, float x, float y, int bClampY)
{
    OvDefRampMultiPoint::MovePoint(uiIndex, x, y, bClampY);
    RecomputeSamples();
}

void OvDefRampMultiPointBezier2D::MovePointBy(uint32_t uiIndex, float dx, float dy, int bClampY)
{
    OvDefRampMultiPoint::MovePointBy(uiIndex, dx, dy, bClampY);
    RecomputeSamples();
}

bool OvDefRampMultiPointBezier2D::SortPoints()
{
    const bool bMoved = OvDefRampMultiPoint::SortPoints();
    // The basis columns belong to key indices, so a swap changes which weight each key gets.
    if (bMoved)
        RecomputeSamples();
    return bMoved;
}

void OvDefRampMultiPointBezier2D::RebuildBasis()
{
    m_Basis.clear();
    m_Samples.clear();
    const uint32_t uiCount = GetPointCount();
    if (uiCount == 0)
        return;
    // More keys give a finer step; m_fStep must be above 0. With m_fStep = 0.5 and four keys, d is
    // 0.125, m is 8 + 2 = 10 and s runs from 0 to 1.125. The two extra rows make the samples reach
    // the end of the curve despite the truncation.
    const float d = m_fStep / float(uiCount);
    const int32_t m = int32_t(1.0f / d) + 2;
    const uint32_t n = uiCount - 1;
    m_Basis.resize(size_t(m));
    for (int32_t i = 0; i < m; ++i)
    {
        const double s = double(float(i) * d);
        std::vector<float>& row = m_Basis[size_t(i)];
        row.resize(uiCount);
        for (uint32_t j = 0; j < uiCount; ++j)
        {
            // Row i holds the weight of each key at s. In a last row with s above 1 the base 1 - s
            // is negative, which std::pow accepts because the exponents are whole numbers.
            const double fChoose = double(OvRampFactorial(n) / (OvRampFactorial(n - j) * OvRampFactorial(j)));
            row[j] = float(fChoose * std::pow(1.0 - s, double(n - j)) * std::pow(s, double(j)));
        }
    }
    // Sets only the size; the sample values come from RecomputeSamples, which has to follow.
    m_Samples.assign(size_t(m), OvRampKey{});
}

void OvDefRampMultiPointBezier2D::RecomputeSamples()
{
    // Both loops stop at the shorter list, so a call made while the key count and the basis differ
    // reads nothing out of range. Without a basis it does nothing.
    for (size_t i = 0; i < m_Samples.size() && i < m_Basis.size(); ++i)
    {
        OvRampKey sample;
        for (size_t j = 0; j < m_Keys.size() && j < m_Basis[i].size(); ++j)
        {
            sample.x += m_Basis[i][j] * m_Keys[j].x;
            sample.y += m_Basis[i][j] * m_Keys[j].y;
        }
        m_Samples[i] = sample;
    }
}
