#pragma once
// OvDataStreamBase: a decoder that turns one sound file into PCM bytes OpenAL can
// take, and the 18-byte format record it describes them with (laid out as the body
// of a WAVE "fmt " chunk). OvAudioDataStreamWav and OvAudioDataStreamOgg implement it.
//
// Ownership: whoever creates a stream owns it and deletes it; the stream owns the
// file it opened. Thread: one thread at a time (the owner's lock); the Ogg stream
// adds a mutex of its own. Errors: Open answers false, Read a negative count.
#include <cstdint>

#include "core/OvString.h"

struct OvAudioFormat
{
    uint16_t m_uiFormatTag = 0;         // 1 = PCM; nothing checks it
    uint16_t m_uiChannels = 0;
    uint32_t m_uiSamplesPerSec = 0;     // Hz
    uint32_t m_uiAvgBytesPerSec = 0;
    uint16_t m_uiBlockAlign = 0;        // bytes per sample frame
    uint16_t m_uiBitsPerSample = 0;
    uint16_t m_uiExtraSize = 0;
};
static_assert(sizeof(OvAudioFormat) == 20, "the 18 used bytes and their padding");

class OvDataStreamBase
{
public:
    virtual ~OvDataStreamBase() = default;
    // Opens the file and prepares to read PCM from its start.
    virtual bool Open(const char* pcFileName) = 0;
    // Releases the file.
    virtual bool Close() = 0;
    // End-of-use hook.
    virtual void Finish() = 0;
    // Copies up to uiCount PCM bytes: the number copied, 0 at the end, negative on error.
    virtual int32_t Read(void* pDestination, uint32_t uiCount) = 0;
    // Total PCM bytes of the sound.
    virtual uint32_t GetSize() = 0;
    // Continues reading from the first PCM byte.
    virtual bool Rewind() = 0;
    virtual OvAudioFormat GetFormat() = 0;

    OvString m_Name;   // left empty by the audio code
};
