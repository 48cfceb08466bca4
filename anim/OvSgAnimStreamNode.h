#pragma once
// OvSgAnimStreamNode ('OASN'): one playing copy of an animation stream.
//
// Stand-in: the class shell until streams play (time advance, binding, blending
// and the stream update replace it). It holds the play flags, the time (the
// node's local time) and the key caches, which the animation manager rewinds.
//
// Ownership: reference counted, listed by the animation manager. Thread: main
// thread. Errors: none.
#include <cstdint>
#include <vector>

#include "anim/OvDefAnimStream.h"
#include "core/OvSgNode.h"

// Instance m_uiFlags.
inline constexpr uint32_t OV_STREAM_MANUAL = 0x1u;
inline constexpr uint32_t OV_STREAM_LOOP = 0x2u;
inline constexpr uint32_t OV_STREAM_PLAYING = 0x4u;
inline constexpr uint32_t OV_STREAM_FLAGS_DEFAULT = 0x600000u;  // LoopFromDef and AutoPlayFromDef

class OvSgAnimStreamNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvSgAnimStreamNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}

    // Playing cleared, time 0 and every key cache zeroed; the base flags stay.
    void RewindStopped();

    uint32_t m_uiFlags = OV_STREAM_FLAGS_DEFAULT;
    std::vector<uint16_t> m_KeyIndices;   // two per curve of the whole stream
    std::vector<OvAnimKeyCache> m_KeyCaches;
};
