#pragma once
// OvActorAudio: what the actor node uses of the audio manager and its nodes for
// speech (the "Actor_Dialog" definition that Init makes, Say's speech instance):
// creating a definition, setting its attributes by name and its sound file,
// making, triggering and stopping an instance, and whether an instance is still
// in the manager's active list. The music cue and the stealth music go through
// the script services' audio (OvScriptAudio: QueueAudioNode, FadeOutQueue, the
// definition's Duration and its PlayLooped flag); the kind test of an audio
// definition is OvNavAudio::IsAudioDefinition. The audio manager (audio/)
// implements this and installs it with OvSetActorAudio while it is open; while
// none is installed the actor has no speech sound.
//
// Ownership: the installer keeps the implementation alive while installed and
// uninstalls it before destroying it. Nodes passed in are the caller's; nodes
// returned carry one reference for the caller.
// Thread: main thread. Errors: calls on a node of another kind do nothing and
// answer null or false.
class OvNodeBase;

class OvActorAudio
{
public:
    virtual ~OvActorAudio() = default;

    // A new audio definition, listed in the audio manager, or null.
    virtual OvNodeBase* CreateAudioDefinition() = 0;
    // Sets the definition's number or flag attribute of that name (f32, s32, u32
    // or one bit of a word); nothing for an unknown or read-only name.
    virtual void SetDefinitionValue(OvNodeBase* pDefinition, const char* pcName, float fValue) = 0;
    // Sets the sound file, which loads the sound and measures its Duration; a
    // file that is not found (or the empty text) loads nothing.
    virtual void SetAudioFilename(OvNodeBase* pDefinition, const char* pcName) = 0;
    // A new instance of the definition (id 0, no name, no parent, with children).
    virtual OvNodeBase* CreateInstance(OvNodeBase* pDefinition) = 0;
    // Starts playback (the instance's Trigger) / stops it (its Stop).
    virtual void Trigger(OvNodeBase* pInstance) = 0;
    virtual void Stop(OvNodeBase* pInstance) = 0;
    // The instance is linked in the audio manager's active list (or is its head).
    virtual bool IsActive(const OvNodeBase* pInstance) = 0;
};

// Installs the implementation (nullptr uninstalls); returns the one installed before.
OvActorAudio* OvSetActorAudio(OvActorAudio* pAudio);
OvActorAudio* OvGetActorAudio();
