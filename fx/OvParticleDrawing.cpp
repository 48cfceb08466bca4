/*
 * Turns particle records into camera-oriented quads in the primitive manager.
 * OvBeginParticleGeometry decides whether the current window gets particles and supplies the
 * camera axes. For each record OvPrepareParticleQuad then gathers material, centre and colour, the
 * caller chooses two half axes, and OvWriteParticleQuad emits a four-vertex strip. The quad
 * carries the material between the last two steps, so each successful prepare needs exactly one
 * write.
 */
#include "fx/OvParticleDrawing.h"

#include "core/OvMatrix44.h"
#include "fx/OvDefParticleSystemNode.h"
#include "fx/OvDefStaticParticleNode.h"
#include "fx/OvParticleCurves.h"
#include "fx/OvSgBasicParticle.h"
#include "fx/OvSgParticleSystemNode.h"
#include "render/OvSgRenderNode.h"
#include "render/OvWindowDisplayLists.h"
#include "render/debug/OvDebugGeometry.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvWindowManagerBase.h"
#include "world/OvSgCameraNode.h"

bool OvBeginParticleGeometry(OvParticleCameraAxes& rAxes)
{
    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    OvSgWindowNodeBase* pWindow = pWindows ? pWindows->GetCurrentWindowNode() : nullptr;
    // Shadow map windows get no particles; on false the caller must stop, as the axes have not
    // been filled.
    if (pWindow && (pWindow->GetFlags() & OV_WINDOW_SHADOW_MAP))
        return false;
    // Reset first, so without an active camera the caller gets the struct's defaults and not
    // values from an earlier pass.
    rAxes = OvParticleCameraAxes{};
    if (OvSgCameraNode* pCamera = OvDebugGeometry::ActiveCamera())
    {
        const OvMatrix44& m = pCamera->WorldMatrix();
        // The matrix keeps its axes in rows: row 0 is right, row 1 up and row 3 the position.
        rAxes.R = OvVector3(m.m[0][0], m.m[0][1], m.m[0][2]);
        rAxes.U = OvVector3(m.m[1][0], m.m[1][1], m.m[1][2]);
        rAxes.C = OvVector3(m.m[3][0], m.m[3][1], m.m[3][2]);
    }
    return true;
}

uint32_t OvModulateParticleColour(uint32_t uiColour, const float* pfMul, const float* pfAdd)
{
    // Channel order r, g, b, a, read from the word's bytes.
    const uint32_t auiShift[4] = {16, 8, 0, 24};
    uint32_t uiOut = 0;
    for (int i = 0; i < 4; ++i)
    {
        const float c = float((uiColour >> auiShift[i]) & 0xFFu) / 255.0f;
        // The byte conversion limits the sum. Byte 128 with multiplier 0.5 and offset 0.25 gives
        // 127.75, stored as 127.
        uiOut |= uint32_t(OvParticleUnitToByte(c * pfMul[i] + pfAdd[i])) << auiShift[i];
    }
    return uiOut;
}

OvVector3 OvParticleCentre(const OvSgStaticParticle& rRecord, OvSgParticleSystemNode* pSystem)
{
    const auto* pSystemDef = pSystem ? dynamic_cast<const OvDefParticleSystemNode*>(pSystem->m_pDefinition) : nullptr;
    if (pSystemDef && pSystemDef->SystemSpace)
        return TransformPoint(rRecord.m_Position, pSystem->WorldMatrix());
    auto* pOwner = static_cast<OvSgRenderNode*>(rRecord.m_pOwner);
    const OvMatrix44* pLocal = pOwner ? pOwner->GetLocalMatrix() : nullptr;
    // Only the owner's translation is added; its rotation and scale don't affect the position.
    // Position (1, 0, 0) with translation (0, 5, 0) gives (1, 5, 0).
    return rRecord.m_Position + (pLocal ? pLocal->GetTranslation() : OvVector3());
}

uint32_t OvParticleOwnerColour(const OvSgStaticParticle& rRecord)
{
    const auto* pOwner = static_cast<const OvSgRenderNode*>(rRecord.m_pOwner);
    if (!pOwner)
        return rRecord.m_uiColour;
    const OvVector4& mul = pOwner->m_State.m_Colours.ColourMul;
    const OvVector4& add = pOwner->m_State.m_Colours.ColourAdd;
    const float afMul[4] = {mul.x, mul.y, mul.z, mul.w};
    const float afAdd[4] = {add.x, add.y, add.z, add.w};
    // The result goes to the caller and the record keeps its own colour, so the owner's tint is
    // not applied twice on the next build.
    return OvModulateParticleColour(rRecord.m_uiColour, afMul, afAdd);
}

bool OvPrepareParticleQuad(const OvSgStaticParticle& rRecord, OvSgParticleSystemNode* pSystem,
                           OvParticleQuad& rQuad)
{
    // Dying records pass, since they are still visible while they fade.
    if (rRecord.m_uiState == OV_PARTICLE_STATE_DEAD || !rRecord.IsDrawn() || !rRecord.m_pOwner)
        return false;
    auto* pOwner = static_cast<OvSgRenderNode*>(rRecord.m_pOwner);
    auto* pDef = dynamic_cast<OvDefStaticParticleNode*>(pOwner->m_pDefinition);
    if (!pDef)
        return false;
    rQuad.m_pDef = pDef;
    // Fetched after the last early return, so a failed prepare leaves no material to release.
    rQuad.m_pMaterial = pDef->GetMaterial();
    rQuad.m_uiListCode = pDef->GetListCode(rQuad.m_pMaterial);
    rQuad.m_Centre = OvParticleCentre(rRecord, pSystem);
    rQuad.m_uiColour = OvParticleOwnerColour(rRecord);
    return true;
}

void OvWriteParticleQuad(OvParticleQuad& rQuad, const OvVector3& A, const OvVector3& B, const float* pfUV)
{
    OvPrimManager* pPrims = OvPrimManager::Get();
    OvPrimHandle handle;
    if (pPrims && pPrims->AddPrims(rQuad.m_pMaterial, OV_PRIM_TRIANGLE_STRIP, 4, 4, &handle, rQuad.m_uiListCode))
    {
        const OvVector3& P = rQuad.m_Centre;
        OvVector3* pPositions = handle.GetPositions();
        // Corners run in strip order, so vertices 1 and 2 form the edge both triangles share. The
        // +A side takes U0 and the +B side V1, which afUV below must match.
        pPositions[0] = P + A + B;
        pPositions[1] = P - A + B;
        pPositions[2] = P + A - B;
        pPositions[3] = P - A - B;
        uint32_t* puiColours = handle.GetColours();
        float* pfUvs = handle.GetUvs(0);
        uint16_t* puiIndices = handle.GetIndices();
        const float afUV[8] = {pfUV[0], pfUV[3], pfUV[2], pfUV[3], pfUV[0], pfUV[1], pfUV[2], pfUV[1]};
        for (uint32_t k = 0; k < 4; ++k)
        {
            puiColours[k] = rQuad.m_uiColour;
            if (pfUvs)
            {
                pfUvs[2 * k] = afUV[2 * k];
                pfUvs[2 * k + 1] = afUV[2 * k + 1];
            }
            // Indices count from the first vertex reserved by the handle, not from 0, and must fit
            // in 16 bits.
            puiIndices[k] = uint16_t(handle.m_uiFirstVertex + k);
        }
        pPrims->CommitPrims(handle, 4, 2, -1);
    }
    // Outside the block above on purpose: the material is released even when no space could be
    // reserved. Clearing the pointer marks the quad as spent.
    OvNodeBase::Release(rQuad.m_pMaterial);
    rQuad.m_pMaterial = nullptr;
}
