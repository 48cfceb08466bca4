#pragma once
// OvDefAudioNode ('OAUD'): the audio definition, one sound as authored: its file,
// what loading revealed (channels, size, duration, rate), how it plays (looped,
// positional, attenuated, streamed), its starting pitch, volume and pan, its
// volume category, its trigger and stop conditions, the random ranges its
// instances draw from, its fades and whether it plays on through the game's pause.
// The audio manager lists it, loads its file and creates its instances
// (OvSgAudioNode); it plays nothing itself.
//
// The sound loads when the definition receives its file name, reads its
// attributes, is told they changed, is refreshed or is built from loaded data, and
// on the reload command (node command 8). A file that is not mono loses Play3D on
// every successful load through SetAudioFilename, Refresh and OnLoaded.
//
// Ownership: a counted node listed by the audio manager; owns its file name and
// its sample data (grown, never shrunk, when a larger sound is loaded again).
// Thread: main thread; the sound bank's load step fills new definitions there too.
// Errors: a file that is missing or does not open keeps the earlier values.
#include <cstdint>

#include "core/OvDefTransformNode.h"
#include "core/OvString.h"

class OvSgAudioNode;
struct OvAudioPreparedSound;

// m_uiFlags of the definition.
inline constexpr uint32_t OV_AUDIO_DEF_CHANNELS = 0x7u;        // bits 0-2: channel count of the loaded file
inline constexpr uint32_t OV_AUDIO_DEF_LOADED = 0x8u;
inline constexpr uint32_t OV_AUDIO_DEF_PLAY3D = 0x10u;
inline constexpr uint32_t OV_AUDIO_DEF_ATTENUATE3D = 0x20u;
inline constexpr uint32_t OV_AUDIO_DEF_PLAY_LOOPED = 0x40u;
inline constexpr uint32_t OV_AUDIO_DEF_STREAMING = 0x80u;
inline constexpr uint32_t OV_AUDIO_DEF_TRIGGER_IN_RANGE = 0x100u;
inline constexpr uint32_t OV_AUDIO_DEF_TRIGGER_IN_PARENT_VOLUME = 0x200u;
inline constexpr uint32_t OV_AUDIO_DEF_STOP_OUTSIDE_PARENT_VOLUME = 0x400u;
inline constexpr uint32_t OV_AUDIO_DEF_STOP_OUT_OF_RANGE = 0x800u;
inline constexpr uint32_t OV_AUDIO_DEF_USE_INITIAL_DELAY = 0x1000u;
inline constexpr uint32_t OV_AUDIO_DEF_FLUSH_QUEUE = 0x2000u;

// The node command that reloads the definition's file.
inline constexpr uint16_t OV_CMD_AUDIO_RELOAD = 8;

class OvDefAudioNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefAudioNode)

public:
    OvDefAudioNode();
    ~OvDefAudioNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The attribute values, then LoadAudioData (no Play3D correction).
    void ReadAttributes(OvAttribute* pTree) override;
    // The transform definition's rule, then SetAudioFilename with the current name.
    int OnLoaded() override;
    // The definition draws nothing and keeps ActiveDebugRender.
    void DebugRender() override {}
    // Loads the file while nothing is loaded and a name is set.
    void OnAttributesChanged(int iReason) override;
    // Acts only on the reload command (node command 8); every other message is ignored.
    void HandleMessage(OvMessage* pMessage) override;
    // A new OvSgAudioNode with one reference for the caller (see the .cpp).
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    // The Play3D correction, then a load when a name is set and nothing is loaded.
    virtual void Refresh();
    // Takes the name (unless null or the buffer AudioFilename already holds), loads
    // the file and, on success, applies the Play3D correction. Null reloads.
    virtual int SetAudioFilename(const char* pcName);
    // SetAudioFilename with what a loader thread measured and read already.
    int SetAudioFilenamePrepared(const char* pcName, const OvAudioPreparedSound& rSound);
    // Channels, Size, Duration and Pitch from a measured sound, and its data unless
    // streamed (the buffer grows to a larger sound; never more than it holds is written).
    void ApplyPreparedSound(const OvAudioPreparedSound& rSound);

    // A buffer of at least uiSize bytes: allocated when there is none, grown when
    // uiSize is larger than the one held. Null when memory runs out.
    uint8_t* AllocateData(uint32_t uiSize);
    void FreeData();
    // Play3D cleared for a file that is not mono.
    void CorrectPlay3D();

    uint32_t GetChannels() const { return m_uiFlags & OV_AUDIO_DEF_CHANNELS; }
    bool HasFlag(uint32_t uiFlag) const { return (m_uiFlags & uiFlag) != 0; }
    bool IsStreaming() const { return HasFlag(OV_AUDIO_DEF_STREAMING); }
    bool IsLooped() const { return HasFlag(OV_AUDIO_DEF_PLAY_LOOPED); }
    bool IsPlay3D() const { return HasFlag(OV_AUDIO_DEF_PLAY3D); }

    // --- Fields, in the engine's order ---------------------------------------------
    uint32_t m_uiFlags = 0;
    uint32_t Size = 0;             // bytes of sample data
    float Duration = 0.0f;         // seconds; -1 when the file reports no byte rate
    float Pitch = 44100.0f;        // Hz; loading sets the file's rate
    float Volume = 1.0f;
    float Pan = 0.0f;
    float MinRadius = 1.0f;        // world units
    float MaxRadius = 10.0f;
    uint32_t Category = 0;         // volume category; outside 0..15 plays as "DEFAULT"
    uint32_t Priority = 0;
    uint32_t PlayList = 0;
    float MinPitch = 0.0f;
    float MaxPitch = 0.0f;
    float MinVolume = 0.0f;
    float MaxVolume = 0.0f;
    float LeftPan = 0.0f;
    float RightPan = 0.0f;
    float LeadInTime = 0.0f;       // seconds
    float LeadOutTime = 0.0f;
    float MinInitialDelay = 0.0f;
    float MaxInitialDelay = 0.0f;
    float MinRepeatDelay = 0.0f;
    float MaxRepeatDelay = 0.0f;
    float RangeTolerance = 0.1f;
    uint32_t IgnorePause = 0;      // 1: keeps playing while the game is paused
    OvString AudioFilename;
    uint8_t* m_pData = nullptr;    // the whole sound when not streamed; owned
    uint32_t m_uiDataSize = 0;     // bytes held by m_pData
};
