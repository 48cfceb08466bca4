/*
 * Collects static registrar objects in a linked list and runs their binding functions on a script
 * state in a repeatable order. Constructors and destructors maintain the list; RegisterAll sorts a
 * copy of it, so the links themselves stay as they were.
 */
#include "script/OvLuaBindingRegistrar.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
OvLuaBindingRegistrar* g_pFirstRegistrar = nullptr;
}  // namespace

// A null name becomes an empty string because the sort passes names to strcmp. The pointer is
// kept, so the text must outlive the registrar.
OvLuaBindingRegistrar::OvLuaBindingRegistrar(int32_t iOrder, const char* pcName,
                                             OvLuaBindingRegisterFunction pfnRegister)
    : m_iOrder(iOrder), m_pcName(pcName ? pcName : ""), m_pfnRegister(pfnRegister), m_pNext(g_pFirstRegistrar)
{
    g_pFirstRegistrar = this;
}

OvLuaBindingRegistrar::~OvLuaBindingRegistrar()
{
    // Walking the links rather than the objects lets the head and a middle entry be removed by the
    // same assignment.
    for (OvLuaBindingRegistrar** ppLink = &g_pFirstRegistrar; *ppLink; ppLink = &(*ppLink)->m_pNext)
    {
        if (*ppLink == this)
        {
            *ppLink = m_pNext;
            break;
        }
    }
}

void OvLuaBindingRegistrar::RegisterAll(lua_State* pState, int* piVectorMetatableRef)
{
    // Static objects of several libraries link themselves in an unspecified
    // order; the order value and the name make the run repeatable.
    std::vector<OvLuaBindingRegistrar*> registrars;
    for (OvLuaBindingRegistrar* p = g_pFirstRegistrar; p; p = p->m_pNext)
        registrars.push_back(p);
    // For example, (100, "A"), (0, "C") and (0, "B") run as B, C, A. Equal order and name keep
    // list order, newest first.
    std::stable_sort(registrars.begin(), registrars.end(), [](const OvLuaBindingRegistrar* a,
                                                              const OvLuaBindingRegistrar* b) {
        if (a->m_iOrder != b->m_iOrder)
            return a->m_iOrder < b->m_iOrder;
        return std::strcmp(a->m_pcName, b->m_pcName) < 0;
    });
    for (OvLuaBindingRegistrar* p : registrars)
    {
        if (p->m_pfnRegister)
            p->m_pfnRegister(pState, piVectorMetatableRef);
    }
}
