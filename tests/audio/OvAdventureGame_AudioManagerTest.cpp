// The game's sound bank: its load states, the job run on another thread that
// creates no node, the 77 sounds built from the table (checked against rows of the
// table as the game's data gives them), and playing, adjusting and stopping by slot.
#include <gtest/gtest.h>

#include <thread>

#include "audio/OvAdventureGame_AudioManager.h"
#include "runtime/OvAsyncFileJob.h"

#include "OvAudioTestSupport.h"

namespace
{
// A file manager that records the jobs queued with it.
class QueueRecorder : public OvFileManager
{
public:
    // Queues nothing and returns no handle, so a load started by the bank stays pending until a
    // test calls GetJob().Run() itself, on whichever thread it wants to check.
    OvDefAsyncFileHandle* QueueLoad(OvUserAsyncFileJob* pJob, const char* pcTag, uint32_t uiFlags) override
    {
        m_pJob = pJob;
        m_Tag = pcTag;
        m_uiFlags = uiFlags;
        return nullptr;
    }
    OvUserAsyncFileJob* m_pJob = nullptr;
    std::string m_Tag;
    // Starts at 99 so that the later check for 0 passes only if QueueLoad really stored the
    // caller's flags.
    uint32_t m_uiFlags = 99;
};

// Turns a table file name into the path to write on disk: FrontEnd\LOADING.wav becomes
// Data/Common/Audio/FrontEnd/LOADING.wav. The bank's own definitions keep the backslashes, as the
// expected rows further down show.
std::string DiskPath(const OvSoundBankEntry& rEntry)
{
    std::string path = std::string("Data/Common/Audio/") + rEntry.m_pcFile;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

class OvSoundBankTest : public OvAudioTest
{
protected:
    OvSoundBankTest()
    {
        // The recorder has to sit in the application's file manager slot before a bank starts
        // loading, since that is where the tests look for the queued job.
        m_App.m_apCachedManagers[OvCached_File] = &m_Recorder;
        OpenAudio();
        const OvSoundBankEntry* pTable = OvGetSoundBankTable();
        // Row i gets 20000 + i mono frames at 22050 Hz, about 0.9 seconds. Two rows that name one
        // file write it twice, and the later length stays.
        for (uint32_t i = 0; i < OV_SOUND_BANK_SOUNDS; ++i)
        {
            // This name belongs to slot 71, so each load in this fixture also has to get past a
            // file that is not there.
            if (std::string(pTable[i].m_pcName) == "PANEL_PULSE05")
                continue;   // missing altogether
            // Long enough to be still playing while a test looks.
            OvWriteTestFile(DiskPath(pTable[i]), OvMakeWav(OvToneWav(20000 + i, 1, 22050)));
        }
    }
    ~OvSoundBankTest() override
    {
        // The bank goes while the audio manager is still open. Left to the member destructors, it
        // would be released after CloseAudio.
        m_pBank.reset();
        CloseAudio();
        // m_App is inherited and outlives m_Recorder, so the pointer is taken out before the
        // recorder is destroyed.
        m_App.m_apCachedManagers[OvCached_File] = nullptr;
    }
    // Loads the bank as the loader thread would, then polls on the main thread.
    OvAdventureGame_AudioManager& Loaded()
    {
        m_pBank = std::make_unique<OvAdventureGame_AudioManager>();
        m_pBank->StartLoading();
        std::thread loader([this] { m_pBank->GetJob().Run(); });
        // Joining first means the job has ended before the poll looks at it, so one poll is enough
        // and no waiting loop is needed.
        loader.join();
        EXPECT_EQ(m_pBank->PollLoaded(), 1);
        return *m_pBank;
    }
    // Walks the audio manager's whole definition list, which may hold nodes from elsewhere. Tests
    // therefore compare the count with one taken earlier and don't expect exactly 77.
    uint32_t DefinitionCount() const
    {
        uint32_t n = 0;
        for (OvDefNode* p = m_pAudio->GetFirstDefNode(); p; p = p->m_pNextDef)
            ++n;
        return n;
    }

    QueueRecorder m_Recorder;
    std::unique_ptr<OvAdventureGame_AudioManager> m_pBank;
};
}  // namespace

// Follows the load state through 0 (idle), 1 (queued or waiting for a poll) and 2 (built), then
// back to 0 by a release and through a second load.
TEST_F(OvSoundBankTest, LoadingQueuesTheJobAndBuildsTheBankAtTheFirstPoll)
{
    m_pBank = std::make_unique<OvAdventureGame_AudioManager>();
    OvAdventureGame_AudioManager& bank = *m_pBank;
    EXPECT_EQ(bank.GetLoadState(), 0);
    // A poll with no load started reports 0 and builds nothing.
    EXPECT_EQ(bank.PollLoaded(), 0);
    bank.StartLoading();
    EXPECT_EQ(bank.GetLoadState(), 1);
    EXPECT_EQ(m_Recorder.m_pJob, &bank.GetJob());
    EXPECT_EQ(m_Recorder.m_Tag, "OvAdventureGame_AudioManager");
    EXPECT_EQ(m_Recorder.m_uiFlags, 0u);
    // The job leads back to its bank through m_pOwner, so Run needs no argument.
    EXPECT_EQ(bank.GetJob().m_pOwner, &bank);

    // The job runs on another thread and creates no node there.
    const uint32_t uiBefore = DefinitionCount();
    std::thread loader([&] { bank.GetJob().Run(); });
    loader.join();
    EXPECT_EQ(DefinitionCount(), uiBefore);
    EXPECT_TRUE(bank.GetJob().IsFinished());
    EXPECT_EQ(bank.PlaySound(6, 0), nullptr);   // finished, but not polled yet
    // The end of the job alone does not change the state. The poll does, because that is the step
    // which creates the nodes on the main thread.
    EXPECT_EQ(bank.GetLoadState(), 1);

    EXPECT_EQ(bank.PollLoaded(), 1);
    EXPECT_EQ(bank.GetLoadState(), 2);
    EXPECT_EQ(DefinitionCount(), uiBefore + 77);
    // A further poll must not build the bank again, or the list would hold 154 of its definitions.
    bank.PollLoaded();
    EXPECT_EQ(DefinitionCount(), uiBefore + 77);
    EXPECT_NE(bank.PlaySound(6, 0), nullptr);

    // Released: idle until a new load is polled, which makes 77 new nodes.
    OvDefAudioNode* pOld = bank.GetDefinition(6);
    // The release also has to forget the finished job: the next poll gives 0, where a job still
    // counted as done would rebuild the bank without a new StartLoading.
    bank.ReleaseAll();
    EXPECT_EQ(bank.GetLoadState(), 0);
    EXPECT_EQ(bank.PollLoaded(), 0);
    EXPECT_EQ(bank.PlaySound(6, 0), nullptr);
    EXPECT_EQ(bank.GetDefinition(6), nullptr);
    bank.StartLoading();
    // Here the job runs on the test's own thread, which works as well, since its result is taken
    // over by the poll in either case.
    bank.GetJob().Run();
    EXPECT_EQ(bank.PollLoaded(), 1);
    EXPECT_NE(bank.GetDefinition(6), nullptr);
    EXPECT_NE(bank.GetDefinition(6), pOld);
}

TEST_F(OvSoundBankTest, TheTableGivesSeventySevenNamedSoundsWithTheirSettings)
{
    OvAdventureGame_AudioManager& bank = Loaded();
    // Slots count from 1 and table rows from 0, so slot n is row n - 1 and slot 0 stays empty.
    EXPECT_EQ(bank.GetDefinition(0), nullptr);
    EXPECT_EQ(bank.GetInstance(0), nullptr);
    uint32_t uiStreamed = 0;
    for (uint32_t uiSlot = 1; uiSlot <= 77; ++uiSlot)
    {
        OvDefAudioNode* pDef = bank.GetDefinition(uiSlot);
        ASSERT_NE(pDef, nullptr) << uiSlot;
        EXPECT_EQ(pDef->GetInstanceCount(), 1u) << uiSlot;
        EXPECT_EQ(pDef->GetInstance(0), bank.GetInstance(uiSlot));
        // A freshly built instance is not enabled; the bank makes it ready but leaves it silent
        // until PlaySound.
        EXPECT_EQ(bank.GetInstance(uiSlot)->m_uiBaseFlags & Bnf_Enabled, 0u) << uiSlot;
        EXPECT_FALSE(pDef->HasFlag(OV_AUDIO_DEF_TRIGGER_IN_RANGE | OV_AUDIO_DEF_PLAY3D)) << uiSlot;
        EXPECT_TRUE(pDef->Category == 1 || pDef->Category == 5) << uiSlot;
        uiStreamed += pDef->IsStreaming() ? 1 : 0;
    }
    // The rows below cover eight of these eleven, so the total also notices a streaming flag gone
    // wrong in a row that is not listed.
    EXPECT_EQ(uiStreamed, 11u);

    // Rows of the game's table.
    struct Row
    {
        uint32_t m_uiSlot;
        const char* m_pcName;
        const char* m_pcFile;
        uint32_t m_uiCategory;
        // m_bAuto is compared with a flag of the instance, while the other settings are read from
        // the definition.
        bool m_bStreaming, m_bLooped, m_bAuto;
        float m_fLeadIn, m_fLeadOut;
        uint32_t m_uiIgnorePause;
    };
    // The picked rows include the irregular ones: slot 38 is named BLIP3 but plays the BLIP2 file,
    // and slots 31 and 63 retrigger without being looped, so neither value can be derived from the
    // other.
    const Row rows[] = {
        {1, "MENU_MUSIC", "Data\\Common\\Audio\\FrontEnd\\MENU_MUSIC.wav", 1, true, false, false, 0, 1, 0},
        {2, "MENU_LOADING", "Data\\Common\\Audio\\FrontEnd\\LOADING.wav", 1, true, true, true, 1, 1, 0},
        {4, "MINIGAME_SUCCESS", "Data\\Common\\Audio\\MiniGames\\MINIGAME_SUCCESS.wav", 5, true, false, false, 0, 1, 1},
        {5, "MENU_LOOP", "Data\\Common\\Audio\\FrontEnd\\MENU_LOOP.wav", 5, true, true, true, 0, 0, 0},
        {17, "Vorkan_WARNING", "Data\\Common\\Audio\\FrontEnd\\Vorkan_WARNING.wav", 5, false, false, false, 0, 0, 0},
        {19, "STATIC", "Data\\Common\\Audio\\MiniGames\\Beacon\\BEACON_STATIC.wav", 5, false, true, true, 0, 0, 0},
        {21, "TARGET_WAVE", "Data\\Common\\Audio\\MiniGames\\Beacon\\BEACON_WAVE.wav", 5, true, true, true, 0, 0, 0},
        {31, "NANO_AMBIENCELOOP", "Data\\Common\\Audio\\MiniGames\\Nano\\NANO_AMBIENCELOOP.wav", 5, true, false, true, 0, 0, 0},
        {38, "NANO_MOLECULEBLIP3", "Data\\Common\\Audio\\MiniGames\\Nano\\NANO_MOLECULEBLIP2.wav", 5, false, false, false, 0, 0, 0},
        {63, "HACK_STREAM", "Data\\Common\\Audio\\MiniGames\\Hacking\\HACK_STREAM.wav", 5, true, false, true, 0, 0, 0},
        {76, "PANEL_UNLOCK", "Data\\Common\\Audio\\MiniGames\\Panel\\PANEL_UNLOCK.wav", 5, false, false, false, 0, 0, 0},
        {77, "ROVAN_DIE", "Data\\Common\\Audio\\Common\\ROVAN_DIE.wav", 5, true, false, false, 0, 0, 0},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.m_pcName);
        OvDefAudioNode* pDef = bank.GetDefinition(r.m_uiSlot);
        EXPECT_STREQ(pDef->GetName(), r.m_pcName);
        EXPECT_STREQ(pDef->AudioFilename.GetCString(), r.m_pcFile);
        EXPECT_EQ(pDef->Category, r.m_uiCategory);
        EXPECT_EQ(pDef->IsStreaming(), r.m_bStreaming);
        EXPECT_EQ(pDef->IsLooped(), r.m_bLooped);
        EXPECT_EQ(bank.GetInstance(r.m_uiSlot)->HasFlag(OV_AUDIO_SG_AUTO_RETRIGGER), r.m_bAuto);
        EXPECT_EQ(pDef->LeadInTime, r.m_fLeadIn);
        EXPECT_EQ(pDef->LeadOutTime, r.m_fLeadOut);
        EXPECT_EQ(pDef->IgnorePause, r.m_uiIgnorePause);
        // One channel proves that the file was read: a definition whose file is missing reports 0,
        // as slot 71 does in the next test.
        EXPECT_EQ(pDef->GetChannels(), 1u);   // loaded from the prepared file
    }
    // The file of this name is in use by slot 38, but the search goes by sound name, so it finds
    // nothing.
    OvDefNode* pNone = m_pAudio->FindDefNodeByName("NANO_MOLECULEBLIP2");
    EXPECT_EQ(pNone, nullptr);
    for (const char* pcName : {"ROVAN_DIE", "MINIGAME_SUCCESS"})
    {
        OvDefNode* pFound = m_pAudio->FindDefNodeByName(pcName);
        EXPECT_NE(pFound, nullptr) << pcName;
        // The search hands out a counted reference, which the caller has to give back.
        OvNodeBase::Release(pFound);
    }
    // Both slots use the Beacon wave file, so their stored paths have the same length.
    EXPECT_EQ(bank.GetDefinition(21)->AudioFilename.GetLength(), bank.GetDefinition(20)->AudioFilename.GetLength());
}

TEST_F(OvSoundBankTest, OggFilesWinAndAMissingFileStillEndsLoaded)
{
    if (!OvHaveOggTools())
        GTEST_SKIP() << "oggenc (vorbis-tools) is not installed";
    // An Ogg beside a WAV (stereo, so it shows), and one in place of a WAV.
    const OvSoundBankEntry* pTable = OvGetSoundBankTable();
    // The bank's WAV files are mono, so a channel count of 2 shows that the Ogg was the file
    // loaded.
    OvWriteTestFile("stereo.wav", OvMakeWav(OvToneWav(4000, 2, 22050)));
    ASSERT_TRUE(OvEncodeOgg("stereo.wav", "stereo.ogg"));
    // Swaps the four characters of ".wav" for ".ogg" in the path of the slot's row.
    auto oggOf = [&](uint32_t uiSlot) {
        std::string path = DiskPath(pTable[uiSlot - 1]);
        return path.substr(0, path.size() - 4) + ".ogg";
    };
    // Slot 9 now has both files and slot 10 keeps the Ogg alone. This has to be done before
    // Loaded(), which reads the files.
    std::filesystem::copy_file("stereo.ogg", oggOf(9));
    std::filesystem::copy_file("stereo.ogg", oggOf(10));
    std::filesystem::remove(DiskPath(pTable[10 - 1]));

    OvAdventureGame_AudioManager& bank = Loaded();
    EXPECT_EQ(bank.GetDefinition(9)->GetChannels(), 2u);
    EXPECT_EQ(bank.GetDefinition(10)->GetChannels(), 2u);
    EXPECT_EQ(bank.GetDefinition(8)->GetChannels(), 1u);
    EXPECT_EQ(bank.GetDefinition(71)->GetChannels(), 0u);   // PANEL_PULSE05 is missing
    EXPECT_EQ(bank.GetLoadState(), 2);
    OvSgAudioNode* pMissing = bank.PlaySound(71, 1);
    // Either answer is accepted for a sound without data, no node or a node that is not playing;
    // what matters is that the call returns.
    EXPECT_TRUE(pMissing == nullptr || !pMissing->IsPlaying());
    // Slots 70 and 72 lie on both sides of the missing file and show that the gap neither ends the
    // load nor shifts the slots after it.
    for (uint32_t uiSlot : {8u, 9u, 10u, 70u, 72u})
    {
        OvSgAudioNode* pNode = bank.PlaySound(int32_t(uiSlot), 0);
        ASSERT_NE(pNode, nullptr) << uiSlot;
        EXPECT_TRUE(pNode->IsPlaying()) << uiSlot;
    }
}

TEST_F(OvSoundBankTest, OverlapRulesVolumePitchAndStop)
{
    m_pBank = std::make_unique<OvAdventureGame_AudioManager>();
    // With no load done, the bank ignores volume and pitch calls even for a valid node, so both
    // factors keep their 1.0.
    OvSgAudioNode probe;
    m_pBank->SetSoundVolume(&probe, 0.5f);
    m_pBank->SetSoundPitch(&probe, 2.0f);
    EXPECT_EQ(probe.VolumeMul, 1.0f);
    EXPECT_EQ(probe.PitchMul, 1.0f);

    OvAdventureGame_AudioManager& bank = Loaded();
    OvSgAudioNode* pFirst = bank.PlaySound(6, 0);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst, bank.GetInstance(6));
    // With 0 as second argument a slot that is still sounding refuses and gives null; with 1 it
    // starts a further instance beside the first.
    EXPECT_EQ(bank.PlaySound(6, 0), nullptr);
    OvSgAudioNode* pSecond = bank.PlaySound(6, 1);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_NE(pSecond, pFirst);
    pFirst->Stop();
    EXPECT_EQ(bank.PlaySound(6, 0), nullptr);   // the overlapping instance still plays
    pSecond->Stop();

    // The same calls as on the probe now take effect, and the node need not be playing for that.
    bank.SetSoundVolume(pFirst, 0.5f);
    bank.SetSoundPitch(pFirst, 2.0f);
    EXPECT_EQ(pFirst->VolumeMul, 0.5f);
    EXPECT_EQ(pFirst->PitchMul, 2.0f);

    // "WAVE" and "TARGET_WAVE": one file, two sounds.
    OvSgAudioNode* pWave = bank.PlaySound(20, 0);
    OvSgAudioNode* pTarget = bank.PlaySound(21, 0);
    ASSERT_TRUE(pWave && pTarget);
    // Stopping goes by node and not by file, so the other sound made from the same WAV plays on.
    bank.StopSound(pWave);
    EXPECT_FALSE(pWave->IsPlaying());
    EXPECT_TRUE(pTarget->IsPlaying());

    // A finished node: its Enabled flag goes, and no stop is made.
    pTarget->Stop();
    // Sets up by hand a node that claims to be playing after its sound has ended. If StopSound
    // made a real stop, the state would change; it must stay Playing while the flag is cleared.
    pTarget->m_uiBaseFlags |= Bnf_Enabled;
    pTarget->CurrentState = Ov_SgAn_Playing;
    bank.StopSound(pTarget);
    EXPECT_EQ(pTarget->m_uiBaseFlags & Bnf_Enabled, 0u);
    EXPECT_EQ(pTarget->CurrentState, uint32_t(Ov_SgAn_Playing));
    // Slots 0 and 78 lie just outside 1 to 77 and give null, even with overlapping allowed.
    EXPECT_EQ(bank.PlaySound(0, 1), nullptr);
    EXPECT_EQ(bank.PlaySound(78, 1), nullptr);
}

#ifndef NDEBUG
TEST_F(OvSoundBankTest, NodesAreNeverCreatedOffTheMainThread)
{
    // This style runs the test program afresh for the child process instead of going on from a
    // bare fork, which suits a statement that starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread other([this] { OvNodeBase::Release(m_pAudio->CreateAudioDefinition()); });
            other.join();
        },
        "failed assertion `audio nodes are created on the main thread'");
}
#endif
