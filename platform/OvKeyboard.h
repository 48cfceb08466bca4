#pragma once
// OvKeyboard: the platform keyboard. OvBaseKeyboard keeps per-key tables indexed
// by USB HID keyboard usage (current, previous, pressed, released) and answers
// the per-key queries; OvKeyboard takes the key records of the platform event
// pump into a table of keys that are down, and its Update turns that table into
// the per-frame state (events drained at the end of frame N show from frame N+1).
//
// Ownership: the input manager makes, owns and deletes it; the constructor
// registers it as the application's keyboard and the destructor clears that.
// Thread: main thread. Errors: none; characters outside the usage table are ignored.
#include <cstdint>

#include "platform/OvInputDevice.h"
#include "runtime/OvPlatformInterfaces.h"

class OvBaseKeyboard : public OvInputDevice
{
public:
    OvBaseKeyboard();
    void InitMappings() override {}
    // Per-key versions (uiKey is a usage code; codes past 255 answer 0 / up).
    int IsHeld(uint32_t uiKey) override;
    int IsUp(uint32_t uiKey) override;
    int WasPressed(uint32_t uiKey) override;
    float GetAnalog(uint32_t uiKey) override;
    void DebugPrint() override;
    void Update() override {}
    virtual int WasKeyReleased(uint32_t uiKey);

    uint32_t m_auiCurrent[256] = {};
    uint32_t m_auiPrevious[256] = {};
    uint32_t m_auiPressed[256] = {};
    uint32_t m_auiReleased[256] = {};

protected:
    // The keyboard gate: the input-enabled flag only.
    static int IsKeyboardGateOpen();
};

class OvKeyboard : public OvBaseKeyboard, public OvPlatformEventSink
{
public:
    OvKeyboard();
    ~OvKeyboard() override;
    void Update() override;
    // Kinds 2 (key down) and 3 (key up) set and clear the key of the event's character.
    void HandlePlatformEvent(const OvPlatformEvent* pEvent) override;

    // The USB HID usage of an unmodified key character, or 0 when it has none.
    static uint32_t UsageForCharacter(uint32_t uiCharacter);
    // Releases every key of the shared key table (start of a session, tests).
    static void ClearKeyTable();
};
