// The drawing half of the particle shape: camera-facing quads through the
// primitive manager, in ring order or sorted by depth, and the debug lines.
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "core/OvMatrix44.h"
#include "core/OvVector4.h"
#include "fx/imported/OvDefMdlParticleNodes.h"
#include "fx/imported/OvSgMdlEmitterNode.h"
#include "fx/imported/OvSgMdlParticleNode.h"
#include "render/OvRenderFrameServices.h"
#include "render/OvWindowDisplayLists.h"
#include "render/debug/OvDebugGeometry.h"
#include "render/debug/OvDebugManager.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvWindowManagerBase.h"
#include "world/OvSgCameraNode.h"

namespace
{
constexpr uint32_t kUvSetMask = 0xF000u;   // bits 12-15 of a stage's first word
constexpr uint32_t kLocalSpace = 1u << 3;
constexpr uint32_t kDepthSort = 1u << 4;

// The window being drawn (the frame services' current window, else the window
// manager's) is a shadow map.
bool DrawingShadowMap()
{
    const OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    const OvWindowDisplayLists* pWindow = pServices ? pServices->GetCurrentWindow() : nullptr;
    if (!pWindow)
    {
        const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
        pWindow = pWindows ? pWindows->GetCurrentWindowNode() : nullptr;
    }
    // With no window from either source the answer is false, so the callers go on drawing.
    return pWindow && (pWindow->GetFlags() & OV_WINDOW_SHADOW_MAP);
}

// The quad's four corners around p from the half-axes r and u, each corner
// offset scaled by s component by component.
void WriteQuad(const OvPrimHandle& h, uint32_t i, const OvVector3& p, const OvVector3& r, const OvVector3& u,
               const OvVector3& s, uint32_t uiColour)
{
    // The corner order is a contract: 0 is +r+u, 1 is -r+u, 2 is +r-u and 3 is -r-u. The index
    // pattern below and the texture coordinates in WriteUvs both rely on it.
    OvVector3* pPositions = h.GetPositions() + 4 * i;
    pPositions[0] = p + (r + u) * s;
    pPositions[1] = p + (u - r) * s;
    pPositions[2] = p + (r - u) * s;
    pPositions[3] = p - (r + u) * s;
    uint32_t* pColours = h.GetColours() + 4 * i;
    for (int k = 0; k < 4; ++k)
        pColours[k] = uiColour;
    uint16_t* pIndices = h.GetIndices() + 6 * i;
    // Vertices are written relative to the reservation, but indices must add its first vertex.
    // With m_uiFirstVertex 100 and i = 2, b is 108 and the indices are 108, 109, 110, 110, 109,
    // 111: two triangles sharing the edge between corners 1 and 2.
    const uint16_t b = uint16_t(h.m_uiFirstVertex + 4 * i);
    const uint16_t auiQuad[6] = {0, 1, 2, 2, 1, 3};
    for (int k = 0; k < 6; ++k)
        pIndices[k] = uint16_t(b + auiQuad[k]);
}

// Gives each quad one full unit of texture, shifted by the offsets, in WriteQuad's corner order.
// With tu = 0.25 the +r corners get U 0.25 and the -r corners 1.25. Eight floats make four U, V
// pairs, which is why pUv steps by 8.
void WriteUvs(const OvPrimHandle& h, uint32_t uiQuads, float tu, float tv)
{
    float* pUv = h.GetUvs(0);
    for (uint32_t i = 0; i < uiQuads; ++i, pUv += 8)
    {
        const float af[8] = {tu, tv, tu + 1.0f, tv, tu, tv + 1.0f, tu + 1.0f, tv + 1.0f};
        std::memcpy(pUv, af, sizeof(af));
    }
}

// The camera's right and up rows for a particle's rotation a.
void RotatedAxes(const OvMatrix44& camera, float a, OvVector3& rR, OvVector3& rU)
{
    const OvVector3 X = camera.GetRow(0), Y = camera.GetRow(1);
    const float c = std::cos(a), s = std::sin(a);
    // Turns the two axes within the camera's own plane, so the quad keeps facing the camera. At a
    // = 0 the results are X and Y; at a quarter turn rR becomes -Y and rU becomes X.
    rR = X * c - Y * s;
    rU = Y * c + X * s;
}

// Reserves the quads' room with the definition's material (held around the call).
bool Reserve(const OvDefMdlParticleNode& def, uint32_t uiQuads, OvPrimHandle& rHandle)
{
    OvPrimManager* pPrims = OvPrimManager::Get();
    OvDefNode* pMaterial = def.GetMaterial();
    if (!pPrims || !pMaterial || !uiQuads)
        return false;
    // The extra reference keeps the material alive for the whole of AddPrims, whatever that call
    // does to other references. Each quad needs 6 indices and 4 vertices, so 3 quads reserve 18
    // and 12.
    pMaterial->AddRef();
    const bool bReserved = pPrims->AddPrims(pMaterial, OV_PRIM_TRIANGLE_LIST, 6 * uiQuads, 4 * uiQuads, &rHandle,
                                            uint32_t(def.m_iRenderList));
    OvNodeBase::Release(pMaterial);
    return bReserved;
}
}  // namespace

// Works on the definition, so every shape sharing it sees the new material. It runs on each Render
// but copies once: the copy has all its UV set bits cleared, so the next call finds set 0 and
// returns.
void OvSgMdlParticleNode::FixUpMaterial(OvDefMdlParticleNode& rDef)
{
    auto* pOld = dynamic_cast<OvDefMaterialNodeBase*>(rDef.GetMaterial());
    if (!pOld)
        return;
    uint32_t uiSet = 0;
    // Takes the highest UV set named by the stages from 1 on; stage 0 has no say in whether a copy
    // is made. Flag bits of 0x2000 give set 2.
    for (uint32_t i = 1; i < pOld->GetStageCount(); ++i)
        uiSet = std::max(uiSet, (pOld->m_Stages[i].m_uiFlags & kUvSetMask) >> 12);
    OvMaterialManager* pMaterials = OvMaterialManager::Get();
    if (uiSet == 0 || !pMaterials)
        return;
    OvDefMaterialNode* pCopy = pMaterials->CreateMaterial();
    if (!pCopy)
        return;
    pOld->DuplicateInto(pCopy);
    std::string name = rDef.GetName() ? rDef.GetName() : "";
    // Keeps only the part after the last separator, so "a|b/c" yields "c_dup_single_UVStream". A
    // definition without a name yields the suffix alone.
    const size_t uiCut = name.find_last_of("|\\/");
    if (uiCut != std::string::npos)
        name.erase(0, uiCut + 1);
    pCopy->SetName((name + "_dup_single_UVStream").c_str());
    for (uint32_t i = 0; i < pCopy->GetStageCount(); ++i)
        pCopy->m_Stages[i].m_uiFlags &= ~kUvSetMask;
    // The definition takes its own hold on the copy before the creation reference is given back;
    // in the reverse order the copy could be gone already. pOld must not be used after this line,
    // since the definition may have held its last reference.
    rDef.SetMaterial(pCopy);
    OvNodeBase::Release(pCopy);
}

// Picks one of two paths by the definition's flags. The unsorted path sends each contiguous run of
// the ring to BuildBillboards as a batch of its own; the sorted path writes one batch here,
// because its particles are scattered over the ring.
void OvSgMdlParticleNode::Render()
{
    OvDefMdlParticleNode* pDef = GetParticleDef();
    if (DrawingShadowMap() || !m_pSourceEmitter || !m_pSourceEmitter->m_bInitialised || !m_uiLiveCount || !pDef ||
        !pDef->GetMaterial())
        return;
    // Must come before any reservation, since the batch is filed under the definition's material
    // and WriteUvs fills UV set 0 only.
    FixUpMaterial(*pDef);
    if (!(pDef->m_uiParticleFlags & kDepthSort))
    {
        // A wrapped ring gives two calls: with capacity 10, first live slot 8 and 5 living
        // particles, the runs are 8 for 2 and 0 for 3.
        ForEachRun([this, pDef](uint32_t uiFirst, uint32_t uiCount) { BuildBillboards(uiFirst, uiCount, *pDef); });
        return;
    }

    // Left uninitialised on purpose of cost being nil: only the first k entries, which SortByDepth
    // has written, are read.
    std::array<uint16_t, OV_MDL_MAX_PARTICLES> order;
    const uint32_t k = SortByDepth(m_uiFirstLive, m_uiLiveCount, order.data());
    const OvSgCameraNode* pCamera = OvDebugGeometry::ActiveCamera();
    OvPrimHandle h;
    // Reserve stands last so that nothing is reserved when there is no particle to draw or no
    // camera; once it succeeds, the code runs straight through to CommitPrims.
    if (!k || !pCamera || !Reserve(*pDef, k, h))
        return;
    const OvMatrix44& world = WorldMatrix();
    const OvVector3 W = (pDef->m_uiParticleFlags & kLocalSpace) ? world.GetTranslation() : OvVector3();
    // Row lengths give the shape's scale along each axis without its rotation. The scale stretches
    // the corner offsets only, not the particle's position.
    const OvVector3 scale(world.GetRow(0).Length(), world.GetRow(1).Length(), world.GetRow(2).Length());
    for (uint32_t i = 0; i < k; ++i)
    {
        const OvMdlParticle& p = m_pParticles[order[i]];
        OvVector3 R, U;
        RotatedAxes(pCamera->WorldMatrix(), p.m_fRotation, R, U);
        WriteQuad(h, i, p.m_Position + W, R * (0.5f * p.m_fWidth), U * (0.5f * p.m_fHeight), scale,
                  p.m_Colour.GetWord());
    }
    WriteUvs(h, k, m_fTexOffsetU, m_fTexOffsetV);
    // The manager needs no null check here, as Reserve has already succeeded through it. The
    // counts are vertices and triangles, so k = 3 commits 12 and 6.
    OvPrimManager::Get()->CommitPrims(h, 4 * k, 2 * k, -1);
}

// Expects a run that does not wrap, as ForEachRun delivers; a range reaching past the capacity
// draws nothing. The bounds test precedes Reserve, so a refused range leaves no reservation
// behind.
void OvSgMdlParticleNode::BuildBillboards(uint32_t uiFirst, uint32_t uiCount, const OvDefMdlParticleNode& def)
{
    const OvSgCameraNode* pCamera = OvDebugGeometry::ActiveCamera();
    OvPrimHandle h;
    if (!pCamera || uiFirst + uiCount > m_uiCapacity || !Reserve(def, uiCount, h))
        return;
    const OvVector3 W = (def.m_uiParticleFlags & kLocalSpace) ? WorldMatrix().GetTranslation() : OvVector3();
    const OvVector3 unit(1.0f, 1.0f, 1.0f);
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        const OvMdlParticle& p = m_pParticles[uiFirst + i];
        OvVector3 R, U;
        RotatedAxes(pCamera->WorldMatrix(), p.m_fRotation, R, U);
        WriteQuad(h, i, p.m_Position + W, R * p.m_fWidth, U * p.m_fHeight, unit, p.m_Colour.GetWord());
    }
    WriteUvs(h, uiCount, m_fTexOffsetU, m_fTexOffsetV);
    OvPrimManager::Get()->CommitPrims(h, 4 * uiCount, 2 * uiCount, -1);
}

// A radix sort on the depth's bit pattern: four stable passes, one byte each, from the lowest byte
// to the highest. It works because larger positive floats have larger patterns: 1.0 is 0x3F800000
// and 2.0 is 0x40000000. Particles of equal depth keep their ring order.
uint32_t OvSgMdlParticleNode::SortByDepth(uint32_t uiFirst, uint32_t uiCount, uint16_t* puiOut) const
{
    const OvSgCameraNode* pCamera = OvDebugGeometry::ActiveCamera();
    if (!pCamera || !puiOut || !m_uiCapacity)
        return 0;
    const OvMatrix44& camera = pCamera->WorldMatrix();
    const OvVector3 T = camera.GetTranslation(), Z = camera.GetRow(2);

    // (ring index, depth bits) pairs; the byte histograms are counted while
    // collecting. Depths are never negative, so their bit patterns sort in
    // numeric order (-0.0 after every positive value).
    std::array<uint16_t, OV_MDL_MAX_PARTICLES> auiIndexA, auiIndexB;
    std::array<uint32_t, OV_MDL_MAX_PARTICLES> auiKeyA, auiKeyB;
    uint32_t auiCounts[4][256] = {};
    uint32_t n = 0;
    // Keeps n within the fixed arrays and visits no slot twice, whatever count the caller passes.
    uiCount = std::min(uiCount, std::min(m_uiCapacity, OV_MDL_MAX_PARTICLES));
    for (uint32_t j = 0, i = uiFirst % m_uiCapacity; j < uiCount; ++j, i = (i + 1 == m_uiCapacity) ? 0 : i + 1)
    {
        // Distance along the camera's third row, not straight-line distance. Particles behind the
        // camera are dropped here, so the result can be smaller than uiCount.
        const float d = (m_pParticles[i].m_Position - T).Dot(Z);
        if (d < 0.0f)
            continue;
        const uint32_t uiBits = std::bit_cast<uint32_t>(d);
        auiIndexA[n] = uint16_t(i);
        auiKeyA[n] = uiBits;
        // All four histograms can be counted in one walk, because reordering the keys between
        // passes does not change how often each byte value occurs.
        for (int b = 0; b < 4; ++b)
            ++auiCounts[b][(uiBits >> (8 * b)) & 0xFFu];
        ++n;
    }
    uint16_t* pIndexIn = auiIndexA.data();
    uint32_t* pKeyIn = auiKeyA.data();
    uint16_t* pIndexOut = auiIndexB.data();
    uint32_t* pKeyOut = auiKeyB.data();
    for (int b = 0; b < 4; ++b)
    {
        uint32_t uiSum = 0;
        // Turns counts into starting slots: counts 2, 0, 3 become 0, 2, 2. The scatter loop then
        // advances each start as it places an entry.
        for (uint32_t& rCount : auiCounts[b])
        {
            const uint32_t uiHere = rCount;
            rCount = uiSum;
            uiSum += uiHere;
        }
        // The last pass writes the indices straight to the caller's array; the keys are no longer
        // needed, so they are not moved.
        const bool bLast = b == 3;
        for (uint32_t j = 0; j < n; ++j)
        {
            const uint32_t uiSlot = auiCounts[b][(pKeyIn[j] >> (8 * b)) & 0xFFu]++;
            if (bLast)
                puiOut[uiSlot] = pIndexIn[j];
            else
            {
                pIndexOut[uiSlot] = pIndexIn[j];
                pKeyOut[uiSlot] = pKeyIn[j];
            }
        }
        // The output of this pass becomes the input of the next.
        std::swap(pIndexIn, pIndexOut);
        std::swap(pKeyIn, pKeyOut);
    }
    return n;
}

void OvSgMdlParticleNode::DebugRender()
{
    OvDebugManager* pDebug = OvDebugManager::Get();
    if (DrawingShadowMap() || !pDebug)
        return;
    ForEachRun([this, pDebug](uint32_t uiFirst, uint32_t uiCount) {
        for (uint32_t i = uiFirst; i < uiFirst + uiCount; ++i)
        {
            const OvMdlParticle& p = m_pParticles[i];
            const OvVector3& x = p.m_Position;
            // Starts at null for each particle, so that a material handed back by DrawLine is
            // released exactly once.
            OvDefMaterialNode* pMaterial = nullptr;
            pDebug->DrawLine(p.m_Colour.GetWord(), OvVector4(x.x, x.y - p.m_fScale, x.z, 1.0f),
                             OvVector4(x.x, x.y + p.m_fScale, x.z, 1.0f), &pMaterial);
            if (pMaterial)
                OvNodeBase::Release(pMaterial);
        }
    });
}
