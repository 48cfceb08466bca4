#pragma once
// OvDefMaterialHeader: the material chunk header ('OVDH', 256 bytes) of
// definition images. CreateDefNode builds the material: state words, colours,
// specular values and vectors from the chunk (with the stencil and definition
// index corrections), stages whose textures are resolved by chunk-header index
// against the image being loaded, baked-lighting textures at low graphics
// quality, the first texture's alpha, and the parallax vector.
//
// Ownership: an ordinary header made by the loader from the stored record; it
// owns a copy of the stage entries. The material it builds is listed by the
// material manager and counted by the image root. Thread: main thread
// (CreateDefNode); the record check runs on the loader thread.
// Errors: stage entries that do not lie inside the image refuse the image. A
// texture index that names no texture of the image gives an empty stage and a
// message naming the material; stage entries past the eighth are dropped with a
// message.
#include <cstdint>
#include <string>
#include <vector>

#include "core/OvChunkHeaderBase.h"
#include "render/gl/OvDefMaterialHeaderRecord.h"

class OvDefTextureNode;

class OvDefMaterialHeader : public OvChunkHeaderBase
{
public:
    static OV_RTTI s_Rtti;
    OvDefMaterialHeader();
    OvDefMaterialHeader* CreateNew() override { return new OvDefMaterialHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // OvDefMaterialHeader::CreateNode.
    OvDefNode* CreateDefNode() override;

    // The stored material part and up to eight stage entries.
    void ReadStoredFields(const OvDefMaterialHeaderRecord& record, const OvMaterialStageRecord* pEntries,
                          uint32_t uiEntryCount);

    // The baked-lighting texture name for a texture name ("%s_BakedNDotL.Tga" of the
    // name without its extension), or an empty text when the name has no
    // "Solbake_" or already names a baked texture (both without regard to case).
    static std::string BakedLightingName(const char* pcTextureName);

    OvDefMaterialHeaderRecord m_Record{};           // the base part is not used
    std::vector<OvMaterialStageRecord> m_StageEntries;
    uint32_t m_uiStoredStageCount = 0;              // as stored (may exceed the entries kept)

private:
    OvDefTextureNode* ResolveStageTexture(int32_t iIndex, const char* pcMaterial) const;
};
