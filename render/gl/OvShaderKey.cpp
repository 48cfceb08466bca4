/*
 * Packs a material's stages and a mesh's stream counts into the bit fields of a shader key, and
 * sets the bits that depend on the graphics quality. Stage fields are OR-ed one by one into
 * cleared words, while neighbouring bits that belong to other writers are masked and kept. Keys
 * are compared word for word, so a stale field would name a different program.
 */
#include "render/gl/OvShaderKey.h"

#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvMaterialStage.h"
#include "render/gl/OvResTexture.h"

void ApplyShaderKeyQuality(OvShaderKey& rKey, uint32_t uiQuality)
{
    const bool bLow = uiQuality < OV_KEY_LOW_QUALITY_LEVELS;
    if (bLow)
        rKey.m_auiWords[0] |= OV_KEY_LOW_QUALITY;
    // This bit is cleared as well as set, so a reused key follows a rise in quality.
    rKey.m_auiWords[5] = bLow ? (rKey.m_auiWords[5] | OV_KEY_LOW_QUALITY_W5) : (rKey.m_auiWords[5] & ~OV_KEY_LOW_QUALITY_W5);
}

void BuildShaderKeyFromStages(OvShaderKey& rKey, const OvShaderKeyStreams& streams,
                              const OvMaterialStageArray& stages)
{
    uint32_t* w = rKey.m_auiWords;
    w[1] = w[2] = w[3] = w[4] = 0;
    w[6] &= 0xFFFF0000u;
    if (streams.m_uiTexCoordStreams != 0 && stages.GetCount() != 0)
    {
        // Eight stages fill the key; a ninth would wrap onto stage 0's bits.
        const uint32_t uiCount = stages.GetCount() < OV_MATERIAL_MAX_STAGES ? stages.GetCount() : OV_MATERIAL_MAX_STAGES;
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            const OvMaterialStage& stage = stages[i];
            const uint32_t uiOp = stage.GetOperation();
            // Both flags are cleared on each turn, so earlier stages leave no trace in them.
            w[0] = (w[0] & ~(OV_KEY_NORMAL_MAP_STAGE | OV_KEY_OP12_STAGE)) |
                   (uiOp == 13 ? OV_KEY_NORMAL_MAP_STAGE : 0u) | (uiOp == 12 ? OV_KEY_OP12_STAGE : 0u);
            // Eight bits per stage, four stages per word: operation 13 in stage 5 lands at bit 40
            // % 32 = 8 of word 2, as 0xD00.
            if (i < 4)
                w[1] |= uiOp << (8 * i);
            else
                w[2] |= uiOp << ((8 * i) % 32);
            const uint32_t uiUvSet = (stage.m_uiFlags >> 12) & 0xFu;
            const uint32_t uiStream = uiUvSet < 8 ? streams.m_aucUnitMap[uiUvSet] : 0u;
            w[4] |= (uiStream & 0xFu) << (4 * i);
            w[3] |= ((stage.m_uiFlags >> 8) & 0xFu) << (4 * i);
            if (stage.m_pTexture)
            {
                if (const OvResTexture* pResource = stage.m_pTexture->GetResource())
                {
                    // Two bits per stage: 0 without a texture resource, 3 for a cube map, 1
                    // otherwise. A cube map in stage 3 adds 0xC0.
                    const uint32_t v = (pResource->m_uiFormat & OV_TF_CUBE_MAP) ? 3u : 1u;
                    w[6] |= v << (2 * i);
                }
            }
        }
    }
    const uint32_t uiPositions = streams.m_uiPositionStreams;
    uint32_t uiWord7 = w[7] & 0xF0000000u;
    // Morph channels are taken off the position count: 3 streams with 2 channels give 1.
    uiWord7 |= ((uiPositions - (streams.m_uiMorphChannelCount & 0xFFu)) & 0xFu);
    uiWord7 |= (streams.m_uiNormalStreams & 0xFu) << 4;
    uiWord7 |= (streams.m_uiColourStreams & 0xFu) << 8;
    uiWord7 |= (streams.m_uiTexCoordStreams & 0xFu) << 12;
    if (uiPositions != 1)
        uiWord7 |= ((streams.m_uiEntryFlags >> 5) & 0xFu) << 16;
    uiWord7 |= (streams.m_uiSkinIndexStreams & 0xFu) << 20;
    uiWord7 |= (streams.m_uiSkinWeightStreams & 0xFu) << 24;
    w[7] = uiWord7;
}
