// The audio manager: the choice and loading of sound files, the category volumes
// driven through the tick, the pause rules of the tick, the audio thread, and the
// manager's lists, attributes, pool, queue hand-over and debug view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "audio/OvAudioFiles.h"
#include "audio/OvAudioListener.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvMenu.h"
#include "render/OvEntityStandIns.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvDiskPath.h"
#include "runtime/OvMacDiskFile.h"
#include "runtime/OvPackFileManager.h"
#include "runtime/OvPackedFile.h"
#include "runtime/OvThreadManager.h"
#include "script/OvScriptGameServices.h"

#include "OvAudioTestSupport.h"

namespace
{
// Adds to the shared audio fixture a node type that records its calls, plus one log per test. A
// test puts recording nodes on the manager's active list, runs a tick or the debug view, and
// compares the whole log, so the order of calls is checked as well as their presence.
class OvAudioManagerTest : public OvAudioTest
{
protected:
    // Closing must happen here rather than in the base destructor: m_Log is a member of this class
    // and is still alive while this body runs, so a recording node stopped during the close can
    // still write to it.
    ~OvAudioManagerTest() override { CloseAudio(); }

    // A recording instance: the tick's calls, in order, as "<name> <call>".
    class RecordingNode : public OvSgAudioNode
    {
    public:
        // The node keeps a reference to the fixture's log, not a copy, so it must not be called
        // after the fixture's members are gone. The name is set first because each entry starts
        // with it.
        RecordingNode(std::vector<std::string>& rLog, const char* pcName) : m_rLog(rLog) { SetName(pcName); }
        int Stop() override
        {
            // Logged before the base call, which still does the real stop; Pause and Resume below
            // replace the base behaviour instead.
            m_rLog.push_back(std::string(GetName()) + " Stop");
            return OvSgAudioNode::Stop();
        }
        int Pause() override
        {
            m_rLog.push_back(std::string(GetName()) + " Pause");
            // Only the flag changes and 1 is reported, so the node looks paused to the manager
            // without a real sound behind it.
            m_uiFlags |= OV_AUDIO_SG_PAUSED;
            return 1;
        }
        int Resume() override
        {
            m_rLog.push_back(std::string(GetName()) + " Resume");
            m_uiFlags &= ~OV_AUDIO_SG_PAUSED;
            return 1;
        }
        // The step is recorded and goes no further: fDelta is ignored and the base step does not
        // run, so a recording node never advances or ends by itself.
        void AudioStep(float fDelta) override { m_rLog.push_back(std::string(GetName()) + " Step"); }
        void DebugRender() override { m_rLog.push_back(std::string(GetName()) + " View"); }
        std::vector<std::string>& m_rLog;
    };

    // A listed, active recording node of a definition.
    RecordingNode* ActiveNode(OvDefAudioNode* pDef, const char* pcName)
    {
        auto* pNode = new RecordingNode(m_Log, pcName);
        pNode->AddRef();
        // The reference taken above is handed to m_Held, which keeps the node alive for the test
        // apart from the manager's own list.
        m_Held.push_back(pNode);
        pNode->SetDefinition(pDef);
        // The definition is set before the node is listed, since the tick's choices depend on it
        // (IgnorePause, for one). Later nodes come first in the list, so the logs expected below
        // run against the order of creation.
        m_pAudio->AddActiveNode(pNode);
        return pNode;
    }

    std::vector<std::string> m_Log;
};
}  // namespace

// --- Files --------------------------------------------------------------------------------------

TEST(OvAudioFilesTest, TheExtensionIsCutOnlyInTheLastPathPart)
{
    // Both separators count: the dot in "dir.v2" belongs to a folder and stays. Of several dots in
    // the last part only the final one cuts, so "a.b.ogg" gives "a.b", and a name that is nothing
    // but an extension becomes empty.
    const std::pair<const char*, const char*> cases[] = {
        {"snd/a.wav", "snd/a"},        {"snd\\a.b.ogg", "snd\\a.b"}, {"dir.v2/name", "dir.v2/name"},
        {"dir.v2\\name", "dir.v2\\name"}, {"name", "name"},           {".wav", ""},
    };
    for (const auto& [pcIn, pcOut] : cases)
        EXPECT_STREQ(OvCutAudioExtension(pcIn).GetCString(), pcOut) << pcIn;
}

// The disk cases come first, while the pack is not yet installed; afterwards the same name is
// served from the pack.
TEST_F(OvAudioManagerTest, TheOggBesideAWavIsChosenAndAPackEntryWinsOverTheDisk)
{
    OpenAudio();
    OvWriteTestFile("snd/both.wav", OvMakeWav(OvToneWav(100, 1, 22050)));
    OvWriteTestFile("snd/both.ogg", "ogg bytes");
    OvWriteTestFile("snd/wav.wav", OvMakeWav(OvToneWav(100, 1, 22050)));
    OvWriteTestFile("dir.v2/name.wav", OvMakeWav(OvToneWav(100, 1, 22050)));
    OvString chosen;
    EXPECT_EQ(OvChooseAudioFile("snd/both.wav", chosen), OvAudioFileKind::Ogg);
    EXPECT_STREQ(chosen.GetCString(), "snd/both.ogg");
    // The substitution works both ways: a request for the .ogg falls back to the .wav when only
    // that exists.
    EXPECT_EQ(OvChooseAudioFile("snd/wav.ogg", chosen), OvAudioFileKind::Wav);
    EXPECT_STREQ(chosen.GetCString(), "snd/wav.wav");
    // A request without an extension still finds the .wav, and the dot in the folder name is not
    // mistaken for one.
    EXPECT_EQ(OvChooseAudioFile("dir.v2/name", chosen), OvAudioFileKind::Wav);
    EXPECT_STREQ(chosen.GetCString(), "dir.v2/name.wav");
    EXPECT_EQ(OvChooseAudioFile("snd/none.wav", chosen), OvAudioFileKind::None);

    // A pack holding a stereo "snd/wav.wav" is read before the mono file on disk.
    const std::string packed = OvMakeWav(OvToneWav(50, 2, 11025));
    // The pack file is nothing but the wave's bytes; its directory is built by hand below from a
    // single entry with the name and the size.
    OvWriteTestFile("sounds.pak", packed);
    OvPackFileManager packs;
    // The installed pack manager is a global and the new one a local object, so the old pointer
    // must be put back before this test returns. The checks in between are EXPECTs, which carry on
    // after a failure and so still reach the line that restores it.
    OvNodeBase* pPrevious = OvPackFileManager::s_pInstance;
    OvPackFileManager::s_pInstance = &packs;
    const OvPackEntrySource entry{"snd/wav.wav", uint32_t(packed.size()), 0};
    packs.AddPack(new OvOpenPack(OvString("sounds.pak"), OpenDiskFile("sounds.pak", "r"),
                                 OvBuildPackDirectory(&entry, 1)));
    OvDefAudioNode* pDef = Sound("snd/wav.wav");
    // Two channels at 11025 can only come from the pack, as the file on disk has one channel at
    // 22050.
    EXPECT_EQ(pDef->GetChannels(), 2u);
    EXPECT_EQ(pDef->Pitch, 11025.0f);
    OvPackFileManager::s_pInstance = pPrevious;
    packs.Close();
}

TEST_F(OvAudioManagerTest, LoadingMeasuresTheSoundAndReadsItUnlessStreamed)
{
    OpenAudio();
    // 441 frames of two 16-bit channels take 4 bytes each, 1764 in all, and at 44100 frames per
    // second last 0.01 s; the checks below follow from these numbers.
    const OvTestWav stereo = OvToneWav(441, 2, 44100);
    OvWriteTestFile("stereo.wav", OvMakeWav(stereo));
    OvDefAudioNode* pLoaded = Sound("stereo.wav");
    EXPECT_EQ(pLoaded->GetChannels(), 2u);
    EXPECT_EQ(pLoaded->Size, 441u * 4u);
    EXPECT_FLOAT_EQ(pLoaded->Duration, 0.01f);
    EXPECT_EQ(pLoaded->Pitch, 44100.0f);
    ASSERT_NE(pLoaded->m_pData, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pLoaded->m_pData), pLoaded->Size), stereo.m_Pcm);

    // A streamed sound is still measured, so its size is known, but no sample buffer is allocated
    // for it.
    OvDefAudioNode* pStreamed = Sound("stereo.wav", OV_AUDIO_DEF_STREAMING);
    EXPECT_EQ(pStreamed->Size, 441u * 4u);
    EXPECT_EQ(pStreamed->m_pData, nullptr);

    // No byte rate: Duration -1.
    std::string noRate = OvMakeWav(OvToneWav(10));
    // In a plain PCM wave header the four bytes at offset 28 are the byte rate. With a rate of 0
    // no length can be worked out from the size, so the duration takes the marker value -1.
    std::memset(&noRate[28], 0, 4);
    OvWriteTestFile("norate.wav", noRate);
    EXPECT_EQ(Sound("norate.wav")->Duration, -1.0f);

    // Neither file: 0, and the earlier values stay.
    pLoaded->AudioFilename = "missing.wav";
    EXPECT_EQ(m_pAudio->LoadAudioData(pLoaded), 0);
    // This file exists but ends after its four-byte tag, so the load fails while reading the
    // header rather than while looking for the file.
    OvWriteTestFile("broken.wav", "RIFF");
    pLoaded->AudioFilename = "broken.wav";
    EXPECT_EQ(m_pAudio->LoadAudioData(pLoaded), 0);
    // These are still the values of stereo.wav: neither failed load may leave the definition half
    // updated.
    EXPECT_EQ(pLoaded->GetChannels(), 2u);
    EXPECT_EQ(pLoaded->Size, 441u * 4u);
    EXPECT_FLOAT_EQ(pLoaded->Duration, 0.01f);
    EXPECT_EQ(pLoaded->Pitch, 44100.0f);
}

TEST_F(OvAudioManagerTest, ASoundLoadedAgainLargerGrowsItsBuffer)
{
    OpenAudio();
    OvWriteTestFile("grow.wav", OvMakeWav(OvToneWav(10)));
    OvDefAudioNode* pDef = Sound("grow.wav");
    // Ten mono 16-bit samples are 20 bytes, and the first buffer is exactly that big.
    EXPECT_EQ(pDef->m_uiDataSize, 20u);
    const OvTestWav larger = OvToneWav(5000);
    // The same name now holds 5000 samples, 10000 bytes. Writing them into the old 20-byte buffer
    // would overrun it, so the load has to provide a larger one.
    OvWriteTestFile("grow.wav", OvMakeWav(larger));
    ASSERT_EQ(m_pAudio->LoadAudioData(pDef), 1);
    EXPECT_EQ(pDef->Size, 10000u);
    // m_uiDataSize is the room in the buffer and Size the bytes in use, so the room may exceed the
    // size but never fall below it.
    EXPECT_GE(pDef->m_uiDataSize, pDef->Size);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pDef->m_pData), pDef->Size), larger.m_Pcm);
}

// --- Category volumes ----------------------------------------------------------------------------

TEST_F(OvAudioManagerTest, CategoryGainsCombineTheUserVolumesMasterAndFinalVolume)
{
    OvAudioManager& audio = OpenAudio();
    for (uint32_t c = 0; c < OV_AUDIO_CATEGORY_COUNT; ++c)
        EXPECT_FLOAT_EQ(audio.GetCategoryGain(c), 0.49f) << c;   // Open's four 0.7s
    // The starting 0.49 is 0.7 * 0.7, a user volume times the master. With user volumes 1 to 3 at
    // full, only the master's 0.7 is left.
    for (uint32_t u = 1; u <= 3; ++u)
        audio.SetUserVolume(u, 1.0f);
    for (uint32_t c = 0; c < OV_AUDIO_CATEGORY_COUNT; ++c)
        EXPECT_FLOAT_EQ(audio.GetCategoryGain(c), 0.7f) << c;

    // The scale reaches category 2 (0.7 * 0.5 = 0.35) but not category 3, which is the speech
    // category. The gains are read after a tick.
    audio.SetNonSpeechScale(0.5f);
    audio.AudioTick(0.016f);
    EXPECT_FLOAT_EQ(audio.GetCategoryGain(3), 0.7f);
    EXPECT_FLOAT_EQ(audio.GetCategoryGain(2), 0.35f);
    // Back to 1 and ticked once more, so the mute checks that follow start from unscaled volumes.
    audio.SetNonSpeechScale(1.0f);
    audio.AudioTick(0.016f);

    // The two calls differ in the mute value: 2 leaves its category at full volume, while 1
    // silences it.
    audio.SetCategoryMuted(2, 2);
    audio.SetCategoryMuted(4, 1);
    EXPECT_FLOAT_EQ(audio.GetCategoryVolume(2), 1.0f);
    EXPECT_FLOAT_EQ(audio.GetCategoryVolume(4), 0.0f);
    EXPECT_FLOAT_EQ(audio.GetCategoryGain(4), 0.0f);

    // There are sixteen categories, 0 to 15, so USER8 is the last. The lookup is case-sensitive,
    // and an unknown or null name gives -1.
    EXPECT_EQ(audio.GetCategoryIndex("USER8"), 15);
    EXPECT_EQ(audio.GetCategoryIndex("SPEECH"), 3);
    EXPECT_EQ(audio.GetCategoryIndex("speech"), -1);
    EXPECT_EQ(audio.GetCategoryIndex(nullptr), -1);

    // Out-of-range categories read as "DEFAULT" and are ignored by setters.
    audio.SetCategoryMuted(0, 1);
    // Category 0 has just been muted, so a gain of 0 for category 16 shows that the read fell back
    // to category 0.
    EXPECT_FLOAT_EQ(audio.GetCategoryGain(16), 0.0f);
    EXPECT_STREQ(audio.GetCategoryName(400), "DEFAULT");
    audio.SetCategoryTargetVolume(99, 0.1f);
    // Valid user volume indices end at 3: index 4 here and index 9 below must both be dropped
    // without writing past the table.
    audio.SetUserVolume(4, 0.1f);
    audio.SetCategoryUserVolumeIndex(99, 1);
    audio.SetCategoryUserVolumeIndex(1, 9);
    // Category 1 still reads a full user volume, so neither the stray 0.1 nor the bad index took
    // hold.
    EXPECT_FLOAT_EQ(audio.GetCategoryUserVolume(1), 1.0f);
    for (float fTarget : audio.m_afTargetVolume)
        EXPECT_EQ(fTarget, 1.0f);
}

TEST_F(OvAudioManagerTest, VolumesDriftThirtyPercentPerTickAndFadesFollowTheirRules)
{
    OvAudioManager& audio = OpenAudio();
    // A tweaked volume drifts back: 30 % of the gap per tick, whatever the delta.
    audio.m_afCurrentVolume[2] = 0.0f;
    audio.AudioTick(5.0f);
    // The gap to the target 1 is first 1.0, which adds 0.3, then 0.7, which adds 0.21 and gives
    // 0.51. Deltas as far apart as 5 s and 0 s make no difference to the share.
    EXPECT_NEAR(audio.m_afCurrentVolume[2], 0.3f, 1e-6f);
    audio.AudioTick(0.0f);
    EXPECT_NEAR(audio.m_afCurrentVolume[2], 0.51f, 1e-6f);

    // One row of the table: m_Do runs first, then one tick of m_fDelta, then both levels are
    // compared. Rows build on each other, so moving or removing one changes what the later ones
    // should expect.
    struct Step
    {
        const char* m_pcWhat;
        std::function<void()> m_Do;
        float m_fDelta;
        float m_fMasked;    // category 1, in the mask
        float m_fOutside;   // category 0, outside it (drifts towards 1)
    };
    audio.SilenceAllCategories();
    // A level between silence and the target shows interference either way: a fade would move it
    // to another value, and a single drift would lift it to 0.44.
    audio.m_afCurrentVolume[0] = 0.2f;
    // Bit n of the mask stands for category n. In the calls below the first argument is the
    // direction (1 in, 0 out), followed by the duration, the hold flag and the mask.
    const uint32_t uiMask = 1u << 1;
    // Category 0 lies outside the mask: no fade touches it, and it drifts only while
    // no fade runs (never here).
    const Step steps[] = {
        {"duration 0 fades in fully", [&] { audio.FadeCategories(1, 0.0f, 0, uiMask); }, 0.1f, 1.0f, 0.2f},
        {"the fade ends", [] {}, 0.1f, 1.0f, 0.2f},
        {"fade out over 1 s", [&] { audio.FadeCategories(0, 1.0f, 1, uiMask); }, 0.25f, 0.75f, 0.2f},
        {"same direction keeps the time", [&] { audio.FadeCategories(0, 9.0f, 1, uiMask); }, 0.25f, 0.5f, 0.2f},
        {"reversed: from the level reached", [&] { audio.FadeCategories(1, 2.0f, 1, uiMask); }, 0.5f, 0.75f,
         0.2f},
        {"to the end", [] {}, 1.0f, 1.0f, 0.2f},
        {"held: stays", [&] { audio.m_afCurrentVolume[1] = 0.9f; }, 1.0f, 0.9f, 0.2f},
        {"reversed, duration 0, held", [&] { audio.FadeCategories(0, 0.0f, 1, uiMask); }, 0.1f, 0.0f, 0.2f},
        {"held in silence", [] {}, 0.1f, 0.0f, 0.2f},
    };
    // Traced for category 1: fading out over 1 s, 0.25 s leaves 0.75 and another 0.25 s leaves
    // 0.5, the new duration of 9 being ignored. Reversed with 2 s, 0.5 s adds a quarter for 0.75,
    // and the next second would pass 1 and stops there. A held fade that has finished no longer
    // writes the volume, so the 0.9 set by hand stays.
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.m_pcWhat);
        s.m_Do();
        audio.AudioTick(s.m_fDelta);
        EXPECT_NEAR(audio.m_afCurrentVolume[1], s.m_fMasked, 1e-4f);
        EXPECT_NEAR(audio.m_afCurrentVolume[0], s.m_fOutside, 1e-4f);
    }
}

TEST_F(OvAudioManagerTest, AFadeOutWithHoldKeepsSilenceAndWithoutHoldTheVolumesReturn)
{
    OvAudioManager& audio = OpenAudio();
    // Clears the active flag so that the call below begins a fade of its own instead of continuing
    // or reversing one already under way.
    audio.m_bFadeActive = 0;
    audio.FadeCategories(0, 0.0f, 1, 0xFFFFu);
    // A duration of 0 reaches silence on the next tick (the fade "restarts" at elapsed 0).
    for (int i = 0; i < 5; ++i)
        audio.AudioTick(0.016f);
    // Five ticks, because without the hold the drift would have lifted the level off 0 soon after
    // the fade ended.
    EXPECT_EQ(audio.m_afCurrentVolume[5], 0.0f);
    EXPECT_EQ(audio.GetCategoryVolume(5), 0.0f);

    // Two ticks are needed once the hold is dropped: the tick that ends the fade does not drift
    // yet, and the next closes 30 % of the gap from 0 to 1.
    audio.m_bFadeHold = 0;
    audio.AudioTick(0.016f);   // the fade ends
    audio.AudioTick(0.016f);
    EXPECT_NEAR(audio.m_afCurrentVolume[5], 0.3f, 1e-6f);
}

// --- The tick's pause rules and the audio thread ---------------------------------------------------

TEST_F(OvAudioManagerTest, WhilePausedOnlyIgnorePauseSoundsStepAndTheFirstUnpausedTickResumes)
{
    OvAudioManager& audio = OpenAudio();
    OvDefAudioNode* pKeeps = Sound("none.wav");
    // The exemption from pausing sits on the definition, so it applies to the instance "ui" made
    // from it.
    pKeeps->IgnorePause = 1;
    OvDefAudioNode* pStops = Sound("none.wav");
    RecordingNode* pHeld = ActiveNode(pStops, "held");
    ActiveNode(pStops, "normal");
    ActiveNode(pKeeps, "ui");
    // Cleared on this one instance: it is paused along with the others but is not resumed when the
    // game's pause ends.
    pHeld->m_uiResumeAfterPause = 0;

    m_Clock.m_bPaused = 1;
    audio.AudioTick(0.016f);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"ui Step", "normal Pause", "held Pause"}));
    m_Log.clear();
    audio.AudioTick(0.016f);   // already paused: paused again, the game's pause holds
    EXPECT_EQ(m_Log, (std::vector<std::string>{"ui Step", "normal Pause", "held Pause"}));

    // A single step counts as running; so the pause ends for the tick.
    m_Log.clear();
    // The clock's paused flag is still set here; the waiting step frame alone makes this tick
    // count as running.
    m_Clock.m_iStepFrames = 1;
    audio.AudioTick(0.016f);
    // "held" is missing because it was neither resumed nor, being still paused, stepped. "normal"
    // is resumed first and then stepped in the same tick.
    EXPECT_EQ(m_Log, (std::vector<std::string>{"ui Step", "normal Resume", "normal Step"}));

    // A pending pause request pauses as the clock's pause does.
    m_Log.clear();
    m_Clock.m_bPaused = 0;
    m_Clock.m_bPauseRequest = 1;
    audio.AudioTick(0.016f);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"ui Step", "normal Pause", "held Pause"}));
    m_Clock.m_bPauseRequest = 0;
}

TEST_F(OvAudioManagerTest, TheAudioDeltaKeepsItsLastValueWhilePausedAndSkipsThePauseAfterIt)
{
    OvAudioManager& audio = OpenAudio();
    audio.UpdateAudioClock(1.0f);
    EXPECT_EQ(audio.m_fAudioDelta, 0.0f);   // no earlier time yet
    audio.UpdateAudioClock(1.5f);
    EXPECT_FLOAT_EQ(audio.m_fAudioDelta, 0.5f);
    m_Clock.m_bPaused = 1;
    // The delta is frozen while paused, but the time is still noted on each call. That is why 9.25
    // below is measured from 9.0 and gives 0.25, where measuring from 1.5 would give a jump of
    // 7.75 s.
    audio.UpdateAudioClock(3.0f);
    EXPECT_FLOAT_EQ(audio.m_fAudioDelta, 0.5f);
    audio.UpdateAudioClock(9.0f);
    EXPECT_FLOAT_EQ(audio.m_fAudioDelta, 0.5f);
    m_Clock.m_bPaused = 0;
    audio.UpdateAudioClock(9.25f);
    EXPECT_FLOAT_EQ(audio.m_fAudioDelta, 0.25f);   // from the last paused tick
}

TEST_F(OvAudioManagerTest, TheAudioThreadRunsUnderItsNameUntilDeleteRuntimeData)
{
    OvThreadManager threads;
    // The manager finds the thread manager through the application's slot, so it must be filled
    // before the open. The object is local, and the slot is emptied again at the end of the test.
    m_App.m_apCachedManagers[OvCached_Thread] = &threads;
    OvAudioManager& audio = OpenAudio(true);
    EXPECT_TRUE(audio.m_Thread.IsStarted());
    EXPECT_STREQ(audio.m_Thread.GetName(), "W: 0: Audio");

    // "-NoAudio": the master volume is 0 and everything else runs.
    static_cast<OvMasterVolumeInterface&>(audio).SetMasterVolume(0.0f);
    EXPECT_EQ(audio.GetMasterVolume(), 0.0f);
    EXPECT_EQ(audio.GetCategoryGain(2), 0.0f);
    // From 1.0 towards 0.5 the level passes 0.85, 0.745, 0.6715 and 0.62 and reaches about 0.584
    // on the fifth tick, the first below 0.6. The test never ticks by hand, so only the audio
    // thread can bring it there. The loop gives up after about 2.5 s.
    audio.SetCategoryTargetVolume(2, 0.5f);
    for (int i = 0; i < 500 && audio.LoadVolume(audio.m_afCurrentVolume[2]) > 0.6f; ++i)
        OvThreadSleepMilliseconds(5);
    // The audio thread writes this value while the test reads it, so it is fetched through
    // LoadVolume instead of directly.
    EXPECT_LT(audio.LoadVolume(audio.m_afCurrentVolume[2]), 0.6f);   // the thread ticks

    // 2000 samples at 22050 last only about 0.09 s; looping keeps the sound active, so the
    // shutdown has a live instance to clear away.
    OvWriteTestFile("loop.wav", OvMakeWav(OvToneWav(2000, 1, 22050)));
    OvSgAudioNode* pNode = audio.PlayAudioNode(Sound("loop.wav", OV_AUDIO_DEF_PLAY_LOOPED), OvVector3());
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(audio.GetActiveCount(), 1u);
    // One call has to end the thread, take it off the thread manager, empty the active list and
    // drop the listener; the checks below take these in turn.
    audio.DeleteRuntimeData();
    EXPECT_FALSE(audio.m_Thread.IsStarted());
    EXPECT_TRUE(audio.m_Thread.HasExited());
    EXPECT_EQ(threads.GetThreadCount(), 0u);
    EXPECT_EQ(audio.GetActiveCount(), 0u);
    EXPECT_EQ(audio.GetListener(), nullptr);
    m_App.m_apCachedManagers[OvCached_Thread] = nullptr;
}

TEST_F(OvAudioManagerTest, WithoutADeviceTheManagerSaysSoOnceAndStaysDisabledAndSilent)
{
    // In this style the child process runs the test binary afresh instead of carrying on from a
    // bare fork, so no library state from earlier tests is inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    OvWriteTestFile("tone.wav", OvMakeWav(OvToneWav(2000, 1, 22050)));
    // Check results inside the child do not reach the parent, so the conditions are folded into
    // the exit code: 0 only if Open still returned 1, the manager stayed disabled without thread
    // or script service, and the played sound stayed silent. The last argument is matched against
    // the child's error output.
    EXPECT_EXIT(
        {
            // A fresh process: OpenAL reads its driver list at its first call.
            setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
            OvAudioManager audio;
            audio.m_uiExtFlags |= Bnf_Static;
            const int iOpened = audio.Open();
            const bool bQuiet = !(audio.m_uiBaseFlags & Bnf_Enabled) && !audio.m_Thread.IsStarted() &&
                                !audio.IsOpen() && !OvGetScriptGameServices().m_pAudio;
            OvDefAudioNode* pDef = audio.CreateAudioDefinition();
            pDef->AudioFilename = "tone.wav";
            audio.LoadAudioData(pDef);
            OvSgAudioNode* pNode = audio.PlayAudioNode(pDef, OvVector3());
            const bool bSilent = (!pNode || !pNode->IsPlaying()) && audio.GetActiveCount() == 0;
            audio.Update();
            audio.DeleteRuntimeData();
            audio.Close();
            std::exit(iOpened == 1 && bQuiet && bSilent ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "OvAudioManager: no audio device could be opened; sound is off");
}

// --- The manager --------------------------------------------------------------------------------------

TEST_F(OvAudioManagerTest, OpenJoinsTheFrameListsAndTheDeclarationsAreUnsaved)
{
    OvAudioManager& audio = OpenAudio();
    EXPECT_EQ(m_App.m_PostUpdateList.Get(0), &audio);
    EXPECT_EQ(m_App.m_UpdateList.Get(0), &audio);
    EXPECT_EQ(audio.m_iPriority, -900);
    EXPECT_STREQ(audio.GetName(), "OvAudioManager");
    EXPECT_EQ(OvAudioManager::s_Rtti.GetClassId(), OvMakeClassId("OAUM"));
    EXPECT_EQ(OvAudioManagerBase::s_Rtti.GetClassId(), OvMakeClassId("OAUB"));

    OvAttribute root;
    OvMenu menu;
    audio.DeclareAttributes(&root, &menu);
    const char* const apcNames[] = {"Test Volumes ( Not Saved )", "MasterVolume", "m_bDSoundLocDeferOn",
                                    "m_bDSoundLocForceSoftwareOn", "DEFAULT", "MUSICQUEUE", "USER8"};
    for (const char* pcName : apcNames)
    {
        OvAttribute* pAttribute = root.FindChild(pcName);
        ASSERT_NE(pAttribute, nullptr) << pcName;
        // Group headers carry no value of their own, so only the other kinds are asked for the
        // not-saved bit.
        if (pAttribute->m_Type.m_uiKind != ATTR_KIND_GROUP_HEADER)
        {
            EXPECT_TRUE(pAttribute->m_Type.m_uiKind & ATTR_NOT_SAVED) << pcName;
        }
    }
    // Four entries ahead of the categories (the group header, the master volume and the two
    // m_bDSound switches), then one for each of the sixteen categories.
    EXPECT_EQ(root.GetChildCount(), 4 + 16);
    ASSERT_EQ(menu.GetRoot()->GetChildCount(), 1);
    OvMenuEntry* pAudioMenu = menu.GetRoot()->GetChild(0);
    EXPECT_STREQ(pAudioMenu->m_Label.GetCString(), "Audio Menu");
    ASSERT_EQ(pAudioMenu->GetChildCount(), 2);
    EXPECT_STREQ(pAudioMenu->GetChild(0)->m_Label.GetCString(), "Add Director Node");
    EXPECT_STREQ(pAudioMenu->GetChild(1)->m_Label.GetCString(), "Add Audio Node");
    EXPECT_STREQ(OvAudioManager::s_Rtti.m_pcIcon, "Icons/OvAudioNode.bmp");
    EXPECT_STREQ(OvAudioManager::s_Rtti.m_pcCategory, "Audio");
}

TEST_F(OvAudioManagerTest, PlayAudioNodeReusesIdleUnparentedInstancesOnly)
{
    OvAudioManager& audio = OpenAudio();
    // 200000 samples at 44100 last about 4.5 s, long enough to be still playing at each check; a
    // short sound could end early and have its instance reused where a second one is expected.
    OvWriteTestFile("beep.wav", OvMakeWav(OvToneWav(200000, 1, 44100)));
    OvDefAudioNode* pDef = Sound("beep.wav");
    EXPECT_STREQ(pDef->GetName(), "AudioDef0");
    EXPECT_STREQ(Sound("beep.wav")->GetName(), "AudioDef1");
    EXPECT_EQ(pDef->m_uiId, OV_DEFAULT_CLASS_ID);

    OvSgAudioNode* pFirst = audio.PlayAudioNode(pDef, OvVector3(1, 2, 3));
    ASSERT_NE(pFirst, nullptr);
    // Ids are given out at the first play, not at creation: the definition still had the default
    // id above, and now it and its instance share 1 while the counter moves on to 2.
    EXPECT_EQ(pDef->m_uiId, 1u);
    EXPECT_EQ(pFirst->m_uiId, 1u);
    EXPECT_EQ(audio.m_uiIdCounter, 2u);
    EXPECT_EQ(audio.m_PlayPool.size(), 1u);
    EXPECT_TRUE(pFirst->IsPlaying());
    EXPECT_TRUE(audio.IsInActiveList(pFirst));
    // The position must be in both frame buffers, or the sound would sit at the origin whenever
    // the other buffer is the current one.
    EXPECT_EQ(pFirst->GetWorldMatrix(FrameBufferIndex.load()).GetTranslation().y, 2.0f);
    EXPECT_EQ(pFirst->GetWorldMatrix(OtherFrameBufferIndex.load()).GetTranslation().z, 3.0f);

    // Playing: a second instance. Stopped: reused.
    OvSgAudioNode* pSecond = audio.PlayAudioNode(pDef, OvVector3());
    EXPECT_NE(pSecond, pFirst);
    pFirst->Stop();
    // The stopped first instance is taken again although the second is still playing, and the pool
    // stays at two.
    EXPECT_EQ(audio.PlayAudioNode(pDef, OvVector3()), pFirst);
    EXPECT_EQ(audio.m_PlayPool.size(), 2u);

    // An instance under a parent is never reused.
    OvDefAudioNode* pOther = Sound("beep.wav");
    auto* pParent = new OvSgTransformNode;
    pParent->AddRef();
    m_Held.push_back(pParent);
    OvSgNode* pHung = pOther->CreateInstance(0, nullptr, pParent, 1);
    // CreateInstance already returns a reference for the caller, so it goes into m_Held without
    // the AddRef that the plain new above needs.
    m_Held.push_back(pHung);
    pHung->SetId(5);
    // pOther is the third definition made and so is named "AudioDef2"; the lookup by name ignores
    // case.
    OvSgAudioNode* pPlayed = audio.PlayAudioNodeByName("audiodef2", OvVector3());
    EXPECT_NE(pPlayed, nullptr);
    EXPECT_NE(pPlayed, pHung);
    // The instance under the parent and the one just made for the play: the first is idle, but
    // moving it would disturb the tree it belongs to.
    EXPECT_EQ(pOther->GetInstanceCount(), 2u);
    EXPECT_EQ(audio.PlayAudioNodeByName("nothing", OvVector3()), nullptr);
    EXPECT_EQ(audio.PlayAudioNode(nullptr, OvVector3()), nullptr);

    audio.ReleasePlayInstances();
    EXPECT_TRUE(audio.m_PlayPool.empty());
    EXPECT_EQ(audio.GetActiveCount(), 0u);
    // Takes the child out of the tree before the held references are released, since parent and
    // child are tied to each other until then.
    pParent->RemoveFromTree(1, 0);
}

TEST_F(OvAudioManagerTest, QueuedNodesWaitForTheQueueAndModeFourQueuesNothing)
{
    OvAudioManager& audio = OpenAudio();
    OvWriteTestFile("music.wav", OvMakeWav(OvToneWav(200000, 1, 44100)));
    OvDefAudioNode* pDef = Sound("music.wav");
    EXPECT_EQ(audio.GetMusicNode(), nullptr);
    OvSgAudioNode* pFirst = audio.QueueAudioNode(pDef, OvVector3(), 0, 3, 2.0f, 2.0f, -1.0f);
    OvSgAudioNode* pSecond = audio.QueueAudioNode(Sound("music.wav"), OvVector3(), 0, 3, 2.0f, 2.0f, -1.0f);
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_FALSE(pFirst->IsPlaying());
    // With several items queued the newest counts as the music node, even though none has started.
    EXPECT_EQ(audio.GetMusicNode(), pSecond);
    // Queued with a fade-in of 2 s, the node starts from volume 0.
    EXPECT_EQ(pFirst->VolumeMul, 0.0f);
    audio.Update();   // the first item starts ...
    audio.Update();   // ... and is triggered
    EXPECT_TRUE(pFirst->IsPlaying());
    EXPECT_FALSE(pSecond->IsPlaying());

    // Mode 4: everything fades out or stops, and nothing is queued.
    EXPECT_EQ(audio.QueueAudioNode(pDef, OvVector3(), 0, 4, 0.0f, 0.5f, 0.0f), nullptr);
    audio.Update();   // the waiting item stops and goes
    // The item that never started goes at once, while the playing one stays as the music node for
    // its 0.5 s fade-out, which the loop below runs to its end.
    EXPECT_EQ(audio.GetMusicNode(), pFirst);
    for (int i = 0; i < 40; ++i)
        audio.Update();
    EXPECT_EQ(audio.GetMusicNode(), nullptr);
    EXPECT_FALSE(pFirst->IsPlaying());
    EXPECT_EQ(audio.QueueAudioNode(nullptr, OvVector3(), 0, 1, 0.0f, 0.5f, 0.0f), nullptr);
}

TEST_F(OvAudioManagerTest, UnvisitedParentedSoundsStopAtTheNextUpdate)
{
    OvAudioManager& audio = OpenAudio();
    OvWriteTestFile("hum.wav", OvMakeWav(OvToneWav(200000, 1, 44100)));
    OvDefAudioNode* pDef = Sound("hum.wav");
    auto* pParent = new OvSgTransformNode;
    pParent->AddRef();
    m_Held.push_back(pParent);
    auto* pVisited = static_cast<OvSgAudioNode*>(pDef->CreateInstance(0, nullptr, pParent, 1));
    auto* pUnvisited = static_cast<OvSgAudioNode*>(pDef->CreateInstance(0, nullptr, pParent, 1));
    auto* pFree = static_cast<OvSgAudioNode*>(pDef->CreateInstance(0, nullptr, nullptr, 1));
    for (OvSgAudioNode* p : {pVisited, pUnvisited, pFree})
    {
        m_Held.push_back(p);
        p->Trigger(nullptr);
        ASSERT_TRUE(p->IsPlaying());
    }
    audio.Update();   // the stamps (0) match the count (0): nothing stops
    EXPECT_TRUE(pUnvisited->IsPlaying());
    // The manager's count is 1 after its first update, and this call stamps the node with it. In
    // the next update that stamp matches, while pUnvisited still carries 0 and is stopped. pFree
    // has no parent to be visited through, so the rule does not apply to it.
    pVisited->Update();   // the scene reached it after the manager's update
    audio.Update();
    EXPECT_TRUE(pVisited->IsPlaying());
    EXPECT_FALSE(pUnvisited->IsPlaying());
    EXPECT_TRUE(pFree->IsPlaying());
    EXPECT_EQ(audio.GetUpdateCount(), 2u);
    audio.Reset(nullptr);
    EXPECT_EQ(audio.GetUpdateCount(), 0u);
    pParent->RemoveFromTree(1, 0);
}

TEST_F(OvAudioManagerTest, TheDebugViewListsCategoriesAndActiveSounds)
{
    OvAudioManager& audio = OpenAudio();
    OvDefAudioNode* pDef = Sound("none.wav");
    pDef->Category = 2;
    pDef->Size = 100;
    ActiveNode(pDef, "Shot")->CurrentVolume = 0.25f;
    audio.SetCategoryMuted(5, 1);
    // The text recorder is shared by the whole program, so it is emptied before and after and
    // records only during this one render.
    OvDebugTextStandIn& rText = OvGetDebugTextStandIn();
    rText.m_Entries.clear();
    rText.m_bRecording = true;
    audio.DebugRender();
    rText.m_bRecording = false;

    auto find = [&](float x, float y) -> std::string {
        for (const OvDebugTextEntry& e : rText.m_Entries)
            if (e.m_fX == x && e.m_fY == y)
                return e.m_Text;
        return "<none>";
    };
    EXPECT_EQ(find(220, 80), "Volum Targt Final");
    // Category rows start at y 100 and are 20 apart: category 2 is at 140, and the muted category
    // 5 at 200.
    EXPECT_EQ(find(100, 140), "SFX");
    EXPECT_EQ(find(160, 200), "1");
    EXPECT_EQ(find(220, 100), "1.000 1.000 1.000");
    EXPECT_EQ(find(700, 100), "<>");
    EXPECT_EQ(find(10, 500), "Cat:MASTER");
    EXPECT_EQ(find(150, 500), "Vol:1.00");
    // Active sounds are listed from y 530 in steps of 15, so with a single sound the line at 545
    // stays empty.
    EXPECT_EQ(find(100, 530),
              " Cat[2]:1.00 CurrPitch:0.00 (Mul:1.00) Vol:0.25, Percent:0.00 Name:Shot  ");
    EXPECT_EQ(find(100, 545), "<none>");
    rText.m_Entries.clear();
}

TEST_F(OvAudioManagerTest, InModeOneTheDebugViewLetsEveryActiveInstanceDrawItsOwnView)
{
    OvAudioManager& audio = OpenAudio();
    OvDefAudioNode* pDef = Sound("none.wav");
    ActiveNode(pDef, "a");
    ActiveNode(pDef, "b");
    audio.SetCategoryMuted(0, 1);   // muted instances are not listed, but still draw their view
    // The mode is compared as a number, not as a truth value: 2 is also non-zero but must not draw
    // the views.
    const struct
    {
        int32_t iMode;
        std::vector<std::string> expected;
    } cases[] = {{0, {}}, {2, {}}, {1, {"b View", "a View"}}};   // the list runs newest first
    for (const auto& c : cases)
    {
        m_Log.clear();
        m_App.m_bAlternateMode = c.iMode;
        audio.DebugRender();
        EXPECT_EQ(m_Log, c.expected) << "mode " << c.iMode;
    }
    m_App.m_bAlternateMode = 0;
}

// --- Neighbours -------------------------------------------------------------------------------------

namespace
{
// Stands for hooks installed before the audio manager. It logs what reaches it, which tells apart
// the calls that are passed on and those that are taken.
class HookLog : public OvFrameNeighbourHooks
{
public:
    void SetListenerCamera(OvNodeBase* pCamera) override { m_Calls.push_back("listener"); }
    void OverlayRender() override { m_Calls.push_back("overlay"); }
    std::vector<std::string> m_Calls;
};

class WindowManagerDouble : public OvWindowManagerBase
{
public:
    WindowManagerDouble() { m_uiExtFlags |= Bnf_Static; }
};
}  // namespace

TEST_F(OvAudioManagerTest, WhileOpenTheManagerTakesTheListenerHookAndServesScripts)
{
    WindowManagerDouble windows;
    HookLog earlier;
    // The earlier hooks and the window slot must be in place before the open, because that is when
    // the manager puts itself in front of them.
    windows.SetNeighbours(&earlier);
    m_App.m_apCachedManagers[OvCached_Window] = &windows;
    OvAudioManager& audio = OpenAudio();
    EXPECT_NE(OvGetScriptGameServices().m_pAudio, nullptr);

    auto* pCamera = new OvSgTransformNode;
    pCamera->AddRef();
    m_Held.push_back(pCamera);
    windows.GetNeighbours().SetListenerCamera(pCamera);
    windows.GetNeighbours().OverlayRender();
    EXPECT_EQ(audio.GetListener()->m_pFollowedNode, pCamera);
    // Only the overlay call came through: the listener call ended at the audio manager, and what
    // it does not handle goes on to the earlier hooks.
    EXPECT_EQ(earlier.m_Calls, (std::vector<std::string>{"overlay"}));

    // "PlayMusic" reaches the queue; "StopMusic" its fade-out.
    OvWriteTestFile("theme.wav", OvMakeWav(OvToneWav(1000)));
    OvDefAudioNode* pTheme = Sound("theme.wav", OV_AUDIO_DEF_PLAY_LOOPED);
    OvScriptAudio* pScriptAudio = OvGetScriptGameServices().m_pAudio;
    EXPECT_EQ(pScriptAudio->GetAudioFlags(pTheme), pTheme->m_uiFlags);
    EXPECT_EQ(OV_AUDIO_FLAG_PLAY_LOOPED, OV_AUDIO_DEF_PLAY_LOOPED);
    EXPECT_FLOAT_EQ(pScriptAudio->GetAudioDuration(pTheme), pTheme->Duration);
    // Scripts get 1 for success instead of the node, so the queued item is checked through the
    // manager itself.
    EXPECT_EQ(pScriptAudio->QueueAudioNode(pTheme, OvVector3(), 0, 3, 2.0f, 2.0f, -1.0f), 1);
    EXPECT_NE(audio.GetMusicNode(), nullptr);
    pScriptAudio->FadeOutQueue(0, 1, 0.5f);
    // A single update is enough: no update ran since the item was queued, so it is still waiting
    // and is dropped without a fade.
    audio.Update();
    EXPECT_EQ(audio.GetMusicNode(), nullptr);

    audio.Close();
    EXPECT_EQ(OvGetScriptGameServices().m_pAudio, nullptr);
    // Closing puts the earlier hooks back. Otherwise the window manager would go on calling into a
    // closed audio manager.
    EXPECT_EQ(&windows.GetNeighbours(), &earlier);
    audio.DeleteRuntimeData();
    // The window manager is a local object, so its slot must not keep pointing to it after the
    // test.
    m_App.m_apCachedManagers[OvCached_Window] = nullptr;
}
