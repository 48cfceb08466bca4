/*
 * Implements two ramps that hold more than a single curve. The vector kind keeps positions and
 * vectors in two parallel arrays that AddKey sorts together; the group kind keeps four linear
 * sub-ramps that CreateRuntimeData makes. Both write their points as nested groups after the
 * inherited attributes and find them again by name. CreateRuntimeData has to run on a group before
 * its points can be read, because reading fills existing sub-ramps and makes none.
 */
#include "logic/OvDefRampContainers.h"

#include <cstdio>
#include <string>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvDataTypeTable.h"
#include "logic/OvDefRampMultiPoint.h"
#include "logic/OvRampManager.h"

OV_RTTI OvDefRampGroup4::s_Rtti(OV_CLASS_KIND_NODE, "OvDefRampGroup4", &OvDefRamp::s_Rtti, OvMakeClassId("ORG4"), 0,
                                304, &OvRampManager::s_pInstance, &OvNewObject<OvDefRampGroup4>);
OV_RTTI OvDefRampMultiPointVector4::s_Rtti(OV_CLASS_KIND_NODE, "OvDefRampMultiPointVector4", &OvDefRamp::s_Rtti,
                                           OvMakeClassId("ORV4"), 0, 336, &OvRampManager::s_pInstance,
                                           &OvNewObject<OvDefRampMultiPointVector4>);

namespace
{
void SetIcon(OV_RTTI& rRecord)
{
    rRecord.m_pcIcon = "Icons/OvRampNode.bmp";
    rRecord.m_pcIcon2 = "Icons/OvRampNode.bmp";
}

OvAttribute* AddTextLeaf(OvAttribute* pParent, const char* pcName, uint32_t uiKind, const char* pcText)
{
    OvAttribute* pLeaf = pParent->AddAttribute(pcName, MakeAttributeType(uiKind), nullptr, 1);
    pLeaf->SetText(pcText);
    return pLeaf;
}
}  // namespace

// --- Vector4 ---------------------------------------------------------------------------------

void OvDefRampMultiPointVector4::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // The keys are not declared as attributes; WriteAttributes and ReadAttributes carry them.
    SetIcon(s_Rtti);
}

uint32_t OvDefRampMultiPointVector4::AddKey(float fPosition, const OvVector4& value)
{
    // The negated test refuses NaN as well, which would break the sort order.
    if (!(fPosition >= 0.0f && fPosition <= 1.0f))
        return 0;
    m_Positions.push_back(fPosition);
    m_Values.push_back(value);
    // Exchange sort by position. Each swap is repeated on the values, since an index must name the
    // same key in both arrays. Adding 0.5 to keys at 0 and 1 gives 0, 0.5, 1 and returns 3.
    for (size_t i = 0; i < m_Positions.size(); ++i)
    {
        for (size_t j = i + 1; j < m_Positions.size(); ++j)
        {
            if (m_Positions[i] > m_Positions[j])
            {
                std::swap(m_Positions[i], m_Positions[j]);
                std::swap(m_Values[i], m_Values[j]);
            }
        }
    }
    return GetKeyCount();
}

float OvDefRampMultiPointVector4::Curve(float t)
{
    if (m_Positions.empty())
        return 0.0f;
    if (t >= m_Positions.back())
        return m_Values.back().w;
    if (t <= m_Positions.front())
        return m_Values.front().w;
    for (size_t i = 0; i + 1 < m_Positions.size(); ++i)
    {
        // The half-open test skips pairs with equal positions, so the division below never sees a
        // zero width. With w = 2 at 0 and w = 6 at 1, t = 0.25 gives 0.75 * 2 + 0.25 * 6 = 3.
        if (m_Positions[i] <= t && t < m_Positions[i + 1])
        {
            const float u = (t - m_Positions[i]) / (m_Positions[i + 1] - m_Positions[i]);
            return (1.0f - u) * m_Values[i].w + u * m_Values[i + 1].w;
        }
    }
    // Sorted keys bracket every number between the two ends, so it is a NaN input that ends up
    // here.
    return 0.0f;
}

void OvDefRampMultiPointVector4::WriteAttributes(OvAttribute* pTree, int bStateOnly)
{
    OvDefRamp::WriteAttributes(pTree, bStateOnly);
    if (!pTree)
        return;
    OvAttribute* pGroup = pTree->AddAttribute("OvRampPoints", MakeAttributeType(ATTR_TYPE_NONE), nullptr, -1);
    for (size_t i = 0; i < m_Positions.size(); ++i)
    {
        OvAttribute* pPoint = pGroup->AddAttribute("Point", MakeAttributeType(ATTR_TYPE_NONE), nullptr, -1);
        char acText[128];
        std::snprintf(acText, sizeof(acText), "%f", double(m_Positions[i]));
        // "Pos" has to stay the first child and "Val" the second, because ReadAttributes takes
        // them by index and not by name.
        AddTextLeaf(pPoint, "Pos", ATTR_TYPE_F32, acText);
        const OvVector4& v = m_Values[i];
        std::snprintf(acText, sizeof(acText), "%f %f %f %f", double(v.x), double(v.y), double(v.z), double(v.w));
        AddTextLeaf(pPoint, "Val", ATTR_TYPE_VECTOR4, acText);
    }
}

void OvDefRampMultiPointVector4::ReadAttributes(OvAttribute* pTree)
{
    OvDefRamp::ReadAttributes(pTree);
    if (!pTree)
        return;
    for (int32_t i = 0; i < pTree->GetChildCount(); ++i)
    {
        OvAttribute* pGroup = pTree->GetChild(i);
        if (!pGroup->IsNamed("OvRampPoints"))
            continue;
        // Cleared only once a group is found, so a tree without one leaves the current keys alone.
        // With several groups the last one wins.
        m_Positions.clear();
        m_Values.clear();
        for (int32_t j = 0; j < pGroup->GetChildCount(); ++j)
        {
            OvAttribute* pPoint = pGroup->GetChild(j);
            if (!pPoint->IsNamed("Point"))
                continue;
            float fPosition = 0.0f;
            float afValue[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            // A point without children still becomes a key, at position 0 with a zero vector.
            if (pPoint->GetChildCount() > 0)
                OvDataTypeTable::ParseValue(pPoint->GetChild(0)->m_Text, &fPosition, ATTR_TYPE_F32);
            if (pPoint->GetChildCount() > 1)
                OvDataTypeTable::ParseValue(pPoint->GetChild(1)->m_Text, afValue, ATTR_TYPE_VECTOR4);
            // AddKey sorts again and drops positions outside [0, 1], so the points may come in any
            // order.
            AddKey(fPosition, OvVector4(afValue[0], afValue[1], afValue[2], afValue[3]));
        }
    }
}

// --- Group of four ---------------------------------------------------------------------------

OvDefRampGroup4::~OvDefRampGroup4()
{
    for (int i = 0; i < 4; ++i)
    {
        // Only an owned slot holds a counted reference; releasing any other would take away a
        // reference the group does not have.
        if (m_abOwned[i])
            OvNodeBase::Release(m_apSubRamps[i]);
        m_apSubRamps[i] = nullptr;
        m_abOwned[i] = 0;
    }
}

void OvDefRampGroup4::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    SetIcon(s_Rtti);
}

int OvDefRampGroup4::CreateRuntimeData()
{
    OvDefRamp::CreateRuntimeData();
    for (int i = 0; i < 4; ++i)
    {
        // A repeated call gives back the earlier reference first, so nothing leaks; the new
        // sub-ramps start without the old ones' points.
        if (m_abOwned[i])
            OvNodeBase::Release(m_apSubRamps[i]);
        auto* pSub = new OvDefRampMultiPointLinear;
        pSub->AddRef();
        char acName[256];
        // Slot 2 of a group called "Fade" becomes "Fade_MPLin_2". A result longer than 255
        // characters is cut.
        std::snprintf(acName, sizeof(acName), "%s_MPLin_%i", GetNameOrDefault(), i);
        pSub->SetName(acName);
        m_apSubRamps[i] = pSub;
        m_abOwned[i] = 1;
    }
    return 1;
}

void OvDefRampGroup4::WriteAttributes(OvAttribute* pTree, int bStateOnly)
{
    OvDefRamp::WriteAttributes(pTree, bStateOnly);
    if (!pTree)
        return;
    for (int i = 0; i < 4; ++i)
    {
        if (!m_apSubRamps[i])
            continue;
        const std::string name = "Ramp_" + std::to_string(i);
        OvAttribute* pGroup = pTree->AddAttribute(name.c_str(), MakeAttributeType(ATTR_TYPE_NONE), nullptr, -1);
        // WritePoints adds its own "OvRampPoints" group inside "Ramp_<i>", which is the level
        // where ReadPoints looks for it.
        m_apSubRamps[i]->WritePoints(pGroup);
    }
}

void OvDefRampGroup4::ReadAttributes(OvAttribute* pTree)
{
    OvDefRamp::ReadAttributes(pTree);
    if (!pTree)
        return;
    for (int32_t i = 0; i < pTree->GetChildCount(); ++i)
    {
        OvAttribute* pGroup = pTree->GetChild(i);
        for (int j = 0; j < 4; ++j)
        {
            // A group whose slot has no owned sub-ramp is skipped without notice.
            if (m_abOwned[j] && m_apSubRamps[j] && pGroup->IsNamed(("Ramp_" + std::to_string(j)).c_str()))
                m_apSubRamps[j]->ReadPoints(pGroup);
        }
    }
}
