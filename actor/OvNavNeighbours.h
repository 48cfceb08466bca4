#pragma once
// What the navigation layer reaches of the layers above it, through interfaces it
// owns and the higher layers install:
//
// OvNavAudio: what the character-event handler (OvNavMeshMessageHandler) uses of
// the audio manager and its nodes: the manager's Enabled flag, the lookup of an
// audio definition by name, the kind of an audio instance (audio node or
// director), its active-playback flag and VolumeMul, the director's PickNextChild
// and the manager's PlayAudioNode. Instances are made with the definition's own
// CreateInstance and placed and started through the transform node. The audio
// manager (audio/) implements it and installs it with OvSetNavAudio while it is
// open; while none is installed the audio manager counts as disabled and
// character events make no sound.
//
// Ownership: the installer keeps the implementation alive while installed and
// uninstalls it before destroying it. Thread: main thread. Errors: none.
#include <cstdint>

class OvNodeBase;
class OvVector3;

class OvNavAudio
{
public:
    virtual ~OvNavAudio() = default;

    // The audio manager's Enabled base flag.
    virtual bool IsEnabled() = 0;
    // The audio definition (audio node or director) of that name with one
    // reference for the caller, or null.
    virtual OvNodeBase* FindDefinition(const char* pcName) = 0;
    // Instance kinds: OvSgAudioNode, OvSgDirectorNode; definition kind OvDefAudioNode.
    virtual bool IsAudioNode(const OvNodeBase* pInstance) = 0;
    virtual bool IsDirectorNode(const OvNodeBase* pInstance) = 0;
    virtual bool IsAudioDefinition(const OvNodeBase* pDefinition) = 0;
    // The active-playback flag (bit 8 of an audio node's state flags).
    virtual bool IsPlaying(const OvNodeBase* pAudioNode) = 0;
    virtual void SetVolumeMul(OvNodeBase* pAudioNode, float fVolume) = 0;
    // The director's next child definition, or null.
    virtual OvNodeBase* PickNextChild(OvNodeBase* pDirector) = 0;
    // Starts the definition at the position; the instance that plays, or null.
    virtual OvNodeBase* PlayAudioNode(OvNodeBase* pDefinition, const OvVector3& position) = 0;
};

// Installs the implementation (nullptr uninstalls); returns the one installed before.
OvNavAudio* OvSetNavAudio(OvNavAudio* pAudio);
OvNavAudio* OvGetNavAudio();

// The holes' debug circles. OvActorDebugDraw forwards them to the debug-draw
// manager's DrawCircle and is installed by default; OvSetNavDebugDraw replaces it
// (nullptr: holes draw nothing).
class OvNavDebugDrawSink
{
public:
    virtual ~OvNavDebugDrawSink() = default;
    // A circle of the radius around the centre in the plane across the axis
    // (1 YZ, 2 XZ, 3 XY), with the segment count.
    virtual void DrawCircle(const OvVector3& centre, float fRadius, uint32_t uiColour, uint32_t uiSegments,
                            uint32_t uiAxis) = 0;
};

OvNavDebugDrawSink* OvSetNavDebugDraw(OvNavDebugDrawSink* pDraw);
OvNavDebugDrawSink* OvGetNavDebugDraw();
