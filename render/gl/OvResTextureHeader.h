#pragma once
// OvResTextureHeader: the texture chunk header ('OVTH') of definition images. It
// builds the texture definition (always of the render-target class, which
// behaves as a plain texture until it is drawn into) with the header's mip-map
// bias, sampler flags, border colour and animation record; the loader then
// attaches the resource from the chunk's data block.
//
// Ownership: an ordinary header made by the loader from the stored record; it
// owns a copy of the animation record. Thread: main thread (CreateDefNode).
// Errors: an animation slot that does not hold 48 bytes inside the image refuses
// the image (the reader's check).
#include <cstdint>

#include "core/OvChunkHeaderBase.h"
#include "core/OvRGBA.h"
#include "render/gl/OvResTextureRecord.h"

class OvResTextureHeader : public OvChunkHeaderBase
{
public:
    static OV_RTTI s_Rtti;
    OvResTextureHeader();
    OvResTextureHeader* CreateNew() override { return new OvResTextureHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvDefNode* CreateDefNode() override;
    void ReadStoredFields(const OvResTextureHeaderRecord& record);

    float m_fMipMapBias = 0.0f;
    uint32_t m_uiSamplerFlags = OV_SAMPLER_DEFAULT;
    OvRGBA m_BorderColour;
    bool m_bHasAnimation = false;
    OvTextureAnimationRecord m_Animation{};
};
