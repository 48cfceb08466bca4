#include "fx/OvParticleContainerBase.h"

#include <cstdlib>

namespace
{
// Frees the list's storage at exit; the prototypes are static objects of their own.
struct PrototypeList
{
    PrototypeList() { GrowArrayInit(&m_List); }
    ~PrototypeList() { GrowArrayFree(&m_List); }
    OvPtrArray m_List;
};
}  // namespace

OvPtrArray& OvGetParticlePoolPrototypes()
{
    static PrototypeList s_List;
    return s_List.m_List;
}

int32_t OvRegisterParticlePoolPrototype(OvParticleContainerBase* pPrototype)
{
    OvPtrArray& rList = OvGetParticlePoolPrototypes();
    if (!pPrototype || !rList.Append(static_cast<void*>(pPrototype)))
        return -1;
    return int32_t(rList.GetCount() - 1);
}
