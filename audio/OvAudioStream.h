#pragma once
// The source handles of the OpenAL playback layer. Each playing audio instance
// owns one handle, which owns one OpenAL source, two stream buffers and one data
// stream, and streams the sound file through the two buffers, 128 KiB per refill.
//   OvAudioHandleBase: the interface; every operation defaults to doing nothing.
//   OvAudioStream: the implementation.
//   OvAudioHandle3d: the source sits at its owner, with the owner's range.
//   OvAudioHandleStereo: the source sits at the listener (no direction, no fall-off).
//
// Ownership: the owning OvSgAudioNode creates, opens and deletes the handle; the
// handle owns its data stream and OpenAL names. The owner pointer holds no
// reference (the owner outlives its handle).
// Thread: Open, Play, SetPaused and Stop on the main thread, Update on the audio
// thread, always under the owner's lock; every operation first makes the audio
// manager's context current. A handle destroyed while no audio manager is open
// leaves its OpenAL names alone (the context is gone).
// Errors: Open answers false (no file, a stream that does not open, more than two
// channels, failed buffer generation); OpenAL errors are read and discarded.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/OvString.h"

class OvDataStreamBase;
class OvSgAudioNode;

// Bytes decoded by one refill.
inline constexpr uint32_t OV_AUDIO_BLOCK_SIZE = 128u * 1024u;

class OvAudioHandleBase
{
public:
    virtual int32_t QueryA() { return 0; }
    virtual ~OvAudioHandleBase() = default;
    virtual bool Open() { return false; }
    virtual bool Update() { return false; }
    virtual bool SetPaused(uint32_t uiFlag) { return false; }
    virtual bool Stop() { return false; }
    virtual bool Play() { return false; }
    virtual float QueryB() { return 0.0f; }
    virtual int32_t QueryC() { return 0; }
};

class OvAudioStream : public OvAudioHandleBase
{
public:
    OvAudioStream(OvSgAudioNode* pOwner, uint32_t bIs3d);
    ~OvAudioStream() override;

    bool Open() override;
    bool Update() override;
    bool SetPaused(uint32_t uiFlag) override;
    bool Stop() override;
    bool Play() override;
    // Deletes the source and buffers; the OpenAL error query.
    virtual int32_t Release();

    uint32_t GetPlayPosition() const { return m_uiPlayPosition; }
    uint32_t GetConsumed() const { return m_uiConsumed; }
    uint32_t GetSource() const { return m_uiSource; }
    const uint32_t* GetBuffers() const { return m_auiBuffers; }
    const OvString& GetFileName() const { return m_FileName; }
    OvDataStreamBase* GetDataStream() const { return m_pDataStream; }
    // Times the gain was sent to OpenAL (it is sent only when it changed).
    uint32_t GetGainSendCount() const { return m_uiGainSends; }

protected:
    // Fills the block from the stream (looping as the definition says); the bytes filled.
    uint32_t Fill();
    // A looped sound shorter than the block, decoded whole once, so a refill
    // copies it instead of rewinding (and for Ogg restarting) the decoder each pass.
    bool KeepShortLoop();
    uint32_t FillFromLoop(uint32_t uiFilled, bool bLooped);
    // Queues one or two freshly filled buffers on a source that has none queued.
    void Prime();
    void UpdateSource(bool bForceGain);
    bool IsLooped() const;

    float m_fLastGain = -1.0f;
    uint32_t m_uiPlayPosition = 0;        // bytes into the sound's PCM
    OvSgAudioNode* m_pOwner = nullptr;
    OvDataStreamBase* m_pDataStream = nullptr;
    uint32_t m_auiBuffers[2] = {0, 0};
    uint32_t m_uiSource = 0;
    uint32_t m_bIs3d = 1;
    uint32_t m_bStreaming = 1;
    OvString m_FileName;
    uint32_t m_uiConsumed = 0;            // bytes of played buffers, modulo the stream's size
    uint32_t m_uiGainSends = 0;
    std::unique_ptr<uint8_t[]> m_pBlock;  // the refill block
    std::vector<uint8_t> m_Loop;          // a short looped sound's passes, decoded; empty: read the stream
    uint32_t m_uiLoopPass = 0;            // bytes of one pass of the sound
    uint32_t m_uiLoopAt = 0;              // the next byte of m_Loop to copy
    bool m_bLoopTried = false;            // KeepShortLoop ran (a sound's length does not change)
};

class OvAudioHandle3d : public OvAudioStream
{
public:
    explicit OvAudioHandle3d(OvSgAudioNode* pOwner) : OvAudioStream(pOwner, 1) {}
};

class OvAudioHandleStereo : public OvAudioStream
{
public:
    explicit OvAudioHandleStereo(OvSgAudioNode* pOwner) : OvAudioStream(pOwner, 0) {}
};
