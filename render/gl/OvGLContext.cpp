/*
 * Counts the GL contexts announced to it and tells the rest of the renderer when one replaces
 * another. A replacement first moves the generation, then wipes the back end's caches, then calls
 * the listeners, so a listener already sees the new number and empty caches. The first
 * announcement only moves the counter.
 */
#include "render/gl/OvGLContext.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvDeviceState.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvShaderCache.h"
#include "render/gl/OvShaderManager.h"
#include "render/gl/OvTextureManager.h"

namespace
{
uint32_t g_uiGeneration = 0;

std::vector<std::pair<OvGLContextListener, void*>>& Listeners()
{
    // Built on first use, so registration from another file's static initialiser finds a
    // constructed list.
    static std::vector<std::pair<OvGLContextListener, void*>> s_Listeners;
    return s_Listeners;
}

// What the back end itself remembers of the context that went.
void ForgetBackEndCaches()
{
    OvGetGLMaterialState() = GLMaterialStateCache();
    OvSetCurrentInstanceRecord(nullptr);
    // Clearing the manager first makes every material forget its shader.
    OvGetShaderManager().Clear();
    OvGetShaderManager().BuildShaderDefinitionTables();
    OvGetShaderCacheBlock().m_uiCount = 0;
    // Without a texture manager there are no unit bindings to forget.
    if (OvTextureManager* pTextures = OvTextureManager::Get())
        for (uint32_t i = 0; i < OV_TEXTURE_UNITS; ++i)
        {
            pTextures->m_apUnitResource[i] = nullptr;
            pTextures->m_apUnitDefinition[i] = nullptr;
        }
    OvForgetActiveTextureUnit();
    VertexProgramDirtyRanges.m_uiCount = 0;
    FragmentProgramDirtyRanges.m_uiCount = 0;
    OvForgetSharedDepthRenderbuffers();
}
}  // namespace

uint32_t OvGLContextGeneration()
{
    return g_uiGeneration;
}

void OvGLContextReplaced()
{
    // Read before the increment: the first call goes 0 to 1 and returns early, the second goes 1
    // to 2 and resets.
    const bool bEarlier = g_uiGeneration != 0;
    // 0 stays "never made".
    if (++g_uiGeneration == 0)
        g_uiGeneration = 1;
    if (!bEarlier)
        return;
    ForgetBackEndCaches();
    // A listener may remove itself while it is called.
    const auto listeners = Listeners();
    // Walks the copy, so a listener added during the pass waits for the next announcement.
    for (const auto& [pfnListener, pUser] : listeners)
        pfnListener(pUser);
}

void OvGLAddContextListener(OvGLContextListener pfnListener, void* pUser)
{
    auto& rList = Listeners();
    // Function and user pointer together identify an entry; repeating a pair changes nothing.
    if (std::find(rList.begin(), rList.end(), std::make_pair(pfnListener, pUser)) == rList.end())
        rList.emplace_back(pfnListener, pUser);
}

void OvGLRemoveContextListener(OvGLContextListener pfnListener, void* pUser)
{
    auto& rList = Listeners();
    // An unknown pair is ignored, and the remaining listeners keep their order.
    rList.erase(std::remove(rList.begin(), rList.end(), std::make_pair(pfnListener, pUser)), rList.end());
}
