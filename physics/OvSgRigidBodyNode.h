#pragma once
// OvSgRigidBodyNode: the concrete body of the simulation, made for collision
// definitions (OvDefCollisionNode) and the base of the actor's body. It adds
// nothing to OvSgBodyNode; derived bodies replace its hooks (PreStep,
// OnContactManifold, PostStep and the contact hooks).
//
// Ownership: owned by its creator (as a rule an OvSgBodyInstanceNode), which
// removes it from the physics manager before deleting it.
// Thread: main thread. Errors: none.
#include "physics/OvSgBodyNode.h"

class OvSgRigidBodyNode : public OvSgBodyNode
{
public:
    OvSgRigidBodyNode();
    ~OvSgRigidBodyNode() override;
};
