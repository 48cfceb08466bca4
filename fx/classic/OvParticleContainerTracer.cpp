/*
 * Ages tracer records and draws each as a ribbon that faces the camera. UpdateAll hands
 * UpdateRecords the steps for living and dying records and one that samples the history at the
 * definition's pace. BuildGeometry reads that history back, lays the ribbon through it, then sets
 * side, width and V per pair before drawing. Both use DefinitionOf, and a record without a
 * definition gets neither samples nor a ribbon.
 */
#include "fx/classic/OvParticleContainerTracer.h"

#include <cmath>

#include "core/OvMatrix44.h"
#include "fx/OvDefParticleSystemNode.h"
#include "fx/OvParticleDrawing.h"
#include "fx/OvSgParticleSystemNode.h"
#include "fx/classic/OvDefTracerParticleNode.h"
#include "fx/classic/OvTracerRibbon.h"
#include "render/gl/OvDefMaterialNode.h"

namespace
{
const OvDefTracerParticleNode* DefinitionOf(const OvSgParticleBase& r)
{
    return r.m_pOwner ? dynamic_cast<const OvDefTracerParticleNode*>(r.m_pOwner->m_pDefinition) : nullptr;
}

// Half-width factors of the eight pairs with "TracerTaper"; the caps stay w long.
constexpr float TAPER[OV_TRACER_PAIRS] = {1.0f, 1.0f, 0.875f, 0.75f, 0.625f, 0.5f, 0.375f, 0.375f};
}  // namespace

void OvParticleContainerTracer::UpdateAll(OvSgParticleSystemNode* pSystem)
{
    const float dt = pSystem ? pSystem->GetTimeStep() : 0.0f;
    UpdateRecords(
        pSystem, [pSystem](OvSgTracerParticle& r) { r.UpdateLiving(pSystem); },
        [pSystem](OvSgTracerParticle& r) { r.UpdateDying(pSystem); }, NoStep{},
        [dt](OvSgTracerParticle& r) {
            if (const OvDefTracerParticleNode* pDef = DefinitionOf(r))
                r.AdvanceHistory(dt, pDef->HistStepLength);
        });
}

void OvParticleContainerTracer::BuildGeometry()
{
    OvParticleCameraAxes axes;
    if (m_uiCount == 0 || !m_ppRecords || !OvBeginParticleGeometry(axes))
        return;
    const auto* pSystemDef = m_pOwner ? dynamic_cast<const OvDefParticleSystemNode*>(m_pOwner->m_pDefinition) : nullptr;
    const OvMatrix44* pToWorld = pSystemDef && pSystemDef->SystemSpace ? &m_pOwner->WorldMatrix() : nullptr;
    for (uint32_t i = 0; i < m_uiCount; ++i)
    {
        const OvSgTracerParticle& r = *m_ppRecords[i];
        OvParticleQuad quad;
        if (!OvPrepareParticleQuad(r, nullptr, quad))
            continue;
        const OvDefTracerParticleNode* pDef = DefinitionOf(r);
        if (!quad.m_pMaterial || !pDef)
        {
            // The prepared quad brings a material reference along, so leaving before the draw has
            // to give it back.
            OvNodeBase::Release(quad.m_pMaterial);
            continue;
        }
        OvVector3 P = r.m_Position;
        OvVector3 H[OV_TRACER_HISTORY];
        for (int k = 0; k < OV_TRACER_HISTORY; ++k)
            H[k] = pToWorld ? TransformPoint(r.m_aHistory[k], *pToWorld) : OvCopyParticleVector(r.m_aHistory[k]);
        if (pToWorld)
            P = TransformPoint(P, *pToWorld);
        const float w = r.m_Scale.x;
        OvTracerRibbon ribbon;
        // Lay comes before the loop, which reads the ribbon's directions.
        ribbon.Lay(P, H, w);
        const OvVector3 L = OvTracerNormalised(P - axes.C);
        const float* uv = r.m_afUV;
        const float fSpan = std::fabs(uv[3] - uv[1]);
        const float fMid = uv[1] + 0.5f * fSpan;
        // With V from 0 to 1 the middle is 0.5 and the step 0.0625. The stepped layout gives pairs
        // 0 to 7 the values 0, 0.5, 0.5625, 0.625, 0.6875, 0.75, 0.8125 and 1; mode 0 leaves pairs
        // 1 to 6 at 0.5.
        const float fStep = fSpan * 0.0625f;
        // Any mode but 0 is the stepped layout.
        const bool bStepped = pDef->TracerUvMode != 0;
        ribbon.m_afU[0] = uv[0];
        ribbon.m_afU[1] = uv[2];
        for (uint32_t k = 0; k < OV_TRACER_PAIRS; ++k)
        {
            // The side is at right angles to both the ribbon's direction and L, which turns the
            // flat of the ribbon to the viewer; one L, taken at the head, serves the eight pairs.
            ribbon.m_aSide[k] = OvTracerNormalised(ribbon.m_aDirection[k].Cross(L));
            ribbon.m_afHalfWidth[k] = pDef->TracerTaper ? w * TAPER[k] : w;
            ribbon.m_afV[k] = fMid;
            if (bStepped && k >= 2 && k <= 5)
                ribbon.m_afV[k] = fMid + float(k - 1) * fStep;
        }
        ribbon.m_afV[0] = uv[1];
        if (bStepped)
            ribbon.m_afV[6] = fMid + 0.3125f * fSpan;
        ribbon.m_afV[7] = uv[3];
        OvDrawTracerRibbon(quad, ribbon, r.GetFlipState());
    }
}
