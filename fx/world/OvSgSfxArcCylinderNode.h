#pragma once
// OvDefSfxArcCylinderNode ('OXSC') and OvSgSfxArcCylinderNode ('OXSc'): a tube
// of one colour in the node's own frame, an octagon swept along the fixed curve
// from (0, 0, 0) to (0, 15, 0), its radius Radius x (1 - Pinch x sin(pi t)) (the
// default Pinch of 1 closes it to a waist at the middle). The node's transform
// places it, the render node's colour modifiers tint it and the definition's
// first child definition, when it is a material, is what it draws with (else
// the material manager's default). Update builds 8 rows of 20 ring vertices;
// Render submits eight 40-vertex strips to list code 3 under the node's world
// matrix.
//
// Ownership: nodes of the sfx manager; the instance owns its arrays. Thread:
// main thread. Errors: none are reported; a node whose world x axis lies along
// the curve draws collapsed rings.
#include <cstdint>
#include <vector>

#include "core/OvVector3.h"
#include "render/OvDefRenderNode.h"
#include "render/OvSgRenderNode.h"

class OvDefMaterialNode;

inline constexpr uint32_t OV_ARC_CYLINDER_POINTS = 20;
inline constexpr uint32_t OV_ARC_CYLINDER_SIDES = 8;

class OvDefSfxArcCylinderNode : public OvDefRenderNode
{
    OV_DECLARE_NODE_CLASS(OvDefSfxArcCylinderNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
    // The first child definition when it is a material, else the material
    // manager's default (null without one).
    OvDefMaterialNode* GetMaterial() const;

    float Colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float Radius = 1.0f;   // world units before the node's scale
    float Pinch = 1.0f;
};

class OvSgSfxArcCylinderNode : public OvSgRenderNode
{
    OV_DECLARE_NODE_CLASS(OvSgSfxArcCylinderNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Sizes the arrays and sets the fixed control points; 1.
    int CreateRuntimeData() override;
    // The curve and its control polygon through the debug manager.
    void DebugRender() override;
    void Render() override;
    void Update() override;

    OvDefSfxArcCylinderNode* GetCylinderDefinition() const;
    // The one colour word of every vertex: Colour x m_ColourMul + m_ColourAdd, saturated.
    uint32_t ColourWord() const;

    OvVector3 m_Control[4];
    std::vector<OvVector3> m_Curve;
    std::vector<OvVector3> m_Rows;   // row j, point i at j x 20 + i
    std::vector<OvVector3> m_Strip;  // one side's vertices while it is submitted
    std::vector<uint32_t> m_StripColours;
    std::vector<float> m_StripUvs;
};
