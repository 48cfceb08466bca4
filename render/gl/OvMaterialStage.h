#pragma once
// OvMaterialStage and OvMaterialStageArray: the texture stages of a material,
// stage 0 first. A stage holds its flags (bits 0-6 blend operation, 8-11 UV
// generation kind, 12-15 UV set), a word that is zero in a material, the texture
// definition it samples (one counted reference) and a fourth word that is only
// copied. The array follows the engine's growable-array rule (capacity grows by
// the grow step, which then becomes half the new capacity plus one).
//
// Ownership: the material that holds the array owns the stage records and the
// texture references; the array itself never takes or drops references (the
// material's stage operations do). Thread: main thread. Errors: none; index
// access asserts.
#include <cstdint>

#include "render/gl/OvDefMaterialHeaderRecord.h"

class OvDefTextureNode;

struct OvMaterialStage
{
    uint32_t m_uiFlags = 0;
    uint32_t m_uiWord1 = 0;
    OvDefTextureNode* m_pTexture = nullptr;   // counted by the material
    uint32_t m_uiWord3 = 0;

    uint32_t GetOperation() const { return m_uiFlags & 0x7Fu; }
    void SetOperation(uint32_t uiOp) { m_uiFlags = (m_uiFlags & ~0x7Fu) | (uiOp & 0x7Fu); }
};

class OvMaterialStageArray
{
public:
    OvMaterialStageArray() = default;
    ~OvMaterialStageArray() { Free(); }
    OvMaterialStageArray(const OvMaterialStageArray&) = delete;
    OvMaterialStageArray& operator=(const OvMaterialStageArray&) = delete;

    uint32_t GetCount() const { return m_uiCount; }
    uint32_t GetCapacity() const { return m_uiCapacity; }
    uint16_t GetGrowStep() const { return m_uiGrowStep; }
    OvMaterialStage& operator[](uint32_t i);
    const OvMaterialStage& operator[](uint32_t i) const;

    // Appends a record with flags 0, word 1 zero, no texture and word 3 zero,
    // growing by the rule; answers its index.
    uint32_t Append();
    // Reallocates to exactly uiCapacity records (not below the count); records
    // move with their texture pointers.
    void Reserve(uint32_t uiCapacity);
    // The count drops to 0; the storage stays.
    void SetCountZero() { m_uiCount = 0; }
    // Storage freed, count and capacity 0, grow step 1 (the texture references
    // must have been dropped by the owner).
    void Free();

    // --- Fields: read freely, change through the operations above ------------------------
    uint32_t m_uiCount = 0;
    uint32_t m_uiCapacity = 0;
    uint16_t m_uiGrowStep = 1;
    uint16_t m_uiArrayFlags = 0;            // bit 1: the storage is not owned
    OvMaterialStage* m_pItems = nullptr;
};
