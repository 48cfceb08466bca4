/*
 * Answers what the props ask of the game through a replaceable service object, with a static
 * default behind it. The default looks the adventure game up in the script registry at the moment
 * of the call, so one registered later or taken away is noticed at once.
 */
#include "game/OvPropGameServices.h"

#include "actor/OvSgActorNode.h"
#include "script/OvScriptGameServices.h"

namespace
{
OvPropGameServices g_Default;
OvPropGameServices* g_pServices = nullptr;
}  // namespace

OvSgNode* OvPropGameServices::GetFirstInstance()
{
    OvScriptAdventureGame* pGame = OvGetScriptGameServices().m_pAdventureGame;
    return pGame ? pGame->GetFirstInstance() : nullptr;
}

OvSgActorNode* OvPropGameServices::GetPlayerActor()
{
    OvScriptAdventureGame* pGame = OvGetScriptGameServices().m_pAdventureGame;
    // A player node that is not an actor answers null as well.
    return pGame ? dynamic_cast<OvSgActorNode*>(pGame->GetPlayerActor()) : nullptr;
}

void OvPropGameServices::KillActor(OvSgActorNode* pActor, const char* pcDamage)
{
    if (pActor)
        pActor->Kill(pcDamage);
}

void OvPropGameServices::SetActorBehaviour(OvSgActorNode* pActor, const char* pcName)
{
    if (pActor)
        pActor->SetBehaviour(pcName);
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
