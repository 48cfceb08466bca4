#pragma once
// Key frames: the three stored key layouts (KeyFrame 40 bytes, GouraudKeyFrame
// 56, ParticleKeyFrame 100), the key-frame track of a "KFRM" payload, the track
// and label look-ups and the evaluation of a track at a frame.
//
// Keys stay in the package: a track is a view (payload, first-key offset, count,
// stride) and FindKeyFrameLabel hands out the key's own bytes, which a screen may
// change to retarget an animation.
//
// Ownership: views into package buffers, valid while the package is loaded.
// Thread: main thread. Errors: look-ups answer false, null or an invalid track.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/UiPackageFormat.h"

class UiPackage;

struct KeyFrame
{
    uint32_t m_uiLabel;
    uint32_t m_uiFrame;
    uint8_t m_ucRed;
    uint8_t m_ucGreen;
    uint8_t m_ucBlue;
    uint8_t m_ucAlpha;
    float m_fX;          // units of the scene's width
    float m_fY;          // units of the scene's height
    float m_fScaleX;
    float m_fScaleY;
    uint16_t m_usUnused;
    uint16_t m_usVisible;
    float m_fRotation;   // radians
    float m_fDepth;      // larger is drawn earlier
};
static_assert(sizeof(KeyFrame) == 40);
static_assert(offsetof(KeyFrame, m_ucRed) == 8);
static_assert(offsetof(KeyFrame, m_fX) == 12);
static_assert(offsetof(KeyFrame, m_usVisible) == 30);
static_assert(offsetof(KeyFrame, m_fDepth) == 36);

struct GouraudKeyFrame
{
    KeyFrame m_Key;
    uint8_t m_aucCorners[4][4];   // corners 0 to 3: red, green, blue, alpha
};
static_assert(sizeof(GouraudKeyFrame) == 56);

struct ParticleKeyFrame
{
    KeyFrame m_Key;
    uint32_t m_uiHeld;           // 40: from the earlier key
    uint32_t m_uiFrameLike;      // 44: interpolated like the frame
    int32_t m_aiIntegers[2];     // 48, 52: interpolated, truncated
    float m_afFloats[11];        // 56 to 96
};
static_assert(sizeof(ParticleKeyFrame) == 100);
static_assert(offsetof(ParticleKeyFrame, m_afFloats) == 56);

// Channel mask bits: frozen against evaluation.
inline constexpr uint8_t UI_CHANNEL_POSITION = 0x02;
inline constexpr uint8_t UI_CHANNEL_ROTATION = 0x04;
inline constexpr uint8_t UI_CHANNEL_SCALE = 0x08;
inline constexpr uint8_t UI_CHANNEL_RED = 0x10;
inline constexpr uint8_t UI_CHANNEL_GREEN = 0x20;
inline constexpr uint8_t UI_CHANNEL_BLUE = 0x40;
inline constexpr uint8_t UI_CHANNEL_ALPHA = 0x80;

// "KFRM": count, then 20-byte tracks.
inline constexpr uint32_t UI_TRACK_SIZE = 20;

class CKeyFrameTrack
{
public:
    bool IsValid() const { return !m_Payload.IsEmpty(); }
    // The bytes of key i (stride bytes), or null.
    uint8_t* KeyAt(uint32_t i) const
    {
        return i < m_uiCount ? m_Payload.At(uint64_t(m_uiFirstKey) + uint64_t(i) * m_uiStride, m_uiStride) : nullptr;
    }
    KeyFrame Key(uint32_t i) const;

    uint32_t m_uiId = 0;
    UiPayload m_Payload;          // the "KFRM" payload
    uint32_t m_uiFirstKey = 0;    // payload offset
    uint32_t m_uiCount = 0;
    uint32_t m_uiStride = 40;
    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
};

// The package's track of the id with keys of uiStride bytes; false (an invalid
// track) when there is none or its keys do not fit the payload at that stride.
bool FindKeyFrameTrack(const UiPackage* pPackage, uint32_t uiTrackId, uint32_t uiStride, CKeyFrameTrack& rTrack);
// The first key carrying the label, searched from the start; null when none.
uint8_t* FindKeyFrameLabel(const CKeyFrameTrack& track, uint32_t uiLabel);
// Checks a "KFRM" payload: the tracks, and each track's keys at the smallest stride.
bool CheckKeyFramePayload(const UiPayload& payload, std::string& rError, uint32_t& ruiOffset);

// The two draw-dirty flags, list 0 and list 1, shared by all layers.
extern bool g_abUiDrawDirty[2];

// Evaluates the track at uiFrame into rState (honouring the mask); pExtended,
// when given, receives the full evaluated key of the track's stride.
void EvaluateKeyFrameTrack(const CKeyFrameTrack& track, uint32_t uiFrame, int32_t iEaseMode, uint8_t ucMask,
                           KeyFrame& rState, uint8_t* pExtended);
