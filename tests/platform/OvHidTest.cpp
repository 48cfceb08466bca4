/*
 * Checks the HID device list: how a scan builds device and element records, how values are read
 * and calibrated, how elements get their names, and how devices leave the list. Each test
 * describes its devices with Device, Collection and Element, hands them to a TestBackend and calls
 * hid_ScanDeviceList, then works on the records from hid_FirstListedDevice on. Whatever a scan
 * depends on, such as the devices, a failing open or the path of the usage strings, has to be set
 * before it. Cookies tie a described element to its record and to the backend's SetValue.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "OvHidTestBackend.h"

using namespace hid_test;

namespace
{
TEST(OvHidTest, UsageComesFromTopLevelElementsWhenPrimaryKeysAreAbsent)
{
    TestBackend backend;
    // The button with page 9 and usage 1 comes first, yet the device ends up with 1 and 4, the
    // numbers of the collection after it. A top-level element that is not a collection does not
    // decide the usage.
    backend.m_Devices.push_back(Device("pad", -1, 0, {Element(kHidElementInputButton, 9, 1), Collection({}, 1, 4)}));
    hid_ScanDeviceList(0, 0);
    HidDeviceRecord* pDevice = hid_FirstListedDevice();
    ASSERT_NE(pDevice, nullptr);
    EXPECT_EQ(pDevice->usagePage, 1);
    EXPECT_EQ(pDevice->usage, 4);
    EXPECT_STREQ(pDevice->product, "pad");
    EXPECT_EQ(pDevice->vendorID, 1133);
}

TEST(OvHidTest, ElementTreeCountsLinksAndWalk)
{
    TestBackend backend;
    // Eight elements are described. The button on page 0 and the one with usage 0 are dropped,
    // which leaves six: the outer collection, the axis, the inner collection with its button, the
    // output and the top-level feature.
    backend.m_Devices.push_back(Device(
        "pad", 1, 5,
        {Collection({Element(kHidElementInputMisc, 1, 0x30, 1, -128, 127), Element(kHidElementInputButton, 0, 3),
                     Element(kHidElementInputButton, 9, 0), Collection({Element(kHidElementInputButton, 9, 1, 2)}, 1, 0x39),
                     Element(kHidElementOutput, 8, 1, 3)}),
         Element(kHidElementFeature, 0xFF00, 1, 4)}));
    hid_ScanDeviceList(0, 0);
    HidDeviceRecord* pDevice = hid_FirstListedDevice();
    ASSERT_NE(pDevice, nullptr);
    // Usage page 0 and usage 0 elements are neither made nor counted.
    EXPECT_EQ(pDevice->totalElements, 6);
    // The kinds add up to the total: 2 collections, 2 inputs, 1 output and 1 feature make 6. Axis
    // and button are counted a second time, within the inputs.
    EXPECT_EQ(pDevice->collections, 2);
    EXPECT_EQ(pDevice->inputs, 2);
    EXPECT_EQ(pDevice->outputs, 1);
    EXPECT_EQ(pDevice->features, 1);
    EXPECT_EQ(pDevice->axis, 1);
    EXPECT_EQ(pDevice->buttons, 1);

    HidElementRecord* pTop = pDevice->pListElements;
    ASSERT_NE(pTop, nullptr);
    HidElementRecord* pAxis = pTop->pChild;
    ASSERT_NE(pAxis, nullptr);
    EXPECT_EQ(pAxis->usage, 0x30);
    EXPECT_EQ(pAxis->depth, 1u);
    // A first child has no sibling before it, so its pPrevious leads up to the parent.
    EXPECT_EQ(pAxis->pPrevious, pTop);
    // The axis links straight to the inner collection; the two dropped buttons between them leave
    // no gap.
    HidElementRecord* pInner = pAxis->pSibling;
    ASSERT_NE(pInner, nullptr);
    EXPECT_EQ(pInner->type, uint32_t(kHidElementCollection));
    EXPECT_EQ(pInner->pChild->depth, 2u);
    EXPECT_EQ(pInner->pSibling->type, uint32_t(kHidElementOutput));
    EXPECT_EQ(pTop->pSibling->type, uint32_t(kHidElementFeature));
    EXPECT_EQ(pTop->pSibling->depth, 0u);
    // Without a list of usage strings the name is put together from vendor, product, page and
    // usage in decimal, so 0x30 appears as 48.
    EXPECT_STREQ(pAxis->name, "#{V:1133, P:49686, U:1:48}#");
    // The calibration starts inside out, minimum at 127 and maximum at -128, so that the first
    // value read replaces both.
    EXPECT_EQ(pAxis->calMin, 127);
    EXPECT_EQ(pAxis->calMax, -128);

    std::vector<uint32_t> walk;
    // Parents come before their children, and both collections show up with cookie 0.
    for (HidElementRecord* p = hid_FirstElementOfType(pDevice, kHidMaskAll); p; p = hid_NextElementOfType(p, kHidMaskAll))
        walk.push_back(p->cookie);
    // The climb ends at the device's first element, so a top-level element after
    // the first collection is not walked.
    EXPECT_EQ(walk, (std::vector<uint32_t>{0, 1, 0, 2, 3}));
    std::vector<uint32_t> inputs;
    for (HidElementRecord* p = hid_FirstElementOfType(pDevice, kHidMaskInput); p; p = hid_NextElementOfType(p, kHidMaskInput))
        inputs.push_back(p->cookie);
    EXPECT_EQ(inputs, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(hid_FirstElementOfType(pDevice, kHidMaskOutput)->cookie, 3u);
    // The feature was counted above but lies beyond the first collection, where the walk does not
    // reach.
    EXPECT_EQ(hid_FirstElementOfType(pDevice, kHidMaskFeature), nullptr);
    // Ownership holds for nested elements too; this one is two levels down.
    EXPECT_TRUE(hid_DeviceOwnsElement(pDevice, pInner->pChild));
}

TEST(OvHidTest, ReadWrapsAboveMaximumAndCalibrates)
{
    TestBackend backend;
    backend.m_Devices.push_back(
        Device("pad", 1, 5, {Collection({Element(kHidElementInputMisc, 1, 0x30, 7, -128, 127)})}));
    hid_ScanDeviceList(0, 0);
    HidDeviceRecord* pDevice = hid_FirstListedDevice();
    HidElementRecord* pAxis = hid_FirstElementOfType(pDevice, kHidMaskInput);
    ASSERT_NE(pAxis, nullptr);
    backend.SetValue(0, 7, 10);
    EXPECT_EQ(hid_ReadElementValue(pDevice, pAxis), 10);
    // The first reading sets both ends to 10. The next one, -56, moves just the minimum.
    EXPECT_EQ(pAxis->calMin, 10);
    EXPECT_EQ(pAxis->calMax, 10);
    // 200 lies above the maximum of 127, so the size of the range, 256, is taken off and -56
    // remains.
    backend.SetValue(0, 7, 200);   // 200 - 256
    EXPECT_EQ(hid_ReadElementValue(pDevice, pAxis), -56);
    EXPECT_EQ(pAxis->calMin, -56);
    EXPECT_EQ(pAxis->calMax, 10);
    // An element of another device reads 0.
    HidElementRecord foreign = *pAxis;
    // The copy matches the real axis in every field. It is refused because it is not a record in
    // the device's own tree, so the address decides and not the content.
    EXPECT_EQ(hid_ReadElementValue(pDevice, &foreign), 0);
}

TEST(OvHidTest, DisposeAndRemoval)
{
    TestBackend backend;
    backend.m_Devices.push_back(Device("first", 1, 5, {}));
    backend.m_Devices.push_back(Device("second", 1, 5, {}));
    hid_ScanDeviceList(0, 0);
    ASSERT_EQ(hid_CountListedDevices(), 2u);
    HidDeviceRecord unlisted = {};
    // A record that is not in the list gives null and leaves the list as it was.
    EXPECT_EQ(hid_DisposeDevice(&unlisted), nullptr);
    EXPECT_EQ(hid_CountListedDevices(), 2u);

    HidDeviceRecord* pFirst = hid_FirstListedDevice();
    testing::internal::CaptureStdout();
    // 0x1000 is the first device's service, as the printed line confirms.
    hid_ServiceTerminated(0x1000);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Device 0x00001000 \"first\"removed.\n");
    // The old pointer serves here just as a key to look up in the list.
    EXPECT_FALSE(hid_IsListedDevice(pFirst));
    EXPECT_EQ(hid_CountListedDevices(), 1u);
    EXPECT_STREQ(hid_FirstListedDevice()->product, "second");
}

TEST(OvHidTest, UnopenableDeviceStaysListedWithoutInterface)
{
    TestBackend backend;
    // Set before the scan, because the scan is what opens the devices.
    backend.m_bFailOpen = true;
    backend.m_Devices.push_back(Device("pad", 1, 5, {Collection({Element(kHidElementInputButton, 9, 1, 1)})}));
    testing::internal::CaptureStderr();
    hid_ScanDeviceList(0, 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Failed to open pDevice->interface via open.\n"), std::string::npos);
    EXPECT_NE(errors.find("HIDCreateOpenDeviceInterface failed. #5 (0x5)\n"), std::string::npos);
    HidDeviceRecord* pDevice = hid_FirstListedDevice();
    ASSERT_NE(pDevice, nullptr);
    EXPECT_EQ(pDevice->interface, nullptr);
    // The elements are still there to be found, but with no interface to ask, the read gives 0.
    EXPECT_EQ(hid_ReadElementValue(pDevice, hid_FirstElementOfType(pDevice, kHidMaskInput)), 0);
}
TEST(OvHidTest, ElementNamesComeFromTheUsageStringsList)
{
    const std::string path = testing::TempDir() + "HID_device_usage_strings";
    FILE* pFile = std::fopen(path.c_str(), "wb");
    ASSERT_NE(pFile, nullptr);
    // The keys nest as vendor, product, then page:usage in decimal, so 1:48 is usage 0x30 on page
    // 1. Vendor 7 and its product 8 are present without a name, to test a list that is partly
    // filled in.
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
               "  <key>1133</key>\n  <dict>\n    <key>Name</key><string>Acme</string>\n"
               "    <key>49686</key>\n    <dict>\n      <key>Name</key><string>Pad</string>\n"
               "      <key>1:48</key><string>Stick X</string>\n    </dict>\n  </dict>\n"
               "  <key>7</key>\n  <dict>\n    <key>8</key><dict></dict>\n  </dict>\n</dict>\n</plist>\n",
               pFile);
    std::fclose(pFile);
    hid_SetUsageStringsPath(path.c_str());
    TestBackend backend;
    backend.m_Devices.push_back(Device(
        "pad", 1, 5, {Collection({Element(kHidElementInputMisc, 1, 0x30, 1), Element(kHidElementInputButton, 9, 2, 2)})}));
    HidProperty other = Device("other", 1, 5, {Element(kHidElementInputButton, 9, 1, 3)});
    // Replaces the vendor and product that Device() gives each pad, so this one meets the nameless
    // entries.
    other.Set("VendorID", HidProperty::Number(7)).Set("ProductID", HidProperty::Number(8));
    backend.m_Devices.push_back(other);
    HidProperty unknown = Device("unknown", 1, 5, {Element(kHidElementInputButton, 9, 1, 4)});
    // Vendor 7 is in the list, but product 9 is not.
    unknown.Set("VendorID", HidProperty::Number(7)).Set("ProductID", HidProperty::Number(9));
    backend.m_Devices.push_back(unknown);
    hid_ScanDeviceList(0, 0);
    HidDeviceRecord* pDevice = hid_FirstListedDevice();
    ASSERT_NE(pDevice, nullptr);
    EXPECT_STREQ(pDevice->pListElements->pChild->name, "Acme Pad Stick X");
    // Vendor and product have names but 9:2 has no entry, so the numbers stand in for the missing
    // part.
    EXPECT_STREQ(pDevice->pListElements->pChild->pSibling->name, "Acme Pad #9:2");
    HidDeviceRecord* pOther = hid_NextListedDevice(pDevice);
    // Vendor and product are found without names: the vendor appears as a number, the product is
    // left out.
    EXPECT_STREQ(pOther->pListElements->name, "v: 7  #9:1");
    // With the product missing from the list, the name takes the same all-number form as with no
    // list at all.
    EXPECT_STREQ(hid_NextListedDevice(pOther)->pListElements->name, "#{V:7, P:9, U:9:1}#");
    // The path is taken back before the file goes, so that later tests get the plain number names
    // again.
    hid_SetUsageStringsPath(nullptr);
    std::remove(path.c_str());
}
}  // namespace
