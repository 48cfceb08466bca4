/*
 * Holds the render settings shared by drawable definitions and stamps them onto new instances.
 * DeclareAttributes exposes the flags and colours by pointing attributes straight at this object's
 * fields, and CopyRenderValuesInto carries the level of detail, fog, scattering and colours over
 * to an instance.
 */
#include "render/OvDefRenderNode.h"

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "render/OvSgRenderNode.h"

static constexpr uint32_t OV_DEF_RENDER_NODE_STORED_SIZE = 592;

// The null stands where a class record names its manager: this class has none.
OV_RTTI OvDefRenderNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefRenderNode", &OvDefTransformNode::s_Rtti,
                                OvMakeClassId("ODRN"), 0, OV_DEF_RENDER_NODE_STORED_SIZE, nullptr,
                                &OvNewObject<OvDefRenderNode>);

OvDefRenderNode::OvDefRenderNode()
{
    // ORed in so that bits set by the base constructors stay; derived definitions get the mark
    // too.
    m_uiExtFlags |= Bnf_RenderNodeMark;
}

OvDefRenderNode::~OvDefRenderNode()
{
    OvNodeBase::Release(m_pNodeReference);
    m_pNodeReference = nullptr;
}

void OvDefRenderNode::SetNodeReference(OvNodeBase* pNode)
{
    OvSetCountedLink(m_pNodeReference, pNode);
}

void OvDefRenderNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // Passes only for an object of exactly this class, so a call on a derived definition declares
    // nothing here.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    // A bit of -1 means the attribute covers the whole field; otherwise it names one bit of the
    // word.
    auto declare = [pRoot](const char* pcName, uint32_t uiKind, void* pField, int32_t iCount = 1,
                           int32_t iBit = -1) {
        return pRoot->AddAttribute(pcName, MakeAttributeType(uiKind), pField, iCount, iBit, 0xFFFFFFFFu, nullptr);
    };
    OvRenderColours& c = m_Colours;
    // These three share one word and differ only in the bit: 14 is mask 0x4000, 15 is 0x8000 and 4
    // is 0x10, matching the OV_DRNF_ constants. Changing a bit means changing both places.
    declare("m_bAllowShadowMapCast", 0x10405u, &m_uiRenderFlags, 1, 14);
    declare("m_bAllowShadowMapReceive", 0x10405u, &m_uiRenderFlags, 1, 15);
    declare("m_bAllowRenderTargetRender", 0x10405u, &m_uiRenderFlags, 1, 4);
    // Has no storage behind it: a null field and a count of 0.
    declare("Colour Modifiers", 0x10900u, nullptr, 0);
    declare("ColourAdd", 0x210u, &c.ColourAdd);
    declare("ColourMul", 0x210u, &c.ColourMul);
    declare("GlowColourMul", 0x210u, &c.GlowColourMul);
    declare("GlowColourAdd", 0x210u, &c.GlowColourAdd);
    declare("BloomColourMul", 0x210u, &c.BloomColourMul);
    declare("BloomColourAdd", 0x210u, &c.BloomColourAdd);
    declare("AccumulateColourMul", 0x210u, &c.AccumulateColourMul);
    declare("AccumulateColourAdd", 0x210u, &c.AccumulateColourAdd);
    declare("EnableGlow", 0x405u, &c.EnableGlow);
    declare("EnableBloom", 0x405u, &c.EnableBloom);
    declare("EnableAccumulate", 0x405u, &c.EnableAccumulate);
    declare("ForcedAlphaEpsilon", 0x7u, &c.ForcedAlphaEpsilon);
}

void OvDefRenderNode::CopyRenderValuesInto(OvSgRenderNode* pInstance) const
{
    if (!pInstance)
        return;
    pInstance->m_Lod = m_Lod;
    // The index and the first two distances are also kept in fields of their own on the instance,
    // so they must be updated along with m_Lod.
    pInstance->m_iTransformReserved = m_Lod.m_iIndex;
    pInstance->m_fLodNear = m_Lod.m_afDistances[0];
    pInstance->m_fLodFar = m_Lod.m_afDistances[1];
    OvRenderStateBlock& state = pInstance->m_State;
    state.m_Fog = m_Fog;
    state.m_Scatter = m_Scatter;
    // Must follow the block copy, which would otherwise bring the definition's fourth words back.
    state.m_Scatter.RaylieghScatter.w = 0.0f;
    state.m_Scatter.MieScatter.w = 0.0f;
    state.m_Colours = m_Colours;
}
