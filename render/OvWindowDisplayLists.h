#pragma once
// OvWindowDisplayLists: the display-list side of a window. The window node class
// OvSgWindowNodeBase (render/gl) derives from OvSgNode and from this class, so
// that OvSgWindowNodeBase::ExecuteViews and OvSgWindowNodeBase::RenderDisplayList
// resolve to the code here.
//
// Who implements what: render/ (OvWindowDisplayLists*.cpp) implements the pass
// lists, appending, ExecuteViews and RenderDisplayList. The window class
// implements the pure virtual accessors below (its node, "m_uiFlags", the
// pooled-window state) and may override the empty window hooks (BeginExecute,
// EndExecute, BeginPass, BeginOcclusionQuery, GetMaxValue) with its OpenGL steps.
//
// What the window owns here, as fields: per bank its pass list, its has-content
// flag, its submitted-node (sub-window) list and the references that keep every
// submitted node, material and resource alive until that bank has been drawn;
// the executing pass; the forced material (counted); the projected-shadow
// drawn-now/drawn-before flags; the bloom-sources and accumulated flags; the last
// occlusion result and the occlusion listeners (slot 48, OnDisplayPass).
// What it reads through virtual accessors: everything else of the window node
// (name, base flags 0x10 pooled and 0x20000 off-screen, "m_uiFlags" with bit 14
// shadow-map window, Active_Camera, render target, scene roots).
//
// Ownership: references held here are released when the bank they belong to has
// been drawn (ExecuteViews), when its passes are discarded (DiscardPasses) and
// in the destructor. A node that nobody counted when it was submitted is never
// destroyed by these references going away: it goes back to its uncounted state.
// Thread: main thread only. Errors: none reported; failed allocations and
// submissions without a pass drop the entry silently.
#include <cstdint>
#include <vector>

#include "render/OvDisplayList.h"

class OvNodeBase;

// Base flags of the window node read here.
inline constexpr uint32_t OV_WINDOW_BASE_POOLED = 0x00000010u;     // taken from the window pool
inline constexpr uint32_t OV_WINDOW_BASE_OFFSCREEN = 0x00020000u;  // shadow cascade, painting window

// "m_uiFlags" bits read or written by the display lists.
inline constexpr uint32_t OV_WINDOW_SHADOW_MAP = 0x00004000u;        // bit 14: drawn with polygon offset
inline constexpr uint32_t OV_WINDOW_BLOOM_ARMED = 0x00008000u;       // bit 15
inline constexpr uint32_t OV_WINDOW_ACCUMULATE_ARMED = 0x00020000u;  // bit 17
inline constexpr uint32_t OV_WINDOW_BLOOM_PASS = 0x00080000u;        // bit 19: bloom list running
inline constexpr uint32_t OV_WINDOW_GLOW_PASS = 0x00100000u;         // bit 20: glow list running
inline constexpr uint32_t OV_WINDOW_ACCUMULATE_PASS = 0x00200000u;   // bit 21: accumulate list running

// A counted node kept until a bank has been drawn. m_bWasUncounted: the node had
// no reference when it was held, so letting go only gives the count back.
struct OvDisplayListHold
{
    OvNodeBase* m_pNode;
    bool m_bWasUncounted;
};

class OvWindowDisplayLists
{
public:
    OvWindowDisplayLists();
    // Lets go of both banks' references and the forced material.
    virtual ~OvWindowDisplayLists();
    OvWindowDisplayLists(const OvWindowDisplayLists&) = delete;
    OvWindowDisplayLists& operator=(const OvWindowDisplayLists&) = delete;

    // --- Supplied by the window class --------------------------------------------
    // The window as a node: its name, base flags and reference count.
    virtual OvNodeBase* GetWindowNode() = 0;
    // "m_uiFlags"; SetFlags: flags = (flags & ~uiMask) | uiBits.
    virtual uint32_t GetFlags() const = 0;
    virtual void SetFlags(uint32_t uiBits, uint32_t uiMask) = 0;
    // Active_Camera (no reference handed over), or null.
    virtual OvNodeBase* GetActiveCameraNode() const = 0;
    // Pooled-window clean-up: release and clear the render target, the one-frame
    // node reference, empty the scene-root list (slot 109), release Active_Camera
    // (slot 110).
    virtual void ReleaseRenderTarget() = 0;
    virtual void ReleaseOneFrameReference() = 0;
    virtual void ClearScenes() = 0;
    virtual void ClearActiveCamera() = 0;
    // A pooled camera holds one extra node reference for the pool; the window
    // releases and clears it (nothing by default).
    virtual void ReleasePooledCameraReference(OvNodeBase* pCamera) {}

    // Window hooks around the passes; empty on the base window.
    virtual void BeginExecute() {}                 // slot 112: bind target, viewport
    virtual void EndExecute() {}                   // slot 113
    virtual void BeginPass() {}                    // slot 114: the executing pass is set
    virtual void BeginOcclusionQuery() {}          // slot 116
    virtual uint32_t GetMaxValue() { return 0; }   // slot 117: visible samples (1000000 on OpenGL)

    // --- Execution (render side, bank R) ----------------------------------------
    // The window's render job: draws every pass of bank R in the order begun.
    virtual void ExecuteViews();
    // Draws the executing pass in its fixed order (requires m_pExecutingPass).
    virtual void RenderDisplayList();

    // --- Submission (update side, bank W) ---------------------------------------
    // A new pass in frame memory of bank W appended to that bank's list, all queues
    // empty, matrices identity (the caller fills the camera's); null when the
    // allocation fails. Virtual so that every submitter (the portal walk too) gets
    // the window's own version, which fills the camera's matrices.
    virtual WindowRenderPass* BeginRenderPass(uint32_t uiClearMask, uint32_t uiClearColour, float fClearDepth,
                                              int32_t iClearStencil, uint32_t uiFlag);
    // The newest pass of bank W, or null.
    WindowRenderPass* GetNewestPass() const;
    // Appends steps 3-5: sets bank W's has-content flag, then links the entry at the
    // tail of queue uiQueue of the newest pass and keeps its node, material and
    // resource until the bank is drawn. 1 when appended; 0 (silently) when the
    // window has no pass in bank W, the entry is null or the queue is out of range.
    int AppendEntry(uint32_t uiQueue, OvDisplayListEntry* pEntry);
    // As AppendEntry, but links the entry at the head of the queue, before what
    // was submitted to it so far.
    int PrependEntry(uint32_t uiQueue, OvDisplayListEntry* pEntry);
    // Appends a node (a sub-window) to bank W's submitted-node list, counted.
    void AppendSubmittedNode(OvNodeBase* pNode);
    uint32_t GetSubmittedNodeCount(uint32_t uiBank) const;
    OvNodeBase* GetSubmittedNode(uint32_t uiBank, uint32_t uiIndex) const;
    // Empties a bank's submitted-node list, releasing its references.
    void EmptySubmittedNodes(uint32_t uiBank);
    // Unlinks every pass of a bank, empties its submitted-node list and lets go of
    // the bank's references: the bank will not be drawn (the window's Render when it
    // posts no job; window reset).
    void DiscardPasses(uint32_t uiBank);
    // Empties every queue of every pass of both banks (the manager's ClearDisplayLists).
    void ClearAllQueues();

    // --- State -------------------------------------------------------------------
    // The forced material (counted): overrides every entry's material while set.
    OvNodeBase* GetForcedMaterial() const { return m_ForcedMaterial.m_pNode; }
    void SetForcedMaterial(OvNodeBase* pMaterial);
    // Occlusion listeners (not counted; the owner removes them): each gets
    // OnDisplayPass(visible count, entry number) per occlusion entry.
    void AddOcclusionListener(OvNodeBase* pListener);
    void RemoveOcclusionListener(OvNodeBase* pListener);

    bool IsOffScreen();
    bool IsPooled();

    WindowRenderPassList m_aPassLists[2];                   // per bank
    uint32_t m_auiHasContent[2] = {0, 0};                   // per bank: something was appended
    WindowRenderPass* m_pExecutingPass = nullptr;           // set while a pass is drawn
    uint8_t m_aucProjShadowDrawnNow[OV_PROJECTED_SHADOW_TEXTURES] = {};
    uint8_t m_aucProjShadowDrawnBefore[OV_PROJECTED_SHADOW_TEXTURES] = {};
    uint32_t m_bBloomSources = 0;
    uint32_t m_bAccumulated = 0;
    uint32_t m_uiLastOcclusionResult = 0;
    std::vector<OvNodeBase*> m_OcclusionListeners;

protected:
    // Holds a reference for bank uiBank.
    void HoldForBank(uint32_t uiBank, OvNodeBase* pNode);
    // Lets go of every reference held for the bank's entries.
    void ReleaseBankHolds(uint32_t uiBank);
    // Draws queue uiQueue of the executing pass: sort, packets (bPackets) and node
    // Draws (bNodes), then empties it.
    void DrawQueue(uint32_t uiQueue, bool bPackets = true, bool bNodes = true);
    // Whether an entry of queue uiQueue may draw its packet (selector rule).
    bool MayDrawPacket(uint32_t uiQueue);
    // AppendEntry's steps, linking at the queue's head or tail.
    int LinkEntry(uint32_t uiQueue, OvDisplayListEntry* pEntry, bool bAtHead);

    OvDisplayListHold m_ForcedMaterial = {nullptr, false};  // counted
    std::vector<OvDisplayListHold> m_aHolds[2];             // per bank: entry nodes, materials, resources
    std::vector<OvDisplayListHold> m_aSubmittedNodes[2];    // per bank: sub-windows
};

// Takes one reference on the node and says whether it had none before.
OvDisplayListHold OvHoldNode(OvNodeBase* pNode);
// Gives the reference back: a node that had references when held and has none
// left goes the usual last-release way; an uncounted one just gets its 0 back.
void OvLetGoNode(const OvDisplayListHold& rHold);

// Submitter helpers, bank W of the window manager's current (traversed) window.
// A zero-filled entry from frame memory of bank W, or null when it does not fit.
OvDisplayListEntry* OvAllocateDisplayListEntry();
// AppendEntry on the current window; 0 when there is none.
int OvSubmitDisplayListEntry(uint32_t uiQueue, OvDisplayListEntry* pEntry);
