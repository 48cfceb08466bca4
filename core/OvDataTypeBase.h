#pragma once
// OvDataTypeBase: the converter of one attribute value type between memory and text.
//
// One converter object serves every attribute of its type code; the static
// OvDataTypeTable holds them. The base class writes raw bytes ("%02x " per byte),
// reads nothing, never finds two values equal and has nothing to clamp.
// Converters hold no state. A converter never reads or writes past the values
// the attribute describes; an attribute without a bound value writes nothing.
// Thread: main thread. Errors: none reported; text that does not scan leaves the
// values it did not reach unchanged.
#include <cstdint>

class OvAttribute;
class OvFile;

class OvDataTypeBase
{
public:
    virtual ~OvDataTypeBase();

    // Writes the value bound to attr (m_pValue) as text.
    virtual void WriteText(OvFile* pFile, const OvAttribute& attr) const;
    // Reads source.m_Text into the value at pDest. attr gives the count and offset;
    // pOwner is the object that holds the field (null when the caller has none).
    virtual void ParseText(const OvAttribute& attr, const OvAttribute& source, void* pDest, void* pOwner) const;
    // 1 when the values of the two attributes are equal.
    virtual int Compare(const OvAttribute& a, const OvAttribute& b) const;
    // Forces the bound value into [m_Min, m_Max]; 1 when nothing changed.
    virtual int Clamp(OvAttribute& attr) const;
};
