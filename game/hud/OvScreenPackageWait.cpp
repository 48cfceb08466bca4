/*
 * Blocks the calling thread in a poll loop until a screen's load settles: a job pass, then the
 * screen's own update, then a short sleep.
 */
#include "game/hud/OvScreenPackageWait.h"

#include "core/OvSpinLock.h"
#include "ui/OvAdventureGame_VelaBase.h"
#include "ui/OvVelaToolManager.h"
#include "ui/OvVelaToolNode.h"

bool OvScreenPackageWaitStep(OvAdventureGame_VelaBase& rScreen)
{
    OvVelaToolManager* pTools = OvVelaToolManager::Get();
    OvVelaToolNode* pNode = pTools ? pTools->GetToolNode() : nullptr;
    if (!rScreen.m_pFileJob || !pNode)
    {
        rScreen.Unload();
        return false;
    }
    pNode->RunJobPass();
    return true;
}

void OvWaitForScreenPackage(OvAdventureGame_VelaBase& rScreen)
{
    // The step is tested last, so a screen with nothing pending neither runs a job pass nor gets
    // unloaded.
    while (rScreen.m_bInitialised && rScreen.m_bLoadPending && OvScreenPackageWaitStep(rScreen))
    {
        rScreen.Update();
        OvThreadSleepMicroseconds(OV_SCREEN_WAIT_POLL_MICROSECONDS);
    }
}
