#pragma once
// STAND-IN classes for the overlay windows and the tweaker node that later
// overlay work builds: the statistics, raw statistics and histogram windows, the
// texture browser, the output and menu windows, the edit window and the tweaker
// node. Each has its final class name so the overlay manager's Init can make it
// now; each is replaced by its own class when that lands. The edit window draws
// nothing (it is full screen and visible from the start); the others draw the
// base frame only.
//
// Ownership: reference counted nodes held by the overlay manager. Thread: main
// thread only.
#include <cstdint>

#include "core/OvSgNode.h"
#include "tools/overlay/OvRosSgWindowNode.h"

class OvDefTextureNode;

// STAND-IN: replaced by the statistics windows.
class OvRosSgStatsHistWindowNode : public OvRosSgWindowNode
{
    OV_DECLARE_NODE_CLASS(OvRosSgStatsHistWindowNode)
};
class OvRosSgRawStatsWindowNode : public OvRosSgWindowNode
{
    OV_DECLARE_NODE_CLASS(OvRosSgRawStatsWindowNode)
};
class OvRosSgStatsWindowNode : public OvRosSgWindowNode
{
    OV_DECLARE_NODE_CLASS(OvRosSgStatsWindowNode)
};

// STAND-IN: replaced by the texture browser.
class OvRosSgTextureWindowNode : public OvRosSgWindowNode
{
    OV_DECLARE_NODE_CLASS(OvRosSgTextureWindowNode)
public:
    void SelectTexture(OvDefTextureNode* pTexture) { m_pSelected = pTexture; }
    OvDefTextureNode* m_pSelected = nullptr;   // not counted
    uint32_t m_uiAlphaBlend = 0;
};

// STAND-IN: replaced by the output window.
class OvRosSgOutputWindowNode : public OvRosSgWindowNode
{
    OV_DECLARE_NODE_CLASS(OvRosSgOutputWindowNode)
};

// STAND-IN: replaced by the menu window.
class OvRosMenuWindowNode : public OvRosSgWindowNode
{
    OV_DECLARE_NODE_CLASS(OvRosMenuWindowNode)
};

// STAND-IN: replaced by the edit window; draws nothing.
class OvRosMouseWindowNode : public OvRosSgWindowNode
{
    OV_DECLARE_NODE_CLASS(OvRosMouseWindowNode)
public:
    void DrawContents() override {}
    // The node-destroyed hook; does nothing.
    virtual void OnNodeDestroyed(OvNodeBase* pNode) {}
};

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
