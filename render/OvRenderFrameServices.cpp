#include "render/OvRenderFrameServices.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/OvFrameBufferIndex.h"
#include "core/OvNodeBase.h"
#include "render/OvRenderBackEnd.h"
#include "render/OvWindowDisplayLists.h"

namespace
{
OvRenderFrameServices* s_pServices = nullptr;

// The arenas leave this much unused at their end, as the window manager's do.
constexpr size_t OV_ARENA_GUARD = 128;
}  // namespace

OvRenderFrameServices* OvGetRenderFrameServices()
{
    return s_pServices;
}

void OvSetRenderFrameServices(OvRenderFrameServices* pServices)
{
    s_pServices = pServices;
}

uint32_t OvRenderFrameServices::GetUpdateBank() const
{
    return FrameBufferIndex.load(std::memory_order_acquire) & 1u;
}

uint32_t OvRenderFrameServices::GetRenderBank() const
{
    return OtherFrameBufferIndex.load(std::memory_order_acquire) & 1u;
}

WindowRenderPass* OvRenderFrameServices::GetCurrentPass() const
{
    OvWindowDisplayLists* pWindow = GetCurrentWindow();
    return pWindow ? pWindow->GetNewestPass() : nullptr;
}

void OvRenderFrameServices::Present()
{
    OvGetRenderBackEnd()->ResetBoundTextures();
}

void OvRenderFrameServices::ForwardFrameHook()
{
    if (m_pFrameHook)
        m_pFrameHook->OnFrameHook();
}

// --- Stand-in ------------------------------------------------------------------------

OvRenderFrameServicesStandIn::OvRenderFrameServicesStandIn(size_t uiArenaBytes, uint32_t uiLinkRecords)
{
    // Rounded up to the alignment, and never smaller than the guard plus one block.
    const size_t uiSize = ((uiArenaBytes < OV_ARENA_GUARD + 16 ? OV_ARENA_GUARD + 16 : uiArenaBytes) + 127) & ~size_t(127);
    for (Arena& rArena : m_aArenas)
    {
        rArena.m_pBase = static_cast<unsigned char*>(std::aligned_alloc(128, uiSize));
        std::memset(rArena.m_pBase, 0, uiSize);
        rArena.m_pCurrent = rArena.m_pBase;
        rArena.m_uiCapacity = uiSize - OV_ARENA_GUARD;
    }
    for (std::vector<FrameLinkRecord>& rRecords : m_aLinkRecords)
        rRecords.assign(uiLinkRecords, FrameLinkRecord{});
    std::memcpy(m_aucSortModes, g_aucDefaultDisplayListSortModes, sizeof(m_aucSortModes));
}

OvRenderFrameServicesStandIn::~OvRenderFrameServicesStandIn()
{
    SetExecutingWindow(nullptr);
    for (Arena& rArena : m_aArenas)
        std::free(rArena.m_pBase);
    if (OvGetRenderFrameServices() == this)
        OvSetRenderFrameServices(nullptr);
}

void* OvRenderFrameServicesStandIn::AllocateFrameMemory(uint32_t uiBank, size_t uiBytes)
{
    Arena& rArena = m_aArenas[uiBank & 1u];
    const uintptr_t uiCurrent = reinterpret_cast<uintptr_t>(rArena.m_pCurrent);
    const uintptr_t uiAligned = (uiCurrent + 15u) & ~uintptr_t(15);
    rArena.m_uiRequested += (uiAligned - uiCurrent) + uiBytes;
    const size_t uiOffset = uiAligned - reinterpret_cast<uintptr_t>(rArena.m_pBase);
    if (uiBytes >= rArena.m_uiCapacity || uiOffset + uiBytes >= rArena.m_uiCapacity)
        return nullptr;
    rArena.m_pCurrent = rArena.m_pBase + uiOffset + uiBytes;
    return rArena.m_pBase + uiOffset;
}

FrameLinkRecord* OvRenderFrameServicesStandIn::AllocateLinkRecord(uint32_t uiBank)
{
    const uint32_t b = uiBank & 1u;
    if (m_auiLinkCounts[b] >= m_aLinkRecords[b].size())
        return nullptr;
    return &m_aLinkRecords[b][m_auiLinkCounts[b]++];
}

void OvRenderFrameServicesStandIn::SetExecutingWindow(OvWindowDisplayLists* pWindow)
{
    if (pWindow == m_pExecutingWindow)
        return;
    const OvDisplayListHold previous = m_ExecutingHold;
    m_ExecutingHold = OvHoldNode(pWindow ? pWindow->GetWindowNode() : nullptr);
    m_pExecutingWindow = pWindow;
    OvLetGoNode(previous);
}

float OvRenderFrameServicesStandIn::GetDistanceCullSquared(int32_t iLevel, uint32_t uiClass) const
{
    if (iLevel < 0 || uiClass < 1 || uiClass > 4)
        return -1.0f;
    const int64_t iIndex = int64_t(iLevel) * 4 + (4 - int64_t(uiClass));
    if (size_t(iIndex) >= m_CullTable.size())
        return -1.0f;
    return m_CullTable[size_t(iIndex)];
}

void OvRenderFrameServicesStandIn::ResetBank(uint32_t uiBank)
{
    const uint32_t b = uiBank & 1u;
    Arena& rArena = m_aArenas[b];
    std::memset(rArena.m_pBase, 0, size_t(rArena.m_pCurrent - rArena.m_pBase));
    rArena.m_pCurrent = rArena.m_pBase;
    rArena.m_uiRequested = 0;
    for (uint32_t i = 0; i < m_auiLinkCounts[b]; ++i)
        m_aLinkRecords[b][i] = FrameLinkRecord{};
    m_auiLinkCounts[b] = 0;
}

void OvRenderFrameServicesStandIn::EndFrame()
{
    ResetBank(GetRenderBank());
    OvFlipFrameBufferIndex();
}
