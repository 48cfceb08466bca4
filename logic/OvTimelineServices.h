#pragma once
// What the timeline event kinds of logic/ need of folders built after it, as
// interfaces logic/ owns and the higher folders fill in when they land:
//   OvTimelineAudio: the audio manager and its nodes (play position, pause and
//   resume, volume, play and queue, speech definitions), installed by audio/;
//   OvTimelineActor: what an actor offers the events (speech, move target, move
//   time, behaviour, teleport), implemented by the actor class itself;
//   the debug overlay's text drawing (OvDebugTextSink), by default the
//   application's overlay manager.
// Audio nodes and definitions are recognised by class name ("OvSgAudioNode",
// "OvDefAudioNode") and actors by "OvSgActorNode", as the script bindings do.
//
// Ownership: the slots do not own what is installed. Thread: main thread.
// Errors: without an installed service the events skip what needs it.
#include <cstdint>

class OvDebugTextSink;
class OvNodeBase;
class OvSgNode;
class OvSgTransformNode;
class OvVector3;

class OvTimelineAudio
{
public:
    virtual ~OvTimelineAudio() = default;
    // The sound's play position and its definition's Size and "Duration"; false
    // while the sound has no handle or no definition.
    virtual bool GetPlayState(OvNodeBase* pSound, uint32_t& ruiPosition, uint32_t& ruiSize, float& rfDuration) = 0;
    virtual void Pause(OvNodeBase* pSound) = 0;
    virtual void Resume(OvNodeBase* pSound) = 0;
    virtual void Stop(OvNodeBase* pSound) = 0;
    // The flag under which the audio manager resumes the node after a game pause.
    virtual void SetAutoResume(OvNodeBase* pSound, uint32_t uiOn) = 0;
    virtual void SetVolumeMul(OvNodeBase* pSound, float fMul) = 0;
    // The instance that plays the definition (no reference for the caller), or null.
    virtual OvSgNode* PlayAudioNode(OvNodeBase* pDefinition, const OvVector3& position) = 0;
    // The instance the queue uses for the definition (no reference), or null.
    virtual OvSgNode* QueueAudioNode(OvNodeBase* pDefinition, const OvVector3& position, uint32_t uiQueue,
                                     uint32_t uiBehaviour, float fFadeIn, float fFadeOut, float fPlayTime) = 0;
    // A new definition "AudioDef%d" of the audio manager, referenced, or null. The
    // manager's list holds no reference: the caller's release lets it go again.
    virtual OvNodeBase* CreateAudioDefinition() = 0;
    // Loads the file into the definition (its "Duration" stays 0 when it cannot).
    virtual void LoadFile(OvNodeBase* pDefinition, const char* pcFileName) = 0;
    // A definition's "Duration" (seconds) and its "PlayLooped" flag.
    virtual float GetDuration(OvNodeBase* pDefinition) = 0;
    virtual bool IsLooped(OvNodeBase* pDefinition) = 0;
};

class OvTimelineActor
{
public:
    virtual ~OvTimelineActor() = default;
    // Starts the line: text, display time, lead-in and lead-out (seconds).
    virtual void Say(const char* pcText, float fDisplayTime, float fLeadIn, float fLeadOut) = 0;
    virtual void SetTarget(OvNodeBase* pTarget) = 0;
    virtual void SetMoveTime(float fSeconds) = 0;
    virtual void SetBehaviour(const char* pcName) = 0;
    // Places the actor at the node's current world matrix (null: nowhere new).
    virtual void Teleport(OvSgTransformNode* pPlace) = 0;
};

struct OvTimelineServices
{
    OvTimelineAudio* m_pAudio = nullptr;
    OvDebugTextSink* m_pDebugText = nullptr;   // null: the application's overlay manager
};

OvTimelineServices& OvGetTimelineServices();
// The installed debug-text sink, else the application's overlay manager, or null.
OvDebugTextSink* OvGetTimelineDebugText();
// The actor interface of a node whose class is (or derives from) "OvSgActorNode".
OvTimelineActor* OvAsTimelineActor(OvNodeBase* pNode);
// The episode the adventure game runs (-1 without one).
int32_t OvGetTimelineEpisode();
