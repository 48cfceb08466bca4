#pragma once
// OvMouse: the platform mouse. It takes the pointer records of the platform event
// pump (kinds 5 to 10) into a position in the game's screen coordinates (origin
// top left), motion and wheel sums and a platform button mask, and its Update
// hands them to ApplyRawState: buttons left/right/middle as engine bits 32/16/64,
// x, y on channels 0, 1 (a press's record places them too), dx, dy on 3, 4
// and the wheel on 2. A click shorter than a frame is not lost: the button is
// held and pressed in the next frame and released in the one after.
//
// Ownership: the input manager makes, owns and deletes it; the constructor
// registers it as the application's mouse and the destructor clears that.
// Thread: main thread. Errors: none; button numbers wrap onto bits 0..31.
#include <cstdint>

#include "platform/OvInputDevice.h"
#include "runtime/OvPlatformInterfaces.h"

class OvBaseMouse : public OvInputDevice
{
public:
    OvBaseMouse() { m_uiKind = OV_INPUT_MOUSE; }
    virtual void ReservedMouseHook() {}
};

class OvMouse : public OvBaseMouse, public OvPlatformEventSink
{
public:
    OvMouse();
    ~OvMouse() override;
    void InitMappings() override;
    void Update() override;
    void DebugPrint() override { DebugPrintDeviceBlock(false); }
    void HandlePlatformEvent(const OvPlatformEvent* pEvent) override;
    // (x, y) without the input gate.
    void GetPosition(float* pfX, float* pfY) const;
    // A move request in the same units: the position takes it at once, but the
    // system pointer stays where it is (the platform has no pointer warp), so
    // the next motion event, or the next press, leads again.
    void SetPosition(float fX, float fY);

    // The window manager's virtual screen (the 1000 x 1000 space of the screens
    // and WorldToScreen) that positions are scaled to; the window manager hands
    // it over when it opens and with every frame, so a resized window keeps it.
    // 0 (nothing open) uses the video mode's own size: window pixels.
    static void SetVirtualScreenSize(float fWidth, float fHeight);
    // Shows (1) or hides (0) the system cursor through the platform layer.
    void SetCursorVisible(int bVisible);

protected:
    // Hands the frame's pointer state to the engine's tables and starts the next
    // frame's sums: what Update does besides the cursor.
    void ApplyPointerState();
    // An event's position (window pixels, y from the bottom) into the screen units.
    void TakeEventPosition(int32_t iX, int32_t iY);
    // The platform's pointer where it stands now, without an event; nothing
    // without a window.
    void ReadPointerPosition();

public:
    float m_fX = 0.0f;
    float m_fDX = 0.0f;
    float m_fY = 0.0f;
    float m_fDY = 0.0f;
    float m_fWheel = 0.0f;
    uint32_t m_uiButtons = 0;
    uint32_t m_uiFreshDown = 0;     // buttons that went down since the last Update
    int32_t m_bCursorVisible = 1;   // the cursor flag: 1 shows the system cursor
    // False until the pointer's place is read or reported, and again when the
    // window gets the focus back.
    bool m_bPositionKnown = false;
};
