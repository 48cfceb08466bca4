/*
 * Finds a node and one of its attributes by name, then moves a float into or out of it. The
 * attributes hang on class records, not on nodes, so a found attribute is shared by the nodes of
 * that class. It must be bound to one node before its value pointer refers to that node's field,
 * which is why both the read and the write bind on each call.
 */
#include "logic/OvAttributeTarget.h"

#include <cmath>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "core/OvDefNode.h"
#include "core/OvManagerBase.h"
#include "core/OvSgNode.h"

namespace
{
bool IsNamed(const OvNodeBase* pNode, const OvString& name)
{
    // An unnamed node matches nothing, and the null test has to come before strcmp.
    return pNode->GetName() && std::strcmp(pNode->GetName(), name.GetCString()) == 0;
}
}  // namespace

OvNodeBase* FindAttributeTargetNode(const OvSgNode* pSelf, const OvString& name)
{
    if (name.IsEmpty())
        return pSelf ? pSelf->GetParent() : nullptr;
    const OvApplicationInterface* pApp = OvGetApplication();
    if (!pApp)
        return nullptr;
    // Instances of all managers are tried before definitions, so an instance in the last manager
    // wins over a definition of the same name in the first.
    for (OvManagerBase* pManager = pApp->GetFirstManager(); pManager; pManager = pManager->m_pNextManager)
    {
        for (OvSgNode* pNode = pManager->GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
        {
            if (IsNamed(pNode, name))
                return pNode;
        }
    }
    for (OvManagerBase* pManager = pApp->GetFirstManager(); pManager; pManager = pManager->m_pNextManager)
    {
        for (OvDefNode* pNode = pManager->GetFirstDefNode(); pNode; pNode = pNode->m_pNextDef)
        {
            if (IsNamed(pNode, name))
                return pNode;
        }
    }
    return nullptr;
}

OvAttribute* FindClassAttribute(const OvNodeBase* pNode, const OvString& name)
{
    if (!pNode || name.IsEmpty())
        return nullptr;
    // The walk goes from the node's own class up to its ancestors, so a derived class's attribute
    // hides one of the same name in a parent.
    for (OV_RTTI* pRecord = pNode->GetRtti(); pRecord; pRecord = pRecord->GetParent())
    {
        OvAttribute* pRoot = &pRecord->m_RootAttribute;
        if (pRoot->IsNamed(name))
            return pRoot;
        for (int32_t i = 0; i < pRoot->GetChildCount(); ++i)
        {
            if (OvAttribute* pFound = OvAttribute::FindByName(pRoot->GetChild(i), name))
                return pFound;
        }
    }
    return nullptr;
}

void WriteAttributeValue(OvAttribute* pAttribute, OvNodeBase* pNode, float fValue)
{
    if (!pAttribute || !pNode)
        return;
    pAttribute->BindToObject(static_cast<OvDummyBaseClass*>(pNode));
    if (!pAttribute->m_pValue)
        return;
    switch (pAttribute->GetTypeCode())
    {
    case ATTR_TYPE_F32:
        *static_cast<float*>(pAttribute->m_pValue) = fValue;
        break;
    case ATTR_TYPE_U32:
    {
        // The C++ conversion is undefined outside the range: clamp first.
        uint32_t uiValue = 0;
        // The limit is 2^32 because 4294967295 has no exact float; the largest float below it,
        // 4294967040, still converts. Not-a-number fails both tests and leaves 0, and 3.9 becomes
        // 3.
        if (fValue >= 4294967296.0f)
            uiValue = 0xFFFFFFFFu;
        else if (fValue > 0.0f)
            uiValue = uint32_t(fValue);
        *static_cast<uint32_t*>(pAttribute->m_pValue) = uiValue;
        break;
    }
    default:
        break;
    }
}

bool ReadAttributeValue(OvAttribute* pAttribute, OvNodeBase* pNode, float& rfValue)
{
    if (!pAttribute || !pNode)
        return false;
    pAttribute->BindToObject(static_cast<OvDummyBaseClass*>(pNode));
    if (!pAttribute->m_pValue)
        return false;
    switch (pAttribute->GetTypeCode())
    {
    case ATTR_TYPE_F32:
        rfValue = *static_cast<const float*>(pAttribute->m_pValue);
        return true;
    case ATTR_TYPE_U32:
        // A float holds 24 significant bits, so large values are rounded: 16777217 reads as
        // 16777216.
        rfValue = float(*static_cast<const uint32_t*>(pAttribute->m_pValue));
        return true;
    default:
        return false;
    }
}
