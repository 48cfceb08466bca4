#pragma once
// Three entity operations that areas brought with them and that serve every
// entity-derived class: the first bounds record (made on demand), the point test
// against the world box, and the marking of the override materials as changed.
// They work on an OvSgEntityNode from outside; OvSgAreaNode::ContainsPoint uses
// the first two.
//
// Ownership: the bounds record belongs to the entity. Thread: main thread.
// Errors: none; a null entity answers null or 0.
#include <cstdint>

class OvBoundingBox;
class OvSgEntityNode;
class OvVector3;

// The entity's first bounds record (minimum and maximum in the second pair). An
// entity without one first gets a record whose four vectors are zero, so the
// answer is never empty.
OvBoundingBox* OvEntityGetBounds(OvSgEntityNode* pEntity);
// 1 when the point lies in the entity's world box (GetBoundingBox into a box that
// starts empty), boundaries included; 0 outside or when no box results.
int OvEntityContainsPoint(OvSgEntityNode* pEntity, const OvVector3& point);
// For every override set and every entry holding a material: bits 0x20 and 0x40
// of its run-time flag word and its ext flag 0x80000000.
void OvEntityInvalidateOverrideMaterials(OvSgEntityNode* pEntity);

// The bounds test shared by the lookups: min <= p <= max on each axis of the
// record's second (world) pair.
bool OvBoundsHoldPoint(const OvBoundingBox& box, const OvVector3& point);
