#pragma once
// OvKeyboard: the platform keyboard. OvBaseKeyboard keeps per-key tables indexed
// by USB HID keyboard usage (current, previous, pressed, released) and answers
// the per-key queries; OvKeyboard takes the key records of the platform event
// pump into a table of keys that are down, and its Update turns that table into
// the per-frame state (events drained at the end of frame N show from frame N+1).
// A key pressed and released between two updates is not lost: it is held and
// pressed in the next frame and released in the one after. The typed characters
// (the platform's text records, with the system's key repeat and layout) and the
// number of key-down records of each key, repeats included, are kept per frame
// for text entry.
//
// Ownership: the input manager makes, owns and deletes it; the constructor
// registers it as the application's keyboard and the destructor clears that.
// Thread: main thread. Errors: none; characters outside the usage table are ignored.
#include <cstdint>
#include <vector>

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
    // The characters typed since the previous frame, in order (UTF-16 units, as
    // the platform's text records give them); empty with the gate shut.
    const std::vector<uint32_t>& GetTypedCharacters() const;
    // How many times the key went down since the previous frame, the system's
    // key repeats included (0 with the gate shut).
    uint32_t GetKeyDownCount(uint32_t uiKey) const;

    uint32_t m_auiCurrent[256] = {};
    uint32_t m_auiPrevious[256] = {};
    uint32_t m_auiPressed[256] = {};
    uint32_t m_auiReleased[256] = {};
    uint32_t m_auiDownCount[256] = {};
    // The modifier mask each key last went up under (the platform's mask bits).
    uint32_t m_auiUpModifiers[256] = {};
    std::vector<uint32_t> m_TypedCharacters;
    // The keys the debug overlay holds (see OvInputDevice::m_uiOverlayButtons):
    // to the game they are up.
    uint8_t m_aucOverlayKeys[256] = {};

protected:
    // 1 when the key is the overlay's and the overlay is not the one reading.
    int IsOverlayKey(uint32_t uiKey) const
    {
        return s_iOverlayReads <= 0 && m_aucOverlayKeys[uiKey & 255u] ? 1 : 0;
    }
    // The keyboard gate: the input-enabled flag only.
    static int IsKeyboardGateOpen();
};

class OvKeyboard : public OvBaseKeyboard, public OvPlatformEventSink
{
public:
    OvKeyboard();
    ~OvKeyboard() override;
    void Update() override;
    // Kinds 2 (key down) and 3 (key up) set and clear the key of the event's
    // character; kind 4 (a typed character) joins the frame's typed text.
    void HandlePlatformEvent(const OvPlatformEvent* pEvent) override;

    // The USB HID usage of an unmodified key character, or 0 when it has none.
    static uint32_t UsageForCharacter(uint32_t uiCharacter);
    // Releases every key of the shared key table and forgets the records not yet
    // read (start of a session, tests).
    static void ClearKeyTable();

private:
    // The number of the first key record this keyboard has not read: every
    // keyboard reads each record once, whichever updates first.
    uint64_t m_uiNextHappening = 0;
};
