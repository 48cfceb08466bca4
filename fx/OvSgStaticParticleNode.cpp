#include "fx/OvSgStaticParticleNode.h"

#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvCRand.h"
#include "fx/OvDefStaticParticleNode.h"
#include "fx/OvParticleClassStandIns.h"
#include "fx/OvParticleCurves.h"
#include "fx/OvSgBasicParticle.h"
#include "render/OvEntityStandIns.h"

void OvSgStaticParticleNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = OV_PARTICLE_NODE_ICON;
    s_Rtti.m_pcIcon2 = OV_PARTICLE_NODE_ICON;
    if (!pRoot)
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
    uint8_t r = OvParticleUnitToByte(d.ColBase.r);
    uint8_t g = OvParticleUnitToByte(d.ColBase.g);
    uint8_t b = OvParticleUnitToByte(d.ColBase.b);
    uint8_t a = OvParticleUnitToByte(d.ColBase.a);
    const float u1 = OvParticleDraw();
    const float u2 = OvParticleDraw();
    const int p = OvCRand();
    const int q = OvCRand();
    // Each offset is truncated on its own, then the sum limited to the byte's
    // range: unlimited sums would wrap a bright or dark base colour around.
    auto Offset = [](float f) { return std::trunc(f); };
    r = OvParticleAddToByte(r, Offset(d.ColRand.r * 127.0f * u1));
    if (d.LockRandColComp)
    {
        g = OvParticleAddToByte(g, Offset(d.ColRand.g * 127.0f * u1));
        b = OvParticleAddToByte(b, Offset(d.ColRand.b * 127.0f * u1));
        a = OvParticleAddToByte(a, Offset(127.0f * d.ColRand.a * u1));
    }
    else
    {
        g = OvParticleAddToByte(g, Offset(127.0f * d.ColRand.g * u2));
        b = OvParticleAddToByte(b, Offset(d.ColRand.b * 0.127f * float(p % 1000)));
        a = OvParticleAddToByte(a, Offset(0.127f * d.ColRand.a * float(q % 1000)));
    }
    if (d.AlphaStrategy == OV_PARTICLE_STRATEGY_FADE_IN_OUT || d.AlphaStrategy == OV_PARTICLE_STRATEGY_FADE_IN)
        a = 0;
    pParticle->m_uiColour = OvParticlePackColour(r, g, b, a);
    OvInitParticleLife(*pParticle, d, u1, u2, LifeMultiplier, DeathMultiplier);
    auto Scale = [](float fMin, float fMax) { return fMin + 0.001f * (fMax - fMin) * float(OvCRand() % 1000); };
    const float x = Scale(d.SclMin.x, d.SclMax.x);
    float y = x;
    float z = x;
    if (!d.LockRandScaleAxes)
    {
        y = Scale(d.SclMin.y, d.SclMax.y);
        z = Scale(d.SclMin.z, d.SclMax.z);
    }
    pParticle->m_Scale = OvVector3(x, y, z) * ScaleMultiplier;
    pParticle->m_BaseScale = OvCopyParticleVector(pParticle->m_Scale);
    if (d.ScaleStrategy == OV_PARTICLE_STRATEGY_FADE_IN_OUT || d.ScaleStrategy == OV_PARTICLE_STRATEGY_FADE_IN)
        pParticle->m_Scale = OvVector3();
    pParticle->SetDrawn((d.SpawnDrawState & 1u) != 0);
    OvInitParticleTiles(*pParticle, d);
}
