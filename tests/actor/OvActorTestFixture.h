#pragma once
// The fixture of the actor-state tests: class records built, a test application
// whose frame time the test sets, an unpaused clock, a seeded engine generator,
// and one actor with a definition, a model node and a real animation controller
// whose state definitions the test names (they have no animations: the tests
// move the states' phases and flags by hand). Debug text is recorded, and the
// actor's script calls, random draws and speech files go through a recorder.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "actor/OvActorScriptHooks.h"
#include "actor/OvActorState_Action_Generic.h"
#include "actor/OvActorState_Action_Ledge.h"
#include "actor/OvActorState_Action_MOVING.h"
#include "actor/OvActorState_Action_Stealth.h"
#include "actor/OvDefActorNode.h"
#include "actor/OvSgActorNode.h"
#include "anim/OvAnimController.h"
#include "anim/OvDefAnimatorHeader.h"
#include "anim/OvDefAnimatorNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "core/OvRandom.h"
#include "core/OvSgTransformNode.h"
#include "core/OvTestApplication.h"
#include "render/OvEntityStandIns.h"
#include "runtime/OvClockManager.h"

// Script functions started (name, node and report flag, in call order), the
// coin and cool-down draws the test sets, and files: paths that exist and
// expression "files" (the definition itself stands for its file node).
class RecordingScriptHooks : public OvActorScriptHooks
{
public:
    bool CallScriptFunction(OvNodeBase* pScript, const char* pcFunction, int bReport) override
    {
        m_Calls.push_back(pcFunction ? pcFunction : "(null)");
        m_Nodes.push_back(pScript);
        m_Reports.push_back(bReport);
        return m_bFound;
    }
    int32_t RandomIntRange(int32_t iLow, int32_t iHigh) override
    {
        ++m_uiCoinDraws;
        return m_iCoin < iLow ? iLow : (m_iCoin > iHigh ? iHigh : m_iCoin);
    }
    float RandomFloatRange(float fLow, float fHigh) override { return fLow + m_fFraction * (fHigh - fLow); }
    bool FileExists(const char* pcPath) override
    {
        m_Lookups.push_back(pcPath);
        return m_Existing.count(pcPath) != 0;
    }
    OvNodeBase* LoadDefinitionFile(const char* pcPath) override
    {
        m_Lookups.push_back(std::string("load ") + pcPath);
        auto it = m_Expressions.find(pcPath);
        if (it == m_Expressions.end())
            return nullptr;
        it->second->AddRef();
        return it->second;
    }
    OvNodeBase* GetFirstDefinition(OvNodeBase* pFile) override { return pFile; }

    std::vector<std::string> m_Calls;
    std::vector<OvNodeBase*> m_Nodes;
    std::vector<int> m_Reports;
    bool m_bFound = true;
    int32_t m_iCoin = 1;
    uint32_t m_uiCoinDraws = 0;
    float m_fFraction = 0.0f;
    std::vector<std::string> m_Lookups;
    std::set<std::string> m_Existing;
    std::map<std::string, OvNodeBase*> m_Expressions;   // not counted
};

// A behaviour that only carries its id.
inline OvActorStateBase* OvTestPlaceholderState(int32_t iId)
{
    auto* pState = new OvActorState_Action_RESTING;
    pState->m_iId = iId;
    return pState;
}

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
        OvSetActorScriptHooks(&m_Script);
        m_pDef = Keep(new OvDefActorNode);
        m_pControllerDef = Keep(new OvDefAnimControllerNode);
        m_pModel = Keep(new OvSgTransformNode);
        NewController();
        m_pActor = NewActor();
    }
    ~OvActorTest() override
    {
        OvSetActorScriptHooks(nullptr);
        if (m_pDialogue)
            m_pDialogue->RemoveFromTree(1, 0);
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
    // A node tagged "lua_dialogue" as the actor's first child: the actor's
    // script events reach it (through the recorder).
    OvSgNode* Dialogue()
    {
        if (!m_pDialogue)
        {
            m_pDialogue = Keep(new OvSgNode);
            m_pDialogue->SetTag("lua_dialogue");
            m_pActor->AddChildFirst(m_pDialogue);
        }
        return m_pDialogue;
    }
    // A script node to call back, registered with the function name.
    OvNodeBase* Callback(const char* pcFunction = "Done")
    {
        OvNodeBase* pNode = Keep(new OvSgNode);
        m_pActor->SetCallback(pNode, pcFunction);
        return pNode;
    }
    // How often the recorder started the function.
    long Called(const char* pcFunction) const
    {
        long n = 0;
        for (const std::string& rCall : m_Script.m_Calls)
            n += rCall == pcFunction ? 1 : 0;
        return n;
    }
    // An animator instance (kept) of a rig of identity channels named by the list.
    OvSgAnimatorNode* NewRiggedAnimator(const std::vector<std::string>& names)
    {
        auto* pDef = Keep(new OvDefAnimatorNode);
        OvAnimatorRig rig;
        rig.m_uiChannelCount = uint32_t(names.size());
        rig.m_BindMatrices.assign(names.size(), OvMatrix44::Identity);
        for (uint32_t i = 0; i < names.size(); ++i)
        {
            rig.m_Links.push_back(OvAnimatorLink{0, i ? 0 : -1});
            rig.m_Names.push_back(names[i]);
            rig.m_HasName.push_back(1);
        }
        pDef->SetRig(rig);
        auto* pAnimator = static_cast<OvSgAnimatorNode*>(pDef->CreateInstance(0, nullptr, nullptr, 1));
        m_Kept.push_back(pAnimator);
        return pAnimator;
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
    OvSgNode* m_pDialogue = nullptr;
    RecordingScriptHooks m_Script;
};
