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
// when it opens (and installs null when it closes); tests without one install a
// test double.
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
