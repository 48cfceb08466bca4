/*
 * Holds an animator's rig in flat arrays indexed by channel, with the extras after the channels,
 * and derives from it what streams and items read. SetRig is where these arrays are filled: it
 * evens out their lengths, computes the inverse matrices and finds the special channels by name.
 * DeleteRuntimeData empties them through the same path. CreateInstance makes the new scene node's
 * arrays from this definition, so the rig has to be set first.
 */
#include "anim/OvDefAnimatorNode.h"

#include <cstdio>
#include <cstring>

#include "anim/OvAnimationManager.h"
#include "anim/OvDefAnimatorHeader.h"
#include "anim/OvSgAnimatorNode.h"
#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvDefTransformNodeRecord.h"
#include "core/OvAttribute.h"
#include "core/OvCString.h"
#include "core/OvManagerBase.h"
#include "core/OvSgTransformNode.h"

OV_RTTI OvDefAnimatorNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefAnimatorNode", &OvDefTransformNode::s_Rtti,
                                  OvMakeClassId("OAMD"), 0, OV_DEF_TRANSFORM_NODE_STORED_SIZE,
                                  &OvAnimationManager::s_pInstance, &OvNewObject<OvDefAnimatorNode>);

namespace
{
constexpr const char* kAnimatorIcon = "Icons/OvAnimatorNode.bmp";

// Returns the result by value so that inverses can be nested in one expression.
OvMatrix44 Inverse(const OvMatrix44& m)
{
    OvMatrix44 out;
    OvSgTransformNode::AffineInverse(m, out);
    return out;
}

// The part of a name after its last "|" (the whole name without one).
const char* AfterLastBar(const char* pcName)
{
    const char* pcBar = std::strrchr(pcName, '|');
    return pcBar ? pcBar + 1 : pcName;
}

// The part after the last "/", "\" or "|".
const char* AfterLastSeparator(const char* pcName)
{
    // "a/b|c" gives "c"; a name that ends in a separator gives an empty string.
    const char* pcShort = pcName;
    for (const char* pc = pcName; *pc; ++pc)
    {
        if (*pc == '/' || *pc == '\\' || *pc == '|')
            pcShort = pc + 1;
    }
    return pcShort;
}
}  // namespace

OvDefAnimatorNode::OvDefAnimatorNode() = default;
OvDefAnimatorNode::~OvDefAnimatorNode() = default;

void OvDefAnimatorNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // The exact class test keeps a derived class from declaring these attributes through this
    // method.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = kAnimatorIcon;
    s_Rtti.m_pcIcon2 = kAnimatorIcon;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("ChannelTotal", 0x10005u, &m_uiChannelTotal);
    decl.Add("ChannelNames", 0x10705u, &m_uiSelectedChannel);
}

void OvDefAnimatorNode::DeleteRuntimeData()
{
    // An empty rig shrinks every array to nothing and sets the found channels back to -1.
    SetRig(OvAnimatorRig());
    OvDefTransformNode::DeleteRuntimeData();
}

void OvDefAnimatorNode::SetRig(const OvAnimatorRig& rig)
{
    // The number of bind matrices decides the channel count, not the rig's own count field. With 3
    // matrices and 1 extra there are 4 links and names; if the rig brings only 2 links, the last
    // two keep the default parent -1.
    m_uiChannelCount = uint32_t(rig.m_BindMatrices.size());
    m_uiChannelTotal = m_uiChannelCount;
    const size_t uiAll = size_t(m_uiChannelCount) + rig.m_uiExtraCount;
    m_uiExtraCount = rig.m_uiExtraCount;
    m_uiGroupCount = rig.m_uiGroupCount;
    m_BindMatrices = rig.m_BindMatrices;
    m_Links.assign(uiAll, OvAnimatorLink{0, -1});
    m_Names.assign(uiAll, std::string());
    m_HasName.assign(uiAll, 0);
    for (size_t i = 0; i < uiAll; ++i)
    {
        if (i < rig.m_Links.size())
            m_Links[i] = rig.m_Links[i];
        // A name without a flag entry counts as present, so a rig made in code may leave m_HasName
        // empty.
        if (i < rig.m_Names.size() && (i >= rig.m_HasName.size() || rig.m_HasName[i]))
        {
            m_Names[i] = rig.m_Names[i];
            m_HasName[i] = 1;
        }
    }
    m_InverseBindMatrices.resize(m_uiChannelCount);
    m_RelativeInverseMatrices.resize(m_uiChannelCount);
    m_iHipChannel = m_iGroundChannel = m_iDistanceChannel = -1;
    m_bRigMarker = 0;
    for (uint32_t j = 0; j < m_uiChannelCount; ++j)
    {
        const int32_t iParent = m_Links[j].m_iParent;
        // A rig made in code has not passed the chunk reader's check, so a parent that is not an
        // earlier channel is treated here as no parent.
        const bool bHasParent = iParent >= 0 && uint32_t(iParent) < j;
        // This inverts the bind pose taken relative to the parent. For pure shifts with the parent
        // at x = 2 and the channel at x = 5, the relative pose is +3 and the result -3, while the
        // plain inverse bind is -5.
        m_RelativeInverseMatrices[j] = bHasParent ? Inverse(Inverse(m_BindMatrices[iParent]) * m_BindMatrices[j])
                                                  : Inverse(m_BindMatrices[j]);
        m_InverseBindMatrices[j] = Inverse(m_BindMatrices[j]);
        if (!m_HasName[j])
            continue;
        // Only the last part is searched, so "hip_grp|knee" does not make the knee the hip
        // channel.
        const char* pcShort = AfterLastBar(m_Names[j].c_str());
        // A later match overwrites an earlier one, so the highest matching index stays.
        if (OvManagerBase::ContainsNoCase(pcShort, "hip"))
            m_iHipChannel = int32_t(j);
        if (OvManagerBase::ContainsNoCase(pcShort, "ground"))
            m_iGroundChannel = int32_t(j);
        // A distance channel also sets the ground channel to the index after it: distance at 4
        // gives ground 5, replacing an earlier ground match.
        if (OvManagerBase::ContainsNoCase(pcShort, "distance"))
        {
            m_iDistanceChannel = int32_t(j);
            m_iGroundChannel = int32_t(j + 1);
        }
    }
    for (size_t e = m_uiChannelCount; e < uiAll; ++e)
    {
        if (m_Links[e].m_uiFlags & OV_LINK_BONE)
            m_bRigMarker = 1;
    }
}

void OvDefAnimatorNode::FillEditorEnums()
{
    // The list belongs to the class record and is shared by its definitions, so it shows the
    // channels of the one that filled it last.
    OvAttribute* pAttribute = OvAttribute::FindByName(&s_Rtti.m_RootAttribute, "ChannelNames");
    if (!pAttribute)
        return;
    pAttribute->m_EnumNames.Clear();
    for (uint32_t i = 0; i < m_uiChannelCount; ++i)
    {
        const char* pcName = GetChannelName(i);
        // The special bit is tested first, so a link with both bits shows "D".
        const char* pcType = (m_Links[i].m_uiFlags & OV_LINK_SPECIAL) ? "D"
                             : (m_Links[i].m_uiFlags & OV_LINK_BONE) ? "B"
                                                                    : "T";
        char acText[512];
        // Of 12 channels, a first one named "a|hip" with only the bone bit reads "(0/11) hip (B)".
        // Longer text is cut to fit the buffer.
        std::snprintf(acText, sizeof acText, "(%d/%d) %s (%s)", int(i), int(m_uiChannelCount) - 1,
                      pcName ? AfterLastSeparator(pcName) : "NoName", pcType);
        pAttribute->m_EnumNames.Add(OvString(acText));
    }
}

OvSgNode* OvDefAnimatorNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    auto* pAnimator = new OvSgAnimatorNode;
    Instantiate(pAnimator, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pAnimator, m_iAnimatorControlChannelIndex);
    pAnimator->CreateArrays(*this);
    pAnimator->AddRef();
    return pAnimator;
}
