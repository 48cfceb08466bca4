#pragma once
// OvSgNode: the scene-graph instance, base of every live object in a scene. A
// definition (OvDefNode) makes it; it sits in a tree (parent, first child,
// previous and next sibling), may have four hook nodes that are told before and
// after it updates and renders, keeps its own clock (local time, scale and a
// time frame relating it to the global clock and to its parent) and runs the two
// traversals that drive every frame: the update walk (UpdateTree) and the render
// walk (VisitSceneNode).
//
// Ownership: every tree link, hook and the definition link is a counted
// reference, so a linked tree keeps itself alive until RemoveFromTree breaks the
// links. The manager-list links (m_pNextInstance / m_pPrevInstance), the two
// listeners, m_Lights and m_Projectors hold no references. The instance is listed
// by its manager (OvSgManager for plain instances); its last release goes through
// the manager's RemoveSgNode into deferred deletion.
// Lifetime: destroyed a frame after its last reference went; DeleteRuntimeData
// takes it out of its definition's instance array.
// Thread: main thread only. Tree links, the traversals, m_Lights, m_Projectors
// and CurrentUpdateScope are unsynchronised; only reference counts are atomic.
// Errors: nothing is reported. Missing parents, children, hooks or definitions
// skip their step; AddChild of a child that already has a parent does nothing.
#include <cstdint>

#include "core/OvClassId.h"
#include "core/OvNodeBase.h"
#include "core/OvPtrArray.h"
#include "core/OvString.h"

class OV_RTTI;
class OvDefNode;
class OvMatrix44;
class OvSgNode;
class OvSgTransformNode;
class OvVector3;

// Time frames (bits 0-2 of m_uiSgFlags): how a node's time relates to the clock
// and to its parent. Values 6 and 7 give a time and a step of 0.
enum : uint32_t
{
    OV_TIME_FRAME_LOCAL = 0,
    OV_TIME_FRAME_GLOBAL = 1,
    OV_TIME_FRAME_PARENT = 2,
    OV_TIME_FRAME_PARENT_PLUS_LOCAL = 3,
    OV_TIME_FRAME_GLOBAL_PLUS_LOCAL = 4,
    OV_TIME_FRAME_GLOBAL_PLUS_PARENT_PLUS_LOCAL = 5,
};
inline constexpr uint32_t OV_SG_TIME_FRAME_MASK = 0x7u;
// Bits 3-10 of m_uiSgFlags: an 8-bit value render nodes keep between
// PushRenderLights and PopRenderLights.
inline constexpr uint32_t OV_SG_RENDER_LIGHT_COUNT_MASK = 0x7F8u;

// m_uiLinkFlags: bit 0 says the node was linked under a parent or beside a
// sibling; bits 1-28 hold a frame stamp transform nodes keep for their level of
// detail. The constructor value is the stamp 29 with bit 0 clear.
inline constexpr uint32_t OV_SG_LINKED = 0x1u;
inline constexpr uint32_t OV_SG_LINK_FLAGS_DEFAULT = 58u;

// Traversal masks: a node takes part while its base flags hold every bit.
inline constexpr uint32_t OV_UPDATE_MASK = 0x101u;  // Enabled, ActiveUpdate
inline constexpr uint32_t OV_RENDER_MASK = 0x281u;  // Enabled, ActiveRender, visible

// Bit of a GatherUpdateTree filter's decision word that lets the node update.
inline constexpr uint32_t OV_UPDATE_DECISION_UPDATE = 0x100u;

// Command message ids an instance handles itself (buttons of its attribute table).
inline constexpr uint16_t OV_CMD_GOTO_DEFINITION = 4;
inline constexpr uint16_t OV_CMD_COMMIT_BASE_FLAGS = 5;
inline constexpr uint16_t OV_CMD_COMMIT_TRANSFORM = 6;
inline constexpr uint16_t OV_CMD_COMMIT_FULL_STATE = 7;
inline constexpr uint16_t OV_CMD_CONNECT = 20;

// The filter a caller may give GatherUpdateTree: decides per node whether it
// updates (bit OV_UPDATE_DECISION_UPDATE of the answer). Not owned by the walk.
class OvUpdateFilter
{
public:
    virtual ~OvUpdateFilter() = default;
    virtual uint32_t CheckNode(OvSgNode* pNode, uint32_t uiMask) = 0;
};

class OvSgNode : public OvNodeBase
{
    OV_DECLARE_NODE_CLASS(OvSgNode)

public:
    // The nearest node with ext Bnf_UpdateScope above the node being updated, or
    // what the caller of the walk set (an area's update job sets its area). Lights
    // that ask for it attach themselves to its m_Lights. No reference is held.
    static OvSgNode* CurrentUpdateScope;

    OvSgNode();
    // Releases TimeStamp, the post-render, pre-render, post-update and pre-update
    // hooks, the next and previous siblings, the first child and the parent, then
    // frees the storage of m_Projectors and m_Lights.
    ~OvSgNode() override;

    // --- Node-base operations replaced --------------------------------------
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Leaves the definition: takes the node out of its instance array and drops
    // the definition reference. Does not run the node base's version.
    void DeleteRuntimeData() override;
    // Breaks the node's tree links (see the .cpp); with bRecursive every
    // descendant is unlinked too, otherwise the children stay under this node.
    // bNotify 1 tells this node (OnRemovingFromTree); non-zero tells the
    // descendants that stay linked. Returns 1.
    int RemoveFromTree(int bRecursive, int bNotify) override;
    // Returns 1; the class header keeps its defaults.
    int CreateRuntimeData() override { return 1; }
    // Takes base flags from the definition: Enabled, ActiveRender and ActiveUpdate
    // from it alone, every other bit set in either word stays; Seralise and
    // CreationFromFile never come from it. Clears ext 0x1F, sets Bnf_WorldChanged.
    void SyncFromDefinition() override;
    // Empties m_Lights and m_Projectors, LocalTime = 0, base flags = the captured
    // reset flags plus reset pending. Returns 1.
    int Reset(OvMessage* pMessage) override;
    // m_uiResetBaseFlags = base flags less ActiveDebugRender; returns 1.
    int CaptureResetFlags() override;
    void OnAttributesChanged(int iReason) override;
    void NotifyEditorListener() override;
    // Command ids 4 (record the definition in the editor), 5, 6, 7 (capture reset
    // flags, data, state) and 20 (dropped outside run states 0 and 3); then the
    // node base's handling.
    void HandleMessage(OvMessage* pMessage) override;

    // --- Operations added ----------------------------------------------------
    // Stores a counted reference to the parent; the old one is released.
    virtual void SetParent(OvSgNode* pParent);
    // Links a child in front of / behind the children. A child that already has
    // a parent (or null, or this node) is left alone.
    virtual void AddChildFirst(OvSgNode* pChild);
    virtual void AddChild(OvSgNode* pChild);
    virtual void ReservedTreeHook() {}
    // Links pNode directly behind this node under the same parent. The caller
    // passes a node that is not in a tree.
    virtual void InsertAfter(OvSgNode* pNode);
    virtual void OnRemovingFromTree() {}
    // OnRemovingFromTree on this node, every descendant and every following
    // sibling (with their descendants).
    virtual void NotifySubtreeRemoving();
    virtual OvSgTransformNode* GetTransformNode() { return nullptr; }
    virtual OvMatrix44* GetLocalMatrixForWrite() { return nullptr; }
    // The shared identity matrix here; transform nodes return their local matrix.
    virtual const OvMatrix44* GetLocalMatrix();
    // The replaceable render visit of a node with ext Bnf_CustomRenderVisit: this
    // node, its children and, for a first child, its following siblings.
    virtual void VisitRender(uint32_t uiMask);
    // The update walk of this node, its subtree (children first) and, for a first
    // child, its following siblings.
    virtual void UpdateTree(uint32_t uiMask);
    // The update of a subtree that is not linked under a scene. pFilter may be
    // null; the children of a node whose class id is cStopClassId are not visited.
    virtual void GatherUpdateTree(uint32_t uiMask, OvUpdateFilter* pFilter, OvClassId cStopClassId);
    // UpdateWorldMatrix and CommitWorldMatrix on this node and its subtree, and
    // with bWithSiblings on the following siblings and theirs.
    virtual void UpdateWorldMatricesTree(int bWithSiblings);
    // The same without the commit; bMarkChanged sets Bnf_WorldChanged on each.
    virtual void RefreshWorldMatricesTree(int bMarkChanged, int bWithSiblings);
    virtual void PushRenderLights() {}
    virtual void PopRenderLights() {}
    virtual void PushRenderProjectors() {}
    virtual void PopRenderProjectors() {}
    virtual int ContainsPoint(const OvVector3& point) { return 0; }

    // --- Walks and queries -------------------------------------------------------
    // The render walk from pNode (null: nothing).
    static void VisitSceneNode(OvSgNode* pNode, uint32_t uiMask);
    // Reset (respectively PostReset) on the node, its subtree and its following
    // siblings, each node before its children.
    static void ResetTree(OvSgNode* pNode);
    static void PostResetTree(OvSgNode* pNode);
    // The nearest ancestor (never the node itself) whose class is a kind of the
    // record; null when none. Takes no reference.
    static OvSgNode* FindParentOfClass(const OvSgNode* pNode, const OV_RTTI* pRecord);

    // Stores a counted reference to the definition; the previous one is released.
    void SetDefinition(OvDefNode* pDefinition);
    OvDefNode* GetDefinition() const { return m_pDefinition; }

    // Replace a hook (counted reference; the old hook is released).
    void SetPreUpdateHook(OvNodeBase* pHook);
    void SetPostUpdateHook(OvNodeBase* pHook);
    void SetPreRenderHook(OvNodeBase* pHook);
    void SetPostRenderHook(OvNodeBase* pHook);

    // Time in seconds. GetDeltaTime: the LOCAL rule (0 when paused, else
    // LocalTimeScale x frame time) whatever the time frame. GetClockDeltaTime: the
    // clock's frame time. GetTimeFrameDeltaTime and GetNodeTime follow the time
    // frame (a parentless node steps by 0 in PARENT and PARENT_PLUS_LOCAL and by
    // the frame time in GLOBAL_PLUS_PARENT_PLUS_LOCAL).
    float GetDeltaTime() const;
    static float GetClockDeltaTime();
    float GetTimeFrameDeltaTime() const;
    float GetNodeTime() const;
    uint32_t GetTimeFrame() const { return m_uiSgFlags & OV_SG_TIME_FRAME_MASK; }
    void SetTimeFrame(uint32_t uiFrame) { m_uiSgFlags = (m_uiSgFlags & ~OV_SG_TIME_FRAME_MASK) | (uiFrame & OV_SG_TIME_FRAME_MASK); }

    // Sets TimeStamp to the text, or without one to the clock's date as
    // "%d:%.2d:%.2d_%.2d:%.2d:%.2d_%.4f"; with bRecursive every descendant gets
    // the same text.
    void SetTimeStamp(const char* pcText, int bRecursive);

    OvSgNode* GetParent() const { return m_pParent; }
    OvSgNode* GetFirstChild() const { return m_pFirstChild; }
    OvSgNode* GetPrevSibling() const { return m_pPrevSibling; }
    OvSgNode* GetNextSibling() const { return m_pNextSibling; }
    bool IsLinked() const { return (m_uiLinkFlags & OV_SG_LINKED) != 0; }
    // Empties m_Lights and m_Projectors, keeping their storage for the next frame.
    void EmptyLists()
    {
        m_Lights.m_uiCount = 0;
        m_Projectors.m_uiCount = 0;
    }

    // --- Fields, in the engine's order -----------------------------------------
    void* m_pSavedLightStack = nullptr;       // render context position (render nodes)
    void* m_pSavedProjectorStack = nullptr;
    OvPtrArray m_Lights;                      // OvNodeBase*, not owning; emptied each update
    OvPtrArray m_Projectors;                  // OvNodeBase*, not owning; emptied each update
    uint32_t m_uiResetBaseFlags = Bnf_BaseDefault;  // base flags Reset returns to
    OvSgNode* m_pNextInstance = nullptr;      // manager's instance list; no reference
    OvSgNode* m_pPrevInstance = nullptr;      // manager's instance list; no reference
    OvDefNode* m_pDefinition = nullptr;       // counted
    OvSgNode* m_pParent = nullptr;            // counted
    OvSgNode* m_pFirstChild = nullptr;        // counted
    OvSgNode* m_pPrevSibling = nullptr;       // counted; null for a first child
    OvSgNode* m_pNextSibling = nullptr;       // counted
    OvNodeBase* m_pPreUpdateHook = nullptr;   // counted
    OvNodeBase* m_pPostUpdateHook = nullptr;  // counted
    OvNodeBase* m_pPreRenderHook = nullptr;   // counted
    OvNodeBase* m_pPostRenderHook = nullptr;  // counted
    OvNodeBase* m_pAttributeListener = nullptr;  // receives OnAttributesChanged (this); no reference
    OvNodeBase* m_pEditorListener = nullptr;     // receives NotifyEditorListener; no reference
    float LocalTimeScale = 1.0f;              // factor on the frame time in the LOCAL frame
    float LocalTime = 0.0f;                   // seconds: own time, or offset
    uint32_t m_uiSgFlags = 0;                 // bits 0-2 time frame, bits 3-10 render nodes' value
    OvString TimeStamp;                       // free text, normally a date
    uint32_t m_uiLinkFlags = OV_SG_LINK_FLAGS_DEFAULT;
};
