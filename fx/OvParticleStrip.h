#pragma once
// Quads drawn as triangle strips joined by repeated vertices, the form the
// batched classic types, rain and ripples give the primitive manager: a block of
// n quads is one strip of 6n - 2 vertices (each quad's four corners, the first
// corner repeated before every quad but the first and the last corner after
// every quad but the last), so the joins make degenerate triangles only.
//
// Ownership: none; the writer points into a reservation the caller holds.
// Thread: main thread (render phase). Errors: a reservation the primitive
// manager refuses draws nothing for that block; the next block is tried.
#include <algorithm>
#include <cstdint>

#include "core/OvVector3.h"
#include "render/debug/OvPrimManager.h"

// The most quads one block holds, and a block's vertex (and index) count.
inline constexpr uint32_t OV_PARTICLE_STRIP_BATCH = 500;
inline constexpr uint32_t OvParticleStripVertices(uint32_t uiQuads)
{
    return 6u * uiQuads - 2u;
}

struct OvParticleStripVertex
{
    OvVector3 m_Position;
    uint32_t m_uiColour = 0;          // 0xAARRGGBB
    float m_afUV[2] = {0.0f, 0.0f};
    float m_afScreenUV[2] = {0.0f, 0.0f};
};

// A quad's corners in strip order: P + A + B, P - A + B, P + A - B, P - A - B.
struct OvParticleStripQuad
{
    OvParticleStripVertex m_aCorner[4];

    // Positions from the centre and half axes, one colour on all four.
    void Place(const OvVector3& P, const OvVector3& A, const OvVector3& B, uint32_t uiColour);
    // The UV pairs of the four corners in order (u0, v0, u1, v1, ...).
    void SetUVs(const float (&afUV)[8]);
    // Place, with the whole texture across the quad: (1, 1), (0, 1), (1, 0), (0, 0).
    void PlaceUnit(const OvVector3& P, const OvVector3& A, const OvVector3& B, uint32_t uiColour);
};

// Fills a reserved strip quad by quad. The particle UVs go to set m_uiUvSet and,
// with m_iScreenSet not negative, the screen UVs to that set.
class OvParticleStripWriter
{
public:
    OvParticleStripWriter(OvPrimHandle& rHandle, uint32_t uiQuads, uint32_t uiUvSet = 0, int32_t iScreenSet = -1)
        : m_rHandle(rHandle), m_uiQuads(uiQuads), m_uiUvSet(uiUvSet), m_iScreenSet(iScreenSet)
    {
    }
    // Quad j of the block (from 0) with its joining copies.
    void PutQuad(const OvParticleStripQuad& rQuad, uint32_t j);

private:
    void Put(const OvParticleStripVertex& v);

    OvPrimHandle& m_rHandle;
    uint32_t m_uiQuads;
    uint32_t m_uiUvSet;
    int32_t m_iScreenSet;
    uint32_t m_uiNext = 0;
};

// Draws uiCount quads with one material and list code as triangle strips in
// blocks of up to 500: fill(i, quad) gives quad i. Each block is reserved with
// AddPrims and committed with its vertex count and index count -1.
template <class Fill>
void OvDrawParticleStrips(OvNodeBase* pMaterial, uint32_t uiListCode, uint32_t uiCount, Fill&& fill)
{
    OvPrimManager* pPrims = OvPrimManager::Get();
    if (!pPrims)
        return;
    for (uint32_t uiStart = 0; uiStart < uiCount;)
    {
        const uint32_t n = std::min(uiCount - uiStart, OV_PARTICLE_STRIP_BATCH);
        const uint32_t V = OvParticleStripVertices(n);
        OvPrimHandle handle;
        if (pPrims->AddPrims(pMaterial, OV_PRIM_TRIANGLE_STRIP, V, V, &handle, uiListCode))
        {
            OvParticleStripWriter writer(handle, n);
            for (uint32_t j = 0; j < n; ++j)
            {
                OvParticleStripQuad quad;
                fill(uiStart + j, quad);
                writer.PutQuad(quad, j);
            }
            pPrims->CommitPrims(handle, V, V - 2, -1);
        }
        uiStart += n;
    }
}
