/*
 * Brings the instance of one cut-scene definition into the running scene and takes it out again.
 * Init makes the instance, CollectSceneNodes saves scene nodes and then changes them, and Start
 * and End bracket one run. SaveNode fills the parallel arrays that End reads back by index, while
 * Start records in m_ActorAnchors where each actor's parent came from so that End can return it.
 * End does not empty the saved arrays, so a later Start and End pair works from the same data.
 */
#include "anim/OvCutSceneItem.h"

#include "anim/OvCutSceneSupport.h"
#include "anim/OvDefAnimationCutSceneNode.h"
#include "anim/OvDefAnimatorNode.h"
#include "anim/OvDefAnimStreamNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "core/OvAttributeChunk.h"
#include "core/OvDefNode.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvMessage.h"
#include "core/OvPtrArray.h"
#include "core/OvSgTransformNode.h"
#include "render/OvSgEntityNode.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvThreadManager.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

namespace
{
constexpr OvClassId kEntityId = OvMakeClassId("OSEN");
constexpr OvClassId kAreaId = OvMakeClassId("OSAN");
constexpr uint32_t kDisableUpdateRender = Bnf_DisableUpdate | Bnf_DisableRender;

void Hold(std::vector<OvSgNode*>& rArray, OvSgNode* pNode)
{
    pNode->AddRef();
    rArray.push_back(pNode);
}

void ReleaseAll(std::vector<OvSgNode*>& rArray)
{
    // Clearing afterwards matters: Start empties the anchors before each run and the destructor
    // comes by again, so entries left in the array would be released twice.
    for (OvSgNode* pNode : rArray)
        OvNodeBase::Release(pNode);
    rArray.clear();
}

// Every node below, depth first, whose class is (a kind of) the record or of the
// class name (the stream class is tested by name: its header and the camera's
// cannot share a translation unit).
void CollectBelow(OvSgNode* pNode, const OV_RTTI* pRecord, const char* pcClassName, std::vector<OvSgNode*>& rOut)
{
    for (OvSgNode* pChild = pNode ? pNode->GetFirstChild() : nullptr; pChild; pChild = pChild->GetNextSibling())
    {
        // A null record selects the test by name. A match does not end the descent, so matches
        // below a match are listed too.
        if (pRecord ? pChild->IsKindOf(pRecord) != 0 : OvIsOfClassName(pChild, pcClassName))
            rOut.push_back(pChild);
        CollectBelow(pChild, pRecord, pcClassName, rOut);
    }
}

std::vector<OvSgNode*> Below(OvSgNode* pNode, const OV_RTTI* pRecord)
{
    // A snapshot of plain pointers: callers may reset nodes while looping over it, but must not
    // keep it longer than the nodes live.
    std::vector<OvSgNode*> nodes;
    CollectBelow(pNode, pRecord, nullptr, nodes);
    return nodes;
}

std::vector<OvSgNode*> BelowOfName(OvSgNode* pNode, const char* pcClassName)
{
    std::vector<OvSgNode*> nodes;
    CollectBelow(pNode, nullptr, pcClassName, nodes);
    return nodes;
}

bool IsGeometryFlagged(OvSgNode* pNode)
{
    // Null and nodes that are not entities answer false.
    auto* pEntity = dynamic_cast<OvSgEntityNode*>(pNode);
    return pEntity && pEntity->IsGeometryFlagged();
}

void SetLocalMatrix(OvSgTransformNode* pNode, const OvMatrix44& m)
{
    // The local matrix is written first because the world matrix is worked out from it; the
    // refresh runs even when no writable local matrix is handed out.
    if (OvMatrix44* pLocal = pNode->GetLocalMatrixForWrite())
        *pLocal = m;
    pNode->UpdateWorldMatrix();
    pNode->CommitWorldMatrix();
}

void SetInherit(OvSgTransformNode* pNode, bool bOn)
{
    if (bOn)
        pNode->m_uiTransformFlags |= OV_TF_INHERIT_TRANSFORM;
    else
        pNode->m_uiTransformFlags &= ~OV_TF_INHERIT_TRANSFORM;
}

// Enabled on (or off) for every stream and animation controller below the node.
void EnablePlayers(OvSgNode* pNode, bool bOn)
{
    std::vector<OvSgNode*> players = BelowOfName(pNode, "OvSgAnimStreamNode");
    std::vector<OvSgNode*> controllers = BelowOfName(pNode, "OvSgAnimControllerNode");
    players.insert(players.end(), controllers.begin(), controllers.end());
    for (OvSgNode* pPlayer : players)
    {
        if (bOn)
            pPlayer->m_uiBaseFlags |= Bnf_Enabled;
        else
            pPlayer->m_uiBaseFlags &= ~Bnf_Enabled;
    }
}

// Unlinks the node (children stay with it, no removal hook) and links it as the
// first child of the new parent.
void MoveUnder(OvSgNode* pNode, OvSgNode* pNewParent)
{
    // The extra reference keeps the node alive while it hangs under no parent; it is given back
    // once the new parent has it.
    pNode->AddRef();
    pNode->RemoveFromTree(0, 0);
    pNewParent->AddChildFirst(pNode);
    OvNodeBase::Release(pNode);
}

void SendNow(OvSgNode* pNode, const char* pcText)
{
    // The handler is called directly, not through a queue, so the node has reacted by the time
    // this returns and callers can rely on the order of their next steps.
    OvMessage message;
    message.SetTarget(pNode);
    message.m_Text.AssignCString(pcText);
    pNode->HandleMessage(&message);
    message.ReleaseNodes();
}

// An animator whose rig is loaded and not a marker rig.
OvSgAnimatorNode* AnimatedTarget(OvSgNode* pTarget)
{
    auto* pAnimator = dynamic_cast<OvSgAnimatorNode*>(pTarget);
    auto* pDef = pAnimator ? dynamic_cast<OvDefAnimatorNode*>(pAnimator->GetDefinition()) : nullptr;
    return pDef && !pDef->m_bRigMarker ? pAnimator : nullptr;
}

// Animated attributes of the registered definitions follow the streams of the
// same length, so props keyed with the cut-scene stop where the streams stop.
void SyncAnimatedAttributes(OvSgNode* pAnimator)
{
    OvThreadManager* pThreads = OvThreadManager::Get();
    if (!pThreads)
        return;
    for (OvSgNode* pNode : BelowOfName(pAnimator, "OvSgAnimStreamNode"))
    {
        auto* pStreamDef = dynamic_cast<OvDefAnimStreamNode*>(pNode->GetDefinition());
        // A stream without a stream definition counts as length 0.
        const float fDuration = pStreamDef ? pStreamDef->m_fDuration : 0.0f;
        for (uint32_t i = 0; i < pThreads->GetDefNodeCount(); ++i)
        {
            OvDefNode* pDef = pThreads->GetDefNode(i);
            OvAttributeChunk* pChunk = pDef ? pDef->m_pAttributeChunks : nullptr;
            OvAttributeAnim* pAnim = pChunk ? pChunk->GetAnim() : nullptr;
            if (!pAnim || pAnim->GetCount() == 0 || !pAnim->GetTimes())
                continue;
            // The match is an exact float comparison: for a duration of 4.0 an attribute whose
            // GetTime(0) is 4.0 takes the stream's LocalTime, one with 3.99 keeps its own. If
            // several streams match, the last one visited wins.
            if (pAnim->GetTime(0) == fDuration)
                pAnim->m_fTime = pNode->LocalTime;
        }
    }
}
}  // namespace

OvCutSceneItem::~OvCutSceneItem()
{
    ReleaseAll(m_SceneNodes);
    ReleaseAll(m_ActorAnchors);
    ReleaseAll(m_Actors);
    OvNodeBase::Release(m_Placement);
    OvNodeBase::Release(m_Target);
    OvNodeBase::Release(m_Instance);
    OvNodeBase::Release(m_Def);
}

void OvCutSceneItem::Init(OvDefNode* pDef, OvSgNode* pTarget, OvSgNode* pPlacement)
{
    OvSetCountedLink(m_Def, pDef);
    OvSetCountedLink(m_Target, pTarget);
    OvSetCountedLink(m_Placement, pPlacement);
    // Without a definition the instance stays null; Start then attaches nothing and End returns at
    // once.
    OvSgNode* pInstance = pDef ? pDef->CreateInstance(0, nullptr, nullptr, 1) : nullptr;
    OvSetCountedLink(m_Instance, pInstance);
    // The link above took its own reference, so the one that came with the new instance is given
    // back here.
    OvNodeBase::Release(pInstance);
}

void OvCutSceneItem::SaveNode(OvSgNode* pNode)
{
    // Must run before the node is changed. A node without a transform still gets an entry in each
    // array (0 and identity), which keeps index i the same in all of them.
    auto* pTransform = pNode->GetTransformNode();
    m_SavedBaseFlags.push_back(pNode->m_uiBaseFlags);
    m_SavedInherit.push_back(pTransform && pTransform->InheritsTransform() ? 1 : 0);
    m_SavedLocalMatrices.push_back(pTransform ? pTransform->m_LocalToWorld : OvMatrix44::Identity);
    Hold(m_SceneNodes, pNode);
}

void OvCutSceneItem::CollectSceneNodes(OvSgNode* pAnimator)
{
    OvSgNode* pParent = pAnimator ? pAnimator->GetParent() : nullptr;
    if (!pParent)
        return;
    auto* pEntity = OvIsOfClassId(pParent, kEntityId) ? pParent->GetTransformNode() : nullptr;
    // A channel index of -1 means no animator channel drives the transform. The parent is taken
    // here only if undriven, whereas the loop below takes only driven transforms.
    if (pEntity && pEntity->m_iAnimatorControlChannelIndex == -1)
    {
        SaveNode(pEntity);
        // Areas are saved but otherwise left as they are, here and in the loop below.
        if (!OvIsOfClassId(pEntity, kAreaId))
        {
            pEntity->m_uiBaseFlags |= Bnf_TriggerMask;
            pEntity->m_uiExtFlags &= ~kDisableUpdateRender;
            if (IsGeometryFlagged(pEntity))
                SetLocalMatrix(pEntity, OvMatrix44::Identity);
        }
    }
    for (OvSgNode* pNode : Below(pAnimator, &OvSgTransformNode::s_Rtti))
    {
        auto* pTransform = pNode->GetTransformNode();
        if (!pTransform || pTransform->m_iAnimatorControlChannelIndex == -1)
            continue;
        SaveNode(pTransform);
        if (OvIsOfClassId(pTransform, kAreaId))
            continue;
        SetLocalMatrix(pTransform, OvMatrix44::Identity);
        pTransform->m_uiBaseFlags |= Bnf_ActiveRender | Bnf_ActiveUpdate;
        pTransform->m_uiExtFlags &= ~kDisableUpdateRender;
    }
    // The search starts at the animator's parent, so actors beside the animator are found as well
    // as those below it.
    OvPtrArray actors;
    CollectDescendantsOfClassId(pParent, OV_ACTOR_CLASS_ID, &actors);
    // The array holds plain pointers only; Hold takes the references that last beyond this call.
    for (uint32_t i = 0; i < actors.GetCount(); ++i)
        Hold(m_Actors, static_cast<OvSgNode*>(actors.Get(i)));
    GrowArrayFree(&actors);
}

void OvCutSceneItem::Start(OvDefAnimationCutSceneNode* pCutScene)
{
    // Anchors of this run only: End moves the actors back by them, and a replay
    // must not find the anchors of the previous run in front.
    ReleaseAll(m_ActorAnchors);
    for (OvSgNode* pActor : m_Actors)
    {
        OvSgNode* pParent = pActor->GetParent();
        OvSgNode* pAnchor = pParent ? pParent->GetParent() : nullptr;
        if (pAnchor)
        {
            Hold(m_ActorAnchors, pAnchor);
            if (pCutScene && pCutScene->m_Root)
            {
                if (auto* pTransform = dynamic_cast<OvSgTransformNode*>(pParent))
                    SetInherit(pTransform, true);
            }
        }
        // With actor A under P, P under G and the placement C, the anchor is G and P moves under C
        // together with A. End later sees that P's parent is C and not G, and moves P back. A
        // parent already under the placement stays put.
        if (m_Placement && pAnchor && m_Placement != pAnchor)
        {
            EnablePlayers(pParent, false);
            MoveUnder(pParent, m_Placement);
        }
        // Sent before the flag is cleared, so the actor handles the message while it is still
        // enabled.
        SendNow(pActor, "StartActiveCutScene");
        pActor->m_uiBaseFlags &= ~Bnf_Enabled;
    }
    if (!m_Target || !m_Instance)
        return;
    if (auto* pAnimator = dynamic_cast<OvSgAnimatorNode*>(m_Target))
    {
        if (AnimatedTarget(pAnimator))
        {
            pAnimator->ClearChannelStates();
            pAnimator->PurgeQueues();
            for (OvSgNode* pNode : Below(pAnimator, &OvSgTransformNode::s_Rtti))
            {
                auto* pTransform = pNode->GetTransformNode();
                // End leaves settled transforms with channel index -1. On a replay they differ
                // from m_iSavedChannel wherever that holds another value, and are reset before the
                // instance is attached.
                if (pTransform && pTransform->m_iAnimatorControlChannelIndex != pTransform->m_iSavedChannel)
                    pTransform->Reset(nullptr);
            }
        }
        // Also reaches the animators that AnimatedTarget refuses, which skipped the block above.
        pAnimator->PurgeQueues();
        pAnimator->AddChild(m_Instance);
    }
    else
    {
        m_Target->AddChildFirst(m_Instance);
    }
}

void OvCutSceneItem::End(int bReset)
{
    if (!m_Instance)
        return;
    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    OvCameraManager* pCameras = OvCameraManager::Get();
    // The default camera takes over while the cut-scene camera is still in the tree; the instance
    // is detached only at the end.
    if (auto* pCamera = dynamic_cast<OvSgCameraNode*>(m_Instance))
    {
        if (pWindows && pCameras)
            pWindows->ReplaceCamera(pCamera, pCameras->GetDefaultCamera());
    }
    if (pWindows)
    {
        // Emptied after ReplaceCamera, so anything that call may have queued goes too.
        pWindows->m_ReleaseQueue.Empty();
        pWindows->m_FromDefaultQueue.Empty();
    }
    if (OvSgAnimatorNode* pAnimator = AnimatedTarget(m_Target))
    {
        for (OvSgNode* pNode : Below(pAnimator, &OvSgTransformNode::s_Rtti))
        {
            auto* pTransform = pNode->GetTransformNode();
            if (!pTransform || pTransform->m_iAnimatorControlChannelIndex == -1)
                continue;
            bool bUnderActor = false;
            for (OvSgNode* pActor : m_Actors)
            {
                auto* pHome = dynamic_cast<OvCutSceneActor*>(pActor);
                OvSgNode* pHomeNode = pHome ? pHome->GetCutSceneHomeNode() : nullptr;
                OvSgNode* pParent = pTransform->GetParent();
                // The comparison starts at the parent, so the home node itself does not count as
                // being under the actor, only what hangs below it. FindAncestorNode never tests
                // its starting node, hence the separate equality test.
                if (pHomeNode && pParent && (pParent == pHomeNode || FindAncestorNode(pParent, pHomeNode)))
                    bUnderActor = true;
            }
            if (bReset || bUnderActor)
            {
                pTransform->Reset(nullptr);
            }
            else
            {
                // Settles the node where the animation left it: the world matrix becomes the local
                // one and inheritance is switched off before the world matrix is updated. With a
                // parent at x = 10 and a local x of 2, the local x becomes 12 and the node stays
                // at 12; still inheriting, it would jump to 22.
                const OvMatrix44 world = pTransform->WorldMatrix();
                if (OvMatrix44* pLocal = pTransform->GetLocalMatrixForWrite())
                    *pLocal = world;
                pTransform->CommitWorldMatrix();
                pTransform->m_iAnimatorControlChannelIndex = -1;
                SetInherit(pTransform, false);
                pTransform->UpdateWorldMatrix();
                // The whole pose now sits in the local matrix, so the separate components go back
                // to neutral values.
                pTransform->Rotation = OvVector3();
                pTransform->Scale = OvVector3(1.0f, 1.0f, 1.0f);
                pTransform->Translate = OvVector3();
                pTransform->Shear = OvVector3();
            }
            SyncAnimatedAttributes(pAnimator);
        }
    }
    OvCutSceneGameState* pGame = OvCutSceneGameState::Get();
    // While an act is ending, neither the saved state nor the actors are restored and only the
    // instance is detached. Otherwise this follows the settling above, so a matrix restored here
    // replaces a settled one.
    if (!pGame || !pGame->IsActEnding())
    {
        const int iEpisode = pGame ? pGame->GetEpisode() : -1;
        for (size_t i = 0; i < m_SceneNodes.size(); ++i)
        {
            OvSgNode* pNode = m_SceneNodes[i];
            auto* pTransform = pNode->GetTransformNode();
            // Of the entities only geometry-flagged ones get their matrix back; transforms of
            // other classes always do.
            if (pTransform && (!OvIsOfClassId(pNode, kEntityId) || IsGeometryFlagged(pNode)))
                SetLocalMatrix(pTransform, m_SavedLocalMatrices[i]);
            if (OvIsOfClassId(pNode, kAreaId))
                continue;
            pNode->m_uiBaseFlags = m_SavedBaseFlags[i];
            // Episodes 1 and 2 keep the current inherit flag. Without a game state the episode is
            // -1, so the flag is restored.
            if (pTransform && iEpisode != 1 && iEpisode != 2)
                SetInherit(pTransform, m_SavedInherit[i] != 0);
        }
        for (size_t j = 0; j < m_Actors.size(); ++j)
        {
            OvSgNode* pActor = m_Actors[j];
            OvSgNode* pParent = pActor->GetParent();
            // Start stores no anchor for an actor whose parent has no parent, and then index j
            // would no longer name the same actor in both arrays. Equal sizes prove that they line
            // up.
            if (pParent && m_ActorAnchors.size() == m_Actors.size() && m_Placement && pParent->GetParent() &&
                pParent->GetParent() != m_ActorAnchors[j])
            {
                EnablePlayers(pParent, true);
                MoveUnder(pParent, m_ActorAnchors[j]);
                for (OvSgNode* pNode : Below(pParent, &OvSgAnimatorNode::s_Rtti))
                    static_cast<OvSgAnimatorNode*>(pNode)->ClearChannelStates();
            }
            SendNow(pActor, "EndActiveCutScene");
            pActor->m_uiBaseFlags |= Bnf_Enabled;
        }
    }
    // Comes last and notifies, unlike the moves in MoveUnder. The counted m_Instance link keeps
    // the instance alive for the reset and for another Start.
    m_Instance->RemoveFromTree(0, 1);
    m_Instance->Reset(nullptr);
}
