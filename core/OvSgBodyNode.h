#pragma once
// OvSgBodyNode: the base of the physics bodies. It is a collision object with a
// placement (position of the centre and rotation block), the inverse inertia in
// body and world space, a mass and the node that owns it, and it is recordable.
// Despite its name it is not a scene-graph node and has no class record; the
// physics subsystem derives its rigid, actor and navigation-mesh bodies from it
// and supplies the mass properties, the hand-over of the placement to the
// collision object, the shape and the recording operations.
//
// The core fixes the defaults of the small operations and SetBodyTransform, which
// places the body from a matrix and turns the inverse inertia into world space.
//
// Ownership: owned by its creator (as a rule its owner node). The owner-node link
// holds no reference: the owner must outlive the body or clear the link with
// SetOwnerNode(nullptr) before it goes.
// Thread: main thread. Errors: none; a matrix whose 3x3 block cannot be inverted
// places the body with the identity block.
#include <cstdint>

#include "core/OvCollisionObject.h"
#include "core/OvMatrix33.h"
#include "core/OvRecordable.h"
#include "core/OvVector3.h"

class OvMatrix44;
class OvNodeBase;
struct OvContactPoint;

class OvSgBodyNode : public OvCollisionObject, public OvRecordable
{
public:
    OvSgBodyNode() = default;
    ~OvSgBodyNode() override = default;

    // --- Collision-object operations replaced ----------------------------------
    // The mass properties follow the new shape: SetMass with the current mass.
    void OnShapeChanged() override;
    OvSgBodyNode* GetBodyNode() override { return this; }
    const OvSgBodyNode* GetBodyNode() const override { return this; }

    // --- Body operations ---------------------------------------------------------
    // Called by the physics step with the data of a contact between two bodies;
    // nothing by default, derived bodies may react.
    virtual void ContactHook1(const OvContactPoint* pContact, OvSgBodyNode* pBodyA, OvSgBodyNode* pBodyB) {}
    virtual void ContactHook2(const OvContactPoint* pContact, OvSgBodyNode* pBodyA, OvSgBodyNode* pBodyB) {}
    virtual void ContactHook3(const OvContactPoint* pContact, OvSgBodyNode* pBodyA, OvSgBodyNode* pBodyB) {}
    // Stores the owner node (no reference) and answers the body.
    virtual OvSgBodyNode* SetOwnerNode(OvNodeBase* pNode);
    // Places the body from a matrix: the centre at row 3 plus the shape's centre
    // offset through the inverse of the 3x3 block, the rotation block from rows
    // 0-2; unless the body is static the world inverse inertia becomes
    // transpose(R) x Ib x R; then UpdateCollisionTransform.
    virtual void SetBodyTransform(const OvMatrix44& matrix);

    // --- Supplied by the physics subsystem ---------------------------------------
    // Stores the mass and recomputes the mass properties from the shape.
    virtual void SetMass(float fMass) = 0;
    // Hands the body's placement, less the shape's centre offset, to the
    // collision object.
    virtual void UpdateCollisionTransform() = 0;
    // The centre offset of the body's shape (its own shape, else the shared one);
    // null when it has no shape.
    virtual const OvVector3* GetShapeCentreOffset() const = 0;

    OvNodeBase* GetOwnerNode() const { return m_pOwnerNode; }

    // --- Fields ---------------------------------------------------------------------
    OvVector3 m_vPosition;              // world position of the centre
    OvMatrix33 m_Rotation;              // rotation block, rows are the body's axes
    OvMatrix33 m_InvInertiaBody;        // inverse inertia in body space
    OvMatrix33 m_InvInertiaWorld;       // inverse inertia in world space
    float m_fMass = 1.0f;               // kilograms
    OvNodeBase* m_pOwnerNode = nullptr; // no reference
};
