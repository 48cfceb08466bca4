/*
 * Pushes particles around by turning a force's settings and its place in the scene into changes of
 * velocity. The definition holds the shared settings, while each instance adds its own multipliers
 * and wandering offsets, which Strength and Range combine. Apply runs in a fixed order: Acts
 * decides whether to work, Falloff fills the scratch rows and the factor array, then the kind
 * picks a direction per particle and Push writes the result. The scratch rows mean nothing until
 * Falloff has run. Membership of the system's force list follows m_pSystem, which SetParent,
 * DeleteRuntimeData and the destructor keep in step.
 */
#include "fx/vparticle/OvVParticleForce.h"

#include <algorithm>
#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvRandom.h"
#include "fx/vparticle/OvDefVParticleSystemNode.h"
#include "fx/vparticle/OvSgVParticleSystemNode.h"
#include "fx/vparticle/OvVParticleManager.h"
#include "render/debug/OvDebugManager.h"

namespace
{
// A check box occupies a whole 32-bit word, so a field bound with this kind must be a uint32_t and
// not a bool.
constexpr uint32_t KIND_CHECK_BOX = ATTR_TYPE_U32 | (ATTR_WIDGET_FLAG_BIT << ATTR_WIDGET_SHIFT);
// The range that point and directional forces must exceed before they fade with distance; at or
// below it Falloff skips the division by the range.
constexpr float TINY = 1.1920929e-7f;
constexpr uint32_t YELLOW = 0xFFFFFF00u;
constexpr uint32_t RANGE_SEGMENTS = 16;

// Matrices keep their translation in row 3. The w of 0 suits the distance work, and a caller that
// needs a point has to set it to 1.
OvVector4 Translation(const OvMatrix44& m)
{
    return {m.m[3][0], m.m[3][1], m.m[3][2], 0.0f};
}

// O[i] = V[i] + s_i x dir_i on x, y, z, w carried over.
inline void Push(OvVParticleRow& rOut, const OvVParticleRow& v, float s, float dx, float dy, float dz)
{
    // The whole row is built before it is assigned, so the output may be the same row as the input
    // velocity.
    rOut = {v.x + s * dx, v.y + s * dy, v.z + s * dz, v.w};
}
}  // namespace

// --- Definitions --------------------------------------------------------------------------

void OvDefVParticleForceBase::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    // Goes on only when the object is of exactly this class and a root was given. An object of a
    // derived class gets nothing from here and has to declare its attributes in its own override.
    if (!OvDeclareVParticleClass(s_Rtti, GetRtti(), pRoot, OV_VPARTICLE_FORCE_ICON))
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("Force", ATTR_TYPE_F32, &Force);
    decl.Add("FalloffPower", ATTR_TYPE_U32, &FalloffPower);
    decl.Add("FalloffDistance", ATTR_TYPE_F32, &FalloffDistance);
    decl.Add("InverseFalloff", KIND_CHECK_BOX, &InverseFalloff);
    decl.Add("Randomise", KIND_CHECK_BOX, &Randomise);
    decl.Add("RandomiseForceMin", ATTR_TYPE_F32, &RandomiseForceMin);
    decl.Add("RandomiseForceMax", ATTR_TYPE_F32, &RandomiseForceMax);
    decl.Add("RandomiseForceMultipler", ATTR_TYPE_F32, &RandomiseForceMultipler);
    decl.Add("RandomiseFalloffMin", ATTR_TYPE_F32, &RandomiseFalloffMin);
    decl.Add("RandomiseFalloffMax", ATTR_TYPE_F32, &RandomiseFalloffMax);
    decl.Add("RandomiseFalloffMultipler", ATTR_TYPE_F32, &RandomiseFalloffMultipler);
    decl.Add("WorldSpaceForceMultipler", ATTR_TYPE_VECTOR3, &WorldSpaceForceMultipler);
    decl.Add("IgnoreResting", KIND_CHECK_BOX, &IgnoreResting);
}

OvSgNode* OvDefVParticleForceBase::InstantiateForce(OvSgTransformNode* pInstance, uint32_t uiId, const char* pcName,
                                                    OvSgNode* pParent, int bWithChildren)
{
    return OvInstantiateVParticleTransform(this, pInstance, uiId, pcName, pParent, bWithChildren);
}

// The kinds without attributes of their own only set their icon.
#define OV_FORCE_KIND_ICON(Class)                                                              \
    void Class::DeclareAttributes(OvAttribute* pRoot, OvMenu*)                                 \
    {                                                                                          \
        OvDeclareVParticleClass(s_Rtti, GetRtti(), pRoot, OV_VPARTICLE_FORCE_ICON);            \
    }
OV_FORCE_KIND_ICON(OvDefVParticleForcePointNode)
OV_FORCE_KIND_ICON(OvDefVParticleForceDirNode)

void OvDefVParticleForceFunnelNode::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    if (!OvDeclareVParticleClass(s_Rtti, GetRtti(), pRoot, OV_VPARTICLE_FORCE_ICON))
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("RadA", ATTR_TYPE_F32, &RadA);
    decl.Add("RadB", ATTR_TYPE_F32, &RadB);
    decl.Add("VertMul", ATTR_TYPE_F32, &VertMul);
    decl.Add("TwistMul", ATTR_TYPE_F32, &TwistMul);
    decl.Add("Inv", KIND_CHECK_BOX, &Inv);
}

// The three kinds differ here just in the instance class they create. A new kind needs its own
// override, since the instance class decides which Apply runs.
OvSgNode* OvDefVParticleForcePointNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                       int bWithChildren)
{
    return InstantiateForce(new OvSgVParticleForcePointNode, uiId, pcName, pParent, bWithChildren);
}

OvSgNode* OvDefVParticleForceDirNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                     int bWithChildren)
{
    return InstantiateForce(new OvSgVParticleForceDirNode, uiId, pcName, pParent, bWithChildren);
}

OvSgNode* OvDefVParticleForceFunnelNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                        int bWithChildren)
{
    return InstantiateForce(new OvSgVParticleForceFunnelNode, uiId, pcName, pParent, bWithChildren);
}

// --- Instances: attributes, links, random walk ------------------------------------------------

OvSgVParticleForceBase::~OvSgVParticleForceBase()
{
    // Covers a node destroyed while still linked. DeleteRuntimeData clears the pointer, so after
    // it this does nothing; without it the system's list would keep a pointer to a dead node.
    if (m_pSystem)
        m_pSystem->RemoveForce(this);
    m_pSystem = nullptr;
}

void OvSgVParticleForceBase::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    if (!OvDeclareVParticleClass(s_Rtti, GetRtti(), pRoot, OV_VPARTICLE_FORCE_ICON))
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("GlobalAffectorGroupIdOverride", ATTR_TYPE_U32, &GlobalAffectorGroupIdOverride);
    decl.Add("ForceMultiplier", ATTR_TYPE_F32, &ForceMultiplier);
    decl.Add("FalloffDistanceMultiplier", ATTR_TYPE_F32, &FalloffDistanceMultiplier);
}

OV_FORCE_KIND_ICON(OvSgVParticleForcePointNode)
OV_FORCE_KIND_ICON(OvSgVParticleForceDirNode)
OV_FORCE_KIND_ICON(OvSgVParticleForceFunnelNode)
#undef OV_FORCE_KIND_ICON

const OvDefVParticleForceBase* OvSgVParticleForceBase::GetForceDef() const
{
    // Null when there is no definition or when it is not a force definition. Strength and Range
    // then answer 0, Update does nothing and Acts refuses.
    return dynamic_cast<const OvDefVParticleForceBase*>(GetDefinition());
}

// The offset is added before the multiplier, so the wandering scales with the instance. Force 10,
// offset -2 and multiplier 0.5 give 4.
float OvSgVParticleForceBase::Strength() const
{
    const OvDefVParticleForceBase* pDef = GetForceDef();
    return pDef ? (pDef->Force + m_fStrengthOffset) * ForceMultiplier : 0.0f;
}

// Built like Strength: distance 10, offset 2 and multiplier 0.5 give 6. The result may be zero or
// negative, which Falloff treats as no fading at all and not as no effect.
float OvSgVParticleForceBase::Range() const
{
    const OvDefVParticleForceBase* pDef = GetForceDef();
    return pDef ? (pDef->FalloffDistance + m_fRangeOffset) * FalloffDistanceMultiplier : 0.0f;
}

void OvSgVParticleForceBase::DeleteRuntimeData()
{
    // Leaves the list while the node is still whole, before the transform node's own data go.
    if (m_pSystem)
        m_pSystem->RemoveForce(this);
    m_pSystem = nullptr;
    OvSgTransformNode::DeleteRuntimeData();
}

// The old system has to be left before m_pSystem is overwritten, as that pointer is the way back
// to its list. With no system above the new parent the pointer ends null and the force is listed
// nowhere.
void OvSgVParticleForceBase::SetParent(OvSgNode* pParent)
{
    OvSgTransformNode::SetParent(pParent);
    if (m_pSystem)
        m_pSystem->RemoveForce(this);
    m_pSystem = OvFindVParticleSystem(pParent);
    if (m_pSystem)
        m_pSystem->AddForce(this);
}

void OvSgVParticleForceBase::Update()
{
    const OvDefVParticleForceBase* pDef = GetForceDef();
    if (!pDef)
        return;
    if (!pDef->Randomise)
    {
        // Drops what the walk has built up, so switching Randomise off brings back the plain Force
        // and FalloffDistance at the next Update.
        m_fStrengthOffset = 0.0f;
        m_fRangeOffset = 0.0f;
        return;
    }
    // Gives a value from 0 up to but not including 1, which the steps below stretch to -1 up to 1.
    // A draw of 0.75 becomes 0.5, so with a multiplier of 2 the offset moves by 1.
    const auto unit = [] { return OvVParticleWordToFloat(OvRandom::Engine().Next()); };
    // The upper clamp first: with Min above Max the offset ends at Min.
    m_fStrengthOffset += (2.0f * unit() - 1.0f) * pDef->RandomiseForceMultipler;
    // Both limits default to 0, which pins the offset at 0 until one of them is set. With Min -2
    // and Max 3 the offset wanders between these two.
    m_fStrengthOffset = std::max(std::min(m_fStrengthOffset, pDef->RandomiseForceMax), pDef->RandomiseForceMin);
    m_fRangeOffset += (2.0f * unit() - 1.0f) * pDef->RandomiseFalloffMultipler;
    m_fRangeOffset = std::max(std::min(m_fRangeOffset, pDef->RandomiseFalloffMax), pDef->RandomiseFalloffMin);
}

void OvSgVParticleForceBase::DebugRender()
{
    if (!(m_uiBaseFlags & Bnf_Enabled))
        return;
    OvDebugManager* pDebug = OvDebugManager::Get();
    if (!pDebug)
        return;
    OvVector4 p = Translation(WorldMatrix());
    // Translation leaves w at 0, but the drawing calls below are given a point.
    p.w = 1.0f;
    pDebug->DrawSphereRingsRGB(p, Range(), RANGE_SEGMENTS);
    const float s = Strength();
    // The line runs along the (1, 1, 1) diagonal whatever way the force pushes, so it shows size
    // and sign and not direction. A strength of 2 ends 2 units away on each axis.
    pDebug->DrawLine(YELLOW, p, OvVector4(p.x + s, p.y + s, p.z + s, 1.0f));
}

// --- Apply ------------------------------------------------------------------------------------

bool OvSgVParticleForceBase::Acts(uint32_t uiCount, float fTimeStep) const
{
    // Both flags must be set, hence the comparison with the full mask. A true answer also promises
    // a force definition, which Falloff uses without testing. On false, Apply returns with pOut
    // untouched and does not copy the old velocities into it.
    constexpr uint32_t NEEDED = Bnf_Enabled | Bnf_ActiveUpdate;
    return (m_uiBaseFlags & NEEDED) == NEEDED && fTimeStep > 0.0f && uiCount != 0 && GetForceDef();
}

// The first pass fills the scratch even when the force does not fade, because the point and funnel
// forces take their directions from it. A particle at offset (3, 0, 4) from C gets the row (0.6,
// 0, 0.8, 5).
const float* OvSgVParticleForceBase::Falloff(const OvVParticleRow* pPositions, OvVParticleRow* pScratch,
                                             uint32_t uiCount, const OvVector4& C, float fThreshold)
{
    const OvDefVParticleForceBase* pDef = GetForceDef();
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        OvVParticleRow d{pPositions[i].x - C.x, pPositions[i].y - C.y, pPositions[i].z - C.z, 0.0f};
        const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // A particle exactly at the centre keeps a zero direction; dividing by its zero length
        // would put NaN into the velocity.
        if (l != 0.0f)
            d = {d.x / l, d.y / l, d.z / l, 0.0f};
        d.w = l;
        pScratch[i] = d;
    }
    // The returned pointer lies in this vector, so it holds until the next Falloff call on the
    // same instance.
    m_Falloff.resize(uiCount);
    float* pF = m_Falloff.data();
    const uint32_t uiPower = pDef->FalloffPower;
    const float R = Range();
    // Here every particle gets the full force at any distance. The negated comparison also catches
    // a NaN range, which a plain "less or equal" test would let through.
    if (uiPower == 0 || !(R > fThreshold))
    {
        std::fill(pF, pF + uiCount, 1.0f);
        return pF;
    }
    // With R 10 a particle 2.5 away gets 0.75, and from 10 on the factor is 0. Without the lower
    // limit the push would turn round beyond the range.
    for (uint32_t i = 0; i < uiCount; ++i)
        pF[i] = std::max(1.0f - pScratch[i].w / R, 0.0f);
    // Power 2 turns 0.75 into 0.5625, so the force drops faster away from the centre. Power 1 is
    // the linear factor already there.
    if (uiPower != 1)
    {
        const float fPower = float(uiPower);
        for (uint32_t i = 0; i < uiCount; ++i)
            pF[i] = std::pow(pF[i], fPower);
    }
    return pF;
}

void OvSgVParticleForceDirNode::Apply(OvVParticleRow* pPositions, OvVParticleRow* pVelocities, OvVParticleRow* pOut,
                                      OvVParticleRow* pScratch, uint32_t uiCount, float fTimeStep)
{
    if (!Acts(uiCount, fTimeStep))
        return;
    const OvMatrix44& W = WorldMatrix();
    // Just the factors are used here: distance from the node weakens the push, but its direction
    // is the same for all particles.
    const float* pF = Falloff(pPositions, pScratch, uiCount, Translation(W), TINY);
    // A step of 0.02 and a strength of 50 give 1, so a particle with factor 0.75 gains 0.75 of the
    // Z row.
    const float k = fTimeStep * Strength();
    for (uint32_t i = 0; i < uiCount; ++i)
        Push(pOut[i], pVelocities[i], k * pF[i], W.m[2][0], W.m[2][1], W.m[2][2]);
}

void OvSgVParticleForcePointNode::Apply(OvVParticleRow* pPositions, OvVParticleRow* pVelocities,
                                        OvVParticleRow* pOut, OvVParticleRow* pScratch, uint32_t uiCount,
                                        float fTimeStep)
{
    if (!Acts(uiCount, fTimeStep))
        return;
    // SystemSpace selects the matrix that gives the centre. Without a system, or with a definition
    // of another class, the choice falls to WorldMatrix().
    const auto* pSystemDef =
        m_pSystem ? dynamic_cast<const OvDefVParticleSystemNode*>(m_pSystem->GetDefinition()) : nullptr;
    const OvVector4 C = Translation(pSystemDef && pSystemDef->SystemSpace ? m_LocalToWorld : WorldMatrix());
    const float* pF = Falloff(pPositions, pScratch, uiCount, C, TINY);
    const float k = fTimeStep * Strength();
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        // At the centre the direction is zero: no push.
        const OvVParticleRow& d = pScratch[i];
        Push(pOut[i], pVelocities[i], k * pF[i], d.x, d.y, d.z);
    }
}

void OvSgVParticleForceFunnelNode::Apply(OvVParticleRow* pPositions, OvVParticleRow* pVelocities,
                                         OvVParticleRow* pOut, OvVParticleRow* pScratch, uint32_t uiCount,
                                         float fTimeStep)
{
    // The radii, VertMul and Inv exist on the funnel definition alone, so any other force
    // definition stops the work here.
    const auto* pDef = dynamic_cast<const OvDefVParticleForceFunnelNode*>(GetForceDef());
    if (!pDef || !Acts(uiCount, fTimeStep))
        return;
    // The threshold is 0, so any positive range fades. Just the node's position is taken: the
    // funnel's axis stays along Y however the node is turned.
    const float* pF = Falloff(pPositions, pScratch, uiCount, Translation(WorldMatrix()), 0.0f);
    const float k = fTimeStep * Strength();
    // Equal radii would make the blend below divide by zero. Such a funnel has no zones and pushes
    // outwards, level with the ground plane.
    const bool bZones = pDef->RadA != pDef->RadB;
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        // The scratch holds D / L (or 0 at the centre) and L.
        const OvVParticleRow& d = pScratch[i];
        const float hx = d.x;
        const float hz = d.z;
        // Multiplying by L undoes the division in Falloff and gives the distance from the vertical
        // axis. Offset (3, 12, 4) has L 13 and a level part of 5/13, so H is 5.
        const float H = d.w * std::sqrt(hx * hx + hz * hz);
        float dx = hx;
        float dy = 0.0f;
        float dz = hz;
        if (bZones)
        {
            // With RadA 1 and RadB 2, an H of 1.25 gives m 0.25: a quarter of the inward pull and
            // three quarters of the lift. Inv exchanges the two shares, and so does a RadA above
            // RadB.
            const float m = std::clamp((H - pDef->RadA) / (pDef->RadB - pDef->RadA), 0.0f, 1.0f);
            const float fPull = pDef->Inv ? 1.0f - m : m;
            const float fUp = pDef->Inv ? m : 1.0f - m;
            dx = -fPull * hx;
            dy = pDef->VertMul * fUp;
            dz = -fPull * hz;
        }
        if (pDef->TwistMul != 0.0f)
        {
            // Adds the level direction turned by a right angle: (1, 0) with t 0.5 becomes (1,
            // -0.5). The factor enters here and again in the push, so at 0.5 the swirl is down to
            // a quarter. Where the pull is 0 there is no level direction to turn and so no swirl.
            const float t = pDef->TwistMul * pF[i];
            // The new dz needs the dx from before the line that changes it.
            const float fOldX = dx;
            dx = dx + t * dz;
            dz = dz - t * fOldX;
        }
        Push(pOut[i], pVelocities[i], k * pF[i], dx, dy, dz);
    }
}
