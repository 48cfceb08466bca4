/*
 * Animates a prop by driving the local matrix of the entity above it, and supplies helpers that
 * other prop-like nodes share for creating instances, reading the clock and firing callbacks.
 * PostReset takes a counted link to the entity and records its matrix as the base pose; Update
 * then rebuilds the local matrix from that pose and layers the active effects on top. A state
 * value decides whether the prop is idle, moving or held at the camera. Reset returns it to idle,
 * drops the link and switches the effects off, so PostReset has to run again before Update does
 * anything.
 */
#include "game/OvSgPropNode.h"

#include <cstdarg>
#include <cstdio>

#include "actor/OvSgActorNode.h"
#include "anim/OvDefAnimStreamNode.h"
#include "anim/OvSgAnimStreamNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "platform/OvPlayerInputOptions.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvSgTransformNode.h"
#include "render/OvSgEntityNode.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManager.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvSgLuaScriptNode.h"
#include "world/OvSgCameraNode.h"
#include "world/OvSgFolderNode.h"

// The props' class records name the adventure-game manager's singleton slot,
// so GetManager of a prop answers the manager.
OV_RTTI OvDefPropNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefPropNode", &OvDefNode::s_Rtti, OvMakeClassId("OPRD"), 0,
                              sizeof(OvDefPropNode), &g_pAdventureGameManagerSlot, &OvNewObject<OvDefPropNode>);
OV_RTTI OvSgPropNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgPropNode", &OvSgNode::s_Rtti, OvMakeClassId("OPRS"), 0,
                             sizeof(OvSgPropNode), &g_pAdventureGameManagerSlot, &OvNewObject<OvSgPropNode>);

namespace
{
const char g_acIcon[] = "Icons/OvProp.bmp";
// The animator queue props play their streams on.
constexpr uint32_t kPropQueue = 1;
}  // namespace

void OvPropReport(const char* pcFormat, ...)
{
    OvLuaScriptManager* pScripts = OvLuaScriptManager::Get();
    if (!pScripts)
        return;
    // Longer text is cut to 511 characters plus the terminator. The finished text goes out through
    // "%s", so a percent sign in it is not read as a format again.
    char acText[512];
    va_list args;
    va_start(args, pcFormat);
    std::vsnprintf(acText, sizeof(acText), pcFormat, args);
    va_end(args);
    pScripts->PrintMessage("%s", acText);
}

bool OvPropClockFrozen()
{
    const OvClockManager* pClock = OvClockManager::Get();
    // Without a clock manager the clock counts as running, so callers carry on.
    return pClock && pClock->IsFrozen();
}

float OvPropFrameDelta()
{
    return OvSgNode::GetClockDeltaTime();
}

OvSgNode* OvCreatePropInstance(OvDefNode* pDef, const OV_RTTI& record, uint32_t uiId, const char* pcName,
                               OvSgNode* pParent, int bWithChildren, int bAddToManager)
{
    OvSgNode* pInstance = nullptr;
    if (OvApp* pApp = dynamic_cast<OvApp*>(OvGetApplication()))
    {
        OvNodeBase* pMade = pApp->CreateNodeByClassName(OvString(record.GetName()), 0);
        pInstance = dynamic_cast<OvSgNode*>(pMade);
        // A node of an unexpected class still comes with a reference, which is given back here
        // before the fallback tries again.
        if (pMade && !pInstance)
            OvNodeBase::Release(pMade);
    }
    if (!pInstance)
    {
        // No application factory (or no manager yet): straight from the class record.
        pInstance = dynamic_cast<OvSgNode*>(CreateNodeOfClass(record.GetHeader(), 0));
        if (!pInstance)
            return nullptr;
        // Takes the reference that a node from the application path already carries, so both paths
        // hand the caller one reference to release.
        pInstance->AddRef();
    }
    pDef->Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, bAddToManager);
    return pInstance;
}

void OvFirePropCallback(OvScriptNodeRef& rScript, const OvString& function)
{
    OvNodeBase* pNode = rScript.Get();
    if (!pNode)
        return;
    // The order matters: Clear may drop the last reference to the script node, so one is held
    // across the call. Clearing before the call makes the callback fire once, since a nested call
    // through the same reference finds no node.
    pNode->AddRef();
    rScript.Clear();
    if (auto* pScript = dynamic_cast<OvSgLuaScriptNode*>(pNode))
        pScript->CallScriptFunction(function.GetCString(), 1);
    OvNodeBase::Release(pNode);
}

// --- Definition ----------------------------------------------------------------------------

void OvDefPropNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = g_acIcon;
    s_Rtti.m_pcIcon2 = g_acIcon;
}

OvSgNode* OvDefPropNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    return OvCreatePropInstance(this, OvSgPropNode::s_Rtti, uiId, pcName, pParent, bWithChildren);
}

// --- Instance ------------------------------------------------------------------------------

OvSgPropNode::OvSgPropNode() = default;

OvSgPropNode::~OvSgPropNode()
{
    ReleaseAnimHandle();
    SetEntity(nullptr);
}

void OvSgPropNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = g_acIcon;
    s_Rtti.m_pcIcon2 = g_acIcon;
    pRoot->AddAttribute("Flags", MakeAttributeType(0x00020005u, 0, 0x7FFFFFFFu), &m_uiFlags);
    pRoot->AddAttribute("Attach_To_Camera", MakeAttributeType(ATTR_KIND_FLAG_BIT), &m_uiFlags, 1, 0);
    pRoot->AddAttribute("Flags_Save", MakeAttributeType(0x00430005u, 0, 0x7FFFFFFFu), &m_uiFlagsSave);
}

void OvSgPropNode::SetEntity(OvSgTransformNode* pEntity)
{
    OvSetCountedLink(m_pEntity, pEntity);
}

void OvSgPropNode::ReleaseAnimHandle()
{
    OvSgAnimStreamNode* pOld = m_pAnimHandle;
    // The member is emptied before the release, so code that runs during the release cannot find
    // the old handle through this node.
    m_pAnimHandle = nullptr;
    OvNodeBase::Release(pOld);
}

void OvSgPropNode::OnRemovingFromTree()
{
    SetEntity(nullptr);
    OvSgNode::OnRemovingFromTree();
}

int OvSgPropNode::Reset(OvMessage* pMessage)
{
    // Attach and detach change m_uiFlagsSave and leave m_uiFlags alone, so this copy brings back
    // the authored setting.
    m_uiFlagsSave = m_uiFlags;
    SetEntity(nullptr);
    m_iState = PROP_STATE_IDLE;
    ReleaseAnimHandle();
    // Zero is the off switch for each effect: Update skips a step whose amplitude, speed or
    // duration is 0.
    m_fBobAmplitude = 0.0f;
    m_fSideAmplitude = 0.0f;
    m_fBounceSpeed = 0.0f;
    m_Spin1.m_Timing.m_fDuration = 0.0f;
    m_Spin2.m_Timing.m_fDuration = 0.0f;
    m_FadeInterp.m_fDuration = 0.0f;
    // Dropped without firing, so a callback set before the reset does not run after it.
    m_CallbackScript.Clear();
    OvSgNode::Reset(pMessage);
    return 1;
}

void OvSgPropNode::PostReset()
{
    SetEntity(GetEntity());
    if (m_pEntity)
    {
        // The entity's current local matrix becomes the rest pose that Update starts from. The
        // camera flag counts only when there is an entity to hold.
        m_BaseMatrix = *m_pEntity->GetLocalMatrix();
        if (m_uiFlagsSave & OV_PROP_ATTACH_TO_CAMERA)
            m_iState = PROP_STATE_ON_CAMERA;
    }
    else
    {
        m_BaseMatrix = OvMatrix44::Identity;
    }
}

OvSgNode* OvSgPropNode::GetRenderEntity()
{
    OvSgNode* pParent = GetParent();
    // Steps over one folder, so both entity > prop and entity > folder > prop find the entity. A
    // parent of another class gives null.
    if (pParent && dynamic_cast<OvSgFolderNode*>(pParent))
        pParent = pParent->GetParent();
    return dynamic_cast<OvSgEntityNode*>(pParent);
}

OvSgTransformNode* OvSgPropNode::GetEntity() const
{
    return dynamic_cast<OvSgTransformNode*>(const_cast<OvSgPropNode*>(this)->GetRenderEntity());
}

OvSgAnimatorNode* OvSgPropNode::FindAnimator()
{
    OvSgNode* pEntity = GetRenderEntity();
    // Looks at the entity's direct children, so the animator is normally a sibling of the prop or
    // of its folder. The first one found wins; deeper ones are not searched.
    for (OvSgNode* pChild = pEntity ? pEntity->GetFirstChild() : nullptr; pChild; pChild = pChild->GetNextSibling())
    {
        if (auto* pAnimator = dynamic_cast<OvSgAnimatorNode*>(pChild))
            return pAnimator;
    }
    return nullptr;
}

void OvSgPropNode::SetBaseMatrix(const OvMatrix44& matrix)
{
    // Both matrices are written: Update overwrites the local one from the base, so a change to the
    // entity alone would be lost there, and a change to the base alone would not show until then.
    m_BaseMatrix = matrix;
    if (m_pEntity)
        *m_pEntity->GetLocalMatrixForWrite() = matrix;
}

OvSgAnimStreamNode* OvSgPropNode::QueueAnimation(OvNodeBase* pStream, float fSpeed, float fBlend)
{
    OvSgAnimatorNode* pAnimator = FindAnimator();
    if (!pAnimator || !pStream)
        return nullptr;
    return pAnimator->QueueStream(kPropQueue, pStream, OV_QUEUE_OVER, fSpeed, fBlend, 0.0f, -1.0f);
}

bool OvSgPropNode::HasStreamEnded(const OvSgAnimStreamNode* pStream)
{
    // A looping stream has no end, so a callback waiting on one does not fire from here.
    if (pStream->m_uiFlags & OV_STREAM_LOOPING)
        return false;
    const OvDefAnimStreamNode* pDef = pStream->GetStreamDefinition();
    // Without a definition there is no duration to compare with, so a local time of 0 or more
    // already counts as ended.
    if (!pDef)
        return pStream->LocalTime >= 0.0f;
    // Local time is measured from the stream's start time: with start 1 and duration 2 it ends
    // once LocalTime reaches 3.
    return pStream->LocalTime - pDef->m_fStartTime >= pDef->m_fDuration;
}

void OvSgPropNode::Update()
{
    // A frozen clock stops the whole update, including the end-of-stream test, so callbacks wait
    // until it runs again.
    if (!m_pEntity || OvPropClockFrozen())
        return;
    const float fDelta = OvPropFrameDelta();
    if (m_iState == PROP_STATE_MOVING)
    {
        StepMove(fDelta);
    }
    else if (m_iState == PROP_STATE_ON_CAMERA)
    {
        // Queued anew in each Update while the state lasts, so leaving the state ends it without
        // an unregister call. The camera position itself is copied in FollowCamera.
        if (OvWindowManagerBase* pWindows = OvWindowManagerBase::Get())
            pWindows->AppendLateUpdate(this);
    }
    if (m_pAnimHandle && HasStreamEnded(m_pAnimHandle))
    {
        // The handle goes before the callback runs, so a handle that the script sets during the
        // call is not released by mistake.
        ReleaseAnimHandle();
        FireCallback();
    }
    // The callback may have reset or moved the prop out of its entity.
    if (!m_pEntity)
        return;
    OvMatrix44& rLocal = *m_pEntity->GetLocalMatrixForWrite();
    // Starting from the base pose each time keeps effect offsets from piling up. The steps then
    // work on the same matrix in a fixed order, so a later one sees what the earlier ones wrote.
    rLocal = m_BaseMatrix;
    if (m_fBobAmplitude != 0.0f)
        StepWaterBob(fDelta, rLocal);
    if (m_fSideAmplitude != 0.0f)
        StepWaterBobSide(fDelta, rLocal);
    if (m_fBounceSpeed != 0.0f)
        StepBounce(fDelta, rLocal);
    if (m_Spin1.m_Timing.m_fDuration != 0.0f)
        StepSpin(m_Spin1, fDelta, rLocal);
    if (m_Spin2.m_Timing.m_fDuration != 0.0f)
        StepSpin(m_Spin2, fDelta, rLocal);
    if (m_FadeInterp.m_fDuration != 0.0f)
        StepFade(fDelta);
}

void OvSgPropNode::FollowCamera()
{
    // The state is tested again because the prop may have been detached or reset since Update
    // queued it.
    if (m_iState != PROP_STATE_ON_CAMERA || !m_pEntity)
        return;
    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    OvSgWindowNodeBase* pWindow = pWindows ? pWindows->GetDefaultWindow() : nullptr;
    OvSgCameraNode* pCamera = pWindow ? pWindow->GetActiveCamera() : nullptr;
    if (!pCamera)
        return;
    const OvMatrix44& rCamera = pCamera->WorldMatrix();
    // Copies the translation row only, so the prop keeps its own orientation and scale. Writing it
    // to the base pose means the next Update starts from this position.
    for (int i = 0; i < 4; ++i)
        m_BaseMatrix.m[3][i] = rCamera.m[3][i];
    *m_pEntity->GetLocalMatrixForWrite() = m_BaseMatrix;
    // Update's own matrix work is already done by now, so the world matrices below the entity are
    // refreshed here to match the new position.
    m_pEntity->UpdateWorldMatricesTree(1);
}

// --- Callbacks -----------------------------------------------------------------------------

void OvSgPropNode::SetCallback(OvSgLuaScriptNode* pScript, const char* pcFunction)
{
    m_CallbackScript.Set(pScript);
    m_CallbackFunction = OvString(pcFunction ? pcFunction : "");
}

void OvSgPropNode::FireCallback()
{
    OvFirePropCallback(m_CallbackScript, m_CallbackFunction);
}

void OvSgPropNode::AttachToCamera()
{
    // A moving prop is not interrupted: the request is dropped, not remembered, and the flag stays
    // as it was.
    if (m_iState != PROP_STATE_IDLE)
        return;
    m_uiFlagsSave |= OV_PROP_ATTACH_TO_CAMERA;
    m_iState = PROP_STATE_ON_CAMERA;
}

void OvSgPropNode::DetachFromCamera()
{
    if (m_iState != PROP_STATE_ON_CAMERA)
        return;
    // The base matrix is left alone, so the prop stays at the last camera position it was given
    // and does not jump back to where it was attached.
    m_uiFlagsSave &= ~OV_PROP_ATTACH_TO_CAMERA;
    m_iState = PROP_STATE_IDLE;
}
