#pragma once
// OvTestFrameServices: a test double of the window manager's frame services
// (OvRenderFrameServices), for the render tests that run without one.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/OvFrameBufferIndex.h"
#include "core/OvNodeBase.h"
#include "render/OvDisplayList.h"
#include "render/OvRenderFrameServices.h"
#include "render/OvWindowDisplayLists.h"

// The window manager's frame services for tests without a window manager: two
// arenas of a chosen size, two link-record pools, a current and an executing
// window, the default tables.
class OvTestFrameServices : public OvRenderFrameServices
{
public:
    explicit OvTestFrameServices(size_t uiArenaBytes = 1u << 20,
                                          uint32_t uiLinkRecords = OV_FRAME_LINK_RECORDS);
    ~OvTestFrameServices() override;

    void* AllocateFrameMemory(uint32_t uiBank, size_t uiBytes) override;
    FrameLinkRecord* AllocateLinkRecord(uint32_t uiBank) override;
    OvWindowDisplayLists* GetCurrentWindow() const override { return m_pCurrentWindow; }
    OvWindowDisplayLists* GetExecutingWindow() const override { return m_pExecutingWindow; }
    void SetExecutingWindow(OvWindowDisplayLists* pWindow) override;
    int IsDefaultWindow(const OvWindowDisplayLists* pWindow) const override
    {
        return pWindow && pWindow == m_pDefaultWindow ? 1 : 0;
    }
    const uint8_t* GetDisplayListSortModes() const override { return m_aucSortModes; }
    int32_t GetDistanceCullLevel() const override { return m_iCullLevel; }
    float GetDistanceCullSquared(int32_t iLevel, uint32_t uiClass) const override;

    // The window manager's reset of a drawn bank: zero what was handed out, the
    // position back to the base, link records back to 0.
    void ResetBank(uint32_t uiBank);
    // The end of a frame in tests: reset bank R, then flip the frame buffer indices.
    void EndFrame();
    size_t GetBytesRequested(uint32_t uiBank) const { return m_aArenas[uiBank & 1u].m_uiRequested; }

    OvWindowDisplayLists* m_pCurrentWindow = nullptr;   // no reference
    OvWindowDisplayLists* m_pDefaultWindow = nullptr;   // no reference
    uint8_t m_aucSortModes[OV_DISPLAY_LIST_COUNT];
    int32_t m_iCullLevel = -1;
    std::vector<float> m_CullTable;   // row-major, four columns per level

private:
    struct Arena
    {
        unsigned char* m_pBase = nullptr;
        unsigned char* m_pCurrent = nullptr;
        size_t m_uiCapacity = 0;     // bytes usable: size - 128
        size_t m_uiRequested = 0;
    };
    Arena m_aArenas[2];
    std::vector<FrameLinkRecord> m_aLinkRecords[2];
    uint32_t m_auiLinkCounts[2] = {0, 0};
    OvWindowDisplayLists* m_pExecutingWindow = nullptr;  // counted through m_ExecutingHold
    OvDisplayListHold m_ExecutingHold = {nullptr, false};
};

// The arenas leave this much unused at their end, as the window manager's do.
inline constexpr size_t OV_TEST_ARENA_GUARD = 128;

inline OvTestFrameServices::OvTestFrameServices(size_t uiArenaBytes, uint32_t uiLinkRecords)
{
    // Rounded up to the alignment, and never smaller than the guard plus one block.
    const size_t uiSize = ((uiArenaBytes < OV_TEST_ARENA_GUARD + 16 ? OV_TEST_ARENA_GUARD + 16 : uiArenaBytes) + 127) & ~size_t(127);
    for (Arena& rArena : m_aArenas)
    {
        rArena.m_pBase = static_cast<unsigned char*>(std::aligned_alloc(128, uiSize));
        std::memset(rArena.m_pBase, 0, uiSize);
        rArena.m_pCurrent = rArena.m_pBase;
        rArena.m_uiCapacity = uiSize - OV_TEST_ARENA_GUARD;
    }
    for (std::vector<FrameLinkRecord>& rRecords : m_aLinkRecords)
        rRecords.assign(uiLinkRecords, FrameLinkRecord{});
    std::memcpy(m_aucSortModes, g_aucDefaultDisplayListSortModes, sizeof(m_aucSortModes));
}

inline OvTestFrameServices::~OvTestFrameServices()
{
    SetExecutingWindow(nullptr);
    for (Arena& rArena : m_aArenas)
        std::free(rArena.m_pBase);
    if (OvGetRenderFrameServices() == this)
        OvSetRenderFrameServices(nullptr);
}

inline void* OvTestFrameServices::AllocateFrameMemory(uint32_t uiBank, size_t uiBytes)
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

inline FrameLinkRecord* OvTestFrameServices::AllocateLinkRecord(uint32_t uiBank)
{
    const uint32_t b = uiBank & 1u;
    if (m_auiLinkCounts[b] >= m_aLinkRecords[b].size())
        return nullptr;
    return &m_aLinkRecords[b][m_auiLinkCounts[b]++];
}

inline void OvTestFrameServices::SetExecutingWindow(OvWindowDisplayLists* pWindow)
{
    if (pWindow == m_pExecutingWindow)
        return;
    const OvDisplayListHold previous = m_ExecutingHold;
    m_ExecutingHold = OvHoldNode(pWindow ? pWindow->GetWindowNode() : nullptr);
    m_pExecutingWindow = pWindow;
    OvLetGoNode(previous);
}

inline float OvTestFrameServices::GetDistanceCullSquared(int32_t iLevel, uint32_t uiClass) const
{
    if (iLevel < 0 || uiClass < 1 || uiClass > 4)
        return -1.0f;
    const int64_t iIndex = int64_t(iLevel) * 4 + (4 - int64_t(uiClass));
    if (size_t(iIndex) >= m_CullTable.size())
        return -1.0f;
    return m_CullTable[size_t(iIndex)];
}

inline void OvTestFrameServices::ResetBank(uint32_t uiBank)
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

inline void OvTestFrameServices::EndFrame()
{
    ResetBank(GetRenderBank());
    OvFlipFrameBufferIndex();
}
