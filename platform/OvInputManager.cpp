/*
 * Creates the input devices, updates them and destroys them. One list owns the devices, and a
 * table for each kind holds borrowed pointers to the same objects, with a shared null device in
 * the slots left over. Open builds everything in a fixed order: old devices out, null device,
 * tables, then the real devices. Close and the destructor both end in DestroyDevices.
 */
#include "platform/OvInputManager.h"

#include "core/OV_RTTI.h"
#include "platform/OvGamepad.h"
#include "platform/OvInputDevice.h"
#include "platform/OvKeyboard.h"
#include "platform/OvMouse.h"
#include "runtime/OvApp.h"

OvNodeBase* OvInputManager::s_pInstance = nullptr;

namespace
{
OvDummyBaseClass* NewInputManager()
{
    return new OvInputManager;
}
}  // namespace

OV_RTTI OvInputManagerBase::s_Rtti(OV_CLASS_KIND_NODE, "OvInputManagerBase", &OvManagerBase::s_Rtti,
                                   OvMakeClassId("OIPB"), 0, sizeof(OvInputManagerBase), nullptr, nullptr);
OV_RTTI OvInputManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvInputManager", &OvInputManagerBase::s_Rtti,
                               OvMakeClassId("OIPM"), 0, sizeof(OvInputManager), &OvInputManager::s_pInstance,
                               &NewInputManager);

OvInputManagerBase::OvInputManagerBase()
{
    m_iPriority = -990;
    m_Devices.m_uiGrowStep = 1;
}

OvInputManagerBase::~OvInputManagerBase()
{
    DestroyDevices();
}

OvInputDevice* OvInputManagerBase::GetDevice(uint32_t uiIndex) const
{
    return static_cast<OvInputDevice*>(m_Devices.Get(uiIndex));
}

void OvInputManagerBase::Update()
{
    for (uint32_t i = 0; i < m_Devices.GetCount(); ++i)
        GetDevice(i)->Update();
}

void OvInputManagerBase::DebugRender()
{
    OvInputDrawDebugLine(35.0f, 25.0f, "OvInputManagerBase:: Temp Debug");
    for (uint32_t i = 0; i < m_Devices.GetCount(); ++i)
        GetDevice(i)->DebugPrint();
}

void OvInputManagerBase::FillTablesWithNullDevice()
{
    // Overwrites every slot, so it must run after the null device exists and before the first
    // AddDevice.
    for (uint32_t i = 0; i < kTableSize; ++i)
    {
        m_apMice[i] = m_apKeyboards[i] = m_apGamepads[i] = m_pNullDevice;
        m_apDigitizers[i] = m_apPositional[i] = m_apWheels[i] = m_pNullDevice;
    }
}

void OvInputManagerBase::AddDevice(OvInputDevice* pDevice)
{
    if (!pDevice)
        return;
    // The manager takes ownership here. The device's kind must already be set, since it selects
    // the table below.
    pDevice->m_uiIndex = m_Devices.GetCount();
    m_Devices.Append(static_cast<void*>(pDevice));
    pDevice->InitMappings();
    pDevice->InitAnalogProcessors();
    OvInputDevice** ppTable = nullptr;
    uint32_t* puiCount = nullptr;
    switch (pDevice->m_uiKind)
    {
    case OV_INPUT_MOUSE: ppTable = m_apMice; puiCount = &m_uiMouseCount; break;
    case OV_INPUT_KEYBOARD: ppTable = m_apKeyboards; puiCount = &m_uiKeyboardCount; break;
    case OV_INPUT_GAMEPAD: ppTable = m_apGamepads; puiCount = &m_uiGamepadCount; break;
    case OV_INPUT_POSITIONAL: ppTable = m_apPositional; puiCount = &m_uiPositionalCount; break;
    case OV_INPUT_DIGITIZER: ppTable = m_apDigitizers; puiCount = &m_uiDigitizerCount; break;
    case OV_INPUT_WHEEL: ppTable = m_apWheels; puiCount = &m_uiWheelCount; break;
    // A device of another kind stays in the list, so it is still updated and deleted, but no table
    // leads to it.
    default: return;
    }
    // The count goes on rising when the table is full, so it can exceed kTableSize and must not be
    // used alone as a bound for reading the table. The extra device is reached through the list
    // only.
    if (*puiCount < kTableSize)
        ppTable[*puiCount] = pDevice;
    ++*puiCount;
}

void OvInputManagerBase::ClearDeviceStates()
{
    for (uint32_t i = 0; i < m_Devices.GetCount(); ++i)
        GetDevice(i)->ClearState();
}

void OvInputManagerBase::DestroyDevices()
{
    // Deletion walks the list and not the tables, where the null device may fill many slots; it is
    // not in the list and is deleted once by itself. A second call finds an empty list and a null
    // pointer and does nothing, so the destructor may follow Close.
    for (uint32_t i = 0; i < m_Devices.GetCount(); ++i)
        delete GetDevice(i);
    delete m_pNullDevice;
    m_pNullDevice = nullptr;
    GrowArrayFree(&m_Devices);
    // The slots become null, not the null device, so between Close and the next Open a table read
    // must expect a null pointer.
    for (uint32_t i = 0; i < kTableSize; ++i)
        m_apMice[i] = m_apKeyboards[i] = m_apGamepads[i] = m_apDigitizers[i] = m_apPositional[i] = m_apWheels[i] =
            nullptr;
    m_uiMouseCount = m_uiKeyboardCount = m_uiGamepadCount = 0;
    m_uiDigitizerCount = m_uiPositionalCount = m_uiWheelCount = 0;
}

OvInputDevice* OvInputManagerBase::GetGamepad(uint32_t uiIndex)
{
    if (uiIndex >= kTableSize)
        return nullptr;
    OvInputDevice* pPad = m_apGamepads[uiIndex];
    // An unused slot holds the null device, whose active word stays 0, so callers get null for it
    // just as for an inactive pad.
    return pPad && pPad->m_uiActive ? pPad : nullptr;
}

OvInputManager* OvInputManager::Get()
{
    // Answers null while there is no instance.
    return dynamic_cast<OvInputManager*>(s_pInstance);
}

OvInputManager::OvInputManager()
{
    // The application caches the manager by this name.
    SetName("OvInputManager");
}

OvInputManager::~OvInputManager() = default;

void OvInputManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcCategory = "IO";
}

int OvInputManager::Open()
{
    if (OvApp* pApp = OvGetApp())
        pApp->JoinUpdateList(this);
    // Open twice would leak the first set of devices.
    DestroyDevices();
    // The null device comes first because the tables are filled with its pointer; the devices
    // added afterwards then replace it from slot 0 upwards.
    m_pNullDevice = new OvNullDevice;
    FillTablesWithNullDevice();
    AddDevice(new OvKeyboard);
    AddDevice(new OvMouse);
    OvGamepad::Enumerate(this);
    return 1;
}

void OvInputManager::Close()
{
    DestroyDevices();
    OvManagerBase::Close();
}
