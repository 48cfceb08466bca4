#include "core/OvDefNode.h"

#include <atomic>
#include <vector>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "core/OvDefNodeRecord.h"
#include "core/OvManagerBase.h"
#include "core/OvResNode.h"
#include "core/OvMessage.h"
#include "core/OvSgManager.h"
#include "core/OvSgNode.h"
#include "core/OvSgTransformNode.h"
#include "core/OvString.h"

OV_RTTI OvDefNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefNode", &OvNodeBase::s_Rtti, OvMakeClassId("OBDN"), 0,
                          OV_DEF_NODE_STORED_SIZE, &OvSgManager::s_pInstance, &OvNewObject<OvDefNode>);

namespace
{
std::atomic<OvDefNode::Listener> g_pAttributeChangeListener{nullptr};
std::atomic<OvDefNode::Listener> g_pEditorListener{nullptr};

// Base bits an instance never takes from its definition: CreationFromFile and Seralise.
constexpr uint32_t kInheritedBaseFlags = 0x7F7FFFFFu;
}  // namespace

OvDefNode::OvDefNode()
{
    GrowArrayInit(&m_Instances);
}

OvDefNode::~OvDefNode()
{
    OvNodeBase* pAssociated = m_pAssociatedNode;
    m_pAssociatedNode = nullptr;
    OvNodeBase::Release(pAssociated);
    // Destroys the instances only when the array is marked as owning them.
    GrowArrayEmpty(&m_Instances);
    OvSetCountedLink(m_pNextSiblingDef, static_cast<OvDefNode*>(nullptr));
    OvSetCountedLink(m_pPrevSiblingDef, static_cast<OvDefNode*>(nullptr));
    OvSetCountedLink(m_pFirstChildDef, static_cast<OvDefNode*>(nullptr));
    OvSetCountedLink(m_pParentDef, static_cast<OvDefNode*>(nullptr));
}

void OvDefNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // A derived class that declares nothing of its own inherits this operation;
    // its root must not get these attributes a second time.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    OvAttributeType type;
    InitAttributeType(type, 0x50005u, 0, 0x7FFFFFFFu);
    pRoot->AddAttribute("m_uiInstanceCount", type, &m_Instances.m_uiCount, 1, -1, 0xFFFFFFFFu, nullptr);

    InitAttributeType(type, ATTR_KIND_GROUP_HEADER, 0, 0x7FFFFFFFu);
    pRoot->AddAttribute("Des<->Instance Synchronise", type, nullptr, -1, -1, 0xFFFFFFFFu, nullptr);

    OvAttributeAction action;
    action.SetPackedCodes(uint16_t((OV_CMD_SYNCHRONISE_INSTANCES << 1) | 1u), OV_MSG_KIND_COMMAND);
    InitAttributeType(type, ATTR_KIND_BUTTON, 0, 0x7FFFFFFFu);
    pRoot->AddAttribute("Synchronise Instances", type, nullptr, -1, -1, 0xFFFFFFFFu, &action);
}

void OvDefNode::DeleteRuntimeData()
{
    SetAssociatedNode(nullptr);
    // Taking an instance out of its tree may release it, and without a frame to
    // defer to it is destroyed at once and leaves the array; so walk a copy and
    // skip instances that left meanwhile.
    std::vector<OvSgNode*> instances;
    for (uint32_t i = 0; i < m_Instances.GetCount(); ++i)
        instances.push_back(GetInstance(i));
    for (OvSgNode* pInstance : instances)
    {
        bool bListed = false;
        for (uint32_t i = 0; i < m_Instances.GetCount() && !bListed; ++i)
            bListed = GetInstance(i) == pInstance;
        if (bListed && pInstance)
            pInstance->RemoveFromTree(1, 1);
    }
    GrowArrayFree(&m_Instances);
    OvNodeBase::DeleteRuntimeData();
}

int OvDefNode::RemoveFromTree(int bRecursive, int bNotify)
{
    AddRef();
    OvDefNode* pNext = m_pNextSiblingDef;
    OvDefNode* pPrev = m_pPrevSiblingDef;
    if (pNext)
        OvSetCountedLink(pNext->m_pPrevSiblingDef, pPrev);
    if (pPrev)
        OvSetCountedLink(pPrev->m_pNextSiblingDef, pNext);
    else if (m_pParentDef)
        OvSetCountedLink(m_pParentDef->m_pFirstChildDef, pNext);
    OvSetCountedLink(m_pParentDef, static_cast<OvDefNode*>(nullptr));
    OvSetCountedLink(m_pNextSiblingDef, static_cast<OvDefNode*>(nullptr));
    OvSetCountedLink(m_pPrevSiblingDef, static_cast<OvDefNode*>(nullptr));
    if (bRecursive)
    {
        while (OvDefNode* pChild = m_pFirstChildDef)
        {
            pChild->AddRef();
            OvSetCountedLink(m_pFirstChildDef, pChild->m_pNextSiblingDef);
            pChild->RemoveFromTree(1, bNotify);
            OvNodeBase::Release(pChild);
        }
    }
    OvNodeBase::Release(this);
    return 1;
}

void OvDefNode::OnAttributesChanged(int iReason)
{
    if (Listener pListener = g_pAttributeChangeListener.load())
        pListener(this);
}

void OvDefNode::NotifyEditorListener()
{
    if (Listener pListener = g_pEditorListener.load())
        pListener(this);
}

void OvDefNode::SetAttributeChangeListener(Listener pListener)
{
    g_pAttributeChangeListener.store(pListener);
}

void OvDefNode::SetEditorListener(Listener pListener)
{
    g_pEditorListener.store(pListener);
}

void OvDefNode::HandleMessage(OvMessage* pMessage)
{
    if (!pMessage)
        return;
    if (!pMessage->GetFlag() || pMessage->m_uiKind != OV_MSG_KIND_COMMAND)
    {
        OvNodeBase::HandleMessage(pMessage);
        return;
    }
    switch (pMessage->GetId())
    {
    case OV_CMD_PREVIEW:
        if (OvSgNode* pInstance = CreateInstance(0, nullptr, nullptr, 1))
        {
            if (OvApplicationInterface* pApp = OvGetApplication())
                pApp->AttachToSceneRoot(pInstance);
            OvNodeBase::Release(pInstance);
        }
        break;
    case OV_CMD_SYNCHRONISE_INSTANCES:
        for (OvDefNode* pChild = m_pFirstChildDef; pChild; pChild = pChild->m_pNextSiblingDef)
        {
            if (pChild->GetInstanceCount() != 0)
                continue;  // synchronised already
            for (uint32_t i = 0; i < m_Instances.GetCount(); ++i)
                OvNodeBase::Release(pChild->CreateInstance(0, nullptr, GetInstance(i), 1));
        }
        break;
    default:
        break;
    }
}

void OvDefNode::SetAssociatedNode(OvNodeBase* pNode)
{
    // The resource keeps an uncounted link back to the definition that holds it;
    // clear it on the old resource before that resource may go.
    if (OvResNode* pOld = dynamic_cast<OvResNode*>(m_pAssociatedNode))
    {
        if (pOld->GetDefinition() == this)
            pOld->SetDefinition(nullptr);
    }
    OvSetCountedLink(m_pAssociatedNode, pNode);
    if (OvResNode* pNew = dynamic_cast<OvResNode*>(pNode))
        pNew->SetDefinition(this);
}

OvSgNode* OvDefNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    return nullptr;
}

void OvDefNode::Instantiate(OvSgNode* pInstance, uint32_t uiId, const char* pcName, OvSgNode* pParent,
                            int bWithChildren, int bAddToManager)
{
    if (!pInstance)
        return;
    pInstance->m_uiExtFlags =
        (pInstance->m_uiExtFlags & ~Bnf_AsyncOutOfService) | (m_uiExtFlags & Bnf_AsyncOutOfService);
    pInstance->SetDefinition(this);
    AddInstance(pInstance);

    const uint32_t uiInherited = m_uiBaseFlags & kInheritedBaseFlags;
    pInstance->m_uiBaseFlags = (pInstance->m_uiBaseFlags & ~Bnf_TriggerMask) | uiInherited;
    pInstance->m_uiResetBaseFlags = uiInherited;
    // An instance that took "managed" from its definition without being listed
    // could never be released.
    pInstance->m_uiExtFlags =
        (pInstance->m_uiExtFlags & ~Bnf_ExtDefault) | (m_uiExtFlags & ~Bnf_LifeStateExt) | Bnf_WorldChanged;

    pInstance->SetId(uiId);
    if (m_pcTag)
        pInstance->SetTag(m_pcTag);

    if (pcName)
    {
        pInstance->SetName(pcName);
    }
    else
    {
        m_uiLastInstanceNumber = m_Instances.GetCount();
        // A growing string: every appended '0' makes a new name, so the search for
        // a free one always ends, however long the names get.
        OvString name;
        name.Format("%s:%d", GetNameOrDefault(), int32_t(m_uiLastInstanceNumber) - 1);
        if (OvApplicationInterface* pApp = OvGetApplication())
        {
            while (OvNodeBase* pFound = pApp->FindNodeByName(name.GetCString()))
            {
                OvNodeBase::Release(pFound);
                name.AppendChar('0');
            }
        }
        pInstance->SetName(name.GetCString());
    }

    if (bAddToManager)
    {
        OvManagerBase* pManager = OvManagerBase::GetManagerOf(pInstance);
        if (!pManager)
            pManager = OvManagerBase::GetManagerOf(this);
        if (pManager)
            pManager->AddSgNode(pInstance);
    }
    if (pParent)
        pParent->AddChild(pInstance);
    // A placed instance takes its placement before its children are made: a
    // collision child places its body where its parent stands, which would be
    // the origin until the derived definition's InitInstance runs.
    OvMatrix44* pPlacement = GetLocalMatrix();
    if (OvSgTransformNode* pTransform = pPlacement ? pInstance->GetTransformNode() : nullptr)
        *pTransform->GetLocalMatrixForWrite() = *pPlacement;

    if (bWithChildren)
    {
        for (OvDefNode* pChild = m_pFirstChildDef; pChild; pChild = pChild->m_pNextSiblingDef)
        {
            OvSgNode* pChildInstance = pChild->CreateInstance(0, nullptr, pInstance, 1);
            if (!pChildInstance)
                continue;
            // A child held by nothing but the returned reference stays alive with
            // count 0 in its manager's list; any other goes back to its holders.
            if (pChildInstance->GetRefCount() == 1)
                std::atomic_ref<int32_t>(pChildInstance->m_uiRefCount).store(0);
            else
                OvNodeBase::Release(pChildInstance);
        }
    }
    pInstance->CreateRuntimeData();
}

void OvDefNode::AddChild(OvDefNode* pChild)
{
    if (!pChild || pChild == this || pChild->m_pParentDef)
        return;
    if (!m_pFirstChildDef)
    {
        OvSetCountedLink(m_pFirstChildDef, pChild);
    }
    else
    {
        OvDefNode* pLast = m_pFirstChildDef;
        while (pLast->m_pNextSiblingDef)
            pLast = pLast->m_pNextSiblingDef;
        OvSetCountedLink(pLast->m_pNextSiblingDef, pChild);
        OvSetCountedLink(pChild->m_pPrevSiblingDef, pLast);
    }
    OvSetCountedLink(pChild->m_pParentDef, this);
}

void OvDefNode::AddInstance(OvSgNode* pInstance)
{
    m_Instances.Append(static_cast<void*>(pInstance));
}

void OvDefNode::RemoveInstance(OvSgNode* pInstance)
{
    for (uint32_t i = 0; i < m_Instances.GetCount(); ++i)
    {
        if (m_Instances.m_ppItems[i] == pInstance)
        {
            m_Instances.RemoveAt(i);
            m_Instances.m_ppItems[m_Instances.m_uiCount] = nullptr;
            return;
        }
    }
}
