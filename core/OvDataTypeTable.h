#pragma once
// OvDataTypeTable: the converter of every attribute type code, and the list of
// node pointers read by name that wait for their nodes to exist.
//
// One process-wide table, made on first use and never destroyed, so node
// destructors that run during static destruction can still drop their pending
// entries. A node-pointer value read from text is queued with the object that
// owns the field; ResolvePendingNodePointers fills the fields once the loader has
// made every node. An object that goes away first must call
// ForgetPendingNodePointersOf (the node base does so when it is destroyed).
// Thread: main thread only; the pending list takes no lock.
// Errors: none reported; a code without a converter does nothing.
#include <cstdint>

#include "core/OvString.h"

class OvAttribute;
class OvDataTypeBase;
class OvNodeBase;

struct OvPendingNodePointer
{
    OvString m_Name;                  // name of the node to look up
    OvNodeBase** m_ppField = nullptr; // field to fill; null once its owner went away
    const void* m_pOwner = nullptr;   // object that holds the field, or null
};

class OvDataTypeTable
{
public:
    // Converter of a type code; null for codes without one and out of range.
    static OvDataTypeBase* GetDataType(uint32_t uiTypeCode);

    // Parses source.m_Text into pObject's field described by attr (converter of
    // attr's type code; the attribute's override is not consulted).
    static void ParseAttributeValue(void* pObject, const OvAttribute& attr, const OvAttribute& source);
    // Parses one value of the type code from text into pDest; a code without a
    // converter leaves pDest alone. Node pointers queued here have no owner.
    static void ParseValue(const OvString& text, void* pDest, uint32_t uiTypeCode);

    // Queues a node-pointer field to be filled by name later.
    static void AddPendingNodePointer(const OvString& name, OvNodeBase** ppField, const void* pOwner);
    // Drops every pending entry whose field belongs to pOwner. Call before pOwner's memory goes.
    static void ForgetPendingNodePointersOf(const void* pOwner);
    // Fills every pending field in list order, then empties the list.
    static void ResolvePendingNodePointers();
    // Fills one entry's field: the named node with one reference added, or null.
    static void ResolveNodePointer(const OvPendingNodePointer& entry);

    static int32_t GetPendingNodePointerCount();
    static const OvPendingNodePointer* GetPendingNodePointer(int32_t i);
};
