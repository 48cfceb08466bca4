#pragma once
// OvPhysicsBodyShapeServices: the physics library's answer to what a body
// (physics/OvSgBodyNode.h) needs of its shape: the shape's local offset, its local
// inertia, and placing the collision object with the broad-phase update. The
// library installs one instance while it is loaded, so every body with a shape
// reaches it; Install is there for callers that want to be explicit.
//
// Ownership: one static instance with no data, never uninstalled by the
// library. Thread: main thread. Errors: none; a body without a shape gets no
// inertia and a zero offset.
#include "physics/OvSgBodyNode.h"

class OvPhysicsBodyShapeServices : public OvBodyShapeServices
{
public:
    OvVector3 GetShapeLocalOffset(const OvCollisionObject& object) const override;
    bool GetShapeLocalInertia(const OvCollisionObject& object, float fMass, OvVector3& rOut) const override;
    void SetTransform(OvCollisionObject& object, const OvMatrix44& matrix) const override;

    // Installs the library's instance into the bodies.
    static void Install();
};
