#pragma once
// OvFuzzSupport: what the fuzz targets share.
//   OvFuzzManagers: every manager singleton the class records made (the records
//   are built and numbered on the first call), in record order.
//   OvFuzzScratchFile: a file of the fuzz run's own under the temporary folder,
//   rewritten with each input, for entry points that read files by name.
//
// Header only. Thread: the fuzzer's. Errors: none; a target that cannot set up
// stops the run at once with a message.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/OV_RTTI.h"
#include "core/OvManagerBase.h"
#include "core/OvTestApplication.h"

inline std::vector<OvManagerBase*> OvFuzzManagers()
{
    static const bool s_bBuilt = (OvTestBuildAndNumberClasses(), true);
    (void)s_bBuilt;
    std::vector<OvManagerBase*> managers;
    for (OV_RTTI* pRecord = OV_RTTI::GetFirstClass(); pRecord; pRecord = OV_RTTI::GetNextClass(pRecord))
    {
        auto* pManager = dynamic_cast<OvManagerBase*>(pRecord->m_pSingleton);
        if (pManager && !pRecord->m_bShared)
            managers.push_back(pManager);
    }
    return managers;
}

inline void OvFuzzRequire(bool bOk, const char* pcWhat)
{
    if (bOk)
        return;
    std::fprintf(stderr, "fuzz set-up failed: %s\n", pcWhat);
    std::abort();
}

// The path of this run's scratch file with the given name; the file holds the bytes.
inline std::string OvFuzzScratchFile(const char* pcName, const uint8_t* pData, size_t uiSize)
{
    static const std::filesystem::path s_Folder = [] {
        std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("ovfuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        return folder;
    }();
    const std::filesystem::path path = s_Folder / pcName;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(pData),
                                                                   std::streamsize(uiSize));
    return path.string();
}
