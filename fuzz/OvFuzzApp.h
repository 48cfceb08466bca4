#pragma once
// OvFuzzFileApp: the application of the fuzz targets whose entry points open
// files by name through it; its file manager is the class records' own. Made
// on the first call and kept for the whole run.
//
// Header only. Thread: the fuzzer's. Errors: a missing file manager stops the
// run at once.
#include "OvFuzzSupport.h"
#include "runtime/OvApp.h"
#include "runtime/OvFileManager.h"

inline OvApp& OvFuzzFileApp()
{
    static OvApp* s_pApp = [] {
        static const std::vector<OvManagerBase*> s_Managers = OvFuzzManagers();
        (void)s_Managers;
        auto* pApp = new OvApp;   // lives for the whole run
        OvFuzzRequire(OvFileManager::Get() != nullptr, "no file manager");
        pApp->m_apCachedManagers[OvCached_File] = OvFileManager::Get();
        return pApp;
    }();
    return *s_pApp;
}
