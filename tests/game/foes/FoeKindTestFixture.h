#pragma once
// The scene of the enemy-kind tests, on top of the foe tests' world (player,
// adventure game, recording sounds): one real kind actor of class T (its own
// Init and link) under its model, with its own controller of the shared
// controller definition, a laser, muzzle and shoot sound beside it so that
// shots launch bolts, and a rigged animator for its head joint. The tests move
// the controller states' phases by hand and step the machines frame by frame.
#include <string>

#include "FoeTestFixture.h"
#include "anim/OvAnimController.h"
#include "anim/OvSgAnimatorNode.h"
#include "audio/OvSgDirectorNode.h"
#include "game/foes/FoeKindSupport.h"
#include "render/gl/OvWindowManagerBase.h"

// A director that records its triggers by name.
class RecordingDirector : public OvSgDirectorNode
{
public:
    int Trigger(OvMessage*) override
    {
        FoeLog().push_back(std::string("Trigger ") + GetNameOrDefault());
        return 1;
    }
};

template <class T>
class FoeKindTest : public FoeTest
{
protected:
    FoeKindTest()
    {
        AnimStates({"Kind_Move", "Kind_Walk", "Kind_IdleToShoot", "Kind_ShootRecoil", "Kind_ShootToIdle",
                    "Kind_ReadyToAttack"});
        m_pKindModel = Keep(new OvSgTransformNode);
        m_pKindModel->SetName("KindModel");
        m_pKindModel->m_uiBaseFlags |= Bnf_Enabled;
        PlaceModel(m_pKindModel, OvVector3(5, 0, 5));
        m_pKind = Keep(new T);
        m_pKind->SetName("Kind");
        m_pKind->m_uiRelationshipToHumanPlayer = 1;
        m_pKindModel->AddChild(m_pKind);
        m_pKind->SetDefinition(m_pDef);
        m_pKind->SetTransformNode(m_pKindModel);
        m_pKindController = Keep(new OvSgAnimControllerNode);
        m_pKindController->SetDefinition(m_pControllerDef);
        // Beside the actor, where its binding finds it again after a reset.
        m_pKindModel->AddChild(m_pKindController);
        m_pKind->SetAnimController(m_pKindController);
        m_pKind->Init();
        // Beside the kind: a laser (one bolt record), its muzzle and the shoot sound.
        auto* pLaser = static_cast<OvSgTransformNode*>(m_pLaserDefKind->CreateInstance(0, "KindLaser", m_pKindModel, 0));
        m_Kept.push_back(pLaser);
        m_Scene.push_back(pLaser);
        pLaser->SetTag("Laser");
        m_pKindMuzzle = Add(m_pKindModel, "KindMuzzle", "LaserLoc", OvVector3(0, 1, 0.5f));
        Add<RecordingSound>(m_pKindModel, "Kind_Audio_Shoot");
    }
    ~FoeKindTest() override
    {
        // The late-update list holds no references: it must not outlive this test's kind.
        if (OvWindowManagerBase* pWindows = OvWindowManagerBase::Get())
            pWindows->RunLateUpdates();
        m_pKind->m_BehaviourMachine.Teardown();
        m_pKind->m_ActionMachine.Teardown();
        m_pKind->m_Part.Reset();
        // The game's removal tells the kind, which lets go of its animator's
        // hook; this one does not, so the hook goes here (it holds the kind).
        if (OvSgAnimatorNode* pAnimator = m_pKind->GetTransformAnimator())
            if (pAnimator->m_pPostUpdateHook == m_pKind)
                pAnimator->SetPostUpdateHook(nullptr);
        m_pKindModel->RemoveFromTree(1, 0);
        // A kind the game lists goes while the game's manager lives.
        m_Kept.erase(std::find(m_Kept.begin(), m_Kept.end(), m_pKind));
        OvNodeBase::Release(m_pKind);
        m_FoeApp.FlushDeferred();
    }
    // The kind's link, as the start of play runs it.
    void Link()
    {
        EndFrame();
        m_pKindModel->UpdateWorldMatricesTree(0);
        m_pKind->PostReset();
    }
    void SenseKind(uint32_t i, float fFraction, OvSgActorNode* pDetected)
    {
        m_pKind->m_AIManager.m_aSensors[i].m_fValue = fFraction;
        m_pKind->m_AIManager.m_aSensors[i].m_pDetected = pDetected;
    }
    void ClearKindSensors()
    {
        for (uint32_t i = 0; i < OV_SENSOR_COUNT; ++i)
            SenseKind(i, 0.0f, nullptr);
    }
    int32_t KindBehaviour() const { return m_pKind->m_BehaviourMachine.GetTopId(); }
    int32_t KindAction() const { return m_pKind->m_ActionMachine.GetTopId(); }
    void KindBehaviourTo(int32_t iId) { m_pKind->m_BehaviourMachine.ChangeState(iId, 1, 0); }
    template <class S>
    S* KindState() const
    {
        return dynamic_cast<S*>(m_pKind->m_BehaviourMachine.GetTop());
    }
    void StepKind() { m_pKind->m_BehaviourMachine.Step(); }
    // The last state requested of the kind's controller ("" when none).
    std::string LastPlayed() const { return m_pKindController->GetLastRequestedName().GetCString(); }
    uint32_t Pending() const { return m_pKindController->GetPendingCount(); }
    // A controller state's phase as the controller would leave it.
    static void Phase(OvAnimControllerState* pState, uint32_t uiStatus)
    {
        ASSERT_NE(pState, nullptr);
        pState->m_bRequested = 0;
        pState->m_uiStatus = uiStatus;
    }
    long Count(const std::string& entry) const { return std::count(FoeLog().begin(), FoeLog().end(), entry); }
    // Shots sound the shoot sound (a copy while it is enabled).
    long Shots() const { return Count("Trigger Kind_Audio_Shoot") + Count("Copy Kind_Audio_Shoot"); }

    TestLaserDef* m_pLaserDefKind = Keep(new TestLaserDef);
    OvSgTransformNode* m_pKindModel = nullptr;
    T* m_pKind = nullptr;
    OvSgAnimControllerNode* m_pKindController = nullptr;
    OvSgTransformNode* m_pKindMuzzle = nullptr;
};
