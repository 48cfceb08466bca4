#pragma once
// OvThreadManager: the thread manager the engine instantiates ("OvThreadManager",
// 'OVTM', priority 0xFFFFFF, so it opens after every other manager). It makes
// the render worker, starts the threads other managers hand to AddThread (the
// file manager's loader thread, the audio manager's thread), and joins the
// application's update list (its Update does nothing).
//
// AddThread names the thread "W: %d: " followed by the given name, with the
// thread counter, lists it and starts it. A thread that cannot be created is
// reported, taken off the list again and left exited and not running, and
// AddThread answers 0: its owner carries on without it, and its Stop returns at
// once.
//
// Ownership: made by its class record at start-up (static singleton, stored in
// s_pInstance, the global thread-manager slot); the application caches it too.
// It owns the render worker. Thread: main thread. Errors: as above.
#include <cstdint>

#include "runtime/OvThreadManagerBase.h"

class OvThreadManager : public OvThreadManagerBase
{
public:
    // "OvThreadManager", 'OVTM', parent OvManagerBase, manager singleton.
    static OV_RTTI s_Rtti;
    // The global thread-manager slot: the singleton once built.
    static OvNodeBase* s_pInstance;
    // The singleton, or null before the class records are built or after they are released.
    static OvThreadManager* Get();

    // Names the manager "OvThreadManager", sets priority 0xFFFFFF, puts the
    // frame-buffer indices at 0 and 1 and makes the render worker (not running,
    // already exited).
    OvThreadManager();
    ~OvThreadManager() override;

    // Declares m_uiUseExtraProcessors (unsigned, 0 to 2147483647); class flag A 0,
    // category "Core".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }

    void Update() override {}
    // Joins the application's update list; starts the CPU workers and the GPU
    // thread only when their switches say so (never, in this program); returns 1.
    int Open() override;
    // The base's Close, then destroys the render worker.
    void Close() override;

    int AddThread(OvThreadBase* pThread, const OvString& name, int32_t iValue) override;

    uint32_t m_uiUseExtraProcessors = 0;  // a declared attribute; nothing reads it
};
