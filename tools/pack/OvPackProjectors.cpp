/*
 * Builds the projector chunk in two steps: a default record that the caller can edit, then the
 * header that carries it and names the mesh's data block.
 */
#include "tools/pack/OvPackProjectors.h"

#include <cstring>

#include "tools/pack/OvPackWorldHeaders.h"

OvDefProjectorHeaderRecord OvPackDefaultProjectorRecord()
{
    OvDefProjectorHeaderRecord record{};
    OvPackFillProjectionDefaults(record, OV_DEF_PROJECTOR_HEADER_STORED_SIZE);
    record.m_fFogNear = -1.0f;
    record.m_fFogFar = -1.0f;
    const float fUnused = 1.7014117e37f;
    // Copies the float's bit pattern into the front of the field; the rest of the field stays as
    // the record began.
    std::memcpy(record.m_aNotRead256, &fUnused, sizeof(fUnused));
    record.m_Scatter.m_fRaylieghHeight = -1.0f;
    record.m_Scatter.m_fMieHeight = -1.0f;
    record.m_Scatter.m_fSunIntensity = -1.0f;
    record.m_Scatter.m_fDepthMultiplier = 1.0f;
    return record;
}

OvPackHeader OvPackProjectorHeader(const std::string& name, const OvDefProjectorHeaderRecord& record,
                                   int32_t iDataBlock)
{
    OvPackHeader header = OvPackRecordHeaderWithFlags(OvMakeClassId("OPDH"), OvMakeClassId("OPDN"), name, record);
    header.m_iDataBlock = iDataBlock;
    return header;
}
