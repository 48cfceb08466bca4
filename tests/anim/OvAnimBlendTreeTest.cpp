/*
 * Builds small animation state machines from definitions made in memory, creates them under an
 * animator and checks the clip weights, speeds, times and poses that result. A test fills
 * m_pMachineDef with trees, blends, variables and transitions, then calls Machine() to make and
 * link an instance, and updates that directly or through a frame of m_App. Expected times are
 * worked out from m_App.m_fFrameTime, 1/30 s unless a test changes it. Child() counts children in
 * definition order, while GetClips() is expected to run from the last clip to the first, so the
 * two indices differ.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "anim/OvAnimationStateMachine.h"
#include "runtime/OvClockManagerBase.h"

#include "OvAnimStreamTestRig.h"

namespace
{
// Keeps a copy of each DrawDebugText call, so a test can compare position, colour and wording
// after DebugRender has returned. The text goes into a std::string because the caller's buffer
// need not outlive the call.
struct RecordingSink : OvDebugTextSink
{
    struct Line
    {
        uint32_t uiColour;
        float x, y;
        int32_t iBackground;
        std::string text;
        int32_t iMax;
    };
    float DrawDebugText(uint32_t uiColour, const float afPosition[4], int32_t iBackground, const char* pcText,
                        int32_t iMaxChars) override
    {
        m_Lines.push_back(Line{uiColour, afPosition[0], afPosition[1], iBackground, pcText, iMaxChars});
        return 0.0f;
    }
    std::vector<Line> m_Lines;
};

class OvAnimBlendTreeTest : public OvStreamTest
{
protected:
    OvAnimBlendTreeTest()
    {
        m_pRig = Rig({"Root"}, {-1});
        m_pAnimator = Animator(m_pRig);
        m_pMachineDef = Def(new OvDefAnimStateMachine);
        m_App.m_fFrameTime = 1.0f / 30.0f;
    }
    // The sink is set through a static function, so it would outlast the fixture. The debug text
    // test registers a local object; clearing the pointer here also covers a test body that an
    // ASSERT ended early.
    ~OvAnimBlendTreeTest() override { OvAnimationStateMachine::SetDebugTextSink(nullptr); }

    // Takes a reference and lists the definition in m_Defs. The table tests replace m_pMachineDef
    // for each case, and the reference keeps the replaced definition alive while instances made
    // from it may still exist.
    template <class T>
    T* Def(T* pDef)
    {
        pDef->AddRef();
        m_Defs.push_back(pDef);
        return pDef;
    }
    // A stream of the given length moving Root's x from 0 to fTo.
    OvDefAnimStreamNode* StreamOf(float fLength, float fTo = 1.0f, float fStart = 0.0f)
    {
        OvPackAnimStreamInput input;
        input.m_fStartTime = fStart;
        // fStart moves the start time alone: end time and duration both stay fLength, so
        // StreamOf(4, 1, 0.5) starts at 0.5 and still has a duration of 4. The result can be null,
        // which is why callers assert it and print m_Message.
        input.m_fEndTime = fLength;
        input.m_fDuration = fLength;
        input.m_uiFlags = OV_STREAM_PLAY_LOOPED;
        input.m_Channels = {Full(OvQuaternion(), OvQuaternion(), OvVector3(), OvVector3(fTo, 0, 0), fLength)};
        input.m_ChannelNames = {"Root"};
        return LoadStream(input);
    }
    // Adds the tree to whatever m_pMachineDef points to at the moment, so a test that swaps the
    // machine definition has to do so first. The order of the calls is the order in which the
    // tests index GetStates().
    OvDefAnimBlendTreeRoot* Tree(const char* pcName, bool bDefault = false, bool bSync = false)
    {
        auto* pRoot = new OvDefAnimBlendTreeRoot;
        pRoot->SetName(pcName);
        pRoot->DefaultState = bDefault;
        pRoot->SynchroniseClips = bSync;
        m_pMachineDef->AddChild(pRoot);
        return pRoot;
    }
    OvDefAnimClip* Clip(OvDefNode* pParent, OvDefAnimStreamNode* pStream)
    {
        auto* pClip = new OvDefAnimClip;
        pClip->SetStream(pStream);
        pParent->AddChild(pClip);
        return pClip;
    }
    // pVariable may be null and a may be greater than b; both are cases that the weight test
    // relies on. The first child added belongs to the a end of the range, the second to the b end.
    OvDefAnimBlend2* Blend(OvDefNode* pParent, OvDefAnimTreeVariable* pVariable, float a, float b)
    {
        auto* pBlend = new OvDefAnimBlend2;
        pBlend->SetVariable(pVariable);
        pBlend->RangeStart = a;
        pBlend->RangeEnd = b;
        pParent->AddChild(pBlend);
        return pBlend;
    }
    OvDefAnimTreeVariable* Variable(const char* pcName, float fDefault)
    {
        auto* pVariable = new OvDefAnimTreeVariable;
        pVariable->SetName(pcName);
        pVariable->DefaultValue = fDefault;
        m_pMachineDef->AddChild(pVariable);
        return pVariable;
    }
    // pTo may be null, which gives a transition that is listed but cannot be started.
    OvDefAnimTransition* Transition(const char* pcName, OvDefNode* pFrom, OvDefNode* pTo, float fBlend)
    {
        auto* pTransition = new OvDefAnimTransition;
        pTransition->SetName(pcName);
        pTransition->SetStates(pFrom, pTo);
        pTransition->BlendTime = fBlend;
        m_pMachineDef->AddChild(pTransition);
        return pTransition;
    }
    // The machine under the animator, linked.
    OvAnimationStateMachine* Machine()
    {
        // The definition is expected to be complete by now, since the instance is built from it
        // here. Calling this again makes a second, independent instance from the same definition,
        // as the duration test does after its loop.
        auto* p = static_cast<OvAnimationStateMachine*>(m_pMachineDef->CreateInstance(0, nullptr, m_pAnimator, 1));
        m_Nodes.push_back(p);
        OvSgNode::PostResetTree(p);
        return p;
    }
    // Walks the sibling list from the first child. The result is null both when there are too few
    // children and when the child found is not a T, so tests that need the node assert it first.
    template <class T>
    static T* Child(OvSgNode* pNode, int iIndex)
    {
        OvSgNode* p = pNode->GetFirstChild();
        for (int i = 0; i < iIndex && p; ++i)
            p = p->GetNextSibling();
        return dynamic_cast<T*>(p);
    }

    OvDefAnimatorNode* m_pRig = nullptr;
    OvSgAnimatorNode* m_pAnimator = nullptr;
    OvDefAnimStateMachine* m_pMachineDef = nullptr;
};
}  // namespace

// The second child's share is (value - RangeStart) / (RangeEnd - RangeStart), held between 0 and
// 1, and the first child gets the rest. For 3 in the range 2 to 4 that is 1/2 each.
TEST_F(OvAnimBlendTreeTest, TwoWayBlendsShareTheirWeightByTheVariable)
{
    OvDefAnimStreamNode* pStream = StreamOf(1.0f);
    ASSERT_NE(pStream, nullptr) << m_Message;
    struct Case
    {
        const char* pcName;
        float a, b, fValue;
        int iChildren;
        bool bVariable;
        float fFirst, fSecond;
    };
    // Without a variable the value is 0, not the 5 in the table: (0 + 1) / (3 + 1) gives 0.25 to
    // the second child. With the range reversed, 4 to 2, a value of 4 already gives everything to
    // the second child. A lone child above the range gets 0, as the missing sibling's share is not
    // handed back to it; fSecond of -1 skips the check on that sibling.
    const std::vector<Case> cases = {
        {"middle", 2, 4, 3, 2, true, 0.5f, 0.5f},       {"above", 2, 4, 5, 2, true, 0.0f, 1.0f},
        {"below", 2, 4, 1, 2, true, 1.0f, 0.0f},        {"at RangeStart", 2, 4, 2, 2, true, 1.0f, 0.0f},
        {"a step at RangeStart", 4, 2, 4, 2, true, 0.0f, 1.0f}, {"at RangeEnd", 2, 4, 4, 2, true, 0.0f, 1.0f},
        {"one child above", 2, 4, 5, 1, true, 0.0f, -1.0f}, {"no variable counts as 0", -1, 3, 5, 2, false, 0.75f, 0.25f},
        {"a third child is ignored", 2, 4, 3, 3, true, 0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        // A new definition for each case keeps the "Move" trees and "Speed" variables of earlier
        // cases out of the machine under test.
        m_pMachineDef->RemoveFromTree(1, 0);
        m_pMachineDef = Def(new OvDefAnimStateMachine);
        OvDefAnimTreeVariable* pVariable = Variable("Speed", c.fValue);
        OvDefAnimBlend2* pBlend = Blend(Tree("Move", true), c.bVariable ? pVariable : nullptr, c.a, c.b);
        for (int i = 0; i < c.iChildren; ++i)
            Clip(pBlend, pStream);
        OvAnimationStateMachine* pMachine = Machine();
        auto* pRoot = dynamic_cast<OvAnimBlendTreeRoot*>(pMachine->GetCurrentState());
        ASSERT_NE(pRoot, nullptr);
        // A root weight other than 1 shows that the parent's weight is multiplied in: a share of
        // 0.75 has to arrive at the clip as 0.375.
        pRoot->Weight = 0.5f;
        pRoot->Evaluate(pMachine);
        auto* pTreeBlend = Child<OvAnimBlend2>(pRoot, 0);
        ASSERT_NE(pTreeBlend, nullptr);
        EXPECT_FLOAT_EQ(Child<OvAnimClip>(pTreeBlend, 0)->Weight, c.fFirst * 0.5f);
        if (c.fSecond >= 0.0f)
        {
            EXPECT_FLOAT_EQ(Child<OvAnimClip>(pTreeBlend, 1)->Weight, c.fSecond * 0.5f);
        }
        if (c.iChildren == 3)
        {
            EXPECT_EQ(Child<OvAnimClip>(pTreeBlend, 2)->Weight, 0.0f);
        }
        // The weight has to reach the stream as well, because it is the stream that blends onto
        // the animator.
        EXPECT_FLOAT_EQ(Child<OvAnimClip>(pTreeBlend, 0)->GetStream()->m_fStreamWeight, c.fFirst * 0.5f);
    }
}

// The tree's duration is the weighted mean of its clip lengths. At 0.25 the lengths 1 and 3 give
// 0.75 * 1 + 0.25 * 3 = 1.5. With SynchroniseClips the speed of a clip is its length divided by
// that duration, so 1 / 1.5 = 2/3 and 3 / 1.5 = 2, and both clips finish a loop together. Without
// it the duration is the same but the speeds stay 1.
TEST_F(OvAnimBlendTreeTest, DurationsSynchroniseTheClipSpeeds)
{
    OvDefAnimStreamNode* pShort = StreamOf(1.0f);
    OvDefAnimStreamNode* pLong = StreamOf(3.0f);
    ASSERT_TRUE(pShort && pLong) << m_Message;
    struct Case
    {
        bool bSync;
        float fValue;
        float fDuration, fShortSpeed, fLongSpeed;
    };
    // The last case shows that a clip of weight 0 is still kept in step: the duration is that of
    // the short clip, 1, and the long one runs at 3.
    for (const Case& c : std::vector<Case>{{true, 0.25f, 1.5f, 2.0f / 3.0f, 2.0f},
                                           {false, 0.25f, 1.5f, 1.0f, 1.0f},
                                           {true, 0.0f, 1.0f, 1.0f, 3.0f}})
    {
        SCOPED_TRACE(std::to_string(c.bSync) + " " + std::to_string(c.fValue));
        m_pMachineDef->RemoveFromTree(1, 0);
        m_pMachineDef = Def(new OvDefAnimStateMachine);
        OvDefAnimBlend2* pBlend = Blend(Tree("Move", true, c.bSync), Variable("Speed", c.fValue), 0.0f, 1.0f);
        Clip(pBlend, pShort);
        Clip(pBlend, pLong);
        OvAnimationStateMachine* pMachine = Machine();
        pMachine->UpdateTree(0x101u);
        auto* pRoot = static_cast<OvAnimBlendTreeRoot*>(pMachine->GetCurrentState());
        EXPECT_FLOAT_EQ(pRoot->GetDuration(), c.fDuration);
        EXPECT_FLOAT_EQ(pRoot->GetClips()[1]->GetStream()->LocalTimeScale, c.fShortSpeed) << "A is listed second";
        EXPECT_FLOAT_EQ(pRoot->GetClips()[0]->GetStream()->LocalTimeScale, c.fLongSpeed);
    }

    // A duration of 0 or not a number leaves the speeds as they are.
    auto* pRoot = static_cast<OvAnimBlendTreeRoot*>(Machine()->GetCurrentState());
    // The instance is new and has not been updated, so its speeds are still 1. Clip 0 is the one
    // of length 3, and an accepted duration would change its speed unless it were 3. NaN needs its
    // own case because it compares false with everything, so a plain test for "<= 0" would let it
    // through.
    for (float fBad : {0.0f, -1.0f, std::nanf("")})
    {
        pRoot->SyncToDuration(fBad);
        EXPECT_FLOAT_EQ(pRoot->GetClips()[0]->GetStream()->LocalTimeScale, 1.0f);
    }
}

// Blending goes clip by clip in list order, so the order decides the pose. The list runs from the
// last child to the first at both levels: C from the outer blend, then B and A from the inner one.
TEST_F(OvAnimBlendTreeTest, ClipsListInTheOrderTheyWriteAndBlendOnTheAnimator)
{
    OvDefAnimStreamNode* pA = StreamOf(1.0f, 2.0f);
    OvDefAnimStreamNode* pB = StreamOf(1.0f, 6.0f);
    OvDefAnimStreamNode* pC = StreamOf(1.0f, 10.0f);
    ASSERT_TRUE(pA && pB && pC) << m_Message;
    // One variable drives both blends. At 0.5 C gets half, and the inner blend's half is split
    // again, leaving 0.25 each for A and B.
    OvDefAnimTreeVariable* pVariable = Variable("Mix", 0.5f);
    OvDefAnimBlend2* pOuter = Blend(Tree("Nested", true), pVariable, 0.0f, 1.0f);
    OvDefAnimBlend2* pInner = Blend(pOuter, pVariable, 0.0f, 1.0f);
    Clip(pInner, pA);
    Clip(pInner, pB);
    Clip(pOuter, pC);
    OvAnimationStateMachine* pMachine = Machine();
    auto* pRoot = static_cast<OvAnimBlendTreeRoot*>(pMachine->GetCurrentState());
    ASSERT_EQ(pRoot->GetClips().size(), 3u);
    const OvDefNode* apExpected[] = {pC, pB, pA};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pRoot->GetClips()[i]->GetStreamDefinition(), apExpected[i]) << i;

    // The first clip replaces the channel, the later ones blend by weight.
    pRoot->SetTime(0.5f);
    // The bank index is taken before the frame because the check afterwards reads the bank that
    // was named at this point.
    const uint32_t b = Bank();
    m_App.RunFrame();
    // The tree moved a frame on before the clips took its time, and each played a frame.
    const float t = 0.5f + 2.0f * m_App.m_fFrameTime;
    const float fC = 10.0f * t, fB = 6.0f * t, fA = 2.0f * t;
    float fExpected = fC;                          // weight 0.5 on an unwritten channel: replaced
    // With t about 0.567, C gives 5.667, B pulls it to 5.1 and A to about 4.108. A plain weighted
    // mean would give about 3.967, so the check tells the two ways of blending apart.
    fExpected += (fB - fExpected) * 0.25f;
    fExpected += (fA - fExpected) * 0.25f;
    EXPECT_NEAR(m_pAnimator->m_aStates[b][0].GetFloat(8), fExpected, 0.02f);
}

// The variable stays at 0, so the first child has the whole weight and the second has none.
// GetClips()[0] is the second child, the light clip that keeps time without writing a channel.
TEST_F(OvAnimBlendTreeTest, AdvanceSetsStreamTimesOnceAndLightClipsOnlyKeepTime)
{
    OvDefAnimStreamNode* pStream = StreamOf(4.0f, 1.0f, 0.5f);
    ASSERT_NE(pStream, nullptr) << m_Message;
    OvDefAnimBlend2* pBlend = Blend(Tree("Move", true), Variable("Speed", 0.0f), 0.0f, 1.0f);
    Clip(pBlend, pStream);
    Clip(pBlend, pStream);
    OvAnimationStateMachine* pMachine = Machine();
    auto* pRoot = static_cast<OvAnimBlendTreeRoot*>(pMachine->GetCurrentState());
    pRoot->SetTime(1.0f);
    pMachine->UpdateTree(0x101u);
    const float dt = m_App.m_fFrameTime;
    // Evaluation moved the tree on by a frame; the clips start there plus StartTime and play a frame.
    for (OvAnimClip* pClip : pRoot->GetClips())
        EXPECT_NEAR(pClip->GetStream()->LocalTime, 1.0f + dt + 0.5f + dt, 1e-5f);
    // SetTime asks for one hand-over of the tree time to the streams. With the request cleared,
    // the next update must not overwrite the 3.0 set by hand below.
    EXPECT_EQ(pRoot->m_bResync, 0u);
    pRoot->GetClips()[0]->GetStream()->LocalTime = 3.0f;
    pMachine->UpdateTree(0x101u);
    EXPECT_NEAR(pRoot->GetClips()[0]->GetStream()->LocalTime, 3.0f + dt, 1e-5f) << "left to the stream";
    // The clip of weight 0 (listed first) kept its time without writing to the animator.
    EXPECT_EQ(pRoot->GetClips()[0]->Weight, 0.0f);
    EXPECT_EQ(pRoot->GetClips()[0]->GetStream()->m_ChannelStates[0].GetFlags(), 0u);
    EXPECT_NE(pRoot->GetClips()[1]->GetStream()->m_ChannelStates[0].GetFlags(), 0u);

    // Reset and relinking keep the tree time and make new streams.
    const float fTreeTime = pRoot->GetTreeTime();
    // The old stream serves as an address to compare with and is not read after the reset. The
    // tree instance itself survives, which the ASSERT on GetCurrentState() confirms before pRoot
    // is used again.
    OvSgAnimStreamNode* pOld = pRoot->GetClips()[0]->GetStream();
    OvSgNode::ResetTree(pMachine);
    OvSgNode::PostResetTree(pMachine);
    ASSERT_EQ(pMachine->GetCurrentState(), pRoot);
    EXPECT_EQ(pRoot->GetTreeTime(), fTreeTime);
    EXPECT_NE(pRoot->GetClips()[0]->GetStream(), pOld);
}

// Both trees are marked as default. The later one wins, and the earlier one must not be left
// active, or its clips would go on being updated beside the current tree.
TEST_F(OvAnimBlendTreeTest, TheLastDefaultTreeIsCurrent)
{
    OvDefAnimStreamNode* pStream = StreamOf(1.0f);
    ASSERT_NE(pStream, nullptr) << m_Message;
    OvDefAnimTreeVariable* pVariable = Variable("V", 0.0f);
    for (const char* pcName : {"First", "Second"})
    {
        OvDefAnimBlend2* pBlend = Blend(Tree(pcName, true), pVariable, 0.0f, 1.0f);
        Clip(pBlend, pStream);
        Clip(pBlend, pStream);
    }
    OvAnimationStateMachine* pMachine = Machine();
    ASSERT_EQ(pMachine->GetStates().size(), 2u);
    EXPECT_EQ(pMachine->GetCurrentState(), pMachine->GetStates()[1]);
    // Started and stopped: the earlier tree's blend children lost ActiveUpdate again.
    OvSgNode* pFirstBlend = pMachine->GetStates()[0]->GetFirstChild();
    EXPECT_EQ(pFirstBlend->GetFirstChild()->m_uiBaseFlags & Bnf_ActiveUpdate, 0u);
    OvSgNode* pSecondBlend = pMachine->GetStates()[1]->GetFirstChild();
    EXPECT_NE(pSecondBlend->GetFirstChild()->m_uiBaseFlags & Bnf_ActiveUpdate, 0u);
}

// While a transition runs it is itself the machine's current state. Once its fraction reaches 1
// the end tree takes that place and the transition is stopped with its fraction back at 0.
TEST_F(OvAnimBlendTreeTest, TransitionsBlendAndCompleteIntoTheirEndTree)
{
    OvDefAnimStreamNode* pStream = StreamOf(2.0f);
    ASSERT_NE(pStream, nullptr) << m_Message;
    struct Case
    {
        const char* pcName;
        float fBlend, fDelta;
        int iCompletesAt;   // evaluation that completes, 0: never within 20
    };
    // The fraction grows by delta / BlendTime per update: (1/30) / 0.25 is 0.133, which makes
    // 0.933 after seven updates and passes 1 on the eighth. A BlendTime of 0 completes at once if
    // time passes, but 0 / 0 is not a number and reaches nothing. A negative time would count
    // downwards, and the fraction is expected to stay at 0.
    for (const Case& c : std::vector<Case>{{"0.25 s at 1/30", 0.25f, 1.0f / 30.0f, 8},
                                           {"BlendTime 0", 0.0f, 1.0f / 30.0f, 1},
                                           {"BlendTime 0, no delta", 0.0f, 0.0f, 0},
                                           {"negative", -0.5f, 1.0f / 30.0f, 0}})
    {
        SCOPED_TRACE(c.pcName);
        m_pMachineDef->RemoveFromTree(1, 0);
        m_pMachineDef = Def(new OvDefAnimStateMachine);
        OvDefAnimBlendTreeRoot* pIdle = Tree("Idle", true);
        Clip(pIdle, pStream);
        OvDefAnimBlendTreeRoot* pWalk = Tree("Walk");
        Clip(pWalk, pStream);
        Transition("IdleToWalk", pIdle, pWalk, c.fBlend);
        // Added second, so it leaves index 0 to IdleToWalk while still counting in
        // GetTransitionCount().
        Transition("Dangling", pIdle, nullptr, 0.1f);
        m_App.m_fFrameTime = c.fDelta;
        OvAnimationStateMachine* pMachine = Machine();
        ASSERT_EQ(pMachine->GetTransitionCount(), 2u) << "an unresolved transition stays listed";
        EXPECT_EQ(pMachine->StartTransition("Dangling"), 0);
        EXPECT_EQ(pMachine->StartTransition("Nothing"), 0);
        ASSERT_EQ(pMachine->StartTransition("IdleToWalk"), 1);
        OvAnimTransition* pTransition = pMachine->GetTransition(0);
        int iCompleted = 0;
        for (int i = 1; i <= 20 && !iCompleted; ++i)
        {
            pMachine->UpdateTree(0x101u);
            // Comparing with the transition itself finds the first update after which it is no
            // longer current; the loop then ends and iCompleted keeps that update's number.
            if (pMachine->GetCurrentState() != pTransition)
                iCompleted = i;
            else
                EXPECT_GE(pTransition->m_fFraction, 0.0f);
        }
        EXPECT_EQ(iCompleted, c.iCompletesAt);
        if (c.iCompletesAt)
        {
            EXPECT_EQ(pMachine->GetCurrentState(), pMachine->GetStates()[1]);
            EXPECT_EQ(pTransition->m_fFraction, 0.0f) << "stopped";
        }
        else
        {
            EXPECT_EQ(pTransition->m_fFraction, 0.0f);
            EXPECT_EQ(pMachine->GetStates()[0]->Weight, 1.0f) << "the start tree keeps the whole weight";
        }
        // Refused in both outcomes, because Idle is not the current state in either: Walk is
        // current after completion, and otherwise the transition still is.
        EXPECT_EQ(pMachine->StartTransition("IdleToWalk"), c.iCompletesAt ? 0 : 0);
        m_App.m_fFrameTime = 1.0f / 30.0f;
    }
}

// The end tree has to take over the time in StartTransition itself, since no update runs between
// the start and the check.
TEST_F(OvAnimBlendTreeTest, SynchronisedTransitionsStartTheEndTreeAtTheStartTreesTime)
{
    OvDefAnimStreamNode* pStream = StreamOf(2.0f);
    ASSERT_NE(pStream, nullptr) << m_Message;
    OvDefAnimBlendTreeRoot* pIdle = Tree("Idle", true);
    Clip(pIdle, pStream);
    OvDefAnimBlendTreeRoot* pWalk = Tree("Walk");
    Clip(pWalk, pStream);
    // Joins the same two trees without synchronising, so the request has to be resolved by the
    // transition's name and not by its end points.
    Transition("Plain", pIdle, pWalk, 0.5f);
    Transition("Synced", pIdle, pWalk, 0.5f)->SynchroniseStates = 1;
    OvAnimationStateMachine* pMachine = Machine();
    pMachine->GetStates()[0]->SetTime(0.75f);
    ASSERT_EQ(pMachine->StartTransition("Synced"), 1);
    EXPECT_EQ(pMachine->GetStates()[1]->GetTreeTime(), 0.75f);
}

TEST_F(OvAnimBlendTreeTest, TheMachineDrivesItsTreeNotItsChildrenAndGoesOnToItsSiblings)
{
    OvDefAnimStreamNode* pStream = StreamOf(2.0f);
    ASSERT_NE(pStream, nullptr) << m_Message;
    Clip(Tree("Idle", true), pStream);
    OvAnimationStateMachine* pMachine = Machine();
    auto* pSibling = Keep(new OvSgNode);
    pSibling->m_uiBaseFlags |= 0x181u;
    // Added after the machine, so the traversal reaches it only if it goes on once the machine has
    // been handled.
    m_pAnimator->AddChild(pSibling);
    pMachine->m_uiBaseFlags = 0;   // its own flags are not consulted
    auto* pRoot = static_cast<OvAnimBlendTreeRoot*>(pMachine->GetCurrentState());
    const float fBefore = pRoot->GetTreeTime();
    m_App.RunFrame();
    const float dt = m_App.m_fFrameTime;
    EXPECT_NEAR(pRoot->GetTreeTime(), fBefore + dt, 1e-6f);
    // After two frames the clip stands at 3 * dt: the first frame moves the tree on by dt, hands
    // that time over and plays the clip for dt, and the second plays it for dt again. If the
    // traversal also updated the clip as an ordinary child, the time would be further on.
    m_App.RunFrame();
    // The clip plays once a frame: the traversal does not reach it besides the machine.
    EXPECT_NEAR(pRoot->GetClips()[0]->GetStream()->LocalTime, fBefore + 3 * dt, 1e-5f);
    EXPECT_NE(pSibling->m_uiExtFlags & Bnf_DisableUpdate, 0u) << "the sibling was updated";

    // Reset leaves it idle; the transitions are gone until it is linked again.
    pMachine->Reset(nullptr);
    EXPECT_EQ(pMachine->GetCurrentState(), nullptr);
    EXPECT_EQ(pMachine->GetTransitionCount(), 0u);
}

// The output is one header for the current tree and one line for each clip, including the clip of
// weight 0. LoopDur is 2.00 because both clips are 2 s long, whatever their weights.
TEST_F(OvAnimBlendTreeTest, TheDebugTextShowsTheTreeAndItsClips)
{
    OvDefAnimStreamNode* pStream = StreamOf(2.0f);
    ASSERT_NE(pStream, nullptr) << m_Message;
    OvDefAnimBlend2* pBlend = Blend(Tree("Idle", true), Variable("V", 0.0f), 0.0f, 1.0f);
    Clip(pBlend, pStream);
    Clip(pBlend, pStream);
    OvAnimationStateMachine* pMachine = Machine();
    pMachine->UpdateTree(0x101u);
    RecordingSink sink;
    OvAnimationStateMachine::SetDebugTextSink(&sink);
    pMachine->m_uiBaseFlags |= Bnf_ActiveDebugRender;
    pMachine->DebugRender();
    EXPECT_NE(pMachine->m_uiBaseFlags & Bnf_ActiveDebugRender, 0u) << "the flag stays set";
    ASSERT_EQ(sink.m_Lines.size(), 3u);
    // rfind with position 0 can match only at the start, so this checks the beginning of the line
    // and leaves the tree name and the numbers after it open.
    EXPECT_EQ(sink.m_Lines[0].text.rfind("Current Tree: ", 0), 0u) << sink.m_Lines[0].text;
    EXPECT_NE(sink.m_Lines[0].text.find(" Time: "), std::string::npos);
    EXPECT_NE(sink.m_Lines[0].text.find(" LoopDur:2.00"), std::string::npos);
    EXPECT_EQ(sink.m_Lines[0].x, 10.0f);
    EXPECT_EQ(sink.m_Lines[0].y, 10.0f);
    EXPECT_EQ(sink.m_Lines[0].uiColour, 0xFFFFD0D0u);
    EXPECT_EQ(sink.m_Lines[0].iBackground, 0);
    EXPECT_EQ(sink.m_Lines[0].iMax, -1);
    // Clip lines are indented by 20 from the header and follow at steps of 40, at y 50 and then
    // 90.
    EXPECT_EQ(sink.m_Lines[1].x, 30.0f);
    EXPECT_EQ(sink.m_Lines[1].y, 50.0f);
    EXPECT_EQ(sink.m_Lines[2].y, 90.0f);
    EXPECT_NE(sink.m_Lines[1].text.find(" Time:"), std::string::npos) << sink.m_Lines[1].text;
    EXPECT_NE(sink.m_Lines[1].text.find(" Frc2:"), std::string::npos);
}
