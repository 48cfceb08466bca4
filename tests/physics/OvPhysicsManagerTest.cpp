/*
 * Drives an OvPhysicsManager of the test's own and reads back its state, its object arrays and a
 * shared log of calls. A frame test sets the clock's fields, calls PostUpdate and looks at the
 * sub-steps the listener heard; the recorder test calls PhysicsFixedStep itself, past the frame
 * logic. Listener, recorder and bodies write to the same log, so the order of its lines is the
 * order of the calls. Other tests cover adding and removing objects, reset, lookup by name and the
 * reference counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvSgTransformNode.h"
#include "core/OvTestApplication.h"
#include "physics/OvCollisionRay.h"
#include "physics/OvPhysicsRecorder.h"
#include "physics/OvSgBodyInstanceNode.h"

#include "physics/OvPhysicsTestFixture.h"

namespace
{
// Equals both the manager's default fixed step and the frame time the fixture gives the clock, so
// an untouched frame is exactly one sub-step long.
constexpr float kStep = 1.0f / 60.0f;

class OvPhysicsManagerTest : public OvPhysicsTestBase
{
};

class RecorderDouble : public OvPhysicsRecorder
{
public:
    // Takes the fixture's log rather than one of its own, so that recorder calls can be ordered
    // against the bodies' PreStep lines.
    explicit RecorderDouble(OvPhysicsTestLog& rLog) : m_rLog(rLog) {}
    void CaptureFrame() override { m_rLog.Add("capture"); }
    // The phase number becomes part of the line, which lets a test tell the opening bracket, 0,
    // from the closing one, 1.
    void PlaybackBracket(uint32_t uiPhase) override { m_rLog.Add("bracket " + std::to_string(uiPhase)); }
    OvPhysicsTestLog& m_rLog;
};
}  // namespace

TEST_F(OvPhysicsManagerTest, ConstructionDefaultsAndCachedPointer)
{
    EXPECT_STREQ(m_Physics.GetName(), "OvPhysicsManager");
    EXPECT_FLOAT_EQ(m_Physics.m_fFixedStep, 0.016666668f);
    EXPECT_EQ(m_Physics.m_uiEnabled, 1u);
    EXPECT_EQ(m_Physics.m_uiMaxSubSteps, 3u);
    EXPECT_FLOAT_EQ(m_Physics.m_Settings.m_fSleepTime, 2.0f);
    EXPECT_FLOAT_EQ(m_Physics.m_Settings.m_fGravityScale, 1.0f);
    EXPECT_EQ(m_Physics.m_pHandler, &m_Physics.m_Handler);
    EXPECT_GE(m_Physics.GetActiveBodies().m_uiCapacity, 256u);
    // The settings are reached through a static call on the body class, so one manager's settings
    // serve every body at a time; which manager's is what the end of this test follows.
    EXPECT_EQ(&OvSgBodyNode::GetSimulationSettings(), &m_Physics.m_Settings) << "bodies read this manager's settings";
    EXPECT_EQ(OvPhysicsManager::GetCurrent(), &m_Physics);
    EXPECT_EQ(OvPhysicsManager::s_Rtti.GetClassId(), OvMakeClassId("OPHM"));
    m_Physics.DeclareAttributes(nullptr, nullptr);
    EXPECT_STREQ(OvPhysicsManager::s_Rtti.m_pcCategory, "Physics");

    // A manager made while the application caches none becomes the cached one,
    // and leaves the slot when it goes.
    m_App.m_apCachedManagers[OvCached_Physics] = nullptr;
    {
        // The slot was emptied just before, so the constructor takes it and the destructor must
        // set it back to null, or the application would keep a dangling pointer.
        OvPhysicsManager other;
        EXPECT_EQ(m_App.GetCachedManager(OvCached_Physics), &other);
    }
    EXPECT_EQ(m_App.GetCachedManager(OvCached_Physics), nullptr);
    // Puts the fixture's manager back, so the slot is occupied again while the next two managers
    // come and go.
    m_App.m_apCachedManagers[OvCached_Physics] = &m_Physics;

    // Managers that go in another order than they came never leave the bodies
    // reading the settings of one that is gone.
    auto* pFirst = new OvPhysicsManager;
    auto* pSecond = new OvPhysicsManager;
    EXPECT_EQ(&OvSgBodyNode::GetSimulationSettings(), &pSecond->m_Settings) << "the newest manager's";
    // The older one goes first. Its destructor must leave the settings alone, as they belong to
    // pSecond by now.
    delete pFirst;
    EXPECT_EQ(&OvSgBodyNode::GetSimulationSettings(), &pSecond->m_Settings);
    // With pFirst already gone, the settings have to fall back past it to the fixture's manager,
    // the only one left.
    delete pSecond;
    EXPECT_EQ(&OvSgBodyNode::GetSimulationSettings(), &m_Physics.m_Settings);
}

// One frame per case through PostUpdate, the listener recording the calls and
// the sub-step lengths.
TEST_F(OvPhysicsManagerTest, FixedStepTable)
{
    struct Case
    {
        const char* pcWhat;
        float fDelta;          // the clock's frame delta (already scaled)
        float fTimeScale;
        int32_t bPaused;
        int32_t iStepFrames;
        uint32_t uiMaxSubSteps;
        uint32_t uiEnabled;
        float fAccumulatorBefore;
        std::vector<float> steps;
        // A negative value means the accumulator is not checked for that case.
        float fAccumulatorAfter;
        bool bFrameCalls;      // before-frame / after-frame heard
    };
    const float k120 = 1.0f / 120.0f;
    // With a step of 1/60 s, a delta of 0.1 s holds six steps; the limit of 3 runs three and
    // leaves the accumulator at 0 instead of carrying the rest over. A limit of 0 means no limit:
    // 0.105 s is 6.3 steps, so six run and a remainder stays. At time scale 0.5 the scaled delta
    // of 1/120 s is taken whole as one step. While paused, a step counter of 1 lets the frame
    // through, but 2 does not.
    const Case cases[] = {
        {"60 fps", kStep, 1, 0, 0, 3, 1, 0, {kStep}, 0, true},
        {"120 fps: one step of the frame's own delta", k120, 1, 0, 0, 3, 1, 0, {k120}, 0, true},
        {"120 fps resets a leftover accumulator", k120, 1, 0, 0, 3, 1, 0.004f, {k120}, 0, true},
        {"30 fps: two steps", 2 * kStep, 1, 0, 0, 3, 1, 0, {kStep, kStep}, 0, true},
        {"0.1 s: three steps, the rest dropped", 0.1f, 1, 0, 0, 3, 1, 0, {kStep, kStep, kStep}, 0, true},
        {"a delta past any step count: three steps", 1e12f, 1, 0, 0, 3, 1, 0, {kStep, kStep, kStep}, 0, true},
        {"no limit takes every whole step", 0.105f, 1, 0, 0, 0, 1, 0, std::vector<float>(6, kStep), -1, true},
        {"time scale 0.5", k120, 0.5f, 0, 0, 3, 1, 0, {k120}, -1, true},
        {"time scale 0: no step, accumulator kept", kStep, 0, 0, 0, 3, 1, 0.005f, {}, 0.005f, true},
        {"zero delta, nothing due: no step", 0, 1, 0, 0, 3, 1, 0.004f, {}, 0, true},
        {"paused", kStep, 1, 1, 0, 3, 1, 0, {}, 0, false},
        {"paused, single-step frame", kStep, 1, 1, 1, 3, 1, 0, {kStep}, 0, true},
        {"paused, step counter 2", kStep, 1, 1, 2, 3, 1, 0, {}, 0, false},
        {"disabled", kStep, 1, 0, 0, 3, 0, 0, {}, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcWhat);
        // One manager, clock and listener serve all the cases, so the logs are cleared and each
        // input is set again for every case; a leftover accumulator would otherwise change the
        // next step count.
        m_Log.m_Lines.clear();
        m_Listener.m_Steps.clear();
        m_Clock.m_fFrameTime = c.fDelta;
        m_Clock.m_fTimeScale = c.fTimeScale;
        m_Clock.m_bPaused = c.bPaused;
        m_Clock.m_iStepFrames = c.iStepFrames;
        m_Physics.m_uiMaxSubSteps = c.uiMaxSubSteps;
        m_Physics.m_uiEnabled = c.uiEnabled;
        m_Physics.m_fAccumulator = c.fAccumulatorBefore;

        m_Physics.PostUpdate();

        // Has to stop the test on a mismatch, because the loop below indexes the recorded steps by
        // the expected count.
        ASSERT_EQ(m_Listener.m_Steps.size(), c.steps.size());
        for (size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_NEAR(m_Listener.m_Steps[i], c.steps[i], 1e-6f);
        if (c.fAccumulatorAfter >= 0)
        {
            EXPECT_NEAR(m_Physics.m_fAccumulator, c.fAccumulatorAfter, 1e-6f);
        }
        // Checked outside the step condition, since a frame with time scale 0 or a zero delta
        // still makes both frame calls without any sub-step between them. Paused and disabled
        // frames make neither.
        EXPECT_EQ(m_Log.With("before-frame").size(), c.bFrameCalls ? 1u : 0u);
        EXPECT_EQ(m_Log.With("after-frame").size(), c.bFrameCalls ? 1u : 0u);
        if (!c.steps.empty())
        {
            // Frame notifications bracket the sub-steps, each sub-step bracketed too.
            EXPECT_EQ(m_Log.m_Lines.front(), "before-frame");
            EXPECT_EQ(m_Log.m_Lines.back(), "after-frame");
            EXPECT_EQ(m_Log.With("after-sub").size(), c.steps.size());
        }
    }
    m_Clock.m_fTimeScale = 1;
    m_Clock.m_bPaused = 0;
    m_Physics.m_uiMaxSubSteps = 3;
    m_Physics.m_uiEnabled = 1;
}

TEST_F(OvPhysicsManagerTest, SixtyFramesPerSecondKeepsTheAccumulatorNearZero)
{
    // Two seconds of frames. If rounding between frame time and fixed step piled up, some frame
    // would in the end run no sub-step or two. The bound of 1e-4 is about 0.6% of a step, and the
    // absolute value also covers a remainder slightly below zero.
    for (int i = 0; i < 120; ++i)
    {
        m_Physics.PostUpdate();
        EXPECT_LT(std::fabs(m_Physics.m_fAccumulator), 1e-4f);
    }
    EXPECT_EQ(m_Listener.m_Steps.size(), 120u);
}

TEST_F(OvPhysicsManagerTest, RecorderModesDecideEachSubStep)
{
    RecorderDouble recorder(m_Log);
    m_Physics.m_pRecorder = &recorder;
    auto* pBody = Own(new OvRecordingBody(m_Log, "body"));
    pBody->m_uiBodyFlags &= ~OV_BODY_GRAVITY;
    m_Physics.AddRigidBody(pBody);
    // Gives, for a recorder mode, the recorder and PreStep lines expected in order and the step
    // length the body should receive.
    struct Case
    {
        uint32_t uiMode;
        std::vector<std::string> lines;
        float fBodyStep;   // < 0: the body is not stepped
    };
    // Mode 1 captures after the body was stepped. Mode 2 puts the step between the two brackets
    // and scales it by the recorder's time factor: 0.5 * 1/60 = 1/120 s. Mode 7 neither calls the
    // recorder nor steps the body.
    const Case cases[] = {
        {0, {"body PreStep"}, kStep},
        {1, {"body PreStep", "capture"}, kStep},
        {2, {"bracket 0", "body PreStep", "bracket 1"}, 0.5f * kStep},
        {7, {}, -1},
    };
    // Set for all modes, so modes 0 and 1 also show that they ignore the factor and pass on the
    // full step.
    recorder.m_fTimeFactor = 0.5f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uiMode);
        recorder.m_uiMode = c.uiMode;
        m_Log.m_Lines.clear();
        pBody->m_PreSteps.clear();
        // Called directly, so neither the clock nor the accumulator has a say in the step length.
        m_Physics.PhysicsFixedStep(kStep);
        std::vector<std::string> lines;
        // The listener's lines and the body's PostStep land in the same log; only those that tell
        // the modes apart are kept.
        for (const std::string& line : m_Log.m_Lines)
            if (line == "capture" || line.rfind("bracket", 0) == 0 || line == "body PreStep")
                lines.push_back(line);
        EXPECT_EQ(lines, c.lines);
        if (c.fBodyStep > 0)
        {
            ASSERT_EQ(pBody->m_PreSteps.size(), 1u);
            EXPECT_NEAR(pBody->m_PreSteps[0], c.fBodyStep, 1e-7f);
        }
        // The listeners hear of the sub-step whatever the mode, with its own length.
        ASSERT_EQ(m_Log.With("before-sub").size(), 1u);
    }
    // The recorder is a local and dies before the fixture's manager, which must not keep pointing
    // at it.
    m_Physics.m_pRecorder = nullptr;
}

TEST_F(OvPhysicsManagerTest, OpenJoinsTheThreeListsInOrderAndInstallsTheCache)
{
    // Taken before Open, so the checks hold whatever count the manager starts with.
    const int32_t iRefs = m_Physics.GetRefCount();
    ASSERT_EQ(m_Physics.Open(), 1);
    // One reference for each of the three lists it joined.
    EXPECT_EQ(m_Physics.GetRefCount(), iRefs + 3);
    ASSERT_EQ(m_App.m_UpdateList.GetCount(), 1u);
    ASSERT_EQ(m_App.m_PostUpdateList.GetCount(), 1u);
    ASSERT_EQ(m_App.m_EndFrameList.GetCount(), 1u);
    EXPECT_EQ(m_App.m_UpdateList.Get(0), &m_Physics);
    EXPECT_EQ(m_App.m_PostUpdateList.Get(0), &m_Physics);
    EXPECT_EQ(m_App.m_EndFrameList.Get(0), &m_Physics);
    EXPECT_NE(OvCollisionCache::Get(), nullptr);
    EXPECT_NE(GetCollisionObjectServices(), nullptr);
    // Each list gives its reference back when emptied, which brings the count to where it began.
    m_App.m_UpdateList.Empty();
    m_App.m_PostUpdateList.Empty();
    m_App.m_EndFrameList.Empty();
    EXPECT_EQ(m_Physics.GetRefCount(), iRefs);
}

TEST_F(OvPhysicsManagerTest, AddAndRemoveKeepTheArraysAndTellTheListeners)
{
    auto* pA = Box(OvVector3(0.5f, 0.5f, 0.5f), OvTestTranslation(0, 5, 0));
    auto* pB = Box(OvVector3(0.5f, 0.5f, 0.5f), OvTestTranslation(3, 5, 0));
    auto* pFloor = MeshFloor(4, OvMatrix44());

    // Null is ignored.
    m_Physics.AddRigidBody(nullptr);
    m_Physics.AddStaticObject(nullptr);
    m_Physics.RemoveObject(nullptr);
    EXPECT_TRUE(m_Log.m_Lines.empty());

    m_Physics.AddRigidBody(pA);
    m_Physics.AddRigidBody(pB);
    m_Physics.AddStaticObject(pFloor);
    EXPECT_EQ(m_Physics.GetBodies().GetCount(), 2u);
    EXPECT_EQ(m_Physics.GetStaticObjects().GetCount(), 1u);
    // The world holds bodies and static objects together: 2 + 1.
    EXPECT_EQ(m_Physics.GetWorld().GetObjects().size(), 3u);
    EXPECT_EQ(m_Log.With("added").size(), 3u);

    // Removal moves the last entry into the hole.
    m_Physics.RemoveObject(pA);
    ASSERT_EQ(m_Physics.GetBodies().GetCount(), 1u);
    EXPECT_EQ(m_Physics.GetBodies()[0], pB);
    EXPECT_EQ(pA->GetWorld(), nullptr);

    // A body that was never added still leaves the world and is announced.
    m_Log.m_Lines.clear();
    m_Physics.RemoveObject(pA);
    EXPECT_EQ(m_Log.With("removed").size(), 1u);

    // Everything out, nothing deleted (the bodies stay usable).
    m_Physics.RemoveAllObjects();
    EXPECT_EQ(m_Physics.GetBodies().GetCount(), 0u);
    EXPECT_EQ(m_Physics.GetStaticObjects().GetCount(), 0u);
    EXPECT_TRUE(m_Physics.GetWorld().GetObjects().empty());
    // The log was last cleared before the repeated removal of pA. That call logged one line, and
    // pB and the floor add two more.
    EXPECT_EQ(m_Log.With("removed").size(), 3u);
    EXPECT_NEAR(pB->GetPosition().x, 3.0f, 1e-6f);
}

TEST_F(OvPhysicsManagerTest, AddingTwiceAddsTwice)
{
    auto* pA = Box(OvVector3(0.5f, 0.5f, 0.5f), OvTestTranslation(0, 5, 0));
    // The second add of the same object is refused by the world with a message,
    // but the manager lists and announces it again.
    testing::internal::CaptureStdout();
    m_Physics.AddRigidBody(pA);
    m_Physics.AddRigidBody(pA);
    // The text is dropped; capturing only keeps the expected message out of the test output.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m_Physics.GetBodies().GetCount(), 2u);
    EXPECT_EQ(m_Log.With("added").size(), 2u);
    // Both entries must go, although the world held the object only once.
    m_Physics.RemoveAllObjects();
    EXPECT_EQ(m_Physics.GetBodies().GetCount(), 0u);
}

TEST_F(OvPhysicsManagerTest, ResetSimulationResetsEveryBodyAndTheStepState)
{
    auto* pA = Box(OvVector3(0.5f, 0.5f, 0.5f), OvTestTranslation(1, 5, 2));
    pA->SetLinearVelocity(OvVector3(3, 0, 0));
    m_Physics.AddRigidBody(pA);
    // The three values are moved off their defaults first, so that each check below can only pass
    // if the reset wrote them.
    m_Physics.m_uiEnabled = 0;
    m_Physics.m_fAccumulator = 0.01f;
    m_Physics.m_fFixedStep = 0.1f;

    m_Physics.ResetSimulation();

    EXPECT_EQ(m_Physics.m_uiEnabled, 1u);
    EXPECT_EQ(m_Physics.m_fAccumulator, 0.0f);
    EXPECT_FLOAT_EQ(m_Physics.m_fFixedStep, 1.0f / 60.0f);
    // The body goes to the origin, not back to the (1, 5, 2) where it was placed.
    EXPECT_NEAR(pA->GetWorldMatrix().GetTranslation().x, 0.0f, 1e-6f);
    EXPECT_NEAR(pA->GetWorldMatrix().GetTranslation().y, 0.0f, 1e-6f);
    EXPECT_EQ(pA->GetLinearVelocity().x, 0.0f);
}

TEST_F(OvPhysicsManagerTest, FindCollisionMeshFindsBodyInstanceNodesOnly)
{
    OvTestBuildAndNumberClasses();
    auto* pInstance = new OvSgBodyInstanceNode;
    // The test's own reference keeps the node alive after the manager has let go of it, until the
    // Release at the end.
    pInstance->AddRef();
    pInstance->SetName("Crate_Collision");
    auto* pOther = new OvSgTransformNode;
    pOther->AddRef();
    pOther->SetName("Plain");
    m_Physics.AppendSgNode(pInstance);
    m_Physics.AppendSgNode(pOther);
    // Counted after the node was appended, so that the later comparison measures the lookups
    // alone.
    const int32_t iRefs = pInstance->GetRefCount();

    // The second argument picks the comparison: 1 wants the exact name, 0 ignores case.
    EXPECT_EQ(m_Physics.FindCollisionMesh("Crate_Collision", 1), pInstance);
    EXPECT_EQ(m_Physics.FindCollisionMesh("crate_collision", 1), nullptr) << "exact is case-sensitive";
    EXPECT_EQ(m_Physics.FindCollisionMesh("crate_collision", 0), pInstance);
    EXPECT_EQ(pInstance->GetRefCount(), iRefs) << "the caller gets no extra reference";
    EXPECT_EQ(m_Physics.FindCollisionMesh("Plain", 1), nullptr) << "another class is not a collision mesh";
    EXPECT_EQ(m_Physics.FindCollisionMesh("Plain", 0), nullptr);
    EXPECT_EQ(m_Physics.FindCollisionMesh("Missing", 0), nullptr);
    EXPECT_EQ(m_Physics.FindCollisionMesh(nullptr, 0), nullptr);

    // The qualified name runs the base class's version itself. It comes before the releases, so
    // the manager no longer lists the nodes when the test gives up its references.
    m_Physics.OvManagerBase::DeleteRuntimeData();  // unlinks both
    OvNodeBase::Release(pInstance);
    OvNodeBase::Release(pOther);
    m_App.FlushAllDeferredDeletions();
}

TEST_F(OvPhysicsManagerTest, ListsTheCollisionMeshClassForImages)
{
    bool bListed = false;
    // Entries are compared by the address of the class's static RTTI object, not by name.
    for (uint32_t i = 0; i < m_Physics.GetClasses().m_uiCount; ++i)
        bListed |= m_Physics.GetClasses().Get(i) == &OvCollObject_Mesh::s_Rtti;
    EXPECT_TRUE(bListed);
}

TEST_F(OvPhysicsManagerTest, CreateMakesAnUnattachedRay)
{
    OvCollisionRay* pRay = OvCollisionRay::Create();
    ASSERT_NE(pRay, nullptr);
    EXPECT_FALSE(pRay->IsAttached());
    EXPECT_TRUE(pRay->IsRay());
    // Create hands over a raw pointer, so the caller deletes the ray.
    delete pRay;
}

#ifndef NDEBUG
namespace
{
// Adds another body from inside the manager's lock.
class ReentrantListener : public OvPhysicsListener
{
public:
    ReentrantListener(OvPhysicsManager& rPhysics, OvSgBodyNode* pOther) : m_rPhysics(rPhysics), m_pOther(pOther) {}
    void OnObjectAdded(OvSgBodyNode* pBody) override
    {
        // Adding pOther calls this hook again; without the test for it, the hook would go on
        // adding the same body from within itself.
        if (pBody != m_pOther)
            m_rPhysics.AddRigidBody(m_pOther);
    }
    OvPhysicsManager& m_rPhysics;
    OvSgBodyNode* m_pOther;
};
}  // namespace

TEST_F(OvPhysicsManagerTest, AddingFromAHookUnderTheLockFailsLoudly)
{
    // In this style the test program is started anew for the death statement, rather than going on
    // from a fork of the running process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto* pA = Own(new OvSgRigidBodyNode);
    auto* pB = Own(new OvSgRigidBodyNode);
    ReentrantListener listener(m_Physics, pB);
    m_Physics.m_Listeners.Append(&listener);
    // The add runs, and dies, in the child process only. In this process pA was never added, so
    // the test can go on.
    EXPECT_DEATH(m_Physics.AddRigidBody(pA), "failed assertion");
    // The listener is a local, so the manager has to forget it before the test body ends.
    m_Physics.m_Listeners.Remove(&listener);
}
#endif
