#pragma once
// The display lists: the 35 named queues of a window's render pass, the entry
// that render nodes append to them, the render pass record, the per-bank pass
// list and the stable in-place sort of one queue.
//
// Who implements what: everything declared here is implemented in render/
// (OvDisplayList.cpp). Render nodes (entities, effects, the primitive flush)
// fill entries; the window classes of render/gl build on WindowRenderPass and
// WindowRenderPassList through OvWindowDisplayLists (render/OvWindowDisplayLists.h);
// the OpenGL back-end reads entries when it draws them.
//
// Banks: every per-frame record here exists twice. Submitters write bank W (the
// update index, FrameBufferIndex); the window's render job reads bank R
// (OtherFrameBufferIndex) one frame later.
//
// Ownership and lifetime: entries and passes come from the window manager's
// per-frame memory (OvRenderFrameServices) of bank W, zero-filled, and are never
// freed one by one: they die when that bank's memory is reset after it has been
// drawn. An entry holds no references itself; the window it is appended to holds
// its node, material and resource until the bank has been drawn
// (OvWindowDisplayLists::AppendEntry).
// Thread: main thread only (submission and execution both run there).
// Errors: none reported; a queue index outside 0..34 is refused by the append.
#include <cstddef>
#include <cstdint>

#include "core/OvMatrix44.h"

class OvNodeBase;

// --- Queues ---------------------------------------------------------------------

// The queue index every submitter uses. The names are the system's own and are
// listed in this order by OvGetDisplayListName and the "RenderListOverride" enum.
enum OvDisplayListId : uint32_t
{
    RenderList_Default_Opaque = 0,
    RenderList_Bloom = 1,
    RenderList_Default_Reflection = 2,
    RenderList_Default_Alpha = 3,
    RenderList_Projector = 4,
    RenderList_ToShadowMap = 5,
    RenderList_Refraction = 6,
    RenderList_PrePostProc = 7,
    RenderList_PostProc = 8,
    RenderList_PostPostProc = 9,
    RenderList_OvRosRender = 10,
    RenderList_OvProjectedShadows = 11,
    RenderList_ToProjShadowTex0 = 12,   // 12..21: projected-shadow textures 0..9
    RenderList_ToProjShadowTex9 = 21,
    RenderList_ToSky = 22,
    RenderList_Default_Layer = 23,
    RenderList_Accumulate = 24,
    RenderList_PreDOF = 25,
    RenderList_DOF = 26,
    RenderList_PostDOF = 27,
    RenderList_PostAccumulate = 28,
    RenderList_OcclusionQuery = 29,
    RenderList_Pre_Sky = 30,
    RenderList_Post_Projector = 31,
    RenderList_Post_Opaque = 32,
    RenderList_Glow = 33,
    RenderList_PostAlpha = 34,
};

inline constexpr uint32_t OV_DISPLAY_LIST_COUNT = 35;
inline constexpr uint32_t OV_PROJECTED_SHADOW_TEXTURES = 10;

// "RenderList_Default_Opaque" ... "RenderList_PostAlpha"; null past the last queue.
const char* OvGetDisplayListName(uint32_t uiQueue);

// Sort modes of a queue.
inline constexpr uint8_t OV_DISPLAY_LIST_SORT_NONE = 0;
inline constexpr uint8_t OV_DISPLAY_LIST_SORT_DESCENDING = 1;
inline constexpr uint8_t OV_DISPLAY_LIST_SORT_ASCENDING = 2;

// The window manager's default sort-mode table (its constructor copies it):
// queues 0 and 23 ascending, 1, 3 and 34 descending, all others unsorted.
extern const uint8_t g_aucDefaultDisplayListSortModes[OV_DISPLAY_LIST_COUNT];

// The debug list selector: -1 draws every packet; a queue index draws only that
// queue's packets (every list still calls its nodes' Draw; queue 10 ignores it).
// Starts at -1; only the window manager's debug selection writes it.
int32_t OvGetDisplayListSelector();
void OvSetDisplayListSelector(int32_t iQueue);

// --- Shader-constant blocks (the window manager's link records) -----------------

// One block of shader constants: registers [first, first + count) of four floats
// each. Taken from the window manager's per-bank pool (40,960 per bank and frame);
// contiguous ranges merge into one block.
struct FrameLinkRecord
{
    uint32_t m_uiFirstRegister;
    uint32_t m_uiRegisterCount;
    float* m_pfData;              // m_uiRegisterCount x 4 floats, frame memory
    FrameLinkRecord* m_pNext;     // null ends the list
};
using OvShaderConstantBlock = FrameLinkRecord;
static_assert(sizeof(FrameLinkRecord) == 24);

// Head and tail of a list of constant blocks.
struct OvShaderConstantList
{
    FrameLinkRecord* m_pHead;
    FrameLinkRecord* m_pTail;
};

// --- The entry ------------------------------------------------------------------

struct OvEntityRenderPacket;
struct OvEntityConstantSet;

// Entry flags.
inline constexpr uint32_t OV_ENTRY_MORPH_COUNT_SHIFT = 5;          // bits 5..8: morph channels (0..8)
inline constexpr uint32_t OV_ENTRY_MORPH_COUNT_MASK = 0xFu << OV_ENTRY_MORPH_COUNT_SHIFT;
inline constexpr uint32_t OV_ENTRY_DEFAULT_STATE_BIT = 0x100000u;  // bit 20: entity manager state bit 10
inline constexpr uint32_t OV_ENTRY_MAX_MORPH_CHANNELS = 8;

// One submission. Arrives zero-filled from frame memory: a field a submitter does
// not write reads as 0 or null. At least a packet or a node is set.
//
// An entity section entry (OvSgEntityNode::SubmitSection) carries three levels of
// program parameters, staged by the draw in this order: the instance record's
// vertex and fragment blocks, the instance render block's vertex and fragment
// blocks, then the entry's own vertex and fragment blocks. The record and render
// block pointers name the data of the bank the entry was built in, which is the
// bank drawn a frame later, so the draw follows them as they are.
// Copies of an entry (bloom, glow, accumulate, depth pre-pass, screen refraction)
// share its blocks; a copy never changes them.
struct OvDisplayListEntry
{
    OvShaderConstantList m_Constants;      // the entry's fragment-program blocks (the entity submit leaves them empty)
    OvDisplayListEntry* m_pNext;           // link inside the queue; null at the tail
    OvShaderConstantList* m_pConstantSets; // the instance's per-bank pair of record vertex lists [2]; the draw uses [R]
    OvNodeBase* m_pResource;               // the mesh resource (an OvResEntity) whose buffers the draw binds
    void* m_pPacket;                       // what OvResEntity::Draw draws: the OvEntitySection; null: node only
    OvNodeBase* m_pNode;                   // whose Draw (slot 39) runs after the packet; null: packet only (entities)
    float m_fSortKey;                      // read only by sorting queues; 0 for copies made before the key
    uint32_t m_uiFlags;                    // OV_ENTRY_*: bits 5..8 morph channel count, bit 20 default-state bit
    OvNodeBase* m_pMaterial;               // override material (an OvDefMaterialNode); null: each packet's own
                                           // (or the instance's override of its slot). The window's forced
                                           // material wins over both.
    float m_afColourAdd[4];                // "ColourAdd" of the instance
    float m_afColourMul[4];                // "ColourMul" of the instance; 1.0 each where the submitter has no colour
    uint8_t m_aucIndices[8];               // morph channels: channel number - the resource's first morph channel,
                                           // the first (flags bits 5..8) of them used, in weight order

    // --- Added for the entity section draw (offsets from 112) ---------------------
    OvShaderConstantList m_VertexConstants;  // the entry's vertex-program blocks: registers 45..48 camera
                                             // view-projection, 52..54 camera world rows 0..2 (merged into one
                                             // block with 45.. only when contiguous), 50..51 morph weights
    OvShaderConstantList* m_pRecordVertex;   // the instance record's vertex blocks (world, shadow, fog,
                                             // scattering); null: none. Same list as m_pConstantSets[bank built]
    OvShaderConstantList* m_pRecordFragment; // the instance record's fragment blocks (unlit value, fog colour)
    OvShaderConstantList* m_pBlockVertex;    // the render block's vertex blocks (1..4 world x view-projection)
    OvShaderConstantList* m_pBlockFragment;  // the render block's fragment blocks
    OvEntityRenderPacket* m_pRenderBlock;    // the instance render block of this view (frame memory); null: none
    OvEntityConstantSet* m_pInstanceRecord;  // the per-buffer instance record (light word, override mask,
                                             // instance): what the draw stores in the window's current-instance slot
    OvNodeBase* m_pInstance;                 // the submitting OvSgEntityNode; the window holds it until the bank is drawn
    const float* m_pfMorphWeights;           // the eight signed weights of the chosen channels (frame memory; the
                                             // data of register 50..51); null without morphing
};
using OvRenderEntry = OvDisplayListEntry;
static_assert(offsetof(OvDisplayListEntry, m_Constants) == 0);
static_assert(offsetof(OvDisplayListEntry, m_pNext) == 16);
static_assert(offsetof(OvDisplayListEntry, m_pConstantSets) == 24);
static_assert(offsetof(OvDisplayListEntry, m_pResource) == 32);
static_assert(offsetof(OvDisplayListEntry, m_pPacket) == 40);
static_assert(offsetof(OvDisplayListEntry, m_pNode) == 48);
static_assert(offsetof(OvDisplayListEntry, m_fSortKey) == 56);
static_assert(offsetof(OvDisplayListEntry, m_uiFlags) == 60);
static_assert(offsetof(OvDisplayListEntry, m_pMaterial) == 64);
static_assert(offsetof(OvDisplayListEntry, m_afColourAdd) == 72);
static_assert(offsetof(OvDisplayListEntry, m_afColourMul) == 88);
static_assert(offsetof(OvDisplayListEntry, m_aucIndices) == 104);
static_assert(offsetof(OvDisplayListEntry, m_VertexConstants) == 112);
static_assert(offsetof(OvDisplayListEntry, m_pfMorphWeights) == 184);
static_assert(sizeof(OvDisplayListEntry) == 192);

// --- The render pass ------------------------------------------------------------

// Control word of a pass: bits 0-2 the clear mask, bit 3 the caller's flag.
inline constexpr uint32_t OV_PASS_CLEAR_COLOUR = 0x1u;
inline constexpr uint32_t OV_PASS_CLEAR_DEPTH = 0x2u;
inline constexpr uint32_t OV_PASS_CLEAR_STENCIL = 0x4u;
inline constexpr uint32_t OV_PASS_FLAG = 0x8u;

// One render pass of a window: its clear settings, the camera's matrices of the
// update bank and the 35 queues (head and tail of a singly linked list each).
// Made by OvWindowDisplayLists::BeginRenderPass in frame memory of bank W.
struct WindowRenderPass
{
    WindowRenderPass* m_pNext;
    WindowRenderPass* m_pPrev;
    uint32_t m_uiControl;          // OV_PASS_* bits
    float m_fClearDepth;
    int32_t m_iClearStencil;
    uint32_t m_uiClearColour;      // 0xAARRGGBB
    OvDisplayListEntry* m_apHeads[OV_DISPLAY_LIST_COUNT];
    OvDisplayListEntry* m_apTails[OV_DISPLAY_LIST_COUNT];
    OvMatrix44 m_CameraWorld;              // the active camera's world matrix of bank W
    OvMatrix44 m_CameraWorldTranspose;
    OvMatrix44 m_CameraViewProjection;
    OvMatrix44 m_CameraViewProjectionTranspose;
    void* m_pCurrentInstanceRecord;        // set by the entity draw on the render side
    uint32_t m_auiSpare[3];

    bool IsQueueEmpty(uint32_t uiQueue) const { return m_apHeads[uiQueue] == nullptr; }
    // Appends at the tail of the queue (no checks; AppendEntry checks).
    void AppendToQueue(uint32_t uiQueue, OvDisplayListEntry* pEntry);
    // Links at the head of the queue (no checks; PrependEntry checks).
    void PrependToQueue(uint32_t uiQueue, OvDisplayListEntry* pEntry);
    // Head and tail null, entries left where they lie.
    void EmptyQueue(uint32_t uiQueue) { m_apHeads[uiQueue] = m_apTails[uiQueue] = nullptr; }
    void EmptyAllQueues();
};

// A window's passes of one bank, in the order begun.
struct WindowRenderPassList
{
    WindowRenderPass* m_pFirst = nullptr;
    WindowRenderPass* m_pLast = nullptr;
    uint32_t m_uiCount = 0;
    uint32_t m_uiReserved = 1;

    // Links the pass after the last one.
    void Append(WindowRenderPass* pPass);
    // Unlinks and returns the first pass, or null.
    WindowRenderPass* PopFront();
    // Forgets every pass (the memory belongs to the frame).
    void Clear() { m_pFirst = m_pLast = nullptr; m_uiCount = 0; }
};

// --- Sorting --------------------------------------------------------------------

// Stable bottom-up merge sort of a singly linked entry list, in place: mode 2
// ascending, mode 1 descending by m_fSortKey, any other mode leaves the list.
// Ties and NaN keys keep submission order. Returns the new head; *ppTail (when
// given) receives the new tail.
OvDisplayListEntry* OvSortDisplayListEntries(OvDisplayListEntry* pHead, uint32_t uiMode,
                                             OvDisplayListEntry** ppTail);
// Sorts queue uiQueue of the pass by uiMode (head and tail updated).
void OvSortDisplayList(WindowRenderPass& rPass, uint32_t uiQueue, uint32_t uiMode);
