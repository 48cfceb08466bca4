#pragma once
// The node searches of the foe code. All walk the engine's search order
// (core/OvNodeSearch.h): a node, then everything from its next sibling, then
// everything from its first child. "Below p" means the walk from p's first
// child, so p's children, and their later siblings' subtrees before their own.
//
// Ownership: FindDescendantOfClass and FindDescendantByPartialName take no
// reference; FindDescendantByTag hands one to the caller. FoeHold keeps a
// counted reference in a field. Thread: main thread.
// Errors: none; a null start, text or class finds nothing.
#include "core/OvNodeBase.h"

class OV_RTTI;
class OvSgNode;

// The first node of the class (or a class derived from it) from pStart on.
OvSgNode* FindDescendantOfClass(OvSgNode* pStart, const OV_RTTI* pRecord);
// The first node from pStart on whose name contains the text (an unnamed node
// reads "NoName").
OvSgNode* FindDescendantByPartialName(OvSgNode* pStart, const char* pcText);
// The first node below pRoot whose tag equals the text ignoring case (an
// untagged node reads "NoTag"), with a reference held for the caller.
OvSgNode* FindDescendantByTag(OvSgNode* pRoot, const char* pcTag);

// Stores a counted reference in the field, releasing the one it held.
template <class T>
void FoeHold(T*& rpField, T* pNode)
{
    if (rpField == pNode)
        return;
    if (pNode)
        pNode->AddRef();
    T* pOld = rpField;
    rpField = pNode;
    OvNodeBase::Release(pOld);
}
