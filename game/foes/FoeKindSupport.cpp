/*
 * Helpers the foe kinds share for animations, sounds, joints, attributes and the creation of
 * instances. The animation and sound helpers accept a null actor, state or sound, so kind code can
 * pass on what it has without testing first. FoePlayAnim returns the state that FoeAnimFinished
 * can later be asked about.
 */
#include "game/foes/FoeKindSupport.h"

#include "actor/OvDefActorNode.h"
#include "actor/OvSgActorNode.h"
#include <bit>
#include <cstring>

#include "anim/OvAnimController.h"
#include "anim/OvDefAnimatorNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "core/OvAttribute.h"
#include "game/OvAdventureGameManager.h"
#include "game/OvSgPropNode.h"
#include "game/foes/FoeNodeSearch.h"
#include "game/foes/FoeWeapon.h"

OvAnimControllerState* FoePlayAnim(OvSgActorNode* pActor, const char* pcState, uint32_t uiMode)
{
    OvSgAnimControllerNode* pController = pActor ? pActor->GetAnimController() : nullptr;
    return pController ? pController->PlayState(pcState, uiMode, 1.0f, 1.0f, 1.0f) : nullptr;
}

bool FoeAnimFinished(const OvAnimControllerState* pState)
{
    // Null counts as finished, so a kind waiting on what FoePlayAnim returned without a controller
    // moves on instead of waiting forever.
    if (!pState)
        return true;
    const uint32_t uiStatus = pState->m_uiStatus;
    // An idle status alone is not enough: while the request flag is set, the state counts as
    // unfinished whatever its status.
    return !pState->m_bRequested &&
           (uiStatus == OV_ACSTATE_IDLE || uiStatus == OV_ACSTATE_WAITING_FOR_END || uiStatus == OV_ACSTATE_ENDED);
}

OvAnimControllerState* FoeCurrentAnim(OvSgActorNode* pActor)
{
    OvSgAnimControllerNode* pController = pActor ? pActor->GetAnimController() : nullptr;
    return pController ? pController->GetFirstActiveState() : nullptr;
}

void FoeFindSound(OvSgActorNode* pActor, OvSgNode*& rpField, const char* pcText)
{
    OvSgNode* pParent = pActor ? pActor->GetParent() : nullptr;
    // The search starts at the first child of the actor's parent, so a sound may sit beside the
    // actor instead of below it. Without a parent, FoeHold is given null.
    FoeHold(rpField, pParent ? FindDescendantByPartialName(pParent->GetFirstChild(), pcText) : nullptr);
}

void FoeTriggerSound(OvSgNode* pSound)
{
    if (pSound)
        pSound->Trigger(nullptr);
}

void FoeStopSound(OvSgNode* pSound)
{
    if (pSound)
        pSound->StopTrigger(nullptr);
}

float FoeGetGuardDelay()
{
    const OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    return pGame ? pGame->GetGuardDelay() : 1.5f;
}

int32_t FoeFindJointByLeaf(const OvSgAnimatorNode* pAnimator, const char* pcLeaf)
{
    const auto* pRig = pAnimator ? dynamic_cast<const OvDefAnimatorNode*>(pAnimator->GetDefinition()) : nullptr;
    if (!pRig || !pcLeaf)
        return -1;
    for (uint32_t i = 0; i < pRig->GetChannelCount(); ++i)
    {
        const char* pcName = pRig->GetChannelName(i);
        if (!pcName)
            continue;
        // Ends up behind the last separator: for "root|spine|head" it moves to "spine|head" and
        // then to "head", while a name without separators is compared whole. The comparison heeds
        // case, and if several channels share a leaf the lowest index wins.
        const char* pcAfter = pcName;
        for (const char* p = pcName; *p; ++p)
        {
            if (*p == '|' || *p == '/' || *p == '\\')
                pcAfter = p + 1;
        }
        if (std::strcmp(pcAfter, pcLeaf) == 0)
            return int32_t(i);
    }
    return -1;
}

OvAttributeType FoePauseTimeType()
{
    OvAttributeType pauseTime = MakeAttributeType(ATTR_TYPE_F32);
    // The limits are held as raw 32-bit words, so the float's bits are copied. Converting the
    // value instead would store an integer, which reads back as a quite different float. The upper
    // limit is the largest finite float, which leaves 0 as the only real bound.
    pauseTime.m_Min = std::bit_cast<uint32_t>(0.0f);
    pauseTime.m_Max = std::bit_cast<uint32_t>(3.4028235e38f);
    return pauseTime;
}

bool FoeNodeGone(const OvSgNode* pNode, uint32_t bWasPlaced)
{
    // A node that was never placed has no parent either, so a missing parent counts only when
    // bWasPlaced is set. A pending delete counts in both cases, and a null node is not reported as
    // gone.
    return pNode && (pNode->IsDeletePending() || (bWasPlaced && !pNode->GetParent()));
}

void FoeDeclareGuardAndPatrolAttributes(OvAttribute* pRoot, FoeWeapon& rPart, float fMaxPauseAngle)
{
    const OvAttributeType real = MakeAttributeType(ATTR_TYPE_F32);
    const OvAttributeType pauseTime = FoePauseTimeType();
    // A copy of the plain float type, so the zero steps and the range from 0 to the kind's own
    // maximum do not affect the guard attributes that use the original.
    OvAttributeType pauseAngle = real;
    pauseAngle.m_fStep = 0.0f;
    pauseAngle.m_fCoarseStep = 0.0f;
    pauseAngle.m_Min = std::bit_cast<uint32_t>(0.0f);
    pauseAngle.m_Max = std::bit_cast<uint32_t>(fMaxPauseAngle);
    pRoot->AddAttribute("Guard_Angle", real, &rPart.Guard_Angle);
    pRoot->AddAttribute("Guard_Time", real, &rPart.Guard_Time);
    pRoot->AddAttribute("Guard_Pause", MakeAttributeType(0x405u), &rPart.Guard_Pause);   // a check box
    pRoot->AddAttribute("Patrol_Pause_Time", pauseTime, &rPart.Patrol_Pause_Time);
    pRoot->AddAttribute("Patrol_Pause_Angle", pauseAngle, &rPart.Patrol_Pause_Angle);
}

OvSgNode* FoeCreateActorInstance(OvDefActorNode* pDef, const OV_RTTI& record, uint32_t uiId, const char* pcName,
                                 OvSgNode* pParent, int bWithChildren)
{
    // The factory lists the node with its manager already: listing it again
    // would link it to itself and make the manager's list a ring.
    OvSgNode* pMade = OvCreatePropInstance(pDef, record, uiId, pcName, pParent, bWithChildren);
    // A null result or a node that is not an actor fails the cast and is returned without the
    // definition being applied.
    if (auto* pActor = dynamic_cast<OvSgActorNode*>(pMade))
        pDef->ApplyToInstance(pActor);
    return pMade;
}
