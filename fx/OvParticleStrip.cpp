/*
 * Builds quads from a centre and two half axes, then writes them into a reserved primitive block
 * as one continuous triangle strip. PutQuad adds the joining copies, and Put advances one running
 * vertex position, so quads must arrive in order from 0.
 */
#include "fx/OvParticleStrip.h"

void OvParticleStripQuad::Place(const OvVector3& P, const OvVector3& A, const OvVector3& B, uint32_t uiColour)
{
    m_aCorner[0].m_Position = P + A + B;
    m_aCorner[1].m_Position = P - A + B;
    m_aCorner[2].m_Position = P + A - B;
    m_aCorner[3].m_Position = P - A - B;
    for (OvParticleStripVertex& v : m_aCorner)
        v.m_uiColour = uiColour;
}

void OvParticleStripQuad::SetUVs(const float (&afUV)[8])
{
    for (int k = 0; k < 4; ++k)
    {
        m_aCorner[k].m_afUV[0] = afUV[2 * k];
        m_aCorner[k].m_afUV[1] = afUV[2 * k + 1];
    }
}

void OvParticleStripQuad::PlaceUnit(const OvVector3& P, const OvVector3& A, const OvVector3& B, uint32_t uiColour)
{
    Place(P, A, B, uiColour);
    SetUVs({1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f});
}

void OvParticleStripWriter::PutQuad(const OvParticleStripQuad& rQuad, uint32_t j)
{
    // Two quads write 4 + 1 and 1 + 4 vertices, ten in all, which matches 6 * 2 - 2; calling this
    // for fewer or more than m_uiQuads quads breaks that sum.
    if (j > 0)
        Put(rQuad.m_aCorner[0]);
    for (const OvParticleStripVertex& v : rQuad.m_aCorner)
        Put(v);
    if (j + 1 < m_uiQuads)
        Put(rQuad.m_aCorner[3]);
}

void OvParticleStripWriter::Put(const OvParticleStripVertex& v)
{
    const uint32_t k = m_uiNext++;
    m_rHandle.GetPositions()[k] = OvVector3(v.m_Position.x, v.m_Position.y, v.m_Position.z);
    m_rHandle.GetColours()[k] = v.m_uiColour;
    if (float* pfUvs = m_rHandle.GetUvs(m_uiUvSet))
    {
        pfUvs[2 * k] = v.m_afUV[0];
        pfUvs[2 * k + 1] = v.m_afUV[1];
    }
    if (float* pfScreen = m_iScreenSet >= 0 ? m_rHandle.GetUvs(uint32_t(m_iScreenSet)) : nullptr)
    {
        pfScreen[2 * k] = v.m_afScreenUV[0];
        pfScreen[2 * k + 1] = v.m_afScreenUV[1];
    }
    // Indices count from the block's first vertex, and the sum must stay within 65,535 to survive
    // the 16-bit cast.
    m_rHandle.GetIndices()[k] = uint16_t(m_rHandle.m_uiFirstVertex + k);
}
