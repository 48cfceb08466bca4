#pragma once
// OvCollisionAlgorithmGroup: the narrow phase of a group shape against anything.
// Each child in list order stands in as the group object's shape (its override),
// placed by its local matrix times the group object's world matrix, and is
// collided with the other object through the table's algorithm for (child kind,
// other kind). Child contacts carry no part key, so all children of one group
// share one manifold per pair. The saved world matrix is put back at the end,
// which also recomputes the group's own bounds record.
//
// Ownership: the collision world makes and owns one, shared by all pairs.
// Thread: main thread, under the world lock. The override, the child owners and
// the matrix are put back before it returns, so a nested call (a group child
// that is a group or a mesh) is safe.
// Errors: none; children whose masks fail or that have no algorithm are skipped.
#include "physics/OvCollisionAlgorithm.h"

class OvCollisionAlgorithmGroup : public OvCollisionAlgorithm
{
public:
    void ProcessCollision(OvCollisionObject* pFirst, OvCollisionObject* pSecond, OvCollisionWorld* pWorld) override;
};
