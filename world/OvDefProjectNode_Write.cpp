// Writing a project (or the "SaveGameData" checkpoint) back into the form the
// project loader reads.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvDataTypeBase.h"
#include "core/OvDataTypeTable.h"
#include "core/OvFile.h"
#include "core/OvManagerBase.h"
#include "core/OvSgNode.h"
#include "core/OvStringFile.h"
#include "core/OvXmlDocument.h"
#include "runtime/OvApp.h"
#include "runtime/OvDefFileNode.h"
#include "world/OvDefProjectNode.h"
#include "world/OvProjectManager.h"

namespace
{
// Tested in m_uiSgFlags, whereas the next constant is tested in m_uiExtFlags; the two must not be
// swapped.
constexpr uint32_t kDefinitionMissingBit = 1u << 11;
constexpr uint32_t kSkipInSceneWalk = 0x00400000u;

OvClassId ClassIdOf(const OvNodeBase* pNode)
{
    // A null node or one without a class record gives 0, which AppendFourCc turns into no
    // characters at all.
    const OV_RTTI* pRecord = pNode ? pNode->GetRtti() : nullptr;
    return pRecord ? pRecord->GetClassId() : 0;
}

// The written tree points at the node's fields and is turned into text only when
// the document is saved; the named values take their text now instead.
void FreezeValues(OvAttribute* pNode, const char* pcName)
{
    if (!pNode)
        return;
    // Text that is already set is left alone, so a value can be frozen once and later calls do not
    // overwrite it.
    if (pNode->IsNamed(pcName) && pNode->m_Text.IsEmpty() && pNode->m_iCount != -1)
    {
        // The attribute's own type object wins; the table is asked only when there is none and the
        // type code is not 0. Without either, the value stays unfrozen.
        const OvDataTypeBase* pType = pNode->m_pDataType;
        if (!pType && pNode->GetTypeCode() != 0)
            pType = OvDataTypeTable::GetDataType(pNode->GetTypeCode());
        if (pType)
        {
            OvStringFile capture;  // the value's text, fixed at the time of writing
            pType->WriteText(&capture, *pNode);
            pNode->SetText(capture.Text().c_str());
        }
    }
    for (int32_t i = 0; i < pNode->GetChildCount(); ++i)
        FreezeValues(pNode->GetChild(i), pcName);
}

OvManagerBase* ManagerOf(const OvNodeBase* pNode)
{
    // Null comes back for a null node, for a node without a manager and for a manager that is not
    // an OvManagerBase, so callers need one test for all three.
    return dynamic_cast<OvManagerBase*>(pNode ? pNode->GetManager() : nullptr);
}

void AppendFourCc(OvString& rText, OvClassId cId)
{
    for (int i = 0; i < 4; ++i)
    {
        // The lowest byte comes first and zero bytes are dropped: 0x4450564F gives 0x4F, 0x56,
        // 0x50, 0x44, which reads "OVPD".
        const char c = char((cId >> (8 * i)) & 0xFFu);
        if (c)
            rText.AppendChar(c);
    }
}

OvString EntryKey(const char* pcSide, OvClassId cManager, OvClassId cNode)
{
    // With the side "I-", a manager id reading "ABCD" and a node id reading "OSCN", the key is
    // "I-ABCD-OSCN".
    OvString key(pcSide);
    AppendFourCc(key, cManager);
    key.AppendChar('-');
    AppendFourCc(key, cNode);
    return key;
}

OvAttribute* AddElement(OvAttribute* pParent, const char* pcName, const char* pcText)
{
    // The element has no type and no bound field, so its content is the text alone; null text
    // becomes an empty string.
    OvAttribute* pElement = pParent->AddAttribute(pcName, MakeAttributeType(ATTR_TYPE_NONE), nullptr);
    if (pElement)
        pElement->SetText(pcText ? pcText : "");
    return pElement;
}

void AddParentElement(OvAttribute* pEntry, const OvNodeBase* pParent)
{
    // Builds "manager-class:name", such as "ABCD-OSCN:Main". pParent must not be null, since its
    // name is read without a test; the callers check first.
    OvString text;
    AppendFourCc(text, ClassIdOf(ManagerOf(pParent)));
    text.AppendChar('-');
    AppendFourCc(text, ClassIdOf(pParent));
    text.AppendChar(':');
    text.AppendCString(pParent->GetNameOrDefault());
    AddElement(pEntry, "OvParent", text.GetCString());
}

OvString RelativeName(const OvNodeBase* pNode)
{
    OvString name(pNode->GetNameOrDefault());
    OvApplicationInterface* pApp = OvGetApplication();
    char acPath[OV_PROJECT_PATH_SIZE];
    // acPath is read only after a successful conversion. With no application, or a name that
    // cannot be made relative, the full name is kept.
    if (pApp && pApp->MakeProjectRelativePath(name.GetCString(), acPath))
        name = acPath;
    return name;
}

// The progress fields describe the writer's work; each stage puts them back.
struct ProgressScope
{
    explicit ProgressScope(OvProjectManager* pManager) : m_pManager(pManager)
    {
        // The manager may be null, in which case the constructor, Step and the destructor do
        // nothing. Otherwise it has to outlive the scope, which keeps a plain pointer to it.
        if (m_pManager)
        {
            m_uiTotal = m_pManager->m_uiProgressTotal;
            m_uiIndex = m_pManager->m_uiProgressIndex;
            m_Item = m_pManager->m_ProgressItem;
        }
    }
    ~ProgressScope()
    {
        if (m_pManager)
        {
            m_pManager->m_uiProgressTotal = m_uiTotal;
            m_pManager->m_uiProgressIndex = m_uiIndex;
            m_pManager->m_ProgressItem = m_Item;
        }
    }
    void Step(uint32_t uiTotal, uint32_t uiIndex, const OvNodeBase* pNode)
    {
        if (!m_pManager)
            return;
        m_pManager->m_uiProgressTotal = uiTotal;
        m_pManager->m_uiProgressIndex = uiIndex;
        m_pManager->m_ProgressItem = pNode ? pNode->GetNameOrDefault() : "NoName";
    }
    OvProjectManager* m_pManager;
    uint32_t m_uiTotal = 0;
    uint32_t m_uiIndex = 0;
    OvString m_Item;
};
}  // namespace

int OvDefProjectNode::WriteDefinitionEntry(OvAttribute* pRoot, OvDefNode* pDef)
{
    // m_Written makes this a single entry per definition, even when the list names it more than
    // once.
    if (!pRoot || !pDef || m_Written.Contains(pDef))
        return 0;
    OvManagerBase* pManager = ManagerOf(pDef);
    // A definition without a manager has no key and is skipped. One that is itself a manager is
    // skipped too, as managers are written by WriteManagerEntry.
    if (!pManager || dynamic_cast<OvManagerBase*>(static_cast<OvNodeBase*>(pDef)))
        return 0;
    const OvString key = EntryKey("D-", ClassIdOf(pManager), ClassIdOf(pDef));
    OvAttribute* pEntry = AddElement(pRoot, key.GetCString(), nullptr);
    // Only file nodes are named by path, so only their names are made relative to the project.
    const OvString name = dynamic_cast<OvDefFileNode*>(pDef) ? RelativeName(pDef) : OvString(pDef->GetNameOrDefault());
    AddElement(pEntry, "OvNodeName", name.GetCString());
    if (OvDefNode* pParent = pDef->GetParentDef())
        AddParentElement(pEntry, pParent);
    // Definitions are written with mode 0 even when the caller writes a checkpoint; the mode
    // reaches just file nodes and instances.
    pDef->WriteAttributes(pEntry, 0);
    m_Written.Append(pDef);
    return 1;
}

int OvDefProjectNode::WriteManagerEntry(OvAttribute* pRoot, OvManagerBase* pManager)
{
    if (!pRoot || !pManager || m_Written.Contains(pManager))
        return 0;
    // The manager's class id fills both halves of the key, and the node name stays empty, which
    // sets this entry apart from those of the definitions it manages.
    const OvString key = EntryKey("D-", ClassIdOf(pManager), ClassIdOf(pManager));
    OvAttribute* pEntry = AddElement(pRoot, key.GetCString(), nullptr);
    AddElement(pEntry, "OvNodeName", "");
    pManager->WriteAttributes(pEntry, 0);
    m_Written.Append(pManager);
    return 1;
}

int OvDefProjectNode::WriteInstanceEntry(OvAttribute* pRoot, OvSgNode* pInstance, int iMode)
{
    if (!pRoot || !pInstance || m_Written.Contains(pInstance))
        return 0;
    OvManagerBase* pManager = ManagerOf(pInstance);
    if (!pManager)
        return 0;
    const OvString key = EntryKey("I-", ClassIdOf(pManager), ClassIdOf(pInstance));
    OvAttribute* pEntry = AddElement(pRoot, key.GetCString(), nullptr);
    AddElement(pEntry, "OvNodeName", pInstance->GetNameOrDefault());
    if (OvSgNode* pParent = pInstance->GetParent())
        AddParentElement(pEntry, pParent);
    OvDefNode* pDef = pInstance->GetDefinition();
    // The element is written even without a definition, with a fixed text in place of the name.
    AddElement(pEntry, "OvDefNodeName", pDef ? pDef->GetNameOrDefault() : "DefNodeMissing");
    // The definition-missing bit is the loader's own note; files never carry it.
    const uint32_t uiMissing = pInstance->m_uiSgFlags & kDefinitionMissingBit;
    pInstance->m_uiSgFlags &= ~kDefinitionMissingBit;
    pInstance->WriteAttributes(pEntry, iMode);
    // This has to happen before the bit is put back below, because the unfrozen value would be
    // read from the live field at save time. Flags of 0x0805 are frozen as 0x0005, and the node
    // then returns to 0x0805.
    FreezeValues(pEntry, "m_uiSgFlags");
    m_Written.Append(pInstance);
    // uiMissing is either 0 or the bit itself, so a node that did not carry the bit does not gain
    // it.
    pInstance->m_uiSgFlags |= uiMissing;
    return 1;
}

void OvDefProjectNode::WriteSceneSubtree(OvXmlDocument* pDocument, OvSgNode* pNode, uint32_t* puiCounter, int iMode)
{
    for (OvSgNode* pAt = pNode; pAt; pAt = pAt->GetNextSibling())
    {
        if (OvProjectManager* pManager = OvProjectManager::Get())
        {
            pManager->m_uiProgressIndex = *puiCounter;
            pManager->m_ProgressItem = pAt->GetNameOrDefault();
        }
        // Holds also accepts nodes that belong to one of the project's file nodes, so the walk can
        // write instances that m_Instances does not list. A node that is not held is passed over,
        // yet its children are still visited.
        if (Holds(pAt))
        {
            // A node skipped here is still counted, and the later pass over m_Instances writes it
            // if it is listed there.
            if (!(pAt->m_uiExtFlags & kSkipInSceneWalk))
                WriteInstanceEntry(&pDocument->GetRoot(), pAt, iMode);
            ++*puiCounter;
        }
        WriteSceneSubtree(pDocument, pAt->GetFirstChild(), puiCounter, iMode);
        // Ends the loop when the sibling chain is a ring that leads back to the start; a chain
        // ending in null stops at the loop condition.
        if (pAt->GetNextSibling() == pNode)
            break;
    }
}

void OvDefProjectNode::WriteInstances(OvXmlDocument* pDocument, int iMode)
{
    uint32_t uiCounter = 0;
    OvApp* pApp = OvGetApp();
    // Without an application or a scene graph manager the walk is left out, and the pass over
    // m_Instances writes the listed instances by itself.
    if (OvManagerBase* pScenes = pApp ? pApp->GetCachedManager(OvCached_SceneGraph) : nullptr)
    {
        for (OvSgNode* pScene = pScenes->GetFirstSgNode(); pScene; pScene = pScene->m_pNextInstance)
        {
            // The walk follows a scene's siblings too, so a scene can be reached twice; m_Written
            // keeps it to one entry.
            if (ClassIdOf(pScene) == OvMakeClassId("OSCN"))
                WriteSceneSubtree(pDocument, pScene, &uiCounter, iMode);
        }
    }
    ProgressScope progress(OvProjectManager::Get());
    for (uint32_t i = 0; i < m_Instances.GetCount(); ++i)
    {
        auto* pInstance = dynamic_cast<OvSgNode*>(m_Instances.Get(i));
        progress.Step(m_Instances.GetCount(), i, pInstance);
        if (pInstance && !m_Written.Contains(pInstance))
            WriteInstanceEntry(&pDocument->GetRoot(), pInstance, iMode);
    }
}

void ProjectWriteAttributes(OvDefProjectNode* pProject, OvXmlDocument* pDocument, int iMode)
{
    if (!pProject || !pDocument)
        return;
    OvAttribute& root = pDocument->GetRoot();
    root.SetName("OrvaneKilnProject");
    OvProjectManager* pManager = OvProjectManager::Get();
    // The current project and the loading name are saved because a write may start while another
    // project is current; both are put back at the end.
    OvDefProjectNode* pOuterCurrent = pManager ? pManager->m_pCurrentProject : nullptr;
    const OvString outerName = pManager ? pManager->m_LoadingProjectName : OvString();
    if (pManager)
    {
        pManager->m_pCurrentProject = pProject;
        pManager->m_LoadingProjectName = pProject->GetNameOrDefault();
    }
    {
        ProgressScope progress(pManager);
        for (uint32_t i = 0; i < pProject->m_FileNodes.GetCount(); ++i)
        {
            // File nodes go out directly, not through WriteDefinitionEntry, so they use the
            // caller's mode and are not entered in m_Written.
            OvNodeBase* pFile = pProject->m_FileNodes.Get(i);
            progress.Step(pProject->m_FileNodes.GetCount(), i, pFile);
            const OvString key = EntryKey("D-", ClassIdOf(ManagerOf(pFile)), ClassIdOf(pFile));
            OvAttribute* pEntry = AddElement(&root, key.GetCString(), nullptr);
            AddElement(pEntry, "OvNodeName", RelativeName(pFile).GetCString());
            pFile->WriteAttributes(pEntry, iMode);
        }
    }
    {
        ProgressScope progress(pManager);
        for (uint32_t i = 0; i < pProject->m_Definitions.GetCount(); ++i)
        {
            auto* pDef = dynamic_cast<OvDefNode*>(pProject->m_Definitions.Get(i));
            progress.Step(pProject->m_Definitions.GetCount(), i, pDef);
            pProject->WriteDefinitionEntry(&root, pDef);
        }
    }
    {
        // This scope also restores the index and item that WriteSceneSubtree sets directly, before
        // WriteInstances opens a scope of its own.
        ProgressScope progress(pManager);
        pProject->WriteInstances(pDocument, iMode);
    }
    OvApp* pApp = OvGetApp();
    if (OvManagerBase* pShadows = pApp ? pApp->GetCachedManager(OvCached_Shadow) : nullptr)
        pProject->WriteManagerEntry(&root, pShadows);
    // Releases the references taken during the write. If entries stayed, the next write of this
    // project would take them for done and skip them.
    pProject->m_Written.Clear();
    if (pManager)
    {
        pManager->m_pCurrentProject = pOuterCurrent;
        pManager->m_LoadingProjectName = outerName;
    }
}
