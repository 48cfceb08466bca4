#pragma once
// The HID device layer: free functions over file-level state that keep one
// record per human-interface device (identity and a tree of its elements), read
// element values with a running calibration and follow devices as they come and
// go. The devices are described as property trees with the platform's keys
// ("PrimaryUsagePage", "Elements", "Type", "Usage", "ElementCookie", "Min", ...),
// so the element builder, counts and walk run the same on every backend. The
// backend here is SDL2's joystick and game-controller API (OvHidSdl.cpp); tests
// install a backend of synthetic trees.
//
// Ownership: the layer owns every record and element (C allocator, zero-filled);
// pointers handed out die when a removal disposes their record, so clients check
// hid_IsListedDevice before each use. Thread: main thread only; add and removal
// run from the platform layer's event drain, never inside a pad's Update.
// Errors: reported by hid_ReportError / hid_ReportErrorCode on stderr; the layer
// carries on with what it has.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Element types.
enum : uint32_t
{
    kHidElementInputMisc = 1,
    kHidElementInputButton = 2,
    kHidElementInputAxis = 3,
    kHidElementInputScanCodes = 4,
    kHidElementOutput = 129,
    kHidElementFeature = 257,
    kHidElementCollection = 513,
};

// Type masks of the element walks.
enum : uint32_t
{
    kHidMaskInput = 2,
    kHidMaskOutput = 4,
    kHidMaskFeature = 8,
    kHidMaskCollection = 16,
    kHidMaskAll = 30,
};

struct HidElementRecord
{
    uint32_t type;
    int32_t usagePage;
    int32_t usage;
    uint32_t cookie;
    int32_t min;
    int32_t max;
    int32_t scaledMin;
    int32_t scaledMax;
    int32_t size;
    uint8_t relative;
    uint8_t wrapping;
    uint8_t nonLinear;
    uint8_t preferredState;
    uint8_t nullState;
    int32_t units;
    int32_t unitExp;
    char name[256];
    int32_t calMin;
    int32_t calMax;
    int32_t userMin;
    int32_t userMax;
    HidElementRecord* pPrevious;
    HidElementRecord* pChild;
    HidElementRecord* pSibling;
    uint32_t depth;
};

struct HidDeviceRecord
{
    void* interface;          // the backend's opened device, or null
    uintptr_t notification;   // the backend's service handle, for removal
    char transport[256];
    int32_t vendorID;
    int32_t productID;
    int32_t version;
    char manufacturer[256];
    char product[256];
    char serial[256];
    int32_t locID;
    int32_t usage;
    int32_t usagePage;
    int32_t totalElements;
    int32_t features;
    int32_t inputs;
    int32_t outputs;
    int32_t collections;
    int32_t axis;
    int32_t buttons;
    int32_t hats;
    int32_t sliders;
    int32_t dials;
    int32_t wheels;
    HidElementRecord* pListElements;
    HidDeviceRecord* pNext;
};

// A property tree value: a number, a text, an array or a dictionary.
struct HidProperty
{
    enum Kind
    {
        kNumber,
        kText,
        kArray,
        kDictionary
    };
    Kind kind = kDictionary;
    long number = 0;
    std::string text;
    std::vector<HidProperty> array;
    std::map<std::string, HidProperty> dictionary;

    static HidProperty Number(long lValue);
    static HidProperty Text(const char* pcText);
    static HidProperty Array();
    static HidProperty Dictionary();
    // Dictionary helpers: sets a key (answers *this), finds a key (null when absent).
    HidProperty& Set(const char* pcKey, HidProperty value);
    const HidProperty* Find(const char* pcKey) const;
};

// One service a backend lists: its handle and its properties (null when the
// properties cannot be read).
struct HidService
{
    uintptr_t handle = 0;
    std::unique_ptr<HidProperty> pProperties;
    bool bIdentity = true;   // false: the USB parents are missing, identity stays zero
};

// Where the layer finds devices and reads values.
class HidBackend
{
public:
    virtual ~HidBackend() = default;
    // Appends every device present now.
    virtual void Enumerate(std::vector<HidService>& rServices) = 0;
    // Opens the service's device; null and an error code on failure.
    virtual void* Open(uintptr_t uiService, long* plError) = 0;
    virtual void Close(void* pInterface) = 0;
    // The element's current value by cookie; 1 on success.
    virtual int GetValue(void* pInterface, uint32_t uiCookie, long* plValue) = 0;
};

// Installs a backend (null: the SDL backend). The layer does not own it.
void hid_SetBackend(HidBackend* pBackend);
HidBackend* hid_GetSdlBackend();
// The backend in use.
HidBackend* hid_GetBackend();

long hid_ScanDeviceList(uint32_t uiUsagePage, uint32_t uiUsage);
bool hid_HasDevices();
uint32_t hid_CountListedDevices();
HidDeviceRecord* hid_FirstListedDevice();
HidDeviceRecord* hid_NextListedDevice(HidDeviceRecord* pDevice);
bool hid_IsListedDevice(const HidDeviceRecord* pDevice);
HidElementRecord* hid_FirstElementOfType(HidDeviceRecord* pDevice, uint32_t uiMask);
HidElementRecord* hid_NextElementOfType(HidElementRecord* pElement, uint32_t uiMask);
bool hid_DeviceOwnsElement(HidDeviceRecord* pDevice, HidElementRecord* pElement);
long hid_ReadElementValue(HidDeviceRecord* pDevice, HidElementRecord* pElement);
HidDeviceRecord* hid_DisposeDevice(HidDeviceRecord* pDevice);
// Disposes every record and forgets the backend's list (tests, shutdown).
void hid_ReleaseDeviceList();

// A service arrived (the backend's add path) / was terminated (removal path).
void hid_AddService(HidService& rService);
void hid_ServiceTerminated(uintptr_t uiService);

// Builds elements from the "Elements" array of a properties dictionary.
void hid_GetCollectionElements(const HidProperty& rProperties, HidElementRecord* pCurrent);

// Names an element from the optional list "HID_device_usage_strings" in the data
// folder; false (name untouched) when the list, the vendor or the product is missing.
bool hid_LookupElementName(const HidDeviceRecord* pDevice, const HidElementRecord* pElement, char* pcName);
// Reads the list from this file instead (null: the data folder's); forgets the cached list.
void hid_SetUsageStringsPath(const char* pcPath);

void hid_ReportError(const char* pcMessage);
void hid_ReportErrorCode(const char* pcMessage, long lCode);

// The SDL event drain's hook: device-added and device-removed events of the
// joystick API call the add and removal paths (1 when the event was one of
// them); a button-down event marks the button so that its next read answers
// down even when it is up again by then (0).
union SDL_Event;
int hid_ProcessSdlEvent(const SDL_Event* pEvent);
