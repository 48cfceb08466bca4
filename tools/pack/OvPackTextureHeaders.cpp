/*
 * Turns an OvPackTexture into a chunk header and a resource data block, and generates pixel bytes
 * to fill one. OvPackAddTexture is the full path: it builds both parts, links the header to the
 * block by index and chains the animation record onto the writer's m_Customise. A label joins each
 * pointer field to the bytes appended under it. The pixel makers share no state; the caller sets
 * size, format and level word to match their output.
 */
#include "tools/pack/OvPackTextureHeaders.h"

#include <algorithm>
#include <cstring>

#include "tools/pack/OvPackWorldHeaders.h"

// Each number is masked to its field, so a value too large loses its high bits instead of spilling
// into its neighbour: 17 levels are stored as 1.
uint32_t OvPackLevelsAndFrames(uint32_t uiLevels, uint32_t uiFrames, bool bSeparateFrames, uint32_t uiTexelBytes,
                               bool bAlpha)
{
    return (uiFrames & OV_TLF_FRAME_MASK) | (bSeparateFrames ? OV_TLF_SEPARATE_FRAMES : 0u) |
           (bAlpha ? OV_TLF_ALPHA : 0u) | ((uiLevels & 0xFu) << OV_TLF_LEVEL_SHIFT) |
           ((uiTexelBytes & 0x7u) << OV_TLF_TEXEL_BYTES_SHIFT);
}

OvPackHeader OvPackTextureHeader(const OvPackTexture& texture)
{
    OvResTextureHeaderRecord record{};
    record.m_fMipMapBias = texture.m_fMipMapBias;
    record.m_uiSamplerFlags = texture.m_uiSamplerFlags;
    record.m_uiBorderColour = texture.m_uiBorderColour;
    OvPackHeader header;
    header.m_cClassId = OvMakeClassId("OVTH");
    header.m_cDefClassId = OvMakeClassId("OVDT");
    header.m_Name = texture.m_Name;
    // The tail leaves out the base, so class and name are set on the header itself.
    header.m_Extra = OvPackRecordTail(record);
    return header;
}

OvPackDataBlock OvPackTextureResource(const OvPackTexture& texture)
{
    OvResTextureRecord record{};
    record.m_uiLevelsAndFrames = texture.m_uiLevelsAndFrames;
    record.m_uiWidth = texture.m_uiWidth;
    record.m_uiHeight = texture.m_uiHeight;
    record.m_uiFormat = texture.m_uiFormat;
    record.m_uiDataSize = texture.m_bSetDataSize ? texture.m_uiDataSize : uint32_t(texture.m_Pixels.size());
    record.m_uiIdentityKey = texture.m_uiIdentityKey;
    OvPackDataBlock block;
    block.m_cClassId = OvMakeClassId("OVTR");
    block.m_uiObjectSize = OV_RES_TEXTURE_STORED_SIZE;
    const auto* pBytes = reinterpret_cast<const uint8_t*>(&record);
    block.m_Fields.assign(pBytes + sizeof(OvNodeBaseRecord), pBytes + sizeof(record));
    if (!texture.m_Pixels.empty())
    {
        // The lambda outlives this call, so it holds its own copy of the pixels. Without pixels,
        // m_pData gets no pointer.
        const std::vector<uint8_t> pixels = texture.m_Pixels;
        block.m_Customise = [pixels](OvPackBlock& rBlock) {
            rBlock.Append(pixels.data(), uint32_t(pixels.size()), 16, "pixels");
            rBlock.SetPointer(offsetof(OvResTextureRecord, m_pData), "pixels");
        };
    }
    return block;
}

uint32_t OvPackAddTexture(OvImageWriter& rWriter, const OvPackTexture& texture)
{
    OvPackHeader header = OvPackTextureHeader(texture);
    header.m_iDataBlock = int32_t(rWriter.AddDataBlock(OvPackTextureResource(texture)));
    const uint32_t uiIndex = uint32_t(rWriter.m_Headers.size());
    if (texture.m_bHasAnimation)
    {
        const std::string label = "texanim:" + std::to_string(uiIndex);
        header.m_ExtraPointers.emplace_back(uint32_t(offsetof(OvResTextureHeaderRecord, m_pAnimation)), label);
        const OvTextureAnimationRecord animation = texture.m_Animation;
        // The writer has one m_Customise, so the earlier one is kept and run first. Assigning it
        // later without the same chaining would drop these animation records.
        auto previous = rWriter.m_Customise;
        rWriter.m_Customise = [previous, animation, label](OvPackBlock& rBlock) {
            if (previous)
                previous(rBlock);
            rBlock.Append(&animation, sizeof(animation), 8, label);
        };
    }
    return rWriter.AddHeader(header);
}

std::vector<uint8_t> OvPackSolidLevels(uint32_t uiWidth, uint32_t uiHeight, uint32_t uiLevels,
                                       const std::vector<std::vector<uint8_t>>& texelPerLevel)
{
    std::vector<uint8_t> pixels;
    uint32_t w = uiWidth;
    uint32_t h = uiHeight;
    for (uint32_t i = 0; i < uiLevels; ++i)
    {
        // Levels past the end of the list repeat its last texel, so the list needs at least one
        // entry.
        const std::vector<uint8_t>& texel = texelPerLevel[std::min<size_t>(i, texelPerLevel.size() - 1)];
        for (uint32_t t = 0; t < w * h; ++t)
            pixels.insert(pixels.end(), texel.begin(), texel.end());
        w = std::max<uint32_t>(w / 2, 1);
        h = std::max<uint32_t>(h / 2, 1);
    }
    return pixels;
}

std::vector<uint8_t> OvPackChecker(uint32_t uiWidth, uint32_t uiHeight, uint32_t uiCell,
                                   const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    std::vector<uint8_t> pixels;
    for (uint32_t y = 0; y < uiHeight; ++y)
    {
        for (uint32_t x = 0; x < uiWidth; ++x)
        {
            // Cell column plus cell row, odd for b: with uiCell 2, texel (2, 0) is b and (2, 2) is
            // a. uiCell must not be 0.
            const std::vector<uint8_t>& texel = ((x / uiCell + y / uiCell) % 2) ? b : a;
            pixels.insert(pixels.end(), texel.begin(), texel.end());
        }
    }
    return pixels;
}

std::vector<uint8_t> OvPackDxt1Block(uint16_t uiColour565)
{
    std::vector<uint8_t> block(8, 0);
    // Both colours are stored low byte first and the index bytes stay 0: 0xF800 gives 00 F8 00 F8,
    // then four zero bytes.
    block[0] = block[2] = uint8_t(uiColour565 & 0xFF);
    block[1] = block[3] = uint8_t(uiColour565 >> 8);
    return block;
}

std::vector<uint8_t> OvPackDxt3Block(uint16_t uiColour565, uint8_t uiAlpha4)
{
    // Two texels share a byte, so the nibble is doubled: alpha 0xA gives 0xAA.
    const uint8_t uiPair = uint8_t((uiAlpha4 & 0xF) | ((uiAlpha4 & 0xF) << 4));
    std::vector<uint8_t> block(8, uiPair);
    const std::vector<uint8_t> colour = OvPackDxt1Block(uiColour565);
    block.insert(block.end(), colour.begin(), colour.end());
    return block;
}

std::vector<uint8_t> OvPackDxt5Block(uint16_t uiColour565, uint8_t uiAlpha)
{
    std::vector<uint8_t> block(8, 0);
    // The six bytes left at 0 are the 3-bit indices, which all pick the first alpha.
    block[0] = block[1] = uiAlpha;
    const std::vector<uint8_t> colour = OvPackDxt1Block(uiColour565);
    block.insert(block.end(), colour.begin(), colour.end());
    return block;
}

std::vector<uint8_t> OvPackCompressedLevels(uint32_t uiWidth, uint32_t uiHeight,
                                            const std::vector<std::vector<uint8_t>>& blockPerLevel)
{
    std::vector<uint8_t> pixels;
    uint32_t w = uiWidth;
    uint32_t h = uiHeight;
    for (const std::vector<uint8_t>& block : blockPerLevel)
    {
        // Partial blocks round up and later levels stay at least 4 x 4, so the smallest still
        // takes a whole block: 16 x 8 over three levels gives 8, 2 and 1 blocks.
        const uint32_t uiBlocks = ((w + 3) / 4) * ((h + 3) / 4);
        for (uint32_t b = 0; b < uiBlocks; ++b)
            pixels.insert(pixels.end(), block.begin(), block.end());
        w = std::max<uint32_t>(w / 2, 4);
        h = std::max<uint32_t>(h / 2, 4);
    }
    return pixels;
}
