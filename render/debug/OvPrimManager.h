#pragma once
// OvPrimManager ("OvPrimManager", 'OPSM', group "Gfx", open priority -600): the
// service for geometry built anew every frame. A caller reserves room for a
// number of vertices and indices of one primitive kind, drawn with one material
// into one queue (list code) of the current window's display list, writes the
// streams through the handle and commits what it used. Reservations are packed
// into pooled vertex blocks, sections (one display-list entry each) and packets
// (one draw each); the window code's CloseBatchesAndFlush turns the queued
// sections into entries of the window being rendered. Objects taken in frame N
// are reused after the end-of-frame phase of frame N+2, once the frame that drew
// them has been presented.
//
// Ownership: the class record owns the singleton. The manager owns its pools and
// their objects, its two instance-state records and references on the text,
// debug and 2D materials. When it opens it installs itself as the window code's
// batch hooks and as the render folder's primitive batcher, and takes both back
// when it goes.
// Thread: main thread only. Errors: nothing is reported; a reservation that no
// block can hold is refused (false, empty handle).
#include <cstdint>

#include "core/OvManagerBase.h"
#include "core/OvMatrix44.h"
#include "core/OvVector3.h"
#include "render/OvDisplayList.h"
#include "render/debug/OvPrimPool.h"

class OvDefMaterialNode;
class OvDefTextureNode;

// Pools, in their order.
enum OvPrimPoolIndex : uint32_t
{
    OV_PRIM_POOL_POS_COL = 0,     // no operation takes from [0]-[2]
    OV_PRIM_POOL_SECTION_2 = 1,
    OV_PRIM_POOL_PACKET_2 = 2,
    OV_PRIM_POOL_UV1 = 3,
    OV_PRIM_POOL_UV2 = 4,
    OV_PRIM_POOL_UV3 = 5,
    OV_PRIM_POOL_UV4 = 6,
    OV_PRIM_POOL_SECTION = 7,
    OV_PRIM_POOL_PACKET = 8,
    OV_PRIM_POOL_COUNT = 9,
};

// Primitive kinds and the list codes most callers use.
inline constexpr uint32_t OV_PRIM_POINTS = 0;
inline constexpr uint32_t OV_PRIM_LINE_LIST = 1;
inline constexpr uint32_t OV_PRIM_LINE_STRIP = 2;
inline constexpr uint32_t OV_PRIM_TRIANGLE_LIST = 3;
inline constexpr uint32_t OV_PRIM_TRIANGLE_STRIP = 4;
inline constexpr uint32_t OV_PRIM_TRIANGLE_FAN = 5;
inline constexpr uint32_t OV_PRIM_LIST_DEFAULT = 3;
inline constexpr uint32_t OV_PRIM_LIST_OVERLAY = 10;

// The UV a flat quad with the text material samples.
inline constexpr float OV_PRIM_FLAT_U = 0.96875f;
inline constexpr float OV_PRIM_FLAT_V = 0.53125f;

// The 2D material's state words after ResetTex2DMaterial.
inline constexpr uint32_t OV_PRIM_TEX2D_STATE = 0x00849C65u;
inline constexpr uint32_t OV_PRIM_TEX2D_STATE1 = 0x0000001Cu;

// The material definition of that name in the material manager, with the
// reference the search hands over (the caller releases it); null when there is
// none or the node is no material.
OvDefMaterialNode* OvFindMaterialByName(const char* pcName);

// What a reservation hands its caller. The stream accessors point at the first
// reserved vertex (or index); write at most the reserved counts through them.
struct OvPrimHandle
{
    OvDefRuntimeEntityNode* m_pEntity = nullptr;   // the block's entity, no reference
    OvPrimPacket* m_pPacket = nullptr;
    OvPrimDataPosCol* m_pBlock = nullptr;
    uint16_t m_uiFirstIndex = 0;
    uint16_t m_uiFirstVertex = 0;
    uint32_t m_uiReservedIndexCount = 0;

    bool IsValid() const { return m_pBlock != nullptr; }
    // Positions (16 bytes: x, y, z and an unused fourth float).
    OvVector3* GetPositions() const;
    // Colour words 0xAARRGGBB.
    uint32_t* GetColours() const;
    // UV set k as (u, v) float pairs; null past the format's sets.
    float* GetUvs(uint32_t uiSet = 0) const;
    // Absolute 16-bit indices (the first vertex plus the vertex's number).
    uint16_t* GetIndices() const;
};

// One per frame-buffer index: the constants every prim entry of the frame shares.
struct OvRenderInstanceState
{
    OvShaderConstantList m_Fragment{};
    OvShaderConstantList m_Vertex{};
    uint32_t m_uiWord4 = 0;
    uint32_t m_uiFlags = 0;
    uint32_t m_uiWord6 = 0;
};

class OvPrimManager : public OvManagerBase
{
public:
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvPrimManager* Get();

    OvPrimManager();
    ~OvPrimManager() override;

    // --- Node and manager operations ------------------------------------------------
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // ReleaseContents.
    void DeleteRuntimeData() override;
    // Init.
    int CreateRuntimeData() override;
    void Render() override { Flush(); }
    void Update() override {}
    // Joins the end-of-frame list, identity transform, no clip; installs the hooks.
    int Open() override;
    void Close() override;
    // RecycleFrame.
    void EndFrame() override { RecycleFrame(); }

    int Init();
    void ReleaseContents();
    void RecycleFrame();
    void Flush();

    // --- State (each change closes the current section) ------------------------------
    virtual void Noop() {}
    virtual OvMatrix44* GetTransform() { return &m_Transform; }
    virtual void SetRenderState(const OvPrimRenderState& rState);
    virtual void SetTransform(const OvMatrix44& rMatrix);
    virtual void ResetTransform();
    virtual void ClearClipRect();
    // A copy of the rectangle from the window manager's per-frame pool; null
    // clears the clip (closing the section only when one was set).
    virtual void SetClipRect(const OvRECT* pRect);
    virtual void CloseSection();
    // On: the sections begun from now on are drawn on the virtual screen (its
    // width and height in units, origin top left, y down) over the whole window,
    // whatever the camera; their transform still applies first. Off: through the
    // current camera's view and projection.
    void SetScreenSpace(bool bOn);
    bool IsScreenSpace() const { return m_bScreenSpace; }
    // On: the sections begun from now on go at the head of their display list,
    // under what the frame's nodes submitted to it (a strip that redraws the
    // screen copy stays under the composites laid over the frame in its list).
    // Off: at its tail, in flush order.
    void SetUnderList(bool bOn);
    bool IsUnderList() const { return m_bUnderList; }
    // The clip-space mapping of the virtual screen of that size, in the clip
    // convention of the camera's projections (y down: the top at clip y -1),
    // which the draw turns to OpenGL's with every 3D clip matrix. Drawn so, the
    // faces the viewer sees clockwise are the fronts, as in the 3D scene.
    static OvMatrix44 ScreenMapping(float fWidth, float fHeight);
    // Forgets the nine open batch slots without touching the queue: the next
    // reservation opens new objects.
    void CloseOpenBatches() { ClearCurrentObjects(); }

    // --- Submission --------------------------------------------------------------------
    // Reserve room (material, kind, index count, vertex count, handle, list code),
    // in the format of 1 to 4 UV sets. False, with an empty handle and nothing
    // taken, when more than a block's 3000 indices or 3000 vertices are asked for.
    virtual bool AddPrims(OvNodeBase* pMaterial, uint32_t uiKind, uint32_t uiIndices, uint32_t uiVertices,
                          OvPrimHandle* pHandle, uint32_t uiListCode);
    virtual bool AddPrims2UV(OvNodeBase* pMaterial, uint32_t uiKind, uint32_t uiIndices, uint32_t uiVertices,
                             OvPrimHandle* pHandle, uint32_t uiListCode);
    virtual bool AddPrims3UV(OvNodeBase* pMaterial, uint32_t uiKind, uint32_t uiIndices, uint32_t uiVertices,
                             OvPrimHandle* pHandle, uint32_t uiListCode);
    virtual bool AddPrims4UV(OvNodeBase* pMaterial, uint32_t uiKind, uint32_t uiIndices, uint32_t uiVertices,
                             OvPrimHandle* pHandle, uint32_t uiListCode);
    // Accounts what was written: primitive count 0 abandons the reservation; an
    // index count of -1 means the reserved count.
    virtual void CommitPrims(const OvPrimHandle& rHandle, uint32_t uiVertices, uint32_t uiPrimitives,
                             int32_t iIndices);
    // A quad over the whole window (0, 0)-(W, H) of the virtual screen in the
    // colour, facing the viewer; without a material the text material's flat UV.
    virtual void DrawWindowQuad(const uint32_t* puiColour, OvNodeBase* pMaterial, uint32_t uiListCode);

    // --- The 2D material -----------------------------------------------------------------
    // Its two basic state words (null before Init).
    virtual uint32_t* GetTex2DState();
    // With a new reference (null before Init).
    virtual OvDefMaterialNode* GetTex2DMaterial();
    virtual void SetTex2DStageTexture(uint32_t uiStage, OvDefTextureNode* pTexture);
    virtual void SetTex2DTexture(OvDefTextureNode* pTexture) { SetTex2DStageTexture(0, pTexture); }
    virtual void ResetTex2DMaterial();
    // Copies of ready-made arrays (indices relative to the call's first vertex)
    // drawn with a pooled material per call (the 2D material's state words, or the
    // given material's), or with the material itself (2UV).
    virtual bool AddIndexedPrimsTex2D(uint32_t uiKind, const OvVector3* pPositions, const uint32_t* puiColours,
                                      const uint16_t* puiIndices, uint32_t uiIndices, uint32_t uiVertices,
                                      uint32_t uiPrimitives, uint32_t uiListCode);
    virtual bool AddIndexedPrims(OvNodeBase* pMaterial, uint32_t uiKind, const OvVector3* pPositions,
                                 const uint32_t* puiColours, const uint16_t* puiIndices, uint32_t uiIndices,
                                 uint32_t uiVertices, uint32_t uiPrimitives, uint32_t uiListCode);
    virtual bool AddIndexedPrimsUV(OvNodeBase* pMaterial, uint32_t uiKind, const OvVector3* pPositions,
                                   const uint32_t* puiColours, const float* pfUvs, const uint16_t* puiIndices,
                                   uint32_t uiIndices, uint32_t uiVertices, uint32_t uiPrimitives,
                                   uint32_t uiListCode);
    virtual bool AddIndexedPrims2UV(OvNodeBase* pMaterial, uint32_t uiKind, const OvVector3* pPositions,
                                    const uint32_t* puiColours, const float* pfUvs0, const float* pfUvs1,
                                    const uint16_t* puiIndices, uint32_t uiIndices, uint32_t uiVertices,
                                    uint32_t uiPrimitives, uint32_t uiListCode);

    // --- The window code's pair ------------------------------------------------------------
    // Forgets the queue and the nine current objects (nothing drawn).
    void ResetBatches();
    // Clears the current objects, then Flush.
    void CloseBatchesAndFlush();

    // --- Inspection ----------------------------------------------------------------------------
    const OvPrimPool& GetPool(uint32_t uiIndex) const { return m_aPools[uiIndex]; }
    OvPrimSectionData* GetQueueHead() const { return m_pQueueHead; }
    OvPrimSectionData* GetCurrentSection() const;
    const OvRenderInstanceState& GetInstanceState(uint32_t uiBank) const { return m_pInstanceStates[uiBank & 1u]; }
    OvDefMaterialNode* GetTextMaterial() const { return m_pTextMaterial; }
    OvDefMaterialNode* GetDebugMaterial() const { return m_pDebugMaterial; }
    const OvRECT* GetClipRect() const { return m_pClipRect; }

    // --- Fields, in the engine's order --------------------------------------------------------
    OvDefMaterialNode* m_pTextMaterial = nullptr;    // counted
    OvDefMaterialNode* m_pDebugMaterial = nullptr;   // counted
    OvRenderInstanceState* m_pInstanceStates = nullptr;   // two, owned
    uint16_t m_uiBlockCapacity = OV_PRIM_BLOCK_CAPACITY;
    OvPrimPool m_aPools[OV_PRIM_POOL_COUNT];
    OvPrimWindowPacket m_WindowPacket;
    OvPrimSectionData* m_pQueueHead = nullptr;
    OvPrimSectionData* m_pQueueTail = nullptr;
    OvDefMaterialNode* m_p2DMaterial = nullptr;      // counted
    OvMatrix44 m_Transform;
    OvRECT* m_pClipRect = nullptr;                   // the window manager's, not owned
    OvPrimRenderState m_RenderState;
    bool m_bScreenSpace = false;
    bool m_bUnderList = false;

private:
    bool Reserve(uint32_t uiPool, OvNodeBase* pMaterial, uint32_t uiKind, uint32_t uiIndices, uint32_t uiVertices,
                 OvPrimHandle* pHandle, uint32_t uiListCode);
    void Attach(OvPrimSectionData* pSection, OvPrimDataPosCol* pBlock);
    void ClearCurrentObjects();
    // A pooled material with the state words of pSource (the 2D material when null).
    OvDefMaterialNode* TakeCallMaterial(OvNodeBase* pSource);
    // Writes positions, colours and indices (relative to the first vertex) at the
    // handle, then commits.
    void CopyAndCommit(const OvPrimHandle& rHandle, const OvVector3* pPositions, const uint32_t* puiColours,
                       const uint16_t* puiIndices, uint32_t uiIndices, uint32_t uiVertices, uint32_t uiPrimitives);
    bool FlushSection(OvPrimSectionData* pSection, OvDisplayListEntry* pEntry, uint32_t uiBank);
    void ReleaseMaterials();
    void InstallHooks(bool bInstall);
};
