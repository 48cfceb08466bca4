#pragma once
// OvAppBase: the platform-independent base of the application object. It holds
// the display defaults the window manager opens with and the platform input
// devices the event pump feeds. OvApp derives from it and holds the rest.
//
// Ownership: the devices belong to the input manager; the application only
// points at them (they set and clear themselves). Lifetime: the one application
// lives for the whole program. Thread: main thread. Errors: none.
#include <cstdint>

#include "core/OvNodeBase.h"

class OvPlatformEventSink;

class OvAppBase : public OvNodeBase
{
public:
    OvAppBase();
    ~OvAppBase() override;
    OvAppBase(const OvAppBase&) = delete;
    OvAppBase& operator=(const OvAppBase&) = delete;

    // --- Operations added here -------------------------------------------------
    virtual void ReservedAppBaseHook1() {}
    // Called once by Initialise right after the command line was split.
    virtual int OnCommandLine() { return 1; }
    virtual void ReservedAppBaseHook2() {}
    // The settings step; the window manager's Open calls it before the window exists.
    virtual void LoadSettings() {}
    // Writes the settings.
    virtual void SaveSettings() {}

    // The platform devices (null clears).
    void SetMouse(OvPlatformEventSink* pMouse) { m_pMouse = pMouse; }
    void SetKeyboard(OvPlatformEventSink* pKeyboard) { m_pKeyboard = pKeyboard; }
    OvPlatformEventSink* GetMouse() const { return m_pMouse; }
    OvPlatformEventSink* GetKeyboard() const { return m_pKeyboard; }

    // --- Fields, in the engine's order ----------------------------------------
    OvPlatformEventSink* m_pMouse = nullptr;      // pointer events from the pump
    OvPlatformEventSink* m_pKeyboard = nullptr;   // key events from the pump
    int32_t m_iWidth = 800;                       // pixels
    int32_t m_iHeight = 600;                      // pixels
    int32_t m_iColourBits = 32;
    int32_t m_iDepthBits = 24;
    int32_t m_bWindowed = 1;                      // 1 window, 0 full screen
    int32_t m_bAlternateMode = 0;                 // Start selects run state 4
};
