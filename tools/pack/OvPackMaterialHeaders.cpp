/*
 * Turns a material description into a stored record and a chunk header, and queues its stage
 * entries for the image block. The record's bytes past the common base travel in the header, while
 * the entries wait in the writer's customise hook. A shared label ties the header's stage pointer
 * to them.
 */
#include "tools/pack/OvPackMaterialHeaders.h"

#include <cstring>

#include "tools/pack/OvPackWorldHeaders.h"

OvDefMaterialHeaderRecord OvPackMaterialRecord(const OvPackMaterial& material)
{
    OvDefMaterialHeaderRecord record;
    // Clears reserved words and padding too, since the record is later taken over as raw bytes.
    std::memset(&record, 0, sizeof(record));
    record.m_uiShaderCodeState = material.m_uiShaderCodeState;
    record.m_uiState = material.m_uiState;
    record.m_uiState1 = material.m_uiState1;
    record.m_fReserved116 = 1.0f;
    record.m_uiSpecularPower = material.m_uiSpecularPower;
    record.m_uiSpecularMul = material.m_uiSpecularMul;
    std::memcpy(record.m_afColourMul, material.m_afColourMul, sizeof(record.m_afColourMul));
    std::memcpy(record.m_afColourAdd, material.m_afColourAdd, sizeof(record.m_afColourAdd));
    record.m_fChunkValue = material.m_fChunkValue;
    record.m_fParallaxScale = material.m_fParallaxScale;
    record.m_fParallaxStepMul = material.m_fParallaxStepMul;
    // The count can be made to disagree with the entries, the capacity cannot: two stages with a
    // set count of 5 store 5 and 2.
    record.m_uiStageCount = material.m_bSetStageCount ? material.m_uiStageCount : uint32_t(material.m_Stages.size());
    record.m_uiStageCapacity = uint32_t(material.m_Stages.size());
    record.m_uiStageGrowStep = 1;
    record.m_uiParticleWord = material.m_uiParticleWord;
    record.m_uiChunkWord = material.m_uiChunkWord;
    std::memcpy(record.m_afVsEffectAttribute, material.m_afVsEffectAttribute, sizeof(record.m_afVsEffectAttribute));
    std::memcpy(record.m_afPsEffectAttribute, material.m_afPsEffectAttribute, sizeof(record.m_afPsEffectAttribute));
    std::memcpy(record.m_afLightingVector, material.m_afLightingVector, sizeof(record.m_afLightingVector));
    return record;
}

uint32_t OvPackAddMaterial(OvImageWriter& rWriter, const OvPackMaterial& material)
{
    OvPackHeader header;
    header.m_cClassId = OvMakeClassId("OVDH");
    header.m_cDefClassId = OvMakeClassId("OVDN");
    header.m_Name = material.m_Name;
    header.m_bHasTag = material.m_bHasTag;
    header.m_Tag = material.m_Tag;
    header.m_uiBaseFlags = material.m_uiBaseFlags;
    header.m_uiExtFlags = material.m_uiExtFlags;
    header.m_Attributes = material.m_Attributes;
    header.m_Extra = OvPackRecordTail(OvPackMaterialRecord(material));
    // Read before the header is added, so it is the new header's own index and keeps labels apart
    // even for materials of equal name.
    const uint32_t uiIndex = uint32_t(rWriter.m_Headers.size());
    if (!material.m_Stages.empty() && !material.m_bNullStages)
    {
        std::vector<OvMaterialStageRecord> entries;
        for (const OvPackMaterialStage& stage : material.m_Stages)
            entries.push_back(OvMaterialStageRecord{stage.m_uiFlags, 0, stage.m_iTexture, 0});
        const std::string label = "matstages:" + std::to_string(uiIndex);
        header.m_ExtraPointers.emplace_back(uint32_t(offsetof(OvDefMaterialHeaderRecord, m_pStages)), label);
        // Hooks are chained: the earlier one runs first, so entries land in the order the
        // materials were added. Replacing the hook later without calling the old one would lose
        // them. The captures are copies because the hook runs after this function has returned.
        auto previous = rWriter.m_Customise;
        rWriter.m_Customise = [previous, entries, label](OvPackBlock& rBlock) {
            if (previous)
                previous(rBlock);
            rBlock.Append(entries.data(), uint32_t(entries.size() * sizeof(OvMaterialStageRecord)), 8, label);
        };
    }
    return rWriter.AddHeader(header);
}
