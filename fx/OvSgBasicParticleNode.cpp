/*
 * Spawns particles of the Basic family and fills their records from the node's definition.
 * SpawnInto obtains a record, has the emitter set its motion, then calls the virtual InitParticle,
 * which here runs InitBasicRecord. That body draws its random numbers first, then works out the
 * colour, and finishes with the rotation, acceleration and affector values.
 */
#include "fx/OvSgBasicParticleNode.h"

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvCRand.h"
#include "fx/OvDefBasicParticleNode.h"
#include "fx/classic/OvSgParticleEmitterNode.h"
#include "fx/OvParticleCurves.h"
#include "fx/OvSgBasicParticle.h"
#include "render/OvEntityStandIns.h"

void OvSgBasicParticleNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!OvDeclareParticleClass(s_Rtti, GetRtti(), pRoot))
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("GlobalAffectorGroupIdOverride", ATTR_TYPE_U32, &GlobalAffectorGroupIdOverride);
}

void OvSgBasicParticleNode::SpawnParticle(OvSgParticleEmitterNode* pEmitter)
{
    SpawnInto(pEmitter, s_iPoolIndex);
}

void OvSgBasicParticleNode::SpawnInto(OvSgParticleEmitterNode* pEmitter, int32_t iPoolIndex)
{
    // The static_cast is valid only if the pool at iPoolIndex holds OvSgBasicParticle records or a
    // type derived from them.
    auto* pRecord = static_cast<OvSgBasicParticle*>(AllocateSpawnRecord(pEmitter, iPoolIndex));
    if (!pRecord)
        return;
    pEmitter->InitParticleMotion(pRecord);
    InitParticle(pRecord);
}

int32_t OvSgBasicParticleNode::GetGroupId() const
{
    // The default 0xFFFFFFFF reads as -1 and falls through to the definition, while an override of
    // 0 is a real group and wins.
    if (int32_t(GlobalAffectorGroupIdOverride) >= 0)
        return int32_t(GlobalAffectorGroupIdOverride);
    const auto* pDef = dynamic_cast<const OvDefBasicParticleNode*>(m_pDefinition);
    return pDef ? int32_t(pDef->GlobalAffectorGroupId) : 0;
}

void OvSgBasicParticleNode::InitParticle(OvSgBasicParticle* pParticle)
{
    InitBasicRecord(pParticle, false);
}

void OvSgBasicParticleNode::InitBasicRecord(OvSgBasicParticle* pParticle, bool bSingleMat)
{
    const auto* pDef = dynamic_cast<const OvDefBasicParticleNode*>(m_pDefinition);
    if (!pParticle || !pDef)
        return;
    const OvDefBasicParticleNode& d = *pDef;
    pParticle->m_pOwner = this;
    // All four numbers are drawn up front, even though p3 and p4 go unused with LockRandColComp,
    // so the switch does not change how many draws happen here.
    const int p1 = OvCRand();
    const int p2 = OvCRand();
    const int p3 = OvCRand();
    const int p4 = OvCRand();
    // A draw of 12345 leaves 345 and gives 0.345, so both factors run from 0 to 0.999.
    const float f = float(p1 % 1000) * 0.001f;
    const float fG = float(p2 % 1000) * 0.001f;
    OvParticleInitValues v{{}, f, fG, LifeMultiplier, DeathMultiplier, ScaleMultiplier, bSingleMat,
                           bSingleMat ? &OvApplySingleMatParticleFlip : &OvApplyParticleFlip};
    uint8_t* c = v.m_auiColour;
    OvParticleBaseColour(d, c);
    c[0] = OvParticleAddToByte(c[0], 255.0f * d.ColRand.r * f);
    if (d.LockRandColComp)
    {
        c[1] = OvParticleAddToByte(c[1], 255.0f * d.ColRand.g * f);
        c[2] = OvParticleAddToByte(c[2], 255.0f * d.ColRand.b * f);
        c[3] = OvParticleAddToByte(c[3], 255.0f * d.ColRand.a * f);
    }
    else
    {
        c[1] = OvParticleAddToByte(c[1], 255.0f * d.ColRand.g * fG);
        // 0.255 is 255 * 0.001 in one factor: with ColRand.b at 0.2 and a remainder of 500, blue
        // gains 25.5.
        c[2] = OvParticleAddToByte(c[2], 0.255f * d.ColRand.b * float(p3 % 1000));
        c[3] = OvParticleAddToByte(c[3], 0.255f * d.ColRand.a * float(p4 % 1000));
    }
    OvFinishParticleInit(*pParticle, d, v);
    pParticle->m_fRotationSpeed = OvParticleDrawRange(d.ZRotMin, d.ZrotMax);
    // The same two bounds serve the speed, in turns per second, and the start angle, in radians.
    pParticle->m_fRotation = d.RotateWithVelocity ? 0.0f : OvParticleDrawRange(d.ZRotMin, d.ZrotMax);
    pParticle->m_fAcceleration = OvParticleDrawRange(d.AccMin, d.AccMax);
    pParticle->m_fAffectorMultiplier = OvParticleDrawRange(d.AffectorForceMultiplierMin, d.AffectorForceMultiplierMax);
    // The pool's Take sets only the index on a reused record, so a resting mark from its previous
    // particle would otherwise carry over.
    pParticle->m_uiResting = 0;
}

void OvSgBasicParticleNode::DrawDebugMarker()
{
    // The overlay font's particle marker, centred.
    static constexpr char MARKER_TEXT[] = {char(0xF1), 0};
    constexpr int32_t ALIGN_CENTRE = 4;
    if (m_uiBaseFlags & Bnf_Enabled)
        OvDrawDebugWorldText(0xFFFFFFFFu, GetWorldPosition(), ALIGN_CENTRE, MARKER_TEXT, 1.0f);
}
