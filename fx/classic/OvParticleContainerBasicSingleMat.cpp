#include "fx/classic/OvParticleContainerBasicSingleMat.h"

#include <algorithm>

#include "fx/OvDefStaticParticleNode.h"
#include "fx/OvParticleDrawing.h"
#include "fx/OvSgParticleNodeBase.h"
#include "fx/OvSgParticleSystemNode.h"
#include "fx/classic/OvSgParticleEmitterNode.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"

namespace
{
struct StripVertex
{
    OvVector3 m_Position;
    uint32_t m_uiColour = 0;
    float m_afUV[2] = {0.0f, 0.0f};
};

// Writes vertices in order into a reserved strip.
struct StripWriter
{
    OvPrimHandle& m_rHandle;
    uint32_t m_uiNext = 0;

    void Put(const StripVertex& v)
    {
        m_rHandle.GetPositions()[m_uiNext] = v.m_Position;
        m_rHandle.GetColours()[m_uiNext] = v.m_uiColour;
        if (float* pfUvs = m_rHandle.GetUvs(0))
        {
            pfUvs[2 * m_uiNext] = v.m_afUV[0];
            pfUvs[2 * m_uiNext + 1] = v.m_afUV[1];
        }
        m_rHandle.GetIndices()[m_uiNext] = uint16_t(m_rHandle.m_uiFirstVertex + m_uiNext);
        ++m_uiNext;
    }
};
}  // namespace

void OvParticleContainerBasicSingleMat::UpdateAll(OvSgParticleSystemNode* pSystem)
{
    UpdateRecords(
        pSystem, [pSystem](OvSgBasicParticle& r) { UpdateParticleLife(&r, pSystem, &OvApplySingleMatParticleFlip); },
        [pSystem](OvSgBasicParticle& r) { UpdateDyingParticle(&r, pSystem); });
}

void OvParticleContainerBasicSingleMat::BuildGeometry()
{
    OvParticleCameraAxes axes;
    if (m_uiCount == 0 || !m_ppRecords || !OvBeginParticleGeometry(axes))
        return;
    OvPrimManager* pPrims = OvPrimManager::Get();
    const OvSgBasicParticle& rFirst = *m_ppRecords[0];
    auto* pFirstOwner = static_cast<OvSgParticleNodeBase*>(rFirst.m_pOwner);
    auto* pDef = pFirstOwner ? dynamic_cast<OvDefStaticParticleNode*>(pFirstOwner->m_pDefinition) : nullptr;
    if (!pPrims || !pDef)
        return;
    // Every record is drawn with the first record's definition, whatever its state.
    OvDefMaterialNode* pMaterial = pDef->GetMaterial();
    OvNodeBase::Release(pMaterial);   // the definition keeps it
    const uint32_t uiListCode = pDef->GetListCode(pMaterial);
    const uint32_t uiLockAxis = pDef->RenderLockAxis;
    OvSgParticleSystemNode* pSystem = m_pOwner;
    if (!pSystem && pFirstOwner->m_pEmitter)
        pSystem = pFirstOwner->m_pEmitter->m_pSystem;

    for (uint32_t uiStart = 0; uiStart < m_uiCount;)
    {
        const uint32_t n = std::min(m_uiCount - uiStart, OV_SINGLE_MAT_BATCH);
        const uint32_t V = OvSingleMatStripVertices(n);
        OvPrimHandle handle;
        if (pPrims->AddPrims(pMaterial, OV_PRIM_TRIANGLE_STRIP, V, V, &handle, uiListCode))
        {
            StripWriter writer{handle};
            for (uint32_t j = 0; j < n; ++j)
            {
                const OvSgBasicParticle& r = *m_ppRecords[uiStart + j];
                StripVertex aCorners[4];
                const float* uv = r.m_afUV;
                const float afUV[4][2] = {{uv[0], uv[3]}, {uv[2], uv[3]}, {uv[0], uv[1]}, {uv[2], uv[1]}};
                for (int k = 0; k < 4; ++k)
                {
                    aCorners[k].m_afUV[0] = afUV[k][0];
                    aCorners[k].m_afUV[1] = afUV[k][1];
                }
                // Dead and hidden records stay in the strip as zero-area quads of colour 0.
                if (r.m_uiState != OV_PARTICLE_STATE_DEAD && r.IsDrawn() && r.m_pOwner)
                {
                    const OvVector3 P = OvParticleCentre(r, pSystem);
                    OvVector3 A;
                    OvVector3 B;
                    ComputeHalfAxes(r, uiLockAxis, axes, P, A, B);
                    aCorners[0].m_Position = P + A + B;
                    aCorners[1].m_Position = P - A + B;
                    aCorners[2].m_Position = P + A - B;
                    aCorners[3].m_Position = P - A - B;
                    const uint32_t uiColour = OvParticleOwnerColour(r);
                    for (StripVertex& v : aCorners)
                        v.m_uiColour = uiColour;
                }
                if (j > 0)
                    writer.Put(aCorners[0]);
                for (const StripVertex& v : aCorners)
                    writer.Put(v);
                if (j + 1 < n)
                    writer.Put(aCorners[3]);
            }
            pPrims->CommitPrims(handle, V, V - 2, -1);
        }
        uiStart += n;
    }
}
