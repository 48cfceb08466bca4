#pragma once
// OvDefAudioNode ('OAUD'): the audio definition, one sound as authored: its file,
// what loading revealed (channels, size, duration, rate), how it plays and its
// volume category. The audio manager lists it, loads its file and creates its
// instances (OvSgAudioNode).
//
// Stand-in: only the fields the audio manager, the handles and the loading read
// and write; the audio definition issue replaces it with the full class (its
// attributes, header, reload command and the rest of its fields).
//
// Ownership: a counted node listed by the audio manager; owns its data buffer.
// Thread: main thread; the sound bank's loader job may fill a new definition.
// Errors: none reported.
#include <cstdint>

#include "core/OvDefTransformNode.h"
#include "core/OvString.h"

class OvSgAudioNode;

// m_uiFlags of the definition.
inline constexpr uint32_t OV_AUDIO_DEF_CHANNELS = 0x7u;        // bits 0-2: channel count of the loaded file
inline constexpr uint32_t OV_AUDIO_DEF_LOADED = 0x8u;
inline constexpr uint32_t OV_AUDIO_DEF_PLAY3D = 0x10u;
inline constexpr uint32_t OV_AUDIO_DEF_ATTENUATE3D = 0x20u;
inline constexpr uint32_t OV_AUDIO_DEF_PLAY_LOOPED = 0x40u;
inline constexpr uint32_t OV_AUDIO_DEF_STREAMING = 0x80u;

class OvDefAudioNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefAudioNode)

public:
    OvDefAudioNode();
    ~OvDefAudioNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // An OvSgAudioNode joined to the audio manager, with one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    // A buffer of uiSize bytes: allocated when there is none, grown when uiSize is
    // larger than the one held (a sound loaded again with a larger size).
    uint8_t* AllocateData(uint32_t uiSize);
    void FreeData();

    uint32_t GetChannels() const { return m_uiFlags & OV_AUDIO_DEF_CHANNELS; }
    bool IsStreaming() const { return (m_uiFlags & OV_AUDIO_DEF_STREAMING) != 0; }
    bool IsLooped() const { return (m_uiFlags & OV_AUDIO_DEF_PLAY_LOOPED) != 0; }
    bool IsPlay3D() const { return (m_uiFlags & OV_AUDIO_DEF_PLAY3D) != 0; }

    // --- Fields ----------------------------------------------------------------------
    uint32_t m_uiFlags = 0;
    uint32_t Size = 0;             // bytes of sample data
    float Duration = 0.0f;         // seconds; -1 when the file reports no byte rate
    float Pitch = 44100.0f;        // Hz; loading sets the file's rate
    float Volume = 1.0f;
    float MaxRadius = 10.0f;
    uint32_t Category = 0;         // volume category, 0..15
    uint32_t IgnorePause = 0;      // 1: keeps playing while the game is paused
    OvString AudioFilename;
    uint8_t* m_pData = nullptr;    // the whole sound when not streamed; owned
    uint32_t m_uiDataSize = 0;     // bytes held by m_pData
};
