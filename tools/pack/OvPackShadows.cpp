/*
 * Makes a shadow record from the shared projection defaults and wraps a record in a pack header
 * with its data block.
 */
#include "tools/pack/OvPackShadows.h"

#include "tools/pack/OvPackProjectors.h"
#include "tools/pack/OvPackWorldHeaders.h"

OvDefShadowHeaderRecord OvPackDefaultShadowRecord()
{
    // Empty braces leave no field indeterminate before the fill.
    OvDefShadowHeaderRecord record{};
    OvPackFillProjectionDefaults(record, OV_DEF_SHADOW_HEADER_STORED_SIZE);
    return record;
}

OvPackHeader OvPackShadowHeader(const std::string& name, const OvDefShadowHeaderRecord& record, int32_t iDataBlock)
{
    OvPackHeader header = OvPackRecordHeaderWithFlags(OvMakeClassId("OSHH"), OvMakeClassId("OSHD"), name, record);
    header.m_iDataBlock = iDataBlock;
    return header;
}
