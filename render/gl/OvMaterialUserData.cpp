/*
 * Keeps two copies of a value and picks one by the lowest bit of a global frame index, so writer
 * and drawer touch different slots as long as the two indices differ in parity.
 */
#include "render/gl/OvMaterialUserData.h"

#include "core/OvFrameBufferIndex.h"

OvMaterialUserData::OvMaterialUserData(uint32_t uiRegister, const OvVector4& update, const OvVector4& render)
    : m_uiRegister(uiRegister)
{
    m_aValues[FrameBufferIndex.load() & 1u] = update;
    // With equal parities this would overwrite the update value.
    m_aValues[OtherFrameBufferIndex.load() & 1u] = render;
}

int OvMaterialUserData::SetUpdateValue(const OvVector4& value)
{
    m_aValues[FrameBufferIndex.load() & 1u] = value;
    return 1;
}

int OvMaterialUserData::SetRenderValue(const OvVector4& value)
{
    m_aValues[OtherFrameBufferIndex.load() & 1u] = value;
    return 1;
}

const OvVector4& OvMaterialUserData::GetRenderValue() const
{
    return m_aValues[OtherFrameBufferIndex.load() & 1u];
}

const OvVector4& OvMaterialUserData::GetUpdateValue() const
{
    return m_aValues[FrameBufferIndex.load() & 1u];
}
