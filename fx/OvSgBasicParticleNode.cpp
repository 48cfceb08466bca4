#include "fx/OvSgBasicParticleNode.h"

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvCRand.h"
#include "fx/OvDefBasicParticleNode.h"
#include "fx/OvParticleClassStandIns.h"
#include "fx/OvParticleCurves.h"
#include "fx/OvSgBasicParticle.h"

void OvSgBasicParticleNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = OV_PARTICLE_NODE_ICON;
    s_Rtti.m_pcIcon2 = OV_PARTICLE_NODE_ICON;
    if (!pRoot)
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("GlobalAffectorGroupIdOverride", ATTR_TYPE_U32, &GlobalAffectorGroupIdOverride);
}

void OvSgBasicParticleNode::SpawnParticle(OvSgParticleEmitterNode* pEmitter)
{
    auto* pRecord = static_cast<OvSgBasicParticle*>(AllocateSpawnRecord(pEmitter, s_iPoolIndex));
    if (!pRecord)
        return;
    pEmitter->InitParticleMotion(pRecord);
    InitParticle(pRecord);
}

int32_t OvSgBasicParticleNode::GetGroupId() const
{
    if (int32_t(GlobalAffectorGroupIdOverride) >= 0)
        return int32_t(GlobalAffectorGroupIdOverride);
    const auto* pDef = dynamic_cast<const OvDefBasicParticleNode*>(m_pDefinition);
    return pDef ? int32_t(pDef->GlobalAffectorGroupId) : 0;
}

void OvSgBasicParticleNode::InitParticle(OvSgBasicParticle* pParticle)
{
    const auto* pDef = dynamic_cast<const OvDefBasicParticleNode*>(m_pDefinition);
    if (!pParticle || !pDef)
        return;
    const OvDefBasicParticleNode& d = *pDef;
    pParticle->m_pOwner = this;
    uint8_t r = OvParticleUnitToByte(d.ColBase.r);
    uint8_t g = OvParticleUnitToByte(d.ColBase.g);
    uint8_t b = OvParticleUnitToByte(d.ColBase.b);
    uint8_t a = OvParticleUnitToByte(d.ColBase.a);
    const int p1 = OvCRand();
    const int p2 = OvCRand();
    const int p3 = OvCRand();
    const int p4 = OvCRand();
    const float f = float(p1 % 1000) * 0.001f;
    const float fG = float(p2 % 1000) * 0.001f;
    r = OvParticleAddToByte(r, 255.0f * d.ColRand.r * f);
    if (d.LockRandColComp)
    {
        g = OvParticleAddToByte(g, 255.0f * d.ColRand.g * f);
        b = OvParticleAddToByte(b, 255.0f * d.ColRand.b * f);
        a = OvParticleAddToByte(a, 255.0f * d.ColRand.a * f);
    }
    else
    {
        g = OvParticleAddToByte(g, 255.0f * d.ColRand.g * fG);
        b = OvParticleAddToByte(b, 0.255f * d.ColRand.b * float(p3 % 1000));
        a = OvParticleAddToByte(a, 0.255f * d.ColRand.a * float(p4 % 1000));
    }
    if (d.AlphaStrategy == OV_PARTICLE_STRATEGY_FADE_IN_OUT || d.AlphaStrategy == OV_PARTICLE_STRATEGY_FADE_IN)
        a = 0;
    pParticle->m_uiColour = OvParticlePackColour(r, g, b, a);
    OvInitParticleLife(*pParticle, d, f, fG, LifeMultiplier, DeathMultiplier);
    const float x = OvParticleDrawRange(d.SclMin.x, d.SclMax.x);
    float y = x;
    float z = x;
    if (!d.LockRandScaleAxes)
    {
        y = OvParticleDrawRange(d.SclMin.y, d.SclMax.y);
        z = OvParticleDrawRange(d.SclMin.z, d.SclMax.z);
    }
    pParticle->m_Scale = OvVector3(x, y, z) * ScaleMultiplier;
    pParticle->m_BaseScale = OvCopyParticleVector(pParticle->m_Scale);
    if (d.ScaleStrategy == OV_PARTICLE_STRATEGY_FADE_IN_OUT || d.ScaleStrategy == OV_PARTICLE_STRATEGY_FADE_IN)
        pParticle->m_Scale = OvVector3();
    pParticle->SetDrawn((d.SpawnDrawState & 1u) != 0);
    OvInitParticleTiles(*pParticle, d);
    pParticle->m_fRotationSpeed = OvParticleDrawRange(d.ZRotMin, d.ZrotMax);
    pParticle->m_fRotation = d.RotateWithVelocity ? 0.0f : OvParticleDrawRange(d.ZRotMin, d.ZrotMax);
    pParticle->m_fAcceleration = OvParticleDrawRange(d.AccMin, d.AccMax);
    pParticle->m_fAffectorMultiplier = OvParticleDrawRange(d.AffectorForceMultiplierMin, d.AffectorForceMultiplierMax);
    pParticle->m_uiResting = 0;
}
