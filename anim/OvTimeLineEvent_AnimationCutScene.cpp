/*
 * Plays a cut-scene file for the length of a timeline event, with the cut-scene manager doing the
 * loading, starting and stopping. The file name is the key for each manager call, so the event
 * stores no lasting pointer to the cut-scene. Editing the name loads the cut-scene briefly to read
 * its length, while OnStart reads the length again and corrects the event if it differs. OnEnd,
 * Reset and DeleteRuntimeData all stop it through StopCutScene, which does nothing when there is
 * no manager.
 */
#include "anim/OvTimeLineEvent_AnimationCutScene.h"

#include "anim/OvAnimationCutsceneManager.h"
#include "anim/OvDefAnimationCutSceneNode.h"
#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "logic/OvTimelineManager.h"
#include "render/gl/OvWindowManagerBase.h"
#include "world/OvCameraManager.h"

OV_RTTI OvDefTimeLineEvent_AnimationCutScene::s_Rtti(OV_CLASS_KIND_NODE, "OvDefTimeLineEvent_AnimationCutScene",
                                                     &OvDefTimeLineEventNode::s_Rtti, OvMakeClassId("OE21"), 0, 288,
                                                     &OvTimelineManager::s_pInstance,
                                                     &OvNewObject<OvDefTimeLineEvent_AnimationCutScene>);
OV_RTTI OvSgTimeLineEvent_AnimationCutScene::s_Rtti(OV_CLASS_KIND_NODE, "OvSgTimeLineEvent_AnimationCutScene",
                                                    &OvSgTimeLineEventNode::s_Rtti, OvMakeClassId("OE22"), 0, 320,
                                                    &OvTimelineManager::s_pInstance,
                                                    &OvNewObject<OvSgTimeLineEvent_AnimationCutScene>);

namespace
{
constexpr uint32_t kComputedKind = 0x40000u;   // a value the event computes
}

OvSgNode* OvDefTimeLineEvent_AnimationCutScene::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                               int bWithChildren)
{
    auto* pInstance = new OvSgTimeLineEvent_AnimationCutScene;
    // This reference belongs to the caller once the pointer is returned; nothing here releases it.
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    pInstance->InitFromDefinition();
    return pInstance;
}

OvSgTimeLineEvent_AnimationCutScene::~OvSgTimeLineEvent_AnimationCutScene()
{
    OvSetCountedLink(m_pHeld, static_cast<OvDefAnimationCutSceneNode*>(nullptr));
    OvSetCountedLink(m_pRoot, static_cast<OvNodeBase*>(nullptr));
}

void OvSgTimeLineEvent_AnimationCutScene::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    pRoot->AddAttribute("CutSceneFilename", MakeAttributeType(ATTR_TYPE_FILE_NAME), &CutSceneFilename);
    pRoot->AddAttribute("AnimDuration", MakeAttributeType(kComputedKind | ATTR_TYPE_F32), &m_fAnimDuration);
    pRoot->AddAttribute("FreezePropsOnEnd", MakeAttributeType(ATTR_KIND_FLAG_BIT), &m_uiFreezePropsOnEnd, 1, 0);
    pRoot->AddAttribute("RootNodeToPlayRelativeTo", MakeAttributeType(ATTR_TYPE_NODE_POINTER), &m_pRoot);
}

OvSgNode* OvSgTimeLineEvent_AnimationCutScene::GetRoot() const
{
    // Null when no root is set or the linked node is not a scene node; that null is passed on to
    // the manager as the root.
    return dynamic_cast<OvSgNode*>(m_pRoot);
}

void OvSgTimeLineEvent_AnimationCutScene::StopCutScene(int bReset)
{
    if (OvAnimationCutsceneManager* pCutScenes = OvAnimationCutsceneManager::Get())
        pCutScenes->StopCutScene(CutSceneFilename.GetCString(), bReset);
}

void OvSgTimeLineEvent_AnimationCutScene::DeleteRuntimeData()
{
    // An event that was never given a file name has nothing to stop.
    if (OvAnimationCutsceneManager::Get() && !CutSceneFilename.IsEmpty())
        StopCutScene(1);
    OvSgTimeLineEventNode::DeleteRuntimeData();
}

int OvSgTimeLineEvent_AnimationCutScene::Reset(OvMessage* pMessage)
{
    StopCutScene(1);
    m_uiIsActive = 0;
    // Normally null already, since OnAttributeEdited drops the link as soon as the length is read.
    OvSetCountedLink(m_pHeld, static_cast<OvDefAnimationCutSceneNode*>(nullptr));
    return OvSgTimeLineEventNode::Reset(pMessage);
}

void OvSgTimeLineEvent_AnimationCutScene::OnAttributeEdited(OvAttribute* pAttribute)
{
    if (!pAttribute)
        return;
    OvAnimationCutsceneManager* pCutScenes = OvAnimationCutsceneManager::Get();
    if (pAttribute->IsNamed("CutSceneFilename") && pCutScenes)
    {
        OvSetCountedLink(m_pHeld, static_cast<OvDefAnimationCutSceneNode*>(nullptr));
        if (pCutScenes->LoadCutScene(CutSceneFilename.GetCString(), GetRoot()))
        {
            OvDefAnimationCutSceneNode* pFound = pCutScenes->FindCutScene(CutSceneFilename.GetCString());
            OvSetCountedLink(m_pHeld, pFound);
            // FindCutScene hands back a counted reference and m_pHeld has taken its own, so this
            // one is given up to keep the count balanced.
            OvNodeBase::Release(pFound);
            if (m_pHeld)
            {
                m_fAnimDuration = m_pHeld->GetDuration();
                // The loop count is kept when the file changes: a 4 second cut-scene with a
                // LoopCount of 2 gives a Duration of 8.
                SetDuration(m_fAnimDuration * m_fLoopCount);
            }
            // The hold ends before the stop, so the event is not keeping the cut-scene alive when
            // the manager stops it. It was loaded here only to be measured.
            OvSetCountedLink(m_pHeld, static_cast<OvDefAnimationCutSceneNode*>(nullptr));
            pCutScenes->StopCutScene(CutSceneFilename.GetCString(), 0);
        }
    }
    // Dividing by the measured length turns an edited Duration into loops, so 10 seconds over a 4
    // second cut-scene gives 2.5. Before a length is known the loop count stays as it is.
    if (pAttribute->IsNamed("Duration") && m_fAnimDuration > 0.0f)
        m_fLoopCount = m_fDuration / m_fAnimDuration;
    if (pAttribute->IsNamed("LoopCount"))
        SetDuration(m_fLoopCount * m_fAnimDuration);
}

void OvSgTimeLineEvent_AnimationCutScene::OnStart()
{
    OvSgTimeLineEventNode::OnStart();
    OvCameraManager* pCameras = OvCameraManager::Get();
    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    if (pWindows && pCameras && pCameras->GetDefaultCamera())
        pWindows->QueuePlayerViewCamera(pCameras->GetDefaultCamera());
    OvAnimationCutsceneManager* pCutScenes = OvAnimationCutsceneManager::Get();
    if (pCutScenes)
    {
        OvSgNode* pRoot = GetRoot();
        // A temporary reference keeps the root alive through StartCutScene, even if that call
        // leads to m_pRoot being cleared.
        if (pRoot)
            pRoot->AddRef();
        pCutScenes->StartCutScene(CutSceneFilename.GetCString(), pRoot);
        OvNodeBase::Release(pRoot);
    }
    if (pCameras)
    {
        // Matrix, angles and offsets are cleared together, so no part of an earlier shake is left
        // to displace the view.
        pCameras->m_ShakeMatrix = OvMatrix44::Identity;
        pCameras->m_iLastShakeFrame = -1;
        pCameras->m_ShakeAngles = OvVector3();
        pCameras->m_ShakeOffsets = OvVector3();
    }
    OvDefAnimationCutSceneNode* pFound = pCutScenes ? pCutScenes->FindCutScene(CutSceneFilename.GetCString()) : nullptr;
    // The whole Duration is compared, loops included. An event edited to 8 seconds as two loops of
    // a 4 second cut-scene therefore differs, and becomes AnimDuration 4, LoopCount 1 and Duration
    // 4. When the lengths agree, nothing is changed and the application is not notified.
    if (pFound && pFound->GetDuration() != m_fDuration)
    {
        m_fAnimDuration = pFound->GetDuration();
        m_fLoopCount = 1.0f;
        SetDuration(m_fAnimDuration);
        // These values changed without an edit, so the application is told that the attributes it
        // may be showing are out of date.
        if (OvApplicationInterface* pApp = OvGetApplication())
            pApp->NotifyAttributesChanged(this);
    }
    // Balances the reference from FindCutScene whether or not the lengths differed.
    OvNodeBase::Release(pFound);
}

void OvSgTimeLineEvent_AnimationCutScene::OnEnd()
{
    // With bit 0 set the stop is asked not to reset, which leaves the props in their last pose;
    // otherwise they are reset. The stop comes before the base class's own end step.
    StopCutScene((m_uiFreezePropsOnEnd & 1u) ? 0 : 1);
    OvSgTimeLineEventNode::OnEnd();
}
