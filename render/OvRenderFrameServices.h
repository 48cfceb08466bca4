#pragma once
// OvRenderFrameServices: what render/ code needs of the window manager, which
// lives above it in render/gl: per-bank frame memory and link records (shader
// constant blocks), the window being traversed and the window being drawn, the
// sort-mode and distance-cull tables, the default-window test and the two frame
// buffer indices.
//
// It also carries the window manager's three render-job operations (RunRenderJob,
// Present, ForwardFrameHook), implemented here.
//
// Who implements what: the window manager (OvWindowManagerBase, render/gl)
// derives from this interface and installs itself with OvSetRenderFrameServices
// when it opens (and installs null when it closes). Until it does,
// OvRenderFrameServicesStandIn (below, a stand-in) serves tests and tools.
//
// Ownership: the installed object is not owned by the global slot. Frame memory
// and link records belong to the bank until the manager resets it after the bank
// has been drawn. Thread: main thread. Errors: allocations answer null when full,
// nothing is reported.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/OvDisplayList.h"
#include "render/OvWindowDisplayLists.h"

class OvNodeBase;
class OvWindowDisplayLists;

// An object attached to the window manager's frame hook.
class OvFrameHook
{
public:
    virtual ~OvFrameHook() = default;
    virtual void OnFrameHook() = 0;
};

// Link records per bank and frame.
inline constexpr uint32_t OV_FRAME_LINK_RECORDS = 40960;

class OvRenderFrameServices
{
public:
    virtual ~OvRenderFrameServices() = default;

    // Bank W (FrameBufferIndex) and bank R (OtherFrameBufferIndex), always 0 or 1.
    virtual uint32_t GetUpdateBank() const;
    virtual uint32_t GetRenderBank() const;

    // uiBytes of bank uiBank's frame memory, 16-byte aligned and zero-filled;
    // null when it does not fit. Nothing is reported.
    virtual void* AllocateFrameMemory(uint32_t uiBank, size_t uiBytes) = 0;
    // The next link record of the bank, zero-filled; null once 40,960 are taken.
    virtual FrameLinkRecord* AllocateLinkRecord(uint32_t uiBank) = 0;

    // The window being traversed (submitters append to its newest pass of bank W);
    // null outside a window's render. No reference handed over.
    virtual OvWindowDisplayLists* GetCurrentWindow() const = 0;
    // The window being drawn; its "m_uiFlags" and forced material govern drawing.
    virtual OvWindowDisplayLists* GetExecutingWindow() const = 0;
    // Makes pWindow (or null) the window being drawn, holding a reference on it and
    // releasing the previous one.
    virtual void SetExecutingWindow(OvWindowDisplayLists* pWindow) = 0;
    // 1 when pWindow is the manager's default window ("OvDefaultWindow").
    virtual int IsDefaultWindow(const OvWindowDisplayLists* pWindow) const = 0;

    // 35 bytes, one sort mode per queue.
    virtual const uint8_t* GetDisplayListSortModes() const = 0;
    // Section distance-cull level, -1 off.
    virtual int32_t GetDistanceCullLevel() const = 0;
    // Squared cull distance of detail class uiClass (1 to 4) at level iLevel: row
    // iLevel, column 4 - class of the level-of-detail table. Class 0, or a level
    // or class outside the table, answers a negative value: nothing is culled.
    virtual float GetDistanceCullSquared(int32_t iLevel, uint32_t uiClass) const = 0;

    // --- The window manager's render-job operations --------------------------------
    // The manager's render job: Present and nothing else.
    virtual void RunRenderJob() { Present(); }
    // Base part of Present: the texture manager's bound-texture cache is reset
    // (through the back-end). The OpenGL manager's Present calls this first.
    virtual void Present();
    // Calls the attached frame hook, if any.
    virtual void ForwardFrameHook();
    void SetFrameHook(OvFrameHook* pHook) { m_pFrameHook = pHook; }
    OvFrameHook* GetFrameHook() const { return m_pFrameHook; }

    // Convenience: bank W of the current window.
    void* AllocateUpdateMemory(size_t uiBytes) { return AllocateFrameMemory(GetUpdateBank(), uiBytes); }
    FrameLinkRecord* AllocateUpdateLinkRecord() { return AllocateLinkRecord(GetUpdateBank()); }
    // The newest pass of bank W of the current window, or null.
    WindowRenderPass* GetCurrentPass() const;

private:
    OvFrameHook* m_pFrameHook = nullptr;   // not owned
};

// The installed services; null when none is installed.
OvRenderFrameServices* OvGetRenderFrameServices();
void OvSetRenderFrameServices(OvRenderFrameServices* pServices);

// STAND-IN for the window manager's frame services, for tests and tools until
// OvWindowManagerBase implements the interface: two arenas of a chosen size,
// two link-record pools, a current and an executing window, the default tables.
class OvRenderFrameServicesStandIn : public OvRenderFrameServices
{
public:
    explicit OvRenderFrameServicesStandIn(size_t uiArenaBytes = 1u << 20,
                                          uint32_t uiLinkRecords = OV_FRAME_LINK_RECORDS);
    ~OvRenderFrameServicesStandIn() override;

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
