// Timelines: the clock (advance, end step, pause), the length rule, time-frame
// modes, the save request; the events' firing rule on 32-bit floats; the order in
// which events and their timeline update; the default event's messages into a
// script; the flow-control loop region and attribute events; attributes, icons
// and menus; scripts that wait on a timeline.
#include "logic/OvSgTimelineNode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvLogicTestFixture.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvMemoryFile.h"
#include "core/OvMenu.h"
#include "core/OvSgManager.h"
#include "core/OvXmlDocument.h"
#include "logic/OvDefTimeLineEventNode.h"
#include "logic/OvDefTimelineNode.h"
#include "logic/OvSgTimeLineEventNode.h"
#include "logic/OvTimeLineEvent_Attribute.h"
#include "logic/OvTimeLineFlowControlEventNode.h"
#include "logic/OvTimelineManager.h"
#include "runtime/OvApp.h"
#include "script/OvSgLuaScriptNode.h"

using ::testing::ElementsAre;

// An event that records the timeline time it sees and its start and end calls,
// with the active bit read during each call.
class TestRecordingEvent : public OvSgTimeLineEventNodeBase
{
    OV_DECLARE_NODE_CLASS(TestRecordingEvent)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // The base class runs first because it applies the firing rule, so OnStart and OnEnd are
    // recorded before the time of the same frame. An event without a timeline ancestor has a null
    // timeline and records no time.
    void Update() override
    {
        OvSgTimeLineEventNodeBase::Update();
        if (GetTimeline())
            m_Seen.push_back(GetTimeline()->GetNodeTime());
    }
    // The digit is the active bit as the callback finds it. "S0" shows that OnStart runs before
    // the bit is set, and "E1" that OnEnd runs before it is cleared. Swapping either order in the
    // base class changes these strings.
    void OnStart() override { m_Calls.push_back("S" + std::to_string(m_uiIsActive)); }
    void OnEnd() override { m_Calls.push_back("E" + std::to_string(m_uiIsActive)); }
    std::vector<float> m_Seen;
    std::vector<std::string> m_Calls;
};
OV_RTTI TestRecordingEvent::s_Rtti(OV_CLASS_KIND_NODE, "TestRecordingEvent", &OvSgTimeLineEventNodeBase::s_Rtti,
                                   OvMakeClassId("OTRE"), 0, 256, &OvSgManager::s_pInstance,
                                   &OvNewObject<TestRecordingEvent>);

// Stands for the animation stream class of a later folder: only its id matters.
class TestStreamNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(TestStreamNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
};
OV_RTTI TestStreamNode::s_Rtti(OV_CLASS_KIND_NODE, "TestStreamNode", &OvSgNode::s_Rtti, OvMakeClassId("OASN"), 0, 240,
                               &OvSgManager::s_pInstance, &OvNewObject<TestStreamNode>);
class TestDerivedStreamNode : public TestStreamNode
{
    OV_DECLARE_NODE_CLASS(TestDerivedStreamNode)
};
// This class has an id of its own and reaches "OASN" only through the base record given here. A
// timeline that compared just the parent's own id would miss it, which is what the "derived
// stream" case checks.
OV_RTTI TestDerivedStreamNode::s_Rtti(OV_CLASS_KIND_NODE, "TestDerivedStreamNode", &TestStreamNode::s_Rtti,
                                      OvMakeClassId("OTDS"), 0, 240, &OvSgManager::s_pInstance,
                                      &OvNewObject<TestDerivedStreamNode>);

namespace
{
// An application whose save request is counted.
class SaveCountingApp : public OvApp
{
public:
    int SaveGame() override { return ++m_iSaves; }
    int m_iSaves = 0;
};

// Holds one shared timeline definition from which the tests create their instances. Tests drive
// the nodes in two ways: Frames() runs whole frames through the scene, while a direct Update()
// moves a single node and leaves its siblings alone.
class TimelineTest : public LogicSceneFixture
{
protected:
    void SetUp() override
    {
        LogicSceneFixture::SetUp();
        // A step of 0.5 is exact in binary, so sums such as 0.5, 1.0 and 1.5 carry no rounding and
        // the tests can compare times with plain equality. A step like 0.1 would break those
        // comparisons.
        m_App.m_fFrameTime = 0.5f;
        m_pTimelineDef = Adopt(new OvDefTimelineNode);
        m_pTimelineDef->AddRef();
        m_pTimelineDef->SetName("tl");
    }
    // A null parent means the scene root here, so that Frames() reaches the timeline. A test that
    // needs a timeline with no parent must call CreateInstance itself.
    OvSgTimelineNode* MakeTimeline(OvSgNode* pParent = nullptr)
    {
        return Adopt(static_cast<OvSgTimelineNode*>(
            m_pTimelineDef->CreateInstance(0, nullptr, pParent ? pParent : m_pRoot, 0)));
    }
    // Start and duration are written straight into the fields, which does not touch the timeline's
    // length. Call PostReset on the timeline afterwards, or set m_fLength by hand. With length 0
    // the event never fires.
    TestRecordingEvent* MakeEvent(OvSgNode* pParent, float fStart, float fDuration)
    {
        TestRecordingEvent* pEvent = MakeNode<TestRecordingEvent>("ev", pParent);
        pEvent->m_fStart = fStart;
        pEvent->m_fDuration = fDuration;
        return pEvent;
    }

    OvDefTimelineNode* m_pTimelineDef = nullptr;
};

// Within a frame the events update first and the timeline acts on its time afterwards. With length
// 2 and steps of 0.5, the fourth frame advances the time to 2.0. The fifth shows 2.0 to the event,
// which ends, and only then does the end step zero the time and clear Enabled.
TEST_F(TimelineTest, EventsSeeTheTimeBeforeTheAdvanceAndTheEndStepDisables)
{
    OvSgTimelineNode* pTimeline = MakeTimeline();
    TestRecordingEvent* pEvent = MakeEvent(pTimeline, 0.0f, 2.0f);
    pTimeline->PostReset();
    ASSERT_FLOAT_EQ(pTimeline->GetLength(), 2.0f);
    Frames(5);
    EXPECT_THAT(pEvent->m_Seen, ElementsAre(0.0f, 0.5f, 1.0f, 1.5f, 2.0f));
    EXPECT_EQ(pTimeline->m_uiBaseFlags & Bnf_Enabled, 0u);
    EXPECT_EQ(pTimeline->LocalTime, 0.0f);
    EXPECT_THAT(pEvent->m_Calls, ElementsAre("S0", "E1"));
    Frames(2);
    EXPECT_EQ(pEvent->m_Seen.size(), 5u);   // a disabled timeline's events do not update

    // DisableAtEnd clear: one frame at 0 after the end, then on again.
    OvSgTimelineNode* pLooping = MakeTimeline();
    pLooping->m_uiDisableAtEnd = 0;
    TestRecordingEvent* pLoopEvent = MakeEvent(pLooping, 0.0f, 2.0f);
    pLooping->PostReset();
    // Five frames show 0 to 2.0, the end step in the fifth sets the time back to 0, and frames six
    // and seven show 0 and 0.5. The first timeline is disabled by now, so these frames do not add
    // to its event's record.
    Frames(7);
    EXPECT_THAT(pLoopEvent->m_Seen, ElementsAre(0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 0.0f, 0.5f));
    EXPECT_NE(pLooping->m_uiBaseFlags & Bnf_Enabled, 0u);
}

TEST_F(TimelineTest, PausePointsHoldTheTime)
{
    struct Case
    {
        const char* pcName;
        float fPauseAt;
        std::vector<float> expected;   // local time after each frame, from 1.0
    };
    // From 1.0, a step of 0.5 would reach 1.5. A pause point at 1.2 lies in between, so the time
    // stops at exactly 1.2 and stays there. A point at 0.8 is already passed and has no effect,
    // and 0 stands for no pause point.
    const Case aCases[] = {
        {"holds at 1.2", 1.2f, {1.2f, 1.2f, 1.2f}},
        {"behind the time", 0.8f, {1.5f, 2.0f, 2.5f}},
        {"zero clears", 0.0f, {1.5f, 2.0f, 2.5f}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcName);
        OvSgTimelineNode* pTimeline = MakeTimeline();
        pTimeline->LocalTime = 1.0f;
        pTimeline->PauseAt(c.fPauseAt);
        std::vector<float> times;
        for (int i = 0; i < 3; ++i)
        {
            // No PostReset was made, so the length is 0 and no end step interferes even at 2.5.
            pTimeline->Update();
            times.push_back(pTimeline->LocalTime);
        }
        EXPECT_EQ(times, c.expected);
        // Clearing the pause point lets the time go on from where it was held, without catching up
        // on the frames spent waiting: 1.2 becomes 1.7, not 3.0.
        pTimeline->ClearPause();
        pTimeline->Update();
        EXPECT_FLOAT_EQ(pTimeline->LocalTime, c.expected.back() + 0.5f);
    }

    // The script methods reach the same operations.
    OvSgTimelineNode* pTimeline = MakeTimeline();
    pTimeline->SetName("scripted");
    // The script looks the timeline up by name, so it has to be registered with the application
    // before the frame that runs the script. Its statements stand outside any function, and one
    // frame is enough to execute them.
    m_App.AddNamedNode(pTimeline);
    MakeScript("driver", "local tl = FindNodeByName('scripted')\ntl:PauseAt(1.25)\n");
    Frames(1);
    EXPECT_FLOAT_EQ(pTimeline->GetPauseAt(), 1.25f);
}

TEST_F(TimelineTest, TheLengthCountsChildrenAndGrandchildrenOnly)
{
    OvSgTimelineNode* pTimeline = MakeTimeline();
    MakeEvent(pTimeline, 0.5f, 1.0f);
    OvSgNode* pGroup = MakeNode<OvSgNode>("group", pTimeline);
    MakeEvent(pGroup, 1.0f, 1.5f);
    OvSgNode* pDeeper = MakeNode<OvSgNode>("deeper", pGroup);
    TestRecordingEvent* pDeep = MakeEvent(pDeeper, 2.0f, 3.0f);
    pTimeline->PostReset();
    // The child ends at 0.5 + 1.0 = 1.5 and the grandchild at 1.0 + 1.5 = 2.5. The event one level
    // deeper would end at 5.0 but is not counted, so the largest end found is 2.5.
    EXPECT_FLOAT_EQ(pTimeline->GetLength(), 2.5f);

    // The great-grandchild still fires, ended at the length.
    pTimeline->LocalTime = 2.25f;
    pDeep->Update();
    pTimeline->LocalTime = 2.5f;
    // The event's own end is 5.0, but the length 2.5 cuts it short, so this update ends it.
    pDeep->Update();
    EXPECT_THAT(pDeep->m_Calls, ElementsAre("S0", "E1"));

    // Reset without PostReset: length 0, the time runs on without an end.
    pTimeline->Reset(nullptr);
    EXPECT_EQ(pTimeline->GetLength(), 0.0f);
    pTimeline->LocalTime = 9.0f;
    pTimeline->Update();
    EXPECT_FLOAT_EQ(pTimeline->LocalTime, 9.5f);
    // The length never shrinks here.
    pTimeline->m_fLength = 7.0f;
    // ComputeLength keeps the present length if it is larger than what the children need: 2.5 is
    // below 7, so 7 stays. To get a shorter length, Reset must first take it back to 0.
    pTimeline->ComputeLength();
    EXPECT_FLOAT_EQ(pTimeline->GetLength(), 7.0f);
}

TEST_F(TimelineTest, UnderAStreamATimelineFollowsItsParent)
{
    struct Case
    {
        const char* pcName;
        OvSgNode* pParent;
        uint32_t uiMode;
        uint32_t uiDisableAtEnd;
    };
    OvSgNode* pStream = MakeNode<TestStreamNode>("stream", nullptr);
    OvSgNode* pDerived = MakeNode<TestDerivedStreamNode>("derived", nullptr);
    OvSgNode* pPlain = MakeNode<OvSgNode>("plain", nullptr);
    // Under a stream, creation sets mode 2 and clears DisableAtEnd. With any other parent, or
    // none, the timeline keeps its local mode 0 and is disabled at its end. The derived stream
    // must behave like its base.
    const Case aCases[] = {{"stream", pStream, 2, 0},
                           {"derived stream", pDerived, 2, 0},
                           {"other parent", pPlain, 0, 1},
                           {"no parent", nullptr, 0, 1}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcName);
        // MakeTimeline would replace the null parent by the scene root, so the instance is created
        // directly.
        auto* pTimeline = Adopt(static_cast<OvSgTimelineNode*>(m_pTimelineDef->CreateInstance(0, nullptr, c.pParent, 0)));
        EXPECT_EQ(pTimeline->GetTimeFrame(), c.uiMode);
        EXPECT_EQ(pTimeline->m_uiDisableAtEnd, c.uiDisableAtEnd);
    }
}

TEST_F(TimelineTest, ModesDecideWhatPausedAndTheEndStepDo)
{
    // Paused stops a local timeline, not one that follows the clock or its parent.
    OvSgNode* pParent = MakeNode<OvSgNode>("parent", nullptr);
    for (uint32_t uiMode : {0u, 1u, 2u})
    {
        SCOPED_TRACE(uiMode);
        OvSgTimelineNode* pTimeline = MakeTimeline(pParent);
        pTimeline->SetTimeFrame(uiMode);
        pTimeline->m_uiBaseFlags |= Bnf_Paused;
        pParent->LocalTime = 0.0f;
        m_App.m_uiSeconds = 0;
        const float fBefore = pTimeline->GetNodeTime();
        pTimeline->Update();
        // The clock and the parent move after the Update, with no further Update before the next
        // read. A changed result therefore shows that GetNodeTime reads its source at the time of
        // the call in modes 1 and 2, while mode 0 returns the timeline's own time, which Paused
        // has held.
        m_App.m_uiSeconds = 1;   // the clock moves on
        pParent->LocalTime = 1.0f;
        EXPECT_EQ(pTimeline->GetNodeTime() != fBefore, uiMode != 0);
        m_App.m_uiSeconds = 0;
    }

    // With DisableAtEnd clear the end step runs again every frame while the time
    // stays at or past the length (it sets Enabled each time).
    m_App.m_uiSeconds = 3;
    pParent->LocalTime = 3.0f;
    for (uint32_t uiMode = 1; uiMode <= 5; ++uiMode)
    {
        SCOPED_TRACE(uiMode);
        OvSgTimelineNode* pTimeline = MakeTimeline(pParent);
        pTimeline->SetTimeFrame(uiMode);
        pTimeline->m_uiDisableAtEnd = 0;
        pTimeline->m_fLength = 2.0f;
        for (int i = 0; i < 2; ++i)
        {
            // Enabled is cleared by hand before each Update, so finding it set again proves that
            // the end step ran in this very pass and not just in the first one. It also shows that
            // Update does its work on a disabled timeline when called directly.
            pTimeline->m_uiBaseFlags &= ~Bnf_Enabled;
            pTimeline->Update();
            EXPECT_NE(pTimeline->m_uiBaseFlags & Bnf_Enabled, 0u) << i;
        }
    }
    m_App.m_uiSeconds = 0;

    // The save request, once per end step: repeated under a parent, once in mode 0.
    SaveCountingApp app;
    OvSgTimelineNode* pFollowing = MakeTimeline(pParent);
    pFollowing->SetTimeFrame(OV_TIME_FRAME_PARENT);
    pFollowing->m_uiDisableAtEnd = 0;
    pFollowing->m_uiSaveOnEnd = 1;
    pFollowing->m_fLength = 2.0f;
    // The parent's time is 3 against a length of 2. Ending this timeline does not move its
    // parent's time back, so the second Update finds the end reached again and asks for another
    // save.
    pFollowing->Update();
    pFollowing->Update();
    EXPECT_EQ(app.m_iSaves, 2);

    OvSgTimelineNode* pTimeline = MakeTimeline();
    pTimeline->m_uiSaveOnEnd = 1;
    pTimeline->m_fLength = 1.0f;
    pTimeline->LocalTime = 1.0f;
    // The first Update finds 1.0 at length 1, asks for a save and zeroes the time. The second
    // finds 0, which is below the length, so the total rises only from 2 to 3.
    pTimeline->Update();
    pTimeline->Update();
    EXPECT_EQ(app.m_iSaves, 3);
    EXPECT_EQ(pTimeline->m_uiBaseFlags & Bnf_Enabled, 0u);
    EXPECT_EQ(pTimeline->LocalTime, 0.0f);
    pTimeline->m_uiSaveOnEnd = 0;
    pTimeline->LocalTime = 1.0f;
    pTimeline->Update();
    EXPECT_EQ(app.m_iSaves, 3);
}

TEST_F(TimelineTest, TheFiringRuleOpensTheIntervalAtBothEnds)
{
    struct Case
    {
        const char* pcName;
        float fStart;
        float fDuration;
        float fLength;
        std::vector<float> times;
        std::vector<std::string> calls;
    };
    // An event ends at Start + Duration or at the timeline's length, whichever is earlier, and
    // starts only when an update sees a time strictly between Start and that end. For Start 0.5
    // and Duration 1, time 0.5 does nothing, 1.0 starts and 1.5 ends. Stepping from 0.25 to 1.75
    // sees no time inside, so neither call is made. Start 3 with length 2 leaves no interval at
    // all, even at 3.5.
    const Case aCases[] = {
        {"start after Start, end at the end", 0.5f, 1.0f, 2.0f, {0.0f, 0.5f, 1.0f, 1.5f, 2.0f}, {"S0", "E1"}},
        {"stepped over", 0.5f, 1.0f, 2.0f, {0.25f, 1.75f}, {}},
        {"moved back before Start", 0.5f, 1.0f, 2.0f, {1.0f, 0.25f, 1.0f, 1.5f}, {"S0", "S0", "E1"}},
        {"moved back to Start", 0.5f, 1.0f, 2.0f, {1.0f, 0.5f, 1.0f}, {"S0"}},
        {"zero duration", 0.5f, 0.0f, 2.0f, {0.0f, 0.5f, 1.0f}, {}},
        {"after the length", 3.0f, 1.0f, 2.0f, {2.0f, 3.5f, 5.0f}, {}},
        {"length 0", 0.0f, 1.0f, 0.0f, {0.0f, 0.5f, 1.0f}, {}},
        {"ended at the length", 1.0f, 5.0f, 2.0f, {1.5f, 2.0f}, {"S0", "E1"}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcName);
        OvSgTimelineNode* pTimeline = MakeTimeline();
        pTimeline->m_fLength = c.fLength;
        TestRecordingEvent* pEvent = MakeEvent(pTimeline, c.fStart, c.fDuration);
        // A value other than 0 makes it visible whether the end zeroes the local time. With a
        // fresh event the check below could pass without that step.
        pEvent->LocalTime = 0.75f;
        for (float t : c.times)
        {
            pTimeline->LocalTime = t;
            pEvent->Update();
        }
        EXPECT_EQ(pEvent->m_Calls, c.calls);
        if (std::string(c.pcName) == "moved back before Start")
        {
            EXPECT_FLOAT_EQ(pEvent->LocalTime, 0.0f);   // only the end zeroes it
        }
        // Going back to exactly Start does not deactivate; only a time below Start does. The event
        // therefore stays active at 0.5, and the return to 1.0 makes no second OnStart call.
        if (std::string(c.pcName) == "moved back to Start")
        {
            EXPECT_TRUE(pEvent->IsActive());
        }
    }

    // The silent deactivation keeps the local time.
    OvSgTimelineNode* pTimeline = MakeTimeline();
    pTimeline->m_fLength = 2.0f;
    TestRecordingEvent* pEvent = MakeEvent(pTimeline, 0.5f, 1.0f);
    pTimeline->LocalTime = 1.0f;
    pEvent->Update();
    pEvent->LocalTime = 0.3f;
    pTimeline->LocalTime = 0.25f;
    // 0.25 is below Start, so the event turns inactive without an OnEnd call. It can start again
    // later, so code in OnStart must cope with two starts and no end between them.
    pEvent->Update();
    EXPECT_FALSE(pEvent->IsActive());
    EXPECT_FLOAT_EQ(pEvent->LocalTime, 0.3f);

    // Reset of an active event: inactive, local time 0, no end, timeline dropped.
    pTimeline->LocalTime = 1.0f;
    pEvent->Update();
    ASSERT_TRUE(pEvent->IsActive());
    pEvent->Reset(nullptr);
    EXPECT_FALSE(pEvent->IsActive());
    EXPECT_EQ(pEvent->LocalTime, 0.0f);
    EXPECT_EQ(pEvent->GetTimeline(), nullptr);
    // The two starts come from the two updates at 1.0. Neither the step back nor the Reset adds an
    // end.
    EXPECT_THAT(pEvent->m_Calls, ElementsAre("S0", "S0"));

    // No timeline ancestor: nothing.
    TestRecordingEvent* pLonely = MakeEvent(m_pRoot, 0.0f, 1.0f);
    pLonely->Update();
    EXPECT_EQ(pLonely->GetTimeline(), nullptr);
    EXPECT_TRUE(pLonely->m_Calls.empty());
}

// Adds a definition whose interval, 0.25 to 1.25, has neither bound on a multiple of the 0.5 step.
// Start and end are thus each noticed at the first frame after the bound.
class TimelineMessageTest : public TimelineTest
{
protected:
    OvDefTimeLineEventNode* MakeDef()
    {
        OvDefTimeLineEventNode* pDef = Adopt(new OvDefTimeLineEventNode);
        pDef->AddRef();
        pDef->m_fStart = 0.25f;
        pDef->m_fDuration = 1.0f;
        return pDef;
    }
};

TEST_F(TimelineMessageTest, TheDefaultEventCallsScriptFunctionsOnStartAndEnd)
{
    // The two functions are declared in different ways, one as a global function and one as a
    // handler, and both must be callable by name from a message. The handler records its self
    // value, which is nil for such a call.
    OvSgLuaScriptNode* pScript = MakeScript(
        "Director", "global function Begin() LogicRecord('begin') end\n"
                    "handler Finish() LogicRecord('finish ' .. tostring(self)) end\n");
    OvDefTimeLineEventNode* pDef = MakeDef();
    EXPECT_EQ(pDef->m_StartMessage.m_uiDestination, OV_EVENT_DEST_INSTANCE);
    EXPECT_TRUE(pDef->m_StartMessage.m_pHandler->m_Name.IsEqualCString("LUA"));
    EXPECT_EQ(pDef->m_EndMessage.m_uiMessageIndex, 1u);
    pDef->m_StartMessage.SetRecipient(pScript);
    pDef->m_EndMessage.SetRecipient(pScript);
    // The end text is set on the definition and copied when the instance is created, while the
    // start text is set later on the instance itself. The test thereby covers both sources.
    pDef->m_EndMessage.m_Text = "Finish";

    OvSgTimelineNode* pTimeline = MakeTimeline();
    auto* pEvent = Adopt(static_cast<OvSgTimeLineEventNode*>(pDef->CreateInstance(0, nullptr, pTimeline, 0)));
    EXPECT_EQ(pEvent->m_uiBaseFlags & Bnf_ActiveRender, 0u);
    EXPECT_FLOAT_EQ(pEvent->GetStart(), 0.25f);
    EXPECT_STREQ(pEvent->m_EndMessage.m_Text.GetCString(), "Finish");
    pEvent->m_StartMessage.m_Text = "Begin";
    pTimeline->PostReset();
    EXPECT_FLOAT_EQ(pTimeline->GetLength(), 1.25f);
    // The event sees 0, 0.5, 1.0 and 1.5. It starts at 0.5, the first time past 0.25, and ends at
    // 1.5, the first past 1.25, so the fourth frame is needed for the second record.
    Frames(4);
    EXPECT_THAT(g_LogicRecords, ElementsAre("begin", "finish nil"));

    // The definition's empty text leaves the instance's; NONE sends nothing.
    pDef->m_EndMessage.m_uiDestination = OV_EVENT_DEST_NONE;
    pEvent->m_EndMessage.m_Text = "Begin";
    pEvent->InitFromDefinition();
    EXPECT_STREQ(pEvent->m_StartMessage.m_Text.GetCString(), "Begin");
    EXPECT_STREQ(pEvent->m_EndMessage.m_Text.GetCString(), "Finish");
    // "Begin" is a function the script has, so a message that was sent would leave a record. The
    // empty list is then due to the destination NONE, which InitFromDefinition copied from the
    // definition.
    pEvent->m_EndMessage.m_Text = "Begin";
    g_LogicRecords.clear();
    pEvent->OnEnd();
    EXPECT_TRUE(g_LogicRecords.empty());
}

TEST_F(TimelineMessageTest, TriggerAndWaitResumesWhenTheTimelineEnds)
{
    OvSgTimelineNode* pTimeline = MakeTimeline();
    pTimeline->SetName("cinema");
    m_App.AddNamedNode(pTimeline);
    MakeEvent(pTimeline, 0.0f, 1.0f);
    pTimeline->PostReset();
    // The timeline must be off before the first frame, so that finding Enabled set afterwards
    // proves that the script's trigger started it.
    pTimeline->StopTrigger(nullptr);
    MakeScript("waiter", "global function Init()\n"
                         "  FindNodeByName('cinema'):TriggerAndWait()\n"
                         "  LogicRecord('resumed')\n"
                         "end\n");
    Frames(1);
    EXPECT_NE(pTimeline->m_uiBaseFlags & Bnf_Enabled, 0u);
    EXPECT_TRUE(g_LogicRecords.empty());
    // From 0 the timeline needs three updates to end at length 1: two advance it to 1.0 and the
    // third runs the end step. Four frames cover that whether or not it already updated in the
    // frame that triggered it.
    Frames(4);
    EXPECT_EQ(pTimeline->m_uiBaseFlags & Bnf_Enabled, 0u);
    // One more frame gives the waiting script a turn after the end, so the check does not depend
    // on whether script or timeline updates first.
    Frames(1);
    EXPECT_THAT(g_LogicRecords, ElementsAre("resumed"));
}

TEST_F(TimelineTest, AttributesIconsAndMenusOfTheTimelineClasses)
{
    struct Row
    {
        const OvAttribute* pRoot;
        std::vector<std::string> names;
    };
    // Lists direct children only, in their declared order. Headings such as "Event Time" are
    // entries on the same level as the values below them, so they appear in the list too.
    auto names = [](const OvAttribute& root) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < root.GetChildCount(); ++i)
            out.push_back(root.GetChild(i)->m_Name.GetCString());
        return out;
    };
    EXPECT_THAT(names(OvSgTimelineNode::s_Rtti.m_RootAttribute),
                ElementsAre("SaveOnEnd", "TimeLineEndBehavior", "DisableAtEnd"));
    EXPECT_THAT(names(OvDefTimeLineEventNodeBase::s_Rtti.m_RootAttribute), ElementsAre("Event Time", "Start", "Duration"));
    EXPECT_THAT(names(OvSgTimeLineEventNodeBase::s_Rtti.m_RootAttribute),
                ElementsAre("For Debug", "m_uiIsActive", "Event Time", "Start", "Duration", "End"));
    // A class record holds what that class itself declares: the names listed for
    // OvSgTimeLineEventNodeBase do not show up here.
    EXPECT_THAT(names(OvSgTimeLineEventNode::s_Rtti.m_RootAttribute),
                ElementsAre("Activation Message", "StartMessageNumber", "StartMessageText", "StartRecipient",
                            "Deactivation Message", "EndMessageNumber", "EndMessageText", "EndRecipient"));
    EXPECT_EQ(OvDefTimeLineEventNode::s_Rtti.m_RootAttribute.GetChildCount(), 14);
    EXPECT_STREQ(OvTimelineManager::s_Rtti.m_pcCategory, "Cinema");
    EXPECT_STREQ(OvSgTimelineNode::s_Rtti.m_pcIcon, "Icons/OvClipperBoard.bmp");
    EXPECT_STREQ(OvDefTimeLineEventNode::s_Rtti.m_pcIcon, "Icons/OvTimeLineEventNode.bmp");
    EXPECT_STREQ(OvSgTimeLineFlowControlEventNode::s_Rtti.m_pcIcon, "Icons/OvTimelineNode.bmp");

    auto labels = [](const OvMenuEntry* pEntry) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < pEntry->GetChildCount(); ++i)
            out.push_back(pEntry->GetChild(i)->m_Label.GetCString());
        return out;
    };
    EXPECT_THAT(labels(OvTimelineManager::s_Rtti.m_pMenu->GetRoot()), ElementsAre("Add TimeLine", "Event ( No Duration )"));
    const OvMenuEntry* pTimelineRoot = OvDefTimelineNode::s_Rtti.m_pMenu->GetRoot();
    ASSERT_EQ(pTimelineRoot->GetChildCount(), 1);
    EXPECT_THAT(labels(pTimelineRoot->GetChild(0)),
                ElementsAre("TimeLine Event ( Has Duration)", "TimeLine Flow Control Event ( Has Duration)",
                            "Event ( No Duration )"));
    // The entry names its class by an id in the message parameter, not by its label. When entries
    // are reordered, label and id have to move together.
    EXPECT_EQ(pTimelineRoot->GetChild(0)->GetChild(1)->m_pMessage->m_uiParam, OvMakeClassId("OEFD"));
    EXPECT_THAT(labels(OvDefTimeLineEventNode::s_Rtti.m_pMenu->GetRoot()),
                ElementsAre("Add Event", "Add Director Node", "Add Audio Node"));

    // The timeline manager's open sets its record's word.
    OvTimelineManager* pManager = static_cast<OvTimelineManager*>(OvTimelineManager::s_pInstance);
    EXPECT_EQ(pManager->Open(), 1);
    // The number is stored in the static class record and not in the manager object, so it is
    // still there after this test.
    EXPECT_EQ(OvTimelineManager::s_Rtti.m_iObjectCount, 30);

    // The XML form: "m_uiIsActive" and "End" are left out; values read back.
    OvSgTimelineNode* pTimeline = MakeTimeline();
    pTimeline->m_uiSaveOnEnd = 1;
    // A new timeline has DisableAtEnd set, so 0 has to travel through the XML to arrive in the
    // copy.
    pTimeline->m_uiDisableAtEnd = 0;
    OvDefTimeLineEventNode* pDef = Adopt(new OvDefTimeLineEventNode);
    pDef->AddRef();
    auto* pEvent = Adopt(static_cast<OvSgTimeLineEventNode*>(pDef->CreateInstance(0, nullptr, pTimeline, 0)));
    pEvent->m_fStart = 0.75f;
    pEvent->SetDuration(2.5f);
    // Set on purpose: if the active bit were written, the copy below would come back active.
    pEvent->m_uiIsActive = 1;
    pEvent->m_EndMessage.m_iNumber = 4;
    for (OvSgNode* pNode : {static_cast<OvSgNode*>(pTimeline), static_cast<OvSgNode*>(pEvent)})
    {
        OvAttribute tree;
        tree.SetName("Node");
        pNode->WriteAttributes(&tree, 0);
        OvMemoryFile file;
        ASSERT_EQ(OvAttribute::WriteXml(&tree, &file), 1);
        EXPECT_EQ(file.Text().find("m_uiIsActive"), std::string::npos);
        EXPECT_EQ(file.Text().find("<End>"), std::string::npos) << file.Text();
        // The text goes into a second memory file, so the parser reads it from the beginning and
        // depends on nothing but the written characters.
        OvMemoryFile readBack(file.Text());
        OvXmlDocument document;
        ASSERT_EQ(document.Load(&readBack), 1);
        if (pNode == pTimeline)
        {
            OvSgTimelineNode* pCopy = MakeTimeline();
            pCopy->ReadAttributes(&document.GetRoot());
            EXPECT_EQ(pCopy->m_uiSaveOnEnd, 1u);
            EXPECT_EQ(pCopy->m_uiDisableAtEnd, 0u);
        }
        else
        {
            OvSgTimeLineEventNode* pCopy = MakeNode<OvSgTimeLineEventNode>("copy", nullptr);
            pCopy->ReadAttributes(&document.GetRoot());
            EXPECT_FLOAT_EQ(pCopy->GetStart(), 0.75f);
            EXPECT_FLOAT_EQ(pCopy->GetDuration(), 2.5f);
            EXPECT_EQ(pCopy->m_EndMessage.m_iNumber, 4);
            EXPECT_EQ(pCopy->m_uiIsActive, 0u);
        }
    }
}

// Builds a timeline whose loop region and watching event are its children. A test may call Build
// several times: the members then point to the newest set, while earlier timelines stay in the
// scene and may still run during Frames().
class FlowControlTest : public TimelineTest
{
protected:
    // A timeline of length 6 with a loop region [1, 3] as its first child and an
    // attribute event behind it.
    void Build(int32_t iLoopCount, uint32_t uiFlags, float fDuration = 2.0f)
    {
        m_pFlowDef = Adopt(new OvDefTimeLineFlowControlEventNode);
        m_pFlowDef->AddRef();
        m_pFlowDef->m_fStart = 1.0f;
        m_pFlowDef->m_fDuration = fDuration;
        m_pFlowDef->m_iLoopCount = iLoopCount;
        m_pFlowDef->m_uiFlags = uiFlags;
        m_pTimeline = MakeTimeline();
        m_pTimeline->m_uiDisableAtEnd = 1;
        m_pFlow = Adopt(static_cast<OvSgTimeLineFlowControlEventNode*>(
            m_pFlowDef->CreateInstance(0, nullptr, m_pTimeline, 0)));
        // The watcher is created after the loop region and so updates after it, which lets it see
        // a rewind in the same frame. Its end at 6 also gives the timeline its length, so
        // PostReset has to follow.
        m_pWatcher = MakeEvent(m_pTimeline, 0.0f, 6.0f);
        m_pTimeline->PostReset();
    }
    OvDefTimeLineFlowControlEventNode* m_pFlowDef = nullptr;
    OvSgTimelineNode* m_pTimeline = nullptr;
    OvSgTimeLineFlowControlEventNode* m_pFlow = nullptr;
    TestRecordingEvent* m_pWatcher = nullptr;
};

TEST_F(FlowControlTest, LoopCountTwoPlaysTheRegionThreeTimes)
{
    for (uint32_t uiFlags : {OV_FLOW_AUTO_LOOP_COUNT_RESET, 0u})
    {
        SCOPED_TRACE(uiFlags);
        Build(2, uiFlags);
        EXPECT_EQ(m_pFlow->m_iLoopCount, 2);
        EXPECT_EQ(m_pFlow->m_uiBaseFlags & Bnf_ActiveRender, 0u);
        int iRewinds = 0;
        // The limit of 40 frames keeps a region that never lets the time pass from hanging the
        // test.
        for (int i = 0; i < 40 && (m_pTimeline->m_uiBaseFlags & Bnf_Enabled); ++i)
        {
            const size_t uiSeen = m_pWatcher->m_Seen.size();
            Frames(1);
            // The later sibling sees the rewound time in the same frame.
            if (m_pWatcher->m_Seen.size() > uiSeen && m_pWatcher->m_Seen.back() == 1.0f && i > 2)
                ++iRewinds;
        }
        EXPECT_EQ(iRewinds, 2);
        // With the reset flag the counter returns to 0 once the region has been passed, ready for
        // the next run. Without it the counter stays at 2 until Reset clears it.
        EXPECT_EQ(m_pFlow->m_uiCurrentCount, uiFlags ? 0u : 2u);
        EXPECT_EQ(m_pTimeline->m_uiBaseFlags & Bnf_Enabled, 0u);   // ran on to its end
        m_pFlow->Reset(nullptr);
        EXPECT_EQ(m_pFlow->m_uiCurrentCount, 0u);
    }
}

TEST_F(FlowControlTest, NegativeCountsNeverPassAndUnarmedRegionsNeverLoop)
{
    for (int32_t iCount : {-1, -5})
    {
        SCOPED_TRACE(iCount);
        Build(iCount, OV_FLOW_AUTO_LOOP_COUNT_RESET);
        // Thirty frames make 15 units of time, far more than the length 6, so a timeline that is
        // still enabled was held by the region. Its time may exceed the region's end at 3 by at
        // most one step, hence 3.5.
        Frames(30);
        EXPECT_NE(m_pTimeline->m_uiBaseFlags & Bnf_Enabled, 0u);
        EXPECT_LE(m_pTimeline->LocalTime, 3.5f);
    }

    Build(3, 0, 0.0f);   // duration 0 never arms
    Frames(20);
    EXPECT_EQ(m_pFlow->m_uiCurrentCount, 0u);

    Build(3, 0);
    m_pTimeline->LocalTime = 0.5f;
    m_pFlow->Update();
    m_pTimeline->LocalTime = 3.5f;   // one jump across [1, 3]
    // The region arms only when an update sees a time inside it. Here it sees 0.5 and then 3.5, so
    // it neither counts nor rewinds, and the time stays as set.
    m_pFlow->Update();
    EXPECT_EQ(m_pFlow->m_uiCurrentCount, 0u);
    EXPECT_FLOAT_EQ(m_pTimeline->LocalTime, 3.5f);

    // Leaving backwards counts and rewinds to exactly Start.
    m_pTimeline->LocalTime = 2.0f;
    // This update at 2.0 arms the region. Without it, the move to 0.5 would not count as leaving.
    m_pFlow->Update();
    m_pTimeline->LocalTime = 0.5f;
    m_pFlow->Update();
    EXPECT_EQ(m_pFlow->m_uiCurrentCount, 1u);
    EXPECT_EQ(m_pTimeline->LocalTime, 1.0f);
}

TEST_F(FlowControlTest, AttributeEventsFollowTheirIntervalsAndChangeNothing)
{
    OvDefTimeLineEvent_Attribute* pDef = Adopt(new OvDefTimeLineEvent_Attribute);
    pDef->AddRef();
    pDef->m_fStart = 0.25f;
    pDef->m_fDuration = 1.0f;
    Build(1, OV_FLOW_AUTO_LOOP_COUNT_RESET);
    auto* pAttr = Adopt(static_cast<OvSgTimeLineEvent_Attribute*>(pDef->CreateInstance(0, nullptr, m_pTimeline, 0)));
    // The attribute event was added after Build had measured the length, so it is measured again.
    // Its end at 1.25 is below 6 and changes nothing.
    m_pTimeline->PostReset();
    EXPECT_FLOAT_EQ(m_pTimeline->GetLength(), 6.0f);
    std::vector<uint32_t> active;
    for (int i = 0; i < 5; ++i)
    {
        Frames(1);
        active.push_back(pAttr->m_uiIsActive);
    }
    // Seen times 0, 0.5, 1.0, 1.5, 2.0: active for 0.5 and 1.0, ended at 1.25.
    EXPECT_THAT(active, ElementsAre(0u, 1u, 1u, 0u, 0u));
    // Forty frames are enough for the full length plus one repeat of the region. The rewind to 1.0
    // brings the time back inside the attribute event's interval, and the timeline must still
    // reach its end.
    Frames(40);
    EXPECT_EQ(m_pTimeline->m_uiBaseFlags & Bnf_Enabled, 0u);
    EXPECT_EQ(m_pFlow->m_uiCurrentCount, 0u);
    pAttr->Reset(nullptr);
    EXPECT_EQ(pAttr->m_uiIsActive, 0u);
}
}  // namespace
