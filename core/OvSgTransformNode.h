#pragma once
// OvSgTransformNode: the scene-graph instance that has a place in the world, base
// of entities, areas, cameras, lights, animators, sounds, triggers and every other
// placed class. It keeps a local matrix (its placement in its parent's space),
// computes a world matrix from it and its ancestors (world = local x parent world,
// row vectors), keeps that world matrix twice (the copy under FrameBufferIndex is
// written by this frame's update, the one under OtherFrameBufferIndex is read by
// the render jobs), can follow a channel of an animator, can turn itself towards
// the camera, chooses levels of detail by camera distance and answers a default
// bounding box and view test.
//
// Ownership: reference counted like every instance. The level-of-detail links are
// counted references (the owner holds its first level, each level the next one).
// The animator, current level, saved parent and transform ancestor pointers hold
// no reference: the animator is forgotten when the node leaves the tree, the
// others are only compared or used while the tree holds them.
// Lifetime: as OvSgNode; removal and destruction release the level list.
// Thread: main thread only (update, world-matrix pass and render all run there).
// Errors: nothing is reported; missing animators, channels, cameras and boxes
// fall back to the identity, no change or "visible" as each operation says.
#include <cstdint>

#include "core/OvFrameBufferIndex.h"
#include "core/OvMatrix44.h"
#include "core/OvSgNode.h"
#include "core/OvVector3.h"

class OvAnimatorChannels;
class OvBoundingBox;
class OvDefTransformNode;
class OvEntitySections;
class OvPlaneSet;

// m_uiTransformFlags.
inline constexpr uint32_t OV_TF_INHERIT_TRANSFORM = 0x00001000u;  // bit 12 "InheretTransform"
inline constexpr uint32_t OV_TF_HAS_LOD = 0x00008000u;            // bit 15 "HasLod": written by entity set-up
inline constexpr uint32_t OV_TF_LOD_LEVEL = 0x00010000u;          // bit 16 "IsALod": a level of its parent
inline constexpr uint32_t OV_TF_DEFAULT = OV_TF_INHERIT_TRANSFORM;

// The world-matrix state word.
inline constexpr uint32_t OV_WMS_COMPUTED = 0x1u;   // computed at least once
inline constexpr uint32_t OV_WMS_INHERITED = 0x2u;  // InheretTransform at that computation

// The smallest scale component the manipulators accept.
inline constexpr float OV_MIN_MANIPULATOR_SCALE = 1e-7f;

// Bits 1-28 of m_uiLinkFlags: the frame stamp of a level of detail.
inline constexpr uint32_t OV_SG_FRAME_STAMP_MASK = 0x1FFFFFFEu;

// Debug text of a transform node.
inline constexpr uint32_t OV_TRANSFORM_DEBUG_TEXT_COLOUR = 0x40C0C0FFu;

class OvSgBodyNode;

class OvSgTransformNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvSgTransformNode)

public:
    OvSgTransformNode();
    // Releases the level list before the instance's own links go.
    ~OvSgTransformNode() override;

    // --- Node-base and instance operations replaced ------------------------------
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Releases the first level, then OvSgNode::RemoveFromTree.
    int RemoveFromTree(int bRecursive, int bNotify) override;
    // Sets InheretTransform, clears the frame stamp, then OvSgNode's version.
    int CreateRuntimeData() override;
    // OvSgNode's version, then, for a transform definition, the instance set-up of
    // OvDefTransformNode::InitInstance with the definition's channel.
    void SyncFromDefinition() override;
    // Returns a moved node under its saved parent (as first child), then
    // OvSgNode::Reset, then the saved local matrix, channel and flags. Returns 1.
    // The manipulators are left as they are.
    int Reset(OvMessage* pMessage) override;
    // Finds the animator when bound to a channel, then UpdateWorldMatrix and
    // CommitWorldMatrix.
    void PostReset() override;
    // Remembers parent, channel, flags and local matrix; returns 1.
    int CaptureResetData() override;
    // "(class:short name), \nx, y, z" at the world position through the overlay.
    void DebugRender() override;
    // The face-camera turn (see the .cpp); with FaceCameraOverride 0 it switches
    // itself off (DisableRender).
    void Render() override;
    void UpdateWorldMatrix() override;
    // The world copy under FrameBufferIndex into the one under OtherFrameBufferIndex.
    void CommitWorldMatrix() override;
    // OvSgNode's version, then keeps the world pose when InheretTransform was
    // switched since the last computation, applies the manipulators and refreshes
    // the inheriting children.
    void OnAttributesChanged(int iReason) override;
    // Stores the parent; under a parent that is neither a transform node nor a
    // scene, inheritance is switched off and the nearest transform ancestor kept.
    void SetParent(OvSgNode* pParent) override;
    // A transform child that is a level of detail joins the level list first.
    void AddChildFirst(OvSgNode* pChild) override;
    void AddChild(OvSgNode* pChild) override;
    // Forgets the animator.
    void OnRemovingFromTree() override;
    OvSgTransformNode* GetTransformNode() override { return this; }
    // Marks the world matrix changed in this frame and returns the local matrix.
    OvMatrix44* GetLocalMatrixForWrite() override;
    const OvMatrix44* GetLocalMatrix() override { return &m_LocalToWorld; }

    // --- Operations added -----------------------------------------------------------
    // Switch InheretTransform off / on keeping the world pose; 0 when it was
    // already so and bForce is 0, else 1.
    virtual int DisableInheritTransform(int bForce);
    virtual int EnableInheritTransform(int bForce);
    // 1 when the node has a box; the transform node answers the unit cube around
    // its world position.
    virtual int GetBoundingBox(OvBoundingBox& box);
    // 1 without a box; otherwise ClassifyBoxAgainstPlanes against the camera's
    // view planes (0 outside, 2 or 3 visible; 2 for a camera without planes).
    virtual int IsInView(OvSgTransformNode* pCamera);
    // IsInView with the camera manager's active camera.
    virtual int IsInCurrentView();
    // Chooses the level of detail for the camera distance (see the .cpp).
    virtual void UpdateLod();

    // --- Neighbour operations: replaced by the subsystems that own the classes --------
    // Animators answer their channels; every other node null.
    virtual OvAnimatorChannels* GetAnimatorChannels() { return nullptr; }
    // Entities answer their section boxes and render words; every other node null.
    virtual OvEntitySections* GetEntitySections() { return nullptr; }
    // Cameras answer their view planes (inner side a*x + b*y + c*z + d >= 0).
    virtual const OvPlaneSet* GetViewPlanes() const { return nullptr; }
    // The section-bounds hook, run on nodes with ext Bnf_SectionBounds after their
    // world matrix changed; entities recompute their world-space section boxes.
    virtual void UpdateSectionBounds() {}

    // --- Non-virtual operations ---------------------------------------------------------
    // Finds and keeps (no reference) the animator that drives the node: the first
    // child that is one, else the nearest ancestor; nothing when one is kept.
    void FindAnimatorNode();
    // The world matrix into rOut; 1 when rOut holds it, 0 when none resulted (rOut
    // is then left as it was, except for an animator without channels, which
    // gives the identity). *ppAnimator receives the animator used, or null.
    int ComputeWorldMatrix(OvMatrix44& rOut, OvSgTransformNode** ppAnimator);
    // Turns a world-space matrix into the node's parent space, in place (first
    // three columns); unchanged when the node does not inherit or has no world.
    void WorldToLocalMatrix(OvMatrix44& m);
    // The matrix X that carries the node's parent space into world space, so that
    // world = local x X: the ancestor's world matrix, or with a channel the
    // channel matrix x the animator's world matrix; the identity when missing.
    OvMatrix44 GetParentSpaceMatrix();
    // The local matrix that Rotation, Scale and Translate describe (S x R x T).
    void ComposeLocalMatrix(OvMatrix44& rOut) const;
    // Clamps Scale, composes the local matrix, updates and commits the world matrix.
    void ApplyManipulators();
    // UpdateWorldMatrix and CommitWorldMatrix on every inheriting transform
    // descendant reached through inheriting transform children, depth first.
    void UpdateInheritingChildren();
    // Inserts a level into the level list, sorted by LOD far, largest first; equal
    // values keep their insertion order.
    void InsertLodNode(OvSgTransformNode* pLevel);

    // The affine inverse: the 3x3 block inverted by cofactors, translation row
    // -t x that block, column 3 (0, 0, 0, 1). A block whose determinant is 0, not
    // a finite number, or smaller than OV_SINGULAR_DETERMINANT times the product
    // of its row lengths (so the test does not depend on the scale) counts as
    // singular: the identity block is used, and the translation is still undone.
    // rOut may be m. Answers 0 for a singular block, else 1.
    static int AffineInverse(const OvMatrix44& m, OvMatrix44& rOut);
    static constexpr float OV_SINGULAR_DETERMINANT = 1e-6f;

    // Whether the node's class, or a class on its parent chain, has this class id.
    static bool HasClassIdOnChain(const OvNodeBase* pNode, OvClassId cClassId);

    // The world matrix of one frame copy; WorldMatrix() is the one this frame writes.
    OvMatrix44& GetWorldMatrix(uint32_t uiBuffer) { return m_WorldMatrix[uiBuffer & 1u]; }
    const OvMatrix44& GetWorldMatrix(uint32_t uiBuffer) const { return m_WorldMatrix[uiBuffer & 1u]; }
    OvMatrix44& WorldMatrix() { return m_WorldMatrix[FrameBufferIndex.load() & 1u]; }
    const OvMatrix44& WorldMatrix() const { return m_WorldMatrix[FrameBufferIndex.load() & 1u]; }
    OvVector3 GetWorldPosition() const { return WorldMatrix().GetTranslation(); }

    bool InheritsTransform() const { return (m_uiTransformFlags & OV_TF_INHERIT_TRANSFORM) != 0; }
    bool IsLodLevel() const { return (m_uiTransformFlags & OV_TF_LOD_LEVEL) != 0; }
    OvSgTransformNode* GetAnimator() const { return m_pAnimator; }
    OvSgTransformNode* GetFirstLod() const { return m_pFirstLod; }
    OvSgTransformNode* GetCurrentLod() const { return m_pCurrentLod; }
    OvSgTransformNode* GetTransformAncestor() const { return m_pTransformAncestor; }
    OvSgNode* GetSavedParent() const { return m_pSavedParent; }

    // --- Fields, in the engine's order --------------------------------------------
    OvMatrix44 m_LocalToWorld;                   // placement in the parent's space
    OvMatrix44 m_WorldMatrix[2];                 // one per frame buffer
    OvSgBodyNode* m_pAttachedBody = nullptr;     // no reference: the body a collision definition made for it (declared only: bodies live in physics/)
    OvSgTransformNode* m_pAnimator = nullptr;    // no reference; forgotten on leaving the tree
    int32_t m_iTransformReserved = -1;           // derived classes' word
    float m_fLodNear = -1.0f;                    // squared distance above which this level is chosen
    float m_fLodFar = -1.0f;                     // ... and below which; the level list's sort key
    OvSgTransformNode* m_pFirstLod = nullptr;    // counted: the owner's first level, a level's next one
    OvSgTransformNode* m_pCurrentLod = nullptr;  // no reference: the level UpdateLod chose last
    OvSgNode* m_pSavedParent = nullptr;          // counted: CaptureResetData's parent (a node that holds its own parent must forget it)
    int32_t m_iSavedChannel = -1;
    uint32_t m_uiSavedTransformFlags = OV_TF_DEFAULT;
    OvMatrix44 m_SavedLocalToWorld;
    OvVector3 Rotation;                          // Euler degrees
    OvVector3 Scale{1.0f, 1.0f, 1.0f};
    OvVector3 Translate;
    OvVector3 Shear;                             // saved and reset, used by nothing
    uint32_t m_uiTransformFlags = OV_TF_DEFAULT;
    // The two overrides and the channel follow one another: a flag attribute reads
    // and writes a whole 32-bit word at the override's address.
    uint16_t FaceCameraOverride = 0;
    uint16_t ChildrenFaceCameraOverride = 0;
    int32_t m_iAnimatorControlChannelIndex = -1;
    int32_t m_iSecondChannelIndex = -1;          // cameras' and actors' second channel
    uint32_t Active = 0;                         // declared, not used here
    uint32_t m_uiWorldMatrixState = 0;           // OV_WMS_...
    OvSgTransformNode* m_pTransformAncestor = nullptr;  // no reference; see SetParent

private:
    // The node's own definition channel when it is a transform definition, else -1.
    int32_t GetDefinitionChannel() const;
    void ClampScale();
    void MarkWorldChanged() { m_uiExtFlags |= Bnf_WorldChanged; }
};
