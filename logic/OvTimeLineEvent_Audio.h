#pragma once
// OvDefTimeLineEvent_Audio ('OE17') and OvSgTimeLineEvent_Audio ('OE18'): a
// timeline event that plays a sound while the timeline is inside its span:
// an audio node is triggered, an audio definition is played directly or handed
// to a queue of the audio manager (queue 0 is the music queue). A directly
// played sound fades in and out over the lead times, may follow a node, and is
// stopped at the end; every sound is held back (paused) while it runs more than
// 0.2 s ahead of the event's time. Duration follows the sound's length and loop
// count while the attributes are edited, and after every reset.
//
// Ownership: reference counted; listed by the timeline manager. AudioToPlay,
// LocationToPlayAt and the playing sound are counted references. Thread: main
// thread. Errors: nothing is reported; without the audio service (installed by
// audio/) or with an AudioToPlay of another class nothing plays.
#include <cstdint>

#include "logic/OvDefTimeLineEventNodeBase.h"
#include "logic/OvSgTimeLineEventNodeBase.h"

class OvDefTimeLineEvent_Audio : public OvDefTimeLineEventNodeBase
{
    OV_DECLARE_NODE_CLASS(OvDefTimeLineEvent_Audio)
public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // A new OvSgTimeLineEvent_Audio with one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvSgTimeLineEvent_Audio : public OvSgTimeLineEventNodeBase
{
    OV_DECLARE_NODE_CLASS(OvSgTimeLineEvent_Audio)
public:
    ~OvSgTimeLineEvent_Audio() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // End (a directly played sound stops), inactive, then the event base's reset.
    int Reset(OvMessage* pMessage) override;
    // Loop count and Duration from the sound.
    void PostReset() override;
    // "Timeline time: ..." at (100, 200) through the debug overlay.
    void DebugRender() override;
    // The firing rule, then the volume envelope, the followed placement and the
    // synchronisation while active.
    void Update() override;
    // The Duration rules of "AudioToPlay", "Duration" and "LoopCount".
    void OnAttributeEdited(OvAttribute* pAttribute) override;
    void OnStart() override;
    void OnEnd() override;
    OvNodeBase* GetEventTarget() override { return m_pAudioToPlay; }
    OvNodeBase* GetEventLocation() override { return m_pLocationToPlayAt; }

    // The sound's definition: the node's definition for an audio node, the node
    // itself for an audio definition, else null.
    OvNodeBase* GetSoundDefinition() const;

    OvNodeBase* m_pAudioToPlay = nullptr;       // counted
    OvNodeBase* m_pLocationToPlayAt = nullptr;  // counted
    float m_afOffset[4] = {0.0f, 0.0f, 0.0f, 0.0f};   // "OffsetToPlatAt"
    float m_fLeadInTime = 0.5f;                 // seconds
    float m_fLeadOutTime = 0.5f;                // seconds
    float m_fMaxAudioMul = 1.0f;
    float m_fLoopCount = 1.0f;
    uint32_t m_uiQueue = 0;                     // 0 NONE, 1 MUSIC
    uint32_t m_uiQueueBehaviour = 3;            // WAIT, OUT, OVER, CROSS, FLUSH
    OvSgNode* m_pPlaying = nullptr;             // counted: the sound started, null when none
    uint32_t m_uiSyncPaused = 0;                // 1 while held back for the timeline

private:
    // The sound's time (play position / Size x Duration); false without a handle.
    bool GetAudioTime(uint32_t& ruiPosition, uint32_t& ruiSize, float& rfTime) const;
};
