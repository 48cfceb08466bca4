/*
 * Simulates the particles of one shape in a fixed ring of slots. CreateRuntimeData sizes the ring,
 * and the emitter and fields link themselves to the shape afterwards; until an emitter has done
 * so, Update does nothing. Each update ages and moves the living particles, spawns new ones from
 * the owed emission, applies the linked fields to the velocities, then lets the ramps set colour,
 * size and rotation, and lastly applies spin and AlphaMul. Free and live counts together equal the
 * capacity throughout, and the living particles occupy consecutive slots from m_uiFirstLive,
 * wrapping at the end.
 */
#include "fx/imported/OvSgMdlParticleNode.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvMatrix44.h"
#include "core/OvRandom.h"
#include "fx/OvFxRandom.h"
#include "fx/imported/OvDefMdlParticleNodes.h"
#include "fx/imported/OvSgMdlEmitterNode.h"
#include "fx/imported/OvSgMdlParticleFieldNode.h"
#include "fx/imported/OvSgMdlParticleSystemNode.h"
#include "runtime/OvClockManager.h"

namespace
{
constexpr float kEpsilon = 1.1920929e-7f;
// The square of kEpsilon, for comparing squared lengths without a square root.
constexpr double kSquaredEpsilon = 1.4210855e-14;
// Degrees to radians, pi / 180.
constexpr float kDegrees = 0.017453292f;

// Rows 1 to 5 of the colour table (row 0 is opaque white).
constexpr OvRGBA kRow1[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
constexpr OvRGBA kRow2[] = {{255, 230, 0, 255}, {255, 133, 0, 255}, {255, 38, 0, 255}};
constexpr OvRGBA kRow3[] = {{255, 0, 255, 255}, {189, 0, 255, 255}, {75, 135, 255, 255}};
constexpr OvRGBA kRow4[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {255, 255, 0, 255}};
constexpr OvRGBA kRow5[] = {{255, 0, 0, 255}, {255, 255, 0, 255}, {255, 0, 255, 255}, {0, 255, 0, 255},
                            {102, 0, 204, 255}, {255, 102, 0, 255}, {0, 122, 245, 255}};
struct ColourRow
{
    const OvRGBA* m_pEntries;
    uint32_t m_uiCount;
};
// The counts are written by hand and must match the arrays, since SpawnParticle takes a random
// number modulo the count as its index.
constexpr ColourRow kColourTable[] = {{nullptr, 0}, {kRow1, 3}, {kRow2, 3}, {kRow3, 3}, {kRow4, 3}, {kRow5, 7}};

bool ClockFrozen()
{
    const OvClockManager* pClock = OvClockManager::Get();
    return pClock && pClock->IsFrozen();
}

// Normalised when longer than the epsilon, else left as it is.
OvVector3 NormaliseOrKeep(OvVector3 v)
{
    Vector3NormaliseGetLength(v);
    return v;
}

// Normalised when longer than the epsilon, else the zero vector.
OvVector3 NormaliseOrZero(OvVector3 v)
{
    return v.Normalise();
}

// Wraps a texture offset into [0, 1] (1 itself stays); a value that is not
// finite starts again at 0 rather than looping for ever.
float WrapOffset(float f)
{
    // Without this test an infinite offset would give infinity minus infinity, a NaN that every
    // later frame would inherit.
    if (!std::isfinite(f))
        return 0.0f;
    if (f >= 0.0f && f <= 1.0f)
        return f;
    // Whole turns off at once: stepping by 1 never ends where a float's step is
    // 1 or more. A positive whole number wraps to 1, a negative one to 0.
    const float fTurn = f - std::floor(f);
    return fTurn == 0.0f && f > 0.0f ? 1.0f : fTurn;
}

// The keys bracketing age a and the fraction between them. Past the last key
// (and for a ramp of one key) the last key is held: next = index, f = 0.
struct RampSample
{
    uint32_t m_uiIndex = 0;
    uint32_t m_uiNext = 0;
    float m_fFraction = 0.0f;
};
// Takes the last key whose time is not past the age, so keys are expected in rising time order.
// With keys at 0, 0.5 and 1, age 0.75 gives index 1, next 2 and fraction 0.5. An age before the
// first key holds that key through the clamp. The ramp must have a key, as callers read the
// returned index unchecked; UsableRamp sees to that.
RampSample SampleRamp(const OvMdlRamp& ramp, float a)
{
    const std::vector<OvMdlRampKey>& keys = ramp.m_Keys;
    const uint32_t n = uint32_t(keys.size());
    RampSample s;
    for (uint32_t k = 0; k < n; ++k)
        if (keys[k].m_fTime <= a)
            s.m_uiIndex = k;
    if (s.m_uiIndex + 1 >= n)
    {
        s.m_uiNext = s.m_uiIndex;
        return s;
    }
    s.m_uiNext = s.m_uiIndex + 1;
    const float fSpan = keys[s.m_uiNext].m_fTime - keys[s.m_uiIndex].m_fTime;
    const float f = fSpan > 0.0f ? (a - keys[s.m_uiIndex].m_fTime) / fSpan : 0.0f;
    s.m_fFraction = std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f);
    return s;
}

float Lerp(float a, float b, float f)
{
    return a + (b - a) * f;
}

// A value for a byte, saturated (NaN gives 0).
uint8_t ToByte(float f)
{
    if (!(f > 0.0f))
        return 0;
    return f >= 255.0f ? 255 : uint8_t(f);
}

// Treats a ramp without keys like an absent one, so callers need only a null test before sampling.
const OvMdlRamp* UsableRamp(const OvDefMdlParticleNode& def, OvMdlRampKind eKind)
{
    const OvMdlRamp* pRamp = def.GetRamp(eKind);
    return pRamp && !pRamp->m_Keys.empty() ? pRamp : nullptr;
}
}  // namespace

float RandomUnitFloat()
{
    // The upper 23 bits fill the mantissa of a float whose exponent is that of 1, giving a value
    // in [1, 2); subtracting 1 leaves [0, 1), so 1 itself is never returned.
    return std::bit_cast<float>((OvRandom::Engine().Next() >> 9) | 0x3F800000u) - 1.0f;
}

OvSgMdlParticleNode::OvSgMdlParticleNode()
{
    GrowArrayInit(&m_FirstFields);
    GrowArrayInit(&m_SecondFields);
}

OvSgMdlParticleNode::~OvSgMdlParticleNode()
{
    // The system is left first, while the field lists still exist.
    if (m_pSystem)
        m_pSystem->RemoveParticle(this);
    GrowArrayFree(&m_FirstFields);
    GrowArrayFree(&m_SecondFields);
}

void OvSgMdlParticleNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    OvSetMdlParticleIcon(s_Rtti, GetRtti(), OV_MDL_PARTICLE_ICON);
    // AlphaMul is declared for this exact class only; a derived class gets the icon call but not
    // the attribute.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    pRoot->AddAttribute("AlphaMul", MakeAttributeType(ATTR_TYPE_F32), &AlphaMul);
}

// Null both without a definition and with one of another class, so callers have one test to make.
OvDefMdlParticleNode* OvSgMdlParticleNode::GetParticleDef() const
{
    return dynamic_cast<OvDefMdlParticleNode*>(GetDefinition());
}

int OvSgMdlParticleNode::CreateRuntimeData()
{
    const OvDefMdlParticleNode* pDef = GetParticleDef();
    if (!pDef)
        return 0;
    m_fEmissionOwed = 0.0f;
    m_fTexOffsetU = m_fTexOffsetV = 0.0f;
    m_pSourceEmitter = nullptr;
    m_uiLiveCount = 0;
    // A definition asking for 800 particles gets 500 slots; one asking for 0 gets no array at all,
    // and the code below must then never index it.
    m_uiCapacity = std::min(pDef->m_uiMaxParticles, OV_MDL_MAX_PARTICLES);
    m_pParticles.reset(m_uiCapacity ? new OvMdlParticle[m_uiCapacity] : nullptr);
    m_uiWriteIndex = 0;
    m_uiFreeCount = m_uiCapacity;
    m_uiFirstLive = 0;
    // Links from an earlier run are dropped along with the source emitter, so the shape has to be
    // linked again after this call.
    GrowArrayFree(&m_FirstFields);
    GrowArrayFree(&m_SecondFields);
    if (OvSgMdlParticleSystemNode* pSystem = OvSgMdlParticleSystemNode::FindSystemOf(this))
        pSystem->AddParticle(this);
    return OvSgTransformNode::CreateRuntimeData();
}

void OvSgMdlParticleNode::DeleteRuntimeData()
{
    if (m_pSystem)
        m_pSystem->RemoveParticle(this);
    OvSgTransformNode::DeleteRuntimeData();
}

// Empties the ring without touching the slots or the links. m_uiFirstLive may stay stale: with no
// living particles the ageing loop does not run, and Update then sets it from the write index.
int OvSgMdlParticleNode::Reset(OvMessage* pMessage)
{
    m_uiWriteIndex = 0;
    m_uiFreeCount = m_uiCapacity;
    m_uiLiveCount = 0;
    return OvSgTransformNode::Reset(pMessage);
}

void OvSgMdlParticleNode::Update()
{
    if (ClockFrozen())
        return;
    OvDefMdlParticleNode* pDef = GetParticleDef();
    OvSgMdlEmitterNode* pEmitter = m_pSourceEmitter;
    const auto* pEmitterDef = pEmitter ? dynamic_cast<const OvDefMdlEmitterNode*>(pEmitter->GetDefinition()) : nullptr;
    // Without a linked emitter the particles neither age nor move; they stay as they are.
    if (!pDef || !pEmitterDef)
        return;

    const float dt = GetDeltaTime();
    float fEmit = dt * pEmitter->m_fCurrentRate;
    // Written as a negation so that NaN enters too. Dropping the owed fraction here means a rate
    // of zero leaves no part of a particle waiting for emission to resume.
    if (!(fEmit >= kEpsilon))
    {
        m_fEmissionOwed = 0.0f;
        // A rate that is not a number adds nothing, so the owed count never
        // turns into one that no later rate can bring back.
        if (std::isnan(fEmit))
            fEmit = 0.0f;
    }
    if (fEmit == 0.0f && pDef->m_uiMaxParticles == 0)
        return;

    m_fTexOffsetU = WrapOffset(m_fTexOffsetU + dt * pEmitterDef->m_fUScrollRate);
    m_fTexOffsetV = WrapOffset(m_fTexOffsetV + dt * pEmitterDef->m_fVScrollRate);

    // Age and compact: survivors move on by the velocity they had and keep
    // their order from the write index on.
    const uint32_t c = m_uiCapacity;
    const uint32_t n = m_uiLiveCount;
    uint32_t w = m_uiWriteIndex;
    uint32_t uiSurvivors = 0;
    // Survivors are written from the write index on, which is either the first living slot or the
    // one after the last, so a write never lands on a particle not yet read. With 4 slots,
    // particles in 0, 1 and 2 and write index 3, the death of slot 1 moves 0 to 3 and 2 to 0; the
    // ring then starts at 3 with two survivors.
    for (uint32_t j = 0, i = m_uiFirstLive; j < n; ++j, i = (i + 1 == c) ? 0 : i + 1)
    {
        OvMdlParticle& rFrom = m_pParticles[i];
        // Age is a fraction of the lifetime: with a lifetime of 2 seconds, a step of 0.1 adds
        // 0.05. A particle at exactly 1 still lives for this frame.
        const float fAge = rFrom.m_fAge + dt * rFrom.m_fInvLifetime;
        if (fAge > 1.0f)
            continue;
        OvMdlParticle& rTo = m_pParticles[w];
        if (&rTo != &rFrom)
            rTo = rFrom;
        rTo.m_Position += rTo.m_Velocity * dt;
        rTo.m_Position.w = 0.0f;
        rTo.m_fAge = fAge;
        w = (w + 1 == c) ? 0 : w + 1;
        ++uiSurvivors;
    }

    // Ageing has already run, so a stopped emitter lets its particles finish their lives.
    if (pEmitter->m_bStopped)
    {
        m_fEmissionOwed = 0.0f;
        fEmit = 0.0f;
    }
    m_uiFreeCount += n - uiSurvivors;
    m_uiLiveCount = uiSurvivors;
    // The survivors now begin where writing began. The write index itself moves only when
    // particles are spawned below; otherwise the next update compacts in place.
    m_uiFirstLive = m_uiWriteIndex;

    // Emission into the free slots after the last survivor; what finds no room
    // stays owed.
    m_fEmissionOwed += fEmit;
    const float fWhole = std::floor(m_fEmissionOwed);
    // The cap keeps the conversion to an integer within range for huge or infinite values.
    int64_t k = fWhole >= 1.0f ? (fWhole < 1e9f ? int64_t(fWhole) : int64_t(1e9)) : 0;
    if (k > 0)
    {
        // With 3.7 owed, 98 alive and a maximum of 100, k drops from 3 to 2 and 1.7 stays owed.
        // The difference turns negative when more are alive than the maximum; the clamp makes that
        // 0.
        if (k + int64_t(uiSurvivors) > int64_t(pDef->m_uiMaxParticles))
            k = int64_t(pDef->m_uiMaxParticles) - int64_t(uiSurvivors);
        k = std::clamp<int64_t>(k, 0, m_uiFreeCount);
        m_uiFreeCount -= uint32_t(k);
        // With no slots k is 0, so the modulo by c is not reached. If the ring starts at 3 of 4
        // slots with two survivors, the first newcomer goes to (3 + 2) % 4 = 1.
        for (int64_t j = 0; j < k; ++j)
            SpawnParticle(m_pParticles[(m_uiFirstLive + uiSurvivors + uint32_t(j)) % c], *pDef, *pEmitterDef);
        m_fEmissionOwed -= float(k);
        m_uiLiveCount += uint32_t(k);
        // An empty ring keeps its indices at 0.
        m_uiWriteIndex = c ? (m_uiFirstLive + m_uiLiveCount) % c : 0;
    }

    // Runs after spawning, so newcomers are pushed in their first frame too, but the changed
    // velocity moves particles only in the next update. The first list goes before the second
    // because order matters: a drag field also slows what earlier fields added.
    ForEachRun([this](uint32_t uiFirst, uint32_t uiCount) {
        for (const OvPtrArray* pList : {&m_FirstFields, &m_SecondFields})
            for (uint32_t f = 0; f < pList->GetCount(); ++f)
                ApplyField(static_cast<const OvSgMdlParticleFieldNode*>(pList->Get(f)), &m_pParticles[uiFirst],
                           uiCount);
    });
    // Must precede the alpha step below, since an opacity ramp overwrites the alpha and would
    // discard the multiplier.
    ForEachRun([this, pDef](uint32_t uiFirst, uint32_t uiCount) { ApplyRamps(&m_pParticles[uiFirst], uiCount, *pDef); });

    // A rotation ramp sets the angle afresh each frame, so spin is left out when there is one.
    const bool bSpin = pDef->m_uiOrientationMode == 0 && !UsableRamp(*pDef, OV_MDL_RAMP_ROTATION) &&
                       (pDef->m_fSpinMin != 0.0f || pDef->m_fSpinMax != 0.0f);
    const float fAlphaMul = AlphaMul;
    if (!bSpin && fAlphaMul == 1.0f)
        return;
    ForEachRun([this, bSpin, fAlphaMul, dt](uint32_t uiFirst, uint32_t uiCount) {
        for (uint32_t i = uiFirst; i < uiFirst + uiCount; ++i)
        {
            OvMdlParticle& p = m_pParticles[i];
            if (bSpin)
                p.m_fRotation += dt * p.m_fSpin;
            // Without an opacity ramp this compounds from frame to frame.
            if (fAlphaMul != 1.0f)
            {
                const float fAlpha = float(p.m_Colour.a) * fAlphaMul;
                p.m_Colour.a = fAlpha >= 255.0f ? 255 : (fAlpha > 0.0f ? uint8_t(fAlpha) : 0);
            }
        }
    });
}

OvVector3 OvSgMdlParticleNode::RandomConeDirection(const OvDefMdlEmitterNode& emitter)
{
    const OvVector3 d(emitter.m_afDirection[0], emitter.m_afDirection[1], emitter.m_afDirection[2]);
    // The small x and z parts keep the cross product from vanishing when the direction is the y
    // axis: for (0, 1, 0) it is about 1.69e-7 long, just over the epsilon, and can still be
    // normalised.
    const OvVector3 up(kEpsilon, 1.0f, kEpsilon);
    const OvVector3 a = NormaliseOrKeep(up.Cross(d));
    const OvVector3 b = NormaliseOrKeep(d.Cross(a));
    const float r1 = 2.0f * RandomUnitFloat() - 1.0f;
    const float r2 = 2.0f * RandomUnitFloat() - 1.0f;
    // A point in a square around the direction, scaled by the spread. The share of the direction
    // falls as the offset grows: for a unit direction and an offset of length 0.5, f is 0.75,
    // which tilts the result by about 34 degrees. From length 1 on, f is 0 and the result is at
    // right angles to the direction.
    const OvVector3 o = (a * r1 + b * r2) * emitter.m_fSpread;
    const float f = 1.0f - std::min(o.Dot(o), 1.0f);
    return NormaliseOrZero(d * f + o);
}

void OvSgMdlParticleNode::SpawnParticle(OvMdlParticle& rParticle, const OvDefMdlParticleNode& def,
                                        const OvDefMdlEmitterNode& emitter)
{
    OvMdlParticle& p = rParticle;
    // One scale serves both width and height, which keeps their ratio; it is stored because the
    // size ramps multiply by it again every frame.
    p.m_fScale = def.m_fScaleMin + RandomUnitFloat() * (def.m_fScaleMax - def.m_fScaleMin);
    p.m_fWidth = p.m_fScale * def.m_fWidth;
    p.m_fHeight = p.m_fScale * def.m_fHeight;
    const float fSpeed = emitter.m_fSpeedMin + RandomUnitFloat() * (emitter.m_fSpeedMax - emitter.m_fSpeedMin);

    // Any other kind starts at the emitter's origin at rest rather than from
    // whatever the slot held.
    OvVector3 position, velocity;
    const OvVector3 direction(emitter.m_afDirection[0], emitter.m_afDirection[1], emitter.m_afDirection[2]);
    switch (emitter.m_uiKind)
    {
    case 0:
    {
        // The shape's own local translation serves as a point in the emitter's space, as the
        // emitter's world matrix is applied to it below.
        position = GetLocalMatrix()->GetTranslation();
        const OvVector3 dir =
            emitter.m_fSpread >= kEpsilon ? RandomConeDirection(emitter) : NormaliseOrZero(direction);
        velocity = dir * fSpeed;
        break;
    }
    case 1:
    {
        position = GetLocalMatrix()->GetTranslation();
        // Separate statements fix the order of the draws, which C++ leaves open among the
        // arguments of one call. The last draw goes to x.
        const float r1 = RandomUnitFloat();
        const float r2 = RandomUnitFloat();
        const float r3 = RandomUnitFloat();
        velocity = NormaliseOrZero(OvVector3(r3 - 0.5f, r2 - 0.5f, r1 - 0.5f)) * fSpeed;
        break;
    }
    case 4:
    {
        // A point in the cube from -1 to 1. Both the velocity and the position derive from it, so
        // particles fly away from the side on which they are born. This kind does not use fSpeed.
        const float a1 = RandomUnitFloat();
        const float a2 = RandomUnitFloat();
        const float a3 = RandomUnitFloat();
        const OvVector3 c(2.0f * a3 - 1.0f, 2.0f * a2 - 1.0f, 2.0f * a1 - 1.0f);
        const OvVector3 unit = NormaliseOrKeep(c);
        // The last term, (z, 0, -x), is at right angles to both the y axis and the outward
        // direction, so it circles the axis; it fades to nothing for directions along the axis.
        velocity = unit * emitter.m_fAwayFromCentreSpeed + OvVector3(0.0f, 1.0f, 0.0f) * emitter.m_fAlongAxisSpeed +
                   direction * emitter.m_fDirectionalSpeed +
                   OvVector3(unit.z, 0.0f, -unit.x) * emitter.m_fAroundAxisSpeed;
        const float b1 = RandomUnitFloat();
        const float b2 = RandomUnitFloat();
        const float b3 = RandomUnitFloat();
        velocity += NormaliseOrKeep(OvVector3(2.0f * b3 - 1.0f, 2.0f * b2 - 1.0f, 2.0f * b1 - 1.0f)) *
                    emitter.m_fRandomSpeed;
        switch (emitter.m_uiVolumeShape)
        {
        case 0:
            // Shape 0 fills the cube with the raw point.
            position = c;
            break;
        case 1:
            // A ball of radius 1. The radius is drawn evenly, so particles gather towards the
            // centre.
            position = unit * RandomUnitFloat();
            break;
        case 2:
            position = unit * RandomUnitFloat();
            // Replacing y turns the ball into a cylinder around the y axis, from -1 to 1 in
            // height.
            position.y = 2.0f * RandomUnitFloat() - 1.0f;
            velocity += NormaliseOrKeep(OvVector3(c.x, 0.0f, c.z)) * emitter.m_fAwayFromAxisSpeed;
            break;
        default:
            break;
        }
        // Shrinks the volume to 0.01 either side of the origin; its real size comes from the scale
        // in the emitter's world matrix.
        position *= 0.01f;
        break;
    }
    default:
        break;
    }

    // Placed by the emitter's world matrix; the velocity is turned by its
    // rotation only (the columns made orthonormal), so its scale does not apply.
    const OvMatrix44& m = m_pSourceEmitter ? m_pSourceEmitter->WorldMatrix() : OvMatrix44::Identity;
    p.m_Position = TransformPoint(position, m);
    // Columns, not rows: a vector is multiplied from the left here, so each result component is
    // the dot product with one column.
    OvVector3 c0(m.m[0][0], m.m[1][0], m.m[2][0]);
    OvVector3 c1(m.m[0][1], m.m[1][1], m.m[2][1]);
    OvVector3 c2(m.m[0][2], m.m[1][2], m.m[2][2]);
    // The order counts: each column must have unit length before its share is taken out of the
    // next, or the projection would remove the wrong amount.
    Vector3NormaliseGetLength(c0);
    c1 -= c0 * c1.Dot(c0);
    Vector3NormaliseGetLength(c1);
    c2 -= c0 * c2.Dot(c0) + c1 * c2.Dot(c1);
    Vector3NormaliseGetLength(c2);
    p.m_Velocity = OvVector3(velocity.Dot(c0), velocity.Dot(c1), velocity.Dot(c2));

    p.m_fRotation = (def.m_fBaseRotation + def.m_fRotationMin + RandomUnitFloat() * (def.m_fRotationMax - def.m_fRotationMin)) *
                    kDegrees;
    p.m_fSpin = (def.m_fSpinMin + RandomUnitFloat() * (def.m_fSpinMax - def.m_fSpinMin)) * kDegrees;
    p.m_fAge = 0.0f;
    const float fLifetime = def.m_fLifetimeMin + RandomUnitFloat() * (def.m_fLifetimeMax - def.m_fLifetimeMin);
    // A lifetime of 0 would divide by zero; it is taken as one second instead. A lifetime of 4
    // gives 0.25.
    p.m_fInvLifetime = fLifetime == 0.0f ? 1.0f : 1.0f / fLifetime;

    // A row past the table is taken as row 0.
    const uint32_t uiRow = def.m_uiColourTableRow;
    if (uiRow == 0 || uiRow >= std::size(kColourTable))
        p.m_Colour = OvRGBA(255, 255, 255, 255);
    else
    {
        const ColourRow& row = kColourTable[uiRow];
        // The cast to unsigned keeps the index from going negative.
        p.m_Colour = row.m_pEntries[uint32_t(OvFxRand()) % row.m_uiCount];
    }
}

// Changes velocities only; a kind not listed has no effect. Kinds 4 and 5 are handled alike.
void OvSgMdlParticleNode::ApplyField(const OvSgMdlParticleFieldNode* pField, OvMdlParticle* pParticles,
                                     uint32_t uiCount)
{
    if (!pField || !pParticles || !uiCount)
        return;
    const float dt = GetDeltaTime();
    const float m = pField->m_fStrengthMultiplier * pField->m_fMagnitude;
    switch (pField->m_uiKind)
    {
    case 1:
    {
        if (dt == 0.0f)
            return;
        // The direction is used as stored, neither turned by the field's matrix nor normalised, so
        // its length scales the push. Kind 2 does both.
        const OvVector3 push =
            OvVector3(pField->m_afDirection[0], pField->m_afDirection[1], pField->m_afDirection[2]) * (m * dt);
        for (uint32_t i = 0; i < uiCount; ++i)
            pParticles[i].m_Velocity += push;
        break;
    }
    case 2:
        ApplyDirectionalField(*pField, pParticles, uiCount);
        break;
    case 3:
        // Drag: with m * dt at 0.1 a particle keeps 90 percent of its velocity.
        for (uint32_t i = 0; i < uiCount; ++i)
            pParticles[i].m_Velocity -= pParticles[i].m_Velocity * (m * dt);
        break;
    case 4:
    case 5:
        ApplyRadialField(*pField, pParticles, uiCount);
        break;
    default:
        break;
    }
}

void OvSgMdlParticleNode::ApplyDirectionalField(const OvSgMdlParticleFieldNode& field, OvMdlParticle* pParticles,
                                                uint32_t uiCount)
{
    const float dt = GetDeltaTime();
    const float m = field.m_fStrengthMultiplier * field.m_fMagnitude;
    if (m == 0.0f || dt == 0.0f)
        return;
    const OvMatrix44& world = field.WorldMatrix();
    OvVector3 g =
        RotateVector(OvVector3(field.m_afDirection[0], field.m_afDirection[1], field.m_afDirection[2]), world);
    // Tested before normalising, as a direction this short has no usable heading and would leave a
    // stray push.
    if (double(g.x) * g.x + double(g.y) * g.y + double(g.z) * g.z < kSquaredEpsilon)
        return;
    Vector3NormaliseGetLength(g);
    // Applied after normalising, so neither the length of the direction nor the scale of the world
    // matrix changes the strength.
    g *= m * dt;
    // Falloff needs both values above zero; otherwise the push is uniform. This also guards the
    // division by the maximum distance below.
    if (!(field.m_fAttenuation > 0.0f) || !(field.m_fMaxDistance > 0.0f))
    {
        for (uint32_t i = 0; i < uiCount; ++i)
            pParticles[i].m_Velocity += g;
        return;
    }
    const OvVector3 F = world.GetTranslation();
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        const OvVector3 d = F - pParticles[i].m_Position;
        const float q = d.Dot(d);
        // With a maximum distance of 10 and an attenuation of 2, a particle 5 away gets (1 - 0.5)
        // squared, a quarter of the push. At the maximum distance and beyond it gets nothing.
        const float fBase = double(q) < kSquaredEpsilon ? 1.0f : std::max(1.0f - std::sqrt(q) / field.m_fMaxDistance, 0.0f);
        pParticles[i].m_Velocity += g * powf(fBase, field.m_fAttenuation);
    }
}

void OvSgMdlParticleNode::ApplyRadialField(const OvSgMdlParticleFieldNode& field, OvMdlParticle* pParticles,
                                           uint32_t uiCount)
{
    // Attenuation is a plain factor here, not an exponent as in ApplyDirectionalField.
    const float fScale = field.m_fAttenuation * field.m_fStrengthMultiplier * field.m_fMagnitude * GetDeltaTime();
    const OvVector3 F = field.WorldMatrix().GetTranslation();
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        const OvVector3 d = pParticles[i].m_Position - F;
        const float s = d.Dot(d);
        // Skips particles at the field's centre, where the quotient would be 0 / 0.
        if (s >= kEpsilon)
            pParticles[i].m_Velocity += d * (s / std::sqrt(s) * fScale);
    }
}

// Ramps overwrite rather than accumulate, so the result depends on the age alone and not on the
// frame rate. The value word of a key is read differently by each ramp: packed colour, signed
// integer, or the bits of a float.
void OvSgMdlParticleNode::ApplyRamps(OvMdlParticle* pParticles, uint32_t uiCount, const OvDefMdlParticleNode& def)
{
    const OvMdlRamp* pColour = UsableRamp(def, OV_MDL_RAMP_COLOUR);
    const OvMdlRamp* pOpacity = UsableRamp(def, OV_MDL_RAMP_OPACITY);
    const OvMdlRamp* pWidth = UsableRamp(def, OV_MDL_RAMP_WIDTH);
    const OvMdlRamp* pHeight = UsableRamp(def, OV_MDL_RAMP_HEIGHT);
    const OvMdlRamp* pRotation = UsableRamp(def, OV_MDL_RAMP_ROTATION);
    // The key's float is a position between the ramp's minimum and maximum: with 2 and 6, a key of
    // 0.25 gives 3.
    const auto sizeAt = [](const OvMdlRamp& ramp, const RampSample& s) {
        const auto y = [&ramp](uint32_t k) {
            return ramp.m_fMin + (ramp.m_fMax - ramp.m_fMin) * std::bit_cast<float>(ramp.m_Keys[k].m_uiValue);
        };
        return Lerp(y(s.m_uiIndex), y(s.m_uiNext), s.m_fFraction);
    };
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        OvMdlParticle& p = pParticles[i];
        const float a = p.m_fAge;
        if (pColour)
        {
            const RampSample s = SampleRamp(*pColour, a);
            const uint32_t uiFrom = pColour->m_Keys[s.m_uiIndex].m_uiValue;
            const uint32_t uiTo = pColour->m_Keys[s.m_uiNext].m_uiValue;
            // Each byte is blended separately, since blending the packed word would carry between
            // channels. Halfway from 0xFF0000 to 0x0000FF, red and blue are both 127, with the
            // fraction cut off.
            const auto channel = [&](uint32_t uiShift) {
                return ToByte(Lerp(float((uiFrom >> uiShift) & 0xFFu), float((uiTo >> uiShift) & 0xFFu), s.m_fFraction));
            };
            p.m_Colour.r = channel(16);
            p.m_Colour.g = channel(8);
            p.m_Colour.b = channel(0);
        }
        if (pOpacity)
        {
            const RampSample s = SampleRamp(*pOpacity, a);
            const float fFrom = float(int32_t(pOpacity->m_Keys[s.m_uiIndex].m_uiValue));
            const float fTo = float(int32_t(pOpacity->m_Keys[s.m_uiNext].m_uiValue));
            p.m_Colour.a = ToByte(Lerp(fFrom, fTo, s.m_fFraction));
        }
        if (pWidth)
            p.m_fWidth = sizeAt(*pWidth, SampleRamp(*pWidth, a)) * p.m_fScale;
        if (pHeight)
            p.m_fHeight = sizeAt(*pHeight, SampleRamp(*pHeight, a)) * p.m_fScale;
        if (pRotation)
        {
            const RampSample s = SampleRamp(*pRotation, a);
            p.m_fRotation = Lerp(std::bit_cast<float>(pRotation->m_Keys[s.m_uiIndex].m_uiValue),
                                 std::bit_cast<float>(pRotation->m_Keys[s.m_uiNext].m_uiValue), s.m_fFraction);
        }
    }
}

// Does not look for duplicates: a field added twice to a list is applied twice a frame.
void OvSgMdlParticleNode::AddField(OvSgMdlParticleFieldNode* pField, bool bFirst)
{
    (bFirst ? m_FirstFields : m_SecondFields).Append(static_cast<void*>(pField));
}

// The lists hold plain pointers, so a field must be dropped before it is destroyed. Walking from
// the end keeps the remaining indices valid after a removal, and repeated entries go too.
void OvSgMdlParticleNode::DropField(OvSgMdlParticleFieldNode* pField)
{
    for (OvPtrArray* pList : {&m_FirstFields, &m_SecondFields})
    {
        for (uint32_t i = pList->GetCount(); i-- > 0;)
        {
            if (pList->Get(i) == pField)
                pList->RemoveAt(i);
        }
    }
}

// Only the counts are cleared, so the lists keep their storage for relinking. Living particles
// stay in the ring, frozen until an emitter is linked again.
void OvSgMdlParticleNode::ClearLinks()
{
    m_pSourceEmitter = nullptr;
    m_FirstFields.m_uiCount = 0;
    m_SecondFields.m_uiCount = 0;
}
