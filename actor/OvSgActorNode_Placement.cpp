// Putting an actor somewhere at once (teleports) and the animator utilities the
// teleports and the animation requests share.
#include <cstring>

#include "actor/OvActorGameServices.h"
#include "actor/OvSgActorNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "anim/Ov_TEventQueue.h"
#include "core/OvMatrix44.h"
#include "core/OvNodeSearch.h"
#include "core/OvSgTransformNode.h"
#include "render/OvSgEntityNode.h"
#include "script/OvScriptGameServices.h"

namespace
{
constexpr OvClassId kAnimatorClassId = OvMakeClassId("OAMS");

// The leaf of a bone name: from a final '.' on (the '.' kept), or after the last
// '/', '\' or '|'. A name ending in '.' has the leaf "."; one ending in a
// separator an empty leaf.
const char* LeafOf(const char* pcName)
{
    // Scanning from the end lets the last separator decide: "rig|arm.L" gives ".L" and "a.b/c"
    // gives "c".
    for (const char* p = pcName + std::strlen(pcName); p != pcName;)
    {
        --p;
        if (*p == '.')
            return p;
        if (*p == '/' || *p == '\\' || *p == '|')
            return p + 1;
    }
    return pcName;
}
}  // namespace

OvSgAnimatorNode* OvSgActorNode::FindAnimator() const
{
    // The search starts at the parent's first child and not below the actor itself.
    OvSgNode* pParent = GetParent();
    OvSgNode* pFirst = pParent ? pParent->GetFirstChild() : nullptr;
    return dynamic_cast<OvSgAnimatorNode*>(FindNodeOfTypeInTree(pFirst, kAnimatorClassId));
}

OvSgAnimatorNode* OvSgActorNode::GetTransformAnimator()
{
    OvSgTransformNode* pTransform = GetTransformNode();
    if (!pTransform)
        return nullptr;
    // The transform node is asked to look for its animator only while it has none. The result is
    // null without a transform node, or when what it holds is not an OvSgAnimatorNode.
    if (!pTransform->GetAnimator())
        pTransform->FindAnimatorNode();
    return dynamic_cast<OvSgAnimatorNode*>(pTransform->GetAnimator());
}

// Puts the actor at a world matrix and clears what it was doing. The local matrix is written
// first, then the world matrices are refreshed, and only then are the previous position and the
// physics body brought into line.
void OvSgActorNode::TeleportToMatrix(const OvMatrix44& world, int bStopAnimation)
{
    OvSgTransformNode* pTransform = m_pTransformNode;
    if (!pTransform)
    {
        OvSgNode* pParent = GetParent();
        OvSgNode* pEntity = dynamic_cast<OvSgEntityNode*>(pParent)
                                ? pParent
                                : OvSgNode::FindParentOfClass(this, &OvSgEntityNode::s_Rtti);
        // Without a transform node the matrix goes straight into the enclosing entity's local
        // matrix, and none of the motion state below is touched.
        if (OvMatrix44* pLocal = pEntity ? pEntity->GetLocalMatrixForWrite() : nullptr)
            *pLocal = world;
        return;
    }
    OvMatrix44 parentInverse;
    // A parent space without volume has no inverse: the actor then stays put.
    const bool bInvertible = OvSgTransformNode::AffineInverse(pTransform->GetParentSpaceMatrix(), parentInverse) != 0;

    // Speed, spring rate, target and both input snapshots are cleared together, so no part of the
    // old movement carries on at the new place.
    CurrentSpeedMps = m_fSpeedRate = TargetSpeedMps = 0.0f;
    m_vMoveDirection = OvVector3();
    m_ControlInput = ActorInputSnapshot{};
    m_PrevControlInput = ActorInputSnapshot{};
    StopAnimatorQueues(bStopAnimation);

    // World is local times parent, so local is world times the parent's inverse. Under an
    // unrotated, unscaled parent at x = 10, a destination of x = 12 gives a local x of 2.
    if (bInvertible)
        *pTransform->GetLocalMatrixForWrite() = world * parentInverse;
    OvVector3 facing = world.GetRow(2);
    if (facing.LengthSquared() >= 1.4210855e-14f)
        Vector3NormaliseGetLength(facing);
    // The desired facing takes the new forward, so no old heading is left to turn back to.
    m_vDesiredFacing = facing;

    pTransform->RefreshWorldMatricesTree(1, 0);
    pTransform->CommitWorldMatrix();
    // Read after the refresh above, so the previous position is already the new one and the jump
    // does not count as movement.
    m_vPrevPosition = pTransform->WorldMatrix().GetTranslation();
    m_Physics.SyncBodyToActor();
    ResetMotionVectors();
}

void OvSgActorNode::Teleport(OvNodeBase* pNode)
{
    auto* pDestination = dynamic_cast<OvSgTransformNode*>(pNode);
    if (!pDestination)
        return;
    TeleportToMatrix(pDestination->WorldMatrix(), 1);
    OvScriptAdventureGame* pGame = OvGetScriptGameServices().m_pAdventureGame;
    // The camera is reset only when it follows this actor; teleporting another one leaves it
    // alone.
    if (pGame && OvGetActorGameServices().GetCameraTargetActor() == this)
        pGame->ResetPlayerCamera(1);
}

void OvSgActorNode::TeleportToOrigin()
{
    OvSgTransformNode* pTransform = GetTransformNode();
    if (!pTransform)
        return;
    OvMatrix44 authored;
    pTransform->ComposeLocalMatrix(authored);
    TeleportToMatrix(authored, 1);
}

void OvSgActorNode::StopAnimatorQueues(int bStop)
{
    // Only the value 1 stops the queues; other non-zero values do nothing.
    if (bStop != 1)
        return;
    if (OvSgAnimatorNode* pAnimator = FindAnimator())
    {
        for (uint32_t uiQueue : {OV_QUEUE_BASE, OV_QUEUE_CUTSCENE, OV_QUEUE_FACIAL_EXPRESSION})
            pAnimator->StopQueue(uiQueue, 0, 0.0f);
    }
    // The wait stream is cleared even when no animator was found.
    ClearWaitStream();
}

// Compares leaves only, so "rigA|spine" finds "rigB/spine". The first match wins, null entries are
// skipped, and -1 means no match or a null argument.
int32_t OvSgActorNode::FindNameIndexByLeaf(uint32_t uiCount, const char* const* ppNames, const char* pcName)
{
    if (!ppNames || !pcName)
        return -1;
    const char* pcLeaf = LeafOf(pcName);
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        if (ppNames[i] && std::strcmp(LeafOf(ppNames[i]), pcLeaf) == 0)
            return int32_t(i);
    }
    return -1;
}
