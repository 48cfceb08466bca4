#include "audio/OvAudioDataStreamOgg.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include <vorbis/vorbisfile.h>

#include "audio/OvAudioFiles.h"
#include "core/OvFile.h"

// The libraries keep the system allocator: the engine's allocation hooks forward
// to it on this platform, and Debian's libogg and libvorbis cannot take others
// without being rebuilt.

namespace
{
size_t ReadCallback(void* pBuffer, size_t uiSize, size_t uiCount, void* pSource)
{
    auto* pFile = static_cast<OvFile*>(pSource);
    const uint64_t uiWanted = uint64_t(uiSize) * uiCount;
    if (uiWanted == 0 || uiWanted > std::numeric_limits<uint32_t>::max())
        return 0;
    uint32_t uiRead = 0;
    if (!pFile->ReadCount(uint32_t(uiWanted), pBuffer, uiRead))
        return 0;
    return uiRead;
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
    return OvOggSeekCallback(pSource, int64_t(iOffset), iWhence);
}

int CloseCallback(void* pSource)
{
    delete static_cast<OvFile*>(pSource);
    return 0;
}

long TellCallback(void* pSource)
{
    return static_cast<OvFile*>(pSource)->Tell();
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
    if (ov_open_callbacks(m_pFile, m_pDecoder, nullptr, 0, kCallbacks) != 0)
    {
        delete m_pDecoder;
        m_pDecoder = nullptr;
        delete m_pFile;
        m_pFile = nullptr;
        return false;
    }
    m_bDecoderOpen = true;
    m_pInfo = ov_info(m_pDecoder, 0);
    m_pFile = nullptr;   // the decoder owns it now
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
