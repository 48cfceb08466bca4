/*
 * Runs the engine's ordered node walk with a test for class or partial name, or its tag search;
 * only the tag variant adds a reference to its result.
 */
#include "game/foes/FoeNodeSearch.h"

#include <cstring>

#include "core/OvNodeSearch.h"
#include "core/OvSgNode.h"

OvSgNode* FindDescendantOfClass(OvSgNode* pStart, const OV_RTTI* pRecord)
{
    if (!pRecord)
        return nullptr;
    return FindNodeInSearchOrder(pStart, [pRecord](OvSgNode* pNode) { return pNode->IsKindOf(pRecord); });
}

OvSgNode* FindDescendantByPartialName(OvSgNode* pStart, const char* pcText)
{
    if (!pcText)
        return nullptr;
    return FindNodeInSearchOrder(pStart, [pcText](OvSgNode* pNode) {
        return std::strstr(pNode->GetNameOrDefault(), pcText) != nullptr;
    });
}

OvSgNode* FindDescendantByTag(OvSgNode* pRoot, const char* pcTag)
{
    // Starting at the first child means pRoot itself is never the match.
    OvSgNode* pFound = pRoot ? FindNodeByTag(pRoot->GetFirstChild(), pcTag) : nullptr;
    if (pFound)
        pFound->AddRef();
    return pFound;
}
