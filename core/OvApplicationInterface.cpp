/*
 * Holds the one application pointer and the interface's default behaviour for paths and definition
 * lookup. A lookup follows the linked list of managers if there is one and otherwise collects the
 * managers from the class records' slots, which also serves callers when no application is
 * installed.
 */
#include "core/OvApplicationInterface.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/OV_RTTI.h"
#include "core/OvDefNode.h"
#include "core/OvManagerBase.h"
#include "core/OvNodeBase.h"

namespace
{
OvApplicationInterface* g_pApplication = nullptr;

// Copies the terminator too, so 511 characters fit and 512 fail. On failure pcOut is left
// untouched.
int CopyPath(const char* pcPath, char* pcOut)
{
    if (!pcPath || !pcOut)
        return 0;
    size_t uiLength = strlen(pcPath);
    if (uiLength >= size_t(OV_PROJECT_PATH_SIZE))
        return 0;
    memcpy(pcOut, pcPath, uiLength + 1);
    return 1;
}

// Each manager of the class records once, in record order.
OvDefNode* FindDefNodeInClassManagers(const char* pcName)
{
    // Several records can point at the same manager; remembering those already asked avoids
    // repeating a search that found nothing.
    std::vector<OvManagerBase*> seen;
    for (OV_RTTI* pRecord = OV_RTTI::GetFirstClass(); pRecord; pRecord = OV_RTTI::GetNextClass(pRecord))
    {
        OvNodeBase** ppSlot = pRecord->GetManagerSlot();
        // An empty slot needs no test of its own, since dynamic_cast of a null pointer gives null.
        auto* pManager = ppSlot ? dynamic_cast<OvManagerBase*>(*ppSlot) : nullptr;
        if (!pManager || std::find(seen.begin(), seen.end(), pManager) != seen.end())
            continue;
        seen.push_back(pManager);
        if (OvDefNode* pFound = pManager->FindDefNodeByName(pcName))
            return pFound;
    }
    return nullptr;
}
}  // namespace

OvApplicationInterface* OvGetApplication()
{
    return g_pApplication;
}

OvApplicationInterface* OvSetApplication(OvApplicationInterface* pApplication)
{
    OvApplicationInterface* pPrevious = g_pApplication;
    g_pApplication = pApplication;
    return pPrevious;
}

void OvApplicationInterface::NotifyAttributesChanged(OvNodeBase* pNode)
{
    if (pNode)
        pNode->OnAttributesChanged(0);
}

int OvApplicationInterface::MakeProjectRelativePath(const char* pcPath, char* pcOut)
{
    return CopyPath(pcPath, pcOut);
}

int OvApplicationInterface::ResolveProjectPath(const char* pcPath, char* pcOut)
{
    return CopyPath(pcPath, pcOut);
}

OvDefNode* OvApplicationInterface::FindDefNode(const char* pcName)
{
    if (!pcName)
        return nullptr;
    OvManagerBase* pFirst = GetFirstManager();
    // The class records are a fallback for an empty manager list only; a list without a match
    // answers null.
    if (!pFirst)
        return FindDefNodeInClassManagers(pcName);
    for (OvManagerBase* pManager = pFirst; pManager; pManager = pManager->m_pNextManager)
    {
        if (OvDefNode* pFound = pManager->FindDefNodeByName(pcName))
            return pFound;
    }
    return nullptr;
}

OvDefNode* OvFindDefNodeByName(const char* pcName)
{
    if (!pcName)
        return nullptr;
    OvApplicationInterface* pApp = OvGetApplication();
    return pApp ? pApp->FindDefNode(pcName) : FindDefNodeInClassManagers(pcName);
}
