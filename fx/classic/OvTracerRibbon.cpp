/*
 * Builds the geometry of one tracer ribbon and submits it as a triangle strip. Lay sets only
 * centres and directions; sides, half-widths and the V coordinates must be filled in before
 * OvDrawTracerRibbon turns each pair into two vertices. Drawing uses up the quad's material
 * reference.
 */
#include "fx/classic/OvTracerRibbon.h"

#include "fx/OvParticleDrawing.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"

OvVector3 OvTracerNormalised(OvVector3 v)
{
    Vector3NormaliseGetLength(v);
    return v;
}

void OvTracerRibbon::Lay(const OvVector3& P, const OvVector3* H, float w)
{
    const OvVector3 D0 = OvTracerNormalised(H[0] - P);
    const OvVector3 DTail = OvTracerNormalised(H[4] - H[3]);
    // Directions point towards older points, so subtracting puts the cap ahead: P at x = 0, H0 at
    // x = -1 and w = 0.5 give a centre at x = 0.5.
    m_aCentre[0] = P - D0 * w;
    m_aDirection[0] = D0;
    m_aCentre[1] = P;
    m_aDirection[1] = D0;
    // Pair 2 is H0 looking to H1 and pair 5 is H3 looking to H4; H4 has no older point and reuses
    // DTail.
    for (uint32_t k = 2; k < 6; ++k)
    {
        m_aCentre[k] = H[k - 2];
        m_aDirection[k] = OvTracerNormalised(H[k - 1] - H[k - 2]);
    }
    m_aCentre[6] = H[4];
    m_aDirection[6] = DTail;
    m_aCentre[7] = H[4] + DTail * w;
    m_aDirection[7] = DTail;
}

void OvDrawTracerRibbon(OvParticleQuad& rQuad, const OvTracerRibbon& rRibbon, uint32_t uiFlipState)
{
    OvPrimManager* pPrims = OvPrimManager::Get();
    OvPrimHandle handle;
    if (pPrims && pPrims->AddPrims(rQuad.m_pMaterial, OV_PRIM_TRIANGLE_STRIP, OV_TRACER_VERTICES, OV_TRACER_VERTICES,
                                   &handle, rQuad.m_uiListCode))
    {
        OvVector3* pPositions = handle.GetPositions();
        uint32_t* puiColours = handle.GetColours();
        float* pfUvs = handle.GetUvs(0);
        uint16_t* puiIndices = handle.GetIndices();
        for (uint32_t k = 0; k < OV_TRACER_VERTICES; ++k)
        {
            // Vertex 5 belongs to pair 2 and is odd, so it takes sign +1 and m_afU[1].
            const uint32_t uiPair = k / 2;
            const float fSign = (k & 1u) ? 1.0f : -1.0f;
            pPositions[k] = rRibbon.m_aCentre[uiPair] + rRibbon.m_aSide[uiPair] * (fSign * rRibbon.m_afHalfWidth[uiPair]);
            float u = rRibbon.m_afU[k & 1u];
            float v = rRibbon.m_afV[uiPair];
            if (uiFlipState & 1u)
                u = 1.0f - u;
            if (uiFlipState & 2u)
                v = 1.0f - v;
            if (pfUvs)
            {
                pfUvs[2 * k] = u;
                pfUvs[2 * k + 1] = v;
            }
            puiColours[k] = rQuad.m_uiColour;
            puiIndices[k] = uint16_t(handle.m_uiFirstVertex + k);
        }
        pPrims->CommitPrims(handle, OV_TRACER_VERTICES, OV_TRACER_VERTICES - 2, -1);
    }
    // Outside the if, so the reference is let go even when the reservation was refused.
    OvNodeBase::Release(rQuad.m_pMaterial);
    rQuad.m_pMaterial = nullptr;
}
