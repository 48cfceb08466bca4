// Tweaker profiles ("Profile0" to "Profile5"): the XML reader, then the values
// applied to a tree of bound fields of each kind the tweaker edits, held to
// their ranges.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/OvAttribute.h"
#include "core/OvMemoryFile.h"
#include "core/OvXmlDocument.h"
#include "tools/overlay/OvRosTweeker.h"

namespace
{
OvAttributeType FloatType(float fMin, float fMax)
{
    OvAttributeType type = MakeAttributeType(ATTR_TYPE_F32);
    std::memcpy(&type.m_Min, &fMin, sizeof(float));
    std::memcpy(&type.m_Max, &fMax, sizeof(float));
    return type;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    OvMemoryFile file(std::string(reinterpret_cast<const char*>(pData), uiSize));
    OvXmlDocument document;
    document.Load(&file);

    uint32_t uiCount = 42;
    float fGain = 1.0f;
    float fSpeed = 0.5f;
    OvAttribute root;
    OvAttribute* pGroup = root.AddAttribute("Audio", MakeAttributeType(0x500u), nullptr, -1);
    pGroup->AddAttribute("Count", MakeAttributeType(ATTR_TYPE_U32, 0, 1000), &uiCount);
    pGroup->AddAttribute("Speed", FloatType(-1.0f, 1.0f), &fSpeed);
    root.AddAttribute("Gain", FloatType(0.0f, 10.0f), &fGain);
    OvRosTweeker::ApplyProfileAttributes(&root, &document.GetRoot());
    return 0;
}
