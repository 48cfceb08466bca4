#pragma once
// OvSgAnimStreamNode ('OASN'): one playing copy of an animation stream. It owns a
// play time (the node's local time, attribute "Time"), a play speed (the node's
// time scale), play flags, a weight, two blend modes, and per stream channel a
// key cache and a channel state that sampling fills. Once per update it finds its
// animator (the parent, else the nearest animator above), binds its stream
// channels to the animator's channels by name ("RigChannelNames"), advances its
// time, samples, optionally turns each rotation into one relative to what the
// animator holds, and blends its states into the animator's current bank with its
// weight. A stream channel named with "OV_LOCATOR_Distance" is the locator: its
// motion since the previous frame goes into the animator's root-motion
// accumulator.
//
// Ownership: reference counted, listed by the animation manager. It owns its key
// caches, key-index store, channel states and attribute players; the animator is
// a plain pointer that the tree hooks clear (SetParent, OnRemovingFromTree) and
// the next update finds again. The channel map it rewrites is its definition's,
// shared by all instances of the definition (the last binding wins).
// Thread: main thread. Errors: nothing is reported; without an animator, a
// definition or a resource the update does nothing.
#include <cstdint>
#include <vector>

#include "anim/OvAnimChannelState.h"
#include "anim/OvDefAnimStream.h"
#include "core/OvPtrArray.h"
#include "core/OvSgNode.h"
#include "core/OvVector3.h"

class OvDefAnimStreamNode;
class OvResAnimStreamNode;
class OvSgAnimatorNode;

// Instance m_uiFlags.
inline constexpr uint32_t OV_STREAM_MANUAL = 0x1u;
inline constexpr uint32_t OV_STREAM_LOOP = 0x2u;
inline constexpr uint32_t OV_STREAM_PLAYING = 0x4u;
inline constexpr uint32_t OV_STREAM_LOOP_COUNT_SHIFT = 4;
inline constexpr uint32_t OV_STREAM_LOOP_COUNT_MASK = 0xFFFF0u;
inline constexpr uint32_t OV_STREAM_AUTO_PLAY_OWN = 0x100000u;   // bit 20
inline constexpr uint32_t OV_STREAM_LOOP_FROM_DEF = 0x200000u;   // bit 21
inline constexpr uint32_t OV_STREAM_AUTO_FROM_DEF = 0x400000u;   // bit 22
inline constexpr uint32_t OV_STREAM_LOOPING = 0x800000u;         // bit 23: the effective loop setting
inline constexpr uint32_t OV_STREAM_WRAPPED = 0x1000000u;        // bit 24: wrapped in this advance
inline constexpr uint32_t OV_STREAM_STOP_UPDATE = 0x4000000u;    // bit 26: clear ActiveUpdate at the end
inline constexpr uint32_t OV_STREAM_FLAGS_DEFAULT = 0x600000u;
// Base flag bit 30: a binding is requested.
inline constexpr uint32_t OV_STREAM_BIND_REQUEST = 0x40000000u;

// Rotation blend modes.
enum : uint32_t
{
    OV_STREAM_BLEND_NONE = 0,
    OV_STREAM_BLEND_AVERAGE = 1,
    OV_STREAM_BLEND_ADD = 2,
    OV_STREAM_BLEND_SUBTRACT = 3,
};

class OvSgAnimStreamNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvSgAnimStreamNode)

public:
    // No channels, time 0, not playing.
    OvSgAnimStreamNode();
    // Key caches, key-index store and channel states for the definition's
    // resource (none without one); the definition itself is attached by Instantiate.
    explicit OvSgAnimStreamNode(const OvDefAnimStreamNode* pDef);
    ~OvSgAnimStreamNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int CreateRuntimeData() override;
    int Reset(OvMessage* pMessage) override;
    void PostResetUpdate() override;
    int Trigger(OvMessage* pMessage) override;
    int StopTrigger(OvMessage* pMessage) override;
    void SetParent(OvSgNode* pParent) override;
    void OnRemovingFromTree() override;
    int RemoveFromTree(int bRecursive, int bNotify) override;
    void DeleteRuntimeData() override;
    void Update() override;

    // One frame of play time (see the .cpp); nothing without a definition.
    void AdvanceTime();
    // Makes pAnimator the stream's animator and requests a binding.
    void AttachToAnimator(OvSgAnimatorNode* pAnimator);
    // Playing cleared, time 0 and every key cache zeroed; the base flags stay.
    void RewindStopped();

    OvSgAnimatorNode* GetAnimator() const { return m_pAnimator; }
    const OvDefAnimStreamNode* GetStreamDefinition() const;
    uint32_t GetChannelCount() const { return uint32_t(m_ChannelStates.size()); }
    bool IsPlaying() const { return (m_uiFlags & OV_STREAM_PLAYING) != 0; }
    uint32_t GetLoopCount() const { return (m_uiFlags & OV_STREAM_LOOP_COUNT_MASK) >> OV_STREAM_LOOP_COUNT_SHIFT; }

    // --- Fields, in the engine's order ----------------------------------------------------
    std::vector<uint16_t> m_KeyIndices;          // two per curve of the whole stream
    float m_fLocatorDistance = 0.0f;
    float m_fLocatorSpeed = 0.0f;
    OvVector3 m_vLocatorDisplacement;
    OvVector3 m_vLocatorVelocity;
    std::vector<OvAnimKeyCache> m_KeyCaches;     // one per stream channel
    std::vector<OvAnimChannelState> m_ChannelStates;  // the stream's own samples
    float m_fStreamWeight = 1.0f;
    int32_t m_iLocatorChannel = -1;
    uint32_t m_uiRotaionBlendMode = OV_STREAM_BLEND_NONE;
    uint32_t m_uiTranslationBlendMode = OV_STREAM_BLEND_NONE;
    uint32_t m_uiFlags = OV_STREAM_FLAGS_DEFAULT;
    uint32_t m_bChannelsBound = 0;
    OvPtrArray m_AttributePlayers;               // OvAttributeAnimPlayer*, owned by the stream
    OvSgAnimatorNode* m_pAnimator = nullptr;     // not counted

private:
    // The resource when it holds a record for every stream channel, else null.
    const OvResAnimStreamNode* GetUsableResource() const;
    void ResolveAnimator();
    void ZeroKeyCaches();
    void Bind(const OvDefAnimStreamNode& def, const OvResAnimStreamNode& resource);
    void ReleasePlayers();
    void SampleChannel(const OvResAnimStreamNode& resource, uint32_t i, uint32_t uiAnimatorChannel, float t);
    void LocatorStep(const OvDefAnimStreamNode& def, const OvResAnimStreamNode& resource, uint32_t i,
                     uint32_t uiAnimatorChannel, float t0, float t);
    void ApplyRotationBlendMode(uint32_t i);
    void BlendIntoAnimator(const OvResAnimStreamNode& resource);
};
