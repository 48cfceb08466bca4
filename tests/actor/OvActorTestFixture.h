#pragma once
// The fixture of the actor-state tests: class records built, a test application
// whose frame time the test sets, an unpaused clock, a seeded engine generator,
// and one actor with a definition, a model node and a real animation controller
// whose state definitions the test names (they have no animations: the tests
// move the states' phases and flags by hand). Debug text is recorded.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "actor/OvActorState_Action_Generic.h"
#include "actor/OvActorState_Action_Ledge.h"
#include "actor/OvActorState_Action_MOVING.h"
#include "actor/OvActorState_Action_Stealth.h"
#include "actor/OvDefActorNode.h"
#include "actor/OvSgActorNode.h"
#include "anim/OvAnimController.h"
#include "core/OvRandom.h"
#include "core/OvSgTransformNode.h"
#include "core/OvTestApplication.h"
#include "render/OvEntityStandIns.h"
#include "runtime/OvClockManager.h"

class OvActorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }

    OvActorTest()
    {
        m_App.m_fFrameTime = 1.0f / 60.0f;
        if (OvClockManager* pClock = OvClockManager::Get())
        {
            pClock->m_bPaused = 0;
            pClock->m_iStepFrames = 0;
        }
        OvRandom::Engine().Seed(1);
        OvGetDebugTextStandIn().m_bRecording = true;
        OvGetDebugTextStandIn().m_Entries.clear();
        m_pDef = Keep(new OvDefActorNode);
        m_pControllerDef = Keep(new OvDefAnimControllerNode);
        m_pModel = Keep(new OvSgTransformNode);
        NewController();
        m_pActor = NewActor();
    }
    ~OvActorTest() override
    {
        // Actor cameras made by bindings hang their definitions under the actor definition.
        while (OvDefNode* pChild = m_pDef->GetFirstChildDef())
            pChild->RemoveFromTree(1, 0);
        for (auto it = m_Kept.rbegin(); it != m_Kept.rend(); ++it)
        {
            if (*it == m_pControllerDef)
                m_pControllerDef->RemoveFromTree(1, 0);
            OvNodeBase::Release(*it);
        }
        OvGetDebugTextStandIn().m_bRecording = false;
        OvGetDebugTextStandIn().m_Entries.clear();
        if (OvClockManager* pClock = OvClockManager::Get())
        {
            pClock->m_bPaused = 0;
            pClock->m_iStepFrames = 0;
        }
    }
    template <class T>
    T* Keep(T* pNode)
    {
        pNode->AddRef();
        m_Kept.push_back(pNode);
        return pNode;
    }
    // An actor of the fixture's definition, model and controller, machines sized.
    OvSgActorNode* NewActor()
    {
        OvSgActorNode* pActor = Keep(new OvSgActorNode);
        pActor->SetDefinition(m_pDef);
        pActor->SetTransformNode(m_pModel);
        pActor->SetAnimController(m_pController);
        pActor->BuildStateMachines();
        return pActor;
    }
    // The standard action states on the actor's action machine.
    void RegisterActions()
    {
        for (OvActorStateBase* pState : std::initializer_list<OvActorStateBase*>{
                 new OvActorState_Action_RESTING, new OvActorState_Action_MOVING,
                 new OvActorState_Action_STEALTH, new OvActorState_Action_Turn90_L,
                 new OvActorState_Action_Turn90_R, new OvActorState_Action_Turn180_L,
                 new OvActorState_Action_Turn180_R, new OvActorState_Action_STEP_LEFT,
                 new OvActorState_Action_STEP_RIGHT, new OvActorState_Action_STEP_BACK,
                 new OvActorState_Action_DEATH, new OvActorState_Action_JUMP_2M,
                 new OvActorState_Action_INTERACT_1M, new OvActorState_Action_CLIMB_1M,
                 new OvActorState_Action_DROP_1M, new OvActorState_Action_MoveToStealth,
                 new OvActorState_Action_StealthToMove})
            m_pActor->m_ActionMachine.RegisterState(pState);
    }
    // Places the model: position and forward (side axis up x forward, up +Y).
    void Place(const OvVector3& position, const OvVector3& forward = OvVector3(0.0f, 0.0f, 1.0f))
    {
        OvMatrix44& rLocal = *m_pModel->GetLocalMatrixForWrite();
        const OvVector3 up(0.0f, 1.0f, 0.0f);
        rLocal = OvMatrix44(up.Cross(forward), up, forward, position);
        rLocal.m[3][3] = 1.0f;
        m_pModel->RefreshWorldMatricesTree(1, 0);
    }
    OvVector3 LocalPosition() const { return m_pModel->GetLocalMatrix()->GetRow(3); }
    // Controller state definitions of these names, in child order.
    void AnimStates(std::initializer_list<const char*> names)
    {
        for (const char* pcName : names)
        {
            auto* pState = new OvDefACStateNode;
            pState->SetName(pcName);
            m_pControllerDef->AddChild(pState);
        }
    }
    // A fresh controller instance of the fixture's definition, given to the actor.
    void NewController()
    {
        m_pController = Keep(new OvSgAnimControllerNode);
        m_pController->SetDefinition(m_pControllerDef);
        if (m_pActor)
            m_pActor->SetAnimController(m_pController);
    }
    // Moves the controller on one frame.
    void ControllerFrame() { m_pController->Update(); }
    void SetPaused(int32_t bPaused, int32_t iStepFrames)
    {
        OvClockManager* pClock = OvClockManager::Get();
        ASSERT_NE(pClock, nullptr);
        pClock->m_bPaused = bPaused;
        pClock->m_iStepFrames = iStepFrames;
    }

    OvTestApplication m_App;
    std::vector<OvNodeBase*> m_Kept;
    OvDefActorNode* m_pDef = nullptr;
    OvDefAnimControllerNode* m_pControllerDef = nullptr;
    OvSgAnimControllerNode* m_pController = nullptr;
    OvSgTransformNode* m_pModel = nullptr;
    OvSgActorNode* m_pActor = nullptr;
};
