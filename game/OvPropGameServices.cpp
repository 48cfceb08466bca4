#include "game/OvPropGameServices.h"

#include <strings.h>

#include "actor/OvActorIds.h"
#include "actor/OvSgActorNode.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvScriptGameServices.h"

namespace
{
OvPropGameServices g_Default;
OvPropGameServices* g_pServices = nullptr;

// Death causes by damage kind, in the actor's numbering.
struct DamageKind
{
    const char* pcName;
    uint32_t uiCause;
};
constexpr DamageKind kDamageKinds[] = {{"venom", 4}};
}  // namespace

OvSgNode* OvPropGameServices::GetFirstInstance()
{
    OvScriptAdventureGame* pGame = OvGetScriptGameServices().m_pAdventureGame;
    return pGame ? pGame->GetFirstInstance() : nullptr;
}

OvSgActorNode* OvPropGameServices::GetPlayerActor()
{
    OvScriptAdventureGame* pGame = OvGetScriptGameServices().m_pAdventureGame;
    return pGame ? dynamic_cast<OvSgActorNode*>(pGame->GetPlayerActor()) : nullptr;
}

void OvPropGameServices::KillActor(OvSgActorNode* pActor, const char* pcDamage)
{
    if (!pActor || pActor->m_BehaviourMachine.GetTopId() == OV_ACTOR_BEHAVIOUR_DEAD)
        return;
    for (const DamageKind& kind : kDamageKinds)
    {
        if (pcDamage && strcasecmp(pcDamage, kind.pcName) == 0)
            pActor->m_uiDeathCause = kind.uiCause;
    }
    if (pActor->m_ActorType == 0)
        pActor->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_HUMANCONTROL, 0, 1);
    pActor->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_DEAD, 0, 1);
}

void OvPropGameServices::SetActorBehaviour(OvSgActorNode* pActor, const char* pcName)
{
    if (!pActor || !pcName)
        return;
    static constexpr struct
    {
        const char* pcName;
        int32_t iId;
    } kNames[] = {{"patrol", OV_ACTOR_BEHAVIOUR_PATROL}, {"guard", OV_ACTOR_BEHAVIOUR_GUARD},
                  {"follow", OV_ACTOR_BEHAVIOUR_FOLLOW}, {"move", OV_ACTOR_BEHAVIOUR_MOVE},
                  {"wait", OV_ACTOR_BEHAVIOUR_WAIT},     {"pc", OV_ACTOR_BEHAVIOUR_HUMANCONTROL}};
    for (const auto& entry : kNames)
    {
        if (strcasecmp(pcName, entry.pcName) == 0)
        {
            pActor->m_BehaviourMachine.ChangeState(entry.iId, 0, 1);
            return;
        }
    }
    if (OvLuaScriptManager* pScripts = OvLuaScriptManager::Get())
        pScripts->PrintMessage("Unknown behaviour: \"%s\" (%s)\n", pcName, pActor->GetNameOrDefault());
}

OvPropGameServices* OvSetPropGameServices(OvPropGameServices* pServices)
{
    OvPropGameServices* pPrevious = g_pServices;
    g_pServices = pServices;
    return pPrevious;
}

OvPropGameServices& OvGetPropGameServices()
{
    return g_pServices ? *g_pServices : g_Default;
}
