/*
 * Implements the OvFile operations on one C stream, whose single file position the methods share.
 * GetSize moves that position to the end and puts it back; GetChar goes through the inherited
 * Read, and UngetChar steps back one byte with Tell and Seek.
 */
#include "runtime/OvMacDiskFile.h"

OvMacDiskFile::OvMacDiskFile(std::FILE* pStream, const OvString& name) : OvFile(name), m_pStream(pStream)
{
}

OvMacDiskFile::~OvMacDiskFile()
{
    if (m_pStream)
        std::fclose(m_pStream);
}

int32_t OvMacDiskFile::Tell()
{
    return static_cast<int32_t>(std::ftell(m_pStream));
}

bool OvMacDiskFile::Seek(int32_t iOffset)
{
    return std::fseek(m_pStream, iOffset, SEEK_SET) == 0;
}

bool OvMacDiskFile::ReadCount(uint32_t uiSize, void* pBuffer, uint32_t& uiCount)
{
    // A size of 0 skips fread and answers false; otherwise one byte read is enough to succeed.
    uiCount = uiSize ? static_cast<uint32_t>(std::fread(pBuffer, 1, uiSize, m_pStream)) : 0;
    return uiCount != 0;
}

bool OvMacDiskFile::WriteCount(uint32_t uiSize, const void* pBuffer, uint32_t& uiCount)
{
    uiCount = uiSize ? static_cast<uint32_t>(std::fwrite(pBuffer, 1, uiSize, m_pStream)) : 0;
    return uiCount == uiSize;
}

uint32_t OvMacDiskFile::GetSize()
{
    const long lWhere = std::ftell(m_pStream);
    if (lWhere < 0 || std::fseek(m_pStream, 0, SEEK_END) != 0)
        return 0;
    const long lEnd = std::ftell(m_pStream);
    std::fseek(m_pStream, lWhere, SEEK_SET);
    return lEnd < 0 ? 0 : static_cast<uint32_t>(lEnd);
}

int OvMacDiskFile::VPrintf(const char* pcFormat, va_list args)
{
    return std::vfprintf(m_pStream, pcFormat, args);
}

int OvMacDiskFile::GetChar()
{
    unsigned char uc = 0;
    // uc is unsigned, so a byte 0xFF answers 255 and stays distinct from the -1 of a failed read.
    return Read(1, &uc) ? uc : -1;
}

void OvMacDiskFile::UngetChar()
{
    Seek(Tell() - 1);
}
