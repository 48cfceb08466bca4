// Source handles and the listener on OpenAL Soft's null back end: one buffer for a
// short sound that then ends, looped blocks of repeated copies with two buffers
// queued, pause and stop, placement of stereo and 3D sources, gain sends, and the
// listener's one update per frame.
#include <gtest/gtest.h>

#include <AL/al.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "audio/OvAudioListener.h"
#include "audio/OvDataStreamBase.h"
#include "audio/OvAudioStream.h"
#include "core/OvFrameBufferIndex.h"

#include "OvAudioTestSupport.h"

namespace
{
std::vector<float> V(const OvVector3& v)
{
    return {v.x, v.y, v.z};
}
std::vector<float> V(const float* pf)
{
    return {pf[0], pf[1], pf[2]};
}

// A handle whose fill and block the test can see.
class OpenHandle : public OvAudioHandleStereo
{
public:
    using OvAudioHandleStereo::OvAudioHandleStereo;
    using OvAudioStream::Fill;
    const uint8_t* Block() const { return m_pBlock.get(); }
};

ALint SourceInt(ALuint uiSource, ALenum eWhat)
{
    ALint i = 0;
    alGetSourcei(uiSource, eWhat, &i);
    return i;
}

class OvAudioStreamTest : public OvAudioTest
{
protected:
    OvAudioStreamTest() { OpenAudio(); }

    // An instance of a definition of the file, not listed anywhere.
    OvSgAudioNode* Owner(const char* pcFile, uint32_t uiFlags)
    {
        OvDefAudioNode* pDef = Sound(pcFile, uiFlags);
        OvSgAudioNode* pNode = static_cast<OvSgAudioNode*>(pDef->CreateInstance(0, nullptr, nullptr, 1));
        m_Held.push_back(pNode);
        pNode->CurrentVolume = 0.5f;
        pNode->CurrentMaxDist = 7.0f;
        return pNode;
    }
    // Updates until the owner reports its source stopped (at most about 10 s).
    static bool WaitUntilStopped(OvSgAudioNode* pOwner, OvAudioStream& rHandle)
    {
        for (int i = 0; i < 1000 && pOwner->m_uiSourcePlaying; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            rHandle.Update();
        }
        return pOwner->m_uiSourcePlaying == 0;
    }
};
}  // namespace

TEST_F(OvAudioStreamTest, AShortSoundQueuesOneBufferAndReportsItsEnd)
{
    OvWriteTestFile("short.wav", OvMakeWav(OvToneWav(1000, 1, 44100)));
    OvSgAudioNode* pOwner = Owner("short.wav", 0);
    OvAudioHandleStereo handle(pOwner);
    ASSERT_TRUE(handle.Open());
    EXPECT_STREQ(handle.GetFileName().GetCString(), "short.wav");
    ASSERT_TRUE(handle.Play());
    EXPECT_EQ(pOwner->m_uiSourcePlaying, 1u);
    EXPECT_EQ(SourceInt(handle.GetSource(), AL_BUFFERS_QUEUED), 1);
    EXPECT_TRUE(WaitUntilStopped(pOwner, handle));
    EXPECT_EQ(SourceInt(handle.GetSource(), AL_BUFFERS_QUEUED), 0);
}

TEST_F(OvAudioStreamTest, ALoopedSoundFillsBlocksWithCopiesAndKeepsTwoBuffersQueued)
{
    const OvTestWav wav = OvToneWav(999, 2, 48000);   // 3996 bytes: the block holds 32 copies and a part
    OvWriteTestFile("loop.wav", OvMakeWav(wav));
    OvSgAudioNode* pOwner = Owner("loop.wav", OV_AUDIO_DEF_PLAY_LOOPED);

    OpenHandle probe(pOwner);
    ASSERT_TRUE(probe.Open());
    ASSERT_EQ(probe.Fill(), OV_AUDIO_BLOCK_SIZE);
    for (uint32_t uiAt = 0; uiAt < OV_AUDIO_BLOCK_SIZE; uiAt += uint32_t(wav.m_Pcm.size()))
    {
        const size_t uiLength = std::min<size_t>(wav.m_Pcm.size(), OV_AUDIO_BLOCK_SIZE - uiAt);
        ASSERT_EQ(std::memcmp(probe.Block() + uiAt, wav.m_Pcm.data(), uiLength), 0) << uiAt;
    }

    OvAudioHandleStereo handle(pOwner);
    ASSERT_TRUE(handle.Open());
    ASSERT_TRUE(handle.Play());
    EXPECT_EQ(SourceInt(handle.GetSource(), AL_BUFFERS_QUEUED), 2);
    ALint iSize = 0;
    alGetBufferi(handle.GetBuffers()[1], AL_SIZE, &iSize);
    EXPECT_EQ(iSize, ALint(OV_AUDIO_BLOCK_SIZE));
    // Once a block has played, the consumed count has wrapped at the sound's size.
    for (int i = 0; i < 300 && handle.GetConsumed() == 0; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        handle.Update();
    }
    EXPECT_EQ(handle.GetConsumed(), OV_AUDIO_BLOCK_SIZE % wav.m_Pcm.size());
    EXPECT_EQ(SourceInt(handle.GetSource(), AL_BUFFERS_QUEUED), 2);
    EXPECT_EQ(pOwner->m_uiSourcePlaying, 1u);

    // Stop, then Play: from the start, with both buffers primed again.
    handle.Stop();
    EXPECT_EQ(SourceInt(handle.GetSource(), AL_BUFFERS_QUEUED), 0);
    EXPECT_EQ(handle.GetConsumed(), 0u);
    EXPECT_EQ(pOwner->m_uiSourcePlaying, 0u);
    ASSERT_TRUE(handle.Play());
    EXPECT_EQ(SourceInt(handle.GetSource(), AL_BUFFERS_QUEUED), 2);
    handle.Stop();
}

// A looped sound shorter than the block is decoded once and copied: refill after
// refill the blocks carry on the sound where the last one stopped, for WAV and
// Ogg alike; a stop starts it over, and once no longer looped the pass under way
// is the last.
TEST_F(OvAudioStreamTest, AShortLoopedSoundCarriesOnAcrossRefills)
{
    OvWriteTestFile("tiny.wav", OvMakeWav(OvToneWav(40, 1, 22050)));
    std::vector<std::string> files = {"tiny.wav"};
    if (OvHaveOggTools() && OvEncodeOgg("tiny.wav", "tiny.ogg"))
        files.push_back("tiny.ogg");
    for (const std::string& file : files)
    {
        SCOPED_TRACE(file);
        OvSgAudioNode* pOwner = Owner(file.c_str(), OV_AUDIO_DEF_PLAY_LOOPED | OV_AUDIO_DEF_STREAMING);
        OpenHandle probe(pOwner);
        ASSERT_TRUE(probe.Open());
        // The sound as the stream decodes it once.
        std::string pass;
        {
            OpenHandle once(pOwner);
            ASSERT_TRUE(once.Open());
            char buffer[256];
            for (int32_t n; (n = once.GetDataStream()->Read(buffer, sizeof(buffer))) > 0;)
                pass.append(buffer, size_t(n));
        }
        ASSERT_FALSE(pass.empty());
        auto expectBlock = [&](uint64_t uiStart, uint32_t uiBytes) {
            for (uint32_t i = 0; i < uiBytes; ++i)
                if (probe.Block()[i] != uint8_t(pass[(uiStart + i) % pass.size()]))
                {
                    ADD_FAILURE() << "byte " << i << " of the block starting at " << uiStart;
                    return;
                }
        };
        uint64_t uiAt = 0;
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_EQ(probe.Fill(), OV_AUDIO_BLOCK_SIZE);
            expectBlock(uiAt, OV_AUDIO_BLOCK_SIZE);
            uiAt += OV_AUDIO_BLOCK_SIZE;
        }
        probe.Stop();
        ASSERT_EQ(probe.Fill(), OV_AUDIO_BLOCK_SIZE);
        expectBlock(0, OV_AUDIO_BLOCK_SIZE);
        uiAt = OV_AUDIO_BLOCK_SIZE;
        pOwner->GetAudioDefinition()->m_uiFlags &= ~OV_AUDIO_DEF_PLAY_LOOPED;
        const uint32_t uiRest = uint32_t(pass.size() - uiAt % pass.size());
        ASSERT_EQ(probe.Fill(), uiRest);
        expectBlock(uiAt, uiRest);
        EXPECT_EQ(probe.Fill(), 0u);
    }
}

TEST_F(OvAudioStreamTest, PausingTwicePausesOnceAndResumingAPlayingSourceDoesNothing)
{
    OvWriteTestFile("loop.wav", OvMakeWav(OvToneWav(2000, 1, 22050)));
    OvSgAudioNode* pOwner = Owner("loop.wav", OV_AUDIO_DEF_PLAY_LOOPED);
    OvAudioHandleStereo handle(pOwner);
    EXPECT_TRUE(handle.SetPaused(1));   // no source yet
    ASSERT_TRUE(handle.Open());
    handle.SetPaused(0);
    EXPECT_EQ(SourceInt(handle.GetSource(), AL_SOURCE_STATE), AL_INITIAL);
    ASSERT_TRUE(handle.Play());
    handle.SetPaused(0);
    EXPECT_EQ(SourceInt(handle.GetSource(), AL_SOURCE_STATE), AL_PLAYING);
    handle.SetPaused(1);
    handle.SetPaused(1);
    EXPECT_EQ(SourceInt(handle.GetSource(), AL_SOURCE_STATE), AL_PAUSED);
    handle.SetPaused(0);
    EXPECT_EQ(SourceInt(handle.GetSource(), AL_SOURCE_STATE), AL_PLAYING);
    handle.Stop();
}

TEST_F(OvAudioStreamTest, StereoSourcesSitAtTheListenerAnd3dSourcesAtTheirOwner)
{
    OvWriteTestFile("loop.wav", OvMakeWav(OvToneWav(2000, 1, 22050)));
    OvSgAudioNode* pOwner = Owner("loop.wav", OV_AUDIO_DEF_PLAY_LOOPED);
    pOwner->GetWorldMatrix(FrameBufferIndex.load()).SetRow(3, OvVector3(1, 2, 3));
    OvMatrix44 listener;
    listener.SetRow(3, OvVector3(-4, 5, 6));
    m_pAudio->SetListenerMatrix(listener);

    OvAudioHandle3d h3d(pOwner);
    OvAudioHandleStereo stereo(pOwner);
    ASSERT_TRUE(h3d.Open());
    ASSERT_TRUE(stereo.Open());
    ASSERT_TRUE(h3d.Play());
    ASSERT_TRUE(stereo.Play());
    ALfloat af[3] = {};
    alGetSourcefv(h3d.GetSource(), AL_POSITION, af);
    EXPECT_EQ(V(af), V(OvVector3(1, 2, 3)));
    ALfloat fMax = 0;
    alGetSourcef(h3d.GetSource(), AL_MAX_DISTANCE, &fMax);
    EXPECT_EQ(fMax, 7.0f);
    alGetSourcefv(stereo.GetSource(), AL_POSITION, af);
    EXPECT_EQ(V(af), V(OvVector3(-4, 5, 6)));

    // The listener moves: the stereo source follows at its next update.
    listener.SetRow(3, OvVector3(9, 9, 9));
    m_pAudio->SetListenerMatrix(listener);
    stereo.Update();
    alGetSourcefv(stereo.GetSource(), AL_POSITION, af);
    EXPECT_EQ(V(af), V(OvVector3(9, 9, 9)));

    // The gain goes to OpenAL once per change.
    const uint32_t uiSends = stereo.GetGainSendCount();
    stereo.Update();
    stereo.Update();
    EXPECT_EQ(stereo.GetGainSendCount(), uiSends);
    pOwner->CurrentVolume = 0.25f;
    stereo.Update();
    stereo.Update();
    EXPECT_EQ(stereo.GetGainSendCount(), uiSends + 1);
    ALfloat fGain = 0;
    alGetSourcef(stereo.GetSource(), AL_GAIN, &fGain);
    EXPECT_EQ(fGain, 0.25f);
    h3d.Stop();
    stereo.Stop();
}

TEST_F(OvAudioStreamTest, HandlesRefuseMissingFilesAndMoreThanTwoChannels)
{
    OvWriteTestFile("six.wav", OvMakeWav(OvToneWav(100, 6, 22050)));
    OvAudioHandleStereo six(Owner("six.wav", 0));
    EXPECT_FALSE(six.Open());
    OvAudioHandleStereo missing(Owner("nothing.wav", 0));
    EXPECT_FALSE(missing.Open());
    if (OvHaveOggTools())
    {
        ASSERT_TRUE(OvEncodeOgg("six.wav", "six6.ogg"));
        OvAudioHandleStereo ogg(Owner("six6.ogg", 0));
        EXPECT_FALSE(ogg.Open());
    }
}

TEST_F(OvAudioStreamTest, AHandleDestroyedAfterCloseLeavesItsNamesAlone)
{
    OvWriteTestFile("loop.wav", OvMakeWav(OvToneWav(2000, 1, 22050)));
    auto* pHandle = new OvAudioHandleStereo(Owner("loop.wav", 0));
    ASSERT_TRUE(pHandle->Open());
    m_pAudio->Close();
    EXPECT_FALSE(m_pAudio->IsOpen());
    EXPECT_NE(pHandle->GetSource(), 0u);
    delete pHandle;   // no context: nothing is sent to OpenAL
}

TEST_F(OvAudioStreamTest, TheListenerFollowsItsNodeOncePerFrame)
{
    auto* pCamera = new OvSgTransformNode;
    pCamera->AddRef();
    m_Held.push_back(pCamera);
    OvMatrix44& world = pCamera->GetWorldMatrix(FrameBufferIndex.load());
    world.SetRow(0, OvVector3(0, 0, -1));
    world.SetRow(1, OvVector3(0, 1, 0));
    world.SetRow(2, OvVector3(1, 0, 0));
    world.SetRow(3, OvVector3(3, 4, 5));
    m_Clock.m_uiFrameCount = 7;
    EXPECT_FALSE(m_pAudio->HasListenerNode());
    m_pAudio->SetListenerNode(pCamera);
    EXPECT_TRUE(m_pAudio->HasListenerNode());
    m_pAudio->PostUpdate();

    ALfloat afPosition[3] = {}, afOrientation[6] = {};
    alGetListenerfv(AL_POSITION, afPosition);
    alGetListenerfv(AL_ORIENTATION, afOrientation);
    EXPECT_EQ(V(afPosition), V(OvVector3(3, 4, 5)));
    EXPECT_EQ(V(afOrientation), V(OvVector3(1, 0, 0)));
    EXPECT_EQ(V(afOrientation + 3), V(OvVector3(0, 1, 0)));
    const float* pfActive = m_pAudio->GetActiveListenerPosition();
    EXPECT_EQ(V(pfActive), V(OvVector3(3, 4, 5)));
    EXPECT_EQ(pfActive[3], 0.0f);

    // A second update in the same frame changes nothing; the next frame's does.
    world.SetRow(3, OvVector3(8, 8, 8));
    m_pAudio->PostUpdate();
    alGetListenerfv(AL_POSITION, afPosition);
    EXPECT_EQ(afPosition[0], 3.0f);
    m_Clock.m_uiFrameCount = 8;
    m_pAudio->PostUpdate();
    alGetListenerfv(AL_POSITION, afPosition);
    EXPECT_EQ(afPosition[0], 8.0f);
    EXPECT_EQ(V(m_pAudio->GetListenerMatrix().GetTranslation()), V(OvVector3(8, 8, 8)));
    m_pAudio->SetListenerNode(nullptr);
}
