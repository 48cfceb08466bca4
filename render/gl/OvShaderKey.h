#pragma once
// OvShaderKey: the eight 32-bit words that name one vertex and fragment program
// pair. Word 0 bit 0 chooses the custom list of the shader definition tables and
// bits 1-6 the definition index; the other words describe stages, streams,
// lights and so on. Two keys are equal when all eight words are.
//
// BuildShaderKeyFromStages fills the stage and vertex-format words of a
// material's key from its stages and the drawn mesh's stream counts, just before
// the key is looked up.
//
// Ownership: plain values. Thread: main thread (the key fill runs per draw).
// Errors: none; stages past the eighth are not written into the key.
#include <cstdint>

class OvMaterialStageArray;

struct OvShaderKey
{
    uint32_t m_auiWords[8] = {};

    uint32_t GetDefinitionIndex() const { return (m_auiWords[0] >> 1) & 0x3Fu; }
    uint32_t GetListBit() const { return m_auiWords[0] & 1u; }
    bool operator==(const OvShaderKey& other) const
    {
        for (int i = 0; i < 8; ++i)
            if (m_auiWords[i] != other.m_auiWords[i])
                return false;
        return true;
    }
    bool operator!=(const OvShaderKey& other) const { return !(*this == other); }
};

// Key word 0 fields.
inline constexpr uint32_t OV_KEY_CUSTOM = 0x1u;
inline constexpr uint32_t OV_KEY_INDEX_SHIFT = 1;
inline constexpr uint32_t OV_KEY_INDEX_MASK = 0x3Fu << OV_KEY_INDEX_SHIFT;
inline constexpr uint32_t OV_KEY_NORMAL_MAP_STAGE = 1u << 20;   // last stage has operation 13
inline constexpr uint32_t OV_KEY_OP12_STAGE = 1u << 21;         // last stage has operation 12

// The graphics qualities whose keys carry the low-quality bits (0 and 1).
inline constexpr uint32_t OV_KEY_LOW_QUALITY_LEVELS = 2;
inline constexpr uint32_t OV_KEY_LOW_QUALITY = 1u << 8;         // word 0, set at low quality
inline constexpr uint32_t OV_KEY_LOW_QUALITY_W5 = 1u << 22;     // word 5, set at low quality only

// The bits the graphics quality decides: at a low quality word 0 bit 8 and word
// 5 bit 22 are set; at a higher one bit 22 is clear and bit 8 is the material's
// own. The key fill and the writers of a shader cache (which must hold every
// quality's programs) share it.
void ApplyShaderKeyQuality(OvShaderKey& rKey, uint32_t uiQuality);

// What the key fill reads of the draw's render entry and its mesh resource
// (material binding fills it from them): the seven stream counts, the
// texture-coordinate unit map (entry s: the stream that carries UV set s), the
// resource's morph channel count and the entry's flags word (bits 5-8: its morph
// channels).
struct OvShaderKeyStreams
{
    uint32_t m_uiPositionStreams = 1;
    uint32_t m_uiNormalStreams = 0;
    uint32_t m_uiColourStreams = 0;
    uint32_t m_uiTexCoordStreams = 0;
    uint32_t m_uiIndexStreams = 0;
    uint32_t m_uiSkinIndexStreams = 0;
    uint32_t m_uiSkinWeightStreams = 0;
    uint8_t m_aucUnitMap[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    uint32_t m_uiMorphChannelCount = 0;
    uint32_t m_uiEntryFlags = 0;
};

// Fills key words 1-4, bits 0-15 of word 6, word 7 and bits 20-21 of word 0.
// Only the first eight stages are written (the key has room for eight).
void BuildShaderKeyFromStages(OvShaderKey& rKey, const OvShaderKeyStreams& streams,
                              const OvMaterialStageArray& stages);
