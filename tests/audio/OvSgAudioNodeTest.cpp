// The audio instance: its parameters and random draws, its start, stop and fades
// stepped with chosen deltas, trigger limits, the animation trigger and speech
// announcement, and what the audio manager does with real instances.
#include <gtest/gtest.h>

#include <cstdlib>

#include "audio/OvAudioAnimTrigger.h"
#include "audio/OvAudioStream.h"
#include "core/OvBoundingBox.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvMessage.h"

#include "OvAudioTestSupport.h"

namespace
{
// A parent whose volume is a box around the origin (half size 5), or nothing.
class VolumeParent : public OvSgTransformNode
{
public:
    // The comparison is strict, so a point exactly 5 away lies outside. The box stays around the
    // origin wherever the node itself is placed.
    int ContainsPoint(const OvVector3& p) override
    {
        return m_bHasVolume && std::abs(p.x) < 5 && std::abs(p.y) < 5 && std::abs(p.z) < 5;
    }
    // Lets a test take the volume away while the listener stays where it is.
    bool m_bHasVolume = true;
};

// The narrative manager as the instance finds it: records the texts it is sent.
class NarrativeDouble : public OvManagerBase
{
public:
    static OV_RTTI s_Rtti;
    NarrativeDouble()
    {
        m_uiExtFlags |= Bnf_Static;
        AddClass(&s_Rtti);   // found by the class id it lists
    }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // Keeps a copy of the text, since the message belongs to the sender and need not outlast the
    // call.
    void HandleMessage(OvMessage* pMessage) override { m_Texts.push_back(pMessage->m_Text.GetCString()); }
    std::vector<std::string> m_Texts;
};
// The class id is what the lookup goes by, so it has to be the narrative manager's; the class name
// is free.
OV_RTTI NarrativeDouble::s_Rtti(OV_CLASS_KIND_NODE, "NarrativeDouble", &OvManagerBase::s_Rtti, OvMakeClassId("ONAM"),
                                0, 0, nullptr, nullptr);

// An animator as the transform node finds one (its class id is on the chain).
class AnimatorDouble : public OvSgTransformNode
{
public:
    static OV_RTTI s_Rtti;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
};
// The double adds nothing but the class id. The channel values come from ReadTestTrigger, not from
// this node.
OV_RTTI AnimatorDouble::s_Rtti(OV_CLASS_KIND_NODE, "AnimatorDouble", &OvSgTransformNode::s_Rtti,
                               OvMakeClassId("OAMS"), 0, 0, nullptr, nullptr);

// Per-channel trigger values of the test's animator.
std::vector<float> g_TriggerValues;
// Stands in for reading a channel from an animator. The node and the second argument are ignored,
// so all animators share g_TriggerValues. A channel outside the vector, negative ones included,
// has no value: the result is false and rfValue stays as it was.
bool ReadTestTrigger(OvSgTransformNode*, uint32_t, int32_t iChannel, float& rfValue)
{
    if (iChannel < 0 || size_t(iChannel) >= g_TriggerValues.size())
        return false;
    rfValue = g_TriggerValues[size_t(iChannel)];
    return true;
}

// Fixture with an open manager and helpers for definitions, instances and the listener. Most tests
// step an instance by hand with AudioStep and chosen deltas, so the fades come out as exact
// numbers and do not depend on real time.
class OvSgAudioNodeTest : public OvAudioTest
{
protected:
    OvSgAudioNodeTest()
    {
        OpenAudio();
        // Full user volumes keep the player's settings out of the expected values.
        for (uint32_t u = 1; u <= 3; ++u)
            m_pAudio->SetUserVolume(u, 1.0f);
        OvWriteTestFile("loop.wav", OvMakeWav(OvToneWav(4000, 1, 22050)));
        // 200 samples at 44,100 a second last under 5 milliseconds, so a test can wait for this
        // sound to end.
        OvWriteTestFile("short.wav", OvMakeWav(OvToneWav(200, 1, 44100)));
    }
    // The trigger reader is a global function pointer and would otherwise stay in place for later
    // tests. Doing this in the destructor covers tests that leave early through a failed ASSERT.
    ~OvSgAudioNodeTest() override
    {
        OvSetAudioChannelTriggerReader(nullptr);
        CloseAudio();
    }
    // The flags are written before the load, so the load sees them. Looping is the default because
    // most tests need a sound that does not run out while they step it.
    OvDefAudioNode* Definition(const char* pcFile = "loop.wav", uint32_t uiFlags = OV_AUDIO_DEF_PLAY_LOOPED)
    {
        OvDefAudioNode* pDef = m_pAudio->CreateAudioDefinition();
        m_Held.push_back(pDef);
        pDef->m_uiFlags = uiFlags;
        pDef->SetAudioFilename(pcFile);
        return pDef;
    }
    // The optional parent places the instance in a tree; a test that passes one calls
    // RemoveFromTree on it before it ends.
    OvSgAudioNode* Instance(OvDefAudioNode* pDef, OvSgNode* pParent = nullptr)
    {
        auto* pNode = static_cast<OvSgAudioNode*>(pDef->CreateInstance(0, nullptr, pParent, 1));
        m_Held.push_back(pNode);
        return pNode;
    }
    // Moves the listener by writing the translation row of its matrix. An instance without a
    // parent sits at the origin, so a call with x alone sets the distance directly.
    void Listener(float x, float y = 0.0f, float z = 0.0f)
    {
        OvMatrix44 m;
        m.SetRow(3, OvVector3(x, y, z));
        m_pAudio->SetListenerMatrix(m);
    }
    // For objects made with new: adds the reference that m_Held then stands for.
    template <class T>
    T* Own(T* p)
    {
        p->AddRef();
        m_Held.push_back(p);
        return p;
    }
};
}  // namespace

// --- Parameters ------------------------------------------------------------------------------------

TEST_F(OvSgAudioNodeTest, TheDistanceFactorFallsLinearlyBetweenTheRadii)
{
    OvDefAudioNode* pDef = Definition();
    pDef->m_uiFlags |= OV_AUDIO_DEF_ATTENUATE3D;
    OvSgAudioNode* pNode = Instance(pDef);
    // The radii in effect are 1 and 10, so between them the factor is (10 - d) / 9: at 5.5 that is
    // 4.5 / 9 = 0.5, at 9.999 it is 0.001 / 9 = 0.000111. Both ends are included to show that the
    // factor is 1 up to the inner radius and 0 from the outer one on.
    const std::pair<float, float> cases[] = {{0.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}, {5.5f, 0.5f},
                                             {9.999f, 0.000111f}, {10.0f, 0.0f}, {25.0f, 0.0f}};
    for (const auto& [d, fFactor] : cases)
    {
        Listener(0.0f, d);
        pNode->ComputeCurrentParameters();
        EXPECT_NEAR(pNode->m_fDistanceFactor, fFactor, 1e-4f) << d;
        EXPECT_NEAR(pNode->CurrentVolume, 0.7f * fFactor, 1e-4f) << d;
    }
}

TEST_F(OvSgAudioNodeTest, VolumePitchAndPanCombineTheirFactors)
{
    OvDefAudioNode* pDef = Definition();
    pDef->Category = 3;
    OvSgAudioNode* pNode = Instance(pDef);
    pNode->m_fVolumeBase = 0.8f;
    pNode->VolumeMul = 0.5f;
    pNode->m_fLeadFade = 0.5f;
    pNode->m_fPanBase = 0.9f;
    pNode->PanBias = 0.5f;
    pNode->m_fPitchBase = 30.0f;
    pNode->ComputeCurrentParameters();
    // Base, multiplier and fade are multiplied together, and 0.7 remains as a further factor: 0.8
    // x 0.5 x 0.5 x 0.7 = 0.14.
    EXPECT_FLOAT_EQ(pNode->CurrentVolume, 0.8f * 0.5f * 0.5f * 0.7f);
    // The bias is added to the base: 0.9 + 0.5 = 1.4, limited to 1.
    EXPECT_FLOAT_EQ(pNode->CurrentPan, 1.0f);
    EXPECT_FLOAT_EQ(pNode->CurrentPitch, 50.0f);   // never below 50
    pNode->VolumeMul = 10.0f;
    pNode->ComputeCurrentParameters();
    // Without the limit this would be 0.8 x 10 x 0.5 x 0.7 = 2.8.
    EXPECT_FLOAT_EQ(pNode->CurrentVolume, 1.0f);
    // A category outside the table plays as "DEFAULT".
    pDef->Category = 99;
    pNode->VolumeMul = 1.0f;
    // Muting entry 0 must silence the instance although its category is 99. The multiplier was put
    // back to 1 first, so that the zero has no other cause.
    m_pAudio->SetCategoryMuted(0, 1);
    pNode->ComputeCurrentParameters();
    EXPECT_EQ(pNode->CurrentVolume, 0.0f);
    m_pAudio->SetCategoryMuted(0, 0);

    // Inheritance from a parent audio instance: its pitch multiplies, its volume too.
    auto* pParent = Instance(Definition());
    // The parent's current values are set directly and its parameters are not computed again, so
    // the child finds exactly these numbers.
    pParent->CurrentPitch = 2.0f;
    pParent->CurrentVolume = 0.5f;
    pParent->CurrentPan = -0.25f;
    OvSgAudioNode* pChild = Instance(pDef, pParent);
    pChild->m_fPitchBase = 30.0f;
    pChild->m_fVolumeBase = 1.0f;
    pChild->m_fPanBase = 0.0f;
    pChild->SetFlags(OV_AUDIO_SG_INHERIT_PITCH | OV_AUDIO_SG_INHERIT_VOLUME | OV_AUDIO_SG_INHERIT_PAN);
    pChild->ComputeCurrentParameters();
    // The lower limit applies before the inheritance: 30 is raised to 50 and then doubled to 100.
    // In the other order the result would be 60.
    EXPECT_FLOAT_EQ(pChild->CurrentPitch, 100.0f);
    EXPECT_FLOAT_EQ(pChild->CurrentVolume, 0.7f * 0.5f);
    // Pan is added where pitch and volume are multiplied: 0 + -0.25.
    EXPECT_FLOAT_EQ(pChild->CurrentPan, -0.25f);
    pParent->RemoveFromTree(1, 0);
}

TEST_F(OvSgAudioNodeTest, OneDrawDrivesPitchVolumePanAndDelayWithinTheTolerance)
{
    OvDefAudioNode* pDef = Definition();
    pDef->Pitch = 1000.0f;
    pDef->Volume = 0.5f;
    pDef->Pan = -0.5f;
    pDef->MinPitch = 0.5f;
    pDef->MaxPitch = 1.5f;
    pDef->MinVolume = 0.5f;
    pDef->MaxVolume = 1.0f;
    pDef->MinRepeatDelay = 1.0f;
    pDef->MaxRepeatDelay = 3.0f;
    pDef->RangeTolerance = 10.0f;   // no limit in effect
    OvSgAudioNode* pNode = Instance(pDef);
    // The definition leaves its pan range at the default, which gives a new instance no pan flag,
    // so the flag is set by hand to get a pan draw.
    pNode->SetFlags(OV_AUDIO_SG_PAN_FROM_DEF);

    std::srand(7);
    // Predicts the draw: a step of 0.001 from 0 to 0.999. Seeding again with the same number makes
    // Randomise get the same value, and all four results below have to follow from this single
    // one.
    const float u = float(std::rand() % 1000) * 0.001f;
    std::srand(7);
    pNode->Randomise();
    // The range runs from 0.5 to 1.5 and scales the definition's Pitch; a draw of 0.25 would give
    // 0.75 x 1000 = 750.
    EXPECT_FLOAT_EQ(pNode->m_fPitchBase, (0.5f + u) * 1000.0f);
    // The width of this range is 0.5, so a draw of 0.5 would give 0.75 of the definition's 0.5,
    // which is 0.375.
    EXPECT_FLOAT_EQ(pNode->m_fVolumeBase, (0.5f + u * 0.5f) * 0.5f);
    EXPECT_FLOAT_EQ(pNode->m_fPanBase, std::min(-0.5f + u * 2.0f, 1.0f));   // width 2.0 from LeftPan 0 and RightPan 0
    EXPECT_FLOAT_EQ(pNode->CurrentTriggerDelay, 1.0f + u * 2.0f);

    // The tolerance keeps a draw within v x t of the previous base, starting from the
    // definition's own values after Reset.
    pDef->RangeTolerance = 0.1f;
    // The previous base is the centre of the tolerance, and the draw above has moved it. Reset
    // brings it back to the definition's 1000, so the next limit can be worked out.
    pNode->Reset(nullptr);
    EXPECT_EQ(pNode->m_fPitchBase, 1000.0f);
    std::srand(7);
    pNode->Randomise();
    const float v = (0.5f + u) * 1000.0f;
    // The permitted distance is a tenth of the drawn value, not of the old base. A draw of 1300 is
    // held at 1000 + 130 = 1130, one of 700 at 1000 - 70 = 930, and one of 1050 lies within the
    // limit and is taken as it is.
    EXPECT_FLOAT_EQ(pNode->m_fPitchBase, std::max(std::min(1000.0f + v * 0.1f, v), 1000.0f - v * 0.1f));
}

TEST_F(OvSgAudioNodeTest, TheInitialDelayRangeAppliesOnlyToTheFirstPlay)
{
    OvDefAudioNode* pDef = Definition();
    // Equal ends take chance out of it: whatever is drawn, the delay is exactly 4.
    pDef->MinInitialDelay = 4.0f;
    pDef->MaxInitialDelay = 4.0f;
    OvSgAudioNode* pNode = Instance(pDef);
    pNode->Randomise();
    EXPECT_EQ(pNode->CurrentTriggerDelay, 0.0f);   // UseInitialDelay clear
    // The range alone gave the instance its flag but no delay; the definition's own switch has to
    // be on as well.
    pDef->m_uiFlags |= OV_AUDIO_DEF_USE_INITIAL_DELAY;
    pNode->Randomise();
    EXPECT_EQ(pNode->CurrentTriggerDelay, 4.0f);
    pNode->ClearFlags(OV_AUDIO_SG_FIRST_PLAY);
    // A value that no range here can produce, so that finding it again proves the draw left the
    // delay alone.
    pNode->CurrentTriggerDelay = 0.25f;
    pNode->Randomise();
    EXPECT_EQ(pNode->CurrentTriggerDelay, 0.25f);   // no repeat range: the delay keeps its value
}

// --- Playback and fades ------------------------------------------------------------------------------

TEST_F(OvSgAudioNodeTest, StartsStopsAndFadesByTheLeadTimes)
{
    OvDefAudioNode* pDef = Definition();
    OvSgAudioNode* pNode = Instance(pDef);
    ASSERT_EQ(pNode->Trigger(nullptr), 1);
    EXPECT_EQ(pNode->CurrentState, uint32_t(Ov_SgAn_Playing));
    EXPECT_EQ(pNode->m_fLeadFade, 1.0f);
    EXPECT_TRUE(m_pAudio->IsInActiveList(pNode));
    EXPECT_EQ(pNode->Stop(), 1);   // no lead-out: immediate
    EXPECT_EQ(pNode->CurrentState, uint32_t(Ov_SgAn_WaitingToPlay));
    EXPECT_FALSE(m_pAudio->IsInActiveList(pNode));
    EXPECT_EQ(pNode->m_uiBaseFlags & Bnf_Enabled, 0u);   // no AutoRetrigger: it disables itself

    // The instance exists already, so the new times take effect because they are read from the
    // definition when a fade starts.
    pDef->LeadInTime = 1.0f;
    pDef->LeadOutTime = 2.0f;
    ASSERT_EQ(pNode->Trigger(nullptr), 1);
    EXPECT_EQ(pNode->CurrentState, uint32_t(Ov_SgAn_LeadIn));
    // Half of the one-second fade-in.
    pNode->AudioStep(0.5f);
    EXPECT_FLOAT_EQ(pNode->m_fLeadFade, 0.5f);
    pNode->Stop();   // at half the fade-in: half the lead-out
    EXPECT_EQ(pNode->CurrentState, uint32_t(Ov_SgAn_LeadOut));
    // The fade-out starts from the level reached: 0.5 of the 2 seconds leaves 1 second. Taking the
    // full time would make the volume jump.
    EXPECT_FLOAT_EQ(pNode->CurrentLeadTime, 1.0f);
    pNode->AudioStep(0.5f);
    // After half a second, 0.5 of the 2 seconds remain, which is a level of 0.25.
    EXPECT_FLOAT_EQ(pNode->m_fLeadFade, 0.25f);
    // Trigger during the fade-out resumes the fade-in from the level reached ... once
    // the instance is out of the list; in it, Trigger has nothing to do.
    EXPECT_EQ(pNode->Trigger(nullptr), 1);
    EXPECT_EQ(pNode->CurrentState, uint32_t(Ov_SgAn_LeadOut));
    m_pAudio->RemoveActiveNode(pNode);
    EXPECT_EQ(pNode->Trigger(nullptr), 1);
    EXPECT_EQ(pNode->CurrentState, uint32_t(Ov_SgAn_LeadIn));
    // The remaining fade-in is (1 - 0.25) x 1 second.
    EXPECT_FLOAT_EQ(pNode->CurrentLeadTime, 0.75f);
    EXPECT_TRUE(pNode->HasFlag(OV_AUDIO_SG_FADE_LOCKED));
    // Makes up for the removal by hand above, so that the instance is listed again while it is
    // stepped.
    m_pAudio->AddActiveNode(pNode);
    pNode->AudioStep(1.0f);
    EXPECT_EQ(pNode->CurrentState, uint32_t(Ov_SgAn_Playing));
    pNode->Stop();
    // Three seconds of steps outlast the two-second fade-out.
    for (int i = 0; i < 3; ++i)
        pNode->AudioStep(1.0f);
    EXPECT_EQ(pNode->CurrentState, uint32_t(Ov_SgAn_WaitingToPlay));
    EXPECT_FALSE(pNode->IsPlaying());
    EXPECT_FALSE(pNode->HasFlag(OV_AUDIO_SG_FADE_LOCKED));
}

TEST_F(OvSgAudioNodeTest, LeavingTheRangeFadesOutAndReturningFadesBackUnlessLocked)
{
    OvDefAudioNode* pDef = Definition();
    // One flag makes the sound fade out beyond the range, the other lets it come back when the
    // listener returns.
    pDef->m_uiFlags |= OV_AUDIO_DEF_STOP_OUT_OF_RANGE | OV_AUDIO_DEF_TRIGGER_IN_RANGE;
    pDef->LeadInTime = 1.0f;
    pDef->LeadOutTime = 1.0f;
    OvSgAudioNode* pNode = Instance(pDef);
    // Without this the instance would disable itself once it has stopped, and the last check would
    // fail.
    pNode->SetFlags(OV_AUDIO_SG_AUTO_RETRIGGER);
    Listener(1.0f);
    ASSERT_EQ(pNode->Trigger(nullptr), 1);
    pNode->AudioStep(1.0f);
    EXPECT_EQ(pNode->CurrentState, uint32_t(Ov_SgAn_Playing));
    Listener(10.0f);   // exactly at CurrentMaxDist: out of range
    pNode->AudioStep(0.1f);
    EXPECT_EQ(pNode->CurrentState, uint32_t(Ov_SgAn_LeadOut));
    // Leaves part of the one-second fade-out to go, so the return below meets a fade still running
    // and can turn it round.
    pNode->AudioStep(0.5f);
    Listener(1.0f);
    pNode->AudioStep(0.1f);
    EXPECT_EQ(pNode->CurrentState, uint32_t(Ov_SgAn_LeadIn));
    pNode->AudioStep(1.0f);
    EXPECT_EQ(pNode->CurrentState, uint32_t(Ov_SgAn_Playing));

    // The listener stands in range the whole time here. A stop asked for by a caller locks the
    // fade, and so being in range must not bring the sound back as it did above.
    pNode->Stop();   // FadeLocked: the return no longer turns the fade
    pNode->AudioStep(0.5f);
    EXPECT_EQ(pNode->CurrentState, uint32_t(Ov_SgAn_LeadOut));
    pNode->AudioStep(1.0f);
    EXPECT_EQ(pNode->CurrentState, uint32_t(Ov_SgAn_WaitingToPlay));
    EXPECT_NE(pNode->m_uiBaseFlags & Bnf_Enabled, 0u);   // AutoRetrigger keeps it enabled
}

TEST_F(OvSgAudioNodeTest, WithBothConditionsAFadeKeepsItsDirectionOnlyWhileBothHold)
{
    OvDefAudioNode* pDef = Definition();
    pDef->m_uiFlags |= OV_AUDIO_DEF_TRIGGER_IN_RANGE | OV_AUDIO_DEF_TRIGGER_IN_PARENT_VOLUME;
    pDef->LeadInTime = 1.0f;
    pDef->LeadOutTime = 1.0f;
    auto* pParent = Own(new VolumeParent);
    OvSgAudioNode* pNode = Instance(pDef, pParent);
    Listener(1.0f);
    ASSERT_EQ(pNode->Trigger(nullptr), 1);
    EXPECT_EQ(pNode->CurrentState, uint32_t(Ov_SgAn_LeadIn));
    Listener(6.0f);   // in range (10), outside the parent's volume (5)
    pNode->AudioStep(0.25f);
    EXPECT_EQ(pNode->CurrentState, uint32_t(Ov_SgAn_LeadOut));
    // A distance of 2 satisfies both conditions again, so the fade turns back before it has ended.
    Listener(2.0f);
    pNode->AudioStep(0.25f);
    EXPECT_EQ(pNode->CurrentState, uint32_t(Ov_SgAn_LeadIn));
    // The listener does not move; the missing volume alone breaks the second condition.
    pParent->m_bHasVolume = false;
    pNode->AudioStep(0.25f);
    EXPECT_EQ(pNode->CurrentState, uint32_t(Ov_SgAn_LeadOut));
    pNode->Stop();
    // Takes the parent and its instance out of the tree before the fixture lets go of them.
    pParent->RemoveFromTree(1, 0);
}

TEST_F(OvSgAudioNodeTest, ASoundThatRunsOutRestartsWithAutoRetriggerOrElseStops)
{
    OvDefAudioNode* pDef = Definition("short.wav", 0);
    for (bool bAuto : {true, false})
    {
        SCOPED_TRACE(bAuto ? "AutoRetrigger" : "plain");
        OvSgAudioNode* pNode = Instance(pDef);
        if (bAuto)
            pNode->SetFlags(OV_AUDIO_SG_AUTO_RETRIGGER);
        ASSERT_EQ(pNode->Trigger(nullptr), 1);
        // Kept for the comparison below: a restart after the sound has run out does not count as a
        // further trigger.
        const uint32_t uiCount = pNode->CurrentTriggerCount;
        // Waits in real time, at most about 2.5 seconds (500 x 5 ms). It updates the handle and
        // not the instance, so the instance has yet to find out that its sound has ended.
        for (int i = 0; i < 500 && pNode->IsSourcePlaying(); ++i)
        {
            OvThreadSleepMilliseconds(5);
            pNode->GetHandle()->Update();
        }
        ASSERT_FALSE(pNode->IsSourcePlaying());
        // In this step the instance notices the end and either starts again or stops.
        pNode->AudioStep(0.016f);
        EXPECT_EQ(pNode->IsPlaying(), bAuto);
        EXPECT_EQ(pNode->IsSourcePlaying(), bAuto);
        EXPECT_EQ(pNode->CurrentTriggerCount, uiCount);
        EXPECT_EQ((pNode->m_uiBaseFlags & Bnf_Enabled) != 0, bAuto);
        pNode->Stop();
    }
}

TEST_F(OvSgAudioNodeTest, TriggerWorksOnlyInRunStatesZeroThreeAndSeven)
{
    OvSgAudioNode* pNode = Instance(Definition());
    for (int32_t iState : {1, 2, 4, 5, 6})
    {
        m_App.m_iRunState = iState;
        EXPECT_EQ(pNode->Trigger(nullptr), 0) << iState;
    }
    m_App.m_iRunState = 3;
    EXPECT_EQ(pNode->Trigger(nullptr), 1);
    EXPECT_FALSE(pNode->IsPlaying());   // Update runs only in state 0
    m_App.m_iRunState = 0;
    // The first call returned 1 as well but played nothing; with the run state back at 0, a second
    // one starts the sound.
    EXPECT_EQ(pNode->Trigger(nullptr), 1);
    EXPECT_TRUE(pNode->IsPlaying());
    // Play on a paused instance resumes it.
    EXPECT_EQ(pNode->Pause(), 1);
    EXPECT_EQ(pNode->IsPaused(), 1);
    m_pAudio->RemoveActiveNode(pNode);
    // The paused instance is taken out of the list and its source marked as not playing, so that
    // Play has work to do and must choose between resuming and starting afresh.
    pNode->SetSourcePlaying(0);
    EXPECT_EQ(pNode->Play(0), 1);
    EXPECT_EQ(pNode->IsPaused(), 0);
    m_pAudio->AddActiveNode(pNode);
    pNode->Stop();
}

// --- Trigger limits ---------------------------------------------------------------------------------

TEST_F(OvSgAudioNodeTest, TriggerLimitsStopDisableOrWaitForReset)
{
    // One row: the reset flag, the definition's trigger conditions, and what four attempts with a
    // limit of 2 must lead to.
    struct Case
    {
        const char* m_pcWhat;
        bool m_bResetWhenInactive;
        uint32_t m_uiConditions;
        int m_iStarts;             // starts out of four attempts
        bool m_bEnabledAfter;
        bool m_bWaitingForReset;
    };
    // Without the reset flag the third attempt disables the instance. With it and a condition, the
    // instance stays enabled but waits to be reset. With it and no condition there is nothing to
    // wait for, the count starts over, and all four attempts succeed.
    const Case cases[] = {
        {"no reset", false, 0, 2, false, false},
        {"reset, a condition", true, OV_AUDIO_DEF_TRIGGER_IN_RANGE, 2, true, true},
        {"reset, no condition", true, 0, 4, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcWhat);
        OvDefAudioNode* pDef = Definition();
        pDef->m_uiFlags |= c.m_uiConditions;
        OvSgAudioNode* pNode = Instance(pDef);
        // Stop disables an instance that lacks this flag, which would hide whether the limit or
        // the stop had done it.
        pNode->SetFlags(OV_AUDIO_SG_AUTO_RETRIGGER);
        if (!c.m_bResetWhenInactive)
            pNode->ClearFlags(OV_AUDIO_SG_RESET_LIMIT_WHEN_INACTIVE);
        pNode->TriggerLimit = 2;
        Listener(1.0f);
        int iStarts = 0;
        for (int i = 0; i < 4; ++i)
        {
            // Every attempt starts enabled, so the state checked after the loop comes from the
            // last one.
            pNode->m_uiBaseFlags |= Bnf_Enabled;
            if (pNode->Play(0) == 1)
                ++iStarts;
            pNode->Stop();
        }
        EXPECT_EQ(iStarts, c.m_iStarts);
        EXPECT_EQ((pNode->m_uiBaseFlags & Bnf_Enabled) != 0, c.m_bEnabledAfter);
        EXPECT_EQ((pNode->m_uiBaseFlags & OV_AUDIO_WAITING_FOR_RESET) != 0, c.m_bWaitingForReset);
        if (!c.m_bResetWhenInactive)
        {
            // Trigger enables it again, and the next attempt stops at the limit again.
            EXPECT_EQ(pNode->Trigger(nullptr), 1);
            EXPECT_FALSE(pNode->IsPlaying());
            EXPECT_EQ(pNode->m_uiBaseFlags & Bnf_Enabled, 0u);
        }
        pNode->Reset(nullptr);
        // Reset clears the limit itself along with the count, so a caller who wants the limit kept
        // has to set it again.
        EXPECT_EQ(pNode->TriggerLimit, 0u);
        EXPECT_EQ(pNode->CurrentTriggerCount, 0u);
    }
}

// --- Animation trigger and speech ---------------------------------------------------------------------

TEST_F(OvSgAudioNodeTest, RisingChannelPulsesStartTheSoundAndSpeechLinesAnnounceThemselves)
{
    NarrativeDouble narrative;
    m_App.m_pFirstManager = &narrative;
    OvSetAudioChannelTriggerReader(&ReadTestTrigger);
    // Channel 0 stays at 0 throughout. The instance listens to channel 1, so reading the wrong one
    // would give no starts.
    g_TriggerValues = {0.0f, 0.0f};
    // Both spellings are written because file names may be case-sensitive where the test runs.
    OvWriteTestFile("lines/SID_0042.wav", OvMakeWav(OvToneWav(200, 1, 44100)));
    OvWriteTestFile("lines/sid_0042.wav", OvMakeWav(OvToneWav(200, 1, 44100)));

    auto* pAnimator = Own(new AnimatorDouble);
    OvDefAudioNode* pDef = Definition("lines/SID_0042.wav", 0);
    // Replaces the measured length, so that the number expected in the announcement is known.
    pDef->Duration = 1.5f;
    // Has to be set before the instance is created, which is when the instance takes over the
    // index.
    pDef->m_iAnimatorControlChannelIndex = 1;
    OvSgAudioNode* pNode = Instance(pDef, pAnimator);
    ASSERT_EQ(pNode->m_iAnimatorControlChannelIndex, 1);

    int iStarts = 0;
    // Two rises, from the first value to the second and from the fourth to the fifth. The repeated
    // 1 is no rise and must not start the sound again.
    for (float fValue : {0.0f, 1.0f, 1.0f, 0.0f, 1.0f})
    {
        g_TriggerValues[1] = fValue;
        // Enables the instance again, because Stop disabled it after the previous start.
        pNode->m_uiBaseFlags |= Bnf_TriggerMask;
        pNode->Update();   // WaitingToPlay -> WaitingForAnimTrigger, or the trigger test
        pNode->Update();
        if (pNode->IsPlaying())
        {
            ++iStarts;
            // A pulse while it plays is not seen; the sound then ends.
            pNode->Update();
            pNode->Stop();
        }
    }
    EXPECT_EQ(iStarts, 2);
    EXPECT_EQ(narrative.m_Texts,
              (std::vector<std::string>{"OvSidCommand::42||1.500000", "OvSidCommand::42||1.500000"}));

    // Lower case: recognised, but the id is not read.
    narrative.m_Texts.clear();
    pDef->SetAudioFilename("lines/sid_0042.wav");
    // Loading the other file measured the length anew, so the known value is put back.
    pDef->Duration = 1.5f;
    g_TriggerValues[1] = 0.0f;
    pNode->Update();   // back to waiting for the channel
    pNode->Update();   // the value fell: re-armed
    g_TriggerValues[1] = 1.0f;
    pNode->Update();
    EXPECT_EQ(narrative.m_Texts, (std::vector<std::string>{"OvSidCommand::0||1.500000"}));
    pNode->Stop();

    // A definition that never read its file (as one built from level data):
    // the file's own length, 44,100 samples at 22,050 a second, is announced.
    narrative.m_Texts.clear();
    OvWriteTestFile("lines/SID_0043.wav", OvMakeWav(OvToneWav(44100, 1, 22050)));
    // Assigning the field loads nothing, and with Duration at 0 the length has to be found from
    // the file when the line is announced.
    pDef->AudioFilename = OvString("lines/SID_0043.wav");
    pDef->Duration = 0.0f;
    g_TriggerValues[1] = 0.0f;
    pNode->Update();
    pNode->Update();
    g_TriggerValues[1] = 1.0f;
    pNode->Update();
    EXPECT_EQ(narrative.m_Texts, (std::vector<std::string>{"OvSidCommand::43||2.000000"}));
    EXPECT_EQ(pDef->Duration, 0.0f) << "the definition itself stays as it was built";
    pNode->Stop();

    // A play that no animation started announces nothing; nor does anything without the manager.
    narrative.m_Texts.clear();
    // This instance has no animator above it, so although its file is a speech line, Trigger does
    // not announce it.
    OvSgAudioNode* pPlain = Instance(Definition("lines/SID_0042.wav", 0));
    pPlain->Trigger(nullptr);
    EXPECT_TRUE(narrative.m_Texts.empty());
    pPlain->Stop();
    m_App.m_pFirstManager = nullptr;
    g_TriggerValues[1] = 0.0f;
    pNode->Update();
    pNode->Update();
    g_TriggerValues[1] = 1.0f;
    pNode->Update();
    // The missing manager costs the announcement, not the sound.
    EXPECT_TRUE(pNode->IsPlaying());
    EXPECT_TRUE(narrative.m_Texts.empty());
    pNode->Stop();

    // A value already up when the instance first updates is a rise: the sound
    // starts in that first update, with whatever else starts then.
    OvSgAudioNode* pFresh = Instance(pDef, pAnimator);
    pFresh->m_uiBaseFlags |= Bnf_TriggerMask;
    pFresh->Update();
    EXPECT_TRUE(pFresh->IsPlaying());
    pFresh->Stop();
    pAnimator->RemoveFromTree(1, 0);
}

// --- With the manager ------------------------------------------------------------------------------------

TEST_F(OvSgAudioNodeTest, PauseRulesHoldForRealInstances)
{
    OvDefAudioNode* pKeeps = Definition();
    // Set before the instance is made, and on the definition, so it holds for whatever is played
    // from it.
    pKeeps->IgnorePause = 1;
    OvSgAudioNode* pUi = m_pAudio->PlayAudioNode(pKeeps, OvVector3());
    OvSgAudioNode* pWorld = m_pAudio->PlayAudioNode(Definition(), OvVector3());
    ASSERT_TRUE(pUi && pWorld);
    m_Clock.m_bPaused = 1;
    m_pAudio->AudioTick(0.016f);
    EXPECT_EQ(pUi->IsPaused(), 0);
    EXPECT_EQ(pWorld->IsPaused(), 1);
    // A paused instance keeps its handle, from which it can go on later.
    EXPECT_EQ(pWorld->GetHandle() ? 1 : 0, 1);
    m_Clock.m_bPaused = 0;
    // The owner has withdrawn the automatic resume, so the end of the pause must leave this
    // instance paused until the flag is back.
    pWorld->m_uiResumeAfterPause = 0;
    m_pAudio->AudioTick(0.016f);
    EXPECT_EQ(pWorld->IsPaused(), 1);   // held by its owner
    pWorld->m_uiResumeAfterPause = 1;
    m_pAudio->AudioTick(0.016f);
    EXPECT_EQ(pWorld->IsPaused(), 0);
}

TEST_F(OvSgAudioNodeTest, ReadAttributesLeavesAPlayingInstanceListedButUnplayed)
{
    // ReadAttributes needs the attribute tables, which this fixture does not build for its other
    // tests.
    OvBuildAudioNodeRecords();
    OvSgAudioNode* pNode = m_pAudio->PlayAudioNode(Definition(), OvVector3());
    ASSERT_TRUE(pNode->IsPlaying());
    OvAttribute tree;
    // The tree is empty, so the change below comes from the reading itself and not from a value in
    // it.
    pNode->ReadAttributes(&tree);
    EXPECT_FALSE(pNode->IsPlaying());
    EXPECT_FALSE(pNode->IsInActiveListWord());
    // The instance's own word and the manager's list now disagree: the word says it is out, but
    // the link is still there.
    EXPECT_TRUE(m_pAudio->IsLinkedInActiveList(pNode));
    EXPECT_EQ(pNode->Stop(), 0);   // Stop needs IsPlaying
    EXPECT_TRUE(m_pAudio->IsLinkedInActiveList(pNode));
    m_pAudio->AudioTick(0.016f);   // the step skips it
    // Stop refuses an instance that is not playing and so cannot unlink it; this call has to.
    m_pAudio->RemoveActiveNode(pNode);
    EXPECT_FALSE(m_pAudio->IsLinkedInActiveList(pNode));
}

TEST_F(OvSgAudioNodeTest, DeleteRuntimeDataDestroysTheHandleAndTheBoxFollowsTheRange)
{
    OvDefAudioNode* pDef = Definition();
    OvSgAudioNode* pNode = Instance(pDef);
    pNode->MaxDistMul = 0.5f;   // CurrentMaxDist 5
    // The matrix for the current frame is changed in place through the reference.
    OvMatrix44& world = pNode->GetWorldMatrix(FrameBufferIndex.load());
    world = OvMatrix44();
    // A quarter turn with a scale of 2 on one axis, plus a translation. The world box must use the
    // size of each entry whatever its sign: along x the half size is 2 x 5 = 10, along y and z it
    // is 5.
    world.SetRow(0, OvVector3(0, 1, 0));
    world.SetRow(1, OvVector3(-2, 0, 0));
    world.SetRow(3, OvVector3(10, 20, 30));
    OvBoundingBox box;
    ASSERT_EQ(pNode->GetBoundingBox(box), 1);
    // The first pair of corners is the local box, from -5 to 5 on each axis, untouched by the
    // matrix.
    EXPECT_EQ(box.vMin.x, -5.0f);
    EXPECT_EQ(box.vMax.z, 5.0f);
    EXPECT_EQ(box.vMin2.x, 0.0f);    // 10 - 2 x 5
    EXPECT_EQ(box.vMax2.x, 20.0f);
    EXPECT_EQ(box.vMin2.y, 15.0f);
    EXPECT_EQ(box.vMax2.y, 25.0f);
    EXPECT_EQ(box.vMin2.z, 25.0f);

    ASSERT_NE(pNode->GetHandle(), nullptr);
    pNode->DeleteRuntimeData();
    EXPECT_EQ(pNode->GetHandle(), nullptr);
    // An instance with no definition has no range to make a box from, and the call says so with 0.
    OvSgAudioNode lone;
    EXPECT_EQ(lone.GetBoundingBox(box), 0);
}
