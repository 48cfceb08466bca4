// OvFile: the interface through which the engine reads and writes every file: byte,
// character and formatted operations, and the name the file was opened with.
// Concrete files (disk, text, packed, trace) implement it. The caller that receives
// a file owns it and closes it by destroying it.
// Thread: one thread at a time per file; nothing here is locked.
// Errors: operations answer false, -1 or a negative count; they never throw.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "core/OvDummyBaseClass.h"
#include "core/OvString.h"

class OvPackedFile;

class OvFile : public OvDummyBaseClass
{
public:
    OvFile() = default;
    // Shares the name; an empty name leaves the file without one.
    explicit OvFile(const OvString& name)
    {
        if (!name.IsEmpty())
            m_Name = name;
    }

    // The path the file was opened with (empty when it has none).
    const OvString& GetName() const { return m_Name; }

    // Current position.
    virtual int32_t Tell() = 0;
    // Moves to an absolute position; true on success.
    virtual bool Seek(int32_t iOffset) = 0;
    // Reads up to uiSize bytes into pBuffer and stores the number read in uiCount;
    // true when something was read.
    virtual bool ReadCount(uint32_t uiSize, void* pBuffer, uint32_t& uiCount) = 0;
    // Writes uiSize bytes and stores the number written in uiCount; true when all were written.
    virtual bool WriteCount(uint32_t uiSize, const void* pBuffer, uint32_t& uiCount) = 0;
    // Size in bytes.
    virtual uint32_t GetSize() = 0;
    // Formatted output: passes its argument list to VPrintf and returns what it returns.
    virtual int Printf(const char* pcFormat, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, pcFormat);
        const int iResult = VPrintf(pcFormat, args);
        va_end(args);
        return iResult;
    }
    // Formatted output; the number of characters written, or a negative value.
    virtual int VPrintf(const char* pcFormat, va_list args) __attribute__((format(printf, 2, 0))) = 0;
    // The next byte as 0..255, or -1 at the end or on error.
    virtual int GetChar() = 0;
    // Steps back one byte.
    virtual void UngetChar() = 0;
    // The platform handle of the file, or null.
    virtual void* GetHandle() = 0;
    // The object itself for a file inside a pack, else null.
    virtual OvPackedFile* AsPackedFile() { return nullptr; }
    // ReadCount into a local count; true when it succeeded and read exactly uiSize bytes.
    virtual bool Read(uint32_t uiSize, void* pBuffer)
    {
        uint32_t uiCount = 0;
        return ReadCount(uiSize, pBuffer, uiCount) && uiCount == uiSize;
    }
    // WriteCount into a local count; true when it succeeded and wrote exactly uiSize bytes.
    virtual bool Write(uint32_t uiSize, const void* pBuffer)
    {
        uint32_t uiCount = 0;
        return WriteCount(uiSize, pBuffer, uiCount) && uiCount == uiSize;
    }

private:
    OvString m_Name;
};
