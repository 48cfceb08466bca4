/*
 * Answers the animator queries from fields that a test fills in. Every lookup checks its bounds
 * first, so an absent channel or player gives null or zero.
 */
#include "OvSgAnimatorNodeStandIn.h"

#include "core/OV_RTTI.h"
#include "core/OvSgTransformNodeRecord.h"

// Listed under no manager; it stores nothing beyond the transform node's record.
OV_RTTI OvSgAnimatorNodeStandIn::s_Rtti(OV_CLASS_KIND_NODE, "OvSgAnimatorNodeStandIn", &OvSgTransformNode::s_Rtti,
                                        OvMakeClassId("OAMS"), 0, OV_SG_TRANSFORM_NODE_STORED_SIZE, nullptr,
                                        &OvNewObject<OvSgAnimatorNodeStandIn>);

const OvCameraChannelSample* OvSgAnimatorNodeStandIn::GetChannelSample(uint32_t uiBuffer, uint32_t uiChannel) const
{
    // Only the lowest bit selects the buffer, so a running frame number works too: 7 reads the
    // second list, 8 the first.
    const std::vector<OvCameraChannelSample>& samples = m_Samples[uiBuffer & 1u];
    // Both limits apply: with a count of 3 but two samples, channel 2 gives null.
    if (uiChannel >= m_uiChannelCount || uiChannel >= samples.size())
        return nullptr;
    return &samples[uiChannel];
}

uint32_t OvSgAnimatorNodeStandIn::GetAttributePlayerCount(uint32_t uiChannel) const
{
    return uiChannel < m_PlayerLists.size() ? uint32_t(m_PlayerLists[uiChannel].size()) : 0u;
}

OvAttributeAnimPlayer* OvSgAnimatorNodeStandIn::GetAttributePlayer(uint32_t uiChannel, uint32_t uiIndex) const
{
    if (uiChannel >= m_PlayerLists.size() || uiIndex >= m_PlayerLists[uiChannel].size())
        return nullptr;
    return m_PlayerLists[uiChannel][uiIndex];
}
