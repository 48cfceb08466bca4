#pragma once
// OvMaterialUserData: one user shader constant of a material: a four-float value
// per frame parity (the update side writes the copy under FrameBufferIndex, the
// render side reads the copy under OtherFrameBufferIndex) and the program
// parameter register it goes to at every draw.
//
// Ownership: held by value in a material's constant arrays. Thread: the writer
// uses SetUpdateValue on the main thread; the back-end reads the render copy.
// Errors: none.
#include <cstdint>

#include "core/OvVector4.h"

class OvMaterialUserData
{
public:
    OvMaterialUserData() = default;
    OvMaterialUserData(uint32_t uiRegister, const OvVector4& update, const OvVector4& render);
    virtual ~OvMaterialUserData() = default;
    OvMaterialUserData(const OvMaterialUserData&) = default;
    OvMaterialUserData& operator=(const OvMaterialUserData&) = default;

    virtual int SetUpdateValue(const OvVector4& value);
    virtual int SetRenderValue(const OvVector4& value);
    const OvVector4& GetRenderValue() const;
    const OvVector4& GetUpdateValue() const;

    OvVector4 m_aValues[2];     // by frame parity
    uint32_t m_uiRegister = 0;  // program parameter register
};
