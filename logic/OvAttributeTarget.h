#pragma once
// What the nodes that drive another node's attribute by name share (ramps and
// set-attribute nodes): finding the target node by name, finding the attribute in
// its class chain, and reading or writing an u32 or f32 value through it.
//
// Ownership: nothing is kept; the finders answer without a reference.
// Thread: main thread (binding changes the class tree's shared value pointer).
// Errors: nothing is reported; misses answer null, other types are left alone.
#include <cstdint>

class OvAttribute;
class OvNodeBase;
class OvSgNode;
class OvString;

// The node named exactly so: the first instance over the application's managers
// (each manager's instance list from its head), else the first definition; an
// empty name means pSelf's parent. Null when none.
OvNodeBase* FindAttributeTargetNode(const OvSgNode* pSelf, const OvString& name);

// The attribute of that exact name in the node's class record, then each parent
// record: the record's root when it bears the name, else the first depth-first
// match among the root's children. Null when none.
OvAttribute* FindClassAttribute(const OvNodeBase* pNode, const OvString& name);

// Writes the value into the node's attribute: f32 as it is; u32 truncated towards
// zero, negative and not-a-number values 0, values of 2^32 or more 4294967295;
// other types untouched. Nothing without an attribute or a node.
void WriteAttributeValue(OvAttribute* pAttribute, OvNodeBase* pNode, float fValue);

// Reads an u32 (converted) or f32 attribute of the node into rfValue; false (and
// rfValue untouched) for other types or without an attribute or a node.
bool ReadAttributeValue(OvAttribute* pAttribute, OvNodeBase* pNode, float& rfValue);
