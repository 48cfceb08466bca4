#pragma once
// The stored light chunk and the plain records of runtime lighting: the light
// definition's flag bits, the 208-byte light chunk record ('OLDH'), the
// light-sample block and the candidate record of the per-entity light choice.
//
// Ownership: plain values. Thread: any. Errors: none.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "render/light/OvDefLightHeaderRecord.h"
#include "render/OvSgRenderNode.h"

class OvSgLightNode;

// Light definition flag word.
inline constexpr uint32_t OV_LIGHT_TYPE_MASK = 0x7u;                      // bits 0-2 "Type"
inline constexpr uint32_t OV_LIGHT_ALLOW_PRELIGHT_AREA = 1u << 3;
inline constexpr uint32_t OV_LIGHT_ALLOW_PRELIGHT_ENTITY = 1u << 4;
inline constexpr uint32_t OV_LIGHT_ALLOW_RUNTIME_AREA = 1u << 5;
inline constexpr uint32_t OV_LIGHT_ALLOW_RUNTIME_ENTITY = 1u << 6;
inline constexpr uint32_t OV_LIGHT_ALLOW_SHADOW_CAST = 1u << 7;
inline constexpr uint32_t OV_LIGHT_SCOPE_LOCAL = 1u << 8;
inline constexpr uint32_t OV_LIGHT_FALLOFF_SHIFT = 9;                     // bits 9-11 "FalloffPower"
inline constexpr uint32_t OV_LIGHT_FALLOFF_MASK = 0x7u << OV_LIGHT_FALLOFF_SHIFT;
inline constexpr uint32_t OV_LIGHT_BIT13 = 1u << 13;
inline constexpr uint32_t OV_LIGHT_BIT14 = 1u << 14;
inline constexpr uint32_t OV_LIGHT_ALLOW_SHADOW_MAP_CAST = 1u << 16;
inline constexpr uint32_t OV_LIGHT_EXCLUDED = (1u << 17) | (1u << 18);    // never lights at run time
inline constexpr uint32_t OV_LIGHT_NO_RAY_CAST = 1u << 23;
inline constexpr uint32_t OV_LIGHT_SCOPE_PARENT_AREA = 1u << 25;
inline constexpr uint32_t OV_LIGHT_IS_SUN = 1u << 27;
inline constexpr uint32_t OV_LIGHT_NO_REGISTER = 1u << 28;
inline constexpr uint32_t OV_LIGHT_SCOPE_PARENT = 1u << 29;
inline constexpr uint32_t OV_LIGHT_MOOD_AREA = 1u << 30;
inline constexpr uint32_t OV_LIGHT_MOOD_ENTITY = 1u << 31;
inline constexpr uint32_t OV_LIGHT_MOOD = OV_LIGHT_MOOD_AREA | OV_LIGHT_MOOD_ENTITY;
inline constexpr uint32_t OV_LIGHT_DEFAULT_FLAGS = 0x2001u;               // directional, bit 13

enum OvLightType : uint32_t
{
    LightType_Ambient = 0,
    LightType_Directional = 1,
    LightType_Point = 2,
    LightType_Spot = 3,
    LightType_Radial = 4,
    LightType_Area = 5,
};

// Entity render flag bit 13: no ambient, dynamic or mood lights.
inline constexpr uint32_t OV_RNF_NO_DYNAMIC_LIGHTS = 0x2000u;

// Instance ext flags the light uses.
inline constexpr uint32_t OV_LIGHT_EXT_INSTANCE = 0x80u;           // set on every light instance
inline constexpr uint32_t OV_LIGHT_EXT_WORLD_CHANGED = 0x10000000u;

// Pushes below this intensity never reach a light stack.
inline constexpr float OV_LIGHT_MIN_PUSH_INTENSITY = 0.0009765625f;
// A chunk radius above this is stored as this.
inline constexpr float OV_LIGHT_MAX_RADIUS = 100000000.0f;


// The 192-byte block of baked or accumulated lighting: flags (bit 0 valid),
// nine SH coefficients of four channels, and two vectors that are never summed.
using LightSampleBlock = OvShLightingBlock;
inline constexpr uint32_t OV_LIGHT_SAMPLE_VALID = 0x1u;

// One considered light of the per-entity choice; linked in use order, then sorted.
struct LightCandidate
{
    float m_fScore = 0.0f;             // smaller is better
    float m_fNormalisedDistance = 0.0f;
    LightCandidate* m_pNext = nullptr;
    OvSgLightNode* m_pLight = nullptr;
};

// Animator channel-state words the light reads (twenty 32-bit words per channel):
// word 7 is the flags word, words 12-15 the animated red, green, blue and intensity.
inline constexpr uint32_t OV_CHANNEL_WORD_FLAGS = 7;
inline constexpr uint32_t OV_CHANNEL_WORD_RED = 12;
inline constexpr uint32_t OV_CHANNEL_LIGHT_RED = 1u << 12;
inline constexpr uint32_t OV_CHANNEL_LIGHT_GREEN = 1u << 13;
inline constexpr uint32_t OV_CHANNEL_LIGHT_BLUE = 1u << 14;
inline constexpr uint32_t OV_CHANNEL_LIGHT_INTENSITY = 1u << 15;
