// Directors: the four schedule methods, the ready test, range and delay, trigger
// limits, Reset and PickNextChild, the debug view and the range box, with
// recording children, real audio children and a settable listener.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "audio/OvDefDirectorNode.h"
#include "audio/OvSgDirectorNode.h"
#include "core/OvBoundingBox.h"
#include "core/OvFrameBufferIndex.h"
#include "physics/OvPhysicsDebugDrawSink.h"
#include "render/debug/OvDebugManager.h"
#include "render/OvEntityStandIns.h"

#include "OvAudioTestSupport.h"

namespace
{
// Shared by all the recording children: it collects their names in the order in which they are
// triggered. It is a global, so whoever reads it has to clear it first. The fixture's constructor
// and Run do that, and some tests clear it by hand.
std::vector<std::string> g_Triggered;

// A child that records its triggers; it keeps running until the test stops it.
class RecordingChild : public OvSgTransformNode
{
public:
    int Trigger(OvMessage* pMessage) override
    {
        // The name is logged before the base class runs, so the log shows that the director chose
        // this child, whatever the base call returns.
        g_Triggered.push_back(GetName());
        return OvSgTransformNode::Trigger(pMessage);
    }
};

// Records the wire spheres.
class SphereLog : public OvPhysicsDebugDrawSink
{
public:
    // Only DrawWireSphere records anything. The other overrides do nothing or return an empty
    // value.
    void DrawBox(const OvMatrix44&, float, float, float, int, int, int, int, uint32_t, int, int) override {}
    void DrawSphere(uint32_t, const OvMatrix44&, float, uint32_t) override {}
    void DrawCylinder(uint32_t, const OvMatrix44&, float, float) override {}
    bool AddPrims(OvNodeBase*, uint32_t, uint32_t, uint32_t, OvPhysicsPrimStream&, uint32_t) override { return false; }
    void Commit(OvPhysicsPrimStream&, uint32_t, uint32_t, int32_t) override {}
    void SetWorldMatrix(const OvMatrix44&) override {}
    OvVector3 GetCameraViewAxis() override { return OvVector3(); }
    uint32_t GetHighlightWord() override { return 0; }
    OvNodeBase* TakeTemporaryMaterial(uint32_t**) override { return nullptr; }
    void DrawWireSphere(uint32_t uiColour, const OvVector3&, float fRadius, uint32_t uiCircles,
                        uint32_t uiSegments) override
    {
        // The text holds colour, radius, circles and segments, for example "60800080 r10.00 8x16".
        // The centre is left out, so this log cannot show where a sphere was drawn.
        char ac[96];
        std::snprintf(ac, sizeof(ac), "%08X r%.2f %ux%u", uiColour, double(fRadius), uiCircles, uiSegments);
        m_Spheres.push_back(ac);
    }
    std::vector<std::string> m_Spheres;
};

// The debug manager's meridian spheres, recorded instead of drawn.
class MeridianLog : public OvDebugManager
{
public:
    MeridianLog() { m_uiExtFlags |= Bnf_Static; }
    void DrawMeridianSphere(uint32_t uiColour, const OvVector4& rCentre, float fRadius, uint32_t uiRings,
                            uint32_t uiSegments) override
    {
        char ac[96];
        // Unlike SphereLog this text includes the centre, rounded to whole numbers, for example
        // "60800080 (1,2,3) r10.00 8x16".
        std::snprintf(ac, sizeof(ac), "%08X (%.0f,%.0f,%.0f) r%.2f %ux%u", uiColour, double(rCentre.x),
                      double(rCentre.y), double(rCentre.z), double(fRadius), uiRings, uiSegments);
        m_Spheres.push_back(ac);
    }
    std::vector<std::string> m_Spheres;
};

// Gives each test an open audio system and helpers to build a director, step its schedule and
// place the listener. Director builds the node, Run steps it and returns the letters of the
// children it triggered, and StopChildren plays the part of children that finish.
class OvSgDirectorNodeTest : public OvAudioTest
{
protected:
    OvSgDirectorNodeTest()
    {
        OpenAudio();
        g_Triggered.clear();
    }
    ~OvSgDirectorNodeTest() override
    {
        // The directors leave the tree while the audio system is still open, so this loop has to
        // stay ahead of CloseAudio.
        for (OvSgDirectorNode* p : m_Directors)
            p->RemoveFromTree(1, 0);
        CloseAudio();
    }
    // A director of the method with children named by the letters of pcChildren.
    OvSgDirectorNode* Director(uint32_t uiMethod, const char* pcChildren, uint32_t uiDefFlags = 0)
    {
        auto* pDef = new OvDefDirectorNode;
        pDef->AddRef();
        m_Held.push_back(pDef);
        // The schedule method and the definition flags share one word. The plain assignment also
        // drops whatever flags the new definition started with, and it comes before CreateInstance
        // so that the instance is made from a finished definition.
        pDef->m_uiFlags = uiMethod | uiDefFlags;
        auto* pDirector = static_cast<OvSgDirectorNode*>(pDef->CreateInstance(0, "Dir", nullptr, 0));
        m_Held.push_back(pDirector);
        m_Directors.push_back(pDirector);
        // With the flag set, a run that leaves its children running would stop after the first
        // one. Tests about waiting set it again themselves.
        pDirector->m_uiFlags &= ~OV_DIRECTOR_WAIT_FOR_CHILD;   // a schedule shows alone
        for (const char* pc = pcChildren; *pc; ++pc)
        {
            auto* pChild = new RecordingChild;
            // One letter per name lets Run join the names into a string in which each character is
            // one trigger.
            pChild->SetName(std::string(1, *pc).c_str());
            // A child has to start idle, because the cyclic schedule passes over children that
            // count as running.
            pChild->m_uiBaseFlags &= ~Bnf_TriggerMask;
            pDirector->AddChild(pChild);
        }
        return pDirector;
    }
    // Stops every child, so none counts as running.
    static void StopChildren(OvSgDirectorNode* pDirector)
    {
        for (OvSgNode* p = pDirector->GetFirstChild(); p; p = p->GetNextSibling())
            p->m_uiBaseFlags &= ~Bnf_TriggerMask;
    }
    // Calls TriggerNextChild n times and returns the names triggered by these calls only. The
    // schedule's position is kept between runs on the same director. The result is shorter than n
    // when a call triggers nothing, and longer with the all-at-once method, where two calls on
    // three children give "ABCABC". Pass false for bStopBetween to leave the children running from
    // call to call.
    std::string Run(OvSgDirectorNode* pDirector, int n, bool bStopBetween = true)
    {
        g_Triggered.clear();
        for (int i = 0; i < n; ++i)
        {
            pDirector->TriggerNextChild();
            if (bStopBetween)
                StopChildren(pDirector);
        }
        std::string order;
        for (const std::string& s : g_Triggered)
            order += s;
        return order;
    }
    // Row 3 of the matrix is the position. The directors in the range tests stay at the origin, so
    // x is also the listener's distance from them.
    void Listener(float x)
    {
        OvMatrix44 m;
        m.SetRow(3, OvVector3(x, 0, 0));
        m_pAudio->SetListenerMatrix(m);
    }
    // Plain pointers, kept so that the destructor can take each director out of the tree.
    std::vector<OvSgDirectorNode*> m_Directors;
};
}  // namespace


TEST_F(OvSgDirectorNodeTest, PingPongAndCyclicWalkTheirChildren)
{
    // The walk turns at each end without triggering the end child twice: A B C, back over B to A,
    // then B C again.
    EXPECT_EQ(Run(Director(Ov_Dn_Activate_PingPong, "ABC"), 7), "ABCBABC");
    EXPECT_EQ(Run(Director(Ov_Dn_Activate_PingPong, "AB"), 4), "ABAB");
    OvSgDirectorNode* pSingle = Director(Ov_Dn_Activate_PingPong, "A");
    // A lone child has no neighbour in either direction, so the second and third calls trigger
    // nothing although the child was stopped. Only Reset lets it be triggered again.
    EXPECT_EQ(Run(pSingle, 3), "A");
    pSingle->Reset(nullptr);
    EXPECT_EQ(Run(pSingle, 2), "A");

    // Cyclic skips running children and does not wrap a second time.
    OvSgDirectorNode* pCyclic = Director(Ov_Dn_Activate_Cyclic, "ABC");
    // The children are left running here, so after A, B and C none is idle and the next call
    // returns 0.
    EXPECT_EQ(Run(pCyclic, 3, false), "ABC");
    EXPECT_EQ(pCyclic->TriggerNextChild(), 0);
    // The walk continues from C, wraps round to A, passes over it because it still runs, and takes
    // B.
    pCyclic->GetFirstChild()->GetNextSibling()->m_uiBaseFlags &= ~Bnf_TriggerMask;   // B finished
    EXPECT_EQ(Run(pCyclic, 1, false), "B");

    // The values 4 to 7 select no schedule, so nothing is triggered even though both children are
    // idle.
    for (uint32_t uiMethod = 4; uiMethod < 8; ++uiMethod)
        EXPECT_EQ(Director(uiMethod, "AB")->TriggerNextChild(), 0) << uiMethod;
}

TEST_F(OvSgDirectorNodeTest, RandomNeverRepeatsAndALoneChildIsTaken)
{
    std::srand(3);
    OvSgDirectorNode* pTwo = Director(Ov_Dn_Activate_Random, "AB");
    // The last index starts at 0, which counts as A having just been taken. The first pick must
    // therefore be B, and with two children the ban on repeats then forces strict alternation,
    // whatever the random numbers are.
    EXPECT_EQ(Run(pTwo, 4), "BABA");
    OvSgDirectorNode* pThree = Director(Ov_Dn_Activate_Random, "ABC");
    const std::string order = Run(pThree, 30);
    ASSERT_EQ(order.size(), 30u);
    // The starting index of 0 rules out A here too, so the first pick is B or C.
    EXPECT_NE(order[0], 'A');
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_NE(order[i], order[i - 1]) << i;
    EXPECT_EQ(std::set<char>(order.begin(), order.end()).size(), 3u);
    OvSgDirectorNode* pOne = Director(Ov_Dn_Activate_Random, "A");
    // With one child the ban on repeats would leave nothing to choose, so the child is taken each
    // time.
    EXPECT_EQ(Run(pOne, 2), "AA");
    EXPECT_EQ(pOne->PickNextChild(), nullptr);   // a recording child has no definition
    EXPECT_EQ(pOne->m_uiLastRandomIndex, 0u);
}

TEST_F(OvSgDirectorNodeTest, AllAtOnceTriggersEveryChildEveryTime)
{
    OvSgDirectorNode* pAll = Director(Ov_Dn_Activate_All, "ABC");
    // The flag is set and the children are left running to show that this method heeds neither:
    // the second call triggers all three again.
    pAll->m_uiFlags |= OV_DIRECTOR_WAIT_FOR_CHILD;
    EXPECT_EQ(Run(pAll, 2, false), "ABCABC");
    // No single child stands for the whole group, so there is no last triggered child.
    EXPECT_EQ(pAll->GetLastTriggered(), nullptr);

    OvSgDirectorNode* pEmpty = Director(Ov_Dn_Activate_All, "");
    pEmpty->Trigger(nullptr);
    pEmpty->Update();
    // With no child to trigger, the director stays active and does not suspend itself.
    EXPECT_EQ(pEmpty->CurrentState, uint32_t(Ov_SgDir_Active));
}

TEST_F(OvSgDirectorNodeTest, WaitingForTheChildHoldsTheNextTriggerUntilItFinishesOrWaitsForReset)
{
    OvSgDirectorNode* pDirector = Director(Ov_Dn_Activate_Cyclic, "AB");
    pDirector->m_uiFlags |= OV_DIRECTOR_WAIT_FOR_CHILD;
    // A is still running, so the second and third calls are held back and trigger nothing.
    EXPECT_EQ(Run(pDirector, 3, false), "A");
    OvNodeBase* pLast = pDirector->GetLastTriggered();
    // The trigger bits of A stay set. The waiting flag alone makes it count as finished, which
    // lets B follow.
    pLast->m_uiBaseFlags |= OV_AUDIO_WAITING_FOR_RESET;
    EXPECT_EQ(Run(pDirector, 1, false), "B");

    // A child director that has suspended itself keeps counting as running.
    OvSgDirectorNode* pParent = Director(Ov_Dn_Activate_Cyclic, "");
    pParent->m_uiFlags |= OV_DIRECTOR_WAIT_FOR_CHILD;
    OvSgDirectorNode* pChild = Director(Ov_Dn_Activate_Cyclic, "XY");
    // The child director must look idle, or the parent would pass over it.
    pChild->m_uiBaseFlags &= ~Bnf_TriggerMask;
    pParent->AddChild(pChild);
    EXPECT_EQ(pParent->TriggerNextChild(), 1);
    EXPECT_EQ(pChild->CurrentState, uint32_t(Ov_SgDir_Suspended));
    // The child director is suspended but not finished, so the parent's wait flag holds back its
    // next trigger.
    EXPECT_EQ(pParent->TriggerNextChild(), 0);
}

TEST_F(OvSgDirectorNodeTest, RangeAndDelayFollowTheirRules)
{
    OvSgDirectorNode* pDirector = Director(Ov_Dn_Activate_Cyclic, "A");
    OvDefDirectorNode* pDef = pDirector->GetDirectorDefinition();
    pDef->ActiveRadius = 4.0f;
    Listener(4.0f);
    EXPECT_FALSE(pDirector->IsListenerInRange());   // exactly at R: out
    EXPECT_EQ(pDirector->CurrentActiveRadius, 4.0f);
    Listener(3.99f);
    EXPECT_TRUE(pDirector->IsListenerInRange());
    // The multiplier scales the radius, here 4 * 0 = 0. The distance must be strictly less than
    // the radius, so even a listener at the centre is out of range.
    pDirector->MaxDistMul = 0.0f;
    Listener(0.0f);
    EXPECT_FALSE(pDirector->IsListenerInRange());

    // The minimum is larger than the maximum on purpose: such a range gives the minimum, so the
    // delay below is exactly 2.
    pDef->MinRepeatDelay = 2.0f;
    pDef->MaxRepeatDelay = 1.0f;
    pDirector->ComputeTriggerDelay();
    EXPECT_EQ(pDirector->CurrentTriggerDelay, 0.0f);   // no range flag: kept
    pDirector->m_uiFlags |= OV_DIRECTOR_DELAY_FROM_DEF;
    pDirector->ComputeTriggerDelay();
    EXPECT_EQ(pDirector->CurrentTriggerDelay, 2.0f);
    // Equal bounds leave nothing to chance. The initial range is used only when the definition's
    // flag, the instance's flag and the pending first trigger are all set, and the steps below
    // supply or remove these one at a time.
    pDef->MinInitialDelay = pDef->MaxInitialDelay = 7.0f;
    pDef->m_uiFlags |= OV_DIRECTOR_USE_INITIAL_DELAY;
    pDirector->ComputeTriggerDelay();
    EXPECT_EQ(pDirector->CurrentTriggerDelay, 2.0f);   // InitDelayFromDefFlag clear
    pDirector->m_uiFlags |= OV_DIRECTOR_INIT_DELAY_FROM_DEF;
    pDirector->ComputeTriggerDelay();
    EXPECT_EQ(pDirector->CurrentTriggerDelay, 7.0f);
    // Once the first trigger is no longer pending, the repeat range applies again and the delay
    // goes from 7 back to 2.
    pDirector->m_uiFlags &= ~OV_DIRECTOR_FIRST_TRIGGER_PENDING;
    pDirector->ComputeTriggerDelay();
    EXPECT_EQ(pDirector->CurrentTriggerDelay, 2.0f);

    // The delay counts down with the clock's scaled frame time.
    pDirector->CurrentState = Ov_SgDir_WaitingForDelay;
    // Steps of 0.2 take the delay from 0.5 to 0.3 and then 0.1. The third would pass zero, so the
    // delay is held at 0 and the director becomes active.
    pDirector->CurrentTriggerDelay = 0.5f;
    m_Clock.m_fFrameTime = 0.2f;
    pDirector->Update();
    EXPECT_FLOAT_EQ(pDirector->CurrentTriggerDelay, 0.3f);
    pDirector->Update();
    pDirector->Update();
    EXPECT_EQ(pDirector->CurrentTriggerDelay, 0.0f);
    EXPECT_EQ(pDirector->CurrentState, uint32_t(Ov_SgDir_Active));
}

TEST_F(OvSgDirectorNodeTest, TriggerOnASuspendedDirectorTriggersTheNextChildAtOnce)
{
    OvSgDirectorNode* pDirector = Director(Ov_Dn_Activate_Cyclic, "AB");
    pDirector->m_uiFlags |= OV_DIRECTOR_WAIT_FOR_CHILD;
    EXPECT_EQ(pDirector->Trigger(nullptr), 1);
    EXPECT_EQ(g_Triggered, std::vector<std::string>{"A"});
    EXPECT_EQ(pDirector->CurrentState, uint32_t(Ov_SgDir_Suspended));
    StopChildren(pDirector);   // A finished
    // No Update has run since A finished, so the director is still suspended. Trigger does not
    // wait for one and goes straight to B.
    pDirector->Trigger(nullptr);
    EXPECT_EQ(g_Triggered, (std::vector<std::string>{"A", "B"}));
}

TEST_F(OvSgDirectorNodeTest, TriggerLimitsStopPauseOrCycle)
{
    // Each case has a limit of 2 and differs in what happens once it is reached: pause until the
    // listener leaves, switch the director off, or clear the count and carry on.
    struct Case
    {
        const char* m_pcWhat;
        bool m_bResetWhenInactive;
        uint32_t m_uiDefFlags;
        size_t m_uiTriggers;   // in 12 updates with the listener in range
        bool m_bEnabled;
    };
    const Case cases[] = {
        {"reset and range conditions", true, OV_DIRECTOR_TRIGGER_IN_RANGE | OV_DIRECTOR_STOP_OUT_OF_RANGE, 2, true},
        {"no reset", false, 0, 2, false},
        {"no reset, range conditions", false, OV_DIRECTOR_TRIGGER_IN_RANGE, 2, false},
        {"reset, no condition", true, 0, 6, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcWhat);
        OvSgDirectorNode* pDirector = Director(Ov_Dn_Activate_Cyclic, "AB", c.m_uiDefFlags);
        // Lets the director start its next round by itself, so that repeated updates are enough to
        // reach the limit.
        pDirector->m_uiFlags |= OV_DIRECTOR_AUTO_RETRIGGER;
        if (!c.m_bResetWhenInactive)
            pDirector->m_uiFlags &= ~OV_DIRECTOR_RESET_LIMIT_WHEN_INACTIVE;
        pDirector->TriggerLimit = 2;
        Listener(1.0f);
        g_Triggered.clear();
        for (int i = 0; i < 12; ++i)
        {
            // A director that has reached its limit for good clears its own enabled bit, and from
            // then on this loop no longer updates it.
            if (pDirector->m_uiBaseFlags & Bnf_Enabled)
                pDirector->Update();
            StopChildren(pDirector);
        }
        EXPECT_EQ(g_Triggered.size(), c.m_uiTriggers);
        EXPECT_EQ((pDirector->m_uiBaseFlags & Bnf_Enabled) != 0, c.m_bEnabled);
        if (c.m_uiDefFlags & OV_DIRECTOR_STOP_OUT_OF_RANGE)
        {
            // Leaving clears the count; coming back starts a new cycle.
            Listener(50.0f);
            pDirector->Update();
            EXPECT_EQ(pDirector->CurrentTriggerCount, 0u);
            Listener(1.0f);
            for (int i = 0; i < 6; ++i)
            {
                pDirector->Update();
                StopChildren(pDirector);
            }
            // The log was not cleared, so this is the first two triggers plus two of the new
            // cycle. Six updates do not give more, because the limit holds again.
            EXPECT_EQ(g_Triggered.size(), 4u);
        }
        if (!c.m_bResetWhenInactive)
        {
            // The count is still at the limit, so enabling the director again adds no trigger.
            pDirector->Trigger(nullptr);   // enabled again, then stopped at the limit once more
            EXPECT_EQ(g_Triggered.size(), c.m_uiTriggers);
            EXPECT_EQ(pDirector->m_uiBaseFlags & Bnf_Enabled, 0u);
        }
    }
    // A trigger condition is tested only before the delay: once active, the
    // director triggers after the listener has left.
    OvSgDirectorNode* pDirector = Director(Ov_Dn_Activate_Cyclic, "A", OV_DIRECTOR_TRIGGER_IN_RANGE);
    Listener(1.0f);
    // The first update only makes the director active. The child is triggered by the next one,
    // which leaves room to move the listener in between.
    pDirector->Update();
    EXPECT_EQ(pDirector->CurrentState, uint32_t(Ov_SgDir_Active));
    Listener(50.0f);
    g_Triggered.clear();
    pDirector->Update();
    EXPECT_EQ(g_Triggered, std::vector<std::string>{"A"});
}

TEST_F(OvSgDirectorNodeTest, ResetAndPickNextChild)
{
    OvSgDirectorNode* pDirector = Director(Ov_Dn_Activate_PingPong, "AB");
    Run(pDirector, 3, false);
    // These fields get values that differ from a fresh director's, so the checks below can tell
    // whether Reset touched them.
    pDirector->CurrentTriggerCount = 3;
    pDirector->CurrentTriggerDelay = 1.25f;
    pDirector->m_uiLastRandomIndex = 2;
    pDirector->m_uiFlags &= ~OV_DIRECTOR_FIRST_TRIGGER_PENDING;
    EXPECT_EQ(pDirector->m_bPingPongReverse, 1u);
    pDirector->Reset(nullptr);
    EXPECT_EQ(pDirector->CurrentTriggerCount, 0u);
    EXPECT_EQ(pDirector->m_uiLastRandomIndex, 0u);
    EXPECT_EQ(pDirector->m_bPingPongReverse, 0u);
    EXPECT_EQ(pDirector->GetLastTriggered(), nullptr);
    EXPECT_TRUE(pDirector->HasFlag(OV_DIRECTOR_FIRST_TRIGGER_PENDING));
    // Reset leaves the remaining delay as it was.
    EXPECT_EQ(pDirector->CurrentTriggerDelay, 1.25f);
    EXPECT_EQ(pDirector->CurrentState, uint32_t(Ov_SgDir_WaitingToActivate));
    for (OvSgNode* p = pDirector->GetFirstChild(); p; p = p->GetNextSibling())
        EXPECT_EQ(p->m_uiBaseFlags & Bnf_Enabled, 0u);

    // Picks with real audio children: definitions come back, nothing plays.
    OvWriteTestFile("step.wav", OvMakeWav(OvToneWav(100)));
    // Builds a director with three real audio children, calls PickNextChild n times and returns
    // the picks as letters. A null pick adds no letter, so an empty string means that nothing was
    // picked.
    auto pick = [&](uint32_t uiMethod, int n) {
        OvSgDirectorNode* pPicker = Director(uiMethod, "");
        std::vector<OvDefAudioNode*> defs;
        for (int i = 0; i < 3; ++i)
        {
            OvDefAudioNode* pSound = m_pAudio->CreateAudioDefinition();
            m_Held.push_back(pSound);
            pSound->SetAudioFilename("step.wav");
            defs.push_back(pSound);
            m_Held.push_back(pSound->CreateInstance(0, nullptr, pPicker, 1));
        }
        std::string order;
        for (int i = 0; i < n; ++i)
        {
            OvDefNode* pDef = pPicker->PickNextChild();
            // All three definitions use the same file, so they are told apart by address.
            for (size_t j = 0; j < defs.size(); ++j)
                if (pDef == defs[j])
                    order += char('A' + j);
        }
        if (!order.empty())
        {
            // A successful pick uses up the pending first trigger, just as a real trigger would.
            // With no pick there is nothing to check.
            EXPECT_FALSE(pPicker->HasFlag(OV_DIRECTOR_FIRST_TRIGGER_PENDING));
        }
        EXPECT_EQ(m_pAudio->GetActiveCount(), 0u);
        for (OvSgNode* p = pPicker->GetFirstChild(); p; p = p->GetNextSibling())
            EXPECT_FALSE(static_cast<OvSgAudioNode*>(p)->IsPlaying());
        return order;
    };
    // A pick starts nothing, so no child ever counts as running and the cyclic walk wraps freely
    // from C to A.
    EXPECT_EQ(pick(Ov_Dn_Activate_Cyclic, 5), "ABCAB");
    EXPECT_EQ(pick(Ov_Dn_Activate_PingPong, 5), "ABCBA");
    // The all-at-once method has no single next child to offer, so it picks nothing.
    EXPECT_EQ(pick(Ov_Dn_Activate_All, 2), "");
    EXPECT_EQ(pick(5, 2), "");
    // Only the count is checked: each of the six calls has to return one of the three definitions.
    const std::string random = pick(Ov_Dn_Activate_Random, 6);
    EXPECT_EQ(random.size(), 6u);
    EXPECT_EQ(Director(Ov_Dn_Activate_Random, "")->PickNextChild(), nullptr);
    // A director built directly, without CreateInstance and without children, must answer both
    // calls quietly.
    OvSgDirectorNode lone;
    EXPECT_EQ(lone.PickNextChild(), nullptr);
    EXPECT_EQ(lone.TriggerNextChild(), 0);
}

TEST_F(OvSgDirectorNodeTest, RandomOnAPlayingAudioChildStartsAnotherInstanceWhereItStands)
{
    OvWriteTestFile("hum.wav", OvMakeWav(OvToneWav(20000)));
    OvSgDirectorNode* pDirector = Director(Ov_Dn_Activate_Random, "");
    OvDefAudioNode* pSound = m_pAudio->CreateAudioDefinition();
    m_Held.push_back(pSound);
    pSound->SetAudioFilename("hum.wav");
    auto* pChild = static_cast<OvSgAudioNode*>(pSound->CreateInstance(0, nullptr, pDirector, 1));
    m_Held.push_back(pChild);
    // The child is marked as enabled but never started, which is why IsPlaying is still false for
    // it at the end.
    pChild->m_uiBaseFlags |= Bnf_Enabled;
    // The new instance has to take over this position. The check on y below looks for the 4.
    pChild->GetWorldMatrix(OtherFrameBufferIndex.load()).SetRow(3, OvVector3(3, 4, 5));
    EXPECT_EQ(pDirector->TriggerNextChild(), 1);
    // The last triggered node is the new instance, not the child that the schedule chose.
    auto* pStarted = dynamic_cast<OvSgAudioNode*>(pDirector->GetLastTriggered());
    ASSERT_NE(pStarted, nullptr);
    EXPECT_NE(pStarted, pChild);
    EXPECT_TRUE(pStarted->IsPlaying());
    EXPECT_FALSE(pChild->IsPlaying());
    EXPECT_EQ(pStarted->GetWorldPosition().y, 4.0f);
    pStarted->Stop();
}

TEST_F(OvSgDirectorNodeTest, TheDebugViewDrawsTextRangeAndMarkerAndTheBoxFollowsTheRadius)
{
    SphereLog spheres;
    // The log lives on the stack, so the previous sink is kept and put back before the test ends.
    OvPhysicsDebugDrawSink* pPrevious = OvSetPhysicsDebugDraw(&spheres);
    OvDebugTextStandIn& rText = OvGetDebugTextStandIn();
    rText.m_Entries.clear();
    rText.m_bRecording = true;

    OvSgDirectorNode* pDirector = Director(Ov_Dn_Activate_Cyclic, "");
    // Only the part after the bar appears in the debug text, here "Birds".
    pDirector->SetName("Level|Birds");
    pDirector->GetWorldMatrix(FrameBufferIndex.load()).SetRow(3, OvVector3(1, 2, 3));
    // Doubles the definition's radius of 5, so the director draws its range at 10.
    pDirector->MaxDistMul = 2.0f;
    pDirector->m_uiBaseFlags |= Bnf_ActiveUpdate | Bnf_ActiveDebugRender;
    pDirector->DebugRender();
    // The second pass shows the inactive look: the range sphere stays the same, but the marker
    // changes colour and has 12 segments, not 16.
    pDirector->m_uiBaseFlags &= ~Bnf_ActiveUpdate;
    pDirector->DebugRender();
    EXPECT_NE(pDirector->m_uiBaseFlags & Bnf_ActiveDebugRender, 0u);
    pDirector->GetDirectorDefinition()->m_uiBaseFlags |= Bnf_ActiveDebugRender;
    pDirector->GetDirectorDefinition()->DebugRender();
    // The definition clears its debug bit after drawing once, whereas the director keeps its own.
    EXPECT_EQ(pDirector->GetDirectorDefinition()->m_uiBaseFlags & Bnf_ActiveDebugRender, 0u);

    ASSERT_EQ(rText.m_Entries.size(), 2u);
    EXPECT_EQ(rText.m_Entries[0].m_Text, "(OvSgDirectorNode:Birds), 1.00, 2.00, 3.00");
    EXPECT_EQ(rText.m_Entries[0].m_uiColour, 0x80C0C0FFu);
    EXPECT_EQ(rText.m_Entries[0].m_iMode, 4);
    // Range and marker of the active director come first, then the same pair for the inactive one.
    // The last sphere is the definition's, drawn at its own radius of 5 without the instance's
    // multiplier.
    EXPECT_EQ(spheres.m_Spheres, (std::vector<std::string>{"60800080 r10.00 8x16", "60008000 r0.25 4x16",
                                                           "60800080 r10.00 8x16", "10400040 r0.25 4x12",
                                                           "60008080 r5.00 4x16"}));
    rText.m_bRecording = false;
    rText.m_Entries.clear();
    OvSetPhysicsDebugDraw(pPrevious);

    // With the physics' own drawing in place, the ranges reach the debug manager.
    MeridianLog debug;
    // The replacement manager is a local object too, so the global pointer is restored straight
    // after the one render call.
    OvNodeBase* pSavedDebug = OvDebugManager::s_pInstance;
    OvDebugManager::s_pInstance = &debug;
    pDirector->m_uiBaseFlags |= Bnf_ActiveUpdate;
    pDirector->DebugRender();
    OvDebugManager::s_pInstance = pSavedDebug;
    EXPECT_EQ(debug.m_Spheres, (std::vector<std::string>{"60800080 (1,2,3) r10.00 8x16", "60008000 (1,2,3) r0.25 4x16"}));

    OvBoundingBox box;
    ASSERT_EQ(pDirector->GetBoundingBox(box), 1);
    // The first box is relative to the node: 0 - 10 = -10. The second is placed at the node's
    // position (1,2,3), which gives 3 + 10 = 13 for z and 2 - 10 = -8 for y.
    EXPECT_EQ(box.vMin.x, -10.0f);
    EXPECT_EQ(box.vMax2.z, 13.0f);
    EXPECT_EQ(box.vMin2.y, -8.0f);
}
