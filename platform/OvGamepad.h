#pragma once
// OvGamepad: a game pad read through the HID layer. Every frame it reads all
// input elements of its HID device, packs buttons and the D-pad into a raw mask
// (generic layout, or the console pad's own button table) and the stick axes into
// values 0..1, and hands both to ApplyRawState, whose maps and processors make
// the engine bits and two dead-zoned sticks (channels 0, 1 and 3, 4, up positive).
//
// Ownership: the input manager owns the pad; the HID record is the HID layer's
// (checked with hid_IsListedDevice before each use). Once the record is removed
// the pad keeps its last state. Thread: main thread. Errors: none.
#include <cstdint>

#include "platform/OvInputDevice.h"

struct HidDeviceRecord;
class OvInputManagerBase;

class OvBaseGamepad : public OvInputDevice
{
public:
    OvBaseGamepad() { m_uiKind = OV_INPUT_GAMEPAD; }
    void InitMappings() override {}
    void Update() override {}
};

class OvGamepad : public OvBaseGamepad
{
public:
    enum : uint32_t
    {
        kLayoutGeneric = 0,
        kLayoutConsole = 1,   // the "PLAYSTATION(R)3 Controller" button table
    };

    OvGamepad(HidDeviceRecord* pDevice, uint32_t uiLayout);
    void InitMappings() override;
    void InitAnalogProcessors() override;
    void Update() override;
    void DebugPrint() override { DebugPrintDeviceBlock(true); }

    // Scans the HID devices and adds a pad for each page-1 device that is neither
    // a mouse nor a keyboard; the pad's active word is set. Answers the pads added.
    static uint32_t Enumerate(OvInputManagerBase* pManager);
    // The raw bit of a HID button usage in a layout (31, which maps to nothing,
    // for usages past the console table).
    static uint32_t RawBitOfButton(uint32_t uiLayout, int32_t iUsage);

    HidDeviceRecord* m_pHidDevice;
    uint32_t m_uiLayout;
};
