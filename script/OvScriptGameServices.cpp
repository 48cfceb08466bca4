/*
 * Swaps counted node references for script-held slots and keeps the one service registry, built on
 * first call.
 */
#include "script/OvScriptGameServices.h"

#include "core/OvNodeBase.h"

void OvScriptNodeRef::Set(OvNodeBase* pNode)
{
    if (pNode)
        pNode->AddRef();
    OvNodeBase* pOld = m_pNode;
    m_pNode = pNode;
    OvNodeBase::Release(pOld);
}

OvScriptGameServices& OvGetScriptGameServices()
{
    static OvScriptGameServices s_Services;
    return s_Services;
}
