#include "actor/OvSgActorNode.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "actor/OvActorAudio.h"
#include "actor/OvActorIds.h"
#include "actor/OvActorState_Action_Generic.h"
#include "actor/OvActorState_Action_Ledge.h"
#include "actor/OvActorState_Action_MOVING.h"
#include "actor/OvActorState_Action_Stealth.h"
#include "actor/OvActorState_Behaviour_HUMANCONTROL.h"
#include "actor/OvActorState_Behaviour_PATHFINDTO.h"
#include "actor/OvActorState_Behaviour_Simple.h"
#include "actor/OvDefActorNode.h"
#include "anim/OvAnimController.h"
#include "anim/OvSgAnimStreamNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "core/OV_RTTI.h"
#include "core/OvDefNodeRecord.h"
#include "core/OvMatrix44.h"
#include "core/OvSgTransformNode.h"
#include "render/OvSgEntityNode.h"
#include "render/OvSgRenderNode.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvScriptGameServices.h"
#include "world/OvSgCameraNode.h"

OvNodeBase* OvSgActorNode::s_pManagerSlot = nullptr;

OV_RTTI OvSgActorNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgActorNode", &OvSgNode::s_Rtti, OvMakeClassId("OARS"), 0, 0,
                              &OvSgActorNode::s_pManagerSlot, &OvNewObject<OvSgActorNode>);

OvSgActorNode::OvSgActorNode()
{
    ResetMotionVectors();
}

OvSgActorNode::~OvSgActorNode()
{
    OvNodeBase::Release(m_pWaitStream);
    m_pWaitStream = nullptr;
    ClearCallback();
    m_BehaviourMachine.Teardown();
    m_ActionMachine.Teardown();
    OvActorAIManager::SetNode(m_pFocusRenderable, nullptr);
    SetFocusObject(nullptr);
    OvNodeBase::Release(m_pActorCamera);
    GrowArrayFree(&m_FocusCandidateRenderables);
    GrowArrayFree(&m_FocusCandidates);
    for (OvNodeBase** ppNode : {&m_pExpression, &m_pPrevExpression, &m_pSpeechAudio})
        OvActorAIManager::SetNode(*ppNode, nullptr);
    OvActorAIManager::SetNode(m_pDialogAudioDef, nullptr);
    SetTransformNode(nullptr);
    SetAnimController(nullptr);
}

void OvSgActorNode::BuildStateMachines()
{
    m_ActionMachine.Build(this, OV_ACTOR_ACTION_COUNT);
    m_BehaviourMachine.Build(this, OV_ACTOR_BEHAVIOUR_COUNT);
}

int OvSgActorNode::Init()
{
    if (!GetActorDefinition())
        return 0;
    m_ActionMachine.Build(this, OV_ACTOR_ACTION_COUNT);
    for (OvActorStateBase* pState : std::initializer_list<OvActorStateBase*>{
             new OvActorState_Action_RESTING, new OvActorState_Action_MOVING, new OvActorState_Action_STEALTH,
             new OvActorState_Action_Turn90_L, new OvActorState_Action_Turn90_R, new OvActorState_Action_Turn180_L,
             new OvActorState_Action_Turn180_R, new OvActorState_Action_STEP_LEFT,
             new OvActorState_Action_STEP_RIGHT, new OvActorState_Action_STEP_BACK, new OvActorState_Action_DEATH,
             new OvActorState_Action_JUMP_2M, new OvActorState_Action_INTERACT_1M, new OvActorState_Action_CLIMB_1M,
             new OvActorState_Action_DROP_1M, new OvActorState_Action_WOBBLE_FRONT,
             new OvActorState_Action_MoveToStealth, new OvActorState_Action_StealthToMove})
        m_ActionMachine.RegisterState(pState);
    m_ActionMachine.ChangeState(OV_ACTOR_ACTION_RESTING, 2);

    m_BehaviourMachine.Build(this, OV_ACTOR_BEHAVIOUR_COUNT);
    for (OvActorStateBase* pState : std::initializer_list<OvActorStateBase*>{
             new OvActorState_Behaviour_DEFAULT, new OvActorState_Behaviour_HUMANCONTROL,
             new OvActorState_Behaviour_PATROL, new OvActorState_Behaviour_GUARD, new OvActorState_Behaviour_WAIT,
             new OvActorState_Behaviour_FOLLOW, new OvActorState_Behaviour_MOVE_AWAY,
             new OvActorState_Behaviour_PATHFINDTO, new OvActorState_Behaviour_MOVE, new OvActorState_Behaviour_FACE,
             new OvActorState_Behaviour_DEAD, new OvActorState_Behaviour_MOVE_NEARBY})
        m_BehaviourMachine.RegisterState(pState);
    m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_DEFAULT, 2);

    BindSensorParams();
    m_bFalling = 0;
    m_fFallTime = 0.0f;
    AnimMotion = 1;
    ResetMotionVectors();
    CreateDialogAudio();
    BindParts();
    return 1;
}

void OvSgActorNode::CreateDialogAudio()
{
    OvActorAudio* pAudio = OvGetActorAudio();
    if (!pAudio)
        return;
    OvNodeBase* pDef = pAudio->CreateAudioDefinition();
    // The created definition's reference becomes the actor's.
    OvNodeBase::Release(m_pDialogAudioDef);
    m_pDialogAudioDef = pDef;
    if (!pDef)
        return;
    pAudio->SetDefinitionValue(pDef, "Streaming", 1.0f);
    pAudio->SetAudioFilename(pDef, "");
    pDef->SetName("Actor_Dialog");
    for (const char* pcFlag : {"PlayLooped", "TriggerWhenInRange", "Play3D"})
        pAudio->SetDefinitionValue(pDef, pcFlag, 0.0f);
    pAudio->SetDefinitionValue(pDef, "MinRadius", 5.0f);
    pAudio->SetDefinitionValue(pDef, "MaxRadius", 50.0f);
    pAudio->SetDefinitionValue(pDef, "Category", 3.0f);   // speech
    pAudio->SetDefinitionValue(pDef, "LeadOutTime", 0.1f);
}

namespace
{
// The world Z axis, normalised when long enough to normalise safely.
OvVector3 FacingOf(const OvMatrix44& world)
{
    OvVector3 facing = world.GetRow(2);
    if (facing.LengthSquared() >= 1.4210855e-14f)
        Vector3NormaliseGetLength(facing);
    return facing;
}

// The first controller among the nodes and their following siblings, then
// among their children in the same order.
OvSgAnimControllerNode* FindControllerInTree(OvSgNode* pFirst)
{
    for (OvSgNode* pNode = pFirst; pNode; pNode = pNode->GetNextSibling())
        if (auto* pController = dynamic_cast<OvSgAnimControllerNode*>(pNode))
            return pController;
    for (OvSgNode* pNode = pFirst; pNode; pNode = pNode->GetNextSibling())
        if (OvSgAnimControllerNode* pController = FindControllerInTree(pNode->GetFirstChild()))
            return pController;
    return nullptr;
}
}  // namespace

void OvSgActorNode::BindParts()
{
    OvSgNode* pParent = GetParent();
    if (!pParent)
        return;
    if (!m_pTransformNode)
    {
        if (auto* pTransform = dynamic_cast<OvSgTransformNode*>(pParent))
        {
            SetTransformNode(pTransform);
            m_vDesiredFacing = FacingOf(pTransform->WorldMatrix());
        }
    }
    if (m_pAnimController)
        return;
    OvSgAnimControllerNode* pController = FindControllerInTree(pParent->GetFirstChild());
    if (!pController)
        return;
    SetAnimController(pController);
    m_pMoveStateDef = nullptr;
    const OvDefNode* pDef = pController->GetDefinition();
    for (OvDefNode* pChild = pDef ? pDef->GetFirstChildDef() : nullptr; pChild; pChild = pChild->GetNextSiblingDef())
    {
        if (OV_RTTI::IsKindOfByName(pChild->GetRtti(), "OvDefACStateNode") &&
            std::strstr(pChild->GetNameOrDefault(), "_Move"))
        {
            m_pMoveStateDef = pChild;
            break;
        }
    }
    if (m_ActionMachine.GetTopId() != OV_ACTOR_ACTION_MOVING)
        m_ActionMachine.ChangeState(OV_ACTOR_ACTION_MOVING, 1);
}


void OvSgActorNode::Link()
{
    if (m_AIManager.Stealth)
        m_AIManager.UpdatePlayerDetection();
    if (Current_ActorType == 0)
    {
        OvGetActorGameServices().SetPlayerActor(this);
        OvGetActorGameServices().SetCameraTargetActor(this);
    }
    BindParts();
    m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_DEFAULT, 1);
    m_fVisibility = 0.1f + 0.45f * (1.0f + std::cos(3.14159265f * m_fInvisibility));
    m_ParentTag = GetParent() ? GetParent()->GetTagOrDefault() : "NoTag";
    if (ReturnToOriginOnLoad)
        if (OvSgTransformNode* pTransform = GetTransformNode())
            pTransform->ApplyManipulators();
    if (m_pTransformNode)
        m_vDesiredFacing = FacingOf(m_pTransformNode->WorldMatrix());
}

void OvSgActorNode::SetVisibility(float fOpacity)
{
    OvSgTransformNode* pTransform = GetTransformNode();
    if (!pTransform)
        return;
    // The node itself, then its subtree in pre-order.
    std::vector<OvSgNode*> pending{pTransform};
    while (!pending.empty())
    {
        OvSgNode* pNode = pending.back();
        pending.pop_back();
        if (auto* pRender = dynamic_cast<OvSgRenderNode*>(pNode))
            pRender->m_State.m_Colours.ColourMul.w = fOpacity;
        std::vector<OvSgNode*> children;
        for (OvSgNode* pChild = pNode->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
            children.push_back(pChild);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

void OvSgActorNode::OnCutSceneStart()
{
    if (InCutscene == 1)
    {
        m_ActionMachine.Clear();
        m_BehaviourMachine.Clear();
        if (m_pAnimController)
            m_pAnimController->Reset(nullptr);
        m_ActionMachine.ChangeState(OV_ACTOR_ACTION_MOVING, 1);
        m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_WAIT, 1);
        if (m_pAnimController)
            m_pAnimController->Update();
        if (OvSgAnimatorNode* pAnimator = GetTransformAnimator())
            pAnimator->ClearAllChannelMatrices();
        ReleaseHeadLook();
    }
    ClearFocusObject();
    m_bVisibilityFadeFadingOut = 1;
    m_fInvisibility = 0.0f;
    m_fInvisibilityTimer = 0.0f;
    m_fVisibility = 1.0f;
    SetVisibility(1.0f);
    OvGetActorGameServices().SetAmbientDialogueEnabled(false);
}

void OvSgActorNode::ReleaseHeadLook()
{
    m_fHeadIKWeight = m_fHeadIKNeckWeight = 0.0f;
    m_vLookAtTarget = m_vLookAtVelocity = OvVector3();
}

void OvSgActorNode::ReleaseRuntimeState()
{
    m_AIManager.Reset();
    StopAnimatorQueues(1);
    m_BehaviourMachine.Clear();
    m_ActionMachine.Clear();
}

int OvSgActorNode::Reset(OvMessage* pMessage)
{
    m_fTurnSpeedOverride = -1.0f;
    SetAnimController(nullptr);
    m_pMoveStateDef = nullptr;
    m_ControlInput = ActorInputSnapshot{};
    m_PrevControlInput = ActorInputSnapshot{};
    CurrentSpeedMps = m_fSpeedRate = TargetSpeedMps = 0.0f;
    m_vMoveDirection = OvVector3();
    ReleaseRuntimeState();
    SaveGame_Behaviour = Start_Behaviour;
    if (OvSgTransformNode* pTransform = GetTransformNode())
        m_vDesiredFacing = FacingOf(pTransform->WorldMatrix());
    m_Physics.ClearProbes();
    m_bFalling = 0;
    m_fFallTime = 0.0f;
    AnimMotion = 1;
    m_vPrevPosition = OvVector3();
    ResetMotionVectors();
    Current_ActorType = m_ActorType;
    if (OvSgTransformNode* pTransform = GetTransformNode())
    {
        // Ends a glow: the model and every entity below it back to their own queues.
        if (auto* pRender = dynamic_cast<OvSgRenderNode*>(pTransform))
            pRender->RenderListOverride = 0;
        std::vector<OvSgNode*> pending;
        for (OvSgNode* pChild = pTransform->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
            pending.push_back(pChild);
        while (!pending.empty())
        {
            OvSgNode* pNode = pending.back();
            pending.pop_back();
            if (auto* pEntity = dynamic_cast<OvSgEntityNode*>(pNode))
                pEntity->RenderListOverride = 0;
            for (OvSgNode* pChild = pNode->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
                pending.push_back(pChild);
        }
    }
    InCutscene = 0;
    m_fInvisibility = Invisibility;
    m_fInvisibilityTimer = 0.0f;
    m_bVisibilityFadeActive = m_bVisibilityFadeStopping = m_bVisibilityFadeFadingOut = 0;
    m_fVisibilityFadeVisibleTime = m_fVisibilityFadeOutTime = 0.0f;
    m_fVisibilityFadeInvisibleTime = m_fVisibilityFadeInTime = 0.0f;
    m_fVisibility = 1.0f;
    m_GlowColour = OvVector3(1.0f, 0.6f, 0.0f);
    m_fGlowLevel = m_fGlowRate = 0.0f;
    // The actor must update before its sibling animator.
    OvSgNode* pParent = GetParent();
    if (pParent && pParent->GetFirstChild() != this)
    {
        AddRef();   // the tree's reference goes while the actor is unlinked
        RemoveFromTree(0, 0);
        pParent->AddChildFirst(this);
        OvNodeBase::Release(this);
    }
    ReleaseHeadLook();
    for (OvNodeBase** ppNode : {&m_pPrevExpression, &m_pExpression, &m_pSpeechAudio})
        OvActorAIManager::SetNode(*ppNode, nullptr);
    ClearCallback();
    return OvSgNode::Reset(pMessage);
}

void OvSgActorNode::DeleteRuntimeData()
{
    ReleaseRuntimeState();
    for (OvNodeBase** ppNode : {&m_pPrevExpression, &m_pExpression, &m_pSpeechAudio})
        OvActorAIManager::SetNode(*ppNode, nullptr);
    SetAnimController(nullptr);
    m_pMoveStateDef = nullptr;
    OvActorGameServices& rServices = OvGetActorGameServices();
    if (rServices.GetCameraTargetActor() == this)
    {
        rServices.SetCameraTargetActor(nullptr);
        rServices.SetPlayerActor(nullptr);
    }
    if (rServices.GetInventoryActiveActor() == this)
        rServices.SetInventoryActiveActor(true, nullptr);
    if (rServices.GetPausingActor() == this)
        rServices.OpenPauseForActor(false, nullptr);
    OvSgNode::DeleteRuntimeData();
}

int OvSgActorNode::AddInventoryItem(OvNodeBase* pItem)
{
    OvActorGameServices& rServices = OvGetActorGameServices();
    const int iResult = pItem ? rServices.AddInventoryItem(this, pItem) : 0;
    if (!iResult)
    {
        const char* pcName = pItem ? rServices.GetInventoryItemName(pItem) : "";
        if (OvLuaScriptManager* pScripts = OvLuaScriptManager::Get())
            pScripts->PrintMessage(
                "Unable to add inventory item \"%s\" (%s); have you added the item with the item editor?\n",
                pcName ? pcName : "", pItem ? pItem->GetNameOrDefault() : "NoName");
    }
    return iResult;
}

int OvSgActorNode::Fire()
{
    return m_pWeapon ? OvGetActorGameServices().FireWeapon(m_pWeapon, nullptr) : 0;
}

void OvSgActorNode::OnCutSceneEnd()
{
    if (OvScriptAdventureGame* pGame = OvGetScriptGameServices().m_pAdventureGame)
        pGame->ResetPlayerCamera(1);
    OvGetActorGameServices().SetAmbientDialogueEnabled(true);
}

void OvSgActorNode::StartInvisibilityFading(float fVisibleTime, float fInvisibleTime, float fFadeOutTime,
                                            float fFadeInTime)
{
    m_bVisibilityFadeActive = 1;
    m_bVisibilityFadeStopping = 0;
    m_bVisibilityFadeFadingOut = 1;
    m_fVisibilityFadeVisibleTime = fVisibleTime;
    m_fVisibilityFadeInvisibleTime = fInvisibleTime;
    m_fVisibilityFadeOutTime = fFadeOutTime;
    m_fVisibilityFadeInTime = fFadeInTime;
    m_fInvisibility = 0.0f;
    m_fInvisibilityTimer = 0.0f;
    m_fVisibility = 1.0f;
}

void OvSgActorNode::FadeGlowUp(float fTime)
{
    const bool bTimed = std::fabs(fTime) > 0.001f;
    m_fGlowLevel = bTimed ? 0.0f : 1.0f;
    m_fGlowRate = bTimed ? 1.0f / fTime : 1.0f;
}

void OvSgActorNode::FadeGlowDown(float fTime)
{
    const bool bTimed = std::fabs(fTime) > 0.001f;
    m_fGlowLevel = bTimed ? 1.0f : 0.0f;
    m_fGlowRate = bTimed ? -1.0f / fTime : -1.0f;
}

void OvSgActorNode::UpdateStateMachines()
{
    m_BehaviourMachine.Step();
    m_ActionMachine.Step();
}

OvDefActorNode* OvSgActorNode::GetActorDefinition() const
{
    return dynamic_cast<OvDefActorNode*>(GetDefinition());
}

void OvSgActorNode::SetAnimController(OvSgAnimControllerNode* pController)
{
    if (pController)
        pController->AddRef();
    if (m_pAnimController)
        OvNodeBase::Release(m_pAnimController);
    m_pAnimController = pController;
}

void OvSgActorNode::SetTransformNode(OvSgTransformNode* pNode)
{
    if (pNode)
        pNode->AddRef();
    if (m_pTransformNode)
        OvNodeBase::Release(m_pTransformNode);
    m_pTransformNode = pNode;
}

OvSgTransformNode* OvSgActorNode::GetTransformNode()
{
    if (m_pTransformNode)
        return m_pTransformNode;
    return static_cast<OvSgTransformNode*>(OvSgNode::FindParentOfClass(this, &OvSgTransformNode::s_Rtti));
}

OvMatrix44 OvSgActorNode::GetModelWorldMatrix()
{
    if (OvSgTransformNode* pNode = GetTransformNode())
        return pNode->WorldMatrix();
    return OvMatrix44::Identity;
}

void OvSgActorNode::SetPosition(const OvVector3& point)
{
    m_Physics.SyncBodyToActor();
    OvSgTransformNode* pNode = GetTransformNode();
    if (!pNode)
        return;
    OvMatrix44* pLocal = pNode->GetLocalMatrixForWrite();
    pLocal->m[3][0] = point.x;
    pLocal->m[3][1] = point.y;
    pLocal->m[3][2] = point.z;
}

void OvSgActorNode::BindSensorParams()
{
    const OvDefActorNode* pDef = GetActorDefinition();
    for (uint32_t i = 0; i < OV_SENSOR_COUNT; ++i)
        m_AIManager.m_aSensors[i].m_pParams = pDef ? &pDef->m_aSensors[i] : nullptr;
}

OvSgActorNode* OvSgActorNode::GetMostAlarmingDetectedActor() const
{
    for (uint32_t i : {OV_SENSOR_ATTACK, OV_SENSOR_SIGHT_DANGER, OV_SENSOR_HEARING_DANGER, OV_SENSOR_SIGHT_WARNING,
                       OV_SENSOR_MOTION, OV_SENSOR_HEARING_WARNING})
    {
        if (OvSgActorNode* pActor = m_AIManager.m_aSensors[i].m_pDetected)
            return pActor;
    }
    return nullptr;
}

void OvSgActorNode::SetSaveTargetNode(OvNodeBase* pNode)
{
    if (auto* pActor = dynamic_cast<OvSgActorNode*>(pNode))
        pNode = pActor->GetTransformNode();
    OvActorAIManager::SetNode(m_AIManager.SaveTargetNode, pNode);
}

void OvSgActorNode::OnRemovingFromTree()
{
    if (Current_ActorType == 0)
    {
        OvGetActorGameServices().SetCameraTargetActor(nullptr);
        OvGetActorGameServices().SetPlayerActor(nullptr);
    }
    OvSgNode::OnRemovingFromTree();
}

void OvSgActorNode::SetControlInput(const ActorInputSnapshot& rInput)
{
    m_PrevControlInput = m_ControlInput;
    m_ControlInput = rInput;
    for (float* pVector : {m_ControlInput.look, m_ControlInput.move, m_ControlInput.inputMove,
                           m_ControlInput.cameraForward, m_ControlInput.cameraRight})
        pVector[3] = 0.0f;
}
