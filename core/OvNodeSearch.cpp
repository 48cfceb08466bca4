#include "core/OvNodeSearch.h"

#include <vector>

#include "core/OV_RTTI.h"
#include "core/OvCString.h"
#include "core/OvPtrArray.h"
#include "core/OvSgNode.h"

namespace
{
// Calls fnVisit on every node in search order from pStart until it answers true;
// returns that node, or null. The order is x, then the search from x's next
// sibling, then the search from x's first child: a stack on which the child is
// pushed under the sibling gives it without recursing along sibling chains.
template <class Visit>
OvSgNode* WalkSearchOrder(OvSgNode* pStart, Visit fnVisit)
{
    if (!pStart)
        return nullptr;
    std::vector<OvSgNode*> pending;
    pending.push_back(pStart);
    while (!pending.empty())
    {
        OvSgNode* pNode = pending.back();
        pending.pop_back();
        if (fnVisit(pNode))
            return pNode;
        if (pNode->m_pFirstChild)
            pending.push_back(pNode->m_pFirstChild);
        if (pNode->m_pNextSibling)
            pending.push_back(pNode->m_pNextSibling);
    }
    return nullptr;
}

bool RecordChainCarriesId(const OV_RTTI* pRecord, OvClassId cClassId)
{
    for (; pRecord; pRecord = pRecord->GetParent())
    {
        if (pRecord->GetClassId() == cClassId)
            return true;
    }
    return false;
}
}  // namespace

OvSgNode* FindNodeOfTypeInTree(OvSgNode* pNode, OvClassId cClassId)
{
    return WalkSearchOrder(pNode, [cClassId](OvSgNode* pCandidate) {
        return RecordChainCarriesId(pCandidate->GetRtti(), cClassId);
    });
}

OvSgNode* FindNodeInSearchOrder(OvSgNode* pNode, const std::function<bool(OvSgNode*)>& fnTest)
{
    return fnTest ? WalkSearchOrder(pNode, [&fnTest](OvSgNode* pCandidate) { return fnTest(pCandidate); }) : nullptr;
}

OvSgNode* FindNodeByTag(OvSgNode* pNode, const char* pcTag)
{
    if (!pcTag)
        return nullptr;
    return WalkSearchOrder(pNode, [pcTag](OvSgNode* pCandidate) {
        return StringCompareNoCase(pCandidate->GetTagOrDefault(), pcTag) == 0;
    });
}

void CollectDescendantsOfClass(OvSgNode* pRoot, const OV_RTTI* pRecord, OvPtrArray* pArray, OvSgNode* pStart)
{
    if (!pArray || !pRecord)
        return;
    if (!pStart)
        pStart = pRoot ? pRoot->m_pFirstChild : nullptr;
    WalkSearchOrder(pStart, [pRecord, pArray](OvSgNode* pCandidate) {
        if (pCandidate->IsKindOf(pRecord))
            pArray->Append(static_cast<void*>(pCandidate));
        return false;
    });
}
