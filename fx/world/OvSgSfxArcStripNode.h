#pragma once
// OvDefSfxArcStripNode ('OXAS', "Add Spline Strip") and OvSgSfxArcStripNode
// ('OXAs'): a steady camera-facing band of one colour along the cubic Bezier
// through the world positions of four named transform nodes, shifted by the
// node's local position. Its width and alpha taper along the band in one of
// four patterns each. Update finds the targets and builds the 20 curve points
// and their colours (whether or not the clock is paused); Render builds the
// edges and submits one 40-vertex strip to list code 3.
//
// Ownership: nodes of the sfx manager. The definition holds a counted
// reference to its cached material, released by its DeleteRuntimeData and its
// destructor; a name that finds nothing is looked up again every frame. The
// instance holds counted references to the targets it found, dropped by Reset
// and DeleteRuntimeData, and looks a target up again once it has gone.
// Thread: main thread. Errors: none are reported; unfound targets leave their
// control points where they were.
#include <cstdint>
#include <vector>

#include "core/OvDefTransformNode.h"
#include "core/OvRGBA.h"
#include "core/OvSgTransformNode.h"
#include "core/OvString.h"

class OvDefMaterialNode;

inline constexpr uint32_t OV_ARC_STRIP_POINTS = 20;

class OvDefSfxArcStripNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefSfxArcStripNode)

public:
    ~OvDefSfxArcStripNode() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Releases the cached material, then the definition's part.
    void DeleteRuntimeData() override;
    // Copies the target names and runs the instance's CreateRuntimeData again.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
    // A material definition becomes the cached material and its name (or
    // "NoName") StrMaterialUid; any other node is ignored.
    void AttachNode(OvNodeBase* pNode) override;
    // The cached material, else the one StrMaterialUid names (then cached); null
    // while there is none.
    OvDefMaterialNode* GetMaterial();

    OvRGBA Col{255, 255, 255, 255};
    OvString StrMaterialUid;
    float m_fThickness = 1.0f;       // half width, world units before the node's scale
    uint32_t m_uiAlphaMode = 0;
    uint32_t m_uiScaleMode = 0;
    OvString Target[4];
    OvDefMaterialNode* m_pMaterial = nullptr;   // counted
};

class OvSgSfxArcStripNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgSfxArcStripNode)

public:
    ~OvSgSfxArcStripNode() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Sizes the arrays, control points at the origin, targets forgotten; 1.
    int CreateRuntimeData() override;
    // Frees the curve and edges and drops the targets.
    void DeleteRuntimeData() override;
    // Drops the targets, then the transform node's reset.
    int Reset(OvMessage* pMessage) override;
    void DebugRender() override {}
    void Render() override;
    void Update() override;

    OvDefSfxArcStripNode* GetArcStripDefinition() const;

    OvVector3 m_Control[4];
    std::vector<OvVector3> m_Curve;
    std::vector<OvVector3> m_Edges;   // interleaved: first edge 2k, second edge 2k + 1
    std::vector<OvRGBA> m_Colours;
    OvString Target[4];
    OvSgTransformNode* m_apTargets[4] = {};   // counted
};
