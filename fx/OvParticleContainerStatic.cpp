/*
 * Ages Static records, applies their curves and turns the drawable ones into quads. UpdateAll
 * reads the system's time step once and hands each record to the living or the dying update; the
 * shared curve functions change its colour, scale and tile. BuildGeometry later reads those
 * results, so a change made by an update shows in the next quads written.
 */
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
    // Without a system the step is 0: ages stand still, but the curves are still applied.
    const float fStep = pSystem ? pSystem->GetTimeStep() : 0.0f;
    UpdateRecords(
        pSystem, [fStep](OvSgStaticParticle& r) { UpdateLiving(r, fStep); },
        [fStep](OvSgStaticParticle& r) { UpdateDying(r, fStep); });
}

void OvParticleContainerStatic::UpdateLiving(OvSgStaticParticle& r, float fStep)
{
    float t = 0.0f;
    const OvDefStaticParticleNode* pDef = DefinitionOf(r);
    // The ageing call comes first in the condition because it must run even without a definition;
    // otherwise such a record would never reach its end.
    if (OvAgeLivingParticle(r, fStep, t) && pDef)
        OvApplyLivingCurves(r, *pDef, t);
}

void OvParticleContainerStatic::UpdateDying(OvSgStaticParticle& r, float fStep)
{
    float t = 0.0f;
    const OvDefStaticParticleNode* pDef = DefinitionOf(r);
    if (OvAgeDyingParticle(r, fStep, t) && pDef)
        OvApplyDyingCurves(r, *pDef, t);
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
        // A successful prepare leaves a material in the quad that only OvWriteParticleQuad
        // releases, so nothing may leave the loop body between the two calls.
        if (!OvPrepareParticleQuad(r, m_pOwner, quad))
            continue;
        const float sx = r.m_Scale.x;
        const float sy = r.m_Scale.y;
        OvVector3 X = axes.R * sx;
        OvVector3 Y = axes.U * sy;
        // X and Y are half axes, so scale 2 gives a side of 4. Modes 1 and 2 fix one axis and
        // leave the other facing the camera; 3 to 5 fix both. In mode 3, scale (2, 1) gives X =
        // (0, 2, 0) and Y = (0, 0, -1).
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
