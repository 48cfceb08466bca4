/*
 * Keeps a list of HID devices, each with a tree of elements built from property dictionaries that
 * a replaceable backend supplies. hid_ScanDeviceList drops the old list and passes the backend's
 * services to hid_AddService, which opens the device, reads its identity and turns the nested
 * "Elements" arrays into linked records. Readers walk the tree with the first and next functions
 * and fetch values by cookie. List and build state are plain globals without locks, so calls
 * belong on one thread. A rescan, a disposal or a terminated service frees records, so a kept
 * pointer must be checked with hid_IsListedDevice.
 */
#include "platform/OvHid.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Head of a singly linked list that owns its records. New devices go to the tail, so the order is
// that of the backend's enumeration.
HidDeviceRecord* s_pDeviceList = nullptr;
uint32_t s_uiDeviceCount = 0;
// Null selects the SDL backend.
HidBackend* s_pBackend = nullptr;

// While elements are being built.
HidDeviceRecord* s_pBuildDevice = nullptr;
// True between linking a collection and linking its first child; tells BuildElement whether the
// next record hangs below the current one or beside it.
bool s_bNextIsChild = false;
uint32_t s_uiDepth = 0;

HidBackend* Backend()
{
    return s_pBackend ? s_pBackend : hid_GetSdlBackend();
}

// On failure the output is left untouched, so callers set their default beforehand.
bool ReadNumber(const HidProperty* pProperty, long* plValue)
{
    if (!pProperty || pProperty->kind != HidProperty::kNumber)
        return false;
    *plValue = pProperty->number;
    return true;
}

// A missing key, a value of the wrong kind and a real 0 all look the same to the caller.
long NumberOr0(const HidProperty& rDict, const char* pcKey)
{
    long lValue = 0;
    ReadNumber(rDict.Find(pcKey), &lValue);
    return lValue;
}

// The target must hold 256 bytes; longer text is cut to 255 characters and is still terminated.
void CopyText(char* pcOut, const std::string& rText)
{
    std::snprintf(pcOut, 256, "%s", rText.c_str());
}

// Reads the first key present of the two; a present key of the wrong kind reports.
void ReadIdentityNumber(const HidProperty& rDevice, const char* pcKey, const char* pcAltKey, int32_t* piOut,
                        const char* pcError)
{
    // The alternative key is tried only when the first is absent. A first key of the wrong kind is
    // reported and does not fall back.
    const HidProperty* pValue = rDevice.Find(pcKey);
    if (!pValue && pcAltKey)
        pValue = rDevice.Find(pcAltKey);
    // An absent value is not an error: the field keeps the zero it got from calloc.
    if (!pValue)
        return;
    long lValue = 0;
    if (ReadNumber(pValue, &lValue))
        *piOut = int32_t(lValue);
    else
        hid_ReportError(pcError);
}

void ReadIdentityText(const HidProperty& rDevice, const char* pcKey, const char* pcAltKey, char* pcOut,
                      const char* pcError)
{
    const HidProperty* pValue = rDevice.Find(pcKey);
    if (!pValue && pcAltKey)
        pValue = rDevice.Find(pcAltKey);
    if (!pValue)
        return;
    if (pValue->kind == HidProperty::kText)
        CopyText(pcOut, pValue->text);
    else
        hid_ReportError(pcError);
}

// Siblings are handled by the loop and children by recursion, so the stack grows with the nesting
// of collections and not with the number of elements.
void FreeElements(HidElementRecord* pElement)
{
    while (pElement)
    {
        HidElementRecord* pNext = pElement->pSibling;
        FreeElements(pElement->pChild);
        std::free(pElement);
        pElement = pNext;
    }
}

// Falls back to a name made of the identifiers when the lookup finds none: vendor 10, product 20,
// usage page 9 and usage 1 give "#{V:10, P:20, U:9:1}#".
void NameElement(HidElementRecord* pElement, const HidDeviceRecord* pDevice)
{
    if (hid_LookupElementName(pDevice, pElement, pElement->name))
        return;
    std::snprintf(pElement->name, sizeof(pElement->name), "#{V:%ld, P:%ld, U:%ld:%ld}#", long(pDevice->vendorID),
                  long(pDevice->productID), long(pElement->usagePage), long(pElement->usage));
}

// Makes one record from a dictionary entry, links it behind or below pCurrent and, for a
// collection, builds its contents too. The result is the current element for the next entry; a
// skipped entry returns pCurrent unchanged, so the links carry on as if it had not been there.
HidElementRecord* BuildElement(const HidProperty& rEntry, HidElementRecord* pCurrent)
{
    HidDeviceRecord* pDevice = s_pBuildDevice;
    if (rEntry.kind != HidProperty::kDictionary || !pDevice)
        return pCurrent;
    long lType = 0;
    if (!ReadNumber(rEntry.Find("Type"), &lType) || lType == 0)
    {
        hid_ReportError("CFNumberGetValue error when getting value for refElementType.");
        return pCurrent;
    }
    const long lUsagePage = NumberOr0(rEntry, "UsagePage");
    const long lUsage = NumberOr0(rEntry, "Usage");
    // A collection is kept even without a usage because it carries the tree. Other elements need
    // both page and usage, and are dropped here before they are counted.
    if (lType != kHidElementCollection)
    {
        if (lUsagePage == 0 || lUsage == 0)
            return pCurrent;
        if (lUsagePage == 1)
        {
            // Covers X, Y, Z, Rx, Ry and Rz. OvGamepad::Update uses this count to decide whether Z
            // and Rz form the right stick.
            if (lUsage >= 0x30 && lUsage <= 0x35)
                ++pDevice->axis;
            else if (lUsage == 0x36)
                ++pDevice->sliders;
            else if (lUsage == 0x37)
                ++pDevice->dials;
            else if (lUsage == 0x38)
                ++pDevice->wheels;
            else if (lUsage == 0x39)
                ++pDevice->hats;
        }
        else if (lUsagePage == 9)
            ++pDevice->buttons;
    }
    // Zeroed memory matters: the links start null, the depth at 0, and an empty name is recognised
    // further down.
    auto* pElement = static_cast<HidElementRecord*>(std::calloc(1, sizeof(HidElementRecord)));
    if (!pElement)
        return pCurrent;
    pElement->type = uint32_t(lType);
    pElement->usagePage = int32_t(lUsagePage);
    pElement->usage = int32_t(lUsage);
    pElement->cookie = uint32_t(NumberOr0(rEntry, "ElementCookie"));
    pElement->min = int32_t(NumberOr0(rEntry, "Min"));
    pElement->max = int32_t(NumberOr0(rEntry, "Max"));
    pElement->scaledMin = int32_t(NumberOr0(rEntry, "ScaledMin"));
    pElement->scaledMax = int32_t(NumberOr0(rEntry, "ScaledMax"));
    pElement->size = int32_t(NumberOr0(rEntry, "Size"));
    pElement->relative = NumberOr0(rEntry, "IsRelative") ? 1 : 0;
    pElement->wrapping = NumberOr0(rEntry, "IsWrapping") ? 1 : 0;
    pElement->nonLinear = NumberOr0(rEntry, "IsNonLinear") ? 1 : 0;
    pElement->preferredState = NumberOr0(rEntry, "HasPreferredState") ? 1 : 0;
    pElement->nullState = NumberOr0(rEntry, "HasNullState") ? 1 : 0;
    pElement->units = int32_t(NumberOr0(rEntry, "Unit"));
    pElement->unitExp = int32_t(NumberOr0(rEntry, "UnitExponent"));
    // Calibration starts inverted so that the first read sets both bounds.
    pElement->calMin = pElement->max;
    pElement->calMax = pElement->min;
    pElement->userMin = 0;
    pElement->userMax = 255;
    if (const HidProperty* pName = rEntry.Find("Name"))
    {
        if (pName->kind == HidProperty::kText)
            CopyText(pElement->name, pName->text);
        else
            hid_ReportError("CFStringGetCString error retrieving pElement->name.");
    }
    // Reached for a missing name, one of the wrong kind, or an empty text.
    if (pElement->name[0] == 0)
        NameElement(pElement, pDevice);

    ++pDevice->totalElements;
    switch (pElement->type)
    {
    case kHidElementInputMisc:
    case kHidElementInputButton:
    case kHidElementInputAxis:
    case kHidElementInputScanCodes: ++pDevice->inputs; break;
    case kHidElementOutput: ++pDevice->outputs; break;
    case kHidElementFeature: ++pDevice->features; break;
    case kHidElementCollection: ++pDevice->collections; break;
    default: hid_ReportErrorCode("Unknown element type : ", long(pElement->type)); break;
    }

    // The very first element becomes the root of the tree, with no previous link; the upward walk
    // in hid_NextElementOfType ends there.
    if (!pCurrent)
        pDevice->pListElements = pElement;
    else if (s_bNextIsChild)
    {
        HidElementRecord* pParent = pCurrent;
        while (pParent->pChild)
            pParent = pParent->pChild;
        pParent->pChild = pElement;
        // For a first child, pPrevious is the parent; for later ones it is the sibling before.
        // Following it therefore leads from any element back through its siblings to the enclosing
        // collection.
        pElement->pPrevious = pParent;
        pElement->depth = pParent->depth + 1;
    }
    else
    {
        HidElementRecord* pLast = pCurrent;
        while (pLast->pSibling)
            pLast = pLast->pSibling;
        pLast->pSibling = pElement;
        pElement->pPrevious = pLast;
        pElement->depth = pLast->depth;
    }

    if (pElement->type == kHidElementCollection)
    {
        // Must be set before the nested call, so that the first entry inside becomes a child of
        // this collection.
        s_bNextIsChild = true;
        ++s_uiDepth;
        hid_GetCollectionElements(rEntry, pElement);
        --s_uiDepth;
    }
    // The first linked child already clears the flag, but an empty collection would leave it set
    // and pull the following sibling inside.
    s_bNextIsChild = false;
    return pElement;
}
}  // namespace

HidProperty HidProperty::Number(long lValue)
{
    HidProperty p;
    p.kind = kNumber;
    p.number = lValue;
    return p;
}

// A null pointer becomes an empty text.
HidProperty HidProperty::Text(const char* pcText)
{
    HidProperty p;
    p.kind = kText;
    p.text = pcText ? pcText : "";
    return p;
}

HidProperty HidProperty::Array()
{
    HidProperty p;
    p.kind = kArray;
    return p;
}

HidProperty HidProperty::Dictionary()
{
    return HidProperty();
}

// An existing key is overwritten. The returned reference allows chained calls. Find looks only
// into dictionaries, so entries set on a property of another kind are not found.
HidProperty& HidProperty::Set(const char* pcKey, HidProperty value)
{
    dictionary[pcKey] = std::move(value);
    return *this;
}

// The pointer refers into this property's own storage and must not outlive it.
const HidProperty* HidProperty::Find(const char* pcKey) const
{
    if (kind != kDictionary)
        return nullptr;
    auto it = dictionary.find(pcKey);
    return it == dictionary.end() ? nullptr : &it->second;
}

void hid_ReportError(const char* pcMessage)
{
    char acBuffer[256];
    std::snprintf(acBuffer, sizeof(acBuffer), "%s", pcMessage);
    std::fprintf(stderr, "%s\n", acBuffer);
}

// Shows the code in decimal and hexadecimal: code 26 is appended as " #26 (0x1a)".
void hid_ReportErrorCode(const char* pcMessage, long lCode)
{
    char acBuffer[256];
    std::snprintf(acBuffer, sizeof(acBuffer), "%s #%ld (0x%lx)", pcMessage, lCode, lCode);
    std::fprintf(stderr, "%s\n", acBuffer);
}

HidBackend* hid_GetBackend()
{
    return Backend();
}

// The pointer is kept, not owned, and null returns to SDL. Open interfaces are closed through
// whichever backend is set at that time, so release the device list before switching.
void hid_SetBackend(HidBackend* pBackend)
{
    s_pBackend = pBackend;
}

// Works only while hid_AddService has set the device under construction; otherwise BuildElement
// ignores the entries. A missing array is reported, one of the wrong kind is passed over silently.
void hid_GetCollectionElements(const HidProperty& rProperties, HidElementRecord* pCurrent)
{
    const HidProperty* pElements = rProperties.Find("Elements");
    if (!pElements)
    {
        hid_ReportError("hid_GetCollectionElements: CFDictionaryGetValue error when creating CFTypeRef for "
                        "kIOHIDElementKey.");
        return;
    }
    if (pElements->kind != HidProperty::kArray)
        return;
    for (const HidProperty& rEntry : pElements->array)
        pCurrent = BuildElement(rEntry, pCurrent);
}

// Appends a record even when the properties are missing or the device cannot be opened. Without an
// interface hid_ReadElementValue answers 0; without properties the record has no elements.
void hid_AddService(HidService& rService)
{
    auto* pDevice = static_cast<HidDeviceRecord*>(std::calloc(1, sizeof(HidDeviceRecord)));
    if (!pDevice)
    {
        hid_ReportError("malloc error when allocating pRecDevice.");
        return;
    }
    // hid_ServiceTerminated finds the record again by this handle.
    pDevice->notification = rService.handle;
    if (!rService.pProperties)
        hid_ReportErrorCode("IORegistryEntryCreateCFProperties error when creating deviceProperties.", 0);
    else
    {
        const HidProperty& rProps = *rService.pProperties;
        long lError = 0;
        pDevice->interface = Backend()->Open(rService.handle, &lError);
        if (!pDevice->interface)
        {
            hid_ReportError("Failed to open pDevice->interface via open.");
            hid_ReportErrorCode("HIDCreateOpenDeviceInterface failed.", lError);
        }
        // Without identity the usage page stays 0, and OvGamepad::Enumerate, which wants page 1,
        // passes the device over.
        if (rService.bIdentity)
        {
            ReadIdentityText(rProps, "Transport", nullptr, pDevice->transport,
                             "CFStringGetCString error retrieving pDevice->transport.");
            ReadIdentityNumber(rProps, "VendorID", "idVendor", &pDevice->vendorID,
                               "CFNumberGetValue error retrieving pDevice->vendorID.");
            ReadIdentityNumber(rProps, "ProductID", "idProduct", &pDevice->productID,
                               "CFNumberGetValue error retrieving pDevice->productID.");
            ReadIdentityNumber(rProps, "VersionNumber", nullptr, &pDevice->version,
                               "CFNumberGetValue error retrieving pDevice->version.");
            ReadIdentityText(rProps, "Manufacturer", "USB Vendor Name", pDevice->manufacturer,
                             "CFStringGetCString error retrieving pDevice->manufacturer.");
            ReadIdentityText(rProps, "Product", "USB Product Name", pDevice->product,
                             "CFStringGetCString error retrieving pDevice->product.");
            ReadIdentityText(rProps, "SerialNumber", nullptr, pDevice->serial,
                             "CFStringGetCString error retrieving pDevice->serial.");
            ReadIdentityNumber(rProps, "LocationID", "locationID", &pDevice->locID,
                               "CFNumberGetValue error retrieving pDevice->locID.");
            const HidProperty* pPage = rProps.Find("PrimaryUsagePage");
            const HidProperty* pUsage = rProps.Find("PrimaryUsage");
            // The primary pair counts only when both keys exist. Otherwise the top-level elements
            // supply page and usage, and the last one that has a value wins.
            if (pPage && pUsage)
            {
                ReadIdentityNumber(rProps, "PrimaryUsagePage", nullptr, &pDevice->usagePage,
                                   "CFNumberGetValue error retrieving pDevice->usagePage.");
                ReadIdentityNumber(rProps, "PrimaryUsage", nullptr, &pDevice->usage,
                                   "CFNumberGetValue error retrieving pDevice->usage.");
            }
            else if (const HidProperty* pElements = rProps.Find("Elements");
                     pElements && pElements->kind == HidProperty::kArray)
            {
                for (const HidProperty& rTop : pElements->array)
                {
                    if (rTop.Find("UsagePage"))
                        ReadIdentityNumber(rTop, "UsagePage", nullptr, &pDevice->usagePage,
                                           "CFNumberGetValue error retrieving pDevice->usagePage.");
                    if (rTop.Find("Usage"))
                        ReadIdentityNumber(rTop, "Usage", nullptr, &pDevice->usage,
                                           "CFNumberGetValue error retrieving pDevice->usage.");
                }
            }
        }
        // BuildElement takes the device and the child flag from these globals, so they are reset
        // for each device and the pointer is cleared afterwards.
        s_pBuildDevice = pDevice;
        s_bNextIsChild = false;
        s_uiDepth = 0;
        hid_GetCollectionElements(rProps, nullptr);
        s_pBuildDevice = nullptr;
    }
    // Walking the links rather than the records lets an empty list and a filled one be extended by
    // the same assignment.
    HidDeviceRecord** ppLink = &s_pDeviceList;
    while (*ppLink)
        ppLink = &(*ppLink)->pNext;
    *ppLink = pDevice;
    hid_CountListedDevices();
}

// Rebuilds the list from scratch, so record pointers from before the call are stale. Page 0
// accepts all services, and the usage is looked at only when a page is given.
long hid_ScanDeviceList(uint32_t uiUsagePage, uint32_t uiUsage)
{
    while (s_pDeviceList)
        hid_DisposeDevice(s_pDeviceList);
    s_uiDeviceCount = 0;
    std::vector<HidService> services;
    Backend()->Enumerate(services);
    for (HidService& rService : services)
    {
        // The match asks for the primary usage page (and usage) when given.
        if (uiUsagePage != 0 && rService.pProperties)
        {
            long lPage = 0;
            long lUsage = 0;
            // A service that does not state its primary page is let through, since only a
            // readable, different number excludes it. The usage is treated alike.
            if (ReadNumber(rService.pProperties->Find("PrimaryUsagePage"), &lPage) && lPage != long(uiUsagePage))
                continue;
            if (uiUsage != 0 && ReadNumber(rService.pProperties->Find("PrimaryUsage"), &lUsage) &&
                lUsage != long(uiUsage))
                continue;
        }
        hid_AddService(rService);
    }
    return 0;
}

void hid_ReleaseDeviceList()
{
    while (s_pDeviceList)
        hid_DisposeDevice(s_pDeviceList);
    s_uiDeviceCount = 0;
}

bool hid_HasDevices()
{
    return s_pDeviceList != nullptr;
}

uint32_t hid_CountListedDevices()
{
    uint32_t uiCount = 0;
    for (HidDeviceRecord* p = s_pDeviceList; p; p = p->pNext)
        ++uiCount;
    s_uiDeviceCount = uiCount;
    return uiCount;
}

HidDeviceRecord* hid_FirstListedDevice()
{
    return s_pDeviceList;
}

HidDeviceRecord* hid_NextListedDevice(HidDeviceRecord* pDevice)
{
    return pDevice ? pDevice->pNext : nullptr;
}

// Compares addresses without reading through pDevice, so it can be asked about a record that has
// already been freed.
bool hid_IsListedDevice(const HidDeviceRecord* pDevice)
{
    for (HidDeviceRecord* p = s_pDeviceList; p; p = p->pNext)
        if (p == pDevice)
            return true;
    return false;
}

// The four input types share one mask bit. An unknown type matches no mask, not even kHidMaskAll,
// so walks step over it.
static bool MatchesMask(const HidElementRecord* pElement, uint32_t uiMask)
{
    switch (pElement->type)
    {
    case kHidElementInputMisc:
    case kHidElementInputButton:
    case kHidElementInputAxis:
    case kHidElementInputScanCodes: return (uiMask & kHidMaskInput) != 0;
    case kHidElementOutput: return (uiMask & kHidMaskOutput) != 0;
    case kHidElementFeature: return (uiMask & kHidMaskFeature) != 0;
    case kHidElementCollection: return (uiMask & kHidMaskCollection) != 0;
    default: return false;
    }
}

// Walks the tree depth first: child, then sibling, then back up to the next open branch.
// Candidates that do not match the mask become the new starting point, so their children are still
// visited.
HidElementRecord* hid_NextElementOfType(HidElementRecord* pElement, uint32_t uiMask)
{
    HidElementRecord* c = pElement;
    while (c)
    {
        HidElementRecord* pCandidate = nullptr;
        if (c->pChild)
        {
            if (c->type != kHidElementCollection)
            {
                hid_ReportError("Malformed element list: found child of element.");
                return nullptr;
            }
            pCandidate = c->pChild;
        }
        else if (c->pSibling)
            pCandidate = c->pSibling;
        else
        {
            if (c->type == kHidElementCollection)
                hid_ReportError("Malformed device: found collection at end of element chain.");
            // Climbs along pPrevious to a collection whose sibling has not been visited. In R{A{x,
            // y}, b} the climb from y passes x and reaches A; its sibling b is not where the climb
            // came from, so b is next.
            HidElementRecord* pFrom = c;
            HidElementRecord* pAt = c->pPrevious;
            while (pAt)
            {
                // Coming back from a later sibling, pSibling equals pFrom and that branch is
                // already done, so the climb goes on.
                if (pAt->type == kHidElementCollection && pAt->pSibling && pAt->pSibling != pFrom)
                {
                    if (!pAt->pPrevious)
                        return nullptr;
                    pCandidate = pAt->pSibling;
                    break;
                }
                pFrom = pAt;
                pAt = pAt->pPrevious;
            }
            if (!pCandidate)
                return nullptr;
        }
        if (MatchesMask(pCandidate, uiMask))
            return pCandidate;
        c = pCandidate;
    }
    return nullptr;
}

HidElementRecord* hid_FirstElementOfType(HidDeviceRecord* pDevice, uint32_t uiMask)
{
    if (!hid_IsListedDevice(pDevice) || !pDevice->pListElements)
        return nullptr;
    HidElementRecord* pFirst = pDevice->pListElements;
    if (MatchesMask(pFirst, uiMask))
        return pFirst;
    return hid_NextElementOfType(pFirst, uiMask);
}

// Searches the whole tree by address and never reads pElement itself. hid_ReadElementValue repeats
// this search on each call, so reading a full device costs the square of its element count.
bool hid_DeviceOwnsElement(HidDeviceRecord* pDevice, HidElementRecord* pElement)
{
    if (!pElement)
        return false;
    for (HidElementRecord* p = hid_FirstElementOfType(pDevice, kHidMaskAll); p; p = hid_NextElementOfType(p, kHidMaskAll))
        if (p == pElement)
            return true;
    return false;
}

// Answers 0 for an unlisted device, a foreign element or a device without interface, and leaves
// the calibration alone in those cases. Otherwise the value is sign-corrected and widens the
// observed bounds.
long hid_ReadElementValue(HidDeviceRecord* pDevice, HidElementRecord* pElement)
{
    long lValue = 0;
    if (hid_DeviceOwnsElement(pDevice, pElement) && pDevice->interface)
    {
        switch (pElement->type)
        {
        case kHidElementFeature:
        case kHidElementInputMisc:
        case kHidElementInputButton:
        case kHidElementInputAxis:
        case kHidElementInputScanCodes:
            if (!Backend()->GetValue(pDevice->interface, pElement->cookie, &lValue))
                lValue = 0;
            break;
        default: break;
        }
    }
    else
        return 0;
    // Restores the sign of a value delivered as unsigned: with bounds -128 and 127, a reading of
    // 255 loses 256 and becomes -1.
    if (pElement->min < 0 && lValue > pElement->max)
        lValue -= long(pElement->max) - long(pElement->min) + 1;
    // With bounds 0 and 255 calMin starts at 255 and calMax at 0; a first reading of 128 sets both
    // to 128, and later readings move them apart.
    if (lValue < pElement->calMin)
        pElement->calMin = int32_t(lValue);
    if (lValue > pElement->calMax)
        pElement->calMax = int32_t(lValue);
    return lValue;
}

// Frees the elements, closes the interface, unlinks the record and returns its successor. Null or
// an unlisted pointer is ignored, so a second call for the same removed record does nothing.
HidDeviceRecord* hid_DisposeDevice(HidDeviceRecord* pDevice)
{
    if (!pDevice || !hid_IsListedDevice(pDevice))
        return nullptr;
    HidDeviceRecord* pNext = pDevice->pNext;
    if (pDevice->pListElements)
    {
        FreeElements(pDevice->pListElements->pChild);
        FreeElements(pDevice->pListElements->pSibling);
        std::free(pDevice->pListElements);
        pDevice->pListElements = nullptr;
    }
    if (pDevice->interface)
    {
        Backend()->Close(pDevice->interface);
        pDevice->interface = nullptr;
    }
    // The check at the top proved that the record is in the list, so this loop finds its link
    // before the end.
    HidDeviceRecord** ppLink = &s_pDeviceList;
    while (*ppLink != pDevice)
        ppLink = &(*ppLink)->pNext;
    *ppLink = pNext;
    std::free(pDevice);
    hid_CountListedDevices();
    return pNext;
}

void hid_ServiceTerminated(uintptr_t uiService)
{
    for (HidDeviceRecord* p = s_pDeviceList; p; p = p->pNext)
    {
        if (p->notification == uiService)
        {
            // The product name lives in the record, so it is printed before the disposal.
            std::printf("Device 0x%08x \"%s\"removed.\n", unsigned(uiService), p->product);
            std::fflush(stdout);
            hid_DisposeDevice(p);
            // The record p is freed by now, and going on would read its pNext; only the first
            // match is removed.
            return;
        }
    }
}
