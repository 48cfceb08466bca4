#pragma once
// Short forms for the actor classes' attribute declarations. Thread: main
// thread (class trees are built there). Errors: none.
#include <cstddef>
#include <cstdint>

#include "core/OvAttributeDeclarer.h"

inline OvAttribute* OvActorAddAttribute(OvAttribute* pRoot, const char* pcName, uint32_t uiKind, void* pField,
                                        int32_t iBit = -1)
{
    return OvAttributeDeclarer{pRoot}.Add(pcName, uiKind, pField, iBit);
}

inline void OvActorAddGroup(OvAttribute* pRoot, const char* pcName)
{
    OvAttributeDeclarer{pRoot}.Group(pcName);
}

// An enumerated value with its names appended in value order.
inline void OvActorAddEnum(OvAttribute* pRoot, const char* pcName, uint32_t uiKind, void* pField,
                           const char* const* ppcNames, size_t uiCount)
{
    OvAttribute* p = OvActorAddAttribute(pRoot, pcName, uiKind, pField);
    for (size_t i = 0; i < uiCount; ++i)
        p->AddEnumName(ppcNames[i]);
}
