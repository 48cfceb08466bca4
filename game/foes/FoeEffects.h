#pragma once
// What the foe code needs of effects and sounds that live in later folders.
//
// FoeSwooshDriver: the swoosh trail effect (OvSgSfxSwoosh, fx/) as the look
// sweep drives it: the class test, the length and the three colours. The
// effect registers its driver with FoeSetSwooshDriver when its library loads
// (fx/world/OvSfxSwooshFoeDriver.cpp); without one no node counts as a swoosh and
// the foe parts run without look sweeps.
//
// FoeLightningDriver: the lightning effect (OvSgSfxLightningNode, fx/world) as
// the touch-killing foes drive their arcs: the class test, the start and end
// nodes (counted by the effect) and the end joint on the arc's definition. The
// Enabled flag and Reset are every node's own. The effect registers its driver
// with FoeSetLightningDriver when its library loads
// (fx/world/OvSfxLightningFoeDriver.cpp); without one no node counts as an arc.
//
// Sound copies: an enabled foe sound (shots, ricochets) plays a fresh instance
// of its audio definition at a position so that several overlap, through the
// audio manager's PlayAudioNode. Tests replace the player to record the calls.
//
// Ownership: the driver is the registrant's and must outlive its registration.
// Thread: main thread. Errors: none; without an audio manager or definition
// the copy is silent.
#include <cstdint>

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

class FoeLightningDriver
{
public:
    virtual ~FoeLightningDriver() = default;
    // The node is a lightning effect (of the class or derived from it).
    virtual bool IsLightning(const OvSgNode* pNode) const = 0;
    // "StartNode" / "EndNode": the effect holds a reference on the new node and
    // releases the old one; null clears.
    virtual void SetStartNode(OvSgNode* pArc, OvSgNode* pNode) = 0;
    virtual void SetEndNode(OvSgNode* pArc, OvSgNode* pNode) = 0;
    // "EndEntityBone" of the arc's definition (shared by every arc made from it).
    virtual void SetEndEntityBone(OvSgNode* pArc, int32_t iJoint) = 0;
};

// Installs the driver (null removes it); returns the previous one.
FoeLightningDriver* FoeSetLightningDriver(FoeLightningDriver* pDriver);
FoeLightningDriver* FoeGetLightningDriver();

// Plays a new instance of the sound node's audio definition at the position.
void FoePlaySoundCopy(OvSgNode* pSound, const OvVector3& position);
using FoeSoundCopyPlayer = void (*)(OvSgNode* pSound, const OvVector3& position);
// Replaces how copies are played (null: the audio manager); returns the previous.
FoeSoundCopyPlayer FoeSetSoundCopyPlayer(FoeSoundCopyPlayer pfnPlayer);
