/*
 * Default behaviour for attribute data types: values are written as hexadecimal bytes, parsing
 * does nothing, Compare answers 0 and Clamp answers 1.
 */
#include "core/OvDataTypeBase.h"

#include "core/OvAttribute.h"
#include "core/OvFile.h"

OvDataTypeBase::~OvDataTypeBase() = default;

void OvDataTypeBase::WriteText(OvFile* pFile, const OvAttribute& attr) const
{
    if (!pFile || !attr.m_pValue)
        return;
    const uint8_t* pBytes = static_cast<const uint8_t*>(attr.m_pValue);
    // The count is used as a number of bytes; 0x0A and 0xFF come out as "0a ff " with a trailing
    // space.
    for (int32_t i = 0; i < attr.m_iCount; ++i)
        pFile->Printf("%02x ", unsigned(pBytes[i]));
}

void OvDataTypeBase::ParseText(const OvAttribute&, const OvAttribute&, void*, void*) const
{
}

int OvDataTypeBase::Compare(const OvAttribute&, const OvAttribute&) const
{
    return 0;
}

int OvDataTypeBase::Clamp(OvAttribute&) const
{
    return 1;
}
