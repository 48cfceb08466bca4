// The actor's update: its steps in order against recording doubles, the early
// stops (run state 4, an active cut-scene, a paused clock, no actor camera), the
// player's render focus, dropped targets, the motion hook on the animator, the
// glow fade, the wall slow-down and the invisibility cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "render/OvTestMaterial.h"
#include "actor/OvDefNavMeshNode.h"
#include "actor/OvNavMeshManager.h"
#include "physics/OvCollMeshTriangle.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvPhysicsManager.h"
#include "render/OvDefEntityNode.h"
#include "render/OvResEntity.h"
#include "render/OvSgEntityNode.h"
#include "world/OvWorldRecords.h"
#include "world/OvSgCameraNode.h"

#include "OvActorFrameTestFixture.h"

namespace
{
// The "Kesra_Fade" node: its triggers go into the call list.
class FadeNode : public OvSgNode
{
public:
    int Trigger(OvMessage*) override
    {
        ++m_iTriggers;
        if (m_pCalls)
            m_pCalls->push_back("Kesra_Fade");
        return 1;
    }
    std::vector<std::string>* m_pCalls = nullptr;
    int m_iTriggers = 0;
};

class OvActorUpdateTest : public OvActorFrameTest
{
protected:
    OvActorUpdateTest()
    {
        m_App.m_fFrameTime = 0.1f;
        m_pActor->m_BehaviourMachine.RegisterState(
            new FrameRecordingState(OV_ACTOR_BEHAVIOUR_HUMANCONTROL, "Behaviour", &m_Calls));
        m_pActor->m_BehaviourMachine.RegisterState(new FrameRecordingState(OV_ACTOR_BEHAVIOUR_WAIT, "Behaviour", &m_Calls));
        m_pActor->m_ActionMachine.RegisterState(new FrameRecordingState(OV_ACTOR_ACTION_MOVING, "Action", &m_Calls));
        m_pActor->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_HUMANCONTROL, 0);
        m_pActor->m_ActionMachine.ChangeState(OV_ACTOR_ACTION_MOVING, 0);
        m_pActor->m_pActorCamera = Keep(new OvSgCameraNode);
        m_pActor->m_pActorCamera->AddRef();   // the actor's reference
        m_pFade = Keep(new FadeNode);
        m_pFade->SetName("Kesra_Fade");
        m_pFade->m_pCalls = &m_Calls;
        m_App.AddNamedNode(m_pFade);
    }
    ~OvActorUpdateTest() override { m_App.ClearNamedNodes(); }

    // One update with the call list emptied first; answers the calls.
    std::vector<std::string> Frame()
    {
        m_Calls.clear();
        m_pActor->Update();
        return m_Calls;
    }
    // The speed spring readied: a frame whose motion step runs speeds the actor up.
    void ArmMotion()
    {
        m_pActor->TargetSpeedMps = 1.0f;
        m_pActor->CurrentSpeedMps = m_pActor->m_fSpeedRate = 0.0f;
    }
    bool MotionRan() const { return m_pActor->CurrentSpeedMps > 0.0f; }
    bool ProbesMade() const { return m_pActor->m_Physics.m_Rays.size() == 8u; }
    static bool Has(const std::vector<std::string>& calls, const char* pcCall)
    {
        return std::find(calls.begin(), calls.end(), pcCall) != calls.end();
    }
    // A stream without a definition, finished as soon as it is looked at, with
    // the script callback "Done" waiting on it.
    void WaitOnStream()
    {
        auto* pStream = new OvSgAnimStreamNode;
        pStream->AddRef();
        m_pActor->m_pWaitStream = pStream;
        Callback("Done");
    }
    OvSgNode* Disabled()
    {
        auto* pNode = Keep(new OvSgNode);
        pNode->m_uiBaseFlags &= ~Bnf_Enabled;
        return pNode;
    }

    FadeNode* m_pFade = nullptr;
};
}  // namespace

TEST_F(OvActorUpdateTest, TheStepsRunInTheirOrder)
{
    m_Services.m_bInventoryInitialised = true;
    m_Services.m_uiFoeAlert = 2;
    m_pActor->m_AIManager.StealthArea = 1;
    WaitOnStream();
    m_pActor->StartInvisibilityFading(1.0f, 1.0f, 1.0f, 1.0f);
    const std::vector<std::string> expected = {
        "StartInventoryScreen", "PollInventoryScreenLoad", "Behaviour Update",  "Action Update",
        "Done",                 "Kesra_Fade",              "ShowStealthIcon 1", "SetStealthLevel 2"};
    ArmMotion();
    std::vector<std::string> calls = Frame();
    EXPECT_TRUE(ProbesMade());
    EXPECT_TRUE(MotionRan());
    // Player detection may add its own script events; only the steps count here.
    calls.erase(std::remove_if(calls.begin(), calls.end(),
                               [&](const std::string& call) {
                                   return std::find(expected.begin(), expected.end(), call) == expected.end();
                               }),
                calls.end());
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(m_pActor->m_pWaitStream, nullptr);
    EXPECT_EQ(m_pActor->Current_Behaviour, OV_ACTOR_BEHAVIOUR_HUMANCONTROL);

    // Loaded: no second start; still loading: polled.
    m_Services.m_bInventoryLoaded = true;
    EXPECT_FALSE(Has(Frame(), "PollInventoryScreenLoad"));
    m_Services.m_bInventoryLoaded = false;
    calls = Frame();
    EXPECT_FALSE(Has(calls, "StartInventoryScreen"));
    EXPECT_TRUE(Has(calls, "PollInventoryScreenLoad"));

    // A non-player actor gives the HUD nothing.
    m_pActor->Current_ActorType = 1;
    EXPECT_FALSE(Has(Frame(), "SetStealthLevel 2"));

    // A hovering foe probes but has no feet: it never looks for its foot channels.
    AddAnimator({"Root", "Foot_L", "Foot_R"});
    auto* pVorkan = Keep(new Starwake_SgVorkanActorNode);
    pVorkan->SetDefinition(m_pDef);
    pVorkan->SetTransformNode(m_pModel);
    pVorkan->BuildStateMachines();
    pVorkan->Update();
    EXPECT_EQ(pVorkan->m_Physics.m_Rays.size(), 8u);
    EXPECT_EQ(pVorkan->m_Physics.m_iLeftFootBone, -1);
    Frame();
    EXPECT_EQ(m_pActor->m_Physics.m_iLeftFootBone, 1) << "the plain actor's feet are found";
}

namespace
{
// Each traced call notes what the physics steps have done by then, so their
// place among the recorded steps shows without doubles for the physics.
using FrameTrace = std::function<std::string()>;

class PhysicsTracingServices : public FrameRecordingServices
{
public:
    void StartInventoryScreen(OvSgActorNode* pActor) override
    {
        FrameRecordingServices::StartInventoryScreen(pActor);
        m_pCalls->back() += m_Trace();
    }
    void PollInventoryScreenLoad(OvSgActorNode* pActor) override
    {
        FrameRecordingServices::PollInventoryScreenLoad(pActor);
        m_pCalls->back() += m_Trace();
    }
    void SetStealthLevel(uint32_t uiLevel) override
    {
        FrameRecordingServices::SetStealthLevel(uiLevel);
        m_pCalls->back() += m_Trace();
    }
    FrameTrace m_Trace;
};

// A recording state that traces its update, then runs its action.
class PhysicsTracingState : public FrameRecordingState
{
public:
    PhysicsTracingState(int32_t iId, const char* pcLabel, std::vector<std::string>* pCalls, FrameTrace trace,
                        std::function<void()> act)
        : FrameRecordingState(iId, pcLabel, pCalls), m_Trace(std::move(trace)), m_Act(std::move(act))
    {
    }
    OvActorStateBase* Clone() const override
    {
        return new PhysicsTracingState(m_iId, m_pcLabel, m_pCalls, m_Trace, m_Act);
    }
    void Update() override
    {
        FrameRecordingState::Update();
        m_pCalls->back() += m_Trace();
        m_Act();
    }
    FrameTrace m_Trace;
    std::function<void()> m_Act;
};
}  // namespace

TEST_F(OvActorUpdateTest, ThePhysicsStepsTakeTheirPlaceInTheFrame)
{
    // A live parent and a physics manager let the first update make the body.
    OvCollisionCache::Install();
    ASSERT_NE(OvPhysicsManager::GetCurrent(), nullptr);
    Link(Keep(new OvSgTransformNode), m_pModel);
    // A fresh actor: the fixture's one already holds plain recording states.
    m_pActor = NewActor();
    m_pActor->m_pActorCamera = Keep(new OvSgCameraNode);
    m_pActor->m_pActorCamera->AddRef();   // the actor's reference
    OvActorPhysics& rPhysics = m_pActor->m_Physics;
    m_pActor->StopAtLedge = 1;
    m_pActor->m_AIManager.Stealth = 1;
    m_pActor->CurrentSpeedMps = 2.0f;
    m_pActor->TargetSpeedMps = 4.0f;
    rPhysics.m_Results.m_fWallDistance = 5.0f;   // the probe update moves it to the previous results
    const FrameTrace trace = [&] {
        std::string text;
        text += rPhysics.m_pBody ? " body" : "";
        text += rPhysics.m_fHeight == 0.8f ? " stealth" : "";
        text += rPhysics.m_Rays.size() == 8u ? " rays" : "";
        text += rPhysics.m_PrevResults.m_fWallDistance == 5.0f ? " results" : "";
        text += rPhysics.m_iLeftFootBone >= 0 ? " feet" : "";
        text += m_pActor->TargetSpeedMps == 3.0f ? " ledge" : "";
        text += m_pActor->CurrentSpeedMps != 2.0f ? " motion" : "";
        return text;
    };
    // The moving action puts a ledge 0.5 m beyond the body's skin ahead: the
    // ledge limit caps the target at 3 m/s only if it runs after the machines.
    m_pActor->m_BehaviourMachine.RegisterState(
        new PhysicsTracingState(OV_ACTOR_BEHAVIOUR_HUMANCONTROL, "Behaviour", &m_Calls, trace, [] {}));
    m_pActor->m_ActionMachine.RegisterState(new PhysicsTracingState(
        OV_ACTOR_ACTION_MOVING, "Action", &m_Calls, trace,
        [&] { rPhysics.m_Results.m_fLedgeDistance = 0.5f + rPhysics.m_fRadius; }));
    m_pActor->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_HUMANCONTROL, 1);
    m_pActor->m_ActionMachine.ChangeState(OV_ACTOR_ACTION_MOVING, 1);
    PhysicsTracingServices services;
    services.m_pCalls = &m_Calls;
    services.m_Trace = trace;
    services.m_bInventoryInitialised = true;
    OvSetActorGameServices(&services);

    // Without an animator the motion closes the frame.
    std::vector<std::string> expected = {
        "StartInventoryScreen body stealth",
        "PollInventoryScreenLoad body stealth",
        "Behaviour Update body stealth rays results",
        "Action Update body stealth rays results",
        "SetStealthLevel 0 body stealth rays results ledge",
    };
    std::vector<std::string> calls = Frame();
    calls.erase(std::remove(calls.begin(), calls.end(), "ShowStealthIcon 0"), calls.end());
    EXPECT_EQ(calls, expected);
    EXPECT_NE(m_pActor->CurrentSpeedMps, 2.0f) << "the motion ran last";

    // With one the feet are looked for after the probes and before the machines.
    AddAnimator({"Root", "Foot_L", "Foot_R"});
    m_pActor->CurrentSpeedMps = 2.0f;
    m_pActor->TargetSpeedMps = 4.0f;
    rPhysics.m_PrevResults.m_fWallDistance = -1.0f;
    rPhysics.m_Results.m_fWallDistance = 5.0f;
    expected = {
        "PollInventoryScreenLoad body stealth rays",
        "Behaviour Update body stealth rays results feet",
        "Action Update body stealth rays results feet",
        "SetStealthLevel 0 body stealth rays results feet ledge",
    };
    calls = Frame();
    calls.erase(std::remove(calls.begin(), calls.end(), "ShowStealthIcon 0"), calls.end());
    EXPECT_EQ(calls, expected);

    // An active cut-scene still probes and looks for the feet, then stops.
    m_pActor->InCutscene = 1;
    m_pActor->TargetSpeedMps = 4.0f;
    rPhysics.m_iLeftFootBone = -1;
    rPhysics.m_PrevResults.m_fWallDistance = -1.0f;
    rPhysics.m_Results.m_fWallDistance = 5.0f;
    EXPECT_EQ(Frame(), std::vector<std::string>{"PollInventoryScreenLoad body stealth rays"});
    EXPECT_EQ(trace(), " body stealth rays results feet");
    m_pActor->InCutscene = 0;
    OvSetActorGameServices(&m_Services);
}

TEST_F(OvActorUpdateTest, WithoutANavigationMeshTheActorLosesCollisionGravityAndFloorEveryFrame)
{
    for (int i = 0; i < 2; ++i)
    {
        m_pActor->m_Physics.PhysicsCollision = m_pActor->Gravity = m_pActor->StickToFloor = 1;
        Frame();
        EXPECT_EQ(m_pActor->m_Physics.PhysicsCollision, 0u);
        EXPECT_EQ(m_pActor->Gravity, 0u);
        EXPECT_EQ(m_pActor->StickToFloor, 0u);
    }
    OvNavMeshManager* pManager = OvNavMeshManager::Get();
    ASSERT_NE(pManager, nullptr);
    auto* pMesh = Keep(new OvDefNavMeshNode);
    pManager->AddDefNode(pMesh);
    m_pActor->m_Physics.PhysicsCollision = m_pActor->Gravity = m_pActor->StickToFloor = 1;
    Frame();
    EXPECT_EQ(m_pActor->m_Physics.PhysicsCollision, 1u);
    EXPECT_EQ(m_pActor->Gravity, 1u);
    pManager->RemoveDefNode(pMesh);
}

TEST_F(OvActorUpdateTest, EarlyStopsLeaveTheLaterStepsOut)
{
    // Run state 4: the body and the navigation-mesh check only.
    m_App.SetRunState(OV_RUN_STATE_ALTERNATE);
    ArmMotion();
    EXPECT_EQ(Frame(), std::vector<std::string>{});
    EXPECT_FALSE(ProbesMade());
    EXPECT_FALSE(MotionRan());
    m_App.SetRunState(OV_RUN_STATE_RUNNING);

    // An active cut-scene: probes and feet, then nothing.
    m_pActor->InCutscene = 1;
    ArmMotion();
    std::vector<std::string> calls = Frame();
    EXPECT_TRUE(ProbesMade());
    EXPECT_FALSE(Has(calls, "Behaviour Update"));
    EXPECT_FALSE(MotionRan());
    m_pActor->InCutscene = 2;
    ArmMotion();
    calls = Frame();
    EXPECT_TRUE(Has(calls, "Behaviour Update"));
    EXPECT_TRUE(MotionRan());
    m_pActor->InCutscene = 0;

    // No actor camera: the machines step, the rest waits.
    OvNodeBase::Release(m_pActor->m_pActorCamera);
    m_pActor->m_pActorCamera = nullptr;
    ArmMotion();
    calls = Frame();
    EXPECT_TRUE(Has(calls, "Action Update"));
    EXPECT_FALSE(MotionRan());
}

TEST_F(OvActorUpdateTest, APausedClockStillStepsTheMachinesAndEndsTheWaitButNothingElse)
{
    m_pActor->FadeGlowUp(0.5f);
    m_pActor->StartInvisibilityFading(1.0f, 1.0f, 1.0f, 1.0f);
    WaitOnStream();
    SetPaused(1, 0);
    ArmMotion();
    std::vector<std::string> calls = Frame();
    for (const char* pcCall : {"Behaviour Update", "Action Update", "Done"})
        EXPECT_TRUE(Has(calls, pcCall)) << pcCall;
    EXPECT_FALSE(Has(calls, "Kesra_Fade"));
    EXPECT_FALSE(MotionRan());
    EXPECT_EQ(m_pActor->m_fGlowLevel, 0.0f);
    EXPECT_EQ(m_pActor->m_fInvisibility, 0.0f);

    // The single-step frame runs everything.
    SetPaused(1, 1);
    ArmMotion();
    calls = Frame();
    EXPECT_TRUE(Has(calls, "Kesra_Fade"));
    EXPECT_TRUE(MotionRan());
    EXPECT_FLOAT_EQ(m_pActor->m_fGlowLevel, 0.2f);
}

TEST_F(OvActorUpdateTest, ThePlayerIsTheRenderFocusAndDisabledTargetsAreDropped)
{
    Place(OvVector3(1.0f, 2.0f, 3.0f));
    SetClockFrame(77);
    OvRenderContext& rContext = OvGetRenderContext();
    const OvRenderContext saved = rContext;
    Frame();
    EXPECT_EQ(rContext.m_pCamera, m_pModel);
    EXPECT_EQ(rContext.m_uiCameraFrame, 77u);
    EXPECT_FLOAT_EQ(rContext.m_CameraPosition.x, 1.0f);
    EXPECT_FLOAT_EQ(rContext.m_CameraPosition.y, 2.0f);
    EXPECT_FLOAT_EQ(rContext.m_CameraPosition.z, 3.0f);

    // Not the player: the focus stays as it was.
    rContext.m_pCamera = nullptr;
    m_pActor->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_WAIT, 1);
    Frame();
    EXPECT_EQ(rContext.m_pCamera, nullptr);

    auto* pEnabled = Keep(new OvSgNode);
    OvActorAIManager::SetNode(m_pActor->m_AIManager.m_pFocusTarget, Disabled());
    OvActorAIManager::SetNode(m_pActor->m_AIManager.m_pAimTarget, Disabled());
    Frame();
    EXPECT_EQ(m_pActor->m_AIManager.m_pFocusTarget, nullptr);
    EXPECT_EQ(m_pActor->m_AIManager.m_pAimTarget, nullptr);
    OvActorAIManager::SetNode(m_pActor->m_AIManager.m_pAimTarget, pEnabled);
    Frame();
    EXPECT_EQ(m_pActor->m_AIManager.m_pAimTarget, pEnabled);
    OvActorAIManager::SetNode(m_pActor->m_AIManager.m_pAimTarget, nullptr);
    rContext = saved;
}

TEST_F(OvActorUpdateTest, WithAnAnimatorTheMotionWaitsForItsPostUpdateCall)
{
    OvSgAnimatorNode* pAnimator = AddAnimator({"Root", "Head"});
    auto* pOldListener = Keep(new OvSgNode);
    pAnimator->SetPostUpdateHook(pOldListener);
    const uint32_t uiOldRefs = pOldListener->m_uiRefCount;
    const uint32_t uiActorRefs = m_pActor->m_uiRefCount;
    m_pActor->m_iHeadChannel = 1;
    m_pAnimator->SetChannelMatrix(1, 1.0f, 1.0f, 1.0f, OvMatrix44::Identity, false);
    m_pActor->HeadIK = 0;
    ArmMotion();
    Frame();
    EXPECT_FALSE(MotionRan());
    EXPECT_EQ(pAnimator->m_pPostUpdateHook, m_pActor);
    EXPECT_EQ(m_pActor->m_uiRefCount, uiActorRefs + 1);
    EXPECT_EQ(pOldListener->m_uiRefCount, uiOldRefs - 1);
    EXPECT_EQ(pAnimator->m_Overrides[1].m_fRotationWeight, 0.0f) << "no head look: the head's override is cleared";
    Frame();
    EXPECT_EQ(m_pActor->m_uiRefCount, uiActorRefs + 1) << "listening once";

    // The animator's call runs turn, speed, displacement and application.
    Place(OvVector3());
    m_pActor->m_vDesiredFacing = OvVector3(1.0f, 0.0f, 0.0f);
    m_pActor->TargetSpeedMps = 1.0f;
    m_pActor->AnimMotion = 0;
    pAnimator->m_pPostUpdateHook->PostUpdateHook(pAnimator);
    EXPECT_GT(m_pActor->CurrentSpeedMps, 0.0f);
    EXPECT_GT(m_pModel->GetLocalMatrix()->m[2][0], 0.0f);
    // The step moved the actor at this frame's new speed, along the world facing
    // it had before the turn: the speed comes before the displacement.
    const OvMatrix44& local = *m_pModel->GetLocalMatrix();
    EXPECT_NEAR(local.m[3][0], 0.0f, 1e-6f);
    EXPECT_NEAR(local.m[3][2], m_pActor->CurrentSpeedMps * 0.1f, 1e-6f);
    m_pActor->AnimMotion = 1;

    struct Case
    {
        uint32_t uiFlags;
        int32_t bPaused, iStep;
        uint32_t uiCutscene;
        bool bMoves;
    } cases[] = {{Bnf_Enabled | Bnf_ActiveUpdate, 0, 0, 0, true}, {Bnf_Enabled, 0, 0, 0, false},
                 {Bnf_ActiveUpdate, 0, 0, 0, false},              {Bnf_Enabled | Bnf_ActiveUpdate, 1, 0, 0, false},
                 {Bnf_Enabled | Bnf_ActiveUpdate, 1, 1, 0, true},  {Bnf_Enabled | Bnf_ActiveUpdate, 0, 0, 2, false}};
    const uint32_t uiSavedFlags = m_pActor->m_uiBaseFlags;
    for (const Case& c : cases)
    {
        m_pActor->m_uiBaseFlags = (uiSavedFlags & ~(Bnf_Enabled | Bnf_ActiveUpdate)) | c.uiFlags;
        SetPaused(c.bPaused, c.iStep);
        m_pActor->InCutscene = c.uiCutscene;
        ArmMotion();
        m_pActor->OnAnimatorUpdated(pAnimator);
        EXPECT_EQ(MotionRan(), c.bMoves)
            << c.uiFlags << " " << c.bPaused << c.iStep << " " << c.uiCutscene;
    }
    m_pActor->m_uiBaseFlags = uiSavedFlags;
    m_pActor->InCutscene = 0;
}

TEST_F(OvActorUpdateTest, TheGlowFadesAtItsRateAndMarksTheEntitysMaterials)
{
    OvTestMaterial material;
    material.m_uiExtFlags |= Bnf_Static;
    auto* pDef = Keep(new OvDefEntityNode);
    auto* pResource = new OvResEntity;
    pResource->AddRef();
    pDef->m_pAssociatedNode = pResource;
    pResource->SetSections(std::vector<OvEntitySection>(1, OvEntitySection::MakeInitial()));
    pResource->AddPacket(0, &material);
    auto* pEntity = Keep(new OvSgEntityNode);
    pEntity->SetDefinition(pDef);
    m_pActor->SetTransformNode(pEntity);
    m_pActor->SetGlowColour(0.2f, 0.4f, 0.6f);

    struct Case
    {
        float fLevel;
        int32_t iOverride;
        float fStrength;
    } cases[] = {{0.005f, 0, 0.0f}, {0.0051f, 34, 0.0051f}, {0.5f, 34, 0.5f}};
    for (const Case& c : cases)
    {
        m_pActor->m_fGlowLevel = c.fLevel;
        m_pActor->m_fGlowRate = 0.0f;
        material.m_uiRuntimeFlags = 0;
        material.m_uiExtFlags &= ~OV_MATERIAL_EXT_PARAMETERS_CHANGED;
        m_pActor->UpdateGlowFade();
        EXPECT_EQ(pEntity->RenderListOverride, c.iOverride) << c.fLevel;
        const OvVector4& glow = pEntity->m_State.m_Colours.GlowColourMul;
        EXPECT_EQ(glow.x, 0.2f);
        EXPECT_EQ(glow.z, 0.6f);
        EXPECT_EQ(glow.w, c.fStrength) << c.fLevel;
        EXPECT_EQ(m_pActor->m_fGlowLevel, c.fStrength);
        EXPECT_EQ(material.m_uiRuntimeFlags & 0x60u, 0x60u);
        EXPECT_NE(material.m_uiExtFlags & OV_MATERIAL_EXT_PARAMETERS_CHANGED, 0u);
    }

    // Up over half a second: 1 after five frames of 0.1 s, and the rate stops.
    m_pActor->FadeGlowUp(0.5f);
    for (int i = 0; i < 5; ++i)
        m_pActor->UpdateGlowFade();
    EXPECT_NEAR(m_pActor->m_fGlowLevel, 1.0f, 1e-6f);
    m_pActor->UpdateGlowFade();
    EXPECT_EQ(m_pActor->m_fGlowLevel, 1.0f);
    EXPECT_EQ(m_pActor->m_fGlowRate, 0.0f);
    m_pActor->SetTransformNode(m_pModel);
}

TEST_F(OvActorUpdateTest, ThePlayerSlowsDownInFrontOfWalls)
{
    OvCollMeshTriangle wall{};
    const auto setUp = [&](float fWall, float fTarget, const OvCollMeshTriangle* pTriangle) {
        m_pActor->m_Physics.m_Results.m_fWallDistance = fWall;
        m_pActor->m_Physics.m_Results.m_WallRegion.m_pTriangle = pTriangle;
        m_pActor->m_Physics.WallStartStopDistance = 1.5f;
        m_pActor->m_Physics.m_fRadius = 0.5f;
        m_pActor->TargetSpeedMps = fTarget;
        m_pActor->CurrentSpeedMps = 4.0f;
        m_pActor->m_fDecelerationOverride = -1.0f;
    };
    struct Case
    {
        float fWall, fTarget, fResult;
    } cases[] = {{0.6f, 4.0f, 1.6f}, {0.2f, 4.0f, 0.75f}, {0.2f, 0.5f, 0.5f}, {1.5f, 4.0f, 4.0f}, {-1.0f, 4.0f, 4.0f}};
    for (const Case& c : cases)
    {
        setUp(c.fWall, c.fTarget, nullptr);
        m_pActor->ApplyWallSlowdown();
        EXPECT_FLOAT_EQ(m_pActor->TargetSpeedMps, c.fResult) << c.fWall << " " << c.fTarget;
        EXPECT_EQ(m_pActor->m_fDecelerationOverride, c.fWall >= 0.0f ? 30.0f : -1.0f) << c.fWall;
    }

    // A wall faced within 45 degrees counts from the body's skin: 1.1 - 0.5.
    Place(OvVector3());
    const float afNormals[][3] = {{0.0f, 0.0f, -1.0f}, {-0.8f, 0.0f, -0.6f}};
    const float afResults[] = {1.6f, 2.9333334f};   // faced: 0.6 m; turned away: 1.1 m
    for (int i = 0; i < 2; ++i)
    {
        std::copy(afNormals[i], afNormals[i] + 3, wall.m_afNormal);
        setUp(1.1f, 4.0f, &wall);
        m_pActor->ApplyWallSlowdown();
        EXPECT_FLOAT_EQ(m_pActor->TargetSpeedMps, afResults[i]) << i;
    }

    // Only the moving and wobbling actions slow down.
    for (int32_t iAction : {OV_ACTOR_ACTION_WOBBLE_FRONT, OV_ACTOR_ACTION_STEALTH, OV_ACTOR_ACTION_MOVING})
    {
        m_pActor->m_ActionMachine.RegisterState(new FrameRecordingState(iAction, "Action", &m_Calls));
        m_pActor->m_ActionMachine.ChangeState(iAction, 1);
        setUp(0.6f, 4.0f, nullptr);
        m_pActor->ApplyWallSlowdown();
        EXPECT_FLOAT_EQ(m_pActor->TargetSpeedMps, iAction == OV_ACTOR_ACTION_STEALTH ? 4.0f : 1.6f) << iAction;
    }

    // Not the player moving, or not slowing for walls: nothing.
    setUp(0.6f, 4.0f, nullptr);
    m_pActor->SlowForWalls = 0;
    m_pActor->ApplyWallSlowdown();
    EXPECT_EQ(m_pActor->TargetSpeedMps, 4.0f);
    m_pActor->SlowForWalls = 1;
    m_pActor->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_WAIT, 1);
    m_pActor->ApplyWallSlowdown();
    EXPECT_EQ(m_pActor->TargetSpeedMps, 4.0f);
    EXPECT_EQ(m_pActor->m_fDecelerationOverride, -1.0f);
}

TEST_F(OvActorUpdateTest, TheInvisibilityCycleRunsItsFourPhasesWithAFlicker)
{
    m_App.m_fFrameTime = 0.125f;
    m_pActor->StartInvisibilityFading(1.0f, 3.05f, 0.5f, 0.25f);
    std::vector<float> invisibility;
    for (int i = 0; i < 40; ++i)
    {
        m_pActor->UpdateInvisibilityFade();
        invisibility.push_back(m_pActor->m_fInvisibility);
        const float fExpected = 0.1f + 0.45f * (1.0f + std::cos(3.14159265f * m_pActor->m_fInvisibility));
        EXPECT_FLOAT_EQ(m_pActor->m_fVisibility, fExpected) << i;
    }
    // Out: 4 frames of 0.25 up to 1. Invisible 3.05 s: 25 frames, flickering
    // once 2 s are left. In: 2 frames down to 0. Visible 1 s: 8 frames. Out again.
    EXPECT_FLOAT_EQ(invisibility[0], 0.25f);
    EXPECT_EQ(invisibility[3], 1.0f);
    for (int i = 4; i < 12; ++i)
        EXPECT_EQ(invisibility[size_t(i)], 1.0f) << i;
    for (int i = 12; i < 29; ++i)
    {
        const float fTimer = 3.05f - 0.125f * float(i - 3);
        const float x = 1.0f - fTimer * 0.5f;
        const float fFlicker = fTimer < 0.0f ? 1.0f : 1.0f - 0.75f * x * std::fabs(std::sin(x * 15.707964f));
        EXPECT_NEAR(invisibility[size_t(i)], std::clamp(fFlicker, 0.0f, 1.0f), 1e-4f) << i;
    }
    EXPECT_LT(invisibility[20], 0.9f) << "a visible flicker";
    EXPECT_EQ(invisibility[28], 1.0f);
    EXPECT_EQ(invisibility[29], 0.5f);
    EXPECT_EQ(invisibility[30], 0.0f);
    for (int i = 31; i < 39; ++i)
        EXPECT_EQ(invisibility[size_t(i)], 0.0f) << i;
    EXPECT_EQ(invisibility[39], 0.25f);
    EXPECT_EQ(m_pFade->m_iTriggers, 3) << "out, in, out";

    // Stopping fades back at the fade-out rate and ends the cycle.
    m_pActor->StopInvisibilityFading();
    int iFrames = 0;
    while (m_pActor->m_bVisibilityFadeActive && iFrames < 10)
    {
        m_pActor->UpdateInvisibilityFade();
        ++iFrames;
    }
    EXPECT_EQ(m_pActor->m_fInvisibility, 0.0f);
    EXPECT_EQ(m_pActor->m_fVisibility, 1.0f);
    EXPECT_LE(iFrames, 4);
    m_pActor->UpdateInvisibilityFade();
    EXPECT_EQ(m_pActor->m_fVisibility, 1.0f);

    // Without a "Kesra_Fade" node nothing is triggered.
    m_App.ClearNamedNodes();
    const int iTriggers = m_pFade->m_iTriggers;
    m_pActor->StartInvisibilityFading(1.0f, 3.0f, 0.5f, 0.25f);
    m_pActor->UpdateInvisibilityFade();
    EXPECT_EQ(m_pFade->m_iTriggers, iTriggers);
}

TEST_F(OvActorUpdateTest, AFadePhaseOfNoLengthEndsInTheFrameItStarts)
{
    for (float fFrame : {0.1f, 0.0f})
    {
        m_App.m_fFrameTime = fFrame;
        m_pActor->StartInvisibilityFading(0.0f, 0.0f, 0.0f, -1.0f);
        m_pActor->UpdateInvisibilityFade();
        EXPECT_EQ(m_pActor->m_fInvisibility, 1.0f) << fFrame;
        m_pActor->UpdateInvisibilityFade();   // no invisible time: straight into the fade in
        EXPECT_EQ(m_pActor->m_fInvisibility, 0.0f) << fFrame;
        EXPECT_EQ(m_pActor->m_fVisibility, 1.0f);
        m_pActor->UpdateInvisibilityFade();
        EXPECT_EQ(m_pActor->m_fInvisibility, 1.0f) << fFrame;
        m_pActor->StopInvisibilityFading();
        m_pActor->UpdateInvisibilityFade();
        EXPECT_EQ(m_pActor->m_fInvisibility, 0.0f) << fFrame;
        EXPECT_EQ(m_pActor->m_bVisibilityFadeActive, 0u) << fFrame;
    }
}
