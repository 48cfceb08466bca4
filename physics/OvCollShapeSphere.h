#pragma once
// OvCollShapeSphere: a sphere about its frame's origin (kind 2).
// Ownership, lifetime, thread and errors: as OvCollShape.
#include "physics/OvCollShapeInfinte.h"

class OvCollShapeSphere : public OvCollShapeInfinte
{
public:
    explicit OvCollShapeSphere(float fRadius);

    // Ignores the rotation and any scale of the matrix.
    void ComputeBounds(const OvMatrix44& world, OvCollisionBounds& rBounds) const override;
    void GetLocalInertia(float fMass, OvVector3& rOut) const override;
    uint32_t GetKind() const override { return OV_COLL_SHAPE_SPHERE; }
    void DebugDraw(const OvMatrix44& world, const uint32_t* puiColour) const override;
    void LocalSupport(const OvVector3& direction, OvVector3& rOut) const override;

    float GetRadius() const { return m_fRadius; }

private:
    float m_fRadius;  // metres
};
