/*
 * Translates line ends between a caller and an inner file, one byte at a time. ReadCount and
 * GetChar fold a line end into '\n' by reading one byte ahead and pushing it back when it is not
 * the other half of a pair. WriteCount expands '\n' into the one or two bytes picked in the
 * constructor. Read and Write run the counting versions and drop the count.
 */
#include "runtime/OvTextFile.h"

#include <cstdio>
#include <cstdlib>

#define OV_TEXT_FILE_ASSERT(expr) ((expr) ? (void)0 : TextFileAssertFailed(__FILE__, __LINE__, #expr))

namespace
{
[[noreturn]] void TextFileAssertFailed(const char* pcFile, unsigned uiLine, const char* pcExpr)
{
    std::fprintf(stderr, "%s:%u: failed assertion `%s'\n", pcFile, uiLine, pcExpr);
    std::abort();
}

constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kLF = 0x0A;

bool IsNewline(int c)
{
    return c == kCR || c == kLF;
}
}  // namespace

// The base is initialised before the assertions in the body run, so a null pInner gets an empty
// name here instead of being dereferenced.
OvTextFile::OvTextFile(OvFile* pInner, int iMode) : OvFile(pInner ? pInner->GetName() : OvString()), m_pInner(pInner)
{
    OV_TEXT_FILE_ASSERT(pInner != nullptr);
    OV_TEXT_FILE_ASSERT(iMode >= NEWLINE_CR_LF && iMode <= NEWLINE_CR);
    static const char s_aacNewlines[3][2] = {{char(kCR), char(kLF)}, {char(kLF), 0}, {char(kCR), 0}};
    m_acNewline[0] = s_aacNewlines[iMode][0];
    m_acNewline[1] = s_aacNewlines[iMode][1];
}

OvTextFile::~OvTextFile()
{
    OvDestroyAndNull(m_pInner);
}

bool OvTextFile::ReadCount(uint32_t uiSize, void* pBuffer, uint32_t& uiCount)
{
    uiCount = 0;
    char* pcOut = static_cast<char*>(pBuffer);
    // i counts characters and uiCount inner bytes: A CR LF B read with uiSize 3 gives A, '\n', B
    // and a count of 4.
    for (uint32_t i = 0; i < uiSize; ++i)
    {
        unsigned char uc = 0;
        if (!m_pInner->Read(1, &uc))
            return false;
        ++uiCount;
        if (!IsNewline(uc))
        {
            pcOut[i] = char(uc);
            continue;
        }
        pcOut[i] = '\n';
        unsigned char ucNext = 0;
        if (!m_pInner->Read(1, &ucNext))
            return false;
        ++uiCount;
        // CR LF and LF CR are one line end; anything else belongs to what follows.
        if (!IsNewline(ucNext) || ucNext == uc)
        {
            // LF LF must give two line ends, so the second LF goes back to be read again and
            // leaves the count.
            m_pInner->UngetChar();
            --uiCount;
        }
    }
    return true;
}

bool OvTextFile::WriteCount(uint32_t uiSize, const void* pBuffer, uint32_t& uiCount)
{
    uiCount = 0;
    const char* pc = static_cast<const char*>(pBuffer);
    for (uint32_t i = 0; i < uiSize; ++i)
    {
        if (pc[i] == '\n')
        {
            if (!m_pInner->Write(1, &m_acNewline[0]))
                return false;
            ++uiCount;
            // A zero second byte marks a one-byte newline; in CR LF mode the three characters a,
            // '\n', b make uiCount 4.
            if (m_acNewline[1] != 0)
            {
                if (!m_pInner->Write(1, &m_acNewline[1]))
                    return false;
                ++uiCount;
            }
            continue;
        }
        if (!m_pInner->Write(1, &pc[i]))
            return false;
        ++uiCount;
    }
    return true;
}

int OvTextFile::VPrintf(const char* pcFormat, va_list args)
{
    return m_pInner->VPrintf(pcFormat, args);
}

int OvTextFile::GetChar()
{
    const int c = m_pInner->GetChar();
    if (c < 0)
        return -1;
    if (!IsNewline(c))
        return c;
    const int iNext = m_pInner->GetChar();
    // A negative iNext means no byte was read ahead, so none is pushed back and the line end is
    // still returned.
    if (iNext >= 0 && (!IsNewline(iNext) || iNext == c))
        m_pInner->UngetChar();
    return '\n';
}

bool OvTextFile::Read(uint32_t uiSize, void* pBuffer)
{
    uint32_t uiCount = 0;
    return ReadCount(uiSize, pBuffer, uiCount);
}

bool OvTextFile::Write(uint32_t uiSize, const void* pBuffer)
{
    uint32_t uiCount = 0;
    return WriteCount(uiSize, pBuffer, uiCount);
}
