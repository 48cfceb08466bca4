#pragma once
// The steps the classic particle types share when they fill and age a record:
// the colour byte conversion, the alpha and scale strategies over a phase, the
// tile of a texture sheet and the mirror code, and the C library draws. The
// Static and Basic pools and types (and the types derived from them) call these,
// so a curve or a tile is worked out the same way everywhere.
//
// Ownership: free functions over records the caller owns.
// Thread: main thread (the draws use the C library's sequence). Errors: none.
#include <cstdint>

class OvDefStaticParticleNode;
struct OvSgParticleBase;
struct OvSgStaticParticle;

inline constexpr float OV_PARTICLE_PI = 3.14159265358979f;
inline constexpr float OV_PARTICLE_TWO_PI = 6.28318530717959f;

// Mirror code 1 swaps U0 and U1, 2 swaps V0 and V1, 3 both.
void OvApplyParticleFlip(float* pfUV, uint32_t uiCode);
// The single-material type's mapping of the same code: 1 swaps U, 3 both, 0
// swaps V, 2 neither (the reverse V orientation of the Basic type's).
void OvApplySingleMatParticleFlip(float* pfUV, uint32_t uiCode);
using OvParticleFlipFn = void (*)(float* pfUV, uint32_t uiCode);

// A draw: (n mod 1000) x 0.001 of the next C library value (0 .. 0.999).
float OvParticleDraw();
// A value of [fMin, fMax]: fMin + (fMax - fMin) x a draw.
float OvParticleDrawRange(float fMin, float fMax);
// 255 x the value: below 0 gives 0, 255 or more 255, anything else truncated.
uint8_t OvParticleUnitToByte(float fValue);
// The byte plus an offset, limited to 0 .. 255 and truncated.
uint8_t OvParticleAddToByte(uint8_t uiByte, float fOffset);
// The colour word of the four components (0xAARRGGBB).
uint32_t OvParticlePackColour(uint8_t uiR, uint8_t uiG, uint8_t uiB, uint8_t uiA);

// The factor of a strategy over t (s = sin(t x pi)): 1 - t, s, t, 1 - s for
// strategies 1 to 4; false for Constant and unknown values.
bool OvParticleStrategyFactor(uint32_t uiStrategy, float t, float& rfFactor);
// The alpha byte by the strategy over fraction t (s = sin(t x pi)); A is the base
// alpha. Constant and unknown strategies leave it.
void OvApplyParticleAlphaStrategy(OvSgParticleBase& rRecord, uint32_t uiStrategy, float fBaseAlpha, float t);
// The scale as the base scale times the strategy's factor; Constant and unknown
// strategies leave it.
void OvApplyParticleScaleStrategy(OvSgStaticParticle& rRecord, uint32_t uiStrategy, float t);
// FadeColoursOverLifetime: every byte from ColBase towards ColRand by t.
void OvFadeParticleColour(OvSgParticleBase& rRecord, const OvDefStaticParticleNode& rDef, float t);
// The living phase's tile animation (nothing when AnimTexDim is 0 or the tile
// is fixed for the particle's life), the record's mirror code applied after.
void OvAnimateParticleTiles(OvSgStaticParticle& rRecord, const OvDefStaticParticleNode& rDef,
                            OvParticleFlipFn pfnFlip = &OvApplyParticleFlip);

// The rectangle of the tile in the column and the row counted from the top of
// an n x n sheet.
void OvSetParticleTile(float* pfUV, uint32_t uiDim, uint32_t uiColumn, uint32_t uiRowFromTop);
// A new record's rectangle and mirror code: the definition's rectangle, the
// first or a random tile (or with bTileToUse the tile TileToUse names, when not
// -1, the two draws still made), FlipU/FlipV or their random replacements
// (draws in that order), the code applied by pfnFlip.
void OvInitParticleTiles(OvSgStaticParticle& rRecord, const OvDefStaticParticleNode& rDef, bool bTileToUse = false,
                         OvParticleFlipFn pfnFlip = &OvApplyParticleFlip);
// What the types' InitParticle share once the random colour is known (bytes r,
// g, b, a): the colour word (alpha 0 for the strategies that fade in), life,
// dying time and age from the two colour draws, the scale (one or three draws,
// times the instance's multiplier; zero for the scale strategies that grow
// from nothing, the base scale keeping the drawn size), the drawn flag and the
// texture rectangle with its mirror code.
struct OvParticleInitValues
{
    uint8_t m_auiColour[4];    // r, g, b, a
    float m_fLifeDraw;
    float m_fDeathDraw;
    float m_fLifeMultiplier;
    float m_fDeathMultiplier;
    float m_fScaleMultiplier;
    bool m_bTileToUse = false;                       // the single-material type's tile rule
    OvParticleFlipFn m_pfnFlip = &OvApplyParticleFlip;
};
void OvFinishParticleInit(OvSgStaticParticle& rRecord, const OvDefStaticParticleNode& rDef,
                          const OvParticleInitValues& rValues);
// ColBase as bytes r, g, b, a.
void OvParticleBaseColour(const OvDefStaticParticleNode& rDef, uint8_t* puiColour);

// The start of a living update: age += dt; false when the life ran out (the
// record then dying, or dead without a dying time); else the life fraction t
// (1 for a record that never ages out).
bool OvAgeLivingParticle(OvSgParticleBase& rRecord, float fStep, float& rfT);
// The start of a dying update: age += dt; false once past life + dying time
// (the record then dead); else the fraction of the dying phase.
bool OvAgeDyingParticle(OvSgParticleBase& rRecord, float fStep, float& rfT);
// The living curves: colour blend, alpha and scale strategies, tile animation.
void OvApplyLivingCurves(OvSgStaticParticle& rRecord, const OvDefStaticParticleNode& rDef, float t,
                         OvParticleFlipFn pfnFlip = &OvApplyParticleFlip);
// The dying curves: the death alpha and scale strategies.
void OvApplyDyingCurves(OvSgStaticParticle& rRecord, const OvDefStaticParticleNode& rDef, float t);
