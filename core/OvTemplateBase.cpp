#include "core/OvTemplateBase.h"

#include <atomic>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvDefNode.h"
#include "core/OvManagerBase.h"
#include "core/OvMatrix44.h"
#include "core/OvNodeBase.h"
#include "core/OvSgNode.h"

namespace
{
// Marks the template busy for the whole duplicate instantiation, so that a
// template reached again through its source or its children ends the cycle.
class BusyScope
{
public:
    explicit BusyScope(bool& rbBusy) : m_rbBusy(rbBusy) { m_rbBusy = true; }
    ~BusyScope() { m_rbBusy = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& m_rbBusy;
};

// "%s:%c": the template's name and the last character of the name the source
// gave. Formed in a growing string, so a template name of any length fits.
OvString ComposeInstanceName(const OvNodeBase* pTemplate, const OvNodeBase* pInstance)
{
    const char* pcGiven = pInstance->GetName();
    // A name of no characters counts as no name.
    if (!pcGiven || *pcGiven == 0)
        pcGiven = "NoName";
    const char cLast = pcGiven[std::strlen(pcGiven) - 1];
    OvString name;
    name.Format("%s:%c", pTemplate->GetNameOrDefault(), cLast);
    return name;
}
}  // namespace

OvTemplateBase::~OvTemplateBase()
{
    OvNodeBase* pSource = m_pTemplateSource;
    m_pTemplateSource = nullptr;
    OvNodeBase::Release(pSource);
    m_TemplateNodeName.Release();
}

OvNodeBase* OvTemplateBase::LookUpTemplateSource(const OvNodeBase* pSelf, bool bSearchAllManagers)
{
    if (m_pTemplateSource)
        return m_pTemplateSource;
    OvApplicationInterface* pApp = OvGetApplication();
    if (!pApp)
        return nullptr;
    const char* pcName = m_TemplateNodeName.GetCString();
    OvNodeBase* pFound = nullptr;
    if (OvManagerBase* pManager = pApp->FindManagerOfClassId(m_uiTemplateManagerTypeId))
        pFound = pManager->FindDefNodeByName(pcName);
    else if (bSearchAllManagers)
        pFound = pApp->FindNodeByName(pcName);
    // A template that names itself can never make an instance, and keeping the
    // reference would keep it alive for ever.
    if (pFound && pFound == pSelf)
    {
        OvNodeBase::Release(pFound);
        return nullptr;
    }
    m_pTemplateSource = pFound;
    return pFound;
}

OvSgNode* OvTemplateBase::CreateDuplicateInstance(OvDefNode* pTemplate, bool bSearchAllManagers,
                                                  const Overwrites& overwrites, uint32_t uiId, const char* pcName,
                                                  OvSgNode* pParent, int bWithChildren)
{
    if (!pTemplate || m_bInstantiating)
        return nullptr;
    BusyScope busy(m_bInstantiating);

    OvNodeBase* pSource = LookUpTemplateSource(pTemplate, bSearchAllManagers);
    if (!pSource)
        return nullptr;
    OvDefNode* pSourceDef = pSource->IsKindOf(&OvDefNode::s_Rtti) ? dynamic_cast<OvDefNode*>(pSource) : nullptr;
    if (!pSourceDef)
        return nullptr;

    OvSgNode* pInstance = pSourceDef->CreateInstance(uiId, pcName, pParent, bWithChildren);
    if (!pInstance)
        return nullptr;

    if (overwrites.bBaseFlags)
    {
        // FromFile says where the instance's own memory lies (and whether it owns
        // its name); it is never taken from another node.
        pInstance->m_uiBaseFlags =
            (pTemplate->m_uiBaseFlags & ~Bnf_FromFile) | (pInstance->m_uiBaseFlags & Bnf_FromFile);
        pInstance->CaptureResetFlags();
    }
    if (overwrites.pLocalMatrix)
    {
        if (OvMatrix44* pLocal = pInstance->GetLocalMatrixForWrite())
            *pLocal = *overwrites.pLocalMatrix;
        pInstance->CaptureResetData();
    }
    if (overwrites.bName)
    {
        const OvString name = ComposeInstanceName(pTemplate, pInstance);
        pInstance->SetName(name.GetCString());
    }
    if (overwrites.bTag && pTemplate->GetTag())
        pInstance->SetTag(pTemplate->GetTag());

    for (OvDefNode* pChild = pTemplate->GetFirstChildDef(); pChild; pChild = pChild->GetNextSiblingDef())
    {
        OvSgNode* pChildInstance = pChild->CreateInstance(0, nullptr, pInstance, bWithChildren);
        if (!pChildInstance)
            continue;
        // As a definition's own child instances: a child held by nothing but the
        // returned reference stays alive with count 0 in its manager's list; any
        // other goes back to its holders.
        if (pChildInstance->GetRefCount() == 1)
            std::atomic_ref<int32_t>(pChildInstance->m_uiRefCount).store(0);
        else
            OvNodeBase::Release(pChildInstance);
    }
    return pInstance;
}

void OvTemplateBase::AttachTemplateManager(OvNodeBase* pNode)
{
    if (!pNode || !pNode->IsKindOf(&OvManagerBase::s_Rtti))
        return;
    if (const OV_RTTI* pRecord = pNode->GetRtti())
        m_uiTemplateManagerTypeId = pRecord->GetClassId();
}

void OvTemplateBase::DeclareTemplateAttributes(OvAttribute* pRoot, uint32_t& ruiFlags, bool bTransform)
{
    if (!pRoot)
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("m_uiTemplateManagerTypeId", 0x40005u, &m_uiTemplateManagerTypeId, -1);
    decl.Add("m_TemplateNodeName", ATTR_TYPE_STRING, &m_TemplateNodeName, -1);
    decl.Add("m_bDuplicateMode", ATTR_KIND_FLAG_BIT, &ruiFlags, 0);
    decl.Add("m_bDuplicateModeBaseFlagsOverWrite", ATTR_KIND_FLAG_BIT, &ruiFlags, 1);
    decl.Add("m_bDuplicateModeNameOverWrite", ATTR_KIND_FLAG_BIT, &ruiFlags, 2);
    if (bTransform)
        decl.Add("m_bDuplicateModeTransformOverWrite", ATTR_KIND_FLAG_BIT, &ruiFlags, 3);
    decl.Add("m_bDuplicateModeTagOverWrite", ATTR_KIND_FLAG_BIT, &ruiFlags, bTransform ? 4 : 3);
    decl.Add("m_bFlags", 0x20005u, &ruiFlags, -1);
}
