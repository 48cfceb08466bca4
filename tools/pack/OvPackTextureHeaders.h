#pragma once
// Textures for the image writer: the texture chunk header ('OVTH', 124 bytes, its
// animation record in the image), and the texture resource ('OVTR', 144 bytes)
// as a data block with its pixel data behind the record. Pixels are generated:
// solid levels, checkers and hand-made S3TC blocks (solid DXT1 blocks with colour
// 0 equal to colour 1, DXT3 and DXT5 blocks with constant alpha), laid out as the
// loader reads them: mip levels largest first, cube faces +X, +Y, +Z, -X, -Y, -Z,
// separate flip-book frames one after the other (frame k at k x data size /
// frames), tiled frames as cells of one image.
// Ownership: plain values. Thread: any. Errors: none.
#include <cstdint>
#include <string>
#include <vector>

#include "render/gl/OvResTextureRecord.h"
#include "tools/pack/OvImageWriter.h"

struct OvPackTexture
{
    std::string m_Name;
    // Header.
    float m_fMipMapBias = 0.0f;
    uint32_t m_uiSamplerFlags = OV_SAMPLER_DEFAULT;
    uint32_t m_uiBorderColour = 0;
    bool m_bHasAnimation = false;
    OvTextureAnimationRecord m_Animation{};
    // Resource.
    uint16_t m_uiWidth = 0;
    uint16_t m_uiHeight = 0;
    uint32_t m_uiFormat = 1;
    uint32_t m_uiLevelsAndFrames = 0;    // use OvPackLevelsAndFrames
    uint32_t m_uiIdentityKey = 0;
    std::vector<uint8_t> m_Pixels;
    bool m_bSetDataSize = false;         // store m_uiDataSize instead of the pixels' size
    uint32_t m_uiDataSize = 0;
};

// The level and frame word.
uint32_t OvPackLevelsAndFrames(uint32_t uiLevels, uint32_t uiFrames = 0, bool bSeparateFrames = false,
                               uint32_t uiTexelBytes = 4, bool bAlpha = false);

// Adds the texture's header, data block and animation record to the writer;
// answers the header's index.
uint32_t OvPackAddTexture(OvImageWriter& rWriter, const OvPackTexture& texture);

// The header and the data block alone (the animation record is not laid out).
OvPackHeader OvPackTextureHeader(const OvPackTexture& texture);
OvPackDataBlock OvPackTextureResource(const OvPackTexture& texture);

// Pixels of uncompressed levels, largest first, each level filled with the texel
// bytes the function gives for it.
std::vector<uint8_t> OvPackSolidLevels(uint32_t uiWidth, uint32_t uiHeight, uint32_t uiLevels,
                                       const std::vector<std::vector<uint8_t>>& texelPerLevel);
// One level of a two-colour checker of uiCell-texel squares.
std::vector<uint8_t> OvPackChecker(uint32_t uiWidth, uint32_t uiHeight, uint32_t uiCell,
                                   const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// Solid S3TC blocks: a 565 colour (colour 0 = colour 1, every index 0); DXT3 with
// a 4-bit alpha, DXT5 with an 8-bit alpha (alpha 0 = alpha 1).
std::vector<uint8_t> OvPackDxt1Block(uint16_t uiColour565);
std::vector<uint8_t> OvPackDxt3Block(uint16_t uiColour565, uint8_t uiAlpha4);
std::vector<uint8_t> OvPackDxt5Block(uint16_t uiColour565, uint8_t uiAlpha);
// Levels of whole blocks as the loader steps through them (sizes kept at 4 or
// more), each level filled with its block.
std::vector<uint8_t> OvPackCompressedLevels(uint32_t uiWidth, uint32_t uiHeight,
                                            const std::vector<std::vector<uint8_t>>& blockPerLevel);
