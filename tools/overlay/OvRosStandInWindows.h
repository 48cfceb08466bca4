#pragma once
// STAND-IN classes for the tweaker node that later overlay work builds. Each has
// its final class name so the overlay manager's Init can make it now; each is
// replaced by its own class when that lands.
//
// Ownership: reference counted nodes held by the overlay manager. Thread: main
// thread only.
#include <cstdint>

#include "core/OvSgNode.h"

// STAND-IN: replaced by the tweaker.
class OvRosTweeker
{
public:
    virtual ~OvRosTweeker() = default;
};

// STAND-IN: replaced by the tweaker node, which hosts the tweaker.
class OvSgTweekerNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvSgTweekerNode)
public:
    OvRosTweeker* GetTweeker() { return &m_Tweeker; }
    OvRosTweeker m_Tweeker;
};
