// Element display names of the HID layer from the optional property list
// "HID_device_usage_strings" in the data folder (XML plist: vendor id -> {"Name",
// product id -> {"Name", "page:usage" -> name}}), parsed once with the engine's
// XML parser on first use and kept for the run.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/OvXmlHandler.h"
#include "core/OvXmlParser.h"
#include "platform/OvHid.h"
#include "runtime/OvApp.h"

namespace
{
// Turns plist events into a HidProperty tree with a stack of open containers. A key waits in
// m_PendingKey until its value arrives; a container takes the key along in its frame and gives it
// back when it ends. For key 4660 followed by a dict, the frame stores "4660", the inner keys use
// m_PendingKey meanwhile, and End files the dict under "4660" in its parent.
class PlistHandler : public OvXmlHandler
{
public:
    int OnElementStart(OvXmlElementContext* pContext, const char* pcName) override
    {
        const std::string name = pcName;
        // Drops whitespace gathered between tags, which would otherwise lead the next key or
        // value.
        m_Text.clear();
        if (name == "dict" || name == "array")
        {
            HidProperty value = name == "dict" ? HidProperty::Dictionary() : HidProperty::Array();
            m_Stack.push_back({std::move(value), m_PendingKey});
            m_PendingKey.clear();
        }
        return 1;
    }
    int OnText(OvXmlElementContext* pContext, const char* pcText, uint32_t uiLength) override
    {
        // Appends, so text delivered in several pieces is joined before the element ends.
        if (pcText)
            m_Text += pcText;
        return 1;
    }
    int OnElementEnd(OvXmlElementContext* pContext) override { return 1; }

    // The parser reports ends without names; the plist's own shape is tracked
    // through these calls from the end handler below.
    void End(const std::string& rName)
    {
        if (rName == "key")
            m_PendingKey = m_Text;
        else if (rName == "string")
            Add(HidProperty::Text(m_Text.c_str()));
        else if (rName == "integer")
            Add(HidProperty::Number(std::strtol(m_Text.c_str(), nullptr, 10)));
        else if ((rName == "dict" || rName == "array") && !m_Stack.empty())
        {
            // The frame leaves the stack before Add runs, so that Add finds the parent on top and
            // not the container itself.
            Frame frame = std::move(m_Stack.back());
            m_Stack.pop_back();
            m_PendingKey = frame.key;
            if (m_Stack.empty())
                m_Root = std::move(frame.value);
            else
                Add(std::move(frame.value));
        }
        m_Text.clear();
    }

    HidProperty m_Root;

private:
    struct Frame
    {
        HidProperty value;
        std::string key;
    };
    // Files a finished value in the innermost open container. A value outside a container, or in a
    // dictionary without a key before it, is dropped; a repeated key keeps the last value.
    void Add(HidProperty value)
    {
        if (m_Stack.empty())
            return;
        HidProperty& rTop = m_Stack.back().value;
        if (rTop.kind == HidProperty::kArray)
            rTop.array.push_back(std::move(value));
        else if (!m_PendingKey.empty())
            rTop.dictionary[m_PendingKey] = std::move(value);
        m_PendingKey.clear();
    }
    std::vector<Frame> m_Stack;
    std::string m_PendingKey;
    std::string m_Text;
};

// Remembers each element's name so that the end event knows which element ended.
class NamedPlistHandler : public PlistHandler
{
public:
    int OnElementStart(OvXmlElementContext* pContext, const char* pcName) override
    {
        m_Names.push_back(pcName ? pcName : "");
        return PlistHandler::OnElementStart(pContext, pcName);
    }
    int OnElementEnd(OvXmlElementContext* pContext) override
    {
        if (!m_Names.empty())
        {
            // End takes a reference into m_Names, so the name is popped after the call.
            End(m_Names.back());
            m_Names.pop_back();
        }
        return 1;
    }

private:
    std::vector<std::string> m_Names;
};

// Means that a load was tried, not that it worked; s_bHaveList tells that.
bool s_bLoaded = false;
bool s_bHaveList = false;
std::string s_Path;
HidProperty s_List;

void Load()
{
    // Set before the early returns, so a missing or malformed list is tried once and not again at
    // each lookup.
    s_bLoaded = true;
    s_bHaveList = false;
    std::string path = s_Path;
    if (path.empty())
    {
        const OvApp* pApp = OvGetApp();
        const char* pcRoot = pApp ? pApp->GetDataRoot() : nullptr;
        path = std::string(pcRoot && *pcRoot ? pcRoot : ".") + "/HID_device_usage_strings";
    }
    FILE* pFile = std::fopen(path.c_str(), "rb");
    if (!pFile)
        return;
    std::string text;
    char acBuffer[4096];
    size_t uiRead = 0;
    while ((uiRead = std::fread(acBuffer, 1, sizeof(acBuffer), pFile)) > 0)
        text.append(acBuffer, uiRead);
    std::fclose(pFile);
    NamedPlistHandler handler;
    std::vector<char> scratch(OvXmlScratchSize(text.size()));
    if (!ParseXml(text.data(), text.size(), &handler, scratch.data(), scratch.size(), nullptr))
    {
        std::fprintf(stderr, "%s: %s (line %d)\n", path.c_str(), handler.GetError(), int(handler.GetErrorLine()));
        return;
    }
    // A root that was not filled keeps the default kind, dictionary, so a document without
    // containers passes here as an empty list and lookups then fail at the vendor.
    const HidProperty* pTop = handler.m_Root.kind == HidProperty::kDictionary ? &handler.m_Root : nullptr;
    if (!pTop)
        return;
    s_List = handler.m_Root;
    s_bHaveList = true;
}
}  // namespace

void hid_SetUsageStringsPath(const char* pcPath)
{
    s_Path = pcPath ? pcPath : "";
    s_bLoaded = false;
    s_List = HidProperty();
}

// Needs room for 256 bytes at pcName; longer names are cut. The vendor and product must be listed,
// but an unlisted usage still succeeds with a numeric tail: usage 3 on page 9 of "Vend" "Pad"
// becomes "Vend Pad Fire" if "9:3" maps to "Fire", else "Vend Pad #9:3".
bool hid_LookupElementName(const HidDeviceRecord* pDevice, const HidElementRecord* pElement, char* pcName)
{
    if (!s_bLoaded)
        Load();
    if (!s_bHaveList)
        return false;
    char acKey[64];
    // The list's keys are decimal text, so vendor 0x1234 is looked up as "4660".
    std::snprintf(acKey, sizeof(acKey), "%ld", long(pDevice->vendorID));
    const HidProperty* pVendor = s_List.Find(acKey);
    if (!pVendor)
        return false;
    std::snprintf(acKey, sizeof(acKey), "%ld", long(pDevice->productID));
    const HidProperty* pProduct = pVendor->Find(acKey);
    if (!pProduct)
        return false;
    std::string vendorName;
    if (const HidProperty* p = pVendor->Find("Name"); p && p->kind == HidProperty::kText)
        vendorName = p->text;
    else
    {
        std::snprintf(acKey, sizeof(acKey), "v: %ld", long(pDevice->vendorID));
        vendorName = acKey;
    }
    std::string productName;
    if (const HidProperty* p = pProduct->Find("Name"); p && p->kind == HidProperty::kText)
        productName = p->text;
    // acKey serves twice: as the lookup key and, when that finds no text, as the tail of the name.
    std::snprintf(acKey, sizeof(acKey), "%ld:%ld", long(pElement->usagePage), long(pElement->usage));
    if (const HidProperty* p = pProduct->Find(acKey); p && p->kind == HidProperty::kText)
        std::snprintf(pcName, 256, "%s %s %s", vendorName.c_str(), productName.c_str(), p->text.c_str());
    else
        std::snprintf(pcName, 256, "%s %s #%s", vendorName.c_str(), productName.c_str(), acKey);
    return true;
}
