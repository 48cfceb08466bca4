#include "tools/pack/OvPackProjectors.h"

#include <cstring>

#include "tools/pack/OvPackWorldHeaders.h"

OvDefProjectorHeaderRecord OvPackDefaultProjectorRecord()
{
    OvDefProjectorHeaderRecord record{};
    record.m_Base.m_uiObjectSize = OV_DEF_PROJECTOR_HEADER_STORED_SIZE;
    record.m_Base.m_iParentIndex = -1;
    record.m_Base.m_uiMask = 1023;
    record.m_Base.m_uiBaseFlags = 0x40080381u;
    record.m_Base.m_uiExtFlags = 0x1Fu;
    record.m_iAnimatorChannel = -1;
    for (int i = 0; i < 4; ++i)
    {
        record.m_afLocalMatrix[i * 5] = 1.0f;
        record.m_afLodDistances[i] = -1.0f;
    }
    record.m_fHorizFov = 90.0f;
    record.m_fVertFov = 90.0f;
    record.m_fNear = 0.01f;
    record.m_fFar = 1000.0f;
    record.m_iLodIndex = -1;
    record.m_fFogNear = -1.0f;
    record.m_fFogFar = -1.0f;
    const float fUnused = 1.7014117e37f;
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
