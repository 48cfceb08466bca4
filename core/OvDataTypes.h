#pragma once
// The converters of the attribute type codes, one class per value type. The
// table (OvDataTypeTable) holds one object of each; nothing else makes them.
//
// Text forms: 32-bit integers "%08x " (masked), floats "%f ", class ids their four
// letters and a blank, byte colours "%02x%02x%02x%02x " of a, r, g, b, vectors and
// float colours "%f" values separated by blanks, matrices 16 "%f " numbers,
// strings as they are, file names project-relative with '/', node pointers the
// node's name ("NoName" without one, "null" for none).
// Several values of one attribute follow one another; the vector forms end without
// a blank, so a blank is put between two of them.
// Thread: main thread. Errors: none reported.
#include "core/OvDataTypeBase.h"

class OvDataTypeNodeNameString : public OvDataTypeBase
{
public:
    void WriteText(OvFile* pFile, const OvAttribute& attr) const override;
    void ParseText(const OvAttribute& attr, const OvAttribute& source, void* pDest, void* pOwner) const override;
};

// Codes 5 (unsigned) and 6 (signed); the attribute's code decides how Clamp compares.
class OvDataTypeu32 : public OvDataTypeBase
{
public:
    void WriteText(OvFile* pFile, const OvAttribute& attr) const override;
    void ParseText(const OvAttribute& attr, const OvAttribute& source, void* pDest, void* pOwner) const override;
    int Compare(const OvAttribute& a, const OvAttribute& b) const override;
    int Clamp(OvAttribute& attr) const override;
};

class OvDataTypef32 : public OvDataTypeBase
{
public:
    void WriteText(OvFile* pFile, const OvAttribute& attr) const override;
    void ParseText(const OvAttribute& attr, const OvAttribute& source, void* pDest, void* pOwner) const override;
    int Clamp(OvAttribute& attr) const override;
};

class OvDataType_OvClassId : public OvDataTypeBase
{
public:
    void WriteText(OvFile* pFile, const OvAttribute& attr) const override;
    void ParseText(const OvAttribute& attr, const OvAttribute& source, void* pDest, void* pOwner) const override;
};

class OvDataType_OvString : public OvDataTypeBase
{
public:
    void WriteText(OvFile* pFile, const OvAttribute& attr) const override;
    void ParseText(const OvAttribute& attr, const OvAttribute& source, void* pDest, void* pOwner) const override;
};

class OvDataType_OvMatrix44 : public OvDataTypeBase
{
public:
    void WriteText(OvFile* pFile, const OvAttribute& attr) const override;
    void ParseText(const OvAttribute& attr, const OvAttribute& source, void* pDest, void* pOwner) const override;
};

class OvDataType_OvVector2 : public OvDataTypeBase
{
public:
    void WriteText(OvFile* pFile, const OvAttribute& attr) const override;
    void ParseText(const OvAttribute& attr, const OvAttribute& source, void* pDest, void* pOwner) const override;
};

// Reads x, y and z; the fourth word is left as it was.
class OvDataType_OvVector3 : public OvDataTypeBase
{
public:
    void WriteText(OvFile* pFile, const OvAttribute& attr) const override;
    void ParseText(const OvAttribute& attr, const OvAttribute& source, void* pDest, void* pOwner) const override;
};

class OvDataType_OvVector4 : public OvDataTypeBase
{
public:
    void WriteText(OvFile* pFile, const OvAttribute& attr) const override;
    void ParseText(const OvAttribute& attr, const OvAttribute& source, void* pDest, void* pOwner) const override;
};

class OvDataType_OvfRGBA : public OvDataTypeBase
{
public:
    void WriteText(OvFile* pFile, const OvAttribute& attr) const override;
    void ParseText(const OvAttribute& attr, const OvAttribute& source, void* pDest, void* pOwner) const override;
};

class OvDataType_OvRGBA : public OvDataTypeBase
{
public:
    void WriteText(OvFile* pFile, const OvAttribute& attr) const override;
    void ParseText(const OvAttribute& attr, const OvAttribute& source, void* pDest, void* pOwner) const override;
};

// Written relative to the open project's folder, always with '/'; read back resolved against it.
class OvDataType_FileNameString : public OvDataTypeBase
{
public:
    void WriteText(OvFile* pFile, const OvAttribute& attr) const override;
    void ParseText(const OvAttribute& attr, const OvAttribute& source, void* pDest, void* pOwner) const override;
};

// Read through the owning node's SetTag, so the tag rules apply.
class OvDataTypeNodeTagString : public OvDataTypeBase
{
public:
    void WriteText(OvFile* pFile, const OvAttribute& attr) const override;
    void ParseText(const OvAttribute& attr, const OvAttribute& source, void* pDest, void* pOwner) const override;
};

// Read by name into the pending list; the field is filled by ResolvePendingNodePointers.
class OvDataType_NodePointer : public OvDataTypeBase
{
public:
    void WriteText(OvFile* pFile, const OvAttribute& attr) const override;
    void ParseText(const OvAttribute& attr, const OvAttribute& source, void* pDest, void* pOwner) const override;
};
