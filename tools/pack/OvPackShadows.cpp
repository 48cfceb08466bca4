#include "tools/pack/OvPackShadows.h"

#include "tools/pack/OvPackWorldHeaders.h"

OvDefShadowHeaderRecord OvPackDefaultShadowRecord()
{
    OvDefShadowHeaderRecord record{};
    record.m_Base.m_uiObjectSize = OV_DEF_SHADOW_HEADER_STORED_SIZE;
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
    return record;
}

OvPackHeader OvPackShadowHeader(const std::string& name, const OvDefShadowHeaderRecord& record, int32_t iDataBlock)
{
    OvPackHeader header = OvPackRecordHeaderWithFlags(OvMakeClassId("OSHH"), OvMakeClassId("OSHD"), name, record);
    header.m_iDataBlock = iDataBlock;
    return header;
}
