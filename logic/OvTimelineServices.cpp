/*
 * Gives the timeline events their way to the audio, the debug text, the actors and the episode.
 * The slot table is built at its first use, so it does not depend on the order of static
 * initialisation.
 */
#include "logic/OvTimelineServices.h"

#include "core/OV_RTTI.h"
#include "core/OvNodeBase.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManagerBase.h"
#include "script/OvScriptGameServices.h"

OvTimelineServices& OvGetTimelineServices()
{
    static OvTimelineServices s_Services;
    return s_Services;
}

OvDebugTextSink* OvGetTimelineDebugText()
{
    if (OvDebugTextSink* pSink = OvGetTimelineServices().m_pDebugText)
        return pSink;
    OvApp* pApp = OvGetApp();
    return pApp ? dynamic_cast<OvDebugTextSink*>(pApp->GetCachedManager(OvCached_ROS)) : nullptr;
}

OvTimelineActor* OvAsTimelineActor(OvNodeBase* pNode)
{
    // The class name decides first: a node of another class is turned down even if it implements
    // the interface.
    if (!pNode || !OV_RTTI::IsKindOfByName(pNode->GetRtti(), "OvSgActorNode"))
        return nullptr;
    return dynamic_cast<OvTimelineActor*>(pNode);
}

int32_t OvGetTimelineEpisode()
{
    OvScriptAdventureGame* pGame = OvGetScriptGameServices().m_pAdventureGame;
    return pGame ? pGame->GetEpisode() : -1;
}
