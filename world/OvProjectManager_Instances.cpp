// The project loader's instance entries: finding an instance by name or by its
// time stamp, marking name conflicts, creating it from its definition or class,
// applying the entry and queuing its parent link.
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvDefNode.h"
#include "core/OvSgNode.h"
#include "runtime/OvApp.h"
#include "world/OvDefProjectNode.h"
#include "world/OvProjectManager.h"
#include "world/OvWorkspaceManager.h"

namespace
{
// Turns one instance entry of a project or workspace document into a live node. The entry must
// first pass checks on its name, class and parent. An existing instance is then looked for, by
// name when the entry has no time stamp, otherwise by stamp, class and definition name. If none
// fits, one is made from its definition or, failing that, its class. The entry is read over the
// node, protected flags are put back, and the node goes to the active project or else the
// workspace manager. One counted reference is carried through and dropped at the end.
constexpr OvClassId kSceneClass = OvMakeClassId("OSCN");
constexpr OvClassId kWindowClass = OvMakeClassId("OWIN");
constexpr OvClassId kSplineElementClass = OvMakeClassId("OSNT");
constexpr uint32_t kDefinitionMissingBit = 1u << 11;
const char kConflictMarker[] = "_CONFLICT_PLEASE_SEE_LOGS_";

// Tests the node itself before its children, so the first match in document order wins, however
// deep it lies.
OvAttribute* FindDepthFirst(OvAttribute* pNode, const char* pcTag)
{
    if (!pNode)
        return nullptr;
    if (pNode->IsNamed(pcTag))
        return pNode;
    for (int32_t i = 0; i < pNode->GetChildCount(); ++i)
    {
        if (OvAttribute* pFound = FindDepthFirst(pNode->GetChild(i), pcTag))
            return pFound;
    }
    return nullptr;
}

// Answers 0 for a null node or one without a class record, so callers can compare ids without
// further checks.
OvClassId ClassIdOf(const OvNodeBase* pNode)
{
    const OV_RTTI* pRecord = pNode ? pNode->GetRtti() : nullptr;
    return pRecord ? pRecord->GetClassId() : 0;
}

// Keeps the stamp search from handing out a new reference to a node that is already being deleted.
bool IsGone(const OvNodeBase* pNode)
{
    return pNode->IsDeletePending() || pNode->GetRefCount() <= 0;
}

bool IsNeverLinked(const OvNodeBase* pNode)
{
    // Windows, scenes and areas sit at the top of their trees.
    const OvClassId cId = ClassIdOf(pNode);
    return cId == kSceneClass || cId == kWindowClass || cId == OvMakeClassId("OARS");
}

// A time-stamped instance of the class whose definition has the given name, or
// that has none for "DefNodeMissing". Counted.
OvSgNode* FindStampedInstance(OvManagerBase* pManager, OvClassId cNode, const OvString& stamp, const char* pcDefName)
{
    // Held through the AddRef below, so the reference is taken before the guard lets go of the
    // list.
    OvSpinLockGuard guard(pManager->m_Lock);
    const bool bMissing = std::strcmp(pcDefName, "DefNodeMissing") == 0;
    for (OvSgNode* pNode = pManager->GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
    {
        if (ClassIdOf(pNode) != cNode || !pNode->TimeStamp.IsEqual(stamp) || IsGone(pNode))
            continue;
        OvDefNode* pDef = pNode->GetDefinition();
        if (bMissing ? pDef != nullptr : (!pDef || std::strcmp(pDef->GetNameOrDefault(), pcDefName) != 0))
            continue;
        pNode->AddRef();
        return pNode;
    }
    return nullptr;
}
// A window made from its class looks through the default camera and joins the
// window manager's list.
void SetUpNewWindow(OvApp* pApp, OvSgNode* pWindow)
{
    auto* pHooks = dynamic_cast<OvProjectWindowHooks*>(pApp->GetCachedManager(OvCached_Window));
    if (!pHooks)
        return;
    OvManagerBase* pCameras = pApp->GetCachedManager(OvCached_Camera);
    OvSgNode* pCamera = pCameras ? pCameras->FindSgNodeByName("OvDefaultCamera") : nullptr;
    pHooks->SetWindowCamera(pWindow, pCamera);
    // Ends the reference the name lookup gave; the window has been handed the camera by now.
    OvNodeBase::Release(pCamera);
    pHooks->AddWindowOnce(pWindow);
}
}  // namespace

void OvProjectManager::ProjectCreateNodes(OvAttribute* pEntry, uint32_t uiFlags, OvNodeBase* pParent,
                                          OvClassId cManager, OvClassId cNode, OvAttribute* pParentElement)
{
    if (!pEntry || pEntry->GetChildCount() == 0)
        return;
    // The first child holds the instance name, which is why an entry without children is dropped
    // above.
    OvAttribute* pNameElement = pEntry->GetChild(0);
    OvApp* pApp = OvGetApp();
    OvManagerBase* pManager = pApp ? pApp->FindClassInManager(cManager, cNode, nullptr) : nullptr;
    if (!pManager)
        return;
    OvString name = pNameElement->m_Text;
    if (name.IsEqualCString("OvDefaultScene") || name.IsEqualCString("OvDefaultWindow"))
        return;

    OvString parentName;
    if (!pParentElement)
    {
        // Without a parent element only scenes, windows and the debug camera are accepted. Areas
        // are not among them, so they need one although they are never linked.
        if (!name.IsEqualCString("OvDebugCamera") && cNode != kSceneClass && cNode != kWindowClass)
            return;
    }
    else
    {
        OvClassId cParentManager = 0, cParentNode = 0;
        ParseParentText(pParentElement->m_Text.GetCString(), &cParentManager, &cParentNode, &parentName);
        // Only the parent's class is checked here, not whether the parent exists; the link itself
        // is queued by name further down.
        if (!pApp->FindClassInManager(cParentManager, cParentNode, nullptr))
            return;
    }

    OvSgNode* pInstance = nullptr;
    uint32_t uiDefinitionMissing = 0;
    OvAttribute* pStamp = FindDepthFirst(pEntry, "TimeStamp");
    OvAttribute* pDefName = FindDepthFirst(pEntry, "OvDefNodeName");
    if (!pStamp || pStamp->m_Text.IsEmpty())
    {
        pInstance = pManager->FindSgNodeByName(name.GetCString());
        // A found instance without a stamp is reused. If it has one, "Lamp" becomes
        // "Lamp_CONFLICT_PLEASE_SEE_LOGS_", and a name already holding the marker gains one more
        // underscore.
        if (pInstance && !pInstance->TimeStamp.IsEmpty())
        {
            // The name belongs to an editor-made instance: keep it and make a
            // second one whose name shows the clash. The entry carries the new
            // name so that later readers of the document see it too.
            if (OvManagerBase::ContainsNoCase(name.GetCString(), kConflictMarker))
                name.AppendChar('_');
            else
                name.AppendCString(kConflictMarker);
            pNameElement->m_Text = name;
            OvNodeBase::Release(pInstance);
            pInstance = nullptr;
        }
    }
    else if (pDefName)
    {
        // The stamp identifies the instance even when its name differs, so a match is renamed to
        // the entry's name instead of being made twice.
        pInstance = FindStampedInstance(pManager, cNode, pStamp->m_Text, pDefName->m_Text.GetCString());
        if (pInstance)
            pInstance->SetName(name.GetCString());
    }

    if (!pInstance)
    {
        // Nothing is made without a definition name. Stamped entries lacking one also end here,
        // since no lookup was done for them.
        if (!pDefName)
            return;
        if (OvDefNode* pDef = pManager->FindDefNodeByName(pDefName->m_Text.GetCString()))
        {
            pDef->m_uiExtFlags |= Bnf_AsyncOutOfService;
            pInstance = pDef->CreateInstance(0, name.GetCString(), nullptr, 1);  // counted
            pDef->m_uiExtFlags &= ~Bnf_AsyncOutOfService;
            if (!pInstance)
            {
                // The definition made nothing, so the class makes the node, and the flag and the
                // definition are then set on it by hand.
                pInstance =
                    dynamic_cast<OvSgNode*>(pManager->CreateNode(name.GetCString(), pManager->FindClassOfId(cNode)));
                if (pInstance)
                {
                    pInstance->m_uiExtFlags |= Bnf_AsyncOutOfService;
                    pInstance->SetDefinition(pDef);
                }
            }
            if (pInstance)
                pInstance->SetName(name.GetCString());
            OvNodeBase::Release(pDef);
        }
        else
        {
            uiDefinitionMissing = cNode == kSplineElementClass ? 0u : 1u;
            // An entry naming the manager's own class must not make a node of that class.
            if (pManager->GetRtti() && pManager->GetRtti()->GetClassId() == cNode)
                return;
            // The uncast pointer is kept so that a node of another kind can still be released when
            // the cast gives null.
            OvNodeBase* pMade = pManager->CreateNode(name.GetCString(), pManager->FindClassOfId(cNode));
            pInstance = dynamic_cast<OvSgNode*>(pMade);
            if (!pInstance)
                OvNodeBase::Release(pMade);
            else
            {
                pInstance->m_uiExtFlags |= Bnf_AsyncOutOfService;
                if (cNode == kWindowClass)
                    SetUpNewWindow(pApp, pInstance);
            }
        }
    }
    if (!pInstance)
        return;

    // Both words are saved before ReadAttributes, which can overwrite them.
    const uint32_t uiBase = pInstance->m_uiBaseFlags;
    const uint32_t uiExt = pInstance->m_uiExtFlags;
    pInstance->ReadAttributes(pEntry);
    // The file decides only the bits inside the mask. With a mask of 0x0F, 0xA5 before and 0x3C
    // after reading give 0x0C | 0xA0 = 0xAC.
    pInstance->m_uiBaseFlags =
        (pInstance->m_uiBaseFlags & OV_PROJECT_FILE_BASE_BITS) | (uiBase & ~OV_PROJECT_FILE_BASE_BITS);
    pInstance->m_uiExtFlags =
        (pInstance->m_uiExtFlags & OV_PROJECT_FILE_EXT_BITS) | (uiExt & ~OV_PROJECT_FILE_EXT_BITS);
    pInstance->SetTimeStamp(pInstance->TimeStamp.GetCString(), 1);
    // Overrides the merge for two bits: debug rendering ends up off, and the auto-instance bit
    // keeps its value from before the read.
    pInstance->m_uiBaseFlags =
        (pInstance->m_uiBaseFlags & ~(Bnf_ActiveDebugRender | Bnf_AutoInstance)) | (uiBase & Bnf_AutoInstance);
    // Set only when this call made the node by class because its definition was not found; reused
    // nodes and "OSNT" nodes have it cleared.
    pInstance->m_uiSgFlags =
        (pInstance->m_uiSgFlags & ~kDefinitionMissingBit) | (uiDefinitionMissing ? kDefinitionMissingBit : 0u);

    OvDefProjectNode* pProject = GetActiveProject();
    if (pProject)
    {
        ResolveNameConflicts(pProject, pInstance, 0);
        bool bNewlyOwned = false;
        if (!OvIsBatchName(pInstance->GetName()) && !pProject->m_Instances.Contains(pInstance))
        {
            pInstance->m_uiExtFlags |= Bnf_AsyncOutOfService;
            pProject->AddLoadMark(pInstance);
            // The serialise bit guards the append: a node that already carries it gets the load
            // mark but is not added to the instances.
            if (!(pInstance->m_uiBaseFlags & Bnf_Serialise))
            {
                pInstance->m_uiBaseFlags |= Bnf_Serialise;
                pProject->AppendInstance(pInstance);
                bNewlyOwned = true;
            }
        }
        pInstance->m_uiBaseFlags &= ~(Bnf_ActiveDebugRender | Bnf_ProjectClearedBit19);
        // Captured after the entry has been applied, so the reset that follows works from the
        // loaded values.
        pInstance->CaptureResetState();
        pInstance->Reset(nullptr);
        // Children the new instance already has join the project with it; for a node not appended
        // above this is skipped.
        if (bNewlyOwned && pInstance->GetFirstChild())
            AddNodeTreeToProject(pProject, pInstance->GetFirstChild());
    }
    else if (OvWorkspaceManager* pWorkspaces = OvWorkspaceManager::Get())
        pWorkspaces->KeepWorkspaceInstance(pInstance);

    if (!IsNeverLinked(pInstance) && !parentName.IsEmpty())
    {
        if (OvWorkspaceManager* pWorkspaces = OvWorkspaceManager::Get())
            pWorkspaces->AddPendingParent(pInstance, parentName);
    }
    if (!pInstance->IsFromFile())
        pInstance->OnLoaded();
    // Balances the counted reference from whichever lookup or creation supplied the instance.
    OvNodeBase::Release(pInstance);
    OvNodeBase::Release(pProject);
}
