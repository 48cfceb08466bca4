#pragma once
// What the foe code needs of effects and sounds that live in later folders.
//
// FoeSwooshDriver: the swoosh trail effect (OvSgSfxSwoosh, fx/) as the look
// sweep drives it: the class test, the length and the three colours. The
// effect registers its driver with FoeSetSwooshDriver when its library loads
// (fx/world/OvSfxSwooshFoeDriver.cpp); without one no node counts as a swoosh and
// the foe parts run without look sweeps.
//
// Sound copies: an enabled foe sound (shots, ricochets) plays a fresh instance
// of its audio definition at a position so that several overlap, through the
// audio manager's PlayAudioNode. Tests replace the player to record the calls.
//
// Ownership: the driver is the registrant's and must outlive its registration.
// Thread: main thread. Errors: none; without an audio manager or definition
// the copy is silent.
#include "core/OvVector3.h"
#include "core/OvVector4.h"

class OvSgNode;

class FoeSwooshDriver
{
public:
    virtual ~FoeSwooshDriver() = default;
    // The node is a swoosh (a transform node the driver can set up).
    virtual bool IsSwoosh(const OvSgNode* pNode) const = 0;
    virtual void SetLength(OvSgNode* pSwoosh, float fLength) = 0;
    // Colours as (r, g, b, a).
    virtual void SetStartColour(OvSgNode* pSwoosh, const OvVector4& colour) = 0;
    virtual void SetEndColour(OvSgNode* pSwoosh, const OvVector4& colour) = 0;
    virtual void SetPulseStartColour(OvSgNode* pSwoosh, const OvVector4& colour) = 0;
};

// Installs the driver (null removes it); returns the previous one.
FoeSwooshDriver* FoeSetSwooshDriver(FoeSwooshDriver* pDriver);
FoeSwooshDriver* FoeGetSwooshDriver();

// Plays a new instance of the sound node's audio definition at the position.
void FoePlaySoundCopy(OvSgNode* pSound, const OvVector3& position);
using FoeSoundCopyPlayer = void (*)(OvSgNode* pSound, const OvVector3& position);
// Replaces how copies are played (null: the audio manager); returns the previous.
FoeSoundCopyPlayer FoeSetSoundCopyPlayer(FoeSoundCopyPlayer pfnPlayer);
