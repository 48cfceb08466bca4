/*
 * Fills the record that three kinds of placed chunk share, then wraps it in a writer header. The
 * three header functions differ in their class id pair alone, so one record can serve for a
 * locator, an instance or a marker.
 */
#include "tools/pack/OvPackLocators.h"

#include "tools/pack/OvPackWorldHeaders.h"

OvDefPlacedHeaderRecord OvPackDefaultPlacedHeaderRecord()
{
    OvDefPlacedHeaderRecord record{};
    record.m_Base.m_uiObjectSize = OV_DEF_PLACED_HEADER_STORED_SIZE;
    record.m_Base.m_iParentIndex = -1;
    record.m_Base.m_uiMask = 1023;
    record.m_Base.m_uiBaseFlags = 0x40080381u;
    record.m_Base.m_uiExtFlags = 0x1Fu;
    record.m_iAnimatorChannel = -1;
    // Steps of five hit elements 0, 5, 10 and 15, the diagonal of the 4x4 matrix.
    for (int i = 0; i < 4; ++i)
        record.m_afLocalMatrix[i * 5] = 1.0f;
    return record;
}

OvDefPlacedHeaderRecord OvPackPlacedHeaderRecordAt(float fX, float fY, float fZ)
{
    OvDefPlacedHeaderRecord record = OvPackDefaultPlacedHeaderRecord();
    // The translation fills elements 12 to 14, next to the 1.0 that the default left at 15.
    record.m_afLocalMatrix[12] = fX;
    record.m_afLocalMatrix[13] = fY;
    record.m_afLocalMatrix[14] = fZ;
    return record;
}

OvPackHeader OvPackLocatorHeader(const std::string& name, const OvDefPlacedHeaderRecord& record)
{
    return OvPackRecordHeaderWithFlags(OvMakeClassId("OODH"), OvMakeClassId("OODN"), name, record);
}

OvPackHeader OvPackInstanceHeader(const std::string& name, const OvDefPlacedHeaderRecord& record)
{
    return OvPackRecordHeaderWithFlags(OvMakeClassId("OIDH"), OvMakeClassId("OIDN"), name, record);
}

OvPackHeader OvPackPvsMarkerHeader(const std::string& name, const OvDefPlacedHeaderRecord& record)
{
    return OvPackRecordHeaderWithFlags(OvMakeClassId("OPVH"), OvMakeClassId("OPVN"), name, record);
}
