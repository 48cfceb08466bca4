#pragma once
// OvInputManagerBase / OvInputManager: the input manager ("OvInputManager",
// 'OIPM', priority -990, category "IO"). It owns every input device in one list
// in order of addition and in six per-kind tables of 8 (mice, keyboards, game
// pads, digitizers, positional devices, wheels), with the null device in every
// slot no real device took, and updates each device once per frame. Open makes
// the null device, the keyboard, the mouse and the game pads; Close destroys them.
//
// Ownership: the class record owns the manager singleton; the manager owns its
// devices. Callers read table entries and devices without taking ownership.
// Thread: main thread. Errors: none reported; empty slots answer through the
// null device.
#include <cstdint>

#include "core/OvManagerBase.h"
#include "core/OvPtrArray.h"

class OvInputDevice;
class OvNullDevice;

class OvInputManagerBase : public OvManagerBase
{
public:
    // "OvInputManagerBase", 'OIPB', no factory.
    static OV_RTTI s_Rtti;

    OvInputManagerBase();
    ~OvInputManagerBase() override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvNodeBase* CreateNew() override { return nullptr; }
    // Update on every device of the list, in list order.
    void Update() override;
    // The title line, then every device's block.
    void DebugRender() override;

    // Index, list append, mappings and processors, then the kind's table.
    void AddDevice(OvInputDevice* pDevice);
    // State words and analog entries of every device to 0.
    void ClearDeviceStates();
    // Deletes every device and the null device; the list ends empty.
    void DestroyDevices();
    // Game-pad table entry iIndex when it is a pad whose active word is set, else null.
    virtual OvInputDevice* GetGamepad(uint32_t uiIndex);
    // Device iIndex of the list, or null.
    OvInputDevice* GetDevice(uint32_t uiIndex) const;
    uint32_t GetDeviceCount() const { return m_Devices.GetCount(); }

    enum : uint32_t
    {
        kTableSize = 8
    };

    OvPtrArray m_Devices;
    OvInputDevice* m_apMice[kTableSize] = {};
    OvInputDevice* m_apKeyboards[kTableSize] = {};
    OvInputDevice* m_apGamepads[kTableSize] = {};
    OvInputDevice* m_apDigitizers[kTableSize] = {};
    OvInputDevice* m_apPositional[kTableSize] = {};
    OvInputDevice* m_apWheels[kTableSize] = {};
    uint32_t m_uiMouseCount = 0;
    uint32_t m_uiKeyboardCount = 0;
    uint32_t m_uiGamepadCount = 0;
    uint32_t m_uiDigitizerCount = 0;
    uint32_t m_uiPositionalCount = 0;
    uint32_t m_uiWheelCount = 0;
    OvNullDevice* m_pNullDevice = nullptr;

protected:
    // Puts the null device into all 48 table slots.
    void FillTablesWithNullDevice();
};

class OvInputManager : public OvInputManagerBase
{
public:
    // "OvInputManager", 'OIPM', manager singleton.
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvInputManager* Get();

    OvInputManager();
    ~OvInputManager() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // Joins the update list, makes the null device, keyboard, mouse and pads; 1.
    int Open() override;
    void Close() override;
};
