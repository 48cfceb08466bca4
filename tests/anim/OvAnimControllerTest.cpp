/*
 * Drives an animation controller through state requests and checks which states run, how their
 * entries start, blend and end, and which weights, speeds and times reach the streams. A test adds
 * states and entries to m_pDef, makes a controller with Controller(), requests states with
 * PlayState and then steps it. PlayState only queues: a request takes effect in a later Update, so
 * statuses are read after that. Most tests call Update directly and set stream times by hand;
 * those that look at the animator's pose run whole frames of m_App. Random choices come from
 * TestDraw, which hands out the numbers in g_Draws.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "anim/OvAnimController.h"
#include "render/OvEntityStandIns.h"
#include "runtime/OvClockManager.h"

#include "OvAnimStreamTestRig.h"

namespace
{
// Draws the test hands out, in order.
std::vector<int> g_Draws;
// Index of the next draw. It has to be set back whenever g_Draws is refilled, because both outlive
// a single test.
size_t g_uiDraw = 0;
// Returns 0 once the list is used up, so a test that scripts no draws still behaves the same on
// each run.
int TestDraw()
{
    return g_uiDraw < g_Draws.size() ? g_Draws[g_uiDraw++] : 0;
}

class OvAnimControllerTest : public OvStreamTest
{
protected:
    OvAnimControllerTest()
    {
        g_Draws.clear();
        g_uiDraw = 0;
        OvSetAnimControllerRandom(&TestDraw);
        m_pRig = Rig({"Root"}, {-1});
        m_pAnimator = Animator(m_pRig);
        m_pDef = new OvDefAnimControllerNode;
        m_pDef->AddRef();
        m_Defs.push_back(m_pDef);
        // 0.125 is exact in binary, so blend timers add up without rounding: a blend of 0.25 is
        // full after exactly two steps.
        m_App.m_fFrameTime = 0.125f;
    }
    // The random source is set for the whole program and not per controller, so TestDraw is taken
    // out again before other tests run.
    ~OvAnimControllerTest() override { OvSetAnimControllerRandom(nullptr); }

    // A stream definition of the given length on the rig's Root.
    OvDefAnimStreamNode* StreamOf(float fLength, uint32_t uiFlags = OV_STREAM_AUTO_PLAY)
    {
        return LoadStream(OneChannel("Root", OvVector3(), OvVector3(1, 0, 0), fLength, uiFlags));
    }
    OvDefACStateNode* State(const char* pcName, float fBlendIn = 0.0f)
    {
        auto* pState = new OvDefACStateNode;
        pState->SetName(pcName);
        pState->m_fBlendInTime = fBlendIn;
        m_pDef->AddChild(pState);
        return pState;
    }
    // uiFlags is stored as given and decides looping, blending, and random or depth selection. The
    // entry is returned so that a test can set its times and windows before the controller is
    // made.
    OvDefACAnimNode* Entry(OvDefACStateNode* pState, OvDefAnimStreamNode* pStream, uint32_t uiFlags)
    {
        auto* pEntry = new OvDefACAnimNode;
        pEntry->SetAnimNode(pStream);
        pEntry->m_uiFlagStorage = uiFlags;
        pState->AddChild(pEntry);
        return pEntry;
    }
    // Makes a separate controller on each call, all from the same m_pDef. The table tests call it
    // once per case and reset the controller at the end of the case, so that its streams do not
    // stay under the shared animator.
    OvSgAnimControllerNode* Controller()
    {
        auto* p = static_cast<OvSgAnimControllerNode*>(m_pDef->CreateInstance(0, nullptr, m_pAnimator, 0));
        m_Nodes.push_back(p);
        p->m_uiBaseFlags |= 0x181u;
        return p;
    }

    OvDefAnimatorNode* m_pRig = nullptr;
    OvSgAnimatorNode* m_pAnimator = nullptr;
    OvDefAnimControllerNode* m_pDef = nullptr;
};
}  // namespace

// Matching ignores case and accepts any part of a state's name. "RemoveHat" also contains "move",
// so the first request shows that the earlier definition wins.
TEST_F(OvAnimControllerTest, PlayStateChoosesByPartOfTheNameAndQueuesRequests)
{
    OvDefAnimStreamNode* pStream = StreamOf(1.0f);
    ASSERT_NE(pStream, nullptr) << m_Message;
    for (const char* pcName : {"Walk", "Idle_Move_Fast", "RemoveHat"})
        Entry(State(pcName), pStream, OV_ACANIM_LOOPED);
    OvSgAnimControllerNode* pController = Controller();

    OvAnimControllerState* pMove = pController->PlayState("mOvE", 0, 1, 1, 1);
    ASSERT_NE(pMove, nullptr);
    EXPECT_STREQ(pMove->m_pDef->GetName(), "Idle_Move_Fast");
    EXPECT_STREQ(pController->PlayState("hat", 0, 1, 1, 1)->m_pDef->GetName(), "RemoveHat");
    EXPECT_EQ(pController->GetPendingCount(), 2u) << "the second waits in the pending list";
    for (const char* pcText : {"", "Run"})
    {
        // Neither text yields a state, yet each is recorded as the last request, and the pending
        // count checked below has to stay at 2.
        EXPECT_EQ(pController->PlayState(pcText, 0, 1, 1, 1), nullptr);
        EXPECT_STREQ(pController->GetLastRequestedName().GetCString(), pcText);
    }
    EXPECT_EQ(pController->PlayState(nullptr, 0, 1, 1, 1), nullptr);
    EXPECT_EQ(pController->GetPendingCount(), 2u);

    // A requested instance is not reused; a dropped request keeps it requested.
    EXPECT_NE(pController->PlayState("move", 1, 1, 1, 1), pMove) << "mode 1 drops the earlier requests";
    EXPECT_EQ(pController->GetPendingCount(), 1u);
    // Pool 0 holds both instances of "Idle_Move_Fast", although that is the second definition. It
    // was the first state requested, so a pool's index must not be taken for the position in
    // m_pDef.
    EXPECT_EQ(pController->GetPoolSize(0), 2u);

    auto* pBare = Keep(new OvSgAnimControllerNode);
    EXPECT_EQ(pBare->PlayState("move", 0, 1, 1, 1), nullptr) << "no definition";
}

// A random entry starts when the draw falls inside its window, here 0 to 0.5 for A and 0.5 to 1
// for B.
TEST_F(OvAnimControllerTest, RandomWindowsChooseTheEntriesThatStart)
{
    OvDefAnimStreamNode* pStream = StreamOf(1.0f);
    ASSERT_NE(pStream, nullptr) << m_Message;
    OvDefACStateNode* pState = State("Fidget");
    OvDefACAnimNode* pA = Entry(pState, pStream, OV_ACANIM_RANDOM | OV_ACANIM_LOOPED | OV_ACANIM_BLEND_IN);
    OvDefACAnimNode* pB = Entry(pState, pStream, OV_ACANIM_RANDOM | OV_ACANIM_LOOPED);
    pA->m_fDepthStart = 0.0f;
    pA->m_fDepthDuration = 0.5f;
    pB->m_fDepthStart = 0.5f;
    pB->m_fDepthDuration = 0.5f;
    struct Case
    {
        int iDraw;
        uint32_t uiA, uiB;
    };
    // The results fit a draw taken modulo 1000 and divided by 1000: 1200 becomes 0.2 and picks A,
    // 700 becomes 0.7 and picks B, and 500 lies on the shared edge and picks both, so the ends of
    // a window count as inside. One draw serves both entries. A second would be 0, which is in A's
    // window and outside B's, and would spoil the 700 case.
    for (const Case& c : std::vector<Case>{{1200, OV_ACANIM_BLENDING_IN, OV_ACANIM_IDLE},
                                           {700, OV_ACANIM_IDLE, OV_ACANIM_RUNNING},
                                           {500, OV_ACANIM_BLENDING_IN, OV_ACANIM_RUNNING}})
    {
        SCOPED_TRACE(c.iDraw);
        g_Draws = {c.iDraw};
        g_uiDraw = 0;
        OvSgAnimControllerNode* pController = Controller();
        OvAnimControllerState* pPlaying = pController->PlayState("Fidget", 0, 1, 1, 1);
        pController->Update();
        ASSERT_EQ(pController->GetFirstActiveState(), pPlaying);
        EXPECT_EQ(pPlaying->m_Entries[0].m_uiStatus, c.uiA);
        EXPECT_EQ(pPlaying->m_Entries[1].m_uiStatus, c.uiB);
        // With blend-in on an entry, the state blends in even when that entry is not chosen.
        EXPECT_EQ(pPlaying->m_uiStatus, OV_ACSTATE_BLENDING_IN);
        pController->Reset(nullptr);
    }
}

// The mode of the newest request decides what happens to the states already active. Mode 3 leaves
// them all running, mode 1 leaves the new state alone, and mode 0 leaves one other state beside
// it.
TEST_F(OvAnimControllerTest, ModesDecideWhichStatesStop)
{
    OvDefAnimStreamNode* pStream = StreamOf(1.0f);
    ASSERT_NE(pStream, nullptr) << m_Message;
    for (const char* pcName : {"One", "Two", "Three"})
        Entry(State(pcName), pStream, OV_ACANIM_LOOPED);
    struct Case
    {
        uint32_t uiMode;
        uint32_t uiActiveAfter;   // states still active once the third runs
    };
    for (const Case& c : std::vector<Case>{{0, 2}, {1, 1}, {3, 3}})
    {
        SCOPED_TRACE(c.uiMode);
        OvSgAnimControllerNode* pController = Controller();
        // Mode 3 is used to set up the first two states, because they have to be active together
        // before the mode under test is applied.
        pController->PlayState("One", 3, 1, 1, 1);
        pController->Update();
        pController->PlayState("Two", 3, 1, 1, 1);
        pController->Update();
        ASSERT_EQ(pController->GetActiveCount(), 2u);
        OvAnimControllerState* pThree = pController->PlayState("Three", c.uiMode, 1, 1, 1);
        pController->Update();
        EXPECT_EQ(pController->GetFirstActiveState(), pThree);
        // The entries loop and would not end by themselves. The extra updates give stopped states
        // time to pass through their closing statuses and leave the active list.
        for (int i = 0; i < 6; ++i)
            pController->Update();
        EXPECT_EQ(pController->GetActiveCount(), c.uiActiveAfter);
        pController->Reset(nullptr);
    }
}

// The stream is 2 s long. Normally the blend-out begins before the end so that it finishes with
// the stream, here at 1.99; with m_bBlend_Out_AfterPlay it begins at the end itself, 2.0.
TEST_F(OvAnimControllerTest, AnEntryBlendsOutBeforeTheEndOfItsStream)
{
    OvDefAnimStreamNode* pStream = StreamOf(2.0f);
    ASSERT_NE(pStream, nullptr) << m_Message;
    struct Case
    {
        uint32_t bAfterPlay;
        float fAt;
    };
    for (const Case& c : std::vector<Case>{{0, 1.99f}, {1, 2.0f}})
    {
        SCOPED_TRACE(c.bAfterPlay);
        // The cases add to the same definition, and lookup accepts part of a name, so the two
        // names must differ and neither may contain the other.
        OvDefACStateNode* pState = State(c.bAfterPlay ? "After" : "Before");
        OvDefACAnimNode* pEntry = Entry(pState, pStream, OV_ACANIM_BLEND_OUT);
        pEntry->m_bBlend_Out_AfterPlay = c.bAfterPlay;
        OvSgAnimControllerNode* pController = Controller();
        OvAnimControllerState* pPlaying = pController->PlayState(pState->GetName(), 0, 1, 1, 1);
        pController->Update();
        OvAnimControllerAnim& rEntry = pPlaying->m_Entries[0];
        ASSERT_EQ(rEntry.m_uiStatus, OV_ACANIM_RUNNING);
        // The time is set by hand just below the threshold and then exactly on it, which pins the
        // comparison as "at or after" and not "after".
        rEntry.m_pStream->LocalTime = c.fAt - 0.001f;
        pController->Update();
        EXPECT_EQ(rEntry.m_uiStatus, OV_ACANIM_RUNNING);
        rEntry.m_pStream->LocalTime = c.fAt;
        pController->Update();
        EXPECT_EQ(rEntry.m_uiStatus, OV_ACANIM_BLENDING_OUT);
        EXPECT_EQ(rEntry.m_pStream->GetParent(), pController) << "linked under the controller while it plays";
        pController->Reset(nullptr);
    }
}

// The weight passes through a sine that reaches 1 when the blend is full, giving a soft end to the
// blend. The constant 1.5707964 is half of pi.
TEST_F(OvAnimControllerTest, WeightsFollowTheSineAndReachTheAnimatorThroughTheFrame)
{
    OvDefAnimStreamNode* pStream = StreamOf(4.0f, OV_STREAM_AUTO_PLAY | OV_STREAM_PLAY_LOOPED);
    ASSERT_NE(pStream, nullptr) << m_Message;
    OvDefACStateNode* pState = State("Walk");
    Entry(pState, pStream, OV_ACANIM_LOOPED | OV_ACANIM_BLEND_IN | OV_ACANIM_SINE_WEIGHT)->m_fBlendInTime = 0.5f;
    OvSgAnimControllerNode* pController = Controller();
    OvAnimControllerState* pPlaying = pController->PlayState("Walk", 0, 1, 1, 1);
    m_App.RunFrame();   // the request becomes active, the entry starts
    m_App.RunFrame();   // blending in: timer 0.125 of 0.5
    const OvAnimControllerAnim& rEntry = pPlaying->m_Entries[0];
    EXPECT_EQ(rEntry.m_uiStatus, OV_ACANIM_BLENDING_IN);
    // The state's weight enters twice: once in the entry's blend factor and again in the argument
    // of the sine. With w = 1 the factor is 0.125 / 0.5 = 0.25 and the stream weight sin(0.3927),
    // about 0.383.
    const float w = pPlaying->m_fWeightFactor * pPlaying->m_fWeight;
    EXPECT_FLOAT_EQ(rEntry.m_fBlendFactor, 0.25f * w);
    EXPECT_FLOAT_EQ(rEntry.m_pStream->m_fStreamWeight, std::sin(w * rEntry.m_fBlendFactor * 1.5707964f));

    // The stream, a child of the controller below the animator, blends in the next frame.
    const uint32_t b = Bank();
    m_App.RunFrame();
    EXPECT_NE(m_pAnimator->m_aStates[b][0].GetFlags() & OV_STATE_WRITTEN, 0u);
    EXPECT_GT(m_pAnimator->m_aStates[b][0].GetFloat(8), 0.0f);
}

// "Walk" is updated once and so is active, while "Run" is requested afterwards and still waits.
// That gives the view both an active and a pending part.
TEST_F(OvAnimControllerTest, TheDebugViewListsStatesEntriesAndRequests)
{
    OvDefAnimStreamNode* pStream = StreamOf(1.0f);
    ASSERT_NE(pStream, nullptr) << m_Message;
    Entry(State("Walk"), pStream, OV_ACANIM_LOOPED);
    State("Run");
    OvSgAnimControllerNode* pController = Controller();
    pController->PlayState("Walk", 0, 1, 1, 1);
    pController->Update();
    pController->PlayState("Run", 0, 1, 1, 1);
    OvDebugTextStandIn& rText = OvGetDebugTextStandIn();
    // The recorder is shared, so older entries are cleared first and recording is on for the
    // DebugRender call alone. Otherwise the indices below would not line up.
    rText.m_Entries.clear();
    rText.m_bRecording = true;
    pController->DebugRender();
    rText.m_bRecording = false;
    // Guards the fixed indices 0 to 3 as well as the two lines read from the back of the list.
    ASSERT_GE(rText.m_Entries.size(), 5u);
    EXPECT_EQ(rText.m_Entries[0].m_Text, "Current State");
    EXPECT_EQ(rText.m_Entries[0].m_fX, 8.0f);
    EXPECT_EQ(rText.m_Entries[1].m_Text.rfind("State:Walk Depth:0.000000 BlW:1.000000 State:RUNNING", 0), 0u)
        << rText.m_Entries[1].m_Text;
    EXPECT_EQ(rText.m_Entries[1].m_fX, 10.0f);
    EXPECT_EQ(rText.m_Entries[1].m_fY, 20.0f);
    EXPECT_EQ(rText.m_Entries[2].m_Text.rfind("[0000] ", 0), 0u) << rText.m_Entries[2].m_Text;
    EXPECT_NE(rText.m_Entries[2].m_Text.find("T(%):"), std::string::npos);
    EXPECT_NE(rText.m_Entries[2].m_Text.find("State:Running "), std::string::npos);
    EXPECT_EQ(rText.m_Entries[3].m_Text, "Active Anims:-");
    EXPECT_EQ(rText.m_Entries[3].m_fY, 40.0f + 20.0f + 32.0f);
    EXPECT_EQ(rText.m_Entries.back().m_Text, "1") << "the pool index of \"Run\"";
    EXPECT_EQ(rText.m_Entries[rText.m_Entries.size() - 2].m_Text, "01 Pending States:");
}

// Follows two states that do not loop from start to removal. "Two" is first held back by mode 2
// and then ends by itself, after which its instance can be used again.
TEST_F(OvAnimControllerTest, StatesRunOutEndAndGiveWayByMode)
{
    OvDefAnimStreamNode* pStream = StreamOf(0.5f);
    ASSERT_NE(pStream, nullptr) << m_Message;
    Entry(State("Once"), pStream, 0);
    Entry(State("Two"), pStream, 0);
    OvSgAnimControllerNode* pController = Controller();
    OvAnimControllerState* pOnce = pController->PlayState("Once", 0, 1, 1, 1);
    pController->Update();
    ASSERT_EQ(pOnce->m_uiStatus, OV_ACSTATE_RUNNING);
    OvSgAnimStreamNode* pOnceStream = pOnce->m_Entries[0].m_pStream;
    EXPECT_EQ(pOnceStream->GetParent(), pController);

    // Mode 2 waits for the newest state's animations to end.
    OvAnimControllerState* pTwo = pController->PlayState("Two", 2, 1, 1, 1);
    pController->Update();
    // The waiting request has become the next state: it is chosen but not started, so its status
    // stays idle while "Once" plays on.
    EXPECT_EQ(pController->GetNextState(), pTwo);
    EXPECT_EQ(pTwo->m_uiStatus, OV_ACSTATE_IDLE);
    // Setting the time to the stream's length makes the animation count as ended. A single update
    // is then enough for "Once" to give way and "Two" to run.
    pOnceStream->LocalTime = 0.5f;   // at its end, not looping
    pController->Update();
    EXPECT_EQ(pController->GetFirstActiveState(), pTwo);
    EXPECT_EQ(pTwo->m_uiStatus, OV_ACSTATE_RUNNING);
    EXPECT_EQ(pOnce->m_uiStatus, OV_ACSTATE_STOP) << "after WAITING_FOR_END, stopped as the new state runs";

    // Alone and ended: WAITING_FOR_END, ENDED, IDLE over the following frames;
    // the entries end and their streams leave the tree at time 0.
    for (int i = 0; i < 4; ++i)
        pController->Update();
    ASSERT_EQ(pController->GetActiveCount(), 1u) << "the stopped state has ended";
    pTwo->m_Entries[0].m_pStream->LocalTime = 0.5f;
    // The status is sampled after every update. Closing down takes one step per update, so code
    // that waits for a state to end has to allow for several frames.
    std::vector<uint32_t> trace;
    for (int i = 0; i < 4; ++i)
    {
        pController->Update();
        trace.push_back(pTwo->m_uiStatus);
    }
    EXPECT_EQ(trace,
              (std::vector<uint32_t>{OV_ACSTATE_ANIMS_ENDED, OV_ACSTATE_WAITING_FOR_END, OV_ACSTATE_ENDED,
                                     OV_ACSTATE_IDLE}));
    EXPECT_EQ(pController->GetActiveCount(), 0u);
    EXPECT_EQ(pOnce->m_uiStatus, OV_ACSTATE_IDLE);
    // The stream has left the tree but is still held by the state's instance, which is why it can
    // be read here. Its time is back at 0, ready for the next use.
    EXPECT_EQ(pOnceStream->GetParent(), nullptr);
    EXPECT_EQ(pOnceStream->LocalTime, 0.0f);
    EXPECT_EQ(pController->PlayState("Two", 0, 1, 1, 1), pTwo) << "an idle, unrequested instance is reused";
    EXPECT_EQ(pController->GetPoolSize(1), 1u);
}

// With step frames at 0 a paused clock keeps even the request list untouched; with a step frame
// set, Update runs as usual although the clock is still paused.
TEST_F(OvAnimControllerTest, APausedClockStopsTheControllerExceptInASingleStep)
{
    OvClockManager* pClock = OvClockManager::Get();
    ASSERT_NE(pClock, nullptr);
    OvDefAnimStreamNode* pStream = StreamOf(1.0f);
    ASSERT_NE(pStream, nullptr) << m_Message;
    Entry(State("Walk"), pStream, OV_ACANIM_LOOPED);
    OvSgAnimControllerNode* pController = Controller();
    pController->PlayState("Walk", 0, 1, 1, 1);
    pClock->m_bPaused = 1;
    pClock->m_iStepFrames = 0;
    pController->Update();
    // EXPECT and not ASSERT from here on, so that a failure still reaches the lines that put the
    // clock's fields back. The clock comes from Get() and does not belong to the test.
    EXPECT_EQ(pController->GetPendingCount(), 1u) << "frozen";
    pClock->m_iStepFrames = 1;
    pController->Update();
    EXPECT_EQ(pController->GetPendingCount(), 0u) << "the single-step frame runs";
    pClock->m_bPaused = 0;
    pClock->m_iStepFrames = 0;
}

// The stream's speed stays 0 until the blend-in is complete. The first update starts the entry,
// the second brings the timer to 0.125 and the third to 0.25, the full blend time.
TEST_F(OvAnimControllerTest, BlendInBeforePlayHoldsTheStreamStill)
{
    OvDefAnimStreamNode* pStream = StreamOf(1.0f);
    ASSERT_NE(pStream, nullptr) << m_Message;
    OvDefACAnimNode* pEntry = Entry(State("Hold"), pStream, OV_ACANIM_BLEND_IN);
    pEntry->m_bBlend_In_BeforePlay = 1;
    pEntry->m_fBlendInTime = 0.25f;
    pEntry->m_fPlaybackSpeedMul = 2.0f;
    OvSgAnimControllerNode* pController = Controller();
    // The third argument is the request's speed; it is multiplied by the entry's own
    // m_fPlaybackSpeedMul once the stream may move.
    OvAnimControllerState* pState = pController->PlayState("Hold", 0, 1.5f, 1, 1);
    const OvAnimControllerAnim& rEntry = pState->m_Entries[0];
    std::vector<float> speeds;
    for (int i = 0; i < 3; ++i)
    {
        pController->Update();
        speeds.push_back(rEntry.m_pStream->LocalTimeScale);
    }
    EXPECT_EQ(speeds, (std::vector<float>{0.0f, 0.0f, 3.0f})) << "held while blending in, then 2 x 1.5";
    EXPECT_EQ(rEntry.m_uiStatus, OV_ACANIM_RUNNING);
}

// Entries with a depth window are layered in order: the first has full weight, and a later one
// blends in over the part where its window overlaps the one before. At depth 0.75 entry 1 has
// covered 0.25 of the overlap from 0.5 to 1, which is a weight of 0.5. Lower entries keep weight
// 1, as the later ones blend over them.
TEST_F(OvAnimControllerTest, DepthEntriesLayerByTheStatesDepth)
{
    OvDefAnimStreamNode* pOne = StreamOf(1.0f);
    OvDefAnimStreamNode* pTwo = StreamOf(2.0f);
    ASSERT_TRUE(pOne && pTwo) << m_Message;
    OvDefACStateNode* pState = State("Locomotion");
    const float afStart[3] = {0.0f, 0.5f, 1.0f};
    OvDefAnimStreamNode* apStreams[3] = {pOne, pOne, pTwo};
    for (int i = 0; i < 3; ++i)
    {
        OvDefACAnimNode* pEntry = Entry(pState, apStreams[i], OV_ACANIM_DEPTH | OV_ACANIM_LOOPED);
        pEntry->m_fDepthStart = afStart[i];
        pEntry->m_fDepthDuration = 1.0f;
    }
    struct Case
    {
        float fDepth;
        float k[3];
        float fSpeed1;   // entry 1's stream speed after the hand-over
    };
    // Entry 1's speed moves from 1 towards 1/2, the ratio of its length to entry 2's, as entry 2
    // gains weight. At depth 1.25 entry 2 has weight 0.5, so the speed is 1 + (0.5 - 1) * 0.5 =
    // 0.75. At 0.75 entry 2 has no weight and the speed is still 1.
    for (const Case& c : std::vector<Case>{{0.25f, {1, 0, 0}, 1.0f},
                                           {0.75f, {1, 0.5f, 0}, 1.0f},
                                           {1.25f, {1, 1, 0.5f}, 0.75f},
                                           {2.0f, {1, 1, 1}, 0.5f}})
    {
        SCOPED_TRACE(c.fDepth);
        OvSgAnimControllerNode* pController = Controller();
        OvAnimControllerState* pPlaying = pController->PlayState("Locomotion", 0, 1, 1, 1);
        // The depth is set on the instance before its first update, so no update runs with another
        // depth.
        pPlaying->m_fDepth = c.fDepth;
        pController->Update();   // started: speeds from the start
        pController->Update();   // layered
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(pPlaying->m_Entries[i].m_pStream->m_fStreamWeight, c.k[i]) << "entry " << i;
        EXPECT_FLOAT_EQ(pPlaying->m_Entries[1].m_pStream->LocalTimeScale, c.fSpeed1);
        pController->Reset(nullptr);
    }
}

// Without an animator above it the controller has nothing for its streams to write to. The state
// is accepted, but its entry stays ready and its stream unlinked.
TEST_F(OvAnimControllerTest, EntriesWaitWhileTheControllerIsNotUnderAnAnimator)
{
    OvDefAnimStreamNode* pStream = StreamOf(1.0f);
    ASSERT_NE(pStream, nullptr) << m_Message;
    Entry(State("Walk"), pStream, OV_ACANIM_LOOPED);
    auto* pPlain = Keep(new OvSgNode);
    // Made by hand because Controller() would place the instance under m_pAnimator.
    auto* pController = static_cast<OvSgAnimControllerNode*>(m_pDef->CreateInstance(0, nullptr, pPlain, 0));
    m_Nodes.push_back(pController);
    OvAnimControllerState* pState = pController->PlayState("Walk", 0, 1, 1, 1);
    pController->Update();
    EXPECT_EQ(pState->m_Entries[0].m_uiStatus, OV_ACANIM_READY_TO_START);
    EXPECT_EQ(pState->m_Entries[0].m_pStream->GetParent(), nullptr);
}

// The two sources are kept far apart: the pose holds x at 9 throughout, while the walk stays
// between 0 and 1. Any share of the walk in the result would therefore show.
TEST_F(OvAnimControllerTest, QueueStreamsPrevailOverControllerStreams)
{
    OvDefAnimStreamNode* pWalk = StreamOf(4.0f, OV_STREAM_AUTO_PLAY | OV_STREAM_PLAY_LOOPED);
    ASSERT_NE(pWalk, nullptr) << m_Message;
    Entry(State("Walk"), pWalk, OV_ACANIM_LOOPED);
    OvDefAnimStreamNode* pPose = LoadStream(OneChannel("Root", OvVector3(9, 0, 0), OvVector3(9, 0, 0), 4.0f));
    ASSERT_NE(pPose, nullptr) << m_Message;
    OvSgAnimControllerNode* pController = Controller();
    pController->PlayState("Walk", 0, 1, 1, 1);
    // QueueStream returns a reference that the caller owns. The test has no further use for the
    // stream, so it gives the reference back at once.
    OvNodeBase::Release(m_pAnimator->QueueStream(OV_QUEUE_BASE, pPose, OV_QUEUE_OVER, 1, 0, 0, 0));
    // These frames let the controller start its entry and have its stream playing, so that both
    // sources compete in the frame that is measured.
    for (int i = 0; i < 4; ++i)
        m_App.RunFrame();
    const uint32_t b = Bank();
    m_App.RunFrame();
    EXPECT_FLOAT_EQ(m_pAnimator->m_aStates[b][0].GetFloat(8), 9.0f) << "the queue's stream decides";
}

// The entry waits until the older state's looping stream passes the delay from below. A time
// already past 0.5 does not count; the stream has to wrap round first.
TEST_F(OvAnimControllerTest, ThePhaseInDelayWaitsForTheOlderStatesStream)
{
    OvDefAnimStreamNode* pStream = StreamOf(1.0f);
    ASSERT_NE(pStream, nullptr) << m_Message;
    Entry(State("Walk"), pStream, OV_ACANIM_LOOPED);
    OvDefACAnimNode* pRun = Entry(State("Run"), pStream, OV_ACANIM_LOOPED | OV_ACANIM_BLEND_IN);
    pRun->m_fPhaseInDelay = 0.5f;
    pRun->m_fBlendInTime = 0.5f;
    OvSgAnimControllerNode* pController = Controller();
    OvAnimControllerState* pWalk = pController->PlayState("Walk", 0, 1, 1, 1);
    pController->Update();
    OvSgAnimStreamNode* pOlder = pWalk->m_Entries[0].m_pStream;
    OvAnimControllerState* pNew = pController->PlayState("Run", 0, 1, 1, 1);
    const OvAnimControllerAnim& rEntry = pNew->m_Entries[0];
    struct Step
    {
        float fOlderTime;
        uint32_t uiPhase;
        bool bHeld;   // the frame ended for the entry: its stream time back at 0
    };
    // Started, then: not yet back below the delay; below it; past it, going on.
    const std::vector<Step> steps = {{0.8f, 0, false}, {0.8f, 0, true}, {0.3f, 1, true}, {0.6f, 2, false}};
    // At 0.8 nothing happens, 0.3 moves the entry to phase 1, and 0.6 crosses the delay of 0.5 and
    // releases it in phase 2. The order of the steps matters because each phase builds on the one
    // before.
    for (size_t i = 0; i < steps.size(); ++i)
    {
        SCOPED_TRACE(i);
        pOlder->LocalTime = steps[i].fOlderTime;
        // A time other than 0 is put in before each update, so finding 0 afterwards proves that
        // the entry was held and its time set back.
        rEntry.m_pStream->LocalTime = 0.25f;
        pController->Update();
        EXPECT_EQ(rEntry.m_uiPhaseStep, steps[i].uiPhase);
        if (i > 0)
        {
            EXPECT_EQ(rEntry.m_pStream->LocalTime == 0.0f, steps[i].bHeld);
        }
    }
    EXPECT_GT(rEntry.m_fBlendTimer, 0.0f) << "blending in once past the delay";
}
