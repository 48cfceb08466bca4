#pragma once
// OvDefMaterialHeaderRecord: the stored forms of a material in definition images:
// the material chunk header ('OVDH', 256 bytes) and its 16-byte stage entries,
// whose texture word is the index of the texture's chunk header in the same image
// (-1: no texture). Plain standard-layout records, read and checked as bytes and
// never cast to objects; OvDefMaterialHeader is made from them. Header-only, so
// the image writer can lay them out.
// Thread: any (plain data). Errors: none; the reader checks the stage array.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/OvChunkHeaderRecord.h"
#include "core/OvNodeBaseRecord.h"

// One stage entry (the stored form of a material stage).
struct OvMaterialStageRecord
{
    uint32_t m_uiFlags;        // bits 0-6 blend operation, 8-11 UV generation kind, 12-15 UV set
    uint32_t m_uiReserved4;    // not read
    int32_t m_iTexture;        // chunk-header index of the texture, -1 for none
    uint32_t m_uiReserved12;   // not read
};
static_assert(std::is_standard_layout_v<OvMaterialStageRecord>);
static_assert(std::is_trivially_copyable_v<OvMaterialStageRecord>);
static_assert(sizeof(OvMaterialStageRecord) == 16);
static_assert(offsetof(OvMaterialStageRecord, m_iTexture) == 8);

// The material chunk header.
struct OvDefMaterialHeaderRecord
{
    OvChunkHeaderRecord m_Base;
    uint32_t m_uiShaderCodeState;      // key word 0
    uint32_t m_uiState;                // render state word A
    uint32_t m_uiState1;               // render state word B
    float m_fReserved116;              // not read (1.0 in a new header)
    uint16_t m_uiSpecularPower;
    uint16_t m_uiSpecularMul;          // unsigned fixed point, 12 fraction bits
    float m_afColourMul[4];
    float m_afColourAdd[4];
    float m_fChunkValue;
    float m_fParallaxScale;
    float m_fParallaxStepMul;
    uint32_t m_uiStageCount;
    uint32_t m_uiStageCapacity;        // not read
    uint16_t m_uiStageGrowStep;        // not read
    uint8_t m_uiStageArrayFlags;       // bit 1: the header does not own its entries
    uint8_t m_aucReserved179[5];
    OvStoredPointer m_pStages;         // m_uiStageCount entries of 16 bytes
    uint32_t m_uiParticleWord;         // bits 0-3 ParticleType
    uint32_t m_uiChunkWord;
    uint32_t m_auiReserved200[2];
    float m_afVsEffectAttribute[4];
    float m_afPsEffectAttribute[4];
    float m_afLightingVector[4];
};
static_assert(std::is_standard_layout_v<OvDefMaterialHeaderRecord>);
static_assert(std::is_trivially_copyable_v<OvDefMaterialHeaderRecord>);
static_assert(sizeof(OvDefMaterialHeaderRecord) == 256);
static_assert(offsetof(OvDefMaterialHeaderRecord, m_uiShaderCodeState) == 104);
static_assert(offsetof(OvDefMaterialHeaderRecord, m_uiState) == 108);
static_assert(offsetof(OvDefMaterialHeaderRecord, m_uiState1) == 112);
static_assert(offsetof(OvDefMaterialHeaderRecord, m_fReserved116) == 116);
static_assert(offsetof(OvDefMaterialHeaderRecord, m_uiSpecularPower) == 120);
static_assert(offsetof(OvDefMaterialHeaderRecord, m_uiSpecularMul) == 122);
static_assert(offsetof(OvDefMaterialHeaderRecord, m_afColourMul) == 124);
static_assert(offsetof(OvDefMaterialHeaderRecord, m_afColourAdd) == 140);
static_assert(offsetof(OvDefMaterialHeaderRecord, m_fChunkValue) == 156);
static_assert(offsetof(OvDefMaterialHeaderRecord, m_fParallaxScale) == 160);
static_assert(offsetof(OvDefMaterialHeaderRecord, m_fParallaxStepMul) == 164);
static_assert(offsetof(OvDefMaterialHeaderRecord, m_uiStageCount) == 168);
static_assert(offsetof(OvDefMaterialHeaderRecord, m_uiStageCapacity) == 172);
static_assert(offsetof(OvDefMaterialHeaderRecord, m_uiStageGrowStep) == 176);
static_assert(offsetof(OvDefMaterialHeaderRecord, m_uiStageArrayFlags) == 178);
static_assert(offsetof(OvDefMaterialHeaderRecord, m_pStages) == 184);
static_assert(offsetof(OvDefMaterialHeaderRecord, m_uiParticleWord) == 192);
static_assert(offsetof(OvDefMaterialHeaderRecord, m_uiChunkWord) == 196);
static_assert(offsetof(OvDefMaterialHeaderRecord, m_afVsEffectAttribute) == 208);
static_assert(offsetof(OvDefMaterialHeaderRecord, m_afPsEffectAttribute) == 224);
static_assert(offsetof(OvDefMaterialHeaderRecord, m_afLightingVector) == 240);

inline constexpr uint32_t OV_MATERIAL_HEADER_STORED_SIZE = sizeof(OvDefMaterialHeaderRecord);
// Stage entries a material keeps; the key has room for eight.
inline constexpr uint32_t OV_MATERIAL_MAX_STAGES = 8;

// Defaults of a material's render state words and key word 0.
inline constexpr uint32_t OV_MATERIAL_DEFAULT_STATE = 0x849C65u;
inline constexpr uint32_t OV_MATERIAL_DEFAULT_STATE1 = 0x1Cu;
inline constexpr uint32_t OV_MATERIAL_DEFAULT_SHADER_CODE = 0x106u;
inline constexpr uint32_t OV_MATERIAL_DEFAULT_PARTICLE_WORD = 0x0280F000u;
