/*
 * Fills a table of scratch render targets on demand, keyed by category and by the power-of-two
 * bucket of the width. The constructor makes the object the current manager, and
 * OvGetPooledScreenTarget reaches the pool through that pointer. The first request for an entry
 * creates, names and clears the target; later ones get the same target whatever exact width,
 * height or format they ask for. The destructor, DeleteRuntimeData and Close all empty the table
 * through ReleaseScreenTargets, so borrowed pointers must not outlive those calls.
 */
#include "render/gl/OvPostProcessManagerBase.h"

#include <cstdio>

#include "core/OV_RTTI.h"
#include "core/OvRGBA.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvTextureManager.h"

OV_RTTI OvPostProcessManagerBase::s_Rtti(OV_CLASS_KIND_NODE, "OvPostProcessManagerBase", &OvManagerBase::s_Rtti,
                                         OvMakeClassId("OPTB"), 0, 192, nullptr, nullptr);

namespace
{
OvPostProcessManagerBase* g_pCurrent = nullptr;
constexpr uint32_t kMaxSide = 65535;
constexpr uint32_t kSamplerCleared = 0x0C0u | 0x300u;
}  // namespace

// Counts halvings: 600 and 1000 both give 9 and so share an entry, while 1024 gives 10. The
// largest accepted width, 65535, gives 15, which lies inside the 20 buckets.
uint32_t OvScreenTargetBucket(uint32_t uiWidth)
{
    uint32_t uiBucket = 0;
    while (uiWidth > 1)
    {
        uiWidth >>= 1;
        ++uiBucket;
    }
    return uiBucket;
}

OvPostProcessManagerBase* OvPostProcessManagerBase::Current()
{
    return g_pCurrent;
}

OvPostProcessManagerBase::OvPostProcessManagerBase()
{
    g_pCurrent = this;
}

OvPostProcessManagerBase::~OvPostProcessManagerBase()
{
    // During destruction a virtual call runs this class's version, so an override in a derived
    // class is not reached from here.
    ReleaseScreenTargets();
    // A manager constructed later has already replaced the pointer and must stay current.
    if (g_pCurrent == this)
        g_pCurrent = nullptr;
}

void OvPostProcessManagerBase::DeleteRuntimeData()
{
    ReleaseScreenTargets();
    OvManagerBase::DeleteRuntimeData();
}

void OvPostProcessManagerBase::Close()
{
    ReleaseScreenTargets();
}

bool OvPostProcessManagerBase::HasScreenTarget(uint32_t uiCategory, uint32_t uiWidth) const
{
    if (uiCategory >= OV_POOL_CATEGORIES || uiWidth == 0 || uiWidth > kMaxSide)
        return false;
    return m_apPool[uiCategory][OvScreenTargetBucket(uiWidth)] != nullptr;
}

OvDefRenderTargetTextureNode* OvPostProcessManagerBase::GetScreenMultipleRenderTarget(uint32_t uiCategory,
                                                                                      uint32_t uiWidth,
                                                                                      uint32_t uiHeight,
                                                                                      uint32_t uiFormat)
{
    if (uiWidth == 0)
        return nullptr;
    // The table has 13 categories and 20 buckets, and sizes travel as 16 bits:
    // anything beyond would index outside the table or make a target of the wrong size.
    if (uiCategory >= OV_POOL_CATEGORIES || uiWidth > kMaxSide || uiHeight > kMaxSide)
    {
        std::fprintf(stderr, "GetScreenMultipleRenderTarget: request (%u, %u, %u) out of range\n", uiCategory,
                     uiWidth, uiHeight);
        return nullptr;
    }
    // A reference to the table slot, so assigning a new target below also stores it in the pool.
    OvDefRenderTargetTextureNode*& rpEntry = m_apPool[uiCategory][OvScreenTargetBucket(uiWidth)];
    if (!rpEntry)
    {
        uint32_t uiMadeHeight = 0;
        if (uiHeight != 0)
        {
            // This default stays in uiFormat, so if the sized creation fails, the square attempt
            // below uses format 11 too.
            if (uiFormat == 0)
                uiFormat = OV_POOL_TILED_FORMAT;
            rpEntry = CreateTarget(uiWidth, uiHeight, uiFormat | OV_POOL_FORMAT_FLAGS);
            uiMadeHeight = uiHeight;
        }
        if (!rpEntry)
        {
            // The default word is therefore used only when both the height and the format were
            // given as 0.
            const uint32_t uiWord = uiFormat ? (uiFormat | OV_POOL_FORMAT_FLAGS) : OV_POOL_DEFAULT_FORMAT;
            rpEntry = CreateTarget(uiWidth, uiWidth, uiWord);
            uiMadeHeight = uiWidth;
        }
        // The slot is still null here, so a later request tries the creation again.
        if (!rpEntry)
            return nullptr;
        rpEntry->m_uiSamplerFlags &= ~kSamplerCleared;
        char acName[64];
        std::snprintf(acName, sizeof(acName), "OvScreenSizeTarget[%u](%ux%u)", uiCategory, uiWidth, uiMadeHeight);
        rpEntry->SetName(acName);
        ClearNewTarget(rpEntry);
    }
    if (uiCategory == OV_POOL_SCREEN_COPY_CATEGORY)
    {
        // Done for found entries as well as new ones; setting the bit again changes nothing.
        if (OvResTexture* pResource = rpEntry->GetResource())
            pResource->m_uiFormat |= OV_TF_SCREEN_COPY;
    }
    return rpEntry;
}

int OvPostProcessManagerBase::ReleaseScreenTargets()
{
    for (auto& rRow : m_apPool)
    {
        for (OvDefRenderTargetTextureNode*& rpEntry : rRow)
        {
            OvDefRenderTargetTextureNode* pTarget = rpEntry;
            // Emptied before the release, so code that runs during it finds no pointer to the
            // dying target.
            rpEntry = nullptr;
            if (pTarget)
                OvNodeBase::Release(pTarget);
        }
    }
    return 1;
}

OvDefRenderTargetTextureNode* OvPostProcessManagerBase::CreateTarget(uint32_t uiWidth, uint32_t uiHeight,
                                                                     uint32_t uiFormatWord)
{
    OvTextureManager* pTextures = OvTextureManager::Get();
    if (!pTextures)
        return nullptr;
    OvDefTextureNode* pTexture =
        pTextures->CreateTexture("GetScreenMultipleRenderTarget", uiWidth, uiHeight, uiFormatWord, 0, nullptr, nullptr);
    auto* pTarget = dynamic_cast<OvDefRenderTargetTextureNode*>(pTexture);
    // The creation handed over a reference; a texture of another class cannot be pooled, so that
    // reference is given back here or it would leak.
    if (!pTarget && pTexture)
        OvNodeBase::Release(pTexture);
    return pTarget;
}

void OvPostProcessManagerBase::ClearNewTarget(OvDefRenderTargetTextureNode* pTarget)
{
    // The clear acts on the target being rendered to, so it has to stand between begin and end.
    pTarget->BeginRender(0);
    pTarget->Clear(1, OvRGBA(0, 0, 0, 255));
    pTarget->EndRender();
}

OvDefRenderTargetTextureNode* OvGetPooledScreenTarget(uint32_t uiCategory, uint32_t uiWidth, uint32_t uiHeight,
                                                      uint32_t uiFormat)
{
    OvPostProcessManagerBase* pPool = OvPostProcessManagerBase::Current();
    return pPool ? pPool->GetScreenMultipleRenderTarget(uiCategory, uiWidth, uiHeight, uiFormat) : nullptr;
}
