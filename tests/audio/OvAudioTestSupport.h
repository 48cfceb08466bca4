#pragma once
// What the audio tests share: a WAV writer with knobs for broken headers and odd
// chunks, Ogg fixtures encoded at set-up with oggenc and decoded for reference
// with oggdec, and a fixture with a temporary data folder as the working folder,
// an application, a clock, a file manager and an audio manager on OpenAL Soft's
// null back end (its audio thread stopped, so tests drive the tick themselves).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "audio/OvAudioManager.h"
#include "audio/OvDefAudioNode.h"
#include "audio/OvSgAudioNode.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManager.h"
#include "runtime/OvFileManager.h"

struct OvTestWav
{
    uint16_t m_uiChannels = 1;
    uint16_t m_uiBits = 16;
    uint32_t m_uiRate = 22050;
    std::string m_Pcm;                 // the data chunk's bytes
    uint32_t m_uiFmtSize = 16;         // 16, or larger with zero padding after the 16 bytes
    int32_t m_iRiffSizeDelta = 0;      // added to the correct RIFF size
    std::string m_ExtraChunk;          // a whole chunk (id, size, body, pad) between "fmt " and "data"
    bool m_bDataFirst = false;         // "data" before "fmt "
    bool m_bNoData = false;
    int64_t m_iDataSizeField = -1;     // the "data" size field; -1: the bytes written
};

inline void OvPutU32(std::string& r, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        r += char((v >> (8 * i)) & 0xFF);
}
inline void OvPutU16(std::string& r, uint16_t v)
{
    r += char(v & 0xFF);
    r += char(v >> 8);
}

// A chunk with its header and, for an odd size, its pad byte.
inline std::string OvWavChunk(const char* pcId, const std::string& body)
{
    std::string chunk(pcId, 4);
    OvPutU32(chunk, uint32_t(body.size()));
    chunk += body;
    if (body.size() & 1)
        chunk += '\0';
    return chunk;
}

inline std::string OvMakeWav(const OvTestWav& w)
{
    std::string fmt;
    OvPutU16(fmt, 1);
    OvPutU16(fmt, w.m_uiChannels);
    OvPutU32(fmt, w.m_uiRate);
    const uint16_t uiAlign = uint16_t(w.m_uiChannels * w.m_uiBits / 8);
    OvPutU32(fmt, w.m_uiRate * uiAlign);
    OvPutU16(fmt, uiAlign);
    OvPutU16(fmt, w.m_uiBits);
    for (uint32_t i = 16; i < w.m_uiFmtSize; ++i)
        fmt += char(i);   // 18, 19, ... so the kept part of a long chunk shows
    std::string data("data", 4);
    OvPutU32(data, w.m_iDataSizeField >= 0 ? uint32_t(w.m_iDataSizeField) : uint32_t(w.m_Pcm.size()));
    data += w.m_Pcm;
    if (w.m_Pcm.size() & 1)
        data += '\0';
    std::string body("WAVE", 4);
    if (w.m_bDataFirst && !w.m_bNoData)
        body += data;
    body += OvWavChunk("fmt ", fmt);
    body += w.m_ExtraChunk;
    if (!w.m_bDataFirst && !w.m_bNoData)
        body += data;
    std::string file("RIFF", 4);
    OvPutU32(file, uint32_t(int64_t(body.size()) + w.m_iRiffSizeDelta));
    return file + body;
}

// A 16-bit sine of fFrequency Hz, the same in every channel, with iNoise of
// repeatable noise added (noise makes the encoder write many pages).
inline std::string OvTonePcm16(uint32_t uiFrames, uint16_t uiChannels, uint32_t uiRate, float fFrequency = 440.0f,
                               int32_t iNoise = 0)
{
    std::string pcm;
    uint32_t uiSeed = 12345;
    for (uint32_t i = 0; i < uiFrames; ++i)
    {
        uiSeed = uiSeed * 1664525u + 1013904223u;
        const int32_t iJitter = iNoise ? int32_t(uiSeed >> 16) % (2 * iNoise + 1) - iNoise : 0;
        const int16_t s = int16_t(8000.0 * std::sin(6.283185307 * fFrequency * i / uiRate) + iJitter);
        for (uint16_t c = 0; c < uiChannels; ++c)
            OvPutU16(pcm, uint16_t(s));
    }
    return pcm;
}

inline OvTestWav OvToneWav(uint32_t uiFrames, uint16_t uiChannels = 1, uint32_t uiRate = 22050)
{
    OvTestWav w;
    w.m_uiChannels = uiChannels;
    w.m_uiRate = uiRate;
    w.m_Pcm = OvTonePcm16(uiFrames, uiChannels, uiRate);
    return w;
}

inline void OvWriteTestFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path().empty()
                                            ? std::filesystem::path(".")
                                            : std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string OvReadTestFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// oggenc and oggdec (vorbis-tools) make and decode the Ogg fixtures.
inline bool OvHaveOggTools()
{
    return std::system("command -v oggenc >/dev/null 2>&1 && command -v oggdec >/dev/null 2>&1") == 0;
}
inline bool OvEncodeOgg(const std::string& wav, const std::string& ogg)
{
    return std::system(("oggenc -Q -q 2 -o '" + ogg + "' '" + wav + "'").c_str()) == 0;
}
// oggdec's raw output: 16-bit signed little-endian PCM.
inline std::string OvDecodeOggRaw(const std::string& ogg)
{
    const std::string raw = ogg + ".raw";
    if (std::system(("oggdec -Q -R -b 16 -e 0 -s 1 -o '" + raw + "' '" + ogg + "'").c_str()) != 0)
        return std::string();
    return OvReadTestFile(raw);
}

// The offsets of an Ogg file's pages.
inline std::vector<size_t> OvOggPageOffsets(const std::string& ogg)
{
    std::vector<size_t> pages;
    for (size_t at = ogg.find("OggS"); at != std::string::npos; at = ogg.find("OggS", at + 4))
        pages.push_back(at);
    return pages;
}

// Damaged Ogg files as they were found, built from two seconds of a mono tone:
// "no samples" keeps the header pages whole and breaks the checksum of every
// audio page, so nothing decodes; "cut chain" cuts the file inside its audio
// page and appends the start of a second logical stream cut inside its setup
// header, so the decoder's open fails part way. False without the Ogg tools.
inline bool OvWriteDamagedOggs(const std::string& noSamples, const std::string& cutChain)
{
    OvWriteTestFile("damaged-a.wav", OvMakeWav(OvToneWav(44100, 1, 22050)));
    OvWriteTestFile("damaged-b.wav", OvMakeWav(OvToneWav(44100, 1, 22050)));
    if (!OvEncodeOgg("damaged-a.wav", "damaged-a.ogg") || !OvEncodeOgg("damaged-b.wav", "damaged-b.ogg"))
        return false;
    const std::string a = OvReadTestFile("damaged-a.ogg");
    const std::string b = OvReadTestFile("damaged-b.ogg");
    const std::vector<size_t> pagesA = OvOggPageOffsets(a);
    const std::vector<size_t> pagesB = OvOggPageOffsets(b);
    if (pagesA.size() < 3 || pagesB.size() < 3)
        return false;
    std::string silent = a;
    for (size_t i = 2; i < pagesA.size(); ++i)
        silent[pagesA[i] + 30] = char(silent[pagesA[i] + 30] ^ 0x5A);
    OvWriteTestFile(noSamples, silent);
    const size_t uiCutA = pagesA.back() + (a.size() - pagesA.back()) / 2;
    const size_t uiCutB = pagesB[1] + (pagesB[2] - pagesB[1]) / 3;
    OvWriteTestFile(cutChain, a.substr(0, uiCutA) + b.substr(0, uiCutB));
    return true;
}

class OvAudioTest : public ::testing::Test
{
protected:
    OvAudioTest()
    {
        char acTemplate[] = "/tmp/ov_audio_XXXXXX";
        EXPECT_NE(nullptr, mkdtemp(acTemplate));
        m_Root = acTemplate;
        m_Previous = std::filesystem::current_path();
        std::filesystem::current_path(m_Root);
        // The application finds its clock (and with it the scene's frame time) in its list.
        m_App.m_pFirstManager = &m_Clock;
        m_Clock.m_pNextManager = &m_Files;
        m_App.CacheManagerPointers();
        m_App.m_pFirstManager = nullptr;
        m_Clock.m_fFrameTime = 1.0f / 60.0f;
        m_App.m_iRunState = OV_RUN_STATE_RUNNING;
    }
    ~OvAudioTest() override
    {
        CloseAudio();
        m_App.m_apCachedManagers[OvCached_File] = nullptr;
        m_App.m_apCachedManagers[OvCached_Clock] = nullptr;
        m_App.FlushAllDeferredDeletions();
        std::filesystem::current_path(m_Previous);
        std::filesystem::remove_all(m_Root);
    }

    // The manager, opened, with its audio thread stopped unless bKeepThread.
    OvAudioManager& OpenAudio(bool bKeepThread = false)
    {
        if (!m_pAudio)
            m_pPreviousInstance = OvAudioManager::s_pInstance;
        m_pAudio = std::make_unique<OvAudioManager>();
        m_pAudio->m_uiExtFlags |= Bnf_Static;   // the test owns it
        // It is the audio manager while the test runs, even after another test
        // had the class records make one: a definition's last release hands it
        // to the instance its class names, and one that does not list it would
        // never free it.
        OvAudioManager::s_pInstance = m_pAudio.get();
        EXPECT_EQ(m_pAudio->Open(), 1);
        if (!bKeepThread)
            m_pAudio->m_Thread.Stop();
        return *m_pAudio;
    }
    // Releases the test's nodes and closes the manager; derived fixtures whose nodes
    // point into their own members call it from their destructor.
    void CloseAudio()
    {
        for (OvNodeBase* p : m_Held)
            OvNodeBase::Release(p);
        m_Held.clear();
        if (!m_pAudio)
            return;
        m_pAudio->DeleteRuntimeData();
        m_pAudio->Close();
        for (int i = 0; i < 3; ++i)
            m_App.FlushAllDeferredDeletions();
        // The lists Open joined hold references: empty them before the manager goes.
        m_App.m_UpdateList.Empty();
        m_App.m_PostUpdateList.Empty();
        m_pAudio.reset();
        OvAudioManager::s_pInstance = m_pPreviousInstance;
    }
    // A definition of the file, loaded; the test holds a reference.
    OvDefAudioNode* Sound(const char* pcFile, uint32_t uiFlags = 0)
    {
        OvDefAudioNode* pDef = m_pAudio->CreateAudioDefinition();
        m_Held.push_back(pDef);
        pDef->m_uiFlags = uiFlags;
        pDef->AudioFilename = pcFile;
        m_pAudio->LoadAudioData(pDef);
        return pDef;
    }

    std::filesystem::path m_Root;
    std::filesystem::path m_Previous;
    OvApp m_App;
    OvClockManager m_Clock;
    OvFileManager m_Files;
    std::unique_ptr<OvAudioManager> m_pAudio;
    OvNodeBase* m_pPreviousInstance = nullptr;   // the audio manager before OpenAudio
    std::vector<OvNodeBase*> m_Held;   // released before the manager closes
};

// Builds the class records of the audio nodes and their parents (prototypes and
// attribute trees), as start-up does, so attributes can be written and read.
inline void OvBuildAudioNodeRecords()
{
    for (OV_RTTI* pLeaf : {&OvDefAudioNode::s_Rtti, &OvSgAudioNode::s_Rtti})
    {
        std::vector<OV_RTTI*> chain;
        for (OV_RTTI* p = pLeaf; p; p = p->GetParent())
            chain.insert(chain.begin(), p);
        for (OV_RTTI* p : chain)
        {
            if (!p->IsAttributeTreeBuilt())
                p->BuildClassAttributes(nullptr);
        }
    }
}

// The names and kind words of a class's own attributes, in declaration order.
inline std::vector<std::pair<std::string, uint32_t>> OvAttributeKinds(OV_RTTI& rRecord)
{
    std::vector<std::pair<std::string, uint32_t>> kinds;
    for (int32_t i = 0; i < rRecord.m_RootAttribute.GetChildCount(); ++i)
    {
        const OvAttribute* p = rRecord.m_RootAttribute.GetChild(i);
        kinds.emplace_back(p->m_Name.GetCString(), p->m_Type.m_uiKind);
    }
    return kinds;
}
