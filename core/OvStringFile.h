#pragma once
// OvStringFile: a write-only file that collects everything written to it in memory,
// for code that must see a converter's text before it goes to the real file
// (escaping, checking, fixing a value's text at the time of writing).
//
// Ownership: a plain value, usually on the stack. Thread: one thread at a time.
// Errors: writes never fail; reads answer nothing; Seek fails.
#include <string>

#include "core/OvFile.h"

class OvStringFile : public OvFile
{
public:
    const std::string& Text() const { return m_Text; }

    int32_t Tell() override { return int32_t(m_Text.size()); }
    bool Seek(int32_t iOffset) override { return false; }
    bool ReadCount(uint32_t uiSize, void* pBuffer, uint32_t& uiCount) override
    {
        uiCount = 0;
        return false;
    }
    bool WriteCount(uint32_t uiSize, const void* pBuffer, uint32_t& uiCount) override;
    uint32_t GetSize() override { return uint32_t(m_Text.size()); }
    // The whole formatted text, however long.
    int VPrintf(const char* pcFormat, va_list args) override;
    int GetChar() override { return -1; }
    void UngetChar() override {}
    void* GetHandle() override { return nullptr; }

private:
    std::string m_Text;
};
