/*
 * Turns a stored texture chunk header into a texture definition in two steps. The record function,
 * registered during static initialisation, checks the stored bytes and copies them into a header
 * object; CreateDefNode later hands those values to a new definition. Both checks come before the
 * first write, so a refused record leaves the object as it was.
 */
#include "render/gl/OvResTextureHeader.h"

#include <cstring>

#include "core/OV_RTTI.h"
#include "runtime/OvDefImage.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvTextureManager.h"

OV_RTTI OvResTextureHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvResTextureHeader", &OvChunkHeaderBase::s_Rtti,
                                   OvMakeClassId("OVTH"), 0, OV_TEXTURE_HEADER_STORED_SIZE,
                                   &OvTextureManager::s_pInstance, &OvNewObject<OvResTextureHeader>);

namespace
{
bool ReadTextureHeaderRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                             OvImageCheck& rCheck)
{
    OvResTextureHeaderRecord record{};
    if (!block.ReadRecord(uiOffset, record))
        return rCheck.Fail("texture header at %u runs past its block", uiOffset);
    uint32_t uiTarget = 0;
    bool bNull = false;
    // The check takes the offset of the pointer slot, not of its target: a header at 200 has its
    // slot at 200 + 116 = 316.
    if (!block.ResolveRange(uiOffset + uint32_t(offsetof(OvResTextureHeaderRecord, m_pAnimation)),
                            sizeof(OvTextureAnimationRecord), &uiTarget, &bNull))
        return rCheck.Fail("texture header at %u: its animation record does not lie inside the block", uiOffset);
    if (auto* pHeader = dynamic_cast<OvResTextureHeader*>(pObject))
    {
        pHeader->ReadStoredFields(record);
        pHeader->m_bHasAnimation = !bNull;
        // ResolveRange has already accepted the whole record at this target, so the result of the
        // read is not tested.
        if (!bNull)
            block.ReadRecord(uiTarget, pHeader->m_Animation);
    }
    return true;
}

// The comma expression runs the registration for its effect and then yields true.
const bool g_bTextureHeaderRegistered =
    (OvRegisterImageRecordFunction(&OvResTextureHeader::s_Rtti, &ReadTextureHeaderRecord), true);
}  // namespace

OvResTextureHeader::OvResTextureHeader()
{
    m_cClassId = s_Rtti.GetClassId();
    m_cDefClassId = OvMakeClassId("OVDT");
    // This is the 124 bytes of the stored record, not the size of this C++ class.
    m_uiObjectSize = OV_TEXTURE_HEADER_STORED_SIZE;
}

void OvResTextureHeader::ReadStoredFields(const OvResTextureHeaderRecord& record)
{
    m_fMipMapBias = record.m_fMipMapBias;
    m_uiSamplerFlags = record.m_uiSamplerFlags;
    // Stored as the colour's bytes: blue, green, red, alpha.
    const uint32_t uiWord = record.m_uiBorderColour;
    // For example 0x80FF4020 gives red 0xFF, green 0x40, blue 0x20 and alpha 0x80.
    m_BorderColour = OvRGBA(uint8_t(uiWord >> 16), uint8_t(uiWord >> 8), uint8_t(uiWord), uint8_t(uiWord >> 24));
}

OvDefNode* OvResTextureHeader::CreateDefNode()
{
    // Every loaded texture can become a target; until then it is a plain texture.
    auto* pDef = new OvDefRenderTargetTextureNode;
    pDef->CreateRuntimeData();
    NameListAndBind(pDef, OvTextureManager::Get());
    pDef->m_fMipMapBias = m_fMipMapBias;
    pDef->m_uiSamplerFlags = m_uiSamplerFlags;
    pDef->m_BorderColour = m_BorderColour;
    if (m_bHasAnimation)
        pDef->MakeAnimation() = m_Animation;
    return pDef;
}
