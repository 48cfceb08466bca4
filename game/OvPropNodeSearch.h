#pragma once
// Searches the props make among their entity's children, in the search order of
// core/OvNodeSearch.h (a node, then its later siblings with everything below
// them, then its own children).
//
// Ownership: results are plain pointers without a reference. Thread: main
// thread. Errors: none; a null start or text finds nothing.
class OvSgNode;

// The first node whose name contains the text (case-sensitive; an unnamed node
// reads as "NoName").
OvSgNode* OvFindNodeByPartialName(OvSgNode* pNode, const char* pcText);
