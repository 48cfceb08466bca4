#pragma once
// OvDefCollisionNode ('OCDN'): a piece of level collision. Its associated node is
// a collision mesh (OvCollObject_Mesh); its own fields say how to make a body of
// it: the shape (the mesh itself, or a box, sphere or cylinder fitted to the
// mesh's root box), the surface coefficients, mass, dampings and whether the body
// moves. Each instance made under a parent creates an OvSgRigidBodyNode, adds it
// to the physics manager, attaches it to the parent (which then follows it) and
// returns an OvSgBodyInstanceNode that owns the body.
// It is made from a collision chunk (OvDefCollisionHeader, default fields, or
// the fields of the definition record the chunk carries stored whole) or from a
// stored definition record (OvDefCollisionNodeRecord) in a data block.
//
// Ownership: reference counted; holds its collision mesh (one reference) as its
// associated node. Its manager is the physics manager.
// Thread: main thread (instances and bodies are made there, also for images
// loaded asynchronously).
// Errors: none reported; without a collision mesh the body gets no shape and only
// its static flag, and without a parent no body is made.
#include <cstdint>

#include "core/OvDefNode.h"
#include "physics/OvDefCollisionRecords.h"

class OvImageBlockView;
class OvImageCheck;
class OvSgBodyNode;
class OvSgBodyInstanceNode;

// The attribute chunk that sets an instance's animator control channel.
inline constexpr const char* OV_COLLISION_CHANNEL_ATTRIBUTE = "m_iAnimatorControlChannelIndex";


class OvDefCollisionNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefCollisionNode)

public:
    // The definition base, then the defaults below.
    OvDefCollisionNode();
    ~OvDefCollisionNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // Forwards to the collision mesh's debug drawing when there is one.
    void DebugRender() override;
    void Render() override {}
    // With a parent: a rigid body built from this definition, added to the physics
    // manager, attached to and followed by the parent. Always: an 'OPBN' instance
    // (tag the definition's or "NoTag", ext 0x80) carrying the body, and the first
    // "m_iAnimatorControlChannelIndex" chunk (any case) as its channel. One
    // reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    // Gives the body this definition's shape, coefficients, mass, dampings, user
    // word and static flag (only the static flag without a collision mesh).
    virtual void BuildCollision(OvSgBodyNode* pBody);
    virtual void SetShapeKind(uint32_t uiKind) { m_uiShapeKind = uiKind; }

    // Takes the collision fields (208-248) of the definition stored whole in the
    // "OvDefCollisionNode" attribute chunk, when the chunk list has one; the
    // record is read through the image checks, and one that does not fit its
    // chunk is reported (naming the definition) and leaves the defaults.
    void ReadStoredDefinitionChunk();

    // The collision fields of a stored definition (the definition base's part is
    // the loader's).
    void ReadStoredSettings(const OvDefCollisionNodeRecord& record);
    // A new definition (one reference for the caller) with the node base's words,
    // name and tag and the collision fields of the record at uiOffset of the
    // block; null with a message in rCheck when the record does not fit its block.
    static OvDefCollisionNode* CreateFromStoredRecord(const OvImageBlockView& block, uint32_t uiOffset,
                                                      OvImageCheck& rCheck);

    // --- Fields (stored at 208-248) ------------------------------------------------------
    uint32_t m_uiCollisionFlags = OV_COLLISION_DEFAULT_FLAGS;
    uint32_t m_uiWord212 = 0;
    uint32_t m_uiShapeKind = OV_COLLISION_SHAPE_MESH;
    float m_fRestitution = 0.1f;
    float m_fFriction = 0.5f;
    float m_fSecondFriction = 0.5f;
    uint32_t m_uiDynamic = 0;
    float m_fMass = 10.0f;
    float m_fLinearDamping = 0.0f;
    float m_fAngularDamping = 0.0f;
    uint32_t m_uiUserWord = 0;
};
