/*
 * Manages the counted node references of a message and the name and code list of a message
 * channel. Both node fields change through ReplaceNode, which keeps the counts balanced, and a
 * null node simply drops the old reference.
 */
#include "core/OvMessage.h"

#include "core/OvNodeBase.h"
#include "core/OvPtrArray.h"
#include "core/OvStringArray.h"

namespace
{
void ReplaceNode(OvNodeBase*& rpField, OvNodeBase* pNode)
{
    // The new reference is taken before the old one is dropped. Setting the same node again could
    // otherwise bring its count to 0 and destroy it.
    if (pNode)
        pNode->AddRef();
    OvNodeBase* pOld = rpField;
    rpField = pNode;
    OvNodeBase::Release(pOld);
}
}  // namespace

void OvMessage::SetTarget(OvNodeBase* pNode)
{
    ReplaceNode(m_pTarget, pNode);
}

void OvMessage::SetSender(OvNodeBase* pNode)
{
    ReplaceNode(m_pSender, pNode);
}

void OvMessage::ReleaseNodes()
{
    ReplaceNode(m_pTarget, nullptr);
    ReplaceNode(m_pSender, nullptr);
}

OvMessageHandlerBase::OvMessageHandlerBase(OvNodeBase* pOwner) : m_pOwner(pOwner), m_Name("Invalid")
{
}

OvMessageHandlerBase::~OvMessageHandlerBase() = default;

int32_t OvMessageHandlerBase::AddMessage(const char* pcName, uint32_t uiCode)
{
    if (m_Messages.size() == m_Messages.capacity())
    {
        // Capacity grows by the current step, so the first entry asks for 0 + 1 slots; the
        // following step is worked out from the new capacity.
        const size_t uiCapacity = m_Messages.capacity() + m_uiGrowStep;
        m_Messages.reserve(uiCapacity);
        m_uiGrowStep = OvPtrArray::NextGrowStep(uint32_t(uiCapacity));
    }
    OvMessageEntry entry;
    entry.m_Name.AssignCString(pcName);
    entry.m_uiCode = uiCode;
    m_Messages.push_back(entry);
    return int32_t(m_Messages.size() - 1);
}

// The pointer leads into the vector, so an AddMessage that makes the list grow invalidates it.
const OvMessageEntry* OvMessageHandlerBase::GetMessage(int32_t iIndex) const
{
    if (iIndex < 0 || size_t(iIndex) >= m_Messages.size())
        return nullptr;
    return &m_Messages[size_t(iIndex)];
}

int32_t OvMessageHandlerBase::FindMessageIndex(const char* pcName) const
{
    if (!pcName)
        return 0;
    for (size_t i = 0; i < m_Messages.size(); ++i)
    {
        if (m_Messages[i].m_Name.IsEqualCString(pcName))
            return int32_t(i);
    }
    return 0;
}

void OvMessageHandlerBase::ListMessageNames(OvStringArray& rList) const
{
    for (const OvMessageEntry& entry : m_Messages)
        rList.Add(entry.m_Name);
}
