/*
 * Parses a RIFF WAVE file chunk by chunk and serves its sample bytes in order. Open finds the
 * format and data chunks and leaves the file at the first sample, which Read and Rewind rely on.
 * Read advances the file and m_uiBytesRead together, so the count marks where the data ends.
 */
#include "audio/OvAudioDataStreamWav.h"

#include <algorithm>
#include <cstring>

#include "audio/OvAudioFiles.h"
#include "core/OvFile.h"

namespace
{
uint32_t ReadU32(const uint8_t* p)
{
    // Each byte is widened before its shift, so a top byte of 128 or more cannot land in a sign
    // bit. Bytes 44 AC 00 00 (hex) give 44100.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t ReadU16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}
}  // namespace

OvAudioDataStreamWav::~OvAudioDataStreamWav()
{
    Close();
}

bool OvAudioDataStreamWav::Open(const char* pcFileName)
{
    Close();
    m_pFile = OvOpenAudioFile(pcFileName);
    if (!m_pFile)
        return false;
    uint8_t header[12];
    if (!m_pFile->Read(12, header) || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        return false;
    const uint64_t uiFileSize = m_pFile->GetSize();
    // The RIFF size leaves out its own 8-byte header: a 1044-byte file must state 1036.
    if (uiFileSize != uint64_t(ReadU32(header + 4)) + 8)
        return false;

    bool bFormatSeen = false;
    bool bDataSeen = false;
    uint64_t uiPosition = 12;
    while (uiPosition < uiFileSize)
    {
        uint8_t chunk[8];
        if (!m_pFile->Read(8, chunk))
            return false;
        const uint32_t uiChunkSize = ReadU32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            // A 16-byte body leaves the last four bytes zero, so GetFormat then reports an extra
            // size of 0.
            std::memset(m_aFormat, 0, sizeof(m_aFormat));
            if (!m_pFile->Read(std::min<uint32_t>(uiChunkSize, sizeof(m_aFormat)), m_aFormat))
                return false;
            bFormatSeen = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            if (!bFormatSeen)
                return false;
            m_uiDataStart = uint32_t(uiPosition + 8);
            // A size beyond the end of the file is cut to the bytes present.
            m_uiDataSize = uint32_t(std::min<uint64_t>(uiChunkSize, uiFileSize - (uiPosition + 8)));
            bDataSeen = true;
            break;
        }
        // Chunks are word-aligned: an odd size is followed by a pad byte.
        const uint64_t uiNext = uiPosition + 8 + uint64_t(uiChunkSize) + (uiChunkSize & 1u);
        // A "fmt " chunk at 12 with 16 bytes leads to 36; a 5-byte chunk there leads to 36 + 8 + 5
        // + 1 = 50.
        if (uiNext <= uiPosition || uiNext > uiFileSize)
            break;
        uiPosition = uiNext;
        if (!m_pFile->Seek(int32_t(uiPosition)))
            return false;
    }
    if (!bDataSeen)
        return false;
    if (!m_pFile->Seek(int32_t(m_uiDataStart)))
        return false;
    m_uiBytesRead = 0;
    return true;
}

bool OvAudioDataStreamWav::Close()
{
    delete m_pFile;
    m_pFile = nullptr;
    return true;
}

int32_t OvAudioDataStreamWav::Read(void* pDestination, uint32_t uiCount)
{
    if (!m_pFile)
        return -1;
    // With 1000 data bytes and 900 read, a request for 400 gets 100 and the next gets 0.
    const uint32_t uiLeft = m_uiDataSize - std::min(m_uiBytesRead, m_uiDataSize);
    const uint32_t k = std::min(uiCount, uiLeft);
    if (k == 0)
        return 0;
    if (!m_pFile->Read(k, pDestination))
        return -1;
    m_uiBytesRead += k;
    return int32_t(k);
}

bool OvAudioDataStreamWav::Rewind()
{
    if (!m_pFile)
        return false;
    m_pFile->Seek(int32_t(m_uiDataStart));
    m_uiBytesRead = 0;
    return true;
}

OvAudioFormat OvAudioDataStreamWav::GetFormat()
{
    OvAudioFormat format;
    format.m_uiFormatTag = ReadU16(m_aFormat);
    format.m_uiChannels = ReadU16(m_aFormat + 2);
    format.m_uiSamplesPerSec = ReadU32(m_aFormat + 4);
    format.m_uiAvgBytesPerSec = ReadU32(m_aFormat + 8);
    format.m_uiBlockAlign = ReadU16(m_aFormat + 12);
    format.m_uiBitsPerSample = ReadU16(m_aFormat + 14);
    format.m_uiExtraSize = ReadU16(m_aFormat + 16);
    return format;
}
