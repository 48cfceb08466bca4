/*
 * Keeps the hooks through which foe code reaches swoosh trails, lightning arcs and overlapping
 * sounds. Each hook is one pointer shared by the whole program, null at first; its setter swaps it
 * and returns the former value, so a caller can put that back later.
 */
#include "game/foes/FoeEffects.h"

#include "audio/OvAudioManager.h"
#include "audio/OvSgAudioNode.h"

namespace
{
FoeSwooshDriver* g_pSwooshDriver = nullptr;
FoeLightningDriver* g_pLightningDriver = nullptr;
FoeSoundCopyPlayer g_pfnSoundCopyPlayer = nullptr;
}  // namespace

FoeSwooshDriver* FoeSetSwooshDriver(FoeSwooshDriver* pDriver)
{
    FoeSwooshDriver* pPrevious = g_pSwooshDriver;
    g_pSwooshDriver = pDriver;
    return pPrevious;
}

FoeSwooshDriver* FoeGetSwooshDriver()
{
    return g_pSwooshDriver;
}

FoeLightningDriver* FoeSetLightningDriver(FoeLightningDriver* pDriver)
{
    FoeLightningDriver* pPrevious = g_pLightningDriver;
    g_pLightningDriver = pDriver;
    return pPrevious;
}

FoeLightningDriver* FoeGetLightningDriver()
{
    return g_pLightningDriver;
}

FoeSoundCopyPlayer FoeSetSoundCopyPlayer(FoeSoundCopyPlayer pfnPlayer)
{
    FoeSoundCopyPlayer pfnPrevious = g_pfnSoundCopyPlayer;
    g_pfnSoundCopyPlayer = pfnPlayer;
    return pfnPrevious;
}

void FoePlaySoundCopy(OvSgNode* pSound, const OvVector3& position)
{
    // An installed player replaces the audio manager entirely and receives the node unchecked,
    // even a null one.
    if (g_pfnSoundCopyPlayer)
    {
        g_pfnSoundCopyPlayer(pSound, position);
        return;
    }
    auto* pAudio = dynamic_cast<OvSgAudioNode*>(pSound);
    OvDefAudioNode* pDefinition = pAudio ? pAudio->GetAudioDefinition() : nullptr;
    // The manager is looked up only once a definition is found, so other kinds of node end here
    // silently.
    if (OvAudioManager* pManager = pDefinition ? OvAudioManager::GetCurrent() : nullptr)
        pManager->PlayAudioNode(pDefinition, position);
}
