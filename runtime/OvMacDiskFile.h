#pragma once
// OvMacDiskFile: a file on disk, read and written through a buffered C library stream.
//
// Made only by OpenDiskFile (runtime/OvDiskPath.h), which hands it the opened stream
// and names it after the fixed path. The caller owns it; destroying it closes the
// stream. Thread: one thread at a time. Errors: operations answer false, -1 or a
// negative count, as OvFile describes; a short read succeeds in ReadCount but fails
// in Read.
#include <cstdio>

#include "core/OvFile.h"

class OvMacDiskFile : public OvFile
{
public:
    // Takes ownership of the open stream.
    OvMacDiskFile(std::FILE* pStream, const OvString& name);
    ~OvMacDiskFile() override;

    int32_t Tell() override;
    bool Seek(int32_t iOffset) override;
    bool ReadCount(uint32_t uiSize, void* pBuffer, uint32_t& uiCount) override;
    bool WriteCount(uint32_t uiSize, const void* pBuffer, uint32_t& uiCount) override;
    uint32_t GetSize() override;
    int VPrintf(const char* pcFormat, va_list args) override;
    int GetChar() override;
    void UngetChar() override;
    // The C library stream.
    void* GetHandle() override { return m_pStream; }

private:
    std::FILE* m_pStream;
};
