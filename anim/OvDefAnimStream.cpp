#include "anim/OvDefAnimStream.h"

#include <algorithm>
#include <cmath>

#include "anim/OvAnimChannelState.h"
#include "anim/OvAnimationManager.h"

namespace
{
float SafeTime(float fTime)
{
    return std::isnan(fTime) ? 0.0f : fTime;
}

// The search of both samplers over keys k[0..n-1] (n >= 2, k[0].t < t < k[n-1].t):
// from the cached key back to the first key before t, then forward to the first
// key after it. Answers i, the key after t (1 <= i <= n-1).
template <class Key>
uint32_t FindKeyAfter(const Key* k, uint32_t n, uint16_t uiCached, float t)
{
    uint32_t j = std::min<uint32_t>(uiCached, n - 1);
    if (!(t > k[j].m_fTime) && j != 0)
    {
        while (t <= k[j].m_fTime && j > 0)
            --j;
    }
    uint32_t i = j + 1;
    while (i < n - 1 && t >= k[i].m_fTime)
        ++i;
    return i;
}

// Steps shared by both samplers: the flag bit and the two end cases. Answers
// true when the value was written (rfFraction is then the result).
template <class Key>
bool SampleEnds(const OvAnimCurve& curve, const Key* k, OvAnimChannelState& rState, uint16_t& rPrev,
                uint16_t& rNext, float t)
{
    const uint32_t n = curve.m_uiKeyCount;
    rState.Flags() |= 1u << (curve.m_uiChannelWord & 31u);
    if (n == 1 || !(t > k[0].m_fTime))
    {
        rState.SetFloat(curve.m_uiChannelWord, k[0].m_fValue);
        rPrev = 0;
        rNext = 0;
        return true;
    }
    if (t >= k[n - 1].m_fTime)
    {
        rState.SetFloat(curve.m_uiChannelWord, k[n - 1].m_fValue);
        rPrev = uint16_t(n - 1);
        rNext = uint16_t(n - 1);
        return true;
    }
    return false;
}

float Fraction(float t, float t0, float t1)
{
    return (t - t0) / (t1 - t0);
}

// A curve's value at key index i, read in its own format (0 for a curve that is
// not usable; an index past its keys reads its last key).
float ValueAtKey(const OvAnimCurve& curve, uint32_t i)
{
    if (!curve.IsUsable())
        return 0.0f;
    i = std::min<uint32_t>(i, curve.m_uiKeyCount - 1u);
    return curve.GetFormat() == OV_CURVE_FORMAT_KEY8 ? curve.Keys8()[i].m_fValue : curve.Keys16()[i].m_fValue;
}

// Samples a curve with the sampler of its format; answers false for a curve
// that is not usable (nothing sampled).
bool SampleCurve(const OvAnimCurve& curve, OvAnimChannelState& rState, uint16_t& rPrev, uint16_t& rNext, float t,
                 float& rfFraction)
{
    if (!curve.IsUsable())
        return false;
    rfFraction = curve.GetFormat() == OV_CURVE_FORMAT_KEY8 ? SampleAnimCurveKeys8(curve, rState, rPrev, rNext, t)
                                                           : SampleAnimCurveKeys16(curve, rState, rPrev, rNext, t);
    return true;
}
}  // namespace

float SampleAnimCurveKeys8(const OvAnimCurve& curve, OvAnimChannelState& rState, uint16_t& rPrev, uint16_t& rNext,
                           float fTime)
{
    if (!curve.IsUsable() || curve.GetFormat() != OV_CURVE_FORMAT_KEY8)
        return 0.0f;
    float t = SafeTime(fTime);
    const OvAnimationManager* pManager = OvAnimationManager::Get();
    if (pManager && pManager->m_bCutScene)
    {
        t = std::floor(t * 30.0f) * OV_CUTSCENE_FRAME;
        if (curve.m_uiChannelWord == 15 && curve.IsStep())
            t -= OV_CUTSCENE_FRAME;
    }
    const OvAnimKey8* k = curve.Keys8();
    if (SampleEnds(curve, k, rState, rPrev, rNext, t))
        return 0.0f;
    const uint32_t i = FindKeyAfter(k, curve.m_uiKeyCount, rPrev, t);
    float fFraction = 0.0f;
    if (curve.IsStep())
    {
        rState.SetFloat(curve.m_uiChannelWord, k[i - 1].m_fValue);
    }
    else
    {
        fFraction = Fraction(t, k[i - 1].m_fTime, k[i].m_fTime);
        rState.SetFloat(curve.m_uiChannelWord, k[i - 1].m_fValue + (k[i].m_fValue - k[i - 1].m_fValue) * fFraction);
    }
    rPrev = uint16_t(i - 1);
    rNext = uint16_t(i);
    return fFraction;
}

float SampleAnimCurveKeys16(const OvAnimCurve& curve, OvAnimChannelState& rState, uint16_t& rPrev, uint16_t& rNext,
                            float fTime)
{
    if (!curve.IsUsable() || curve.GetFormat() != OV_CURVE_FORMAT_KEY16)
        return 0.0f;
    const float t = SafeTime(fTime);
    const OvAnimKey16* k = curve.Keys16();
    if (SampleEnds(curve, k, rState, rPrev, rNext, t))
        return 0.0f;
    const uint32_t i = FindKeyAfter(k, curve.m_uiKeyCount, rPrev, t);
    float fFraction = 0.0f;
    if (curve.IsStep())
    {
        rState.SetFloat(curve.m_uiChannelWord, k[i - 1].m_fValue);
    }
    else
    {
        switch (k[i - 1].m_uiFlags & OV_KEY16_WAY_MASK)
        {
        case OV_KEY16_LINEAR:
            fFraction = Fraction(t, k[i - 1].m_fTime, k[i].m_fTime);
            rState.SetFloat(curve.m_uiChannelWord,
                            k[i - 1].m_fValue + (k[i].m_fValue - k[i - 1].m_fValue) * fFraction);
            break;
        case OV_KEY16_HOLD:
            rState.SetFloat(curve.m_uiChannelWord, k[i - 1].m_fValue);
            break;
        case OV_KEY16_NEXT:
            rState.SetFloat(curve.m_uiChannelWord, k[i].m_fValue);
            break;
        default:
            break;  // nothing written; the flag bit stays set
        }
    }
    rPrev = uint16_t(i - 1);
    rNext = uint16_t(i);
    return fFraction;
}

void OvDefAnimStream::Sample(OvNodeBase* pStreamNode, const char* pcChannelName, const OvAnimatorLink* pLink,
                             OvAnimChannelState& rState, OvAnimKeyCache& rCache, float fTime) const
{
    const uint32_t c = m_pCurves ? std::min<uint32_t>(m_uiCurveCount, rCache.m_uiCurveCount) : 0u;
    uint16_t* P = rCache.m_puiPrev;
    uint16_t* N = rCache.m_puiNext;
    const OvAnimCurve* C = m_pCurves;
    float fFraction = 0.0f;

    // A special channel takes exactly one curve.
    if (pLink && (pLink->m_uiFlags & OV_LINK_SPECIAL))
    {
        if (c == 1)
            SampleCurve(C[0], rState, P[0], N[0], fTime, fFraction);
        return;
    }
    if (c < 5)
        return;

    // The four rotation curves share the key search of the first.
    float b = 0.0f;
    if (SampleCurve(C[0], rState, P[0], N[0], fTime, b) && C[0].GetFormat() == OV_CURVE_FORMAT_KEY16 &&
        C[0].Keys16()[std::min<uint32_t>(P[0], C[0].m_uiKeyCount - 1u)].m_uiFlags != 0)
        b = 0.0f;
    OvQuaternion a(ValueAtKey(C[0], P[0]), ValueAtKey(C[1], P[0]), ValueAtKey(C[2], P[0]), ValueAtKey(C[3], P[0]));
    OvQuaternion q(ValueAtKey(C[0], N[0]), ValueAtKey(C[1], N[0]), ValueAtKey(C[2], N[0]), ValueAtKey(C[3], N[0]));
    rState.SetRotation(a);
    rState.Flags() |= OV_STATE_ROTATION_BITS;
    a.Nlerp(q, b);
    rState.SetRotation(a);

    for (uint32_t i = 4; i < c; ++i)
        SampleCurve(C[i], rState, P[i], N[i], fTime, fFraction);
}
