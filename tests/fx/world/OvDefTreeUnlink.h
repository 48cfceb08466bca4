#pragma once
// Unlinks the children of a definition built by a test: parent and children
// hold counted references on each other, so the links go before the releases.
#include "core/OvDefNode.h"

inline void OvUnlinkDefChildren(OvDefNode* pDef)
{
    while (OvDefNode* pChild = pDef->m_pFirstChildDef)
    {
        pChild->AddRef();
        OvDefNode* pNext = pChild->m_pNextSiblingDef;
        OvSetCountedLink(pDef->m_pFirstChildDef, pNext);
        OvSetCountedLink(pChild->m_pParentDef, static_cast<OvDefNode*>(nullptr));
        OvSetCountedLink(pChild->m_pPrevSiblingDef, static_cast<OvDefNode*>(nullptr));
        OvSetCountedLink(pChild->m_pNextSiblingDef, static_cast<OvDefNode*>(nullptr));
        if (pNext)
            OvSetCountedLink(pNext->m_pPrevSiblingDef, static_cast<OvDefNode*>(nullptr));
        OvNodeBase::Release(pChild);
    }
}
