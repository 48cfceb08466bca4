#include "fx/OvParticleContainerStatic.h"

#include "fx/OvDefStaticParticleNode.h"
#include "fx/OvParticleCurves.h"
#include "fx/OvParticleDrawing.h"
#include "fx/OvSgParticleSystemNode.h"
#include "fx/OvSgStaticParticleNode.h"
#include "render/OvEntityStandIns.h"

namespace
{
const OvDefStaticParticleNode* DefinitionOf(const OvSgParticleBase& rRecord)
{
    return rRecord.m_pOwner ? dynamic_cast<const OvDefStaticParticleNode*>(rRecord.m_pOwner->m_pDefinition) : nullptr;
}
}  // namespace

void OvParticleContainerStatic::UpdateAll(OvSgParticleSystemNode* pSystem)
{
    const float fStep = pSystem ? pSystem->GetTimeStep() : 0.0f;
    UpdateRecords(
        pSystem, [fStep](OvSgStaticParticle& r) { UpdateLiving(r, fStep); },
        [fStep](OvSgStaticParticle& r) { UpdateDying(r, fStep); });
}

void OvParticleContainerStatic::UpdateLiving(OvSgStaticParticle& r, float fStep)
{
    r.m_fAge += fStep;
    float t = 1.0f;
    if (r.m_fLife >= 0.0f)
    {
        if (r.m_fAge > r.m_fLife)
        {
            r.m_uiState = r.m_fDyingTime == 0.0f ? OV_PARTICLE_STATE_DEAD : OV_PARTICLE_STATE_DYING;
            return;
        }
        t = r.m_fAge / r.m_fLife;
    }
    const OvDefStaticParticleNode* pDef = DefinitionOf(r);
    if (!pDef)
        return;
    if (pDef->FadeColoursOverLifetime)
        OvFadeParticleColour(r, *pDef, t);
    OvApplyParticleAlphaStrategy(r, pDef->AlphaStrategy, pDef->ColBase.a, t);
    OvApplyParticleScaleStrategy(r, pDef->ScaleStrategy, t);
    OvAnimateParticleTiles(r, *pDef);
}

void OvParticleContainerStatic::UpdateDying(OvSgStaticParticle& r, float fStep)
{
    r.m_fAge += fStep;
    if (r.m_fAge > r.m_fLife + r.m_fDyingTime)
    {
        r.m_uiState = OV_PARTICLE_STATE_DEAD;
        return;
    }
    const OvDefStaticParticleNode* pDef = DefinitionOf(r);
    if (!pDef)
        return;
    const float t = (r.m_fAge - r.m_fLife) / r.m_fDyingTime;
    OvApplyParticleAlphaStrategy(r, pDef->DeathAlphaStrategy, pDef->ColBase.a, t);
    OvApplyParticleScaleStrategy(r, pDef->DeathScaleStrategy, t);
}

void OvParticleContainerStatic::BuildGeometry()
{
    OvParticleCameraAxes axes;
    if (!OvBeginParticleGeometry(axes))
        return;
    for (uint32_t i = 0; i < m_uiCount; ++i)
    {
        const OvSgStaticParticle& r = *m_ppRecords[i];
        OvParticleQuad quad;
        if (!OvPrepareParticleQuad(r, m_pOwner, quad))
            continue;
        const float sx = r.m_Scale.x;
        const float sy = r.m_Scale.y;
        OvVector3 X = axes.R * sx;
        OvVector3 Y = axes.U * sy;
        switch (quad.m_pDef->RenderLockAxis)
        {
        case 1: X = OvVector3(sx, 0.0f, 0.0f); break;
        case 2: Y = OvVector3(0.0f, sy, 0.0f); break;
        case 3: X = OvVector3(0.0f, sx, 0.0f); Y = OvVector3(0.0f, 0.0f, -sy); break;
        case 4: X = OvVector3(0.0f, 0.0f, sx); Y = OvVector3(-sy, 0.0f, 0.0f); break;
        case 5: X = OvVector3(0.0f, sx, 0.0f); Y = OvVector3(-sy, 0.0f, 0.0f); break;
        default: break;
        }
        OvWriteParticleQuad(quad, X, Y, r.m_afUV);
    }
}

void OvParticleContainerStatic::DebugDraw()
{
    for (uint32_t i = 0; i < m_uiCount; ++i)
    {
        // Drawn by the debug overlay's world text (through the render folder's drawer).
        OvDrawDebugWorldText(OV_PARTICLE_STATIC_LABEL_COLOUR, m_ppRecords[i]->m_Position, 4, OV_PARTICLE_TYPE_MARKER,
                             1.0f);
    }
}
