#pragma once
// OvDefAnimStreamNode ('OADN'): the definition of an animation stream, made from
// an anim-stream chunk (OvDefAnimHeader). It holds the stream's times, its
// private copy of the channel map (which channel binding rewrites) and its
// playing defaults; its associated node is the OvResAnimStreamNode with the
// keyframe data. It may carry a "RigChannelNames" attribute chunk with the
// names of its stream channels.
//
// Ownership: reference counted, listed by the animation manager; it owns its
// channel map (freed by its destructor). Thread: main thread.
// Errors: none reported here.
#include <cstdint>
#include <string>
#include <vector>

#include "core/OvDefNode.h"

struct OvAttributeChunk;
class OvResAnimStreamNode;

class OvDefAnimStreamNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefAnimStreamNode)

public:
    OvDefAnimStreamNode();
    ~OvDefAnimStreamNode() override;

    // The "Add TimeLine" menu entry and the attributes; sets both icons.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A new OvSgAnimStreamNode for this definition, attached by Instantiate: its
    // time at StartTime, AutoPlay and Loop from the definition, Playing by the
    // auto-play rule; one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    // Replaces the channel map by a copy of uiCount entries (null: an empty map).
    void SetChannelMap(const uint16_t* puiMap, uint32_t uiCount);
    uint32_t GetChannelMapCount() const { return m_uiChannelMapCount; }
    // The resource, or null.
    OvResAnimStreamNode* GetResource() const;
    bool IsPlayLooped() const { return (m_uiFlags & 0x1u) != 0; }
    bool IsAutoPlay() const { return (m_uiFlags & 0x2u) != 0; }

    // The "RigChannelNames" chunk (its name compared without regard to case), or null.
    OvAttributeChunk* FindRigChannelNames() const;
    // The names of that chunk in stream-channel order, read only within the
    // chunk's value (after its leading word, up to the empty name); false without
    // the chunk.
    bool ReadRigChannelNames(std::vector<std::string>& rNames) const;

    // --- Fields, in the engine's order -------------------------------------------------
    float m_fStartTime = 0.0f;       // seconds
    float m_fEndTime = 0.0f;         // where playback loops or stops
    float m_fDuration = 0.0f;        // one pass, for blend trees and events
    float m_fLoopTime = 0.0f;
    uint16_t* m_puiChannelMap = nullptr;  // owned; animator channel per stream channel, 0xFFFF for none
    uint32_t m_uiAnimStreamTotal = 0;     // stream channels
    uint32_t m_uiFlags = 0;               // bit 0 PlayLooped, bit 1 AutoPlay

private:
    uint32_t m_uiChannelMapCount = 0;
};
