/*
 * Turns HID devices into game pads, and their elements into a raw button mask and four stick
 * values. Enumerate rescans the HID list, chooses a button layout for each accepted device and
 * gives the new pads to the input manager. Update then reads the input elements and passes the
 * result to ApplyRawState, which relies on the tables set by InitMappings and
 * InitAnalogProcessors.
 */
#include "platform/OvGamepad.h"

#include <cstring>

#include "platform/OvHid.h"
#include "platform/OvInputManager.h"

namespace
{
const OvInputButtonMapEntry s_aButtonMap[10] = {{1, 32},     {2, 128},    {4, 16},   {8, 64},   {1024, 1},
                                                {2048, 8},   {4096, 2},   {8192, 4}, {128, 1024}, {64, 2048}};
const OvInputAnalogMapEntry s_aAnalogMap[4] = {{0, 0}, {1, 1}, {2, 3}, {3, 4}};
const OvInputAnalogProcessor s_aProcessors[4] = {
    {0, 6, 0.15f, 1}, {1, 9, 0.15f, 0}, {3, 6, 0.15f, 4}, {4, 9, 0.15f, 3}};
// Console pad: HID button usage 0..32 -> raw bit.
const uint8_t s_aConsoleButtons[33] = {31, 9,  31, 31, 8,  4,  5,  6,  7,  31, 31, 31, 31, 3,  1,  0, 2,
                                       31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31};
const char s_acConsoleProduct[] = "PLAYSTATION(R)3 Controller";
}  // namespace

OvGamepad::OvGamepad(HidDeviceRecord* pDevice, uint32_t uiLayout) : m_pHidDevice(pDevice), m_uiLayout(uiLayout)
{
    // The order follows the raw bits and value slots that Update fills: name 4, DPadUp, belongs to
    // bit 4, and analog name 2, RightStickX, to afValues[2]. Keep both in step.
    for (const char* pc : {"Button1", "Button2", "Button3", "Button4", "DPadUp", "DPadRight", "DPadDown", "DPadLeft",
                           "Start", "Select"})
        m_ButtonNames.Add(OvString(pc));
    for (const char* pc : {"LeftStickX", "LeftStickY", "RightStickX", "RightStickY"})
        m_AnalogNames.Add(OvString(pc));
}

void OvGamepad::InitMappings()
{
    SetMappings(s_aButtonMap, 10, s_aAnalogMap, 4);
}

void OvGamepad::InitAnalogProcessors()
{
    SetAnalogProcessors(4, s_aProcessors);
}

uint32_t OvGamepad::RawBitOfButton(uint32_t uiLayout, int32_t iUsage)
{
    if (uiLayout == kLayoutConsole)
        return iUsage >= 0 && iUsage <= 32 ? s_aConsoleButtons[iUsage] : 31u;
    // Generic usages count from 1, so usage 1 gives bit 0 and usage 33 wraps back to bit 0. Usage
    // 0 becomes 31 through the unsigned conversion.
    return uint32_t(iUsage - 1) % 32u;
}

void OvGamepad::Update()
{
    if (!hid_IsListedDevice(m_pHidDevice))
        return;
    uint32_t uiRaw = 0;
    // A stick the device lacks stays at 0.5, the centre, rather than at one end.
    float afValues[32];
    for (float& f : afValues)
        f = 0.5f;
    // Z and Rz serve as the right stick only when the axis count is a multiple of four. A pad with
    // X, Y, Z and Rz has 4 and uses them; one that also has Rx and Ry has 6, so Rx and Ry drive
    // the stick and Z and Rz are ignored.
    const bool bZRz = m_pHidDevice->axis % 4 == 0;
    for (HidElementRecord* pElement = hid_FirstElementOfType(m_pHidDevice, kHidMaskInput); pElement;
         pElement = hid_NextElementOfType(pElement, kHidMaskInput))
    {
        if (!hid_DeviceOwnsElement(m_pHidDevice, pElement))
            break;
        const long lValue = hid_ReadElementValue(m_pHidDevice, pElement);
        const float fRange = float(pElement->max) - float(pElement->min);
        // An element with equal bounds yields the centre instead of dividing by zero. With bounds
        // 0 and 255, a value of 255 gives 1.0.
        const float fNorm = fRange != 0.0f ? (float(lValue) - float(pElement->min)) / fRange : 0.5f;
        if (pElement->usagePage == 1)
        {
            // 32 means no button: axes and unlisted usages leave it so, and the test below then
            // skips a shift that would be undefined for a 32-bit word.
            uint32_t uiBit = 32;
            switch (pElement->usage)
            {
            case 0x30: afValues[0] = fNorm; break;
            case 0x31: afValues[1] = fNorm; break;
            case 0x33: afValues[2] = fNorm; break;
            case 0x34: afValues[3] = fNorm; break;
            case 0x32: if (bZRz) afValues[2] = fNorm; break;
            case 0x35: if (bZRz) afValues[3] = fNorm; break;
            case 0x90: uiBit = 4; break;
            case 0x92: uiBit = 5; break;
            case 0x91: uiBit = 6; break;
            case 0x93: uiBit = 7; break;
            case 0x3D: uiBit = 8; break;
            case 0x3E: uiBit = 9; break;
            default: break;
            }
            if (uiBit < 32)
                uiRaw += uint32_t(lValue) << uiBit;
        }
        else if (pElement->usagePage == 9)
            uiRaw += uint32_t(lValue) << RawBitOfButton(m_uiLayout, pElement->usage);
    }
    ApplyRawState(uiRaw, afValues);
}

uint32_t OvGamepad::Enumerate(OvInputManagerBase* pManager)
{
    // The scan frees the records of the previous one, so pads made earlier stop updating once
    // their record is no longer listed.
    hid_ScanDeviceList(0, 0);
    if (!hid_HasDevices())
        return 0;
    const uint32_t uiCount = hid_CountListedDevices();
    uint32_t uiAdded = 0;
    HidDeviceRecord* pDevice = hid_FirstListedDevice();
    for (uint32_t i = 0; i < uiCount && pDevice; ++i, pDevice = hid_NextListedDevice(pDevice))
    {
        if (!hid_IsListedDevice(pDevice))
            continue;
        if (pDevice->usagePage != 1 || pDevice->usage == 2 || pDevice->usage == 6)
            continue;
        // SDL's game controllers are described in the generic layout whatever their name.
        const bool bController = std::strcmp(pDevice->transport, "SDL GameController") == 0;
        // Only the first 26 characters are compared, the full length of the constant, so a product
        // name with extra text after it still gets the console layout.
        const uint32_t uiLayout =
            !bController && std::strncmp(pDevice->product, s_acConsoleProduct, 26) == 0 ? kLayoutConsole : kLayoutGeneric;
        auto* pPad = new OvGamepad(pDevice, uiLayout);
        // Active so that GetGamepad finds it.
        pPad->m_uiActive = 1;
        pManager->AddDevice(pPad);
        ++uiAdded;
    }
    return uiAdded;
}
