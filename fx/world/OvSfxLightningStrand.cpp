/*
 * Builds a lightning bolt as a run of points between two ends and turns it into the paired edges
 * of a camera-facing strip. Resize has to come first, since it fixes the point count and allocates
 * the arrays. Generate writes the shape to m_Points and a shaken copy to m_Jittered, Rejitter
 * renews only the copy, and BuildStrip makes the edges from that copy. The jitter and half width
 * are read when these methods run, so they must be set beforehand.
 */
#include "fx/world/OvSfxLightningStrand.h"

#include <algorithm>

#include "fx/OvFxRandom.h"
#include "fx/world/OvWorldFx.h"

namespace
{
float JitterOffset(float fJitter)
{
    return fJitter * 0.01f * float(OvFxRand() % 200 - 100);
}

OvVector3 JitterVector(float fJitter)
{
    // Named locals fix the draw order as z, y, x, which is unspecified for constructor arguments.
    // Rejitter draws x first, so the same random sequence gives other offsets there.
    const float z = JitterOffset(fJitter);
    const float y = JitterOffset(fJitter);
    const float x = JitterOffset(fJitter);
    return OvVector3(x, y, z);
}
}  // namespace

void OvSfxLightningStrand::Resize(uint32_t uiIterations)
{
    // A built strand keeps its size: another depth takes effect only after Clear.
    if (m_bBuilt || uiIterations > OV_LIGHTNING_MAX_ITERATIONS)
        return;
    m_uiIterations = uiIterations;
    // Each iteration cuts every segment in three, so k iterations give 3^k segments and one more
    // point: 2 points for k = 0, 28 for k = 3.
    const uint32_t c = OvFxPower(3, uiIterations) + 1;
    m_Points.assign(c, OvVector3());
    m_Jittered.assign(c, OvVector3());
    m_Edges.assign(2 * size_t(c), OvVector3());
    m_Colours.assign(c, OvRGBA(255, 255, 255, 255));
    m_bBuilt = true;
}

void OvSfxLightningStrand::Clear()
{
    std::vector<OvVector3>().swap(m_Points);
    std::vector<OvVector3>().swap(m_Jittered);
    std::vector<OvVector3>().swap(m_Edges);
    std::vector<OvRGBA>().swap(m_Colours);
    m_bBuilt = false;
    m_uiIterations = 0;
    m_fJitter = 0.0f;
    m_fHalfWidth = 0.0f;
}

void OvSfxLightningStrand::SetColours(const float* pfStart, const float* pfEnd, bool bMirror)
{
    const size_t n = m_Colours.size();
    if (n == 0)
        return;
    // Dividing by n, not n - 1, stops the plain run one step short of pfEnd: four points get 0,
    // 0.25, 0.5 and 0.75. Mirrored, they get 0, 0.5, 1 and then 0.5 on the way back.
    const float fN = float(n);
    for (size_t i = 0; i < n; ++i)
    {
        if (!bMirror)
            m_Colours[i] = OvFxMixColour(pfStart, pfEnd, float(i) / fN);
        else if (i <= n / 2)
            m_Colours[i] = OvFxMixColour(pfStart, pfEnd, float(2 * i) / fN);
        else
            m_Colours[i] = OvFxMixColour(pfEnd, pfStart, float(2 * i - n) / fN);
    }
    OvRGBA& rFirst = m_Colours[0];
    rFirst = OvRGBA(uint8_t(rFirst.r >> 1), uint8_t(rFirst.g >> 1), uint8_t(rFirst.b >> 1), uint8_t(rFirst.a >> 1));
}

OvRGBA OvSfxLightningStrand::SampleColour(float t) const
{
    const int64_t n = int64_t(m_Colours.size());
    const float fPos = t * float(n);
    // Outside 0..n (and NaN) is transparent black.
    if (!(fPos >= 0.0f) || fPos >= float(n))
        return OvRGBA();
    const int64_t i = int64_t(fPos);
    if (i >= n)
        return OvRGBA();
    if (i == n - 1)
        return m_Colours[size_t(i)];
    const float f = fPos - float(i);
    const OvRGBA& a = m_Colours[size_t(i)];
    const OvRGBA& b = m_Colours[size_t(i) + 1];
    auto Lerp = [f](uint8_t ucLow, uint8_t ucHigh) {
        // Both products are truncated before they are added, so the sum can't pass 255 but may
        // lose one: 255 and 255 at f = 0.3 give 76 + 178 = 254.
        return uint8_t(uint32_t(float(ucHigh) * f) + uint32_t(float(ucLow) * (1.0f - f)));
    };
    return OvRGBA(Lerp(a.r, b.r), Lerp(a.g, b.g), Lerp(a.b, b.b), Lerp(a.a, b.a));
}

void OvSfxLightningStrand::Generate(const OvVector3& start, const OvVector3& end, float fDrift)
{
    if (!m_bBuilt)
        return;
    const size_t c = m_Points.size();
    const float fLast = float(c - 1);
    for (size_t i = 0; i < c; ++i)
    {
        const float f = float(i) / fLast;
        m_Points[i] = start * (1.0f - f) + end * f;
    }
    const uint32_t k = m_uiIterations;
    for (uint32_t p = 0; p < k; ++p)
    {
        // The passes run from coarse to fine, as each reads the ends placed by the one before. For
        // k = 3 the inner points lie h = 9, 3 and 1 apart in segments of 27, 9 and 3, and the
        // drift shrinks to a third each time.
        const uint32_t uiSegments = OvFxPower(3, p);
        const uint32_t h = OvFxPower(3, k - p - 1);
        const uint32_t uiStep = 3 * h;
        const float a = fDrift / float(uiSegments);
        for (uint32_t s = 0; s < uiSegments; ++s)
        {
            const OvVector3 S = m_Points[s * uiStep];
            const OvVector3 T = m_Points[s * uiStep + 3 * h];
            const float r1 = OvFxRandSignedFine(), r2 = OvFxRandSignedFine(), r3 = OvFxRandSignedFine();
            m_Points[s * uiStep + h] = S * 0.66f + T * 0.34f + OvVector3(r3, r2, r1) * a;
            const float r4 = OvFxRandSignedFine(), r5 = OvFxRandSignedFine(), r6 = OvFxRandSignedFine();
            m_Points[s * uiStep + 2 * h] = S * 0.34f + T * 0.66f + OvVector3(r6, r5, r4) * a;
        }
    }
    for (size_t i = 0; i < c && i < m_Jittered.size(); ++i)
        m_Jittered[i] = m_Points[i] + JitterVector(m_fJitter);
}

void OvSfxLightningStrand::Rejitter()
{
    const size_t n = std::min(m_Points.size(), m_Jittered.size());
    for (size_t i = 0; i < n; ++i)
    {
        const float x = JitterOffset(m_fJitter);
        const float y = JitterOffset(m_fJitter);
        const float z = JitterOffset(m_fJitter);
        // The offset is added to the shape, not to the last jittered point, so repeated calls
        // don't wander.
        m_Jittered[i] = m_Points[i] + OvVector3(x, y, z);
    }
}

void OvSfxLightningStrand::BuildStrip(const OvVector3& eye, OvSfxLightningBox* pBox1, OvSfxLightningBox* pBox2)
{
    const size_t n = m_Jittered.size();
    if (!m_bBuilt || n < 2 || m_Edges.size() < 2 * n)
        return;
    const float t = m_fHalfWidth;
    const std::vector<OvVector3>& P = m_Jittered;
    std::vector<OvVector3>& V = m_Edges;
    const OvVector3 sFirst = OvFxFacingSide(P[1] - P[0], P[0], eye) * t;
    V[0] = P[0] + sFirst;
    V[1] = P[0] - sFirst;
    const OvVector3 sLast = OvFxFacingSide(P[n - 1] - P[n - 2], P[n - 1], eye) * t;
    V[2 * n - 2] = P[n - 1] + sLast;
    V[2 * n - 1] = P[n - 1] - sLast;
    for (size_t i = 1; i + 1 < n; ++i)
    {
        const OvVector3 s1 = OvFxFacingSide(P[i] - P[i - 1], P[i - 1], eye);
        const OvVector3 s2 = OvFxFacingSide(P[i + 1] - P[i], P[i], eye);
        // For a bend of 60 degrees q is about 0.87 and the width 1.15 x t; sides that nearly
        // cancel leave q too small to divide by.
        const OvVector3 m = OvFxNormalise((s1 + s2) * 0.5f);
        const float q = m.Dot(s1);
        // The mitre widens a bend by 1 / cos, up to one and a half widths.
        const float w = q > 0.05f ? std::min(1.5f * t, t / q) : t;
        V[2 * i] = P[i] + m * w;
        V[2 * i + 1] = P[i] - m * w;
    }
    if (!pBox1 && !pBox2)
        return;
    // The box starts inverted, so the first vertex sets both corners; it is taken over the edges
    // and so includes the half width.
    OvSfxLightningBox box;
    for (size_t j = 0; j < 2 * n; ++j)
    {
        box.m_Min = OvVector3(std::min(box.m_Min.x, V[j].x), std::min(box.m_Min.y, V[j].y),
                              std::min(box.m_Min.z, V[j].z));
        box.m_Max = OvVector3(std::max(box.m_Max.x, V[j].x), std::max(box.m_Max.y, V[j].y),
                              std::max(box.m_Max.z, V[j].z));
    }
    if (pBox1)
        *pBox1 = box;
    if (pBox2)
        *pBox2 = box;
}
