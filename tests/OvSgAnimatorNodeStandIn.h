#pragma once
// OvSgAnimatorNodeStandIn: a test double of the animator node (anim/
// OvSgAnimatorNode) for the world and render tests, which link no animation
// library: a transform node of the animators' class id 'OAMS', so that
// FindAnimatorNode finds it, answering the camera's animator interface from
// plain fields that tests set. A buffer whose sample list is empty has no data;
// the player lists hold no ownership and an empty outer list means the animator
// keeps none. Listed under no manager.
//
// Thread: the test's. Errors: none.
#include <cstdint>
#include <vector>

#include "core/OvSgTransformNode.h"
#include "world/OvSgAnimatorNodeInterface.h"

class OvSgAnimatorNodeStandIn : public OvSgTransformNode, public OvSgAnimatorNodeInterface
{
    OV_DECLARE_NODE_CLASS(OvSgAnimatorNodeStandIn)

public:
    uint32_t GetChannelCount() const override { return m_uiChannelCount; }
    const OvCameraChannelSample* GetChannelSample(uint32_t uiBuffer, uint32_t uiChannel) const override;
    int HasAttributePlayerLists() const override { return m_PlayerLists.empty() ? 0 : 1; }
    uint32_t GetAttributePlayerCount(uint32_t uiChannel) const override;
    OvAttributeAnimPlayer* GetAttributePlayer(uint32_t uiChannel, uint32_t uiIndex) const override;

    uint32_t m_uiChannelCount = 0;
    std::vector<OvCameraChannelSample> m_Samples[2];                 // per frame buffer, one per channel
    std::vector<std::vector<OvAttributeAnimPlayer*>> m_PlayerLists;  // per channel, not owned
};
