#pragma once
// Searches over instance trees. They follow the tree links of OvSgNode (parent,
// first child, next sibling) in one fixed order and take no references.
//
// Search order from a node x: x itself; then the whole search from x's next
// sibling (which covers the later siblings and all their descendants); then the
// whole search from x's first child. Siblings thus come before children, and the
// children of later siblings before those of earlier ones. OvSgNode's
// FindParentOfClass completes the set.
//
// Ownership: results are plain pointers, valid while nothing removes the nodes.
// Thread: main thread (tree links are unsynchronised). Errors: none; a null
// start gives no result.
#include <functional>

#include "core/OvClassId.h"

class OV_RTTI;
class OvSgNode;
struct OvPtrArray;

// The first node in search order whose class record, or one of that record's
// parents, carries the class id; null when none.
OvSgNode* FindNodeOfTypeInTree(OvSgNode* pNode, OvClassId cClassId);

// The first node in search order from pNode for which the test answers true;
// null when none (or for a null start).
OvSgNode* FindNodeInSearchOrder(OvSgNode* pNode, const std::function<bool(OvSgNode*)>& fnTest);

// The first node in search order whose tag equals the text ignoring case; a node
// without a tag counts as tagged "NoTag". Null for a null text.
OvSgNode* FindNodeByTag(OvSgNode* pNode, const char* pcTag);

// Appends to the array every node in search order from pStart whose class is a
// kind of the record. A null pStart means the root's first child, so the root
// itself is never collected; with no first child nothing happens.
void CollectDescendantsOfClass(OvSgNode* pRoot, const OV_RTTI* pRecord, OvPtrArray* pArray, OvSgNode* pStart);
