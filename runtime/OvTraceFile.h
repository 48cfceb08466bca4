#pragma once
// OvTraceFile: a file that accepts nothing and yields nothing. Reports that must be
// written somewhere but are not wanted (the memory manager's) go into one.
//
// Owned by whoever made it; has no name. Thread: any; it keeps no state.
// Errors: every read and write fails without side effects; formatted output writes
// nothing and answers 0.
#include "core/OvFile.h"

class OvTraceFile : public OvFile
{
public:
    OvTraceFile() = default;
    ~OvTraceFile() override;

    int32_t Tell() override { return 0; }
    bool Seek(int32_t) override { return false; }
    bool ReadCount(uint32_t, void*, uint32_t& uiCount) override
    {
        uiCount = 0;
        return false;
    }
    bool WriteCount(uint32_t, const void*, uint32_t& uiCount) override
    {
        uiCount = 0;
        return false;
    }
    uint32_t GetSize() override { return 0; }
    int Printf(const char*, ...) override { return 0; }
    int VPrintf(const char*, va_list) override { return 0; }
    int GetChar() override { return -1; }
    void UngetChar() override {}
    void* GetHandle() override { return nullptr; }
    bool Read(uint32_t, void*) override { return false; }
    bool Write(uint32_t, const void*) override { return false; }
};
