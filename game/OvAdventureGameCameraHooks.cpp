/*
 * Reads two heights from an actor for camera code, giving 0 without an actor.
 */
#include "game/OvAdventureGameCameraHooks.h"

#include "actor/OvSgActorNode.h"

float AgGetCameraSizeValue(const OvSgActorNode* pActor)
{
    return pActor ? pActor->CamLookat.y : 0.0f;
}

float AgGetActorCentreHeight(const OvSgActorNode* pActor)
{
    return pActor ? pActor->m_Physics.GetBodyTopHeight() : 0.0f;
}
