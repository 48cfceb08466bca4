/*
 * Plays one sound file through an OpenAL source, decoding it block by block into two buffers that
 * circulate on the source's queue. Open picks the file and creates the decoder and the OpenAL
 * names, and Play primes the queue. Update, while the owner is flagged as playing, takes back
 * played buffers, refills them through Fill and queues them again. A streamed sound loops by
 * rewinding the decoder or by copying decoded passes kept in memory. Open must succeed before Play
 * or Update; Stop takes queue, counters and decoder back to the start for the next Play.
 */
#include "audio/OvAudioStream.h"

#include <AL/al.h>

#include <algorithm>
#include <cstring>

#include "audio/OvAudioDataStreamOgg.h"
#include "audio/OvAudioDataStreamWav.h"
#include "audio/OvAudioFiles.h"
#include "audio/OvAudioManager.h"
#include "audio/OvDefAudioNode.h"
#include "audio/OvSgAudioNode.h"
#include "core/OvFrameBufferIndex.h"

namespace
{
// Answers 0 for a depth other than 8 or 16 bits, and callers then upload nothing. Every channel
// count but 1 maps to stereo, which holds because Open refuses 0 and more than 2 channels first.
ALenum AlFormatOf(const OvAudioFormat& format)
{
    const bool bMono = format.m_uiChannels == 1;
    if (format.m_uiBitsPerSample == 8)
        return bMono ? AL_FORMAT_MONO8 : AL_FORMAT_STEREO8;
    if (format.m_uiBitsPerSample == 16)
        return bMono ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    return 0;
}

void MakeCurrent()
{
    if (OvAudioManager* pManager = OvAudioManager::GetCurrent())
        pManager->MakeContextCurrent();
}

// Takes the position from the matrix's fourth row and the direction from its third, so translation
// must sit in m[3], not in the last column.
void SendPlacement(ALuint uiSource, const OvMatrix44& m)
{
    const ALfloat afPosition[3] = {m.m[3][0], m.m[3][1], m.m[3][2]};
    const ALfloat afDirection[3] = {m.m[2][0], m.m[2][1], m.m[2][2]};
    alSourcefv(uiSource, AL_POSITION, afPosition);
    alSourcefv(uiSource, AL_DIRECTION, afDirection);
}
}  // namespace

OvAudioStream::OvAudioStream(OvSgAudioNode* pOwner, uint32_t bIs3d) : m_pOwner(pOwner), m_bIs3d(bIs3d) {}

OvAudioStream::~OvAudioStream()
{
    delete m_pDataStream;
    m_pDataStream = nullptr;
    OvAudioManager* pManager = OvAudioManager::GetCurrent();
    // Inside a destructor the virtual call reaches this class's Release, not an override in a
    // derived class.
    if (pManager && pManager->IsOpen())
        Release();
}

bool OvAudioStream::IsLooped() const
{
    const OvDefAudioNode* pDef = m_pOwner ? m_pOwner->GetAudioDefinition() : nullptr;
    return pDef && pDef->IsLooped();
}

bool OvAudioStream::Open()
{
    OvDefAudioNode* pDef = m_pOwner ? m_pOwner->GetAudioDefinition() : nullptr;
    if (!pDef)
        return false;
    // The extra reference keeps the definition, and the filename read from it, alive until Open
    // returns; hold gives it back on every return path below.
    pDef->AddRef();
    struct Hold
    {
        OvDefAudioNode* p;
        ~Hold() { OvNodeBase::Release(p); }
    } hold{pDef};

    OvString chosen;
    const OvAudioFileKind eKind = OvChooseAudioFile(pDef->AudioFilename.GetCString(), chosen);
    if (eKind == OvAudioFileKind::None)
        return false;
    // The kept passes and their cursor belong to the previous file, so they go with its decoder,
    // and clearing m_bLoopTried lets the new file be tried. If no file was found above, the
    // earlier stream is still in place.
    delete m_pDataStream;
    m_Loop.clear();
    m_uiLoopAt = 0;
    m_bLoopTried = false;
    if (eKind == OvAudioFileKind::Ogg)
        m_pDataStream = new OvAudioDataStreamOgg;
    else
        m_pDataStream = new OvAudioDataStreamWav;
    m_FileName = chosen;
    if (!m_pDataStream->Open(chosen.GetCString()))
    {
        // Fill and Prime do nothing on a null stream, so a failed open must not leave the pointer
        // set.
        delete m_pDataStream;
        m_pDataStream = nullptr;
        return false;
    }
    // OpenAL takes mono or stereo only: more channels would play garbled and at
    // the wrong speed.
    const OvAudioFormat format = m_pDataStream->GetFormat();
    if (format.m_uiChannels == 0 || format.m_uiChannels > 2)
        return false;

    MakeCurrent();
    // Discards errors left by earlier calls, so the check below judges alGenBuffers alone.
    alGetError();
    alGenBuffers(m_bStreaming ? 2 : 1, m_auiBuffers);
    if (alGetError() != AL_NO_ERROR)
        return false;
    alGenSources(1, &m_uiSource);

    if (!m_bStreaming)
    {
        const ALenum eFormat = AlFormatOf(format);
        if (!eFormat)
            return false;
        const uint32_t uiSize = m_pDataStream->GetSize();
        std::unique_ptr<uint8_t[]> pWhole(new uint8_t[uiSize ? uiSize : 1]);
        const int32_t iRead = m_pDataStream->Read(pWhole.get(), uiSize);
        alBufferData(m_auiBuffers[0], eFormat, pWhole.get(), iRead > 0 ? iRead : 0, ALsizei(format.m_uiSamplesPerSec));
        alSourceQueueBuffers(m_uiSource, 1, m_auiBuffers);
        m_pDataStream->Close();
    }
    alGetError();
    m_uiConsumed = 0;
    return true;
}

// Answers a full block unless the sound ends or fails: unlooped, the last block may be short and
// the next is 0. A read shorter than asked counts as the end of the sound, so a decoder must not
// return short counts midway. Looping is asked anew at each refill, so a change takes hold while
// the sound plays.
uint32_t OvAudioStream::Fill()
{
    if (!m_pDataStream)
        return 0;
    if (!m_pBlock)
        m_pBlock.reset(new uint8_t[OV_AUDIO_BLOCK_SIZE]);
    const bool bLooped = IsLooped();
    if (!m_Loop.empty())
        return FillFromLoop(0, bLooped);
    uint32_t uiFilled = 0;
    bool bAfterRewind = false;
    while (uiFilled < OV_AUDIO_BLOCK_SIZE)
    {
        const int32_t iRead = m_pDataStream->Read(m_pBlock.get() + uiFilled, OV_AUDIO_BLOCK_SIZE - uiFilled);
        // Nothing read straight after a rewind means the sound has no bytes; without this test a
        // looped empty sound would spin here forever.
        if (iRead < 0 || (iRead == 0 && bAfterRewind))
            break;
        uiFilled += uint32_t(iRead);
        if (uiFilled >= OV_AUDIO_BLOCK_SIZE || !bLooped)
            break;
        m_pDataStream->Rewind();
        bAfterRewind = true;
        // A pass has just ended, so the block continues with the sound's first byte, where m_Loop
        // starts. For a 50000-byte sound the decoder supplies the first 50000 bytes and m_Loop the
        // other 81072.
        if (KeepShortLoop())
            return FillFromLoop(uiFilled, bLooped);
    }
    return uiFilled;
}

// Must be called just after a rewind, since it reads the sound from its first byte. GetSize is
// only a first filter; the bytes really read decide. On success the decoder is left at its end and
// later refills come from m_Loop.
bool OvAudioStream::KeepShortLoop()
{
    if (m_bLoopTried || m_pDataStream->GetSize() >= OV_AUDIO_BLOCK_SIZE)
        return false;
    m_bLoopTried = true;
    // Read from the start to the end; a sound that turns out no shorter than the
    // block, or a read error, leaves the stream rewound for the ordinary path.
    std::vector<uint8_t> whole(OV_AUDIO_BLOCK_SIZE);
    uint32_t uiHave = 0;
    int32_t iRead = 0;
    while (uiHave < OV_AUDIO_BLOCK_SIZE)
    {
        iRead = m_pDataStream->Read(whole.data() + uiHave, OV_AUDIO_BLOCK_SIZE - uiHave);
        if (iRead <= 0)
            break;
        uiHave += uint32_t(iRead);
    }
    // iRead is 0 only when the decoder reported its end; a positive value means the buffer filled
    // up first.
    if (iRead != 0 || uiHave == 0 || uiHave >= OV_AUDIO_BLOCK_SIZE)
    {
        m_pDataStream->Rewind();
        return false;
    }
    // Whole passes up to at least a block, so a refill is one or two copies.
    const uint32_t uiPasses = (OV_AUDIO_BLOCK_SIZE + uiHave - 1) / uiHave;
    // For a 50000-byte sound, uiPasses is (131072 + 49999) / 50000 = 3, giving 150000 bytes.
    whole.resize(size_t(uiPasses) * uiHave);
    // Doubles the finished part each round and cuts the last copy to what is left: 50000 bytes go
    // to offset 50000, then 50000 of a possible 100000 to offset 100000. The ranges never overlap,
    // as memcpy requires.
    for (size_t uiDone = uiHave; uiDone < whole.size(); uiDone *= 2)
        std::memcpy(whole.data() + uiDone, whole.data(), std::min(uiDone, whole.size() - uiDone));
    m_Loop.swap(whole);
    m_uiLoopPass = uiHave;
    m_uiLoopAt = 0;
    return true;
}

// The cursor carries over between refills: standing at 81072 of 150000, a looped refill copies
// 68928 bytes, wraps to 0 and copies 62144 more.
uint32_t OvAudioStream::FillFromLoop(uint32_t uiFilled, bool bLooped)
{
    while (uiFilled < OV_AUDIO_BLOCK_SIZE)
    {
        // Looped, up to the end of the kept passes; else to the end of this pass.
        const uint32_t uiEnd =
            bLooped ? uint32_t(m_Loop.size()) : (m_uiLoopAt / m_uiLoopPass + 1) * m_uiLoopPass;
        // With looping switched off at cursor 81072 and a 50000-byte pass, uiEnd is (1 + 1) *
        // 50000 = 100000, so 18928 bytes finish the sound.
        const uint32_t uiCopy = std::min(uiEnd - m_uiLoopAt, OV_AUDIO_BLOCK_SIZE - uiFilled);
        std::memcpy(m_pBlock.get() + uiFilled, m_Loop.data() + m_uiLoopAt, uiCopy);
        uiFilled += uiCopy;
        m_uiLoopAt += uiCopy;
        if (m_uiLoopAt < uiEnd)
            continue;
        m_uiLoopAt = 0;
        if (!bLooped)
        {
            // No longer looped: this pass was the last. The stream is read to its
            // end, so later refills find nothing, as when reading it.
            m_Loop.clear();
            // Matters after a Stop, which rewinds the decoder but keeps the passes: undrained, the
            // next Fill would play the sound once more.
            uint8_t auiDrain[4096];
            while (m_pDataStream->Read(auiDrain, sizeof(auiDrain)) > 0)
            {
            }
            break;
        }
    }
    return uiFilled;
}

// The queue must be empty because OpenAL refuses new data for a buffer still queued on a source.
// An unlooped sound shorter than a block fills only the first buffer.
void OvAudioStream::Prime()
{
    if (!m_pDataStream)
        return;
    const OvAudioFormat format = m_pDataStream->GetFormat();
    const ALenum eFormat = AlFormatOf(format);
    if (!eFormat)
        return;
    ALsizei iFilled = 0;
    for (int i = 0; i < 2; ++i)
    {
        const uint32_t uiBytes = Fill();
        if (uiBytes == 0)
            break;
        alBufferData(m_auiBuffers[i], eFormat, m_pBlock.get(), ALsizei(uiBytes), ALsizei(format.m_uiSamplesPerSec));
        ++iFilled;
    }
    if (iFilled > 0)
        alSourceQueueBuffers(m_uiSource, iFilled, m_auiBuffers);
}

void OvAudioStream::UpdateSource(bool bForceGain)
{
    const float fVolume = m_pOwner->GetCurrentVolume();
    // Play forces the send because a newly opened source has OpenAL's default gain while
    // m_fLastGain may still hold the value sent to an earlier one.
    if (bForceGain || fVolume != m_fLastGain)
    {
        m_fLastGain = fVolume;
        alSourcef(m_uiSource, AL_GAIN, fVolume);
        ++m_uiGainSends;
    }
    if (m_bIs3d)
    {
        const OvMatrix44 world = m_pOwner->GetWorldMatrix(FrameBufferIndex.load());
        alSourcef(m_uiSource, AL_MAX_DISTANCE, m_pOwner->GetCurrentMaxDist());
        SendPlacement(m_uiSource, world);
    }
    else
    {
        OvAudioManager* pManager = OvAudioManager::GetCurrent();
        SendPlacement(m_uiSource, pManager ? pManager->GetListenerMatrix() : OvMatrix44());
    }
}

bool OvAudioStream::Play()
{
    m_pOwner->SetSourcePlaying(1);
    MakeCurrent();
    alGetError();
    // AL_LOOPING would keep queued buffers from ever counting as processed, so a streamed sound
    // must loop in Fill instead.
    if (!m_bStreaming && IsLooped())
        alSourcei(m_uiSource, AL_LOOPING, AL_TRUE);
    UpdateSource(true);
    if (m_bStreaming)
    {
        ALint iQueued = 0;
        alGetSourcei(m_uiSource, AL_BUFFERS_QUEUED, &iQueued);
        if (iQueued == 0)
            Prime();
    }
    alSourcePlay(m_uiSource);
    return alGetError() == AL_NO_ERROR;
}

bool OvAudioStream::SetPaused(uint32_t uiFlag)
{
    if (!m_uiSource)
        return true;
    MakeCurrent();
    ALint iState = AL_INITIAL;
    alGetSourcei(m_uiSource, AL_SOURCE_STATE, &iState);
    if (alGetError() != AL_NO_ERROR)
        iState = AL_INITIAL;
    // Only a source reported as paused is resumed, so a stopped or never started one stays silent.
    // Flags other than 0 and 1 change nothing.
    if (iState == AL_PAUSED && uiFlag == 0)
    {
        if (m_bStreaming)
        {
            ALint iQueued = 0;
            alGetSourcei(m_uiSource, AL_BUFFERS_QUEUED, &iQueued);
            if (iQueued == 0)
                Prime();
        }
        alSourcePlay(m_uiSource);
    }
    else if (iState != AL_PAUSED && uiFlag == 1)
    {
        alSourcePause(m_uiSource);
    }
    return true;
}

bool OvAudioStream::Stop()
{
    if (!m_uiSource)
        return true;
    MakeCurrent();
    // Stopping marks the queued buffers as processed, which lets the loop below take them off; the
    // emptied queue is what makes the next Play prime again.
    alSourceStop(m_uiSource);
    if (m_bStreaming)
    {
        for (;;)
        {
            ALint iProcessed = 0;
            alGetSourcei(m_uiSource, AL_BUFFERS_PROCESSED, &iProcessed);
            if (iProcessed <= 0)
                break;
            ALuint uiBuffer = 0;
            alSourceUnqueueBuffers(m_uiSource, 1, &uiBuffer);
            if (alGetError() != AL_NO_ERROR)
                break;
        }
        alGetError();
    }
    m_uiConsumed = 0;
    m_uiLoopAt = 0;
    if (m_pDataStream)
        m_pDataStream->Rewind();
    m_pOwner->SetSourcePlaying(0);
    return true;
}

// A block of 16-bit stereo at 44100 Hz lasts 131072 / 176400, about 0.74 seconds, so calls must
// come more often than that to keep the queue from running dry.
bool OvAudioStream::Update()
{
    if (!m_pOwner->IsSourcePlaying())
        return true;
    MakeCurrent();
    alGetError();
    UpdateSource(false);
    alGetError();
    ALint iQueued = 0, iProcessed = 0, iState = AL_INITIAL;
    alGetSourcei(m_uiSource, AL_BUFFERS_QUEUED, &iQueued);
    alGetSourcei(m_uiSource, AL_BUFFERS_PROCESSED, &iProcessed);
    alGetSourcei(m_uiSource, AL_SOURCE_STATE, &iState);
    // The refill below still runs in this call, and for a sound that has played out it reaches
    // Stop.
    if (iState == AL_INITIAL || iState == AL_STOPPED)
        m_pOwner->SetSourcePlaying(0);
    if (m_bStreaming && m_pDataStream)
    {
        const uint32_t uiStreamSize = m_pDataStream->GetSize();
        const ALenum eFormat = AlFormatOf(m_pDataStream->GetFormat());
        const ALsizei iRate = ALsizei(m_pDataStream->GetFormat().m_uiSamplesPerSec);
        for (; iProcessed > 0; --iProcessed)
        {
            ALuint uiBuffer = 0;
            alSourceUnqueueBuffers(m_uiSource, 1, &uiBuffer);
            ALint iSize = 0;
            // The size must be read before alBufferData replaces it; a short last block counts
            // with its own length.
            alGetBufferi(uiBuffer, AL_SIZE, &iSize);
            // With a 50000-byte sound, a 131072-byte buffer moves the count from 0 to 31072. The
            // sum is 64-bit so that it cannot wrap before the modulo.
            if (uiStreamSize)
                m_uiConsumed = uint32_t((uint64_t(m_uiConsumed) + uint32_t(iSize)) % uiStreamSize);
            const uint32_t uiBytes = Fill();
            if (uiBytes > 0 && eFormat)
            {
                alBufferData(uiBuffer, eFormat, m_pBlock.get(), ALsizei(uiBytes), iRate);
                alSourceQueueBuffers(m_uiSource, 1, &uiBuffer);
            }
            alGetSourcei(m_uiSource, AL_BUFFERS_QUEUED, &iQueued);
            // A buffer that Fill had nothing for stays off the queue, so the count reaches 0 once
            // the last queued one has played.
            if (iQueued == 0)
            {
                Stop();   // a sound that is not looped has played out
                break;
            }
        }
    }
    ALint iOffset = 0;
    // The offset counts from the head of the queue, so the bytes of buffers already unqueued come
    // from m_uiConsumed.
    alGetSourcei(m_uiSource, AL_BYTE_OFFSET, &iOffset);
    m_uiPlayPosition = m_uiConsumed + uint32_t(iOffset > 0 ? iOffset : 0);
    alGetError();
    return true;
}

int32_t OvAudioStream::Release()
{
    if (m_uiSource)
    {
        MakeCurrent();
        alSourceStop(m_uiSource);
        // The source goes first, because OpenAL refuses to delete buffers still attached to one.
        alDeleteSources(1, &m_uiSource);
        alDeleteBuffers(m_bStreaming ? 2 : 1, m_auiBuffers);
        // With the name zeroed, a second Release, or a later SetPaused or Stop, skips its OpenAL
        // work.
        m_uiSource = 0;
        m_auiBuffers[0] = m_auiBuffers[1] = 0;
    }
    return int32_t(alGetError());
}
