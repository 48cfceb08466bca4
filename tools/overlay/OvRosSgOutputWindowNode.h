#pragma once
// OvRosSgOutputWindowNode ('OROU'): the overlay's output window, titled
// "OvROS: Output". It keeps a store of 100 text lines and two four-word blocks
// for a producer; nothing writes them yet, so it draws its background and frame
// only.
//
// Ownership: reference counted; the overlay manager makes and holds it; it owns
// its lines. Thread: main thread only. Errors: none.
#include <cstdint>

#include "core/OvString.h"
#include "tools/overlay/OvRosSgWindowNode.h"

inline constexpr uint32_t OV_ROS_OUTPUT_LINES = 100;

class OvRosSgOutputWindowNode : public OvRosSgWindowNode
{
    OV_DECLARE_NODE_CLASS(OvRosSgOutputWindowNode)
public:
    ~OvRosSgOutputWindowNode() override;
    // Nothing to update; the child elements are not visited either.
    void Update() override {}
    void DrawContents() override;

    uint32_t m_auiHeader[4] = {};
    OvString m_aLines[OV_ROS_OUTPUT_LINES];
    uint32_t m_auiTrailer[4] = {};
};
