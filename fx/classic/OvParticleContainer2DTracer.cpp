/*
 * Updates the 2D tracer records and turns each one into a flat ribbon. UpdateAll hands the pool
 * separate steps for living records, dying records and the position history; BuildGeometry later
 * lays a ribbon through the current position and that history, then sets side, half width and V
 * for each vertex pair.
 */
#include "fx/classic/OvParticleContainer2DTracer.h"

#include "fx/OvParticleDrawing.h"
#include "fx/OvSgParticleSystemNode.h"
#include "fx/classic/OvDefTracerParticleNode.h"
#include "fx/classic/OvTracerRibbon.h"
#include "render/gl/OvDefMaterialNode.h"

namespace
{
// Half-width factors of the eight pairs with "TracerTaper": the tail ends in a point.
constexpr float TAPER[OV_TRACER_PAIRS] = {1.0f, 1.0f, 0.875f, 0.75f, 0.625f, 0.5f, 0.375f, 0.0f};
// V of the eight pairs in mode 0 and in every other mode.
constexpr float V_STRETCHED[OV_TRACER_PAIRS] = {1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f};
constexpr float V_STEPPED[OV_TRACER_PAIRS] = {1.0f, 0.5f, 0.4375f, 0.375f, 0.3125f, 0.25f, 0.0625f, 0.0f};
}  // namespace

void OvParticleContainer2DTracer::UpdateAll(OvSgParticleSystemNode* pSystem)
{
    const float dt = pSystem ? pSystem->GetTimeStep() : 0.0f;
    // The history runs on the fixed step of this pool; the definition's HistStepLength is not read
    // here.
    UpdateRecords(
        pSystem, [pSystem](OvSg2DTracerParticle& r) { r.UpdateLiving(pSystem); },
        [pSystem](OvSg2DTracerParticle& r) { r.UpdateDying(pSystem); }, NoStep{},
        [dt](OvSg2DTracerParticle& r) { r.AdvanceHistory(dt, OV_2D_TRACER_HISTORY_STEP); });
}

void OvParticleContainer2DTracer::BuildGeometry()
{
    OvParticleCameraAxes axes;
    if (m_uiCount == 0 || !m_ppRecords || !OvBeginParticleGeometry(axes))
        return;
    for (uint32_t i = 0; i < m_uiCount; ++i)
    {
        const OvSg2DTracerParticle& r = *m_ppRecords[i];
        OvParticleQuad quad;
        if (!OvPrepareParticleQuad(r, nullptr, quad))
            continue;
        const auto* pDef = dynamic_cast<const OvDefTracerParticleNode*>(quad.m_pDef);
        // The prepared quad carries a counted material reference, so a record skipped at this
        // point has to give it back before moving on.
        if (!quad.m_pMaterial || !pDef)
        {
            OvNodeBase::Release(quad.m_pMaterial);
            continue;
        }
        const float w = r.m_Scale.x;
        OvTracerRibbon ribbon;
        ribbon.Lay(r.m_Position, r.m_aHistory, w);
        const float* pfV = pDef->TracerUvMode != 0 ? V_STEPPED : V_STRETCHED;
        for (uint32_t k = 0; k < OV_TRACER_PAIRS; ++k)
        {
            const OvVector3& D = ribbon.m_aDirection[k];
            // Turns the path direction a quarter turn within XY: (1, 0, 0) gives (0, -1, 0). Lay
            // must have run first, since it fills the directions.
            ribbon.m_aSide[k] = OvTracerNormalised(OvVector3(D.y, -D.x, 0.0f));
            // With taper and a scale of 2, pair 3 gets a half width of 1.5 and the last pair 0.
            ribbon.m_afHalfWidth[k] = pDef->TracerTaper ? w * TAPER[k] : w;
            ribbon.m_afV[k] = pfV[k];
        }
        OvDrawTracerRibbon(quad, ribbon, r.GetFlipState());
    }
}
