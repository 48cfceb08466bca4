// A foe of a test-only kind, driven as a kind drives its foe part, meets the
// player in a scene built in code: it patrols a 4-point route over a nav mesh,
// sees the player walk into its sight sensor, counts down, pursues with its
// marker on the player, fires, and its bolt kills the player with "beam" in
// episode 2, through the real actor, state machines, paths, collision world
// and adventure-game manager.
#include <string>
#include <vector>

#include "FoeTestFixture.h"
#include "actor/OvActorState_Behaviour_Simple.h"

namespace
{
constexpr float kFoeSpeed = 2.0f;   // m/s

// Moves the foe's model along the offset at its speed, facing the way it goes.
void StepModel(OvActorStateBase& rState, const OvVector3& offset)
{
    OvSgTransformNode* pModel = rState.GetActor()->GetTransformNode();
    OvVector3 step(offset.x, 0.0f, offset.z);
    const float fLength = step.Length();
    if (fLength < 1e-4f)
        return;
    const OvVector3 forward = step * (1.0f / fLength);
    step = forward * std::min(fLength, kFoeSpeed * OvSgNode::GetClockDeltaTime());
    const OvVector3 up(0, 1, 0);
    OvMatrix44& rLocal = *pModel->GetLocalMatrixForWrite();
    rLocal = OvMatrix44(up.Cross(forward), up, forward, rLocal.GetTranslation() + step);
    pModel->UpdateWorldMatricesTree(0);
}

class KindPatrol : public FoeActorBehaviour_PATROL
{
public:
    OvActorStateBase* Clone() const override { return new KindPatrol; }
    void MoveTowards(const OvVector3& offset) override { StepModel(*this, offset); }
    void UpdatePause() override { EndPause(); }
    void UpdateSuspicion(float fRemaining, uint32_t bStarting) override
    {
        FoeLog().push_back(bStarting ? "suspicious" : "counting");
    }
};

class KindPursue : public FoeActorBehaviour_PURSUE
{
public:
    OvActorStateBase* Clone() const override { return new KindPursue; }
    void MoveTowards(const OvVector3& offset) override
    {
        StepModel(*this, offset);
        OvSgActorNode* pTarget = GetActor()->GetWarningDetectedActor();
        if (pTarget && ++m_iFrames % 5 == 0 && GetWeapon()->FireAt(pTarget))
            FoeLog().push_back("fired");
    }
    void UpdateNoPath() override {}
    int m_iFrames = 0;
};

// The test-only kind: its states registered before the actor's own, its foe
// part reset, linked, updated and late-updated as every kind does.
class KindFoe : public TestFoeActor
{
public:
    int CreateRuntimeData() override
    {
        BuildStateMachines();
        m_BehaviourMachine.RegisterState(new FoeActorBehaviour_DEFAULT);
        m_BehaviourMachine.RegisterState(new KindPatrol);
        m_BehaviourMachine.RegisterState(new KindPursue);
        m_BehaviourMachine.RegisterState(new TestAttack);
        return Init();
    }
    int Reset(OvMessage* pMessage) override
    {
        const int iResult = OvSgActorNode::Reset(pMessage);
        m_Part.Reset();
        return iResult;
    }
    void PostReset() override
    {
        OvSgActorNode::PostReset();
        m_Part.Setup(1);
    }
    void Update() override
    {
        m_Part.Update();
        OvSgActorNode::Update();
    }
    void LateUpdate() override { m_Part.UpdateLook(); }
};

class FoeEndToEndTest : public FoeTest
{
protected:
    ~FoeEndToEndTest() override
    {
        if (m_pKind)
        {
            m_pKind->m_Part.Reset();
            m_pKind->m_BehaviourMachine.Teardown();
            m_pKind->m_ActionMachine.Teardown();
            m_pKindModel->RemoveFromTree(1, 0);
            m_Kept.erase(std::find(m_Kept.begin(), m_Kept.end(), m_pKind));
            OvNodeBase::Release(m_pKind);
            m_FoeApp.FlushDeferred();
        }
    }

    KindFoe* m_pKind = nullptr;
    OvSgTransformNode* m_pKindModel = nullptr;
};
}  // namespace

TEST_F(FoeEndToEndTest, AFoePatrolsSeesThePlayerPursuesFiresAndKillsItWithABeam)
{
    NavFloor(16);
    m_pGame->m_iEpisode = 2;
    m_pGame->m_fPursueDelay = 0.5f;
    OvSetActorGameServices(m_pGame.get());
    InstallSwooshDriver();
    // Danger only at arm's length.
    FoeShortSight(m_pDef, 0.1f);

    // The foe's model with the kind, its laser, muzzle, swooshes and shoot sound.
    m_pKindModel = Keep(new OvSgTransformNode);
    m_pKindModel->SetName("KindModel");
    m_pKindModel->m_uiBaseFlags |= Bnf_Enabled;
    PlaceModel(m_pKindModel, OvVector3(3, 0, 3));
    m_pKind = Keep(new KindFoe);
    m_pKind->SetName("Kind");
    m_pKind->Current_ActorType = 1;
    m_pKind->m_uiRelationshipToHumanPlayer = 1;
    m_pKind->Start_Behaviour = OV_ACTOR_BEHAVIOUR_PATROL;
    m_pKindModel->AddChild(m_pKind);
    m_pKind->SetDefinition(m_pDef);
    ASSERT_EQ(m_pKind->CreateRuntimeData(), 1);
    m_pKind->SetTransformNode(m_pKindModel);
    m_pKind->m_Physics.m_Results.m_pFloorObject = m_pFoe->m_Physics.m_Results.m_pFloorObject;
    m_pGame->AddSgNode(m_pKind);
    m_pGame->RemoveSgNode(m_pFoe);
    auto* pLaserDef = Keep(new TestLaserDef);
    OvSgNode* pLaser = pLaserDef->CreateInstance(0, "KindLaser", m_pKindModel, 0);
    m_Kept.push_back(pLaser);
    pLaser->SetTag("Laser");
    Add<RecordingSound>(pLaser, "Kind_Audio_Hit");
    Add(m_pKindModel, "KindMuzzle", "LaserLoc", OvVector3(0, 1.2f, 0.4f));
    Add(m_pKindModel, "SwooshA");
    Add(m_pKindModel, "SwooshB", "Swoosh2");
    Add(m_pKindModel, "KindEyes", "SwooshLook", OvVector3(0, 1.6f, 0));
    Add(m_pKindModel, "KindBase", "SwooshBase", OvVector3(0, 1.6f, 0));
    Add<RecordingSound>(m_pKindModel, "Kind_Audio_Shoot");
    // The route: a square of 4 control points on the mesh.
    OvSgSplineNode* pRoute = Route({{3, 0, 3}, {3, 0, 7}, {7, 0, 7}, {7, 0, 3}});

    // The player far beyond the sensor's reach, walking towards the route later.
    OvSgActorNode* pPlayer = m_pActor;
    pPlayer->m_BehaviourMachine.RegisterState(new OvActorState_Behaviour_DEAD);
    pPlayer->m_uiRelationshipToHumanPlayer = 0;
    m_pGame->SetPlayer(pPlayer);
    PlaceModel(m_pModel, OvVector3(14, 0, 14));
    EndFrame();

    // Reset, the level's settings (a reset clears them), then the link.
    m_pKind->Reset(nullptr);
    OvActorAIManager::SetNode(m_pKind->m_AIManager.CurrentSpline, pRoute);
    m_pKind->m_AIManager.ActiveSensors = 1;
    m_pKind->PostReset();
    ASSERT_EQ(m_pKind->m_Part.GetBoltCount(), 1);
    ASSERT_TRUE(m_pKind->m_Part.m_LookSweep.HasSwoosh());

    std::vector<int32_t> behaviours;
    int iMarkerMoves = 0;
    OvVector3 lastMarker = m_pKind->m_Part.GetTargetMarkerPosition();
    int iFrame = 0;
    for (; iFrame < 900 && pPlayer->m_uiDeathCause == 0; ++iFrame)
    {
        // From 3 s on the player walks in at 1 m/s towards the middle of the route.
        if (iFrame > 30)
        {
            const OvVector3 at = m_pModel->WorldMatrix().GetTranslation();
            OvVector3 to = OvVector3(5, 0, 5) - at;
            if (to.Length() > 0.1f)
                PlaceModel(m_pModel, at + to * (0.1f / to.Length()), to);
        }
        m_pKind->Update();
        m_pKind->LateUpdate();
        EndFrame();
        m_pKindModel->UpdateWorldMatricesTree(0);
        m_pKindModel->CommitWorldMatrix();
        const int32_t iNow = m_pKind->m_BehaviourMachine.GetTopId();
        if (behaviours.empty() || behaviours.back() != iNow)
            behaviours.push_back(iNow);
        const OvVector3 marker = m_pKind->m_Part.GetTargetMarkerPosition();
        if (marker.x != lastMarker.x || marker.z != lastMarker.z)
            ++iMarkerMoves;
        lastMarker = marker;
    }
    const std::vector<std::string> log = TakeLog();
    EXPECT_EQ(behaviours, (std::vector<int32_t>{OV_ACTOR_BEHAVIOUR_DEFAULT, OV_ACTOR_BEHAVIOUR_PATROL,
                                                OV_ACTOR_BEHAVIOUR_PURSUE}));
    EXPECT_EQ(std::count(log.begin(), log.end(), "suspicious"), 1);
    EXPECT_GT(std::count(log.begin(), log.end(), "counting"), 0);
    EXPECT_GT(iMarkerMoves, 5) << "the marker follows the player";
    EXPECT_GT(std::count(log.begin(), log.end(), "fired"), 0);
    EXPECT_GT(std::count(log.begin(), log.end(), "Copy Kind_Audio_Shoot"), 0);
    EXPECT_EQ(pPlayer->m_uiDeathCause, 2u) << "killed with \"beam\" in episode 2 after " << iFrame << " frames";
    EXPECT_EQ(pPlayer->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_DEAD);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Trigger Kind_Audio_Hit"), 1);
}
