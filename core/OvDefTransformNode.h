#pragma once
// OvDefTransformNode: the definition of every placed class. It holds the
// placement a level file gives an object (relative to its parent), the animator
// channel that drives its instances and its transform flags. It makes no instance
// itself: each derived definition's CreateInstance constructs its instance class,
// runs OvDefNode::Instantiate and then InitInstance with its own channel.
//
// Ownership, lifetime and thread: as OvDefNode (reference counted, main thread).
// Errors: nothing is reported.
#include <cstdint>

#include "core/OvDefNode.h"
#include "core/OvMatrix44.h"

class OvSgTransformNode;

// m_uiOvDefTransformFlags.
inline constexpr uint32_t OV_DTF_FACE_CAMERA = 0x01u;           // bit 0 "FaceCamera"
inline constexpr uint32_t OV_DTF_INHERIT_TRANSFORM = 0x02u;     // bit 1 "InheretTransform"
inline constexpr uint32_t OV_DTF_HAS_LOD = 0x04u;               // bit 2 "HasLod"
inline constexpr uint32_t OV_DTF_IS_A_LOD = 0x08u;              // bit 3 "IsALod"
inline constexpr uint32_t OV_DTF_CHILDREN_FACE_CAMERA = 0x10u;  // bit 4 "ChildrenFaceCamera"
inline constexpr uint32_t OV_DTF_DEFAULT = OV_DTF_INHERIT_TRANSFORM;

class OvDefTransformNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefTransformNode)

public:
    OvDefTransformNode();
    ~OvDefTransformNode() override;

    // --- Operations replaced --------------------------------------------------------
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A definition that is a level of detail (IsALod) clears its ActiveRender, so
    // that its instances start hidden until UpdateLod chooses them. Returns 1.
    int OnLoaded() override;
    OvDefTransformNode* GetTransformNode() override { return this; }
    OvMatrix44* GetLocalMatrix() override { return &m_LocalToWorld; }

    // --- Operation added --------------------------------------------------------------
    // The common part of every derived definition's CreateInstance: copies the
    // placement into the instance's local matrix and both world copies, sets its
    // channel, overrides and InheretTransform from this definition, takes the
    // manipulators from the matrix (rotation, row lengths as scale, translation,
    // shear 0), captures the reset data and commits the world matrix.
    virtual void InitInstance(OvSgTransformNode* pInstance, int32_t iChannel);

    // --- Fields, in the order of the stored record -------------------------------------
    uint32_t m_uiOvDefTransformFlags = OV_DTF_DEFAULT;
    OvMatrix44 m_LocalToWorld;                    // instances' starting placement in the parent's space
    int32_t m_iAnimatorControlChannelIndex = -1;  // -1: none
    int32_t m_iSecondChannelIndex = -1;           // cameras' second channel
    uint32_t Active = 0;                          // declared, not used here
};
