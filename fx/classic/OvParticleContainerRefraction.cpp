/*
 * Draws refracting particles as one joined triangle strip per pool. BuildGeometry takes definition
 * and material from the first record, lets ScanStages find the screen stage, reserves the whole
 * strip at once, then writes one quad per record and commits. With two material stages each corner
 * also gets a screen position from ScreenUV, for sampling the screen copy. The exits before the
 * reservation leave nothing to undo; after it, every reserved quad has to be written.
 */
#include "fx/classic/OvParticleContainerRefraction.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "core/OvMatrix44.h"
#include "fx/OvDefStaticParticleNode.h"
#include "fx/OvParticleDrawing.h"
#include "fx/OvParticleStrip.h"
#include "fx/OvSgParticleNodeBase.h"
#include "fx/OvSgParticleSystemNode.h"
#include "fx/classic/OvSgParticleEmitterNode.h"
#include "render/debug/OvDebugGeometry.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvPostProcessManagerBase.h"
#include "render/gl/OvResTexture.h"
#include "world/OvSgCameraNode.h"

namespace
{
// Screen UVs of a corner: pulled towards the centre by fPull, projected, mapped
// from [-1, 1] to [0, 1].
void ScreenUV(const OvVector3& Q, const OvVector3& P, float fPull, const OvMatrix44& viewProjection, float* pfUV)
{
    // A pull of 0 keeps the corner and 1 moves it onto the centre: a corner 4 units away with a
    // pull of 0.25 is projected from 3 units away.
    const OvVector3 pulled = Q + (P - Q) * fPull;
    const OvVector3 q = TransformPoint(pulled, viewProjection);
    pfUV[0] = (q.x / q.z + 1.0f) * 0.5f;
    pfUV[1] = (q.y / q.z + 1.0f) * 0.5f;
}

// Reports a material the type cannot draw, once per material name.
void ReportTooManyStages(const OvDefMaterialNode& rMaterial)
{
    static std::set<std::string> s_Reported;
    const std::string name = rMaterial.GetNameOrDefault();
    // insert reports true only for a name not yet in the set, which lasts as long as the program,
    // so two materials with the same name share one report.
    if (s_Reported.insert(name).second)
        std::fprintf(stderr, "Refraction particles draw with one or two material stages only: not drawn [%s]\n",
                     name.c_str());
}
}  // namespace

uint32_t OvParticleContainerRefraction::ScanStages(OvDefMaterialNode& rMaterial)
{
    uint32_t uiScreen = 0;
    for (uint32_t i = 0; i < rMaterial.GetStageCount(); ++i)
    {
        OvMaterialStage& rStage = rMaterial.m_Stages[i];
        const OvDefTextureNode* pTexture = rMaterial.GetStageTexture(i);
        const OvResTextureBase* pResource = pTexture ? pTexture->GetResource() : nullptr;
        // No break here: a later screen copy replaces an earlier one, and the remaining stages
        // still need their kind rewritten.
        if (pResource && (pResource->m_uiFormat & OV_TF_SCREEN_COPY))
            uiScreen = i;
        if (rStage.GetOperation() == OV_REFRACTION_STAGE_KIND_FROM)
            rStage.SetOperation(OV_REFRACTION_STAGE_KIND_TO);
    }
    return uiScreen;
}

void OvParticleContainerRefraction::BuildGeometry()
{
    OvParticleCameraAxes axes;
    if (m_uiCount == 0 || !m_ppRecords || !OvBeginParticleGeometry(axes))
        return;
    OvSgCameraNode* pCamera = OvDebugGeometry::ActiveCamera();
    const OvMatrix44 viewProjection = pCamera ? pCamera->m_ViewProjection : OvMatrix44();
    auto* pFirstOwner = static_cast<OvSgParticleNodeBase*>(m_ppRecords[0]->m_pOwner);
    auto* pDef = pFirstOwner ? dynamic_cast<OvDefStaticParticleNode*>(pFirstOwner->m_pDefinition) : nullptr;
    OvPrimManager* pPrims = OvPrimManager::Get();
    if (!pDef || !pPrims)
        return;
    OvDefMaterialNode* pMaterial = pDef->GetMaterial();
    OvNodeBase::Release(pMaterial);   // the definition keeps it
    if (!pMaterial)
        return;
    OvSgParticleSystemNode* pSystem = m_pOwner;
    // pFirstOwner is not null here, since pDef could only come from it.
    if (!pSystem && pFirstOwner->m_pEmitter)
        pSystem = pFirstOwner->m_pEmitter->m_pSystem;
    const uint32_t uiLockAxis = pDef->RenderLockAxis;

    const uint32_t h = std::min(m_uiCount, OV_PARTICLE_STRIP_BATCH);
    const uint32_t n = OvParticleStripVertices(h);
    const uint32_t uiScreen = ScanStages(*pMaterial);
    const uint32_t uiStages = pMaterial->GetStageCount();
    // Rejecting before the reservation also keeps uiScreen at 0 or 1 for the set numbers below.
    if (uiStages > 2)
    {
        ReportTooManyStages(*pMaterial);
        return;
    }
    const bool bTwoSets = uiStages == 2;
    OvPrimHandle handle;
    const bool bReserved =
        bTwoSets ? pPrims->AddPrims2UV(pMaterial, OV_PRIM_TRIANGLE_STRIP, n, n, &handle, OV_REFRACTION_RENDER_LIST)
                 : pPrims->AddPrims(pMaterial, OV_PRIM_TRIANGLE_STRIP, n, n, &handle, OV_REFRACTION_RENDER_LIST);
    if (!bReserved)
        return;
    // The sets follow the screen stage: stage 1 puts particle UVs in set 0 and screen UVs in set
    // 1, stage 0 the reverse. With one stage, -1 stands for no screen set.
    OvParticleStripWriter writer(handle, h, bTwoSets ? 1u - uiScreen : 0u, bTwoSets ? int32_t(uiScreen) : -1);
    for (uint32_t p = 0; p < h; ++p)
    {
        const OvSgBasicParticle& r = *m_ppRecords[p];
        const bool bDrawn = r.m_uiState != OV_PARTICLE_STATE_DEAD && r.IsDrawn();
        const OvVector3 P = OvParticleCentre(r, pSystem);
        OvVector3 A;
        OvVector3 B;
        ComputeHalfAxes(r, uiLockAxis, axes, P, A, B);
        OvParticleStripQuad quad;
        // Skipping an undrawn record would leave a hole in the strip, as n was fixed for h quads.
        quad.Place(P, A, B, bDrawn ? OvParticleOwnerColour(r) : 0u);
        // The +B side takes va here: the V direction runs the other way from the Lit type's.
        const float* uv = r.m_afUV;
        quad.SetUVs({uv[0], uv[1], uv[2], uv[1], uv[0], uv[3], uv[2], uv[3]});
        if (bTwoSets)
        {
            for (OvParticleStripVertex& v : quad.m_aCorner)
            {
                ScreenUV(v.m_Position, P, r.m_Scale.z, viewProjection, v.m_afScreenUV);
                // V is turned over unless its flip flag is set, U only when its flag is: without
                // flags a V of 0.8 becomes 0.2.
                if (!(r.m_uiFlags & OV_PARTICLE_FLIP_V))
                    v.m_afScreenUV[1] = 1.0f - v.m_afScreenUV[1];
                if (r.m_uiFlags & OV_PARTICLE_FLIP_U)
                    v.m_afScreenUV[0] = 1.0f - v.m_afScreenUV[0];
            }
        }
        writer.PutQuad(quad, p);
    }
    pPrims->CommitPrims(handle, n, n - 2, -1);
}
