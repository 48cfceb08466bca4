#pragma once
// OvAnimChannelState: one channel's animated values, twenty 32-bit words: 0-3 the
// rotation quaternion x, y, z, w; 4-6 the scale; 7 the flags word (bit n set when
// word n was written, bit 20 "written": the state holds animation data; bit 18
// says that it carries a visibility, bits 12-15 that it carries camera data);
// 8-10 the translation; 11 zero; 12-19 further values read by other node kinds
// (the low bit of word 18's first byte is the visibility; word 15 is a camera's
// active word and, for a sound bound to the channel, its trigger value, present
// when bit 15 of the flags word is set). Streams sample into
// their own states and the animator keeps two banks of them.
//
// OvAnimChannelOverride: a decomposed matrix (words 0-10 as above) with the
// weights of its rotation, translation and scale (0: no effect, 1: full).
//
// Plain values. Thread: any. Errors: none.
#include <cstdint>
#include <cstring>

#include "core/OvQuaternion.h"
#include "core/OvVector3.h"

class OvMatrix44;

// Bits of the flags word.
inline constexpr uint32_t OV_STATE_WRITTEN = 0x100000u;      // bit 20
inline constexpr uint32_t OV_STATE_VISIBILITY = 0x40000u;    // bit 18
inline constexpr uint32_t OV_STATE_CAMERA_BITS = 0xF000u;    // bits 12-15
inline constexpr uint32_t OV_STATE_ROTATION_BITS = 0xFu;     // bits 0-3
inline constexpr uint32_t OV_STATE_TRIGGER = 0x8000u;        // bit 15: word 15 carries a trigger value
// Word numbers.
inline constexpr uint32_t OV_STATE_WORD_SCALE = 4;
inline constexpr uint32_t OV_STATE_WORD_FLAGS = 7;
inline constexpr uint32_t OV_STATE_WORD_TRANSLATION = 8;
inline constexpr uint32_t OV_STATE_WORD_VISIBILITY = 18;
// The word of the trigger value that sounds bound to the channel read (a step
// curve on it fires them).
inline constexpr uint32_t OV_STATE_WORD_TRIGGER = 15;
// The word that carries a channel's morph-target weight for the entity submit.
inline constexpr uint32_t OV_STATE_WORD_MORPH_WEIGHT = 16;

struct OvAnimChannelState
{
    uint32_t m_auiWords[20];

    float GetFloat(uint32_t uiWord) const
    {
        float f;
        std::memcpy(&f, &m_auiWords[uiWord], sizeof f);
        return f;
    }
    void SetFloat(uint32_t uiWord, float f) { std::memcpy(&m_auiWords[uiWord], &f, sizeof f); }
    uint32_t& Flags() { return m_auiWords[OV_STATE_WORD_FLAGS]; }
    uint32_t GetFlags() const { return m_auiWords[OV_STATE_WORD_FLAGS]; }

    OvQuaternion GetRotation() const { return OvQuaternion(GetFloat(0), GetFloat(1), GetFloat(2), GetFloat(3)); }
    void SetRotation(const OvQuaternion& q);
    OvVector3 GetScale() const { return OvVector3(GetFloat(4), GetFloat(5), GetFloat(6)); }
    void SetScale(const OvVector3& v);
    OvVector3 GetTranslation() const { return OvVector3(GetFloat(8), GetFloat(9), GetFloat(10)); }
    void SetTranslation(const OvVector3& v);
    bool IsVisible() const { return (m_auiWords[OV_STATE_WORD_VISIBILITY] & 1u) != 0; }
    // The trigger value into rfValue when the state carries one.
    bool GetTrigger(float& rfValue) const
    {
        if (!(GetFlags() & OV_STATE_TRIGGER))
            return false;
        rfValue = GetFloat(OV_STATE_WORD_TRIGGER);
        return true;
    }

    // Decomposes m: when all three rows of its 3x3 part are non-zero the rows (the
    // axes) are orthonormalised (Gram-Schmidt, each normalisation skipped at a
    // length of 1.1920929e-7 or less) and the rotation taken by the trace method; scale =
    // the lengths of rows 0-2 of m, translation = row 3; word 11 and the flags
    // word become 0. Words 12-19 are left as they are.
    void SetFromMatrix(const OvMatrix44& m);
    // rotation x scale, then the translation: the matrix the state stands for.
    OvMatrix44 ToMatrix() const;
};
static_assert(sizeof(OvAnimChannelState) == 80);

struct OvAnimChannelOverride
{
    uint32_t m_auiWords[11];        // words 0-10 of a channel state
    float m_fRotationWeight;
    float m_fTranslationWeight;
    float m_fScaleWeight;

    // Identity rotation, unit scale, zero translation and all weights 0.
    void Clear();
    // Words 0-10 from the decomposition of m.
    void SetFromMatrix(const OvMatrix44& m);
    OvAnimChannelState GetState() const;
};
