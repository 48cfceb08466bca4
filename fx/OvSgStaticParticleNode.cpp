/*
 * Spawns particles of the Static type and fills their records. SpawnParticle gets a record through
 * AllocateSpawnRecord, lets the emitter place it and passes it to InitParticle. There the colour
 * is worked out in v, together with the draws and multipliers that OvFinishParticleInit uses to
 * complete the record.
 */
#include "fx/OvSgStaticParticleNode.h"

#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvCRand.h"
#include "fx/OvDefStaticParticleNode.h"
#include "fx/OvParticleCurves.h"
#include "fx/OvSgBasicParticle.h"
#include "fx/classic/OvSgParticleEmitterNode.h"
#include "render/OvEntityStandIns.h"

void OvSgStaticParticleNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!OvDeclareParticleClass(s_Rtti, GetRtti(), pRoot))
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("ScaleMultiplier", ATTR_TYPE_F32, &ScaleMultiplier);
}

void OvSgStaticParticleNode::DebugRender()
{
    if (!(m_uiBaseFlags & Bnf_Enabled))
        return;
    // Drawn by the debug overlay's world text (through the render folder's drawer).
    OvDrawDebugWorldText(OV_PARTICLE_TYPE_MARKER_COLOUR, GetWorldPosition(), 4, OV_PARTICLE_TYPE_MARKER, 1.0f);
}

void OvSgStaticParticleNode::SpawnParticle(OvSgParticleEmitterNode* pEmitter)
{
    // The downcast holds only while s_iPoolIndex names the pool that stores OvSgStaticParticle
    // records.
    auto* pRecord = static_cast<OvSgStaticParticle*>(AllocateSpawnRecord(pEmitter, s_iPoolIndex));
    if (!pRecord)
        return;
    pEmitter->InitParticlePosition(pRecord);
    InitParticle(pRecord);
}

void OvSgStaticParticleNode::InitParticle(OvSgStaticParticle* pParticle)
{
    const auto* pDef = dynamic_cast<const OvDefStaticParticleNode*>(m_pDefinition);
    if (!pParticle || !pDef)
        return;
    const OvDefStaticParticleNode& d = *pDef;
    pParticle->m_pOwner = this;
    OvParticleInitValues v{{}, OvParticleDraw(), OvParticleDraw(), LifeMultiplier, DeathMultiplier, ScaleMultiplier};
    // Both numbers are drawn even when LockRandColComp leaves them unused, so either mode takes
    // the same amount from the random sequence.
    const int p = OvCRand();
    const int q = OvCRand();
    const float u1 = v.m_fLifeDraw;
    const float u2 = v.m_fDeathDraw;
    uint8_t* c = v.m_auiColour;
    OvParticleBaseColour(d, c);
    // Each offset is truncated on its own, then the sum limited to the byte's
    // range: unlimited sums would wrap a bright or dark base colour around.
    c[0] = OvParticleAddToByte(c[0], std::trunc(d.ColRand.r * 127.0f * u1));
    // Locked, all four channels share the life draw and shift together. Otherwise green follows
    // the death draw, while blue and alpha use p and q, whose remainder of at most 999 adds no
    // more than 126 at a ColRand of 1.
    if (d.LockRandColComp)
    {
        c[1] = OvParticleAddToByte(c[1], std::trunc(d.ColRand.g * 127.0f * u1));
        c[2] = OvParticleAddToByte(c[2], std::trunc(d.ColRand.b * 127.0f * u1));
        c[3] = OvParticleAddToByte(c[3], std::trunc(127.0f * d.ColRand.a * u1));
    }
    else
    {
        c[1] = OvParticleAddToByte(c[1], std::trunc(127.0f * d.ColRand.g * u2));
        c[2] = OvParticleAddToByte(c[2], std::trunc(d.ColRand.b * 0.127f * float(p % 1000)));
        c[3] = OvParticleAddToByte(c[3], std::trunc(0.127f * d.ColRand.a * float(q % 1000)));
    }
    OvFinishParticleInit(*pParticle, d, v);
}
