// Project files (".ZOV"): the bytes are written to a file that the file manager
// is asked to load by name, as a workspace entry asks for a project: the XML
// reader, then every entry applied through the managers of every linked class.
#include <cstdint>
#include <string>

#include "OvFuzzSupport.h"
#include "runtime/OvApp.h"
#include "runtime/OvFileManager.h"
#include "world/OvProjectManager.h"
#include "world/OvWorkspaceManager.h"

namespace
{
OvApp& Application()
{
    static OvApp* s_pApp = [] {
        auto* pApp = new OvApp;  // lives for the whole run
        const std::vector<OvManagerBase*> managers = OvFuzzManagers();
        for (size_t i = 0; i < managers.size(); ++i)
            managers[i]->m_pNextManager = i + 1 < managers.size() ? managers[i + 1] : nullptr;
        pApp->m_pFirstManager = managers.empty() ? nullptr : managers.front();
        pApp->m_apCachedManagers[OvCached_Project] = OvProjectManager::Get();
        pApp->m_apCachedManagers[OvCached_Workspace] = OvWorkspaceManager::Get();
        pApp->m_apCachedManagers[OvCached_File] = OvFileManager::Get();
        OvFuzzRequire(OvProjectManager::Get() && OvWorkspaceManager::Get() && OvFileManager::Get(),
                      "no project, workspace or file manager");
        return pApp;
    }();
    return *s_pApp;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    OvApp& rApp = Application();
    static const std::vector<OvManagerBase*> s_Managers = OvFuzzManagers();
    const std::string path = OvFuzzScratchFile("fuzz.ZOV", pData, uiSize);
    OvNodeBase* pLoaded = OvFileManager::Get()->RequestFileLoad(path.c_str(), 0, nullptr, nullptr, nullptr);
    OvNodeBase::Release(pLoaded);
    if (OvWorkspaceManager* pWorkspaces = OvWorkspaceManager::Get())
        pWorkspaces->FinishLoad();
    OvDrainListedNodes([&rApp] { rApp.FlushAllDeferredDeletions(); }, s_Managers);
    return 0;
}
