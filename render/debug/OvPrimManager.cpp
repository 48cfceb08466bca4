// The prim manager's object, pools, per-frame life, state operations and the
// flush of its queued sections into the current window's display list.
#include "render/debug/OvPrimManager.h"

#include <cstring>
#include <vector>

#include "core/OV_RTTI.h"
#include "core/OvRGBA.h"
#include "render/OvDefRuntimeEntityNode.h"
#include "render/OvPrimBatcher.h"
#include "render/OvRenderFrameServices.h"
#include "render/OvSgEntityNode.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvApp.h"
#include "world/OvSgCameraNode.h"

// Geometry that callers rebuild each frame is gathered in sections here and becomes draw entries
// when the window code asks for them. A state call such as SetTransform stores a value for the
// next section and closes the current one, so queued geometry keeps the values it was reserved
// under. CloseBatchesAndFlush lets go of the open objects, then Flush walks the queue and
// FlushSection fills and links one entry per section. The pools own the sections, blocks and
// packets; the queue is plain links into them and must be forgotten whenever the pools are
// emptied.
OvNodeBase* OvPrimManager::s_pInstance = nullptr;
OV_RTTI OvPrimManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvPrimManager", &OvManagerBase::s_Rtti, OvMakeClassId("OPSM"),
                              0, sizeof(OvPrimManager), &OvPrimManager::s_pInstance, &OvNewObject<OvPrimManager>);

namespace
{
// Gives each pooled class a plain function pointer of one common type, which the constructor
// stores as the pool's create function.
template <class T>
OvPrimPoolObjectBase* MakeObject()
{
    return new T;
}

// A block whose entity could not be made is no block.
template <class T>
OvPrimPoolObjectBase* MakeBlock()
{
    auto* pBlock = new T;
    if (!pBlock->CreateEntity())
    {
        delete pBlock;
        return nullptr;
    }
    return pBlock;
}

constexpr float kHighWordsOne[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// The window code's pair, forwarded to the manager.
class PrimBatchHooks : public OvPrimBatchHooks
{
public:
    void ResetBatches() override
    {
        // The manager is looked up on each call, so the hooks do nothing when there is no
        // instance.
        if (OvPrimManager* pManager = OvPrimManager::Get())
            pManager->ResetBatches();
    }
    void CloseBatchesAndFlush() override
    {
        if (OvPrimManager* pManager = OvPrimManager::Get())
            pManager->CloseBatchesAndFlush();
    }
};
PrimBatchHooks g_BatchHooks;

// The render folder's batcher interface (the portal punch quad): the material by
// name, the interface's (vertex, index) order mapped onto the manager's (index,
// vertex), interleaved vertices written into the block's streams at the commit.
class PrimBatcher : public OvPrimBatcher
{
public:
    void ResetTransform() override
    {
        if (OvPrimManager* pManager = OvPrimManager::Get())
            pManager->ResetTransform();
    }
    void SetTransform(const OvMatrix44& rMatrix) override
    {
        if (OvPrimManager* pManager = OvPrimManager::Get())
            pManager->SetTransform(rMatrix);
    }
    void SetClipRect(const float* pafRect) override
    {
        OvPrimManager* pManager = OvPrimManager::Get();
        if (!pManager)
            return;
        if (!pafRect)
        {
            pManager->SetClipRect(nullptr);
            return;
        }
        // A local rectangle is enough, because the manager keeps a copy and not this address.
        const OvRECT rect{pafRect[0], pafRect[1], pafRect[2], pafRect[3]};
        pManager->SetClipRect(&rect);
    }
    void DrawScreenQuad(const OvRGBA& colour, OvNodeBase* pMaterial, uint32_t uiQueue) override
    {
        const uint32_t uiColour = colour.GetWord();
        if (OvPrimManager* pManager = OvPrimManager::Get())
            pManager->DrawWindowQuad(&uiColour, pMaterial, uiQueue);
    }
    // Holds one reservation at a time. Vertices are staged in m_Vertices until Commit, while
    // indices go straight into the block. Those indices are absolute, which is why the base vertex
    // is handed out: with a base of 120, a triangle 0, 1, 2 is written as 120, 121, 122. A second
    // call before Commit drops the first reservation and invalidates its vertex pointer; nothing
    // was accounted for it yet, so its room is simply handed out again.
    int AddPrims(const char* pcMaterial, uint32_t uiKind, uint32_t uiVertices, uint32_t uiIndices,
                 OvPrimVertex** ppVertices, uint16_t** ppIndices, uint32_t* puiBaseVertex,
                 uint32_t uiListCode) override
    {
        OvPrimManager* pManager = OvPrimManager::Get();
        OvMaterialManager* pMaterials = OvMaterialManager::Get();
        OvNodeBase* pMaterial = pMaterials && pcMaterial ? pMaterials->FindDefNodeByName(pcMaterial) : nullptr;
        m_Handle = OvPrimHandle();
        // The packet keeps a reference of its own; the search's goes back at once.
        const bool bReserved =
            pManager && pManager->AddPrims(pMaterial, uiKind, uiIndices, uiVertices, &m_Handle, uiListCode);
        OvNodeBase::Release(pMaterial);
        if (!bReserved)
            return 0;
        m_Vertices.assign(uiVertices, OvPrimVertex());
        if (ppVertices)
            *ppVertices = m_Vertices.data();
        if (ppIndices)
            *ppIndices = m_Handle.GetIndices();
        if (puiBaseVertex)
            *puiBaseVertex = m_Handle.m_uiFirstVertex;
        return 1;
    }
    // Splits the staged vertices into the block's separate position, colour and UV streams, then
    // lets CommitPrims account for them. With zero primitives the manager's counters stay put and
    // the reservation is abandoned.
    void Commit(uint32_t uiVertices, uint32_t uiPrimitives, int32_t iIndices) override
    {
        OvPrimManager* pManager = OvPrimManager::Get();
        if (!pManager || !m_Handle.IsValid())
            return;
        // The staging array has exactly the reserved size, so a larger count would read past its
        // end and write past the reserved room.
        if (uiVertices > m_Vertices.size())
            uiVertices = uint32_t(m_Vertices.size());
        OvVector3* pPositions = m_Handle.GetPositions();
        uint32_t* puiColours = m_Handle.GetColours();
        float* pfUvs = m_Handle.GetUvs(0);
        for (uint32_t i = 0; i < uiVertices; ++i)
        {
            const OvPrimVertex& v = m_Vertices[i];
            pPositions[i] = OvVector3(v.m_afPosition[0], v.m_afPosition[1], v.m_afPosition[2]);
            puiColours[i] = v.m_Colour.GetWord();
            if (pfUvs)
            {
                pfUvs[2 * i] = v.m_afUv[0];
                pfUvs[2 * i + 1] = v.m_afUv[1];
            }
        }
        pManager->CommitPrims(m_Handle, uiVertices, uiPrimitives, iIndices);
        // An empty handle makes a second Commit without a new reservation do nothing.
        m_Handle = OvPrimHandle();
    }

private:
    OvPrimHandle m_Handle;
    std::vector<OvPrimVertex> m_Vertices;
};
PrimBatcher g_Batcher;

// Takes over the reference that comes with pNew and gives back the one the field held. The field
// is changed before the release, so it does not point at a node that is going away. If a search
// finds the same node again, its count went up by one in the search and comes down by one here.
template <class T>
void ReleaseInto(T*& rpNode, T* pNew = nullptr)
{
    T* pOld = rpNode;
    rpNode = pNew;
    OvNodeBase::Release(pOld);
}
}  // namespace

OvDefMaterialNode* OvFindMaterialByName(const char* pcName)
{
    OvMaterialManager* pMaterials = OvMaterialManager::Get();
    OvDefNode* pFound = pMaterials ? pMaterials->FindDefNodeByName(pcName) : nullptr;
    // A node of that name may be of another class. The cast then yields null, and the reference
    // from the search is given back here because the caller gets no pointer to release.
    auto* pMaterial = dynamic_cast<OvDefMaterialNode*>(pFound);
    if (!pMaterial)
        OvNodeBase::Release(pFound);
    return pMaterial;
}

OvPrimManager* OvPrimManager::Get()
{
    return dynamic_cast<OvPrimManager*>(s_pInstance);
}

// Wires each pool to the function that makes its objects; the slot order must match
// OvPrimPoolIndex, since Reserve casts what a pool returns to the type expected there. The three
// materials stay null until Init.
OvPrimManager::OvPrimManager()
{
    SetName("OvPrimManager");
    m_iPriority = -600;
    // Two records, because they are indexed with the low bit of the frame bank.
    m_pInstanceStates = new OvRenderInstanceState[2];
    m_aPools[OV_PRIM_POOL_POS_COL].m_pfnCreate = &MakeBlock<OvPrimDataPosCol>;
    m_aPools[OV_PRIM_POOL_SECTION_2].m_pfnCreate = &MakeObject<OvPrimSectionData>;
    m_aPools[OV_PRIM_POOL_PACKET_2].m_pfnCreate = &MakeObject<OvPrimPacket>;
    m_aPools[OV_PRIM_POOL_UV1].m_pfnCreate = &MakeBlock<OvPrimDataPosColUV>;
    m_aPools[OV_PRIM_POOL_UV2].m_pfnCreate = &MakeBlock<OvPrimDataPosColUV2>;
    m_aPools[OV_PRIM_POOL_UV3].m_pfnCreate = &MakeBlock<OvPrimDataPosColUV3>;
    m_aPools[OV_PRIM_POOL_UV4].m_pfnCreate = &MakeBlock<OvPrimDataPosColUV4>;
    m_aPools[OV_PRIM_POOL_SECTION].m_pfnCreate = &MakeObject<OvPrimSectionData>;
    m_aPools[OV_PRIM_POOL_PACKET].m_pfnCreate = &MakeObject<OvPrimPacket>;
}

OvPrimManager::~OvPrimManager()
{
    // The hooks go first, so that no call arrives through them while the pools are being torn
    // down.
    InstallHooks(false);
    delete[] m_pInstanceStates;
    m_pInstanceStates = nullptr;
    for (OvPrimPool& rPool : m_aPools)
        rPool.DestroyAll();
    // The queue linked sections that the pools have just destroyed.
    m_pQueueHead = m_pQueueTail = nullptr;
    ReleaseMaterials();
}

void OvPrimManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // A derived class has its own class record, so the shared one is changed only for exactly this
    // class.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_iClassFlagA = 0;
    s_Rtti.m_pcCategory = "Gfx";
}

void OvPrimManager::InstallHooks(bool bInstall)
{
    // Installing replaces whatever is set at the moment. Both adapters are file-wide objects, not
    // one per manager, so comparing their addresses cannot tell two managers apart; the test on
    // s_pInstance below does that. A null s_pInstance passes the test, so a manager can still take
    // its hooks back once that pointer is cleared.
    if (bInstall)
    {
        OvSetPrimBatchHooks(&g_BatchHooks);
        OvSetPrimBatcher(&g_Batcher);
        return;
    }
    // Only what is ours is taken back, and only by the installed manager.
    if (s_pInstance && s_pInstance != this)
        return;
    if (OvGetPrimBatchHooks() == &g_BatchHooks)
        OvSetPrimBatchHooks(nullptr);
    if (OvGetPrimBatcher() == &g_Batcher)
        OvSetPrimBatcher(nullptr);
}

int OvPrimManager::Open()
{
    if (OvApp* pApp = OvGetApp())
    {
        // The place in the list comes with a reference of its own. Without an app object both are
        // skipped and Open still succeeds.
        pApp->JoinEndFrameList(this);
        AddRef();
    }
    m_Transform = OvMatrix44();
    m_pClipRect = nullptr;
    InstallHooks(true);
    return 1;
}

void OvPrimManager::Close()
{
    InstallHooks(false);
    OvManagerBase::Close();
}

int OvPrimManager::CreateRuntimeData()
{
    return Init();
}

// Can run again, since each assignment gives back the material held before. A name that is not
// found leaves its field null and does not fail the call.
int OvPrimManager::Init()
{
    ReleaseInto(m_pTextMaterial, OvFindMaterialByName("Ov_Material_OvROS_Tex2D"));
    ReleaseInto(m_pDebugMaterial, OvFindMaterialByName("Ov_Material_Debug_3D"));
    auto* p2D = new OvDefMaterialNode;
    // This reference is the one the field owns; ReleaseInto adds none.
    p2D->AddRef();
    ReleaseInto(m_p2DMaterial, p2D);
    // Must follow the assignment, because the reset works on m_p2DMaterial and returns at once
    // when it is null.
    ResetTex2DMaterial();
    return 1;
}

void OvPrimManager::ReleaseMaterials()
{
    ReleaseInto(m_pTextMaterial);
    ReleaseInto(m_pDebugMaterial);
    ReleaseInto(m_p2DMaterial);
}

void OvPrimManager::ReleaseContents()
{
    ReleaseMaterials();
    for (OvPrimPool& rPool : m_aPools)
        rPool.DestroyAll();
    // Without this, the next Attach would write its link into a destroyed section.
    m_pQueueHead = m_pQueueTail = nullptr;
    OvManagerBase::DeleteRuntimeData();
}

void OvPrimManager::DeleteRuntimeData()
{
    ReleaseContents();
}

void OvPrimManager::RecycleFrame()
{
    for (OvPrimPool& rPool : m_aPools)
        rPool.Recycle();
}

// --- State ---------------------------------------------------------------------------------

void OvPrimManager::SetRenderState(const OvPrimRenderState& rState)
{
    // Attach copies the state into a section when the section gets its block. An open section
    // would therefore go on with the old state, and closing it makes the next reservation start
    // one that copies the new state. The vertex block stays open, so the new section can go on
    // filling it.
    m_RenderState = rState;
    CloseSection();
}

void OvPrimManager::SetTransform(const OvMatrix44& rMatrix)
{
    m_Transform = rMatrix;
    CloseSection();
}

void OvPrimManager::SetScreenSpace(bool bOn)
{
    // An unchanged value keeps the section open, so repeated calls do not split a batch.
    if (m_bScreenSpace == bOn)
        return;
    m_bScreenSpace = bOn;
    CloseSection();
}

void OvPrimManager::SetUnderList(bool bOn)
{
    if (m_bUnderList == bOn)
        return;
    m_bUnderList = bOn;
    CloseSection();
}

OvMatrix44 OvPrimManager::ScreenMapping(float fWidth, float fHeight)
{
    OvMatrix44 mapping;
    // A size of zero or less gives the default matrix instead of a division by zero.
    if (fWidth <= 0.0f || fHeight <= 0.0f)
        return mapping;
    // The virtual top at clip y -1, as the camera's projections put their up:
    // the draw turns every clip-space matrix to OpenGL's y on the way out, so
    // the screen's top lands at the top of the target the 3D scene lands in.
    mapping.m[0][0] = 2.0f / fWidth;
    mapping.m[1][1] = 2.0f / fHeight;
    mapping.m[3][0] = -1.0f;
    mapping.m[3][1] = -1.0f;
    return mapping;
}

void OvPrimManager::ResetTransform()
{
    m_Transform = OvMatrix44();
    CloseSection();
}

void OvPrimManager::ClearClipRect()
{
    m_pClipRect = nullptr;
    CloseSection();
}

void OvPrimManager::SetClipRect(const OvRECT* pRect)
{
    if (pRect)
    {
        OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
        // Packets store the pointer and are drawn later, so the caller's rectangle cannot be used
        // directly. When no copy can be had, the clip is null and the geometry is drawn unclipped.
        OvRECT* pCopy = pWindows ? pWindows->AllocateRect() : nullptr;
        if (pCopy)
            *pCopy = *pRect;
        m_pClipRect = pCopy;
        // The clip belongs to the packet, and Reserve does not compare clips when it continues
        // one. Closing the section is what forces a packet with the new rectangle.
        CloseSection();
        return;
    }
    if (m_pClipRect)
        CloseSection();
    m_pClipRect = nullptr;
}

void OvPrimManager::CloseSection()
{
    // A closed section stays in the queue and is still flushed; it just takes no more geometry.
    m_aPools[OV_PRIM_POOL_SECTION_2].m_pCurrent = nullptr;
    m_aPools[OV_PRIM_POOL_SECTION].m_pCurrent = nullptr;
}

OvPrimSectionData* OvPrimManager::GetCurrentSection() const
{
    return static_cast<OvPrimSectionData*>(m_aPools[OV_PRIM_POOL_SECTION].m_pCurrent);
}

void OvPrimManager::ClearCurrentObjects()
{
    for (OvPrimPool& rPool : m_aPools)
        rPool.m_pCurrent = nullptr;
}

// --- Batches and the flush -------------------------------------------------------------------

void OvPrimManager::ResetBatches()
{
    // The tail may keep its old value, because Attach looks at the head first and uses the tail
    // only when the head is set.
    m_pQueueHead = nullptr;
    ClearCurrentObjects();
}

void OvPrimManager::CloseBatchesAndFlush()
{
    // Has to come before the flush. A block is uploaded once, so a later reservation must open a
    // new block and section instead of adding to ones already turned into entries.
    ClearCurrentObjects();
    Flush();
}

void OvPrimManager::Flush()
{
    OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    // Without frame services the queue is dropped and nothing is drawn.
    if (m_pQueueHead && pServices)
    {
        const uint32_t uiBank = pServices->GetUpdateBank();
        for (OvPrimSectionData* pSection = m_pQueueHead; pSection; pSection = pSection->m_pQueueLink)
        {
            auto* pEntry = static_cast<OvDisplayListEntry*>(pServices->AllocateFrameMemory(uiBank, sizeof(OvDisplayListEntry)));
            // An exhausted allocator ends the flush; what is left stays queued
            // until the next ResetBatches forgets it.
            if (!pEntry || !FlushSection(pSection, pEntry, uiBank))
            {
                m_pQueueHead = pSection;
                return;
            }
        }
    }
    m_pQueueHead = nullptr;
    m_pQueueTail = nullptr;
    m_WindowPacket.m_uiCount = 0;
}

// Returns false only when the constant record cannot be allocated, which stops Flush at this
// section. The entry is filled completely before it is linked, since the copies for the other
// queues are taken from it.
bool OvPrimManager::FlushSection(OvPrimSectionData* pSection, OvDisplayListEntry* pEntry, uint32_t uiBank)
{
    OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    std::memcpy(pEntry->m_afColourMul, kHighWordsOne, sizeof(kHighWordsOne));

    // The instance record: the shared state's lists, then its own (empty) lists.
    auto* pRecord = static_cast<OvShaderConstantList*>(pServices->AllocateFrameMemory(uiBank, 2 * sizeof(OvShaderConstantList)));
    if (!pRecord)
        return false;
    // The low bit of the bank picks the record, so bank 2 uses record 0 and bank 3 record 1. Each
    // section flushed in a bank overwrites it, which leaves the last section's values there;
    // whatever must differ between sections has to be stored in the entry too.
    OvRenderInstanceState& rShared = m_pInstanceStates[uiBank & 1u];
    pEntry->m_pRecordVertex = &rShared.m_Vertex;
    pEntry->m_pRecordFragment = &rShared.m_Fragment;
    pEntry->m_pBlockFragment = &pRecord[0];
    pEntry->m_pBlockVertex = &pRecord[1];
    rShared.m_uiWord4 = 0;
    rShared.m_uiWord6 = 0;
    rShared.m_uiFlags = pSection->m_State.m_auiFlags[1];

    OvPrimDataPosCol* pBlock = pSection->m_pBlock;
    OvResEntity* pResource = pBlock ? pBlock->GetResource() : nullptr;
    // Several sections can draw from one block. The first of them to be flushed uploads the
    // geometry for all, and the mark spares the others the upload.
    if (pBlock && !pBlock->m_uiUploaded)
    {
        if (pBlock->m_pEntity)
            pBlock->m_pEntity->UploadGeometry();
        pBlock->m_uiUploaded = 1;
    }
    pEntry->m_pPacket = &pSection->m_Header;
    pEntry->m_pResource = pResource;
    // The lists are emptied so that the pushes below do not pile up from section to section.
    rShared.m_Vertex = OvShaderConstantList{};
    rShared.m_Fragment = OvShaderConstantList{};

    OvMatrix44 viewProjection;
    if (pSection->m_bScreen)
    {
        const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
        viewProjection = ScreenMapping(pWindows ? pWindows->m_fVirtualWidth : OV_VIRTUAL_SCREEN_SIZE,
                                       pWindows ? pWindows->m_fVirtualHeight : OV_VIRTUAL_SCREEN_SIZE);
    }
    else if (OvSgCameraNode* pCamera = OvEntityCurrentCamera())
    {
        // With neither screen space nor a camera, the matrix keeps its default value.
        viewProjection = pCamera->m_ViewProjection;
    }
    // World comes first, so a screen-space section's own transform works in virtual screen units
    // before the mapping to clip space.
    const OvMatrix44 worldViewProjection = pSection->m_World * viewProjection;
    OvPushFrameRegisters(rShared.m_Vertex, 1, 4, &worldViewProjection.m[0][0]);
    OvPushFrameRegisters(rShared.m_Vertex, 5, 4, &pSection->m_World.m[0][0]);
    // Each entry also carries its own world (registers 5-8) after its own
    // world-view-projection, so no entry draws with the last section's world.
    OvPushFrameRegisters(pEntry->m_VertexConstants, 1, 4, &worldViewProjection.m[0][0]);
    OvPushFrameRegisters(pEntry->m_VertexConstants, 5, 4, &pSection->m_World.m[0][0]);

    pEntry->m_uiFlags = pSection->m_State.m_uiState;
    std::memcpy(pEntry->m_afColourAdd, pSection->m_State.m_afZero, sizeof(pEntry->m_afColourAdd));
    std::memcpy(pEntry->m_afColourMul, pSection->m_State.m_afOne, sizeof(pEntry->m_afColourMul));

    OvWindowDisplayLists* pWindow = pServices->GetCurrentWindow();
    float fRange = 1.0f;
    if (auto* pWindowNode = dynamic_cast<OvSgWindowNodeBase*>(pWindow))
        fRange = pWindowNode->HD_Range;
    // The window's range travels in the fourth component; it is 1 when the current window is not
    // an OvSgWindowNodeBase.
    const float afColour[4] = {1.0f, 1.0f, 1.0f, fRange};
    OvPushFrameRegisters(pEntry->m_Constants, 3, 1, afColour);

    // Only the first packet's material asks for the accumulate, bloom and glow copies.
    const OvPrimPacket* pFirst = pSection->m_pFirstPacket;
    const auto* pMaterial = pFirst ? dynamic_cast<const OvDefMaterialNode*>(pFirst->GetMaterial()) : nullptr;
    if (pMaterial)
    {
        const struct
        {
            uint32_t uiBit;
            uint32_t uiQueue;
        } aCopies[] = {{OV_MS1_ACCUMULATE, RenderList_Accumulate},
                       {OV_MS1_BLOOM, RenderList_Bloom},
                       {OV_MS1_GLOW, RenderList_Glow}};
        for (const auto& copy : aCopies)
        {
            if (!(pMaterial->m_BasicState_m_uiState1 & copy.uiBit))
                continue;
            auto* pCopy = static_cast<OvDisplayListEntry*>(pServices->AllocateFrameMemory(uiBank, sizeof(OvDisplayListEntry)));
            // A copy that cannot be allocated is left out, and the main entry is still linked.
            if (!pCopy)
                continue;
            *pCopy = *pEntry;
            // The copy joins a different list, so it must not bring along a link from the entry.
            pCopy->m_pNext = nullptr;
            if (pWindow)
                pWindow->AppendEntry(copy.uiQueue, pCopy);
        }
    }
    // The under-list flag affects the main entry alone; the copies above go to the tail of their
    // queues. Without a window nothing is linked, and the section still counts as flushed.
    if (pWindow && pSection->m_bUnderList)
        pWindow->PrependEntry(pSection->GetListCode(), pEntry);
    else if (pWindow)
        pWindow->AppendEntry(pSection->GetListCode(), pEntry);
    return true;
}
