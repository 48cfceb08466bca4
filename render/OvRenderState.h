#pragma once
// OvRenderState: the plain value blocks a render node carries and hands on: the
// level-of-detail block a definition gives its instances, and the render-state
// block (colour modifiers, fog and scattering settings, effect switches, the
// render-state flags word and the lighting word) that a render instance takes
// from its definition and that the entity manager keeps as the default state.
//
// Ownership: plain values inside their node or manager. Thread: main thread.
// Errors: none.
#include <cstddef>
#include <cstdint>

#include "core/OvVector4.h"
#include "world/OvSgSceneNode.h"

class OvNodeBase;

// Level-of-detail block: index and distances a chunk gives a definition, copied
// into every instance it makes.
struct OvRenderLodBlock
{
    int32_t m_iIndex = -1;
    float m_afDistances[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    uint32_t m_uiWord = 0;
};
static_assert(sizeof(OvRenderLodBlock) == 24);

// Colour modifiers and effect switches shared by the definition and the instance.
struct OvRenderColours
{
    OvVector4 ColourAdd{0.0f, 0.0f, 0.0f, 0.0f};
    OvVector4 ColourMul{1.0f, 1.0f, 1.0f, 1.0f};
    OvVector4 GlowColourMul{1.0f, 1.0f, 1.0f, 1.0f};
    OvVector4 GlowColourAdd{0.0f, 0.0f, 0.0f, 0.0f};
    OvVector4 BloomColourMul{1.0f, 1.0f, 1.0f, 1.0f};
    OvVector4 BloomColourAdd{0.0f, 0.0f, 0.0f, 0.0f};
    OvVector4 AccumulateColourMul{1.0f, 1.0f, 1.0f, 1.0f};
    OvVector4 AccumulateColourAdd{0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t EnableGlow = 0;
    uint32_t EnableBloom = 0;
    uint32_t EnableAccumulate = 0;
    float ForcedAlphaEpsilon = 0.0f;
};

// Lighting word: bits 20..24 hold the number of lights chosen for the node.
inline constexpr uint32_t OV_LIGHTING_COUNT_SHIFT = 20;
inline constexpr uint32_t OV_LIGHTING_COUNT_MASK = 0x1Fu << OV_LIGHTING_COUNT_SHIFT;
inline uint32_t OvGetChosenLightCount(uint32_t uiLighting)
{
    return (uiLighting & OV_LIGHTING_COUNT_MASK) >> OV_LIGHTING_COUNT_SHIFT;
}

// The render-state block of a render instance (and the entity manager's default).
struct OvRenderStateBlock
{
    uint32_t m_uiReserved = 0;
    uint32_t m_uiFlags = 0;        // ORed into an entity's per-frame render flags
    uint32_t m_uiLighting = 0;     // bits 20..24: chosen lights
    float m_fScatterOverride = -1.0f;  // fourth value of the scattering direction when >= 0
    OvFogBlock m_Fog;
    OvVector4 m_SpareVector{0.0f, 0.0f, 0.0f, 1.0f};
    OvScatterBlock m_Scatter;
    OvRenderColours m_Colours;
    // The scene-wide filter the colour filter publishes (the entity manager's
    // default block only); nothing draws with it yet.
    OvVector4 m_FilterIntensity{0.0f, 0.0f, 0.0f, 0.0f};
    OvVector4 m_FilterColour{1.0f, 1.0f, 1.0f, 1.0f};
};
