/*
 * Fills the shared texture fields from a stored record and gives the neutral answers of the
 * platform-independent part.
 */
#include "render/gl/OvResTextureBase.h"

#include <cstring>

#include "core/OV_RTTI.h"

OV_RTTI OvResTextureBase::s_Rtti(OV_CLASS_KIND_NODE, "OvResTextureBase", &OvNodeBase::s_Rtti, OV_DEFAULT_CLASS_ID, 0,
                                 OV_RES_TEXTURE_STORED_SIZE, nullptr, nullptr);

int OvResTextureBase::OnLoaded()
{
    return 1;
}

void OvResTextureBase::QueryResourceRecord(uint8_t (&rRecord)[12]) const
{
    // The parameter is a reference to an array, so sizeof gives 12 and not a pointer's size.
    std::memset(rRecord, 0, sizeof(rRecord));
}

void OvResTextureBase::ReadStoredFields(const OvResTextureRecord& record, const uint8_t* pData, bool bDataInBlock)
{
    m_uiLevelsAndFrames = record.m_uiLevelsAndFrames;
    m_uiWidth = record.m_uiWidth;
    m_uiHeight = record.m_uiHeight;
    m_uiFormat = record.m_uiFormat;
    m_uiDataSize = record.m_uiDataSize;
    m_uiIdentityKey = record.m_uiIdentityKey;
    // Only the address is kept, so the bytes must outlive their use through this resource.
    m_pData = pData;
    m_bDataFromImage = bDataInBlock;
}
