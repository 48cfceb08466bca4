// OvMemoryFile: an in-memory OvFile for tests. Bytes live in a std::string; reads and
// writes move one position, formatted output is written at the position too. Text()
// shows everything written. Not locked; one test at a time.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/OvFile.h"

// Keeps m_uiPos at or below m_Data.size(): Seek refuses larger offsets, reads stop at the end and
// Put grows the string. The position starts at 0 even with initial text, so a first write
// overwrites that text.
class OvMemoryFile : public OvFile
{
public:
    OvMemoryFile() = default;
    explicit OvMemoryFile(std::string initial) : m_Data(std::move(initial)) {}

    const std::string& Text() const { return m_Data; }
    void Clear()
    {
        m_Data.clear();
        m_uiPos = 0;
    }

    int32_t Tell() override { return static_cast<int32_t>(m_uiPos); }
    bool Seek(int32_t iOffset) override
    {
        // Offsets count from the start. The size itself is accepted, which is where appending
        // begins; a refused seek leaves the position unchanged.
        if (iOffset < 0 || static_cast<size_t>(iOffset) > m_Data.size())
            return false;
        m_uiPos = static_cast<size_t>(iOffset);
        return true;
    }
    bool ReadCount(uint32_t uiSize, void* pBuffer, uint32_t& uiCount) override
    {
        // Cannot wrap below zero, because the position never passes the end.
        const size_t uiAvail = m_Data.size() - m_uiPos;
        uiCount = static_cast<uint32_t>(uiSize < uiAvail ? uiSize : uiAvail);
        if (uiCount)
            std::memcpy(pBuffer, m_Data.data() + m_uiPos, uiCount);
        m_uiPos += uiCount;
        // A short read still succeeds: asking for 8 bytes with 5 left gives uiCount 5 and true.
        // Only a count of 0 returns false.
        return uiCount != 0;
    }
    bool WriteCount(uint32_t uiSize, const void* pBuffer, uint32_t& uiCount) override
    {
        Put(static_cast<const char*>(pBuffer), uiSize);
        uiCount = uiSize;
        return true;
    }
    uint32_t GetSize() override { return static_cast<uint32_t>(m_Data.size()); }
    int VPrintf(const char* pcFormat, va_list args) override
    {
        va_list copy;
        // The measuring pass uses up its argument list, so it works on a copy and leaves args for
        // the real pass.
        va_copy(copy, args);
        const int iLen = std::vsnprintf(nullptr, 0, pcFormat, copy);
        va_end(copy);
        if (iLen < 0)
            return iLen;
        // The extra byte holds the terminator that vsnprintf writes; Put receives only iLen bytes.
        std::string text(static_cast<size_t>(iLen) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), pcFormat, args);
        Put(text.data(), static_cast<size_t>(iLen));
        return iLen;
    }
    int GetChar() override
    {
        if (m_uiPos >= m_Data.size())
            return -1;
        // The cast keeps byte 0xFF at 255, apart from the -1 that means end of data.
        return static_cast<unsigned char>(m_Data[m_uiPos++]);
    }
    void UngetChar() override
    {
        if (m_uiPos > 0)
            --m_uiPos;
    }
    void* GetHandle() override { return nullptr; }

private:
    // Overwrites in place and grows only past the end: "XY" put at position 3 of "abcd" gives
    // "abcXY" and position 5.
    void Put(const char* p, size_t n)
    {
        if (n == 0)
            return;
        if (m_uiPos + n > m_Data.size())
            m_Data.resize(m_uiPos + n);
        m_Data.replace(m_uiPos, n, p, n);
        m_uiPos += n;
    }

    std::string m_Data;
    size_t m_uiPos = 0;
};
