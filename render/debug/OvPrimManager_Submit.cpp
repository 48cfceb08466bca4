// The prim manager's submissions: reservations and their batch key, commits, the
// window quad, the 2D material and the copies of ready-made arrays.
#include <algorithm>
#include <cstring>

#include "render/debug/OvPrimManager.h"
#include "render/OvDefRuntimeEntityNode.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvWindowManagerBase.h"

namespace
{
// Packs many small reservations into shared vertex blocks, so that geometry with matching state
// ends up in few sections and draws. Reserve picks or opens a block, a section and a packet and
// returns a handle; the caller writes through the handle's stream pointers, and CommitPrims then
// moves the block's counters. Until that commit nothing is accounted for, so each reservation must
// be committed or given up before the next one from the same block. The window quad and the
// AddIndexedPrims family are built on this same reserve, write, commit sequence.
uint8_t* StreamAt(const OvPrimHandle& rHandle, uint32_t uiList, uint32_t uiStream, uint32_t uiElement, uint32_t uiSize)
{
    OvResEntity* pResource = rHandle.m_pBlock ? rHandle.m_pBlock->GetResource() : nullptr;
    // A block has as many texture coordinate streams as its format has sets, so asking for a
    // further set ends here with null.
    if (!pResource || uiStream >= pResource->m_aStreams[uiList].size())
        return nullptr;
    std::vector<uint8_t>& rStream = pResource->m_aStreams[uiList][uiStream];
    // Checks the start of the first element, not the whole reservation. In a 48000-byte position
    // stream, element 2999 starts at byte 47984 and passes, while element 3000 is refused. The
    // caller must keep to the reserved counts.
    if (size_t(uiElement) * uiSize >= rStream.size())
        return nullptr;
    return rStream.data() + size_t(uiElement) * uiSize;
}

// Line strips and triangle strips. Two of them put in one draw would be joined by stray primitives
// between the end of one and the start of the next, so Reserve gives each its own packet.
bool IsStrip(uint32_t uiKind)
{
    return uiKind == 2 || uiKind == 4;
}
}  // namespace

// --- The handle ----------------------------------------------------------------------------

OvVector3* OvPrimHandle::GetPositions() const
{
    // The last argument is the size of one element, which turns the first vertex into a byte
    // offset: vertex 10 starts at byte 160 here, but at byte 40 in the colour stream.
    return reinterpret_cast<OvVector3*>(StreamAt(*this, OV_STREAMS_POSITION, 0, m_uiFirstVertex, 16));
}

uint32_t* OvPrimHandle::GetColours() const
{
    return reinterpret_cast<uint32_t*>(StreamAt(*this, OV_STREAMS_COLOUR, 0, m_uiFirstVertex, 4));
}

float* OvPrimHandle::GetUvs(uint32_t uiSet) const
{
    return reinterpret_cast<float*>(StreamAt(*this, OV_STREAMS_TEXCOORD, uiSet, m_uiFirstVertex, 8));
}

uint16_t* OvPrimHandle::GetIndices() const
{
    return reinterpret_cast<uint16_t*>(StreamAt(*this, OV_STREAMS_INDEX, 0, m_uiFirstIndex, 2));
}

// --- Reservations --------------------------------------------------------------------------

bool OvPrimManager::AddPrims(OvNodeBase* pMaterial, uint32_t uiKind, uint32_t uiIndices, uint32_t uiVertices,
                             OvPrimHandle* pHandle, uint32_t uiListCode)
{
    // The pool decides the vertex format. It also changes the batching: with one UV set a new
    // material starts a new section, while the other formats start a new packet inside the
    // section.
    return Reserve(OV_PRIM_POOL_UV1, pMaterial, uiKind, uiIndices, uiVertices, pHandle, uiListCode);
}

bool OvPrimManager::AddPrims2UV(OvNodeBase* pMaterial, uint32_t uiKind, uint32_t uiIndices, uint32_t uiVertices,
                                OvPrimHandle* pHandle, uint32_t uiListCode)
{
    return Reserve(OV_PRIM_POOL_UV2, pMaterial, uiKind, uiIndices, uiVertices, pHandle, uiListCode);
}

bool OvPrimManager::AddPrims3UV(OvNodeBase* pMaterial, uint32_t uiKind, uint32_t uiIndices, uint32_t uiVertices,
                                OvPrimHandle* pHandle, uint32_t uiListCode)
{
    return Reserve(OV_PRIM_POOL_UV3, pMaterial, uiKind, uiIndices, uiVertices, pHandle, uiListCode);
}

bool OvPrimManager::AddPrims4UV(OvNodeBase* pMaterial, uint32_t uiKind, uint32_t uiIndices, uint32_t uiVertices,
                                OvPrimHandle* pHandle, uint32_t uiListCode)
{
    return Reserve(OV_PRIM_POOL_UV4, pMaterial, uiKind, uiIndices, uiVertices, pHandle, uiListCode);
}

// Freezes the manager's current state into the section and puts it at the end of the queue. This
// happens once per section, when it gets its block, so later state changes do not reach it.
void OvPrimManager::Attach(OvPrimSectionData* pSection, OvPrimDataPosCol* pBlock)
{
    pSection->m_pBlock = pBlock;
    pSection->m_World = m_Transform;
    pSection->m_bScreen = m_bScreenSpace;
    pSection->m_bUnderList = m_bUnderList;
    pSection->m_State = m_RenderState;
    pSection->m_pQueueLink = nullptr;
    // The head decides, not the tail: ResetBatches clears the head alone and can leave an old tail
    // behind.
    if (m_pQueueHead)
        m_pQueueTail->m_pQueueLink = pSection;
    else
        m_pQueueHead = pSection;
    m_pQueueTail = pSection;
}

bool OvPrimManager::Reserve(uint32_t uiPool, OvNodeBase* pMaterial, uint32_t uiKind, uint32_t uiIndices,
                            uint32_t uiVertices, OvPrimHandle* pHandle, uint32_t uiListCode)
{
    OvPrimHandle empty;
    // The handle is emptied before any test, so each failing return leaves the caller with one
    // that IsValid rejects.
    if (pHandle)
        *pHandle = empty;
    // More than a block's streams hold fits no block: nothing is taken or written.
    if (!pHandle || uiIndices > m_uiBlockCapacity || uiVertices > m_uiBlockCapacity)
        return false;

    OvPrimPool& rSections = m_aPools[OV_PRIM_POOL_SECTION];
    OvPrimPool& rBlocks = m_aPools[uiPool];
    // Goes on with the open section and block where there are any. They are null after a state
    // change or a flush, and then a pooled object is taken.
    auto* pSection = static_cast<OvPrimSectionData*>(rSections.m_pCurrent);
    if (!pSection && !(pSection = static_cast<OvPrimSectionData*>(rSections.Take())))
        return false;
    auto* pBlock = static_cast<OvPrimDataPosCol*>(rBlocks.m_pCurrent);
    if (!pBlock && !(pBlock = static_cast<OvPrimDataPosCol*>(rBlocks.Take())))
        return false;

    // A block that holds geometry is left for a fresh one when the reservation
    // does not fit; an empty block takes anything its streams hold.
    const bool bFull = !pBlock->IsEmpty() && (uiIndices + pBlock->m_uiIndicesUsed + 2 >= m_uiBlockCapacity ||
                                              uiVertices + pBlock->m_uiVerticesUsed >= m_uiBlockCapacity);
    // Only the low byte is the list, so 0x10A and 0x0A name the same queue. Comparing the unmasked
    // code would split sections for nothing.
    const uint32_t uiList = uiListCode & 0xFFu;
    const bool bListDiffers = pSection->GetListCode() != uiList;
    // With one UV set, all packets of a section share a material, so the first packet's material,
    // which FlushSection reads to choose the extra queues, holds for the whole section.
    const bool bMaterialDiffers = uiPool == OV_PRIM_POOL_UV1 && pSection->m_pLastPacket &&
                                  pSection->m_pLastPacket->GetMaterial() != pMaterial;
    // A section drawing from another format's block is never continued.
    const bool bBlockDiffers = pSection->m_pBlock && pSection->m_pBlock != pBlock;

    if (!bFull && !bListDiffers && !bMaterialDiffers && !bBlockDiffers)
    {
        // A section just taken from the pool has no block yet and joins the queue here.
        if (!pSection->m_pBlock)
            Attach(pSection, pBlock);
    }
    else
    {
        // The block is replaced only when it is full. After a change of list or material the new
        // section shares the current block and begins where the last commit ended.
        if (bFull && !(pBlock = static_cast<OvPrimDataPosCol*>(rBlocks.Take())))
            return false;
        if (!(pSection = static_cast<OvPrimSectionData*>(rSections.Take())))
            return false;
        pSection->SetListCode(uiList);
        Attach(pSection, pBlock);
    }

    OvPrimPacket* pPacket = pSection->m_pLastPacket;
    // Adding to the last packet saves a draw. The material is not compared for one UV set, because
    // a different one has already led to a new section above. The clip needs no test either, as
    // changing it closes the section.
    const bool bContinue = pPacket && pPacket->m_Record.m_uiPrimitiveKind == uiKind && !IsStrip(uiKind) &&
                           (uiPool == OV_PRIM_POOL_UV1 || pPacket->GetMaterial() == pMaterial);
    if (!bContinue)
    {
        auto* pNew = static_cast<OvPrimPacket*>(m_aPools[OV_PRIM_POOL_PACKET].Take());
        if (!pNew)
            return false;
        OvEntityPacket& rRecord = pNew->m_Record;
        rRecord.m_uiPrimitiveKind = uint16_t(uiKind);
        rRecord.m_uiWord2 = 0;
        // The packet begins at the block's current counters, and later commits extend it from
        // there. That works because the geometry of one packet lies in one unbroken run of the
        // block.
        rRecord.m_uiFirstIndex = pBlock->m_uiIndicesUsed;
        rRecord.m_uiFirstVertex = pBlock->m_uiVerticesUsed;
        rRecord.m_uiVertexSpan = 0;
        rRecord.m_uiPrimitiveCount = 0;
        rRecord.m_uiMaterialSlot = 0;
        rRecord.m_uiWord14 = 0;
        rRecord.m_uiWord16 = 0;
        rRecord.m_iImageMaterial = -1;
        rRecord.m_pNext = nullptr;
        pNew->m_uiVertexEnd = 0;
        // The clip in force now stays with the packet, whatever is set afterwards.
        pNew->m_pClip = m_pClipRect;
        pNew->m_pNextPacket = nullptr;
        pNew->SetMaterial(pMaterial);
        // Two chains are kept in step: one links the pooled packets, the other links the draw
        // records inside them, starting at the section's header. The display-list entry points at
        // that header, so a packet missing from the second chain would not be drawn.
        if (pPacket)
        {
            pPacket->m_pNextPacket = pNew;
            pPacket->m_Record.m_pNext = &rRecord;
        }
        else
        {
            pSection->m_pFirstPacket = pNew;
            pSection->m_Header.m_pFirstPacket = &rRecord;
        }
        pSection->m_pLastPacket = pNew;
        pPacket = pNew;
    }

    pHandle->m_pEntity = pBlock->m_pEntity;
    pHandle->m_pPacket = pPacket;
    pHandle->m_pBlock = pBlock;
    // The counters are read but not moved. A second reservation made before the commit would get
    // the same room and overwrite this one.
    pHandle->m_uiFirstIndex = pBlock->m_uiIndicesUsed;
    pHandle->m_uiFirstVertex = pBlock->m_uiVerticesUsed;
    pHandle->m_uiReservedIndexCount = uiIndices;
    return true;
}

// Advances from the block's counters, not from the handle's first vertex, so commits must follow
// the order of the reservations.
void OvPrimManager::CommitPrims(const OvPrimHandle& rHandle, uint32_t uiVertices, uint32_t uiPrimitives,
                                int32_t iIndices)
{
    OvPrimDataPosCol* pBlock = rHandle.m_pBlock;
    OvPrimPacket* pPacket = rHandle.m_pPacket;
    // An abandoned reservation leaves the counters alone, and the next one reuses its room.
    if (uiPrimitives == 0 || !pBlock || !pPacket)
        return;
    const uint32_t uiIndices = iIndices == -1 ? rHandle.m_uiReservedIndexCount : uint32_t(iIndices);
    // Counters never pass the streams, whatever a caller commits.
    const uint32_t uiVertexEnd = std::min<uint32_t>(pBlock->m_uiVerticesUsed + uiVertices, pBlock->m_uiVertexCapacity);
    const uint32_t uiIndexEnd = std::min<uint32_t>(pBlock->m_uiIndicesUsed + uiIndices, pBlock->m_uiIndexCapacity);
    pPacket->m_uiVertexEnd = uint16_t(uiVertexEnd);
    pPacket->m_Record.m_uiPrimitiveCount = uint16_t(pPacket->m_Record.m_uiPrimitiveCount + uiPrimitives);
    // The draw's vertex range covers the packet's first vertex to its end.
    const uint32_t uiFirst = pPacket->m_Record.m_uiFirstVertex;
    pPacket->m_Record.m_uiVertexSpan = uint16_t(uiVertexEnd > uiFirst ? uiVertexEnd - uiFirst : 0);
    pBlock->m_uiVerticesUsed = uint16_t(uiVertexEnd);
    pBlock->m_uiIndicesUsed = uint16_t(uiIndexEnd);
}

// --- The window quad -------------------------------------------------------------------------

void OvPrimManager::DrawWindowQuad(const uint32_t* puiColour, OvNodeBase* pMaterial, uint32_t uiListCode)
{
    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    OvNodeBase* pWindow = pWindows ? pWindows->GetCurrentWindowNode() : nullptr;
    // The window is held for the length of the call; the release at the end matches this
    // reference.
    if (pWindow)
        pWindow->AddRef();
    // On the virtual screen with no transform of its own, whatever the camera.
    const bool bWasScreen = m_bScreenSpace;
    const OvMatrix44 savedTransform = m_Transform;
    SetScreenSpace(true);
    // Closes the section even when screen space was already on, so the quad gets a section with
    // the default transform.
    SetTransform(OvMatrix44());
    OvPrimHandle handle;
    if (AddPrims(pMaterial ? pMaterial : m_pTextMaterial, OV_PRIM_TRIANGLE_LIST, 6, 4, &handle, uiListCode))
    {
        const float fW = pWindows ? pWindows->m_fVirtualWidth : 1000.0f;
        const float fH = pWindows ? pWindows->m_fVirtualHeight : 1000.0f;
        const OvVector3 aCorners[4] = {{0.0f, 0.0f, 0.0f}, {fW, 0.0f, 0.0f}, {fW, fH, 0.0f}, {0.0f, fH, 0.0f}};
        static const float s_afUv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
        OvVector3* pPositions = handle.GetPositions();
        uint32_t* puiColours = handle.GetColours();
        float* pfUvs = handle.GetUvs(0);
        uint16_t* puiIndices = handle.GetIndices();
        for (uint32_t i = 0; i < 4; ++i)
        {
            pPositions[i] = aCorners[i];
            puiColours[i] = puiColour ? *puiColour : 0xFFFFFFFFu;
            // A given material is stretched once over the window. Without one, all four corners
            // sample the same point of the text material, which leaves the colour flat.
            pfUvs[2 * i] = pMaterial ? s_afUv[i][0] : OV_PRIM_FLAT_U;
            pfUvs[2 * i + 1] = pMaterial ? s_afUv[i][1] : OV_PRIM_FLAT_V;
        }
        // Clockwise on the y-down screen: the face the viewer sees is the front.
        static const uint16_t s_auiQuad[6] = {0, 1, 2, 2, 3, 0};
        // Indices count from the start of the block. With a first vertex of 40 the six become 40,
        // 41, 42, 42, 43, 40.
        for (uint32_t i = 0; i < 6; ++i)
            puiIndices[i] = uint16_t(handle.m_uiFirstVertex + s_auiQuad[i]);
        // Four vertices and two triangles; -1 stands for the six indices reserved above.
        CommitPrims(handle, 4, 2, -1);
    }
    // The quad's section has already copied its state, so restoring does not move it. It also
    // closes that section, which keeps the caller's next geometry out of it.
    SetTransform(savedTransform);
    SetScreenSpace(bWasScreen);
    OvNodeBase::Release(pWindow);
}

// --- The 2D material --------------------------------------------------------------------------

uint32_t* OvPrimManager::GetTex2DState()
{
    // Writes through this pointer change the shared material. Calls already made keep their look,
    // because TakeCallMaterial copied the words when they were made.
    return m_p2DMaterial ? &m_p2DMaterial->m_BasicState_m_uiState : nullptr;
}

OvDefMaterialNode* OvPrimManager::GetTex2DMaterial()
{
    // The added reference belongs to the caller, who must release it.
    if (m_p2DMaterial)
        m_p2DMaterial->AddRef();
    return m_p2DMaterial;
}

void OvPrimManager::SetTex2DStageTexture(uint32_t uiStage, OvDefTextureNode* pTexture)
{
    if (m_p2DMaterial)
        m_p2DMaterial->SetStageTexture(uiStage, pTexture);
}

void OvPrimManager::ResetTex2DMaterial()
{
    if (!m_p2DMaterial)
        return;
    m_p2DMaterial->m_BasicState_m_uiState = OV_PRIM_TEX2D_STATE;
    m_p2DMaterial->m_BasicState_m_uiState1 = OV_PRIM_TEX2D_STATE1;
    // The texture references are given back while the stages can still be counted; once the count
    // is zero this loop would find none.
    for (uint32_t i = 0; i < m_p2DMaterial->GetStageCount(); ++i)
    {
        OvMaterialStage& rStage = m_p2DMaterial->m_Stages[i];
        OvNodeBase::Release(rStage.m_pTexture);
        rStage.m_pTexture = nullptr;
    }
    m_p2DMaterial->m_Stages.SetCountZero();
}

// Gives a call its own material, so that later changes to the source's state words do not alter
// geometry already queued. Just the two state words are copied here; AddIndexedPrimsUV adds the
// texture and the key word itself.
OvDefMaterialNode* OvPrimManager::TakeCallMaterial(OvNodeBase* pSource)
{
    OvMaterialManager* pMaterials = OvMaterialManager::Get();
    OvDefMaterialNode* pInstance = pMaterials ? pMaterials->TakePooledMaterial() : nullptr;
    // A source that is not a material gives null, not the 2D material, and the pooled material
    // then keeps the words it came with.
    const auto* pFrom = pSource ? dynamic_cast<const OvDefMaterialNode*>(pSource) : m_p2DMaterial;
    if (pInstance && pFrom)
    {
        pInstance->m_BasicState_m_uiState = pFrom->m_BasicState_m_uiState;
        pInstance->m_BasicState_m_uiState1 = pFrom->m_BasicState_m_uiState1;
    }
    return pInstance;
}

// Needs a valid handle reserved for at least these counts. An array passed as null is skipped, and
// its part of the stream keeps what it held.
void OvPrimManager::CopyAndCommit(const OvPrimHandle& rHandle, const OvVector3* pPositions,
                                  const uint32_t* puiColours, const uint16_t* puiIndices, uint32_t uiIndices,
                                  uint32_t uiVertices, uint32_t uiPrimitives)
{
    // Copies 16 bytes per vertex, so the source array must have that spacing too, with the unused
    // fourth float included.
    if (pPositions)
        std::memcpy(rHandle.GetPositions(), pPositions, size_t(uiVertices) * 16u);
    if (puiColours)
        std::memcpy(rHandle.GetColours(), puiColours, size_t(uiVertices) * 4u);
    uint16_t* puiOut = rHandle.GetIndices();
    // Turns indices relative to the call into absolute ones: with a first vertex of 200, index 3
    // becomes 203. The sum fits 16 bits, as a block holds 3000 vertices at most.
    for (uint32_t i = 0; puiIndices && i < uiIndices; ++i)
        puiOut[i] = uint16_t(rHandle.m_uiFirstVertex + puiIndices[i]);
    CommitPrims(rHandle, uiVertices, uiPrimitives, -1);
}

bool OvPrimManager::AddIndexedPrimsTex2D(uint32_t uiKind, const OvVector3* pPositions, const uint32_t* puiColours,
                                         const uint16_t* puiIndices, uint32_t uiIndices, uint32_t uiVertices,
                                         uint32_t uiPrimitives, uint32_t uiListCode)
{
    // The null material makes TakeCallMaterial use the 2D material's state words.
    return AddIndexedPrims(nullptr, uiKind, pPositions, puiColours, puiIndices, uiIndices, uiVertices, uiPrimitives,
                           uiListCode);
}

bool OvPrimManager::AddIndexedPrims(OvNodeBase* pMaterial, uint32_t uiKind, const OvVector3* pPositions,
                                    const uint32_t* puiColours, const uint16_t* puiIndices, uint32_t uiIndices,
                                    uint32_t uiVertices, uint32_t uiPrimitives, uint32_t uiListCode)
{
    OvPrimHandle handle;
    if (!AddPrims(TakeCallMaterial(pMaterial), uiKind, uiIndices, uiVertices, &handle, uiListCode))
        return false;
    CopyAndCommit(handle, pPositions, puiColours, puiIndices, uiIndices, uiVertices, uiPrimitives);
    return true;
}

bool OvPrimManager::AddIndexedPrimsUV(OvNodeBase* pMaterial, uint32_t uiKind, const OvVector3* pPositions,
                                      const uint32_t* puiColours, const float* pfUvs, const uint16_t* puiIndices,
                                      uint32_t uiIndices, uint32_t uiVertices, uint32_t uiPrimitives,
                                      uint32_t uiListCode)
{
    OvDefMaterialNode* pInstance = TakeCallMaterial(pMaterial);
    const auto* pSource = dynamic_cast<const OvDefMaterialNode*>(pMaterial);
    if (pInstance && pSource)
    {
        // The stage must exist before a texture can be set on it, and a source without stages
        // leaves the new one untextured.
        if (pInstance->AddStage() >= 0 && pSource->GetStageCount() != 0)
            pInstance->SetStageTexture(0, pSource->GetStageTexture(0));
        pInstance->m_Key.m_auiWords[0] = pSource->m_Key.m_auiWords[0];
    }
    OvPrimHandle handle;
    if (!AddPrims(pInstance, uiKind, uiIndices, uiVertices, &handle, uiListCode))
        return false;
    // One u, v pair of floats is 8 bytes per vertex.
    if (pfUvs)
        std::memcpy(handle.GetUvs(0), pfUvs, size_t(uiVertices) * 8u);
    CopyAndCommit(handle, pPositions, puiColours, puiIndices, uiIndices, uiVertices, uiPrimitives);
    return true;
}

bool OvPrimManager::AddIndexedPrims2UV(OvNodeBase* pMaterial, uint32_t uiKind, const OvVector3* pPositions,
                                       const uint32_t* puiColours, const float* pfUvs0, const float* pfUvs1,
                                       const uint16_t* puiIndices, uint32_t uiIndices, uint32_t uiVertices,
                                       uint32_t uiPrimitives, uint32_t uiListCode)
{
    OvPrimHandle handle;
    // The material is passed on as it is, with no pooled copy. Calls in a row with the same
    // material, list and non-strip kind can therefore share one packet, and the material must keep
    // its state until the draw.
    if (!AddPrims2UV(pMaterial, uiKind, uiIndices, uiVertices, &handle, uiListCode))
        return false;
    if (pfUvs0)
        std::memcpy(handle.GetUvs(0), pfUvs0, size_t(uiVertices) * 8u);
    if (pfUvs1)
        std::memcpy(handle.GetUvs(1), pfUvs1, size_t(uiVertices) * 8u);
    CopyAndCommit(handle, pPositions, puiColours, puiIndices, uiIndices, uiVertices, uiPrimitives);
    return true;
}
