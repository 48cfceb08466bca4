/*
 * Carries standard particles from their pools to the entity batches that draw them. Each frame
 * Update switches the batches off, advances the pools and adds the batches they need;
 * BuildGeometry then has the pools write their quads into those batches. Emitters work on the same
 * pools in between, through the stream getters and AllocateParticles. Detach has to run before
 * destruction, because it deletes the pools while the destructor only clears the batches.
 */
#include "fx/vparticle/OvVParticleTypeContainerStandard.h"

#include <algorithm>
#include <cmath>

#include "core/OvFrameBufferIndex.h"
#include "core/OvNodeBase.h"
#include "fx/vparticle/OvDefVParticleSystemNode.h"
#include "fx/vparticle/OvSgVParticleStyleBase.h"
#include "fx/vparticle/OvSgVParticleSystemNode.h"
#include "fx/vparticle/OvVParticleManager.h"
#include "fx/vparticle/OvVParticlePoolStandard.h"
#include "render/OvDefRuntimeEntityNode.h"
#include "render/OvSgEntityNode.h"
#include "render/debug/OvDebugManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvWindowManagerBase.h"
#include "world/OvSceneGraphManager.h"

int32_t OvVParticleTypeContainerStandard::s_iTypeIndex = -1;

OvVParticleTypeContainerStandard::OvVParticleTypeContainerStandard()
{
    OvRegisterVParticleContainer(this, s_iTypeIndex);
}

OvVParticleTypeContainerStandard::~OvVParticleTypeContainerStandard()
{
    m_aBatches[0].Clear();
    m_aBatches[1].Clear();
}

OvVParticlePoolStandard* OvVParticleTypeContainerStandard::GetStandardPool(uint32_t uiPool) const
{
    // The cast is unchecked, so each CreatePool override must return a pool derived from
    // OvVParticlePoolStandard.
    return static_cast<OvVParticlePoolStandard*>(GetPool(uiPool));
}

OvVParticleRow* OvVParticleTypeContainerStandard::GetPoolStream(uint32_t uiPool, uint32_t uiStream) const
{
    OvVParticlePoolStandard* pPool = GetStandardPool(uiPool);
    return pPool ? pPool->GetStream(uiStream) : nullptr;
}

OvVParticleRow* OvVParticleTypeContainerStandard::GetPositionStream(uint32_t uiPool)
{
    return GetPoolStream(uiPool, OV_VSTREAM_POSITION);
}

OvVParticleRow* OvVParticleTypeContainerStandard::GetVelocityStream(uint32_t uiPool)
{
    return GetPoolStream(uiPool, OV_VSTREAM_VELOCITY);
}

int OvVParticleTypeContainerStandard::Reset()
{
    // Only the contents go: the pools stay in the list with their users, so indices handed out by
    // FindOrCreatePool remain valid.
    for (uint32_t i = 0; i < GetPoolCount(); ++i)
        GetPool(i)->Clear();
    m_aBatches[0].Clear();
    m_aBatches[1].Clear();
    return 1;
}

void OvVParticleTypeContainerStandard::EnsureBatchesFor(uint32_t uiParticles)
{
    // Asks for 1 batch at 0 or 499 particles and 2 at 500, so there is always one to spare or
    // partly filled. This treats the particles as packed together; Update makes the exact count
    // per pool.
    AddBatchesUpTo(uiParticles / OV_VPARTICLES_PER_BATCH + 1);
}

void OvVParticleTypeContainerStandard::AddBatchesUpTo(uint32_t uiNeeded)
{
    OvVParticleBufferedEntityBatch& rBatch = m_aBatches[0];
    // Without a material or entity manager no batch can be made.
    while (rBatch.GetBatchCount() < uiNeeded)
    {
        // A count that does not rise is how a failed AddBatch shows. Without the break the loop
        // would then run forever.
        const uint32_t uiCount = rBatch.GetBatchCount();
        rBatch.AddBatch();
        if (rBatch.GetBatchCount() == uiCount)
            break;
    }
}

void OvVParticleTypeContainerStandard::Reserve(uint32_t uiCount)
{
    // Each pool gets the full count but the batches are ensured for it only once: with three pools
    // and 1000 rows, every pool reserves 1000 while 3 batches are ensured. Update adds more if the
    // pools fill up.
    for (uint32_t i = 0; i < GetPoolCount(); ++i)
        GetStandardPool(i)->Reserve(uiCount);
    EnsureBatchesFor(uiCount);
}

uint32_t OvVParticleTypeContainerStandard::GetTotalCount()
{
    uint32_t uiTotal = 0;
    for (uint32_t i = 0; i < GetPoolCount(); ++i)
        uiTotal += GetPool(i)->GetCount();
    return uiTotal;
}

uint32_t OvVParticleTypeContainerStandard::GetCount(uint32_t uiPool)
{
    OvVParticlePoolBase* pPool = GetPool(uiPool);
    return pPool ? pPool->GetCount() : 0;
}

uint32_t OvVParticleTypeContainerStandard::AllocateParticles(uint32_t uiPool, uint32_t uiCount, uint32_t* puiFirst)
{
    OvVParticlePoolBase* pPool = GetPool(uiPool);
    // For a missing pool the answer is 0 and *puiFirst is left as it was.
    if (!pPool)
        return 0;
    const uint32_t uiLast = pPool->Allocate(uiCount, puiFirst);
    // Totalled after the allocation and over all pools, since they draw from the same set of
    // batches.
    EnsureBatchesFor(GetTotalCount());
    return uiLast;
}

void OvVParticleTypeContainerStandard::RemoveParticle(uint32_t uiPool, uint32_t uiIndex)
{
    if (OvVParticlePoolBase* pPool = GetPool(uiPool))
        pPool->Remove(uiIndex);
}

void OvVParticleTypeContainerStandard::Detach()
{
    for (uint32_t i = 0; i < GetPoolCount(); ++i)
    {
        OvVParticlePoolBase* pPool = GetPool(i);
        // Each user leaves the list before it is told to forget the container.
        while (pPool->m_Users.GetCount() != 0)
        {
            OvSgVParticleStyleBase* pUser = pPool->GetUser(pPool->m_Users.GetCount() - 1);
            pPool->m_Users.RemoveAt(pPool->m_Users.GetCount() - 1);
            pUser->ForgetTypeContainer(this);
        }
        // By now no style refers to the pool through its user list, so it can be released and
        // deleted.
        pPool->Release();
        delete pPool;
    }
    GrowArrayFree(&m_Pools);
    m_aBatches[0].Clear();
    m_aBatches[1].Clear();
    // Only the batches lose their material pointer. The container keeps its own reference until it
    // is destroyed, and Attach hands the material to the first batch again.
    m_aBatches[0].m_pMaterial = nullptr;
    m_aBatches[1].m_pMaterial = nullptr;
    // Comes last, so the container is still in the manager's list and m_pSystem is still set while
    // the users are told and the pools released.
    OvVParticleTypeContainerBase::Detach();
}

void OvVParticleTypeContainerStandard::ApplyForce(OvSgVParticleForceBase* pForce, float fTimeStep)
{
    for (uint32_t i = 0; i < GetPoolCount(); ++i)
        GetPool(i)->ApplyForce(pForce, fTimeStep);
}

void OvVParticleTypeContainerStandard::SetMaterial(OvDefMaterialNode* pMaterial)
{
    // The new reference is taken before the old one is dropped, so setting the material already
    // held cannot destroy it in between.
    if (pMaterial)
        pMaterial->AddRef();
    OvNodeBase::Release(m_pMaterial);
    m_pMaterial = pMaterial;
}

OvVParticlePoolBase* OvVParticleTypeContainerStandard::CreatePool()
{
    return new OvVParticlePoolStandard;
}

namespace
{
constexpr uint32_t MAX_DEBUG_CROSSES = 200;
constexpr float DEBUG_CROSS_HALF = 0.1f;
constexpr float UNBOUNDED = 1000000.0f;   // the box of a batch whose system gathers none

// Null without a system or when its definition is of another class. Callers then fall back to
// world space and no list override, or leave the switches alone.
const OvDefVParticleSystemNode* SystemDefinition(const OvSgVParticleSystemNode* pSystem)
{
    return pSystem ? dynamic_cast<const OvDefVParticleSystemNode*>(pSystem->GetDefinition()) : nullptr;
}

void SetBit(uint32_t& ruiWord, uint32_t uiBit, bool bOn)
{
    ruiWord = bOn ? (ruiWord | uiBit) : (ruiWord & ~uiBit);
}
}  // namespace

void OvVParticleTypeContainerStandard::Update(float fTimeStep)
{
    m_auiCounters[2] = 0;
    OvVParticleBufferedEntityBatch& rBatch = m_aBatches[0];
    // Every instance starts the frame switched off, so a batch left over from a frame with more
    // particles stays inactive until it is enabled again.
    for (uint32_t i = 0; i < rBatch.GetBatchCount(); ++i)
        if (OvSgEntityNode* pInstance = rBatch.GetInstance(i))
            pInstance->m_uiBaseFlags &= ~Bnf_ActiveRender;
    uint32_t uiNeeded = 0;
    for (uint32_t i = 0; i < GetPoolCount(); ++i)
    {
        OvVParticlePoolBase* pPool = GetPool(i);
        pPool->Update(fTimeStep);
        // Rounded up for each pool, because pools do not share a batch: 501 and 20 particles need
        // 2 + 1 = 3 batches, although 521 packed together would fit in 2. An empty pool needs
        // none.
        uiNeeded += (pPool->GetCount() + OV_VPARTICLES_PER_BATCH - 1) / OV_VPARTICLES_PER_BATCH;
    }
    if (rBatch.GetBatchCount() < uiNeeded)
    {
        AddBatchesUpTo(uiNeeded);
        // BuildGeometry sets the switches too, but it leaves early in a shadow-map window, so a
        // batch just added gets them here.
        ApplySystemFlags();
    }
    if (m_pSystem && m_pSystem->GathersBounds())
        GrowSystemBox();
}

void OvVParticleTypeContainerStandard::GrowSystemBox()
{
    // The box starts inside out, so the first particle counted replaces both corners.
    OvVector3 lo(1000000.0f, 1000000.0f, 1000000.0f);
    OvVector3 hi(-1000000.0f, -1000000.0f, -1000000.0f);
    bool bAny = false;
    for (uint32_t i = 0; i < GetPoolCount(); ++i)
    {
        OvVParticlePoolStandard* pPool = GetStandardPool(i);
        const OvVParticleRow* pPos = pPool->GetStream(OV_VSTREAM_POSITION);
        const OvVParticleRow* pScale = pPool->GetStream(OV_VSTREAM_SCALE);
        if (!pPos || !pScale)
            continue;
        for (uint32_t k = 0; k < pPool->GetCount(); ++k)
        {
            // Magnitudes are used because a scale may be negative: (-3, 2) gives r = 3, and a
            // particle at x = 10 then covers 7 to 13.
            const float r = std::max(std::fabs(pScale[k].x), std::fabs(pScale[k].y));
            if (r == 0.0f)
                continue;
            lo = OvVector3(std::min(lo.x, pPos[k].x - r), std::min(lo.y, pPos[k].y - r), std::min(lo.z, pPos[k].z - r));
            hi = OvVector3(std::max(hi.x, pPos[k].x + r), std::max(hi.y, pPos[k].y + r), std::max(hi.z, pPos[k].z + r));
            bAny = true;
        }
    }
    // With nothing visible the corners are still inside out and must not reach the system's box.
    if (!bAny)
        return;
    const OvDefVParticleSystemNode* pDef = SystemDefinition(m_pSystem);
    // System-space particles are gathered first and the finished box is turned into world space
    // once. A definition implies a system here, since SystemDefinition answers null without one.
    if (pDef && pDef->SystemSpace)
        OvTransformVParticleBox(lo, hi, m_pSystem->GetWorldMatrix(FrameBufferIndex.load()), false, lo, hi);
    m_pSystem->GrowBox(lo, hi);
}

void OvVParticleTypeContainerStandard::ApplySystemFlags()
{
    const OvDefVParticleSystemNode* pDef = SystemDefinition(m_pSystem);
    if (!pDef)
        return;
    const OvVParticleBufferedEntityBatch& rBatch = m_aBatches[0];
    for (uint32_t i = 0; i < rBatch.m_Definitions.GetCount(); ++i)
    {
        OvDefRuntimeEntityNode* pEntity = rBatch.GetDefinition(i);
        SetBit(pEntity->m_uiBaseFlags, Bnf_RuntimeLit, pDef->LitParticles != 0);
        // This bit disables the lighting, so it is set when the switch is 0, the reverse of the
        // lit bit above. The instances below follow the same rule.
        SetBit(pEntity->m_uiRenderFlags, OV_DEF_DISABLE_PLS_LIGHTING, pDef->PLSLitParticles == 0);
        pEntity->m_Colours.EnableBloom = pDef->BloomParticles;
        pEntity->m_Colours.EnableGlow = pDef->GlowParticles;
        pEntity->m_Colours.EnableAccumulate = pDef->AccumulateParticles;
    }
    for (uint32_t i = 0; i < rBatch.GetBatchCount(); ++i)
    {
        OvSgEntityNode* pInstance = rBatch.GetInstance(i);
        if (!pInstance)
            continue;
        SetBit(pInstance->m_uiBaseFlags, Bnf_RuntimeLit, pDef->LitParticles != 0);
        SetBit(pInstance->m_uiRenderFlags, OV_ENT_DISABLE_PLS, pDef->PLSLitParticles == 0);
        pInstance->m_State.m_Colours.EnableBloom = pDef->BloomParticles;
        pInstance->m_State.m_Colours.EnableGlow = pDef->GlowParticles;
        pInstance->m_State.m_Colours.EnableAccumulate = pDef->AccumulateParticles;
    }
}

void OvVParticleTypeContainerStandard::BuildGeometry()
{
    // The test comes before any change, so in a shadow-map window the batches keep the geometry
    // and flags they already have.
    if (const OvWindowManagerBase* pWindows = OvVParticleWindowManager())
        if (const OvSgWindowNodeBase* pWindow = pWindows->GetCurrentWindowNode())
            if (pWindow->m_uiFlags & OV_WINDOW_SHADOW_MAP)
                return;
    ApplySystemFlags();
    const OvDefVParticleSystemNode* pDef = SystemDefinition(m_pSystem);
    const bool bSystemSpace = pDef && pDef->SystemSpace != 0;
    OvVParticleBufferedEntityBatch& rBatch = m_aBatches[0];
    for (uint32_t i = 0; i < rBatch.GetBatchCount(); ++i)
        if (OvSgEntityNode* pInstance = rBatch.GetInstance(i))
            SetBit(pInstance->m_uiTransformFlags, OV_TF_INHERIT_TRANSFORM, bSystemSpace);
    // The system has culled its box already; without one the batches are never culled.
    if (m_pSystem && m_pSystem->GathersBounds())
        rBatch.SetWorldBox(m_pSystem->m_PublishedMin, m_pSystem->m_PublishedMax);
    else
        rBatch.SetWorldBox(OvVector3(-UNBOUNDED, -UNBOUNDED, -UNBOUNDED), OvVector3(UNBOUNDED, UNBOUNDED, UNBOUNDED));
    // The definition counts lists from 1 and keeps 0 for no override: 0 becomes -1 and 3 becomes
    // list 2. A missing definition counts as 0.
    const int32_t iList = (pDef ? pDef->RenderListOverride : 0) - 1;
    uint32_t uiFirst = 0;
    for (uint32_t i = 0; i < GetPoolCount(); ++i)
        uiFirst += GetPool(i)->BuildGeometry(&rBatch, uiFirst, iList);
}

void OvVParticleTypeContainerStandard::DebugDraw()
{
    OvDebugManager* pDebug = OvDebugManager::Get();
    if (!pDebug)
        return;
    const OvDefVParticleSystemNode* pDef = SystemDefinition(m_pSystem);
    const bool bSystemSpace = pDef && pDef->SystemSpace != 0 && m_pSystem;
    uint32_t uiDrawn = 0;
    for (uint32_t i = 0; i < GetPoolCount() && uiDrawn < MAX_DEBUG_CROSSES; ++i)
    {
        OvVParticlePoolStandard* pPool = GetStandardPool(i);
        // The limit is shared by all pools: with 150 and 120 particles the first draws 150 and the
        // second 50. The loop condition keeps uiDrawn below the limit, so the subtraction cannot
        // wrap.
        const uint32_t n = std::min(pPool->GetCount(), MAX_DEBUG_CROSSES - uiDrawn);
        if (n == 0)
            continue;
        if (bSystemSpace)
            pDebug->SetTransform(m_pSystem->GetWorldMatrix(FrameBufferIndex.load()));
        const OvVParticleRow* pPos = pPool->GetStream(OV_VSTREAM_POSITION);
        const OvVParticleRow* pColour = pPool->GetStream(OV_VSTREAM_COLOUR);
        for (uint32_t k = 0; k < n; ++k)
        {
            // Alpha is forced to 1 so that a faded particle still shows its cross.
            const uint32_t uiColour = OvVParticlePackColour({pColour[k].x, pColour[k].y, pColour[k].z, 1.0f});
            pDebug->DrawCross(uiColour, OvVector4(pPos[k].x, pPos[k].y, pPos[k].z, pPos[k].w), DEBUG_CROSS_HALF);
        }
        // Undone after each pool, so the matrix does not carry over to other debug drawing.
        if (bSystemSpace)
            pDebug->ResetTransform();
        uiDrawn += n;
    }
}

int OvVParticleTypeContainerStandard::Attach(OvSgVParticleSystemNode* pSystem, OvDefMaterialNode* pMaterial)
{
    OvVParticleTypeContainerBase::Attach(pSystem, pMaterial);
    // Tests the member and not the argument, so a container that kept its material through Detach
    // is set up again even when none is passed. The base's Attach must therefore run first.
    if (m_pMaterial)
    {
        OvVParticleBufferedEntityBatch& rBatch = m_aBatches[0];
        rBatch.m_pMaterial = m_pMaterial;
        if (OvSceneGraphManager* pScenes = OvSceneGraphManager::Get())
            rBatch.SetParent(pScenes->GetDefaultScene());
        rBatch.SetParent(pSystem);
    }
    return 1;
}
