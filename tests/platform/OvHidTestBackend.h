/*
 * Builds HID device and element property trees by hand and serves them through the HidBackend
 * interface, so tests run without hardware. A test nests Element, Collection and Device into a
 * tree and pushes it into m_Devices; Enumerate hands each tree out under the handle 0x1000 plus
 * its index. Open returns that handle as the interface pointer, and GetValue turns it back into
 * the number under which SetValue stored the value.
 */
#pragma once
// A HID backend of synthetic property trees for the HID, game-pad and input
// manager tests: devices are listed as written, values are read from a table.
#include <map>
#include <vector>

#include "platform/OvHid.h"

namespace hid_test
{
inline HidProperty Element(long lType, long lPage, long lUsage, long lCookie = 0, long lMin = 0, long lMax = 1)
{
    HidProperty e = HidProperty::Dictionary();
    e.Set("Type", HidProperty::Number(lType))
        .Set("UsagePage", HidProperty::Number(lPage))
        .Set("Usage", HidProperty::Number(lUsage))
        .Set("ElementCookie", HidProperty::Number(lCookie))
        .Set("Min", HidProperty::Number(lMin))
        .Set("Max", HidProperty::Number(lMax));
    return e;
}

inline HidProperty Collection(std::vector<HidProperty> children, long lPage = 1, long lUsage = 5)
{
    HidProperty c = Element(kHidElementCollection, lPage, lUsage);
    HidProperty array = HidProperty::Array();
    array.array = std::move(children);
    c.Set("Elements", std::move(array));
    return c;
}

inline HidProperty Device(const char* pcProduct, long lPage, long lUsage, std::vector<HidProperty> elements)
{
    HidProperty d = HidProperty::Dictionary();
    d.Set("Product", HidProperty::Text(pcProduct)).Set("VendorID", HidProperty::Number(1133));
    d.Set("ProductID", HidProperty::Number(49686));
    // A negative page leaves both primary keys out, giving a device that declares no primary
    // usage.
    if (lPage >= 0)
        d.Set("PrimaryUsagePage", HidProperty::Number(lPage)).Set("PrimaryUsage", HidProperty::Number(lUsage));
    HidProperty array = HidProperty::Array();
    array.array = std::move(elements);
    d.Set("Elements", std::move(array));
    return d;
}

class TestBackend : public HidBackend
{
public:
    TestBackend() { hid_SetBackend(this); }
    ~TestBackend() override
    {
        // The list goes while this backend is still registered, and the registration goes before
        // the object does.
        hid_ReleaseDeviceList();
        hid_SetBackend(nullptr);
    }
    void Enumerate(std::vector<HidService>& rServices) override
    {
        for (size_t i = 0; i < m_Devices.size(); ++i)
        {
            HidService service;
            service.handle = 0x1000 + i;
            // Each service gets its own copy of the tree, so m_Devices stays intact for another
            // enumeration.
            service.pProperties = std::make_unique<HidProperty>(m_Devices[i]);
            rServices.push_back(std::move(service));
        }
    }
    void* Open(uintptr_t uiService, long* plError) override
    {
        if (m_bFailOpen)
        {
            *plError = 5;
            return nullptr;
        }
        // The pointer is only a number in disguise and must not be dereferenced; it is never null,
        // so it differs from a failed open.
        return reinterpret_cast<void*>(uiService);
    }
    void Close(void* pInterface) override {}
    int GetValue(void* pInterface, uint32_t uiCookie, long* plValue) override
    {
        *plValue = m_Values[{uintptr_t(pInterface), uiCookie}];
        return 1;
    }
    // uiDevice is the index in m_Devices: device 1 with cookie 3 is stored under {0x1001, 3}. A
    // cookie that was never set reads as 0, because the map's operator[] inserts a zero.
    void SetValue(size_t uiDevice, uint32_t uiCookie, long lValue) { m_Values[{0x1000 + uiDevice, uiCookie}] = lValue; }

    std::vector<HidProperty> m_Devices;
    std::map<std::pair<uintptr_t, uint32_t>, long> m_Values;
    bool m_bFailOpen = false;
};
}  // namespace hid_test
