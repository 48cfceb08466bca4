#pragma once
// STAND-IN for the attached-body field of OvSgTransformNode (the body a
// collision definition instanced for the node), which the core's transform node
// does not hold yet. Until it does, the link lives in a table of the physics
// library keyed by the node. A body that is deleted through its instance node
// leaves the table (OvForgetAttachedBody), so no entry outlives its body.
//
// Ownership: the table holds plain pointers, no references.
// Thread: main thread. Errors: none; a node without a body answers null.
class OvSgBodyNode;
class OvSgTransformNode;

OvSgBodyNode* OvGetAttachedBody(const OvSgTransformNode* pNode);
// Null clears the node's entry.
void OvSetAttachedBody(OvSgTransformNode* pNode, OvSgBodyNode* pBody);
// Clears every entry that names the body.
void OvForgetAttachedBody(const OvSgBodyNode* pBody);
