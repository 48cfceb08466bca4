/*
 * Fills new particle records and works out their colour, scale and texture tile as they age. An
 * ageing function first advances the age, may change the state, and yields a fraction t; when it
 * returns true, the matching curve function turns t into colour and scale. Curves start from the
 * definition or the stored base scale and not from the last result, so they don't accumulate. The
 * random draws share one C library sequence, so adding, dropping or reordering a draw changes the
 * values that later draws get.
 */
#include "fx/OvParticleCurves.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/OvCRand.h"
#include "fx/OvDefStaticParticleNode.h"
#include "fx/OvParticlePool.h"
#include "fx/OvSgBasicParticle.h"
#include "runtime/OvClockManager.h"

float OvParticleDraw()
{
    return float(OvCRand() % 1000) * 0.001f;
}

float OvParticleDrawRange(float fMin, float fMax)
{
    return fMin + (fMax - fMin) * OvParticleDraw();
}

uint8_t OvParticleUnitToByte(float fValue)
{
    const float f = fValue * 255.0f;
    // The negated test also catches NaN, which fails every comparison. Both limits come before the
    // cast because converting an out-of-range float to a byte is undefined. For example, 0.5 gives
    // 127.5 and is cut to 127.
    if (!(f >= 0.0f))
        return 0;
    if (f >= 255.0f)
        return 255;
    return uint8_t(f);
}

uint8_t OvParticleAddToByte(uint8_t uiByte, float fOffset)
{
    const float f = float(uiByte) + fOffset;
    if (!(f >= 0.0f))
        return 0;
    if (f >= 255.0f)
        return 255;
    return uint8_t(f);
}

uint32_t OvParticlePackColour(uint8_t uiR, uint8_t uiG, uint8_t uiB, uint8_t uiA)
{
    return (uint32_t(uiA) << 24) | (uint32_t(uiR) << 16) | (uint32_t(uiG) << 8) | uint32_t(uiB);
}

bool OvParticleStrategyFactor(uint32_t uiStrategy, float t, float& rfFactor)
{
    // At t = 0.25, s is about 0.707, so strategies 1 to 4 give 0.75, 0.707, 0.25 and 0.293.
    const float s = std::sin(t * OV_PARTICLE_PI);
    switch (uiStrategy)
    {
    case 1: rfFactor = 1.0f - t; return true;
    case 2: rfFactor = s; return true;
    case 3: rfFactor = t; return true;
    case 4: rfFactor = 1.0f - s; return true;
    default: return false;
    }
}

namespace
{
// A byte from a product that may fall outside its range (a curve past its end).
uint8_t TruncateToByte(float f)
{
    // At t = 1 the rounded pi makes the sine slightly negative, so strategy 2 can land just below
    // zero; this test turns that into 0.
    if (!(f >= 0.0f))
        return 0;
    return f >= 255.0f ? uint8_t(255) : uint8_t(f);
}
}  // namespace

void OvApplyParticleAlphaStrategy(OvSgParticleBase& rRecord, uint32_t uiStrategy, float fBaseAlpha, float t)
{
    float fFactor = 0.0f;
    if (!OvParticleStrategyFactor(uiStrategy, t, fFactor))
        return;
    // Computed from the base alpha each time and written over the top byte alone. Base alpha 1
    // with strategy 1 at t = 0.25 gives 191.25, stored as 191.
    const uint8_t uiAlpha = TruncateToByte(fBaseAlpha * 255.0f * fFactor);
    rRecord.m_uiColour = (rRecord.m_uiColour & 0x00FFFFFFu) | (uint32_t(uiAlpha) << 24);
}

void OvApplyParticleScaleStrategy(OvSgStaticParticle& rRecord, uint32_t uiStrategy, float t)
{
    float fFactor = 0.0f;
    if (!OvParticleStrategyFactor(uiStrategy, t, fFactor))
        return;
    // Scaling m_BaseScale rather than m_Scale keeps the factors of successive updates from
    // multiplying together.
    rRecord.m_Scale = rRecord.m_BaseScale * fFactor;
}

void OvFadeParticleColour(OvSgParticleBase& rRecord, const OvDefStaticParticleNode& rDef, float t)
{
    // From 0 to 1 at t = 0.25 a component gives 63.75, stored as 63.
    auto Blend = [t](float a, float b) { return TruncateToByte(((1.0f - t) * a + t * b) * 255.0f); };
    rRecord.m_uiColour = OvParticlePackColour(Blend(rDef.ColBase.r, rDef.ColRand.r), Blend(rDef.ColBase.g, rDef.ColRand.g),
                                              Blend(rDef.ColBase.b, rDef.ColRand.b), Blend(rDef.ColBase.a, rDef.ColRand.a));
}

// V grows upwards while rows are counted downwards. With uiDim 4, column 1 and row 0 the rectangle
// is U 0.25 to 0.5 and V 0.75 to 1. uiDim must not be 0 and uiRowFromTop must be below it, since
// the unsigned uiRow - 1 would wrap.
void OvSetParticleTile(float* pfUV, uint32_t uiDim, uint32_t uiColumn, uint32_t uiRowFromTop)
{
    const float k = 1.0f / float(uiDim);
    const uint32_t uiRow = uiDim - uiRowFromTop;   // counted from the bottom, 1-based
    pfUV[0] = float(uiColumn) * k;
    pfUV[1] = float(uiRow - 1) * k;
    pfUV[2] = float(uiColumn + 1) * k;
    pfUV[3] = float(uiRow) * k;
}

void OvApplyParticleFlip(float* pfUV, uint32_t uiCode)
{
    if (uiCode & 1u)
        std::swap(pfUV[0], pfUV[2]);
    if (uiCode & 2u)
        std::swap(pfUV[1], pfUV[3]);
}

void OvApplySingleMatParticleFlip(float* pfUV, uint32_t uiCode)
{
    if (uiCode & 1u)
        std::swap(pfUV[0], pfUV[2]);
    if (uiCode == 0u || uiCode == 3u)
        std::swap(pfUV[1], pfUV[3]);
}

void OvAnimateParticleTiles(OvSgStaticParticle& rRecord, const OvDefStaticParticleNode& rDef, OvParticleFlipFn pfnFlip)
{
    const uint32_t n = rDef.AnimTexDim;
    if (n == 0 || rDef.TileAsTexture)
        return;
    const uint32_t uiFrames = n * n;
    uint32_t uiFrame = 0;
    if (rDef.AnimTexLoopsAsFps)
    {
        // A negative rate or age counts as frame 0 rather than wrapping.
        const float f = rDef.AnimTexLoops * rRecord.m_fAge;
        // The cap is the largest float below 2^32, which keeps the cast defined. With 16 frames,
        // rate 10 and age 2, frame 20 wraps to 4.
        uiFrame = (f > 0.0f ? uint32_t(std::min(f, 4294967040.0f)) : 0u) % uiFrames;
    }
    else
    {
        // Age 0.3 of the life with 2 loops gives x = 0.6; on a 4 x 4 sheet that is 9.6, so frame
        // 9: column 1, row 2. Subtracting the floor also brings the negative ratio of a record
        // with life -1 into range.
        float x = (rRecord.m_fAge / rRecord.m_fLife) * rDef.AnimTexLoops;
        x = x - std::floor(x);
        // A tiny negative x minus its floor can round up to exactly 1, which would otherwise index
        // one past the last frame.
        if (x >= 1.0f)
            uiFrame = uiFrames - 1;
        else
        {
            const float f = x * float(uiFrames);
            uiFrame = f > 0.0f ? std::min(uint32_t(f), uiFrames - 1) : 0u;
        }
    }
    OvSetParticleTile(rRecord.m_afUV, n, uiFrame % n, uiFrame / n);
    // The tile was just rewritten unmirrored, so the stored code has to be applied again on each
    // update.
    pfnFlip(rRecord.m_afUV, rRecord.GetFlipState());
}

void OvInitParticleTiles(OvSgStaticParticle& rRecord, const OvDefStaticParticleNode& rDef, bool bTileToUse,
                         OvParticleFlipFn pfnFlip)
{
    for (int i = 0; i < 4; ++i)
        rRecord.m_afUV[i] = rDef.m_afUV[i];
    const uint32_t n = rDef.AnimTexDim;
    if (n > 1)
    {
        if (rDef.TileAsTexture)
        {
            // Two separate statements fix the order of the draws: the first picks the row, the
            // second the column.
            const uint32_t a = uint32_t(OvCRand());
            const uint32_t b = uint32_t(OvCRand());
            if (bTileToUse && rDef.TileToUse != -1)
                OvSetParticleTile(rRecord.m_afUV, n, uint32_t(rDef.TileToUse) % n, uint32_t(rDef.TileToUse) / n);
            else
                OvSetParticleTile(rRecord.m_afUV, n, b % n, a % n);
        }
        else
            OvSetParticleTile(rRecord.m_afUV, n, 0, 0);
    }
    uint32_t uiCode = rDef.FlipU ? 1u : 0u;
    if (rDef.FlipV)
        uiCode = (uiCode + 2u) & 3u;
    // A random code replaces the fixed one entirely: with FlipV and only RandomiseU set, the
    // result is 0 or 1 and the V bit is gone.
    if (rDef.RandomiseU && rDef.RandomiseV)
        uiCode = uint32_t(OvCRand()) & 3u;
    else if (rDef.RandomiseU)
        uiCode = (OvCRand() % 2 == 1) ? 1u : 0u;
    else if (rDef.RandomiseV)
        uiCode = (OvCRand() % 2 == 1) ? 2u : 0u;
    // Stored because OvAnimateParticleTiles needs the same code later.
    rRecord.SetFlipState(uiCode);
    pfnFlip(rRecord.m_afUV, uiCode);
}

void OvParticleBaseColour(const OvDefStaticParticleNode& rDef, uint8_t* puiColour)
{
    puiColour[0] = OvParticleUnitToByte(rDef.ColBase.r);
    puiColour[1] = OvParticleUnitToByte(rDef.ColBase.g);
    puiColour[2] = OvParticleUnitToByte(rDef.ColBase.b);
    puiColour[3] = OvParticleUnitToByte(rDef.ColBase.a);
}

void OvFinishParticleInit(OvSgStaticParticle& r, const OvDefStaticParticleNode& d, const OvParticleInitValues& v)
{
    const bool bFadeInAlpha = d.AlphaStrategy == OV_PARTICLE_STRATEGY_FADE_IN_OUT || d.AlphaStrategy == OV_PARTICLE_STRATEGY_FADE_IN;
    r.m_uiColour = OvParticlePackColour(v.m_auiColour[0], v.m_auiColour[1], v.m_auiColour[2],
                                        bFadeInAlpha ? uint8_t(0) : v.m_auiColour[3]);
    // Limits 2 and 4 with draw 0.5 and multiplier 1.5 give a life of 4.5.
    r.m_fLife = (d.MinLife + (d.MaxLife - d.MinLife) * v.m_fLifeDraw) * v.m_fLifeMultiplier;
    r.m_fDyingTime = (d.MinDeath + (d.MaxDeath - d.MinDeath) * v.m_fDeathDraw) * v.m_fDeathMultiplier;
    // One negative limit is enough to make the record ageless. This follows the multiplier so that
    // the marker stays negative whatever the multiplier is.
    if (d.MinLife < 0.0f || d.MaxLife < 0.0f)
        r.m_fLife = -1.0f;
    r.m_fAge = 0.0f;
    const float x = OvParticleDrawRange(d.SclMin.x, d.SclMax.x);
    float y = x;
    float z = x;
    if (!d.LockRandScaleAxes)
    {
        y = OvParticleDrawRange(d.SclMin.y, d.SclMax.y);
        z = OvParticleDrawRange(d.SclMin.z, d.SclMax.z);
    }
    r.m_Scale = OvVector3(x, y, z) * v.m_fScaleMultiplier;
    // The base scale must be saved before the scale is zeroed below; a zero base would keep the
    // particle at size 0 under every strategy.
    r.m_BaseScale = OvCopyParticleVector(r.m_Scale);
    if (d.ScaleStrategy == OV_PARTICLE_STRATEGY_FADE_IN_OUT || d.ScaleStrategy == OV_PARTICLE_STRATEGY_FADE_IN)
        r.m_Scale = OvVector3();
    r.SetDrawn((d.SpawnDrawState & 1u) != 0);
    OvInitParticleTiles(r, d, v.m_bTileToUse, v.m_pfnFlip);
}

bool OvAgeLivingParticle(OvSgParticleBase& r, float fStep, float& rfT)
{
    r.m_fAge += fStep;
    // Set before the ageless return, so such a record gets its curves at t = 1, with a colour
    // blend resting at ColRand.
    rfT = 1.0f;
    if (r.m_fLife < 0.0f)
        return true;
    if (r.m_fAge > r.m_fLife)
    {
        // Going straight to dead when there is no dying time also keeps OvAgeDyingParticle from
        // dividing by zero.
        r.m_uiState = r.m_fDyingTime == 0.0f ? OV_PARTICLE_STATE_DEAD : OV_PARTICLE_STATE_DYING;
        return false;
    }
    rfT = r.m_fAge / r.m_fLife;
    return true;
}

bool OvAgeDyingParticle(OvSgParticleBase& r, float fStep, float& rfT)
{
    r.m_fAge += fStep;
    if (r.m_fAge > r.m_fLife + r.m_fDyingTime)
    {
        r.m_uiState = OV_PARTICLE_STATE_DEAD;
        return false;
    }
    // The age runs on from the living phase, hence the subtraction: life 2, dying time 1 and age
    // 2.5 give 0.5.
    rfT = (r.m_fAge - r.m_fLife) / r.m_fDyingTime;
    return true;
}

void OvApplyLivingCurves(OvSgStaticParticle& r, const OvDefStaticParticleNode& d, float t, OvParticleFlipFn pfnFlip)
{
    if (d.FadeColoursOverLifetime)
        OvFadeParticleColour(r, d, t);
    OvApplyParticleAlphaStrategy(r, d.AlphaStrategy, d.ColBase.a, t);
    OvApplyParticleScaleStrategy(r, d.ScaleStrategy, t);
    OvAnimateParticleTiles(r, d, pfnFlip);
}

void OvApplyDyingCurves(OvSgStaticParticle& r, const OvDefStaticParticleNode& d, float t)
{
    // Starts from ColBase's alpha again, not from the alpha the living phase ended with, so the
    // two strategies must meet at the change of phase to avoid a jump.
    OvApplyParticleAlphaStrategy(r, d.DeathAlphaStrategy, d.ColBase.a, t);
    OvApplyParticleScaleStrategy(r, d.DeathScaleStrategy, t);
}

bool OvParticleClockFrozen()
{
    const OvClockManager* pClock = OvClockManager::Get();
    // Without a clock manager the clock counts as running.
    return pClock && pClock->IsFrozen();
}
