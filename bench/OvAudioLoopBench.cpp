// Refilling the stream block of a looped sound: a 40-sample sound, far shorter
// than the 128 KiB block, against a 10-second one, as WAV and as Ogg Vorbis
// (encoded at start with oggenc; skipped without it). Bytes per second are the
// block's bytes; the short sound should be no slower per byte than the long one.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "audio/OvAudioDataStreamOgg.h"
#include "audio/OvAudioDataStreamWav.h"
#include "audio/OvAudioManager.h"
#include "audio/OvAudioStream.h"
#include "audio/OvDefAudioNode.h"
#include "audio/OvSgAudioNode.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManager.h"
#include "runtime/OvFileManager.h"

namespace
{
void PutU32(std::string& r, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        r += char((v >> (8 * i)) & 0xFF);
}
void PutU16(std::string& r, uint16_t v)
{
    r += char(v & 0xFF);
    r += char(v >> 8);
}

// A 16-bit mono 22,050 Hz WAV of a 440 Hz tone.
std::string ToneWav(uint32_t uiFrames)
{
    constexpr uint32_t kRate = 22050;
    std::string pcm;
    for (uint32_t i = 0; i < uiFrames; ++i)
        PutU16(pcm, uint16_t(int16_t(8000.0 * std::sin(6.283185307 * 440.0 * i / kRate))));
    std::string file("RIFF", 4);
    PutU32(file, uint32_t(36 + pcm.size()));
    file += "WAVEfmt ";
    PutU32(file, 16);
    PutU16(file, 1);
    PutU16(file, 1);
    PutU32(file, kRate);
    PutU32(file, kRate * 2);
    PutU16(file, 2);
    PutU16(file, 16);
    file += "data";
    PutU32(file, uint32_t(pcm.size()));
    return file + pcm;
}

// A handle whose refill the benchmark calls, reading the given stream.
class RefillProbe : public OvAudioHandleStereo
{
public:
    RefillProbe(OvSgAudioNode* pOwner, OvDataStreamBase* pStream) : OvAudioHandleStereo(pOwner)
    {
        m_pDataStream = pStream;
    }
    using OvAudioStream::Fill;
};

// A temporary folder holding the four sounds, made once and removed at exit.
struct SoundFolder
{
    SoundFolder()
    {
        char acTemplate[] = "/tmp/ov_audio_bench_XXXXXX";
        m_Root = mkdtemp(acTemplate);
        std::ofstream(m_Root / "short.wav", std::ios::binary) << ToneWav(40);
        std::ofstream(m_Root / "long.wav", std::ios::binary) << ToneWav(10 * 22050);
        const std::string encode = "cd '" + m_Root.string() +
                                   "' && oggenc -Q -q 2 -o short.ogg short.wav && oggenc -Q -q 2 -o long.ogg long.wav";
        m_bOgg = std::system("command -v oggenc >/dev/null 2>&1") == 0 && std::system(encode.c_str()) == 0;
    }
    ~SoundFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(m_Root, error);
    }
    std::filesystem::path m_Root;
    bool m_bOgg = false;
};

const SoundFolder& Sounds()
{
    static const SoundFolder s_Folder;
    return s_Folder;
}

// The application, clock, file and audio managers the nodes expect (the sound
// is off without a device: a refill needs none), and a looped streamed
// definition's instance to own the handle.
class AudioBench
{
public:
    AudioBench()
    {
        setenv("ALSOFT_DRIVERS", "null", 0);
        m_Previous = std::filesystem::current_path();
        std::filesystem::current_path(Sounds().m_Root);
        m_App.m_pFirstManager = &m_Clock;
        m_Clock.m_pNextManager = &m_Files;
        m_App.CacheManagerPointers();
        m_App.m_pFirstManager = nullptr;
        m_Audio.m_uiExtFlags |= Bnf_Static;
        m_bAudioOpen = m_Audio.Open() == 1;
        if (m_bAudioOpen)
            m_Audio.m_Thread.Stop();
        m_pDefinition = m_Audio.CreateAudioDefinition();
        m_pDefinition->m_uiFlags = OV_AUDIO_DEF_PLAY_LOOPED | OV_AUDIO_DEF_STREAMING;
        m_pOwner = static_cast<OvSgAudioNode*>(m_pDefinition->CreateInstance(0, nullptr, nullptr, 1));
    }
    ~AudioBench()
    {
        OvNodeBase::Release(m_pOwner);
        OvNodeBase::Release(m_pDefinition);
        if (m_bAudioOpen)
        {
            m_Audio.DeleteRuntimeData();
            m_Audio.Close();
        }
        for (int i = 0; i < 3; ++i)
            m_App.FlushAllDeferredDeletions();
        m_App.m_UpdateList.Empty();
        m_App.m_PostUpdateList.Empty();
        m_App.m_apCachedManagers[OvCached_File] = nullptr;
        m_App.m_apCachedManagers[OvCached_Clock] = nullptr;
        std::filesystem::current_path(m_Previous);
    }

    std::filesystem::path m_Previous;
    OvApp m_App;
    OvClockManager m_Clock;
    OvFileManager m_Files;
    OvAudioManager m_Audio;
    bool m_bAudioOpen = false;
    OvDefAudioNode* m_pDefinition = nullptr;
    OvSgAudioNode* m_pOwner = nullptr;
};

template <typename TStream>
void BM_LoopedRefill(benchmark::State& state, const char* pcFile)
{
    if (std::string(pcFile).ends_with(".ogg") && !Sounds().m_bOgg)
    {
        state.SkipWithError("oggenc (vorbis-tools) is not installed");
        return;
    }
    AudioBench bench;
    auto* pStream = new TStream;
    if (!pStream->Open(pcFile))
    {
        delete pStream;
        state.SkipWithError("the sound does not open");
        return;
    }
    RefillProbe probe(bench.m_pOwner, pStream);
    uint64_t uiBytes = 0;
    for (auto _ : state)
        uiBytes += probe.Fill();
    state.SetBytesProcessed(int64_t(uiBytes));
}

void BM_LoopedWavRefill(benchmark::State& state, const char* pcFile)
{
    BM_LoopedRefill<OvAudioDataStreamWav>(state, pcFile);
}
void BM_LoopedOggRefill(benchmark::State& state, const char* pcFile)
{
    BM_LoopedRefill<OvAudioDataStreamOgg>(state, pcFile);
}
}  // namespace

BENCHMARK_CAPTURE(BM_LoopedWavRefill, 40Samples, "short.wav")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoopedWavRefill, 10Seconds, "long.wav")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoopedOggRefill, 40Samples, "short.ogg")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoopedOggRefill, 10Seconds, "long.ogg")->Unit(benchmark::kMicrosecond);
