#include "audio/OvAudioDataStreamOgg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "audio/OvAudioFiles.h"
#include "core/OvFile.h"

// The libraries keep the system allocator: the engine's allocation hooks forward
// to it on this platform, and Debian's libogg and libvorbis cannot take others
// without being rebuilt.

namespace
{
// What the decoder reads: the file up to the end of its first logical stream.
struct OggSource
{
    OvFile* m_pFile;
    int64_t m_iEnd;
};

size_t ReadCallback(void* pBuffer, size_t uiSize, size_t uiCount, void* pSource)
{
    auto* pOgg = static_cast<OggSource*>(pSource);
    const int64_t iLeft = pOgg->m_iEnd - pOgg->m_pFile->Tell();
    const uint64_t uiWanted = std::min<uint64_t>(uint64_t(uiSize) * uiCount, iLeft > 0 ? uint64_t(iLeft) : 0u);
    if (uiWanted == 0 || uiWanted > std::numeric_limits<uint32_t>::max())
        return 0;
    uint32_t uiRead = 0;
    if (!pOgg->m_pFile->ReadCount(uint32_t(uiWanted), pBuffer, uiRead))
        return 0;
    return uiRead;
}

uint32_t LittleEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The Ogg page checksum: CRC-32 of polynomial 0x04C11DB7, not reflected, over
// the page with its checksum field read as zero.
uint32_t PageChecksum(const std::vector<uint8_t>& rPage)
{
    uint32_t uiCrc = 0;
    for (size_t i = 0; i < rPage.size(); ++i)
    {
        const uint8_t uiByte = i >= 22 && i < 26 ? 0 : rPage[i];
        uiCrc ^= uint32_t(uiByte) << 24;
        for (int b = 0; b < 8; ++b)
            uiCrc = uiCrc & 0x80000000u ? (uiCrc << 1) ^ 0x04C11DB7u : uiCrc << 1;
    }
    return uiCrc;
}

// Whether a whole page with a correct checksum starts at the offset.
bool IsWholePage(OvFile& rFile, int64_t iAt)
{
    std::vector<uint8_t> page(27);
    uint32_t uiRead = 0;
    if (iAt > std::numeric_limits<int32_t>::max() || !rFile.Seek(int32_t(iAt)) ||
        !rFile.ReadCount(27, page.data(), uiRead) || uiRead != 27)
        return false;
    const uint32_t uiSegments = page[26];
    page.resize(27 + uiSegments);
    if (!rFile.ReadCount(uiSegments, page.data() + 27, uiRead) || uiRead != uiSegments)
        return false;
    uint32_t uiBody = 0;
    for (uint32_t i = 0; i < uiSegments; ++i)
        uiBody += page[27 + i];
    page.resize(27 + uiSegments + uiBody);
    if (!rFile.ReadCount(uiBody, page.data() + 27 + uiSegments, uiRead) || uiRead != uiBody)
        return false;
    return PageChecksum(page) == LittleEndian32(page.data() + 22);
}

// Where the file's first logical stream ends: at the first page that begins
// another stream after the first stream's data has started (a chained file's
// next link), else at the end of the file. The engine plays only the first
// stream, and vorbisfile, handed a next link whose headers are cut, loses what
// it allocated for them.
int64_t FirstStreamEnd(OvFile& rFile)
{
    constexpr size_t kChunk = 64 * 1024;
    constexpr size_t kHeader = 27;
    const int64_t iSize = rFile.GetSize();
    std::vector<uint8_t> chunk(kChunk + kHeader);
    bool bSeenPage = false;
    bool bPastHeaders = false;
    uint32_t uiFirstSerial = 0;
    int64_t iBase = 0;   // the file offset of chunk[0]
    size_t uiKept = 0;   // bytes carried over from the previous chunk
    for (;;)
    {
        uint32_t uiRead = 0;
        if (iBase + int64_t(uiKept) > std::numeric_limits<int32_t>::max() ||
            !rFile.Seek(int32_t(iBase + int64_t(uiKept))) || !rFile.ReadCount(kChunk, chunk.data() + uiKept, uiRead))
            break;
        const size_t uiHave = uiKept + uiRead;
        for (size_t i = 0; i + kHeader <= uiHave; ++i)
        {
            // Most of a file is page bodies: skip to the next capture pattern's first byte.
            const void* pNext = std::memchr(chunk.data() + i, 'O', uiHave - kHeader + 1 - i);
            if (!pNext)
                break;
            i = size_t(static_cast<const uint8_t*>(pNext) - chunk.data());
            const uint8_t* p = chunk.data() + i;
            if (p[1] != 'g' || p[2] != 'g' || p[3] != 'S' || p[4] != 0)
                continue;
            const uint32_t uiSerial = LittleEndian32(p + 14);
            if (!bSeenPage)
            {
                bSeenPage = true;
                uiFirstSerial = uiSerial;
            }
            else if (!(p[5] & 2))
                bPastHeaders = true;
            else if (bPastHeaders && uiSerial != uiFirstSerial && IsWholePage(rFile, iBase + int64_t(i)))
                return iBase + int64_t(i);
        }
        if (uiRead == 0)
            break;
        const size_t uiCarry = std::min(uiHave, kHeader - 1);
        std::memmove(chunk.data(), chunk.data() + uiHave - uiCarry, uiCarry);
        iBase += int64_t(uiHave - uiCarry);
        uiKept = uiCarry;
    }
    return iSize;
}

}  // namespace

int OvOggSeekCallback(void* pSource, int64_t iOffset, int iWhence)
{
    auto* pFile = static_cast<OvFile*>(pSource);
    int64_t iBase = 0;
    if (iWhence == SEEK_CUR)
        iBase = pFile->Tell();
    else if (iWhence == SEEK_END)
        iBase = pFile->GetSize();
    const int64_t iTarget = iBase + int64_t(iOffset);
    // Positions the file layer cannot address are a failed seek, not a cut one.
    if (iTarget < 0 || iTarget > std::numeric_limits<int32_t>::max())
        return -1;
    return pFile->Seek(int32_t(iTarget)) ? 0 : -1;
}

namespace
{
int SeekCallback(void* pSource, ogg_int64_t iOffset, int iWhence)
{
    auto* pOgg = static_cast<OggSource*>(pSource);
    if (iWhence == SEEK_END)
        return OvOggSeekCallback(pOgg->m_pFile, pOgg->m_iEnd + int64_t(iOffset), SEEK_SET);
    return OvOggSeekCallback(pOgg->m_pFile, int64_t(iOffset), iWhence);
}

int CloseCallback(void* pSource)
{
    auto* pOgg = static_cast<OggSource*>(pSource);
    delete pOgg->m_pFile;
    delete pOgg;
    return 0;
}

long TellCallback(void* pSource)
{
    return static_cast<OggSource*>(pSource)->m_pFile->Tell();
}

const ov_callbacks kCallbacks = {&ReadCallback, &SeekCallback, &CloseCallback, &TellCallback};
}  // namespace

OvAudioDataStreamOgg::OvAudioDataStreamOgg() : m_pDecoder(new OggVorbis_File{}) {}

OvAudioDataStreamOgg::~OvAudioDataStreamOgg()
{
    Close();
}

bool OvAudioDataStreamOgg::Open(const char* pcFileName)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (!m_pDecoder || m_bDecoderOpen)
        return false;
    m_pFile = OvOpenAudioFile(pcFileName);
    if (!m_pFile)
    {
        delete m_pDecoder;
        m_pDecoder = nullptr;
        return false;
    }
    auto* pSource = new OggSource{m_pFile, FirstStreamEnd(*m_pFile)};
    if (!m_pFile->Seek(0) || ov_open_callbacks(pSource, m_pDecoder, nullptr, 0, kCallbacks) != 0)
    {
        delete pSource;
        delete m_pDecoder;
        m_pDecoder = nullptr;
        delete m_pFile;
        m_pFile = nullptr;
        return false;
    }
    m_bDecoderOpen = true;
    m_pInfo = ov_info(m_pDecoder, 0);
    m_pFile = nullptr;   // the decoder owns it now, through the source
    m_bEnded = false;
    return true;
}

bool OvAudioDataStreamOgg::Close()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return CloseLocked();
}

bool OvAudioDataStreamOgg::CloseLocked()
{
    delete m_pFile;
    m_pFile = nullptr;
    if (m_pDecoder)
    {
        if (m_bDecoderOpen)
            ov_clear(m_pDecoder);
        delete m_pDecoder;
        m_pDecoder = nullptr;
    }
    m_bDecoderOpen = false;
    m_pInfo = nullptr;
    return true;
}

int32_t OvAudioDataStreamOgg::Read(void* pDestination, uint32_t uiCount)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (!m_bDecoderOpen || m_bEnded)
        return 0;
    auto* pcOut = static_cast<char*>(pDestination);
    uint32_t uiRemaining = uiCount;
    // Holes are reported once each; a run of them without data counts as an error.
    int iHoles = 0;
    // vorbisfile hands out whole sample frames only.
    const uint32_t uiFrameBytes = m_pInfo ? uint32_t(m_pInfo->channels) * 2u : 2u;
    while (uiRemaining >= uiFrameBytes)
    {
        int iSection = 0;
        const int iLimit = int(std::min<uint32_t>(uiRemaining, uint32_t(std::numeric_limits<int>::max())));
        const long iGot = ov_read(m_pDecoder, pcOut, iLimit, 0, 2, 1, &iSection);
        if (iGot > 0)
        {
            pcOut += iGot;
            uiRemaining -= uint32_t(iGot);
            iHoles = 0;
        }
        else if (iGot == 0)
        {
            break;
        }
        else if (iGot == OV_HOLE && ++iHoles < 64)
        {
            continue;   // a damaged page: the decoder resumes behind it
        }
        else
        {
            m_bEnded = true;   // keep what was decoded; the next call reads the end
            break;
        }
    }
    return int32_t(uiCount - uiRemaining);
}

uint32_t OvAudioDataStreamOgg::GetSize()
{
    if (!m_bDecoderOpen || !m_pInfo)
        return 0;
    const ogg_int64_t iSamples = ov_pcm_total(m_pDecoder, 0);
    if (iSamples < 0)
        return 0;
    return uint32_t(uint64_t(iSamples) * uint64_t(m_pInfo->channels) * 2u);
}

bool OvAudioDataStreamOgg::Rewind()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (!m_bDecoderOpen)
        return false;
    m_bEnded = false;
    return ov_raw_seek(m_pDecoder, 0) == 0;
}

OvAudioFormat OvAudioDataStreamOgg::GetFormat()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Format = OvAudioFormat();
    if (m_pInfo)
    {
        m_Format.m_uiFormatTag = 1;
        m_Format.m_uiChannels = uint16_t(m_pInfo->channels);
        m_Format.m_uiSamplesPerSec = uint32_t(m_pInfo->rate);
        m_Format.m_uiBitsPerSample = 16;
        m_Format.m_uiBlockAlign = uint16_t(m_pInfo->channels * 2);
        m_Format.m_uiAvgBytesPerSec = uint32_t(m_Format.m_uiBlockAlign) * m_Format.m_uiSamplesPerSec;
        m_Format.m_uiExtraSize = 0;
    }
    return m_Format;
}
