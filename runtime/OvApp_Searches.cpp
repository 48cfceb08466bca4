// The application's engine-wide searches, its node factory by class name and its
// project paths.
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvCString.h"
#include "core/OvDefNode.h"
#include "core/OvManagerBase.h"
#include "core/OvSgNode.h"
#include "runtime/OvApp.h"
#include "runtime/OvNeighbourInterfaces.h"

namespace
{
// The first record over all managers' class lists whose name equals the text
// exactly; the search stops at the first equal name.
OV_RTTI* FindRecordByName(OvManagerBase* pFirst, const OvString& className)
{
    for (OvManagerBase* pManager = pFirst; pManager; pManager = pManager->m_pNextManager)
    {
        const OvPtrArray& classes = pManager->GetClasses();
        for (uint32_t i = 0; i < classes.GetCount(); ++i)
        {
            auto* pRecord = static_cast<OV_RTTI*>(classes.Get(i));
            // Null entries and records without a name are passed over, so a hole in one class list
            // does not end the search.
            if (pRecord && pRecord->GetName() && className.IsEqualCString(pRecord->GetName()))
                return pRecord;
        }
    }
    return nullptr;
}

// Reads the manager through the record's slot at the moment of the call. A null record, a record
// without a slot, an empty slot and a slot whose node is not an OvManagerBase all give null, so
// callers need just one test.
OvManagerBase* GetSlotManager(const OV_RTTI* pRecord)
{
    OvNodeBase** ppSlot = pRecord ? pRecord->GetManagerSlot() : nullptr;
    return ppSlot ? dynamic_cast<OvManagerBase*>(*ppSlot) : nullptr;
}

// The terminator needs room too: a path of OV_PROJECT_PATH_SIZE - 1 characters is the longest that
// passes, and one of exactly OV_PROJECT_PATH_SIZE is refused. pcPath must not be null.
bool IsPathTooLong(const char* pcPath)
{
    return std::strlen(pcPath) >= size_t(OV_PROJECT_PATH_SIZE);
}

// Copies the text with its terminator and checks nothing. The caller must have tested the path
// with IsPathTooLong, pcOut must have room for it, and because this is a memcpy the two buffers
// must not overlap.
void CopyPath(const char* pcPath, char* pcOut)
{
    std::memcpy(pcOut, pcPath, std::strlen(pcPath) + 1);
}

OvNodeBase* CurrentDocument(OvManagerBase* pManager)
{
    // A dynamic_cast of null gives null, so an empty cache slot and a manager without the document
    // interface both read as "no current document".
    auto* pDocuments = dynamic_cast<OvCurrentDocumentInterface*>(pManager);
    return pDocuments ? pDocuments->GetCurrentDocumentNode() : nullptr;
}
}  // namespace

// Managers are asked in list order and the first answer wins: when two managers hold the same
// short name, the one earlier in the list decides.
OvNodeBase* OvApp::FindDefNodeByShortName(const char* pcName)
{
    for (OvManagerBase* pManager = m_pFirstManager; pManager; pManager = pManager->m_pNextManager)
    {
        if (OvNodeBase* pFound = pManager->FindDefNodeByShortName(pcName))
            return pFound;
    }
    return nullptr;
}

OvNodeBase* OvApp::FindSgNodeByShortName(const char* pcName)
{
    for (OvManagerBase* pManager = m_pFirstManager; pManager; pManager = pManager->m_pNextManager)
    {
        if (OvNodeBase* pFound = pManager->FindSgNodeByShortName(pcName))
            return pFound;
    }
    return nullptr;
}

// Manager order counts before node kind. Each manager is asked for a definition and then for a
// scene node before the next one is tried, so a scene node in the first manager beats a definition
// of the same name in the second.
OvNodeBase* OvApp::FindNodeByName(const char* pcName)
{
    for (OvManagerBase* pManager = m_pFirstManager; pManager; pManager = pManager->m_pNextManager)
    {
        if (OvNodeBase* pFound = pManager->FindDefNodeByName(pcName))
            return pFound;
        if (OvNodeBase* pFound = pManager->FindSgNodeByName(pcName))
            return pFound;
    }
    return nullptr;
}

// Unlike the two single-kind short name searches, this one mixes both kinds, in the same order as
// FindNodeByName: definition first, then scene node, manager by manager.
OvNodeBase* OvApp::FindNodeByShortName(const char* pcName)
{
    for (OvManagerBase* pManager = m_pFirstManager; pManager; pManager = pManager->m_pNextManager)
    {
        if (OvNodeBase* pFound = pManager->FindDefNodeByShortName(pcName))
            return pFound;
        if (OvNodeBase* pFound = pManager->FindSgNodeByShortName(pcName))
            return pFound;
    }
    return nullptr;
}

// The text and iFlag go unchanged to both searches of each manager, which decide what counts as a
// partial match.
OvNodeBase* OvApp::FindNodeByPartialName(const char* pcText, int iFlag)
{
    for (OvManagerBase* pManager = m_pFirstManager; pManager; pManager = pManager->m_pNextManager)
    {
        if (OvNodeBase* pFound = pManager->FindDefNodeByPartialName(pcText, iFlag))
            return pFound;
        if (OvNodeBase* pFound = pManager->FindSgNodeByPartialName(pcText, iFlag))
            return pFound;
    }
    return nullptr;
}

// Walks the managers' node lists itself and ignores case. The node found comes back with a
// reference added here, which the caller has to release; a null tag finds nothing.
OvNodeBase* OvApp::FindNodeByTag(const char* pcTag)
{
    if (!pcTag)
        return nullptr;
    for (OvManagerBase* pManager = m_pFirstManager; pManager; pManager = pManager->m_pNextManager)
    {
        for (OvDefNode* pDef = pManager->m_pDefNodes; pDef; pDef = pDef->m_pNextDef)
        {
            if (StringCompareNoCase(pDef->GetTagOrDefault(), pcTag) == 0)
            {
                // The reference is taken before the node leaves the search, so the caller holds a
                // counted node and not just a list entry.
                pDef->AddRef();
                return pDef;
            }
        }
        for (OvSgNode* pNode = pManager->m_pSgNodes; pNode; pNode = pNode->m_pNextInstance)
        {
            if (StringCompareNoCase(pNode->GetTagOrDefault(), pcTag) == 0)
            {
                pNode->AddRef();
                return pNode;
            }
        }
    }
    return nullptr;
}

// Matches the text against the manager's GetNameOrDefault, not against the name in its RTTI
// record, and case matters here, unlike in the tag and partial name searches.
OvManagerBase* OvApp::FindManager(const char* pcClassName)
{
    if (!pcClassName)
        return nullptr;
    for (OvManagerBase* pManager = m_pFirstManager; pManager; pManager = pManager->m_pNextManager)
    {
        if (std::strcmp(pManager->GetNameOrDefault(), pcClassName) == 0)
            return pManager;
    }
    return nullptr;
}

OvManagerBase* OvApp::FindManagerOfClassId(OvClassId cClassId)
{
    return FindManagerAndClassOfClassId(cClassId, nullptr);
}

// The first manager whose class list knows the id wins. The optional out value points into that
// class's record header, so it stays good only as long as the record does; when nothing is found
// it is left untouched.
OvManagerBase* OvApp::FindManagerAndClassOfClassId(OvClassId cClassId, const OvClassId** ppOutClassId)
{
    for (OvManagerBase* pManager = m_pFirstManager; pManager; pManager = pManager->m_pNextManager)
    {
        if (const OV_RTTI* pRecord = pManager->FindClassOfId(cClassId))
        {
            if (ppOutClassId)
                *ppOutClassId = &pRecord->GetHeader()->m_cClassId;
            return pManager;
        }
    }
    return nullptr;
}

// Here the manager is chosen first, by the id of its own class, and only then is the class looked
// up in it.
OvManagerBase* OvApp::FindClassInManager(OvClassId cManagerClassId, OvClassId cClassId,
                                         const OvClassId** ppOutClassId)
{
    for (OvManagerBase* pManager = m_pFirstManager; pManager; pManager = pManager->m_pNextManager)
    {
        const OV_RTTI* pOwn = pManager->GetRtti();
        if (!pOwn || pOwn->GetClassId() != cManagerClassId)
            continue;
        const OV_RTTI* pRecord = pManager->FindClassOfId(cClassId);
        // The search ends at the first manager of the wanted class, even when it does not know
        // cClassId; later managers of the same class are not tried.
        if (!pRecord)
            return nullptr;
        if (ppOutClassId)
            *ppOutClassId = &pRecord->GetHeader()->m_cClassId;
        return pManager;
    }
    return nullptr;
}

// Compares addresses, not names, and appends to the array without clearing it, so results of
// several calls add up. A manager is appended once for each list entry that is the node.
void OvApp::CollectManagersHoldingNode(OvNodeBase* pNode, OvPtrArray* pArray)
{
    if (!pNode || !pArray)
        return;
    for (OvManagerBase* pManager = m_pFirstManager; pManager; pManager = pManager->m_pNextManager)
    {
        for (OvDefNode* pDef = pManager->m_pDefNodes; pDef; pDef = pDef->m_pNextDef)
        {
            if (pDef == pNode)
                pArray->Append(static_cast<void*>(pManager));
        }
        for (OvSgNode* pInstance = pManager->m_pSgNodes; pInstance; pInstance = pInstance->m_pNextInstance)
        {
            if (pInstance == pNode)
                pArray->Append(static_cast<void*>(pManager));
        }
    }
}

// Null or empty text finds nothing. For each manager its own class name is tried before the
// classes it lists, so an earlier manager that matches through a listed class beats a later one
// that matches by its own name.
OvManagerBase* OvApp::FindManagerByPartialName(const char* pcText)
{
    if (!pcText || !*pcText)
        return nullptr;
    for (OvManagerBase* pManager = m_pFirstManager; pManager; pManager = pManager->m_pNextManager)
    {
        const OV_RTTI* pOwn = pManager->GetRtti();
        if (pOwn && OvManagerBase::ContainsNoCase(pOwn->GetName(), pcText))
            return pManager;
        const OvPtrArray& classes = pManager->GetClasses();
        for (uint32_t i = 0; i < classes.GetCount(); ++i)
        {
            const auto* pRecord = static_cast<const OV_RTTI*>(classes.Get(i));
            if (pRecord && OvManagerBase::ContainsNoCase(pRecord->GetName(), pcText))
                return pManager;
        }
    }
    return nullptr;
}

// Answers the manager and hands the node out through ppOutNode, which may be null. No reference is
// added to the node, unlike in FindNodeByTag, and on failure *ppOutNode keeps its old value.
OvManagerBase* OvApp::FindManagerOfDefNode(const OvString& name, OvNodeBase** ppOutNode)
{
    for (OvManagerBase* pManager = m_pFirstManager; pManager; pManager = pManager->m_pNextManager)
    {
        for (OvDefNode* pDef = pManager->m_pDefNodes; pDef; pDef = pDef->m_pNextDef)
        {
            if (pDef->GetName() && name.IsEqualCString(pDef->GetName()))
            {
                if (ppOutNode)
                    *ppOutNode = pDef;
                return pManager;
            }
        }
    }
    return nullptr;
}

// The scene node counterpart of FindManagerOfDefNode, with the same rules for ppOutNode; nodes
// without a name are skipped.
OvManagerBase* OvApp::FindManagerOfSgNode(const OvString& name, OvNodeBase** ppOutNode)
{
    for (OvManagerBase* pManager = m_pFirstManager; pManager; pManager = pManager->m_pNextManager)
    {
        for (OvSgNode* pNode = pManager->m_pSgNodes; pNode; pNode = pNode->m_pNextInstance)
        {
            if (pNode->GetName() && name.IsEqualCString(pNode->GetName()))
            {
                if (ppOutNode)
                    *ppOutNode = pNode;
                return pManager;
            }
        }
    }
    return nullptr;
}

// A record counts only while its slot holds a manager. If the first record of that name has none,
// the answer is null and the search does not go on to another record of the same name.
OV_RTTI* OvApp::FindClassByName(const OvString& className)
{
    OV_RTTI* pRecord = FindRecordByName(m_pFirstManager, className);
    return GetSlotManager(pRecord) ? pRecord : nullptr;
}

// Points into the record's header, and gives null under the same conditions as FindClassByName.
const OvClassId* OvApp::FindClassIdByName(const OvString& className)
{
    const OV_RTTI* pRecord = FindClassByName(className);
    return pRecord ? &pRecord->GetHeader()->m_cClassId : nullptr;
}

// Goes from name to record, to the manager in its slot, to that manager's own record for the class
// id, and creates the node from the latter's header. The node is returned with a reference added
// for the caller; null means that one of these steps failed.
OvNodeBase* OvApp::CreateNodeByClassName(const OvString& className, int bWithRuntimeData)
{
    const OV_RTTI* pFound = FindClassByName(className);
    OvManagerBase* pManager = GetSlotManager(pFound);
    if (!pManager)
        return nullptr;
    // The name search may have met the record in another manager's list, so the class is looked up
    // again by id in the manager that the slot names.
    const OV_RTTI* pRecord = pManager->FindClassOfId(pFound->GetClassId());
    if (!pRecord)
        return nullptr;
    OvNodeBase* pNode = CreateNodeOfClass(pRecord->GetHeader(), bWithRuntimeData);
    if (pNode)
        pNode->AddRef();
    return pNode;
}

// --- Project paths --------------------------------------------------------------------------

OvString OvApp::GetCurrentProjectFileName()
{
    // The project's document goes first; the workspace's is used only when there is none. With
    // neither, the result is a default OvString, which the path methods below test with IsNull.
    OvNodeBase* pNode = CurrentDocument(m_apCachedManagers[OvCached_Project]);
    if (!pNode)
        pNode = CurrentDocument(m_apCachedManagers[OvCached_Workspace]);
    if (!pNode)
        return OvString();
    // The extra reference keeps the document alive while its name is read.
    pNode->AddRef();
    OvString name(pNode->GetNameOrDefault());
    OvNodeBase::Release(pNode);
    return name;
}

// Answers 0 without touching pcOut for a null argument or a path that is too long, and 0 when the
// file manager cannot resolve the path. pcOut should have room for OV_PROJECT_PATH_SIZE
// characters.
int OvApp::ResolveProjectPath(const char* pcPath, char* pcOut)
{
    if (!pcPath || !pcOut || IsPathTooLong(pcPath))
        return 0;
    const OvString file = GetCurrentProjectFileName();
    if (!file.IsNull())
    {
        if (auto* pPaths = dynamic_cast<OvProjectPathInterface*>(m_apCachedManagers[OvCached_File]))
            return pPaths->MakeAbsolutePath(file.GetCString(), pcPath, pcOut) ? 1 : 0;
    }
    // No project, or no file manager to resolve against: the path as it is (the
    // answer 1 then always comes with a filled buffer).
    CopyPath(pcPath, pcOut);
    return 1;
}

// The reverse of ResolveProjectPath, with the same checks, buffer rule and fallback: without a
// project or a path interface the path is copied as it is and the answer is 1.
int OvApp::MakeProjectRelativePath(const char* pcPath, char* pcOut)
{
    if (!pcPath || !pcOut || IsPathTooLong(pcPath))
        return 0;
    const OvString file = GetCurrentProjectFileName();
    if (!file.IsNull())
    {
        if (auto* pPaths = dynamic_cast<OvProjectPathInterface*>(m_apCachedManagers[OvCached_File]))
            return pPaths->MakeRelativePath(file.GetCString(), pcPath, pcOut, nullptr) ? 1 : 0;
    }
    CopyPath(pcPath, pcOut);
    return 1;
}

// Reports no failure: rOut gets the relative path if one can be made, otherwise the path as given.
// A null path gives a default OvString.
void OvApp::MakeProjectRelativeString(const char* pcPath, OvString& rOut)
{
    if (!pcPath)
    {
        rOut = OvString();
        return;
    }
    // The length test guards only the fixed buffer below; a longer path skips the conversion and
    // reaches rOut whole.
    if (!IsPathTooLong(pcPath))
    {
        const OvString file = GetCurrentProjectFileName();
        auto* pPaths = dynamic_cast<OvProjectPathInterface*>(m_apCachedManagers[OvCached_File]);
        char acRelative[OV_PROJECT_PATH_SIZE];
        if (!file.IsNull() && pPaths && pPaths->MakeRelativePath(file.GetCString(), pcPath, acRelative, nullptr))
        {
            rOut = acRelative;
            return;
        }
    }
    // Reached by a path that is too long, without a project or path interface, or when
    // MakeRelativePath fails.
    rOut = pcPath;
}
