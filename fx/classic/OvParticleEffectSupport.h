#pragma once
// What rain and ripples share: their own random generator (so creating one
// never changes the sequence other effects draw from the C library's), the
// capped element count, the material lookups, the colour bytes and the gate
// that keeps them out of windows they do not draw into.
//
// Ownership: the material lookups answer one reference for the caller.
// Thread: main thread. Errors: a cut count is reported on stderr naming the node.
#include <cstdint>

class OvDefMaterialNode;
class OvNodeBase;
class OvSgCameraNode;
class OvString;

// The most drops or ripples one node keeps.
inline constexpr uint32_t OV_PARTICLE_EFFECT_MAX_COUNT = 65536;
// The display list their strips go to.
inline constexpr uint32_t OV_PARTICLE_EFFECT_RENDER_LIST = 3;

// A small generator with the C library rand()'s range (0 to 2147483647).
class OvParticleEffectRandom
{
public:
    void Seed(uint32_t uiSeed) { m_ulState = uint64_t(uiSeed) * 2u + 1u; }
    int Next()
    {
        m_ulState = m_ulState * 6364136223846793005ull + 1442695040888963407ull;
        return int((m_ulState >> 33) & 0x7FFFFFFFu);
    }
    // rand() % 1000 x 0.001: a multiple of 0.001 in [0, 0.999].
    float Fraction() { return float(Next() % 1000) * 0.001f; }

private:
    uint64_t m_ulState = 1;
};

// Whole seconds since the clock was opened (0 without a clock).
uint32_t OvParticleEffectSeed();
// NumParticles x the multiplier, at least 0 and at most the cap; a cut count is
// reported with the node's name.
uint32_t OvParticleEffectCount(uint32_t uiNumParticles, float fMultiplier, const char* pcNode);
// The cached material; else the named one, else the associated node when a
// material, else (bDefault) the material manager's default, which then becomes
// the cached one (a reference held by the cache); one more reference for the caller.
OvDefMaterialNode* OvCachedParticleEffectMaterial(OvDefMaterialNode*& rpCache, const OvString& rName,
                                                  OvNodeBase* pAssociated, bool bDefault);
// The material's default fallback with one reference, or null.
OvDefMaterialNode* OvDefaultParticleEffectMaterial();
// A colour component x 255, 0 when negative, 255 at 255 or more, else truncated.
uint32_t OvParticleEffectByte(float fValue);
// The active camera when the current window takes these effects' strips: not
// while a window adds its own primitives (shadow maps) nor in an auxiliary
// (shadow, reflection or render-target) window; null otherwise.
OvSgCameraNode* OvParticleEffectCamera();
