#pragma once
// OvDefTriggerVolumeNode and OvSgTriggerVolumeNode: trigger volumes. A volume is a
// placed shape (sphere, disk, cylinder, plane or quad); once per frame, after the
// update and the physics step (its late update), it asks whether each watched node
// moved across the shape between the previous frame and this one, in the
// authored direction: from its previous-frame copy of the world matrix to the
// current one, or from where the volume saw it last frame when it has moved since
// (see MovementStart). A step of any length counts, whether it ends inside the
// shape or passes through it. A crossing counts one firing, makes the crossing
// node the manager's trigger node, triggers the children tagged for the pass
// (telling instant event nodes who crossed) and the wired target; a second wiring
// does the same for the reverse crossing.
//
// A push-into volume (OV_TRIGGER_PUSH_INTO) tests no crossing: it stands for a
// box (the half sizes Width, Height and Depth on its own axes) and fires, in
// the forward pass only, once each time a watched node starts pushing into
// that box: standing within Radius of it and meaning to walk into it
// (OvTriggerPushesInto, logic/OvTriggerPush.h). A push goes on while the node
// keeps pushing in the frames the volume looks; a frame the volume does not
// look (the room held) ends it.
//
// Ownership: reference counted; listed by the trigger volume manager. The watched
// node and the targets are counted references. Thread: main thread.
// Errors: nothing is reported; volumes without definition, watched node or a
// shape with a test do nothing.
#include <cstdint>
#include <vector>

#include "core/OvDefTransformNode.h"
#include "core/OvSgTransformNode.h"

// Shape codes (bits 0-7 of the flag word).
enum : uint32_t
{
    OV_TRIGGER_SHAPE_NONE = 0,
    OV_TRIGGER_SHAPE_AABB = 1,
    OV_TRIGGER_SHAPE_DISK = 2,
    OV_TRIGGER_SHAPE_CYLINDER = 3,
    OV_TRIGGER_SHAPE_OOBB = 4,
    OV_TRIGGER_SHAPE_PLANE = 5,
    OV_TRIGGER_SHAPE_QUAD = 6,
    OV_TRIGGER_SHAPE_SPHERE = 7,
};
// Activation sides (bits 8-9): 3 tests both ways in both passes.
enum : uint32_t
{
    OV_TRIGGER_SIDE_FRONT = 0,
    OV_TRIGGER_SIDE_DOUBLE = 1,
    OV_TRIGGER_SIDE_BACK = 2,
};
inline constexpr uint32_t OV_TRIGGER_SHAPE_MASK = 0xFFu;
inline constexpr uint32_t OV_TRIGGER_SIDE_SHIFT = 8;
inline constexpr uint32_t OV_TRIGGER_CHILDREN = 1u << 10;
inline constexpr uint32_t OV_TRIGGER_CHILDREN_ON_REVERSE = 1u << 11;
inline constexpr uint32_t OV_TRIGGER_WATCH_NODE_TYPE = 1u << 12;
inline constexpr uint32_t OV_TRIGGER_WATCH_PARENTS = 1u << 13;
inline constexpr uint32_t OV_TRIGGER_PUSH_INTO = 1u << 14;

class OvSgTriggerVolumeNode;

class OvDefTriggerVolumeNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefTriggerVolumeNode)

public:
    OvDefTriggerVolumeNode();
    // Releases the watched node.
    ~OvDefTriggerVolumeNode() override;

    // The attribute groups of the shape, sizes, side, children and watched node;
    // the icon and the "Add Event" sub-menu.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int CreateRuntimeData() override { return 1; }
    // The class attributes, then OnAttributesChanged on itself.
    void ReadAttributes(OvAttribute* pTree) override;
    // The shape with this definition's sizes on its own matrix.
    void DebugRender() override;
    void PrepareEditorAttributes() override {}
    // A new OvSgTriggerVolumeNode with one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    uint32_t GetShape() const { return m_uiStorage & OV_TRIGGER_SHAPE_MASK; }
    uint32_t GetSide() const { return (m_uiStorage >> OV_TRIGGER_SIDE_SHIFT) & 3u; }
    void SetNodeToWatch(OvNodeBase* pNode);

    uint32_t m_uiStorage = 0;        // shape, side and flag bits ("Storage")
    float m_fWidth = 1.0f;           // world units
    float m_fHeight = 1.0f;
    float m_fDepth = 1.0f;           // read only by a push-into volume's box
    float m_fRadius = 1.0f;
    OvNodeBase* m_pNodeToWatch = nullptr;   // counted
};

class OvSgTriggerVolumeNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgTriggerVolumeNode)

public:
    OvSgTriggerVolumeNode();
    // Releases the reverse target, the target, then the watched node.
    ~OvSgTriggerVolumeNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The transform node's set-up; clears DisableUpdate. Returns 1.
    int CreateRuntimeData() override;
    // FireCount 0, then the transform node's reset. Returns 1.
    int Reset(OvMessage* pMessage) override;
    // The shape and lines to the watched node and the targets.
    void DebugRender() override;
    // Registers the volume for a late update in this frame (once per call).
    void Update() override;
    // The forward and reverse passes (see the .cpp).
    void LateUpdate() override;

    // One pass over the watched node or nodes.
    void TestWatchedNodes(OvNodeBase* pTarget, uint32_t uiSide, bool bChildren, const char* pcTag);
    // Tests one candidate and fires on a crossing.
    void TestNode(OvSgNode* pCandidate, OvNodeBase* pTarget, uint32_t uiSide, bool bChildren, const char* pcTag);
    // Where the node's movement of this frame starts, given its previous-frame
    // and current positions; remembers where the volume sees it now.
    OvVector3 MovementStart(const OvSgTransformNode* pNode, const OvVector3& previousCopy, const OvVector3& current);
    // Whether the node pushes into a push-into volume's box now.
    bool PushesInto(OvSgTransformNode* pNode, const OvDefTriggerVolumeNode& rDef);
    // True when the node pushes now and did not when the volume looked in the
    // frame before; remembers it.
    bool PushStarts(const OvSgTransformNode* pNode, bool bPushing);

    void SetNodeToWatch(OvNodeBase* pNode) { OvSetCountedLink(m_pNodeToWatch, pNode); }
    void SetNodeToTrigger(OvNodeBase* pNode) { OvSetCountedLink(m_pNodeToTrigger, pNode); }
    void SetNodeToTriggerOnReverse(OvNodeBase* pNode) { OvSetCountedLink(m_pNodeToTriggerOnReverse, pNode); }

    float m_fWidthMul = 1.0f;
    float m_fHeightMul = 1.0f;
    float m_fDepthMul = 1.0f;
    float m_fRadiusMul = 1.0f;
    int32_t m_iFireCount = 0;
    int32_t m_iMaxFireCount = -1;           // -1: no limit
    OvNodeBase* m_pNodeToWatch = nullptr;   // counted
    OvNodeBase* m_pNodeToTrigger = nullptr; // counted
    OvNodeBase* m_pNodeToTriggerOnReverse = nullptr;   // counted

    // A node this volume tested, where and in which frame (OvFrameFlipCount).
    // The node is only compared, never reached through: a record not renewed
    // in the next frame is dropped.
    struct SeenNode
    {
        const OvSgTransformNode* m_pNode;
        uint32_t m_uiFrame;
        OvVector3 m_Start;   // world position the frame's movement starts from
        OvVector3 m_Seen;    // world position at the test
        bool m_bPushing;     // pushing into a push-into volume's box
    };
    std::vector<SeenNode> m_SeenNodes;   // grows with the watched set, emptied by Reset
};
