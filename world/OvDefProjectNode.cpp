/*
 * Keeps a project's membership lists and the flags that go with them. Registration sets
 * Bnf_Serialise on the definition or instance it is handed and appends it to a list; RemoveNode,
 * Holds and DeleteRuntimeData then work from those lists. Bnf_Serialise also acts as a claim:
 * non-recursive registration passes over a definition or instance that already carries it, and
 * RemoveNode leaves one that lacks it in place. ResolveNameConflicts starts from one node and may
 * climb to its parents, while AddNodeTreeToProject goes down a tree and resets what it visits.
 */
#include "world/OvDefProjectNode.h"

#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvDefNodeRecord.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "core/OvDataTypes.h"
#include "core/OvManagerBase.h"
#include "core/OvMenu.h"
#include "core/OvSgNode.h"
#include "core/OvString.h"
#include "runtime/OvDefFileNode.h"
#include "world/OvProjectManager.h"

OV_RTTI OvDefProjectNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefProjectNode", &OvDefNode::s_Rtti, OvMakeClassId("OVPD"), 0,
                                 OV_DEF_NODE_STORED_SIZE, &OvProjectManager::s_pInstance,
                                 &OvNewObject<OvDefProjectNode>, 1);

namespace
{
bool IsSceneNode(const OvNodeBase* pNode)
{
    const OV_RTTI* pRecord = pNode->GetRtti();
    return pRecord && pRecord->GetClassId() == OvMakeClassId("OSCN");
}

const char kDeleteOrRename[] = "_DELETE_OR_RENAME_";

void TakeOwnership(OvNodeBase* pNode)
{
    pNode->m_uiBaseFlags = (pNode->m_uiBaseFlags | Bnf_Serialise) & ~Bnf_ProjectClearedBit19;
}
}  // namespace

bool OvIsBatchName(const char* pcName)
{
    // A null name is tested as "NoName" and so answers false; "MyBATCH_2" answers true.
    return OvManagerBase::ContainsNoCase(pcName ? pcName : "NoName", "Batch");
}

OvDefProjectNode::OvDefProjectNode() = default;

OvDefProjectNode::~OvDefProjectNode()
{
    m_FileNodes.Clear();
    m_Definitions.Clear();
    m_Instances.Clear();
    m_Written.Clear();
    // The four lists above drop their references; this one holds plain pointers, so just its
    // storage is freed.
    GrowArrayFree(&m_LoadMarks);
}

void OvDefProjectNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // These fields sit in the static class record, so they apply to the class as a whole and not
    // to this node.
    s_Rtti.m_pcIcon = "Icons/OvProjectNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvProjectNode.bmp";
    s_Rtti.m_iClassFlagA = 1;
    s_Rtti.m_iClassFlagB = 0;
    s_Rtti.m_iClassFlagD = 1;
    // Command 22 of kind 7: the editing side decides what it does.
    if (pMenu)
        AddMenuEntry(pMenu->GetRoot(), "Add File to Project...", 1, 7, 22, 0, 0);
    // The menu and the root are tested apart, so a call may pass either one alone. The attribute
    // is bound to the address of m_uiMasterProject, so it must not be used after this node is
    // gone.
    if (pRoot)
        pRoot->AddAttribute(
            "Master_Project",
            MakeAttributeType(ATTR_TYPE_U32 | (ATTR_WIDGET_FLAG_BIT << ATTR_WIDGET_SHIFT), 0, 0x7FFFFFFFu),
            &m_uiMasterProject);
}

void OvDefProjectNode::DeleteRuntimeData()
{
    // Counting down with i-- > 0 visits 2, 1, 0 for three entries and nothing for an empty list.
    // Instances are unlinked while the definition list still holds its references.
    for (uint32_t i = m_Instances.GetCount(); i-- > 0;)
    {
        if (OvNodeBase* pNode = m_Instances.Get(i))
            pNode->RemoveFromTree(1, 1);
    }
    m_Instances.Clear();
    for (uint32_t i = m_Definitions.GetCount(); i-- > 0;)
    {
        if (OvNodeBase* pNode = m_Definitions.Get(i))
            pNode->RemoveFromTree(1, 1);
    }
    m_Definitions.Clear();
    m_FileNodes.Clear();
    m_Written.Clear();
    OvDefNode::DeleteRuntimeData();
}

void OvDefProjectNode::AddInstanceSubtree(OvSgNode* pNode)
{
    // The loop takes pNode's following siblings too. With B and C under A, and D next to A, the
    // order is A, B, C, D, so a parent comes before its children.
    for (; pNode; pNode = pNode->GetNextSibling())
    {
        m_Instances.Append(pNode);
        AddInstanceSubtree(pNode->GetFirstChild());
    }
}

void OvDefProjectNode::AddDefinitionSubtree(OvDefNode* pNode)
{
    for (; pNode; pNode = pNode->GetNextSiblingDef())
    {
        m_Definitions.Append(pNode);
        AddDefinitionSubtree(pNode->GetFirstChildDef());
    }
}

int OvDefProjectNode::RemoveNode(OvNodeBase* pNode, int bRecursive)
{
    if (!pNode)
        return 0;
    // File nodes are settled before the OvDefNode test and need no Bnf_Serialise to be removed.
    if (dynamic_cast<OvDefFileNode*>(pNode))
        return m_FileNodes.Remove(pNode);
    if (auto* pDef = dynamic_cast<OvDefNode*>(pNode))
    {
        if (bRecursive)
        {
            // The answers for the children are dropped: the result tells of pNode alone, even when
            // a child was removed.
            for (OvDefNode* pChild = pDef->GetFirstChildDef(); pChild; pChild = pChild->GetNextSiblingDef())
                RemoveNode(pChild, 1);
        }
        return (pNode->m_uiBaseFlags & Bnf_Serialise) ? m_Definitions.Remove(pNode) : 0;
    }
    if (auto* pSg = dynamic_cast<OvSgNode*>(pNode))
    {
        if (bRecursive)
        {
            for (OvSgNode* pChild = pSg->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
                RemoveNode(pChild, 1);
        }
        return (pNode->m_uiBaseFlags & Bnf_Serialise) ? m_Instances.Remove(pNode) : 0;
    }
    return 0;
}

bool OvDefProjectNode::Holds(OvNodeBase* pNode)
{
    if (!pNode)
        return false;
    if (m_Definitions.Contains(pNode) || m_Instances.Contains(pNode) || m_FileNodes.Contains(pNode))
        return true;
    for (uint32_t i = 0; i < m_FileNodes.GetCount(); ++i)
    {
        auto* pFile = dynamic_cast<OvDefFileNode*>(m_FileNodes.Get(i));
        if (!pFile)
            continue;
        for (uint32_t j = 0; j < pFile->GetDefinitionCount(); ++j)
        {
            if (pFile->GetDefinitionAt(j) == pNode)
                return true;
        }
        if (OvNodeBase* pFound = pFile->FindInstance(pNode))
        {
            // FindInstance hands out a reference, which is given back at once because just the
            // match matters here.
            OvNodeBase::Release(pFound);
            return true;
        }
    }
    return false;
}

int ResolveNameConflicts(OvDefProjectNode* pProject, OvNodeBase* pNode, int bRecursive)
{
    // Scene nodes are turned away here, which also ends the climb through the parents further
    // down.
    if (!pProject || !pNode || IsSceneNode(pNode))
        return 0;
    if (dynamic_cast<OvDefFileNode*>(pNode))
    {
        if (pProject->m_FileNodes.Contains(pNode))
            return 0;
        pProject->m_FileNodes.Append(pNode);
        return 1;
    }
    if (auto* pDef = dynamic_cast<OvDefNode*>(pNode))
    {
        if (bRecursive)
        {
            TakeOwnership(pDef);
            pProject->m_Definitions.Append(pDef);
            pProject->AddDefinitionSubtree(pDef->GetFirstChildDef());
            pProject->AddDefinitionSubtree(pDef->GetNextSiblingDef());
            return 1;
        }
        if (pProject->m_Definitions.Contains(pDef) || (pDef->m_uiBaseFlags & Bnf_Serialise))
            return 0;
        TakeOwnership(pDef);
        pProject->m_Definitions.Append(pDef);
        return 1;
    }
    auto* pSg = dynamic_cast<OvSgNode*>(pNode);
    if (!pSg)
        return 0;
    // Without m_uiMasterProject a recursive call carries on below as a single registration, and
    // the children are not taken.
    if (bRecursive && pProject->m_uiMasterProject)
    {
        TakeOwnership(pSg);
        pProject->m_Instances.Append(pSg);
        pProject->AddInstanceSubtree(pSg->GetFirstChild());
        pProject->AddInstanceSubtree(pSg->GetNextSibling());
        return 1;
    }
    if (!pSg->TimeStamp.IsEmpty())
    {
        // A time-stamped name may carry the "Def:3" form of an editor name; a
        // name already in use is marked so that the author sees the clash.
        OvString copy;
        for (const char* pc = pSg->GetNameOrDefault(); *pc; ++pc)
            copy.AppendChar(*pc == ':' ? '_' : *pc);
        // The name is emptied before the lookup so that the search does not find this very node
        // and report a clash with itself.
        pSg->SetName("");
        OvNodeBase* pTaken = OvGetApplication() ? OvGetApplication()->FindNodeByName(copy.GetCString()) : nullptr;
        if (pTaken)
        {
            OvNodeBase::Release(pTaken);
            // "Def:3" has become "Def_3" by now; if that is taken it turns into
            // "Def_3_DELETE_OR_RENAME_". A name that already has the marker gets one more "_"
            // instead of a second marker.
            if (OvManagerBase::ContainsNoCase(copy.GetCString(), kDeleteOrRename))
                copy.AppendChar('_');
            else
                copy.AppendCString(kDeleteOrRename);
        }
        pSg->SetName(copy.GetCString());
        // The parent is registered before the node, so a newly added parent stands ahead of it in
        // m_Instances. The climb goes on past the parent only if that one has a time stamp too.
        if (OvSgNode* pParent = pSg->GetParent())
            ResolveNameConflicts(pProject, pParent, 0);
    }
    if (OvIsBatchName(pSg->GetName()) || pProject->m_Instances.Contains(pSg))
        return 0;
    pSg->m_uiExtFlags |= Bnf_AsyncOutOfService;
    pProject->AddLoadMark(pSg);
    // An instance that is already claimed keeps its new load mark but joins no list, hence the 0.
    if (pSg->m_uiBaseFlags & Bnf_Serialise)
        return 0;
    TakeOwnership(pSg);
    pProject->m_Instances.Append(pSg);
    return 1;
}

void AddNodeTreeToProject(OvDefProjectNode* pProject, OvSgNode* pNode)
{
    for (; pNode; pNode = pNode->GetNextSibling())
    {
        pNode->m_uiExtFlags |= Bnf_AsyncOutOfService;
        // A "Batch" node has the flag from the line above but gets neither a load-mark entry nor
        // membership.
        if (pProject && !OvIsBatchName(pNode->GetName()) && !pProject->m_Instances.Contains(pNode))
        {
            pProject->AddLoadMark(pNode);
            if (!(pNode->m_uiBaseFlags & Bnf_Serialise))
            {
                TakeOwnership(pNode);
                pProject->m_Instances.Append(pNode);
            }
        }
        // From here on members, "Batch" nodes and nodes visited with a null project are treated
        // alike. Both flags are cleared before the reset state is captured, and Reset runs after
        // the capture.
        pNode->m_uiBaseFlags &= ~(Bnf_ProjectClearedBit19 | Bnf_ActiveDebugRender);
        pNode->CaptureResetState();
        pNode->Reset(nullptr);
        AddNodeTreeToProject(pProject, pNode->GetFirstChild());
    }
}
