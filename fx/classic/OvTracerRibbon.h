#pragma once
// The ribbon the Tracer and 2D tracer pools draw for each particle: eight
// cross-sections from a cap ahead of the particle, through the particle and
// its five history points, to a cap beyond the oldest point, written as one
// triangle strip of 16 vertices (even vertex centre - side x half-width, odd
// vertex centre + side x half-width).
//
// Ownership: none. Thread: main thread (render phase). Errors: a reservation
// the primitive manager refuses draws nothing for that particle.
#include <cstdint>

#include "core/OvVector3.h"

struct OvParticleQuad;

inline constexpr uint32_t OV_TRACER_PAIRS = 8;
inline constexpr uint32_t OV_TRACER_VERTICES = 2 * OV_TRACER_PAIRS;

struct OvTracerRibbon
{
    OvVector3 m_aCentre[OV_TRACER_PAIRS];
    OvVector3 m_aDirection[OV_TRACER_PAIRS];   // unit, from the newer point towards the older; 0 when they meet
    OvVector3 m_aSide[OV_TRACER_PAIRS];        // unit or 0; set by the pool
    float m_afHalfWidth[OV_TRACER_PAIRS] = {};
    float m_afV[OV_TRACER_PAIRS] = {};
    float m_afU[2] = {0.0f, 1.0f};             // even and odd vertices

    // Centres and directions through the position P and the history H0..H4
    // (newest first), with caps w long at both ends.
    void Lay(const OvVector3& P, const OvVector3* pHistory, float w);
};

// The tracers' normalisation: divided by the length when that is above
// 1.1920929e-7, else left as it is.
OvVector3 OvTracerNormalised(OvVector3 v);

// Reserves and writes the 16 vertices with the quad's material, list code and
// colour, mirrored by the flip state (bit 0 U, bit 1 V), and commits 14
// triangles; the quad's material reference is let go.
void OvDrawTracerRibbon(OvParticleQuad& rQuad, const OvTracerRibbon& rRibbon, uint32_t uiFlipState);
