#pragma once
// OvAudioManager ('OAUM', "OvAudioManager", priority -900): the audio manager the
// engine instantiates. It adds to OvAudioManagerBase the OpenAL device and context,
// the OpenAL listener, the loading of sound files and the playback interface that
// game code, scripts and directors call (PlayAudioNode, QueueAudioNode, ...).
//
// It is the class manager of the audio and director nodes. While open it serves
// scripts as their audio service ("PlayMusic", "StopMusic") and takes over the
// window manager's listener-camera hook, forwarding the others to the hooks that
// were installed before it, and serves the navigation layer's character events
// (footstep sounds) as its OvNavAudio and the actors' speech as their
// OvActorAudio. "-NoAudio" reaches it as
// OvMasterVolumeInterface.
//
// Open opens the device and context first; without them the manager reports it once
// and stays disabled (no audio thread, no services, no sound), and the game goes on.
//
// Ownership: the class record owns the singleton (tests may make their own; the
// first one made fills the class's manager slot and the application's cached
// audio pointer while they are empty). Instances returned by PlayAudioNode and
// QueueAudioNode carry no reference for the caller.
// Thread: main thread; MakeContextCurrent from either thread.
// Errors: without a device or context Open still answers 1 with Enabled cleared;
// plays then answer null.
#include <cstdint>
#include <vector>

#include "audio/OvAudioManagerBase.h"
#include "core/OvVector3.h"
#include "runtime/OvGameNeighbours.h"

class OvAudioActorServices;
class OvAudioFrameHooks;
class OvAudioNavServices;
class OvAudioScriptServices;
class OvAudioTimelineServices;

// What loading learns of a sound file, measured on any thread and applied to a
// definition on the main thread (OvDefAudioNode::ApplyPreparedSound).
struct OvAudioPreparedSound
{
    bool m_bLoaded = false;        // the file was found and opened
    uint32_t m_uiChannels = 0;
    uint32_t m_uiSize = 0;         // bytes of PCM
    float m_fDuration = 0.0f;      // seconds; -1 without a byte rate
    float m_fRate = 0.0f;          // Hz
    std::vector<uint8_t> m_Data;   // the whole PCM when not streamed
};

class OvAudioManager : public OvAudioManagerBase, public OvMasterVolumeInterface
{
public:
    static OV_RTTI s_Rtti;
    // The class's manager slot.
    static OvNodeBase* s_pInstance;
    static OvAudioManager* Get();
    // The application's cached audio manager, else the singleton.
    static OvAudioManager* GetCurrent();

    OvAudioManager();
    ~OvAudioManager() override;

    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvAudioManager* CreateNew() override { return new OvAudioManager; }
    // The test-volume attributes (not saved), the "Audio Menu", icons and category.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Device and context, then the base's Open; without a device, disabled (see above).
    int Open() override;
    // Makes no context current, destroys the context, closes the device.
    void Close() override;
    void SetMasterVolume(float fVolume) override { OvAudioManagerBase::SetMasterVolume(fVolume); }
    // Null while no device is open, else a listener following no node.
    OvAudioListenerBase* CreateListener() override;
    int32_t LoadAudioData(OvDefAudioNode* pDefinition) override;
    // Finds, opens and measures the file for an authored name and, unless streamed,
    // reads its whole PCM; touches no node, so any thread may call it. False when
    // neither file exists or the chosen one does not open.
    static bool PrepareAudioData(const char* pcName, bool bStreaming, OvAudioPreparedSound& rSound);
    virtual void ReservedPlatformHook1() {}
    virtual void ReservedPlatformHook2() {}

    // --- Playback interface -----------------------------------------------------------
    OvSgAudioNode* PlayAudioNode(OvDefAudioNode* pDefinition, const OvVector3& position);
    OvSgAudioNode* PlayAudioNodeByName(const char* pcName, const OvVector3& position);
    OvSgAudioNode* QueueAudioNode(OvDefAudioNode* pDefinition, const OvVector3& position, uint32_t uiQueue,
                                  uint32_t uiMode, float fFadeIn, float fFadeOut, float fDuration);
    void FadeOutQueue(uint32_t uiQueue, uint32_t uiFlag, float fFadeTime);
    OvSgAudioNode* GetMusicNode() const { return m_MusicQueue.GetLastNode(); }

    // --- OpenAL -----------------------------------------------------------------------------
    bool IsOpen() const { return m_pContext != nullptr; }
    void MakeContextCurrent();

    void* m_pDevice = nullptr;    // ALCdevice
    void* m_pContext = nullptr;   // ALCcontext

private:
    // Steps 2 to 5 of PlayAudioNode: the reused or new instance, placed; null when
    // the definition makes none.
    OvSgAudioNode* PrepareInstance(OvDefAudioNode* pDefinition, const OvVector3& position);
    void InstallNeighbours();
    void RemoveNeighbours();

    OvAudioScriptServices* m_pScriptServices = nullptr;   // owned
    OvAudioTimelineServices* m_pTimelineServices = nullptr;   // owned: the timeline events' way in
    OvAudioFrameHooks* m_pFrameHooks = nullptr;            // owned
    OvAudioNavServices* m_pNavServices = nullptr;          // owned; installed for the navigation layer
    OvAudioActorServices* m_pActorServices = nullptr;      // owned; installed for the actors' speech
};
