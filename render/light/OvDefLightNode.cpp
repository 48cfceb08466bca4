/*
 * Carries a light from its stored chunk to a live scene node. OvReadLightHeaderRecord, registered
 * at start-up, fills an OvDefLightHeader through ReadStoredSettings; CreateDefNode turns that
 * header into an OvDefLightNode bound to the light manager; CreateInstance then makes
 * OvSgLightNode objects from the definition. Stored values are copied unchanged at first, and
 * limits and defaults are applied only when the definition is made. DeclareAttributes exposes the
 * definition's fields by address, with many attributes sharing the one light flag word.
 */
#include "render/light/OvDefLightNode.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvChunkHeaderRecord.h"
#include "render/light/OvLightManager.h"
#include "render/light/OvLightRecords.h"
#include "render/light/OvSgLightNode.h"
#include "runtime/OvDefImage.h"

OV_RTTI OvDefLightNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefLightNode", &OvDefTransformNode::s_Rtti,
                               OvMakeClassId("ODLN"), 0, 208, &OvLightManager::s_pInstance,
                               &OvNewObject<OvDefLightNode>);
OV_RTTI OvDefLightHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefLightHeader", &OvChunkHeaderBase::s_Rtti,
                                 OvMakeClassId("OLDH"), 0, OV_DEF_LIGHT_HEADER_STORED_SIZE,
                                 &OvLightManager::s_pInstance, &OvNewObject<OvDefLightHeader>);

namespace
{
// The constant exists only so that its initialiser runs the registration; the comma operator makes
// it true whatever the call returns. It stays below s_Rtti because objects in one source file are
// initialised in order, so the class record is built before it is registered.
const bool g_bLightHeaderRegistered =
    (OvRegisterImageRecordFunction(&OvDefLightHeader::s_Rtti, &OvReadLightHeaderRecord), true);

// Position in this table is the light type value held in the low three bits of the flags, so the
// order must not change. Values 6 and 7 have no name.
const char* const kLightTypeNames[] = {"LightType_Ambient", "LightType_Directional", "LightType_Point",
                                       "LightType_Spot",    "LightType_Radial",      "LightType_Area"};
}  // namespace

// --- OvDefLightNode ---------------------------------------------------------------------------

OvDefLightNode::OvDefLightNode() : m_uiLightFlags(OV_LIGHT_DEFAULT_FLAGS) {}

void OvDefLightNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = OV_LIGHT_ICON;
    s_Rtti.m_pcIcon2 = OV_LIGHT_ICON;
    // The icons are set before this test, so a call without a root still sets them. An object of a
    // derived class gets no attributes here.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    const OvAttributeType flag = MakeAttributeType(0x10405u);
    // The whole word and the bit fields below edit the same m_uiLightFlags, so a change through
    // one shows in the others.
    pRoot->AddAttribute("Flags", MakeAttributeType(0x20005u), &m_uiLightFlags);
    if (OvAttribute* p = pRoot->AddAttribute("Type", MakeAttributeType(0x10705u), &m_uiLightFlags, 3, 0, 7))
        for (const char* pcName : kLightTypeNames)
            p->AddEnumName(pcName);
    struct Bit
    {
        const char* m_pcName;
        int32_t m_iBit;
    };
    const Bit bits[] = {{"AllowPreLightArea", 3},     {"AllowPreLightEntity", 4}, {"AllowRuntimeLightArea", 5},
                        {"AllowRuntimeLightEntity", 6}, {"AllowShadowCast", 7},   {"AllowShadowMapCast", 16},
                        {"Scope_Local", 8},            {"Scope_ParentArea", 25}};
    for (const Bit& b : bits)
        pRoot->AddAttribute(b.m_pcName, flag, &m_uiLightFlags, 1, b.m_iBit);
    // Three bits from bit 9: a power of 5 is stored as 0xA00.
    pRoot->AddAttribute("FalloffPower", MakeAttributeType(0x10005u), &m_uiLightFlags, 3, 9, 7);
    pRoot->AddAttribute("Colour", MakeAttributeType(0x20011u), &m_Colour);
    pRoot->AddAttribute("ColourR", MakeAttributeType(0x10007u), &m_Colour.x);
    pRoot->AddAttribute("ColourG", MakeAttributeType(0x10007u), &m_Colour.y);
    pRoot->AddAttribute("ColourB", MakeAttributeType(0x10007u), &m_Colour.z);
    pRoot->AddAttribute("ShadowMul", MakeAttributeType(0x10007u), &m_Colour.w);
    pRoot->AddAttribute("Radius", MakeAttributeType(7u), &m_fRadius);
    pRoot->AddAttribute("InnerConeAngle", MakeAttributeType(7u), &m_fInnerConeAngle);
    pRoot->AddAttribute("OuterConeAngle", MakeAttributeType(7u), &m_fOuterConeAngle);
    pRoot->AddAttribute("IsSunLight", flag, &m_uiLightFlags, 1, 27);
}

OvSgNode* OvDefLightNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    auto* pLight = new OvSgLightNode;
    Instantiate(pLight, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pLight, m_iAnimatorControlChannelIndex);
    pLight->m_uiExtFlags |= OV_LIGHT_EXT_INSTANCE;
    pLight->m_fRadius = m_fRadius;
    // The multiplier belongs to the new instance and is read after Instantiate and InitInstance,
    // so a value they set would count. ShadowMul in w is scaled along with the colour.
    pLight->m_Colour = OvVector4(m_Colour.x * pLight->m_fIntensityMultiplier, m_Colour.y * pLight->m_fIntensityMultiplier,
                                 m_Colour.z * pLight->m_fIntensityMultiplier, m_Colour.w * pLight->m_fIntensityMultiplier);
    // Taken from the definition's unscaled colour, without w. The absolute value is applied to the
    // sum, so (-1, 0, 0) gives a positive intensity while (1, -1, 0) cancels to 0.
    pLight->m_fIntensity = std::fabs((m_Colour.x + m_Colour.y + m_Colour.z) * OV_LIGHT_THIRD);
    // A zero radius would divide by zero, so the inverse then keeps the value it already had.
    if (m_fRadius != 0.0f)
        pLight->m_fInverseRadius = 1.0f / m_fRadius;
    // The returned light carries this reference; nothing in this method drops it again.
    pLight->AddRef();
    return pLight;
}

// --- OvDefLightHeader -------------------------------------------------------------------------

bool OvReadLightHeaderRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                             OvImageCheck& rCheck)
{
    // The size and the member function passed here must describe the same record layout, since the
    // shared reader handles the chunk through them.
    return OvReadSizedChunkRecord(pObject, block, uiOffset, rCheck, "light chunk", OV_DEF_LIGHT_HEADER_STORED_SIZE,
                                  &OvDefLightHeader::ReadStoredSettings);
}

OvDefLightHeader::OvDefLightHeader()
{
    m_cClassId = s_Rtti.GetClassId();
    // This is the size of the stored record, not of this C++ object.
    m_uiObjectSize = OV_DEF_LIGHT_HEADER_STORED_SIZE;
    m_cDefClassId = OvDefLightNode::s_Rtti.GetClassId();
}

void OvDefLightHeader::ReadStoredSettings(const OvDefLightHeaderRecord& record)
{
    m_uiTransformFlags = record.m_uiTransformFlags;
    m_uiLightFlags = record.m_uiLightFlags;
    // Copies 16 floats in one go, which relies on the matrix storing its rows in the record's
    // order: x, y, z, translation.
    std::memcpy(m_LocalToWorld.m, record.m_afLocalMatrix, sizeof(record.m_afLocalMatrix));
    m_Colour = OvVector4(record.m_afColour[0], record.m_afColour[1], record.m_afColour[2], record.m_afColour[3]);
    m_iAnimatorChannel = record.m_iAnimatorChannel;
    m_fRadius = record.m_fRadius;
    m_fInnerConeAngle = record.m_fInnerConeAngle;
    m_fOuterConeAngle = record.m_fOuterConeAngle;
}

OvDefNode* OvDefLightHeader::CreateDefNode()
{
    auto* pDef = new OvDefLightNode;
    CopyFlagsKeepingLifeState(pDef);
    NameListAndBind(pDef, OvLightManager::Get());
    pDef->m_uiOvDefTransformFlags = m_uiTransformFlags;
    pDef->m_LocalToWorld = m_LocalToWorld;
    pDef->m_iAnimatorControlChannelIndex = m_iAnimatorChannel;
    pDef->m_uiLightFlags = m_uiLightFlags;
    pDef->m_Colour = m_Colour;
    // Only the upper end is limited. A radius of 0 passes through and is dealt with in
    // CreateInstance.
    pDef->m_fRadius = m_fRadius > OV_LIGHT_MAX_RADIUS ? OV_LIGHT_MAX_RADIUS : m_fRadius;
    pDef->m_fInnerConeAngle = m_fInnerConeAngle;
    pDef->m_fOuterConeAngle = m_fOuterConeAngle;
    // The chunk carries no shadow values: the cone words stand in for them, and
    // the stored defaults 45 and 90 mean the shadow defaults.
    pDef->m_fShadowIntensity = m_fInnerConeAngle == 45.0f ? 0.4f : m_fInnerConeAngle;
    // Stored 45 and 90 give an intensity of 0.4 and a blend of 0, while 0.7 and 0.25 are taken as
    // they are. The exact comparisons work because 45 and 90 have exact float values.
    pDef->m_fShadowAmbientColourBlend = m_fOuterConeAngle == 90.0f ? 0.0f : m_fOuterConeAngle;
    // Written as a negated test so that NaN, as well as zero and negative values, ends up as 4.
    if (!(pDef->m_fShadowRadius > 0.0f))
        pDef->m_fShadowRadius = 4.0f;
    return pDef;
}
