#include "game/OvPropNodeSearch.h"

#include <cstring>
#include <vector>

#include "core/OvSgNode.h"

OvSgNode* OvFindNodeByPartialName(OvSgNode* pNode, const char* pcText)
{
    if (!pNode || !pcText)
        return nullptr;
    // The whole sibling chain comes before any child; then the children of the
    // later siblings before those of the earlier ones.
    std::vector<OvSgNode*> siblings;
    for (OvSgNode* p = pNode; p; p = p->GetNextSibling())
    {
        if (std::strstr(p->GetNameOrDefault(), pcText))
            return p;
        siblings.push_back(p);
    }
    for (auto it = siblings.rbegin(); it != siblings.rend(); ++it)
    {
        if (OvSgNode* pFound = OvFindNodeByPartialName((*it)->GetFirstChild(), pcText))
            return pFound;
    }
    return nullptr;
}
