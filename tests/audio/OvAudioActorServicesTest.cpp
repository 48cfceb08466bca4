// The actors' speech services as the audio manager serves them: installed while
// open, the "Actor_Dialog" definition set up by attribute name, and a line's
// instance made, started, seen in the active list and stopped.
#include <gtest/gtest.h>

#include "actor/OvActorAudio.h"
#include "audio/OvAudioManager.h"
#include "audio/OvDefAudioNode.h"
#include "audio/OvSgAudioNode.h"
#include "core/OvSgTransformNode.h"

#include "OvAudioTestSupport.h"

namespace
{
class OvAudioActorServicesTest : public OvAudioTest
{
protected:
    OvAudioActorServicesTest() { OvBuildAudioNodeRecords(); }
    // Closing has to be repeatable: the first test below has already closed the manager when this
    // runs.
    ~OvAudioActorServicesTest() override { CloseAudio(); }

    // Stores the node in the inherited m_Held list and passes it through, so a call can be
    // wrapped. It adds no reference, and a null is returned without being stored.
    OvNodeBase* Held(OvNodeBase* pNode)
    {
        if (pNode)
            m_Held.push_back(pNode);
        return pNode;
    }
};
}  // namespace

TEST_F(OvAudioActorServicesTest, InstalledOnlyWhileTheManagerIsOpen)
{
    // The services pointer is null before opening and again after closing, so a caller has to
    // fetch it anew and not keep it across a close.
    EXPECT_EQ(OvGetActorAudio(), nullptr);
    OpenAudio();
    ASSERT_NE(OvGetActorAudio(), nullptr);
    CloseAudio();
    EXPECT_EQ(OvGetActorAudio(), nullptr);
}

TEST_F(OvAudioActorServicesTest, TheDialogDefinitionIsSetUpByAttributeName)
{
    OvAudioManager& audio = OpenAudio();
    OvActorAudio& rAudio = *OvGetActorAudio();
    auto* pDef = static_cast<OvDefAudioNode*>(Held(rAudio.CreateAudioDefinition()));
    ASSERT_NE(pDef, nullptr);
    EXPECT_STREQ(pDef->GetName(), "AudioDef0");
    OvDefNode* pListed = audio.FindDefNodeByName("AudioDef0");
    EXPECT_EQ(pListed, pDef);
    // The lookup added a reference of its own, beside the one that m_Held looks after.
    OvNodeBase::Release(pListed);

    // The actor's Init sequence, starting from flags it must clear.
    pDef->m_uiFlags = OV_AUDIO_DEF_PLAY_LOOPED | OV_AUDIO_DEF_TRIGGER_IN_RANGE | OV_AUDIO_DEF_PLAY3D;
    // Each value travels as a float whatever the attribute's type: 1.0 sets a flag bit, 0.0 clears
    // one, and 3.0 arrives in Category as the integer 3.
    rAudio.SetDefinitionValue(pDef, "Streaming", 1.0f);
    rAudio.SetAudioFilename(pDef, "");
    for (const char* pcFlag : {"PlayLooped", "TriggerWhenInRange", "Play3D"})
        rAudio.SetDefinitionValue(pDef, pcFlag, 0.0f);
    rAudio.SetDefinitionValue(pDef, "MinRadius", 5.0f);
    rAudio.SetDefinitionValue(pDef, "MaxRadius", 50.0f);
    rAudio.SetDefinitionValue(pDef, "Category", 3.0f);
    rAudio.SetDefinitionValue(pDef, "LeadOutTime", 0.1f);
    // Compares the whole flag word, so it shows both that Streaming was set and that the three
    // starting flags are gone.
    EXPECT_EQ(pDef->m_uiFlags, OV_AUDIO_DEF_STREAMING);
    EXPECT_EQ(pDef->MinRadius, 5.0f);
    EXPECT_EQ(pDef->MaxRadius, 50.0f);
    EXPECT_EQ(pDef->Category, 3u);
    EXPECT_FLOAT_EQ(pDef->LeadOutTime, 0.1f);
    EXPECT_EQ(pDef->GetChannels(), 0u);   // the empty name loads nothing

    // Unknown names and nodes of another kind change nothing.
    rAudio.SetDefinitionValue(pDef, "NoSuchAttribute", 7.0f);
    auto* pOther = new OvSgTransformNode;
    // A node made with new has no reference yet, unlike those the services return, so one is added
    // by hand.
    Held(pOther)->AddRef();
    rAudio.SetDefinitionValue(pOther, "MinRadius", 7.0f);
    rAudio.SetAudioFilename(pOther, "x.wav");
    // A node that is no definition gives no instance, and one that is no instance is not active;
    // Trigger and Stop simply return.
    EXPECT_EQ(rAudio.CreateInstance(pOther), nullptr);
    EXPECT_FALSE(rAudio.IsActive(pOther));
    rAudio.Trigger(pOther);
    rAudio.Stop(pOther);
    EXPECT_EQ(pDef->MinRadius, 5.0f);
}

TEST_F(OvAudioActorServicesTest, ALineIsLoadedStartedSeenActiveAndStopped)
{
    OpenAudio();
    // 22050 frames at 22050 Hz last exactly one second, which is the Duration expected below.
    OvWriteTestFile("lines/SID_0001.wav", OvMakeWav(OvToneWav(22050, 1, 22050)));
    OvActorAudio& rAudio = *OvGetActorAudio();
    OvNodeBase* pDef = Held(rAudio.CreateAudioDefinition());
    rAudio.SetDefinitionValue(pDef, "Streaming", 1.0f);
    rAudio.SetAudioFilename(pDef, "lines/SID_0001.wav");
    EXPECT_FLOAT_EQ(static_cast<OvDefAudioNode*>(pDef)->Duration, 1.0f);

    OvNodeBase* pLine = Held(rAudio.CreateInstance(pDef));
    ASSERT_NE(dynamic_cast<OvSgAudioNode*>(pLine), nullptr);
    EXPECT_FALSE(rAudio.IsActive(pLine));
    rAudio.Trigger(pLine);
    // The line is active and playing as soon as Trigger returns, with no update of the manager in
    // between.
    EXPECT_TRUE(rAudio.IsActive(pLine));
    EXPECT_TRUE(static_cast<OvSgAudioNode*>(pLine)->IsPlaying());
    // LeadOutTime was not set on this definition. With the 0.1 of the test above there would be a
    // lead-out to wait for.
    rAudio.Stop(pLine);   // no lead-out: immediate
    EXPECT_FALSE(rAudio.IsActive(pLine));
    EXPECT_FALSE(static_cast<OvSgAudioNode*>(pLine)->IsPlaying());
}
