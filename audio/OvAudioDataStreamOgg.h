#pragma once
// OvAudioDataStreamOgg: decodes an Ogg Vorbis file, read through the engine's file
// layer, into 16-bit signed little-endian PCM with vorbisfile.
//
// The decoder reads its file through the engine's callbacks. A seek that fails
// reaches vorbisfile as -1, and offsets keep their full width. A hole in the data
// (OV_HOLE) is skipped and reading goes on; any other decoder error ends the call
// with what it had decoded, and the next call answers 0. GetSize counts the PCM of
// the file's first logical stream only.
//
// Ownership: owns the decoder; after a successful Open the decoder owns the file
// (its close callback deletes it). A closed stream cannot be opened again.
// Thread: a mutex serialises every decoder operation but GetSize.
// Errors: Open answers false (no file, or a file vorbisfile refuses) and keeps
// nothing open.
#include <cstdint>
#include <mutex>

#include "audio/OvDataStreamBase.h"

class OvFile;
struct OggVorbis_File;
struct vorbis_info;

// The decoder's seek over an OvFile: 0 on success, -1 when the file cannot seek there.
int OvOggSeekCallback(void* pSource, int64_t iOffset, int iWhence);

class OvAudioDataStreamOgg : public OvDataStreamBase
{
public:
    OvAudioDataStreamOgg();
    ~OvAudioDataStreamOgg() override;

    bool Open(const char* pcFileName) override;
    bool Close() override;
    void Finish() override { Close(); }
    int32_t Read(void* pDestination, uint32_t uiCount) override;
    uint32_t GetSize() override;
    bool Rewind() override;
    OvAudioFormat GetFormat() override;

    // Whether the stream holds a file (only while Open runs).
    bool HoldsFile() const { return m_pFile != nullptr; }
    bool HasDecoder() const { return m_pDecoder != nullptr; }

private:
    bool CloseLocked();

    OggVorbis_File* m_pDecoder = nullptr;   // owned; freed by Close or a failed Open
    vorbis_info* m_pInfo = nullptr;         // the first logical stream's
    OvFile* m_pFile = nullptr;              // held only while Open runs
    bool m_bDecoderOpen = false;            // ov_open_callbacks succeeded
    bool m_bEnded = false;                  // a decoder error ended the data
    std::mutex m_Lock;
    OvAudioFormat m_Format;
};
