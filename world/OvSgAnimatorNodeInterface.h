#pragma once
// OvSgAnimatorNodeInterface: what a camera reads of the animator node that drives
// it (OvSgAnimatorNode, built with the animation subsystem above this folder): the
// animator definition's channel count, each channel's sample of a frame buffer
// (its camera values), and the attribute-animation players listed per channel.
// The animator node derives from OvSgTransformNode and from this interface; a
// camera finds its animator with OvSgTransformNode::FindAnimatorNode and reaches
// the interface with a dynamic_cast, so a node that does not offer it is no
// animator as far as the camera is concerned.
//
// Ownership: the samples and players belong to the animator; pointers handed out
// stay valid for the current frame. Thread: main thread.
// Errors: missing data is answered with null or 0 and the camera skips the step.
#include <cstdint>

class OvAttributeAnimPlayer;
class OvNodeBase;

// Bits of a sample's flags word that say which camera values it carries.
inline constexpr uint32_t OV_SAMPLE_CAMERA_NEAR = 0x1000u;    // m_fNear
inline constexpr uint32_t OV_SAMPLE_CAMERA_FAR = 0x2000u;     // m_fFar
inline constexpr uint32_t OV_SAMPLE_CAMERA_FOV = 0x4000u;     // m_fFov, radians
inline constexpr uint32_t OV_SAMPLE_CAMERA_ACTIVE = 0x8000u;  // m_uiActive
inline constexpr uint32_t OV_SAMPLE_CAMERA_BITS = 0xF000u;

// The camera values of one channel's sample.
struct OvCameraChannelSample
{
    uint32_t m_uiFlags = 0;     // OV_SAMPLE_CAMERA_* bits
    float m_fNear = 0.0f;
    float m_fFar = 0.0f;
    float m_fFov = 0.0f;        // radians
    uint32_t m_uiActive = 0;    // non-zero: the camera takes over windows showing the default camera
};

class OvSgAnimatorNodeInterface
{
public:
    virtual ~OvSgAnimatorNodeInterface() = default;
    // The animator definition's channel count.
    virtual uint32_t GetChannelCount() const = 0;
    // Channel uiChannel's sample for frame buffer uiBuffer (0 or 1); null while the
    // animator has produced no data for that buffer or the channel is out of range.
    virtual const OvCameraChannelSample* GetChannelSample(uint32_t uiBuffer, uint32_t uiChannel) const = 0;
    // Whether the animator keeps attribute-animation player lists at all.
    virtual int HasAttributePlayerLists() const = 0;
    // The player list of a channel: its length and its players in list order
    // (0 and null for a channel out of range).
    virtual uint32_t GetAttributePlayerCount(uint32_t uiChannel) const = 0;
    virtual OvAttributeAnimPlayer* GetAttributePlayer(uint32_t uiChannel, uint32_t uiIndex) const = 0;

    // Applies the players of channel uiChannel to pNode in list order; nothing
    // without player lists or for a channel out of range.
    void ApplyAttributePlayers(uint32_t uiChannel, OvNodeBase* pNode) const;
};
