#pragma once
// OvSgBodyInstanceNode ('OPBN'): the scene-graph node that carries bodies. It
// owns the bodies added to it (removed from the physics manager and deleted
// when its runtime data goes), draws them for debugging, and drives its static
// bodies kinematically: each frame in which the frame driver updated its world
// matrix (creators set ext flag 0x80) the static bodies take the node's world
// matrix, with the linear and angular velocities of the move since the last
// frame, so that moving scenery hands correct contact velocities to the solver.
// Its manager is the physics manager (found with FindCollisionMesh).
//
// Ownership: reference counted like every instance; owns the bodies in m_Bodies.
// Thread: main thread; OnWorldMatrixUpdated runs before the frame's physics step
// and takes no lock.
// Errors: none; null bodies are skipped by every operation.
#include <cstdint>

#include "core/OvSgTransformNode.h"
#include "physics/OvPhysicsManager.h"

class OvSgBodyNode;

class OvSgBodyInstanceNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgBodyInstanceNode)

public:
    OvSgBodyInstanceNode();
    // Frees the array storage; the bodies are not deleted here.
    ~OvSgBodyInstanceNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // Each body: out of the application's physics manager (when there is one),
    // then deleted; the array is emptied; then the transform node's release.
    void DeleteRuntimeData() override;
    // Each body's collision-object drawing with its bounds.
    void DebugRender() override;
    // Removes the attached body from the simulation, then the transform node's hook.
    void OnRemovingFromTree() override;
    // The frame driver's call for nodes with ext flag 0x80: OnWorldMatrixUpdated.
    // Unlike the default it does not age the world-matrix flags, so the node is
    // recomputed and its bodies handed fresh velocities in every later frame.
    void PostTransformUpdate() override { OnWorldMatrixUpdated(); }

    // Appends a body (not added to the physics manager here).
    void AddBody(OvSgBodyNode* pBody);
    // The kinematic drive of the static bodies (see the file comment).
    void OnWorldMatrixUpdated();

    const OvPhysicsArray<OvSgBodyNode>& GetBodies() const { return m_Bodies; }

    OvPhysicsArray<OvSgBodyNode> m_Bodies;   // owned
};
