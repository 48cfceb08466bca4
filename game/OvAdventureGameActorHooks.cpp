#include "game/OvAdventureGameActorHooks.h"

#include <unordered_set>

#include "actor/OvDefActorNode.h"
#include "actor/OvSgActorNode.h"

namespace
{
// Stand-in: the actors marked as non-players (not counted, only compared).
std::unordered_set<const OvSgActorNode*>& NonPlayers()
{
    static std::unordered_set<const OvSgActorNode*> s_Set;
    return s_Set;
}

constexpr OvActorSensor kWarningSensors[] = {OV_SENSOR_SIGHT_WARNING, OV_SENSOR_MOTION, OV_SENSOR_HEARING_WARNING};

float WarmUpOf(const OvSensorRecord& rSensor)
{
    return rSensor.m_pParams ? rSensor.m_pParams->WarmUp : 0.0f;
}
}  // namespace

bool AgIsWarningSensorRaised(OvSgActorNode* pActor)
{
    if (!pActor)
        return false;
    for (OvActorSensor eSensor : kWarningSensors)
    {
        if (pActor->m_AIManager.m_aSensors[eSensor].m_fValue > 0.0f)
            return true;
    }
    return false;
}

bool AgIsWarningSensorFull(OvSgActorNode* pActor)
{
    if (!pActor)
        return false;
    for (OvActorSensor eSensor : kWarningSensors)
    {
        const OvSensorRecord& rSensor = pActor->m_AIManager.m_aSensors[eSensor];
        if (rSensor.m_fValue > 0.0f && rSensor.m_fValue >= WarmUpOf(rSensor))
            return true;
    }
    return false;
}

OvSgActorNode* AgGetWarningDetectedActor(OvSgActorNode* pActor)
{
    if (!pActor)
        return nullptr;
    if (OvSgActorNode* pSeen = pActor->m_AIManager.m_aSensors[OV_SENSOR_SIGHT_WARNING].m_pDetected)
        return pSeen;
    return pActor->m_AIManager.m_aSensors[OV_SENSOR_MOTION].m_pDetected;
}

uint32_t AgGetAlertLevel(OvSgActorNode* pActor)
{
    return pActor ? pActor->m_AIManager.m_uiAlertLevel : 0;
}

int32_t AgGetBehaviourId(OvSgActorNode* pActor)
{
    return pActor ? pActor->Current_Behaviour : -1;
}

void AgSetNonPlayer(OvSgActorNode* pActor, bool bNonPlayer)
{
    if (!pActor)
        return;
    if (bNonPlayer)
        NonPlayers().insert(pActor);
    else
        NonPlayers().erase(pActor);
}

bool AgIsNonPlayer(OvSgActorNode* pActor)
{
    return pActor && NonPlayers().count(pActor) != 0;
}

void AgForgetActor(OvSgActorNode* pActor)
{
    NonPlayers().erase(pActor);
}

OvSgBodyNode* AgGetPhysicsBody(OvSgActorNode* pActor)
{
    return nullptr;
}

void AgReleaseActorHooks(OvSgActorNode* pActor)
{
    if (!pActor)
        return;
    OvActorAIManager::SetNode(pActor->m_AIManager.m_pAimTarget, nullptr);
    OvActorAIManager::SetNode(pActor->m_AIManager.m_pFocusTarget, nullptr);
    OvActorAIManager::SetNode(pActor->m_AIManager.SaveTargetNode, nullptr);
    pActor->ClearCallback();
}
