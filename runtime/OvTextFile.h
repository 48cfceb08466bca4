#pragma once
// OvTextFile: a wrapper around another file that translates line ends. Reads turn
// each CR LF, LF CR, lone CR and lone LF into one '\n'; byte writes turn each '\n'
// into the newline of the mode (0: CR LF, 1: LF, 2: CR). Formatted output goes to
// the inner file unchanged.
//
// Owns the inner file and destroys it with itself; takes the inner file's name.
// It cannot be positioned: Seek fails and Tell is 0. Meant for small text files: it
// moves one byte per call to the inner file.
// Thread: one thread at a time. Errors: as OvFile; a read that runs into the end
// fails with the characters produced so far already in the buffer.
#include "core/OvFile.h"

class OvTextFile : public OvFile
{
public:
    // Newline modes.
    static constexpr int NEWLINE_CR_LF = 0;
    static constexpr int NEWLINE_LF = 1;
    static constexpr int NEWLINE_CR = 2;

    // Takes ownership of pInner (which must not be null); iMode is 0, 1 or 2.
    OvTextFile(OvFile* pInner, int iMode);
    ~OvTextFile() override;

    int32_t Tell() override { return 0; }
    bool Seek(int32_t) override { return false; }
    // uiCount is the number of bytes consumed, not of characters produced.
    bool ReadCount(uint32_t uiSize, void* pBuffer, uint32_t& uiCount) override;
    bool WriteCount(uint32_t uiSize, const void* pBuffer, uint32_t& uiCount) override;
    uint32_t GetSize() override { return m_pInner->GetSize(); }
    int VPrintf(const char* pcFormat, va_list args) override;
    int GetChar() override;
    void UngetChar() override { m_pInner->UngetChar(); }
    void* GetHandle() override { return m_pInner->GetHandle(); }
    // The results of ReadCount and WriteCount alone: the byte count differs from
    // the character count whenever a line end is translated.
    bool Read(uint32_t uiSize, void* pBuffer) override;
    bool Write(uint32_t uiSize, const void* pBuffer) override;

    OvFile* GetInner() const { return m_pInner; }

private:
    OvFile* m_pInner;
    char m_acNewline[2];   // written for each '\n'; the second byte is 0 when only one is written
};
