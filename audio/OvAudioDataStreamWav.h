#pragma once
// OvAudioDataStreamWav: reads a RIFF WAVE file through the engine's file layer and
// hands out the bytes of its "data" chunk unchanged (8- or 16-bit PCM).
//
// The chunk walk keeps 64-bit positions that must rise strictly and stay inside
// the file, so a malformed size can neither wrap nor loop; a file without a "data"
// chunk is refused, and a data size larger than the bytes present is cut to them.
//
// Ownership: owns its file. Thread: no lock; the owning handle's lock serialises it.
// Errors: Open answers false for a bad file; Read answers -1 on a short read.
#include <cstdint>

#include "audio/OvDataStreamBase.h"

class OvFile;

class OvAudioDataStreamWav : public OvDataStreamBase
{
public:
    OvAudioDataStreamWav() = default;
    ~OvAudioDataStreamWav() override;

    bool Open(const char* pcFileName) override;
    bool Close() override;
    void Finish() override {}
    int32_t Read(void* pDestination, uint32_t uiCount) override;
    uint32_t GetSize() override { return m_uiDataSize; }
    bool Rewind() override;
    OvAudioFormat GetFormat() override;

    uint8_t m_aFormat[20] = {};   // the first up to 20 bytes of the "fmt " body
    OvFile* m_pFile = nullptr;
    uint32_t m_uiDataStart = 0;   // file offset of the first PCM byte
    uint32_t m_uiDataSize = 0;
    uint32_t m_uiBytesRead = 0;   // since the last open or rewind
};
