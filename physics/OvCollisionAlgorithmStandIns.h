#pragma once
// Stand-ins for the three shape-pair algorithms of the dispatch table
// (convex-convex, convex-concave, group). Each is a stand-in whose
// ProcessCollision adds no contact; the narrow-phase work replaces them.
//
// Ownership: made and owned by the collision world. Thread: main thread.
// Errors: none.
#include "physics/OvCollisionAlgorithm.h"

// Stand-in: adds no contact.
class OvCollisionAlgorithmConvexConvex : public OvCollisionAlgorithm
{
public:
    void ProcessCollision(OvCollisionObject*, OvCollisionObject*, OvCollisionWorld*) override {}
};

// Stand-in: adds no contact.
class OvCollisionAlgorithmConvexConcave : public OvCollisionAlgorithm
{
public:
    void ProcessCollision(OvCollisionObject*, OvCollisionObject*, OvCollisionWorld*) override {}
};

// Stand-in: adds no contact.
class OvCollisionAlgorithmGroup : public OvCollisionAlgorithm
{
public:
    void ProcessCollision(OvCollisionObject*, OvCollisionObject*, OvCollisionWorld*) override {}
};
