#pragma once
// OvReleaseTestNodes: takes down the scene-graph nodes a test made, each holding
// one reference: unlinked from the last made (the deepest) up, so no destructor
// recurses through a chain, then released in the same order; the list is
// emptied and the deferred deletions run.
//
// Thread: the test's. Errors: none.
#include <vector>

#include "core/OvSgNode.h"
#include "core/OvTestApplication.h"

inline void OvReleaseTestNodes(std::vector<OvSgNode*>& rNodes, OvTestApplication& rApp)
{
    for (auto it = rNodes.rbegin(); it != rNodes.rend(); ++it)
        (*it)->RemoveFromTree(0, 0);
    for (auto it = rNodes.rbegin(); it != rNodes.rend(); ++it)
        OvNodeBase::Release(*it);
    rNodes.clear();
    rApp.FlushDeferred();
}
