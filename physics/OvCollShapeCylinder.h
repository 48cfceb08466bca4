#pragma once
// OvCollShapeCylinder: a cylinder whose axis is the local Y axis (kind 3); the
// actor's body is one.
// Ownership, lifetime, thread and errors: as OvCollShape.
#include "physics/OvCollShapeInfinte.h"

class OvCollShapeCylinder : public OvCollShapeInfinte
{
public:
    OvCollShapeCylinder(float fRadius, float fHalfHeight);

    // The margin is added before the rotation.
    void ComputeBounds(const OvMatrix44& world, OvCollisionBounds& rBounds) const override;
    void GetLocalInertia(float fMass, OvVector3& rOut) const override;
    uint32_t GetKind() const override { return OV_COLL_SHAPE_CYLINDER; }
    void DebugDraw(const OvMatrix44& world, const uint32_t* puiColour) const override;
    void LocalSupport(const OvVector3& direction, OvVector3& rOut) const override;

    float GetRadius() const { return m_fRadius; }
    float GetHalfHeight() const { return m_fHalfHeight; }
    // New sizes take effect in the bounds at the owner's next placement.
    void SetSize(float fRadius, float fHalfHeight)
    {
        m_fRadius = fRadius;
        m_fHalfHeight = fHalfHeight;
    }

private:
    float m_fRadius;      // metres
    float m_fHalfHeight;  // metres
};
