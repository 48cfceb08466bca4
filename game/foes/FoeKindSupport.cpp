#include "game/foes/FoeKindSupport.h"

#include "actor/OvDefActorNode.h"
#include "actor/OvSgActorNode.h"
#include "anim/OvAnimController.h"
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

OvSgNode* FoeCreateActorInstance(OvDefActorNode* pDef, const OV_RTTI& record, uint32_t uiId, const char* pcName,
                                 OvSgNode* pParent, int bWithChildren)
{
    OvSgNode* pMade = OvCreatePropInstance(pDef, record, uiId, pcName, pParent, bWithChildren, 1);
    if (auto* pActor = dynamic_cast<OvSgActorNode*>(pMade))
        pDef->ApplyToInstance(pActor);
    return pMade;
}
