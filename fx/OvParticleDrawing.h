#pragma once
// The quad writing the classic particle pools share: the camera axes of the
// frame, a record's material, list code, centre and vertex colour, and the
// four-vertex strip handed to the primitive manager.
//
// Ownership: OvParticleQuad holds one reference on its material from
// OvPrepareParticleQuad until OvWriteParticleQuad (or OvDropParticleQuad).
// Thread: main thread (render phase). Errors: a reservation the primitive
// manager refuses writes nothing for that particle.
#include <cstdint>

#include "core/OvVector3.h"

class OvDefMaterialNode;
class OvDefStaticParticleNode;
class OvSgParticleSystemNode;
struct OvSgStaticParticle;

// The active camera's right (R) and up (U) rows and its position (C) for the
// current frame buffer; the world axes at the origin without a camera.
struct OvParticleCameraAxes
{
    OvVector3 R{1.0f, 0.0f, 0.0f};
    OvVector3 U{0.0f, 1.0f, 0.0f};
    OvVector3 C;
};

struct OvParticleQuad
{
    const OvDefStaticParticleNode* m_pDef = nullptr;
    OvDefMaterialNode* m_pMaterial = nullptr;   // counted until written
    uint32_t m_uiListCode = 0;
    OvVector3 m_Centre;
    uint32_t m_uiColour = 0;                    // 0xAARRGGBB after the owner's modifiers
};

// False when the current window keeps scene geometry out (its flag bit 14);
// else the camera axes.
bool OvBeginParticleGeometry(OvParticleCameraAxes& rAxes);
// False for a record that is not drawn (dead, drawn flag clear, no definition);
// else the quad's material, list code, centre and colour.
bool OvPrepareParticleQuad(const OvSgStaticParticle& rRecord, OvSgParticleSystemNode* pSystem,
                           OvParticleQuad& rQuad);
// A drawn record's centre: its position through the system's world matrix when
// the system's particles live in its space, else plus the owner's local translation.
OvVector3 OvParticleCentre(const OvSgStaticParticle& rRecord, OvSgParticleSystemNode* pSystem);
// A record's colour word through its owner's ColourMul and ColourAdd.
uint32_t OvParticleOwnerColour(const OvSgStaticParticle& rRecord);
// The strip P + A + B, P - A + B, P + A - B, P - A - B with the rectangle's UVs
// (U0 V1, U1 V1, U0 V0, U1 V0), committed as 4 vertices and 2 primitives; the
// material's reference is let go.
void OvWriteParticleQuad(OvParticleQuad& rQuad, const OvVector3& A, const OvVector3& B, const float* pfUV);
// The colour word through the multiplier and the offset (each 0xAARRGGBB
// channel (c x mul + add) x 255, limited to 0 .. 255).
uint32_t OvModulateParticleColour(uint32_t uiColour, const float* pfMul, const float* pfAdd);
