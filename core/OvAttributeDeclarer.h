#pragma once
// OvAttributeDeclarer: the short forms node classes use to append their fields
// to a class attribute root in DeclareAttributes. Every form uses the kind's
// default bounds (MakeAttributeType) and a count of one; a class that needs other
// bounds, counts or actions calls AddAttribute itself.
// Ownership: the root owns what is appended; the declarer only points at it.
// Thread: main thread (class trees are built there). Errors: none.
#include <cstdint>

#include "core/OvAttribute.h"

struct OvAttributeDeclarer
{
    OvAttribute* m_pRoot;

    OvAttribute* Add(const char* pcName, uint32_t uiKind, void* pField, int32_t iBit = -1,
                     uint32_t uiMask = 0xFFFFFFFFu) const
    {
        return m_pRoot->AddAttribute(pcName, MakeAttributeType(uiKind), pField, 1, iBit, uiMask, nullptr);
    }

    // A caption with no value.
    OvAttribute* Group(const char* pcName) const { return Add(pcName, ATTR_KIND_GROUP_HEADER, nullptr); }

    // One bit of a flags word, masked to that bit.
    OvAttribute* Flag(const char* pcName, uint32_t& ruiWord, int32_t iBit, uint32_t uiKind = ATTR_KIND_FLAG_BIT) const
    {
        return Add(pcName, uiKind, &ruiWord, iBit, 1u << iBit);
    }
};
