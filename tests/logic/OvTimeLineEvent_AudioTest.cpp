// The audio and dialogue timeline events: Duration and loop-count rules, the
// volume envelope, synchronisation by pausing, direct and queued play, a sound
// that follows a node, the debug text; speech ids, speech files and lengths, and
// the actor's line.
#include "logic/OvTimeLineEvent_Audio.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/OvString.h"
#include "core/OvTestApplication.h"
#include "logic/OvAttributeTarget.h"
#include "logic/OvTimeLineEvent_ActorDialog.h"

#include "OvTimelineEventFakes.h"

using ::testing::ElementsAre;

namespace
{
// AddRef gives rHeld a reference of its own, which the fixture's destructor releases, so a test
// can link and unlink the node without managing its lifetime.
template <class T>
T* Make(std::vector<OvNodeBase*>& rHeld)
{
    T* pNode = new T;
    pNode->AddRef();
    rHeld.push_back(pNode);
    return pNode;
}

// Runs the event's attribute hook for the named attribute.
void Edit(OvNodeBase* pNode, const char* pcName)
{
    // The lookup goes by attribute name through the class data, so the classes must have been
    // built first; SetUpTestSuite does that.
    OvAttribute* pAttribute = FindClassAttribute(pNode, OvString(pcName));
    // A failed ASSERT in a void helper leaves only Edit, so the calling test carries on with its
    // own checks.
    ASSERT_NE(pAttribute, nullptr) << pcName;
    pNode->OnAttributeEdited(pAttribute);
}
}  // namespace

// Shared set-up for the audio and dialogue events. The services are global, so the constructor
// points them at this fixture's fakes and the destructor clears them before those fakes are
// destroyed. Tests call OnStart, Update and OnEnd themselves; no timeline runs.
class TimelineEventTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    TimelineEventTest()
    {
        OvGetTimelineServices().m_pAudio = &m_Audio;
        OvGetTimelineServices().m_pDebugText = &m_Text;
        // Tests begin without an adventure game; the dialogue test installs its own local one, and
        // the destructor clears that pointer again.
        OvGetScriptGameServices().m_pAdventureGame = nullptr;
    }
    ~TimelineEventTest() override
    {
        OvGetTimelineServices() = OvTimelineServices{};
        OvGetScriptGameServices().m_pAdventureGame = nullptr;
        // Newest first: an event goes before the sound instance it uses, and the instance before
        // its definition, the reverse of the order in which Sound and AudioEvent make them.
        for (auto it = m_Held.rbegin(); it != m_Held.rend(); ++it)
        {
            // Only scene nodes have a place in the tree and a definition to drop; the definitions
            // in the list fail this cast and are just released.
            if (auto* pNode = dynamic_cast<OvSgNode*>(*it))
            {
                pNode->RemoveFromTree(1, 0);
                pNode->SetDefinition(nullptr);
            }
            OvNodeBase::Release(*it);
        }
        // Deletions may be queued by the releases above, so they are carried out here, while m_App
        // still exists.
        m_App.FlushDeferred();
    }
    // A sound definition of that length, and a playing instance of it.
    TestAudioDefinition* Sound(float fDuration, bool bLooped = false)
    {
        // The definition is made before the instance that refers to it. Each call replaces
        // m_Audio.m_pInstance, so play and queue answer with the latest sound, while earlier ones
        // stay alive in m_Held.
        auto* pDef = Make<TestAudioDefinition>(m_Held);
        pDef->m_fDuration = fDuration;
        pDef->m_bLooped = bLooped;
        m_Audio.m_pInstance = Make<TestAudioNode>(m_Held);
        m_Audio.m_pInstance->SetDefinition(pDef);
        return pDef;
    }
    OvSgTimeLineEvent_Audio* AudioEvent(OvNodeBase* pToPlay)
    {
        auto* pEvent = Make<OvSgTimeLineEvent_Audio>(m_Held);
        OvSetCountedLink(pEvent->m_pAudioToPlay, pToPlay);
        // The tests move the event through time by writing LocalTime, so it is put on the local
        // time frame.
        pEvent->SetTimeFrame(OV_TIME_FRAME_LOCAL);
        return pEvent;
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    OvTestApplication m_App;
    FakeTimelineAudio m_Audio;
    RecordingTextSink m_Text;
    std::vector<OvNodeBase*> m_Held;
};

// Changing one of sound, duration or loop count must bring the others into line. Each row starts
// from a deliberately inconsistent pair of loop count and duration and states the pair expected
// afterwards.
TEST_F(TimelineEventTest, AudioDurationFollowsTheSoundAndTheLoopCount)
{
    struct Case
    {
        const char* pcName;
        bool bLooped;
        float fLoopBefore;
        float fDurationBefore;
        const char* pcEdited;   // null: a reset
        float fLoop;
        float fDuration;
    };
    // The sound lasts 4 s. A looping sound stretched to 10 s gives 10 / 4 = 2.5 loops, and 3 loops
    // give 12 s. Without looping, 10 s is cut to one pass of 4 s, but 2 s is kept as 2 / 4 = 0.5
    // of a pass. A loop count of 0 becomes 1.
    const Case cases[] = {
        {"reset, not looping", false, 3.0f, 1.0f, nullptr, 1.0f, 4.0f},
        {"reset, looping", true, 3.0f, 1.0f, nullptr, 3.0f, 12.0f},
        {"sound chosen", true, 3.0f, 1.0f, "AudioToPlay", 1.0f, 4.0f},
        {"duration of a looping sound", true, 1.0f, 10.0f, "Duration", 2.5f, 10.0f},
        {"duration past a single pass", false, 1.0f, 10.0f, "Duration", 1.0f, 4.0f},
        {"duration within a pass", false, 1.0f, 2.0f, "Duration", 0.5f, 2.0f},
        {"loop count of a looping sound", true, 2.0f, 1.0f, "LoopCount", 2.0f, 8.0f},
        {"loop count above 1, not looping", false, 2.0f, 1.0f, "LoopCount", 1.0f, 4.0f},
        {"loop count 0", true, 0.0f, 1.0f, "LoopCount", 1.0f, 4.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        OvSgTimeLineEvent_Audio* pEvent = AudioEvent(Sound(4.0f, c.bLooped));
        pEvent->m_fLoopCount = c.fLoopBefore;
        pEvent->SetDuration(c.fDurationBefore);
        if (c.pcEdited)
            Edit(pEvent, c.pcEdited);
        else
            pEvent->PostReset();
        EXPECT_FLOAT_EQ(pEvent->m_fLoopCount, c.fLoop);
        EXPECT_FLOAT_EQ(pEvent->GetDuration(), c.fDuration);
        // The end time is stored separately, so it has to move along with each change of duration.
        EXPECT_FLOAT_EQ(pEvent->m_fEnd, pEvent->GetStart() + c.fDuration);
    }
}

// The lead times are left at their defaults; the expected values correspond to 0.5 s at either end
// of the 2 s event. At 1.75 s, 0.25 s remain, so the envelope is 0.25 / 0.5 = 0.5 and the volume
// 0.5 * 0.8 = 0.4.
TEST_F(TimelineEventTest, ADirectSoundFadesInAndOut)
{
    OvSgTimeLineEvent_Audio* pEvent = AudioEvent(Sound(2.0f));
    pEvent->SetDuration(2.0f);
    pEvent->m_fMaxAudioMul = 0.8f;
    // With no handle the fake's GetPlayState returns false, so Update gets no position to compare
    // with the timeline.
    m_Audio.m_pInstance->m_bHandle = false;   // no synchronisation in this test
    pEvent->OnStart();
    EXPECT_THAT(m_Audio.m_Calls, ElementsAre("play"));
    ASSERT_EQ(pEvent->m_pPlaying, m_Audio.m_pInstance);
    // OnStart is called directly here, so the active flag is set by hand before Update.
    pEvent->m_uiIsActive = 1;
    const float afElapsed[] = {0.0f, 0.25f, 0.5f, 1.5f, 1.75f};
    const float afVolume[] = {0.0f, 0.5f, 1.0f, 1.0f, 0.5f};
    for (int i = 0; i < 5; ++i)
    {
        pEvent->LocalTime = afElapsed[i];
        pEvent->Update();
        EXPECT_FLOAT_EQ(m_Audio.m_pInstance->m_fVolumeMul, afVolume[i] * 0.8f) << afElapsed[i];
    }
    // A directly played sound is stopped with its event, unlike the queued one further down.
    pEvent->OnEnd();
    EXPECT_EQ(m_Audio.m_pInstance->m_iStops, 1);
    EXPECT_EQ(pEvent->m_pPlaying, nullptr);
}

// The sound's time is position / size * duration, compared with LocalTime. At 125 of 1000 over 10
// s it is 1.25 s, which is 0.25 s ahead of the timeline at 1.0 s, so the sound is paused until the
// timeline catches up.
TEST_F(TimelineEventTest, ASoundAheadOfTheTimelineWaitsForIt)
{
    OvSgTimeLineEvent_Audio* pEvent = AudioEvent(Sound(10.0f));
    pEvent->m_uiQueue = 1;   // queued: no envelope, the synchronisation alone
    pEvent->OnStart();
    pEvent->m_uiIsActive = 1;
    TestAudioNode* pSound = m_Audio.m_pInstance;
    pSound->m_uiPosition = 125;   // 1.25 s of 10 s
    pEvent->LocalTime = 1.0f;
    pEvent->Update();
    EXPECT_TRUE(pSound->m_bPaused);
    EXPECT_EQ(pSound->m_uiAutoResume, 0u);   // a game pause and unpause leaves it paused
    EXPECT_EQ(pEvent->m_uiSyncPaused, 1u);
    // The position is still 125, so the lead has shrunk to 1.25 - 1.245 s. Resuming must also turn
    // automatic resume back on.
    pEvent->LocalTime = 1.245f;               // 0.005 s behind: resumed
    pEvent->Update();
    EXPECT_FALSE(pSound->m_bPaused);
    EXPECT_EQ(pSound->m_uiAutoResume, 1u);
    // Position 100 is 1.0 s against a timeline at 3.0 s; being 2 s late leaves the sound playing.
    pSound->m_uiPosition = 100;               // behind the timeline: not hurried
    pEvent->LocalTime = 3.0f;
    pEvent->Update();
    EXPECT_FALSE(pSound->m_bPaused);
    // A size of 0 would mean dividing by zero, so position 900 must not count as being ahead.
    pSound->m_uiSize = 0;                     // no length: nothing to compare
    pSound->m_uiPosition = 900;
    pEvent->Update();
    EXPECT_FALSE(pSound->m_bPaused);
}

// The event's queue number is one higher than the one passed on: 1 arrives as 0. An event left at
// its default queue plays directly, as the fade test shows.
TEST_F(TimelineEventTest, AQueuedSoundTakesTheQueueBelowAndKeepsPlaying)
{
    OvSgTimeLineEvent_Audio* pEvent = AudioEvent(Sound(3.0f));
    pEvent->m_uiQueue = 1;
    pEvent->m_uiQueueBehaviour = 2;
    pEvent->m_fLeadInTime = 0.25f;
    pEvent->m_fLeadOutTime = 0.75f;
    pEvent->SetDuration(6.0f);
    pEvent->OnStart();
    EXPECT_THAT(m_Audio.m_Calls, ElementsAre("queue 0 2 0.250000 0.750000 6.000000"));
    // OnEnd only forgets a queued sound; it does not stop it.
    pEvent->OnEnd();
    EXPECT_EQ(m_Audio.m_pInstance->m_iStops, 0);
    EXPECT_EQ(pEvent->m_pPlaying, nullptr);

    // An audio node is triggered, not played through the manager.
    auto* pNode = Make<TestAudioNode>(m_Held);
    OvSgTimeLineEvent_Audio* pNodeEvent = AudioEvent(pNode);
    pNodeEvent->OnStart();
    EXPECT_EQ(pNode->m_iTriggers, 1);
    // The given node itself becomes the playing sound, with no instance made from a definition.
    EXPECT_EQ(pNodeEvent->m_pPlaying, pNode);
}

TEST_F(TimelineEventTest, TheSoundFollowsItsLocationWithTheOffset)
{
    OvSgTimeLineEvent_Audio* pEvent = AudioEvent(Sound(2.0f));
    auto* pPlace = Make<OvSgTransformNode>(m_Held);
    OvMatrix44 place = OvMatrix44::Identity;
    place.SetTranslation(OvVector3(1.0f, 2.0f, 3.0f));
    // The matrix is written directly, so the place has a position without a transform update.
    pPlace->WorldMatrix() = place;
    OvSetCountedLink(pEvent->m_pLocationToPlayAt, static_cast<OvNodeBase*>(pPlace));
    const float afOffset[4] = {10.0f, 20.0f, 30.0f, 40.0f};
    std::copy(afOffset, afOffset + 4, pEvent->m_afOffset);
    pEvent->OnStart();
    pEvent->m_uiIsActive = 1;
    pEvent->Update();
    TestAudioNode* pSound = m_Audio.m_pInstance;
    for (int i = 0; i < 4; ++i)
    {
        // All four components of the row take the offset, the last one included: x is 1 + 10 = 11.
        // The values are small whole numbers, so an exact comparison holds.
        const float fExpected = place.m[3][i] + afOffset[i];
        EXPECT_EQ(pSound->m_LocalToWorld.m[3][i], fExpected) << i;
        EXPECT_EQ(pSound->WorldMatrix().m[3][i], fExpected) << i;
    }
    EXPECT_NE(pSound->m_uiExtFlags & 0x10000000u, 0u);
}

// Rendered once before OnStart and once after: without a playing sound the text has only the
// timeline's time. Then position 250 of 1000 in a 10 s sound gives an audio time of 2.5 s.
TEST_F(TimelineEventTest, TheDebugTextShowsTheTimes)
{
    OvSgTimeLineEvent_Audio* pEvent = AudioEvent(Sound(10.0f));
    pEvent->m_uiBaseFlags |= Bnf_ActiveDebugRender;
    pEvent->LocalTime = 1.5f;
    pEvent->DebugRender();
    pEvent->OnStart();
    m_Audio.m_pInstance->m_uiPosition = 250;
    pEvent->DebugRender();
    EXPECT_THAT(m_Text.m_Texts, ElementsAre("Timeline time: 1.500000\n",
                                            "Timeline time: 1.500000 Play Pos: 250 Size: 1000 Audio time: 2.500000\n"));
    EXPECT_EQ(m_Text.m_uiColour, 0xFFFFFFFFu);
    EXPECT_EQ(m_Text.m_fX, 100.0f);
    EXPECT_EQ(m_Text.m_fY, 200.0f);
}

TEST_F(TimelineEventTest, DialogueFindsItsSpeechFileAndLength)
{
    FakeAdventureGame game;
    struct Case
    {
        const char* pcLine;
        bool bGame;
        int32_t iEpisode;
        const char* pcFile;
        float fLength;
    };
    // "Hello there!" has 12 characters, so the estimate is 1 + 12 / 16 = 1.75 s; the id is not
    // counted. Leading spaces are skipped. Episode 0, episode -1 and no game at all lead to the
    // Prototype folder, and a line without an id still asks for a file, named just ".wav".
    const Case cases[] = {
        {"SID_1234 Hello there!", true, 2, "Data\\Episode_2\\Scripts\\Audio\\SID_1234.wav", 1.75f},
        {"  SID_1234 Hello there!", true, 0, "Data\\Prototype\\Scripts\\Audio\\SID_1234.wav", 1.75f},
        {"SID_1234 Hello there!", true, -1, "Data\\Prototype\\Scripts\\Audio\\SID_1234.wav", 1.75f},
        {"SID_1234 Hello there!", false, 0, "Data\\Prototype\\Scripts\\Audio\\SID_1234.wav", 1.75f},
        {"Just words, no id", true, 2, "Data\\Episode_2\\Scripts\\Audio\\.wav", 1.0f + 17.0f / 16.0f},
        {"SID_0042 Found", true, 3, "Data\\Episode_3\\Scripts\\Audio\\SID_0042.wav", 2.5f},
    };
    // The only file with a known length; the others load with length 0, which makes the event
    // estimate from the text.
    m_Audio.m_Lengths["Data\\Episode_3\\Scripts\\Audio\\SID_0042.wav"] = 2.5f;
    // The counter is static and runs on across tests, so only the difference is compared.
    const int iDestroyed = TestAudioDefinition::s_iDestroyed;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcLine);
        game.m_iEpisode = c.iEpisode;
        OvGetScriptGameServices().m_pAdventureGame = c.bGame ? &game : nullptr;
        auto* pEvent = Make<OvSgTimeLineEvent_ActorDialog>(m_Held);
        pEvent->WhatToSay = c.pcLine;
        // Cleared for each row, so that the check sees only the file this edit asked for.
        m_Audio.m_Loaded.clear();
        Edit(pEvent, "WhatToSay");
        EXPECT_THAT(m_Audio.m_Loaded, ElementsAre(c.pcFile));
        EXPECT_FLOAT_EQ(pEvent->m_fAudioLength, c.fLength);
        EXPECT_FLOAT_EQ(pEvent->GetDuration(), c.fLength);
    }
    // Every definition made to measure a line is let go again.
    m_App.FlushDeferred();
    EXPECT_EQ(TestAudioDefinition::s_iDestroyed - iDestroyed, m_Audio.m_iCreated);

    OvString id;
    OvString text;
    OvSgTimeLineEvent_ActorDialog::SplitLine("SID_1234 Hello there!", id, text);
    EXPECT_STREQ(id.GetCString(), "SID_1234");
    EXPECT_STREQ(text.GetCString(), "Hello there!");
}

// Four OnStart calls, one with a usable actor and line; the single recorded call shows that the
// other three did nothing.
TEST_F(TimelineEventTest, TheActorSaysTheLine)
{
    auto* pActor = Make<TestActorNode>(m_Held);
    auto* pEvent = Make<OvSgTimeLineEvent_ActorDialog>(m_Held);
    pEvent->WhatToSay = "SID_1234 Hello there!";
    // WhatToSay is assigned without running the edit hook, so the length is set by hand.
    pEvent->m_fAudioLength = 1.75f;
    pEvent->m_fAdditionalTextTime = 0.5f;
    pEvent->OnStart();   // no actor: nothing
    OvSetCountedLink(pEvent->m_pActorToSpeak, static_cast<OvNodeBase*>(Make<OvSgTransformNode>(m_Held)));
    pEvent->OnStart();   // not an actor: nothing
    OvSetCountedLink(pEvent->m_pActorToSpeak, static_cast<OvNodeBase*>(pActor));
    pEvent->OnStart();
    pEvent->WhatToSay = "";
    pEvent->OnStart();   // an empty line: nothing
    // The display time is 1.75 + 0.5 = 2.25 s, and the actor receives the whole line, id included.
    EXPECT_THAT(pActor->m_Calls, ElementsAre("say SID_1234 Hello there! 2.250000 0.100000 0.100000"));
}
