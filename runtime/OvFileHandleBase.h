#pragma once
// OvFileHandleBase: one entry of a folder, as the file manager's folder listing and
// folder handles report it: the entry's name, the folder's path (without a trailing
// '/') and whether the entry is itself a folder.
//
// A plain value: listings hold these records by value and copy them when they grow.
// Thread: one thread at a time. Errors: none.
#include <cstdint>

#include "core/OvString.h"

class OvFileHandleBase
{
public:
    OvFileHandleBase() = default;
    OvFileHandleBase(const OvString& name, const OvString& folder, int32_t iIsDirectory)
        : m_Name(name), m_Folder(folder), m_iIsDirectory(iIsDirectory)
    {
    }
    OvFileHandleBase(const OvFileHandleBase&) = default;
    OvFileHandleBase& operator=(const OvFileHandleBase&) = default;
    virtual ~OvFileHandleBase();

    // Always 0.
    virtual int32_t GetReserved() const { return 0; }

    OvString m_Name;             // name of the entry within its folder
    OvString m_Folder;           // the folder's path, without a trailing '/'
    int32_t m_iIsDirectory = 0;  // 1 when the entry is a folder
    int32_t m_iWord = 0;         // always 0
};
