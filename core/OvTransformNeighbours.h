#pragma once
// OvTransformNeighbours: what transform nodes read of the subsystems built above
// the core: an animator's channels (anim/), an entity's section boxes and render
// words (render/), a camera's view planes (world/). The owning subsystem derives
// its node class from OvSgTransformNode and answers through the transform node's
// neighbour operations (GetAnimatorChannels, GetEntitySections, GetViewPlanes,
// UpdateSectionBounds); the core finds the nodes by class id on their class chain
// and never names their classes. The camera manager's active camera and the
// overlay's world text are reached through the application interface.
//
// Ownership: the interfaces are views owned by the node that answers them; the
// arrays they hand out belong to that node and stay valid for the current frame.
// Thread: main thread. Errors: a missing array is answered with null, and the
// transform node then falls back as if the channel were the identity.
#include <cstddef>
#include <cstdint>

#include "core/OvClassId.h"

class OvBoundingBox;
class OvMatrix44;

// Class ids the transform node looks for on a class chain.
inline constexpr OvClassId OV_CLASS_ID_ANIMATOR = OvMakeClassId("OAMS");  // animators
inline constexpr OvClassId OV_CLASS_ID_ENTITY = OvMakeClassId("OSEN");    // entities
inline constexpr OvClassId OV_CLASS_ID_SCENE = OvMakeClassId("OSCN");     // scene roots

// Extension flags with a meaning for the transform node's neighbours.
inline constexpr uint32_t Bnf_SectionBounds = 0x00000020u;       // entities: run the section-bounds hook
inline constexpr uint32_t Bnf_AnimatorChannelsOff = 0x00800000u; // animators: no channel placement now

// One channel's state record as the animator keeps it, 80 bytes (twenty words).
// The transform node reads only two bytes: the third byte of the flags word (word
// 7), whose bit 2 is the word's bit 18 "carries a visibility", and the first byte
// of word 18, whose bit 0 is the visibility. The rest is the animator's.
struct OvAnimatorChannelState
{
    uint8_t m_auiAnimatorData[30];
    uint8_t m_uiFlags;       // bit 2: the record carries a visibility
    uint8_t m_uiFlagsHigh;
    uint8_t m_auiAnimatorData2[40];
    uint8_t m_uiVisibility;  // bit 0: the channel is visible
    uint8_t m_auiAnimatorData3[7];
};
static_assert(sizeof(OvAnimatorChannelState) == 80);
static_assert(offsetof(OvAnimatorChannelState, m_uiFlags) == 30);
static_assert(offsetof(OvAnimatorChannelState, m_uiVisibility) == 72);
inline constexpr uint8_t OV_CHANNEL_STATE_HAS_VISIBILITY = 0x04u;
inline constexpr uint8_t OV_CHANNEL_STATE_VISIBLE = 0x01u;

// An animator's channels. The counts are its definition's; the arrays exist once
// per frame buffer (index 0 or 1) and hold one entry per channel, or are null.
class OvAnimatorChannels
{
public:
    virtual ~OvAnimatorChannels() = default;
    virtual uint32_t GetChannelCount() const = 0;
    virtual uint16_t GetExtraChannelCount() const = 0;
    virtual const OvAnimatorChannelState* GetChannelStates(uint32_t uiBuffer) const = 0;
    // Each channel's placement relative to the animator (read by the world-matrix pass).
    virtual const OvMatrix44* GetChannelMatrices(uint32_t uiBuffer) const = 0;
    // The second set, which the face-camera turn reads under the other frame index.
    virtual const OvMatrix44* GetRenderChannelMatrices(uint32_t uiBuffer) const = 0;
};

// The four render-parameter words and the further render word of an entity,
// which a level of detail takes over from its nearest entity ancestor.
struct OvEntityRenderWords
{
    uint32_t m_auiParams[4];
    uint32_t m_uiExtra;
};

// An entity's world-space section boxes and render words.
class OvEntitySections
{
public:
    virtual ~OvEntitySections() = default;
    virtual uint32_t GetSectionBoxCount() const = 0;
    // Box i (< GetSectionBoxCount) for reading and writing.
    virtual OvBoundingBox* GetSectionBox(uint32_t i) = 0;
    virtual void AddSectionBox(const OvBoundingBox& box) = 0;
    virtual OvEntityRenderWords* GetRenderWords() = 0;
};
