/*
 * Builds the chunk headers of lights and light templates. A light starts as a filled record,
 * either the plain default or one placed at a point, which the caller may change before
 * OvPackLightHeader wraps it. A template fills its own record and names its source by text.
 */
#include "tools/pack/OvPackLights.h"

#include <cstddef>

#include "core/OvDefTemplateHeaderRecord.h"
#include "tools/pack/OvPackWorldHeaders.h"

OvDefLightHeaderRecord OvPackDefaultLightRecord(uint32_t uiLightFlags)
{
    OvDefLightHeaderRecord record{};
    record.m_Base.m_uiObjectSize = OV_DEF_LIGHT_HEADER_STORED_SIZE;
    record.m_Base.m_iParentIndex = -1;
    record.m_Base.m_uiMask = 1023;
    record.m_Base.m_uiBaseFlags = 0x40080381u;
    record.m_Base.m_uiExtFlags = 0x1Fu;
    record.m_uiLightFlags = uiLightFlags;
    // Steps of 5 reach elements 0, 5, 10 and 15, the diagonal, so the matrix is the identity and
    // the light sits at the origin.
    for (int i = 0; i < 4; ++i)
    {
        record.m_afLocalMatrix[i * 5] = 1.0f;
        record.m_afColour[i] = 1.0f;
    }
    record.m_iAnimatorChannel = -1;
    record.m_fRadius = 1.0f;
    record.m_fInnerConeAngle = 45.0f;
    record.m_fOuterConeAngle = 90.0f;
    return record;
}

OvDefLightHeaderRecord OvPackLightRecordAt(uint32_t uiLightFlags, float fX, float fY, float fZ)
{
    OvDefLightHeaderRecord record = OvPackDefaultLightRecord(uiLightFlags);
    record.m_afLocalMatrix[12] = fX;
    record.m_afLocalMatrix[13] = fY;
    record.m_afLocalMatrix[14] = fZ;
    return record;
}

OvPackHeader OvPackLightHeader(const std::string& name, const OvDefLightHeaderRecord& record)
{
    return OvPackRecordHeaderWithFlags(OvMakeClassId("OLDH"), OvMakeClassId("ODLN"), name, record);
}

OvPackHeader OvPackLightTemplateHeader(const std::string& name, OvClassId cManagerTypeId, const std::string& source)
{
    OvPackHeader header;
    header.m_cClassId = OvMakeClassId("OLLH");
    header.m_cDefClassId = OvMakeClassId("OLLD");
    header.m_Name = name;
    OvDefTemplateHeaderRecord record{};
    record.m_uiTemplateManagerTypeId = cManagerTypeId;
    const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(&record);
    // Only the bytes after the common chunk header go into m_Extra, yet the text's offset below
    // counts from the start of the whole record.
    header.m_Extra.assign(pBytes + sizeof(OvChunkHeaderRecord), pBytes + sizeof(record));
    header.m_ExtraTexts.emplace_back(uint32_t(offsetof(OvDefTemplateHeaderRecord, m_pcTemplateNodeName)), source);
    return header;
}
