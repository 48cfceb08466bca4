#pragma once
// OvResTextureBase: the platform-independent texture resource: size, format word,
// level and frame word, pixel data and the identity key by which equal loaded
// textures are shared. It is the associated node of a texture definition
// (OvDefTextureNode). The OpenGL class OvResTexture makes the textures; this base
// only declares the operations it fills in.
//
// Ownership: reference counted; the definition that holds it keeps the counted
// reference (and the resource an uncounted link back). The pixel data belongs to
// the loaded image (data block) or to the creator and is never freed here.
// Thread: main thread. Errors: none reported here.
#include <cstdint>

#include "core/OvResNode.h"
#include "core/OvVector4.h"
#include "render/gl/OvResTextureRecord.h"

class OvResTextureBase : public OvResNode
{
public:
    // "OvResTextureBase", 'OVRT', abstract: no factory.
    static OV_RTTI s_Rtti;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvResTextureBase* CreateNew() override { return nullptr; }

    // Accepts the texture whatever its size; sizes that are not powers of two are
    // used as they stand. Answers 1.
    int OnLoaded() override;

    // --- Operations the platform class fills in -------------------------------------
    // A 12-byte record of zeros in this back-end.
    virtual void QueryResourceRecord(uint8_t (&rRecord)[12]) const;
    virtual void ResourceHook() {}
    // Render targets make their textures now; nothing for other textures.
    virtual void EnsureRenderTarget() = 0;
    // Uploads the image (face or frame uiIndex); answers 1.
    virtual int Upload(const void* pData, uint32_t uiDataSize, uint32_t uiRowPitch, uint32_t uiIndex) = 0;
    // Answers 1 when the resource can be bound.
    virtual int IsResourceReady() = 0;

    // What blits add to quad coordinates to sample texel centres: zero here.
    virtual OvVector4 GetTexelOffset() const { return OvVector4(0.0f, 0.0f, 0.0f, 0.0f); }

    // --- Field views ------------------------------------------------------------------
    uint32_t GetFormatId() const { return m_uiFormat & OV_TF_ID_MASK; }
    uint32_t GetFrameCount() const { return m_uiLevelsAndFrames & OV_TLF_FRAME_MASK; }
    bool HasSeparateFrames() const { return (m_uiLevelsAndFrames & OV_TLF_SEPARATE_FRAMES) != 0; }
    uint32_t GetLevelCount() const { return (m_uiLevelsAndFrames & OV_TLF_LEVEL_MASK) >> OV_TLF_LEVEL_SHIFT; }
    void SetLevelCount(uint32_t uiLevels)
    {
        m_uiLevelsAndFrames =
            (m_uiLevelsAndFrames & ~OV_TLF_LEVEL_MASK) | ((uiLevels & 0xFu) << OV_TLF_LEVEL_SHIFT);
    }
    uint32_t GetTexelBytesField() const
    {
        return (m_uiLevelsAndFrames & OV_TLF_TEXEL_BYTES_MASK) >> OV_TLF_TEXEL_BYTES_SHIFT;
    }

    // Fills the fields from the stored record (the data slot was checked and
    // relocated by the image reader; pData is where it points, or null).
    void ReadStoredFields(const OvResTextureRecord& record, const uint8_t* pData, bool bDataInBlock);

    // --- Fields, in the order of the stored record -------------------------------------
    uint32_t m_uiLevelsAndFrames = 0;
    uint16_t m_uiWidth = 0;              // texels
    uint16_t m_uiHeight = 0;
    uint32_t m_uiFormat = 0;
    uint32_t m_uiDataSize = 0;           // bytes of pixel data, all levels, faces and frames
    uint32_t m_uiIdentityKey = 0;
    const uint8_t* m_pData = nullptr;    // not owned
    // True when the pixel data lies in a loaded image (its size was checked
    // against the block); data given at run time is the creator's to size.
    bool m_bDataFromImage = false;
};
