#include "game/foes/FoeKindSupport.h"

#include "actor/OvDefActorNode.h"
#include "actor/OvSgActorNode.h"
#include <cstring>

#include "anim/OvAnimController.h"
#include "anim/OvDefAnimatorNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "game/OvAdventureGameManager.h"
#include "game/OvSgPropNode.h"
#include "game/foes/FoeNodeSearch.h"

OvAnimControllerState* FoePlayAnim(OvSgActorNode* pActor, const char* pcState, uint32_t uiMode)
{
    OvSgAnimControllerNode* pController = pActor ? pActor->GetAnimController() : nullptr;
    return pController ? pController->PlayState(pcState, uiMode, 1.0f, 1.0f, 1.0f) : nullptr;
}

bool FoeAnimFinished(const OvAnimControllerState* pState)
{
    if (!pState)
        return true;
    const uint32_t uiStatus = pState->m_uiStatus;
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

OvSgNode* FoeCreateActorInstance(OvDefActorNode* pDef, const OV_RTTI& record, uint32_t uiId, const char* pcName,
                                 OvSgNode* pParent, int bWithChildren)
{
    OvSgNode* pMade = OvCreatePropInstance(pDef, record, uiId, pcName, pParent, bWithChildren, 1);
    if (auto* pActor = dynamic_cast<OvSgActorNode*>(pMade))
        pDef->ApplyToInstance(pActor);
    return pMade;
}
