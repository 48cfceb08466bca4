#pragma once
// Materials for the image writer: the material chunk header ('OVDH', 256 bytes)
// and its stage entries (16 bytes each, laid out in the image block behind the
// headers). A stage names its texture by the index of the texture's chunk header
// in the same image (OvPackAddTexture answers it), or -1 for none, so textures
// are added before the materials that use them. Reserved words are written as 0
// (the word at 116 as 1.0, as a new header holds it).
// Ownership: plain values. Thread: any. Errors: none.
#include <cstdint>
#include <string>
#include <vector>

#include "render/gl/OvDefMaterialHeaderRecord.h"
#include "tools/pack/OvImageWriter.h"

struct OvPackMaterialStage
{
    uint32_t m_uiFlags = 1;       // bits 0-6 blend operation, 8-11 UV generation kind, 12-15 UV set
    int32_t m_iTexture = -1;      // chunk-header index of the texture, -1 for none
};

struct OvPackMaterial
{
    std::string m_Name;
    bool m_bHasTag = false;
    std::string m_Tag;
    uint32_t m_uiBaseFlags = 0x40080381u;
    uint32_t m_uiExtFlags = 0x1Fu;
    std::vector<OvPackAttribute> m_Attributes;   // e.g. an animated "transparencyR"

    uint32_t m_uiShaderCodeState = OV_MATERIAL_DEFAULT_SHADER_CODE;   // key word 0
    uint32_t m_uiState = OV_MATERIAL_DEFAULT_STATE;
    uint32_t m_uiState1 = OV_MATERIAL_DEFAULT_STATE1;
    uint16_t m_uiSpecularPower = 64;
    uint16_t m_uiSpecularMul = 4096;             // 12 fraction bits: 4096 is 1.0
    float m_afColourMul[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_afColourAdd[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_fChunkValue = 1.0f;
    float m_fParallaxScale = 0.04f;
    float m_fParallaxStepMul = 0.02f;
    uint32_t m_uiParticleWord = OV_MATERIAL_DEFAULT_PARTICLE_WORD;   // offset 192
    uint32_t m_uiChunkWord = 0;                                       // offset 196
    float m_afVsEffectAttribute[4] = {};
    float m_afPsEffectAttribute[4] = {};
    float m_afLightingVector[4] = {};
    std::vector<OvPackMaterialStage> m_Stages;

    // Knobs for broken chunks.
    bool m_bSetStageCount = false;     // store m_uiStageCount instead of the entries' number
    uint32_t m_uiStageCount = 0;
    bool m_bNullStages = false;        // leave the stage pointer null whatever the count
};

// The stored record of a material (the base part zero; the writer lays it out
// from the header's own fields). The stage pointer is left null.
OvDefMaterialHeaderRecord OvPackMaterialRecord(const OvPackMaterial& material);

// Adds the material's header and its stage entries to the writer; answers the
// header's index.
uint32_t OvPackAddMaterial(OvImageWriter& rWriter, const OvPackMaterial& material);
