/*
 * Keeps one process-wide table from transform node to attached body, which the functions here look
 * up, set and clear without taking a lock.
 */
#include "physics/OvPhysicsManagerStandIns.h"

#include <unordered_map>

namespace
{
std::unordered_map<const OvSgTransformNode*, OvSgBodyNode*>& AttachedBodies()
{
    static std::unordered_map<const OvSgTransformNode*, OvSgBodyNode*> s_Table;
    return s_Table;
}
}  // namespace

OvSgBodyNode* OvGetAttachedBody(const OvSgTransformNode* pNode)
{
    auto& rTable = AttachedBodies();
    const auto it = rTable.find(pNode);
    return it == rTable.end() ? nullptr : it->second;
}

void OvSetAttachedBody(OvSgTransformNode* pNode, OvSgBodyNode* pBody)
{
    if (!pNode)
        return;
    if (pBody)
        AttachedBodies()[pNode] = pBody;
    else
        AttachedBodies().erase(pNode);
}

void OvForgetAttachedBody(const OvSgBodyNode* pBody)
{
    auto& rTable = AttachedBodies();
    // Erasing invalidates the iterator, so the loop goes on from the one erase returns; several
    // nodes may name one body.
    for (auto it = rTable.begin(); it != rTable.end();)
        it = it->second == pBody ? rTable.erase(it) : std::next(it);
}
