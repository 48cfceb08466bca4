#pragma once
// OvDefRenderNode: the definition base of everything drawn from the scene graph
// (entity definitions, areas, cube maps, particle types). It adds to the transform
// definition the level-of-detail block its instances copy, a held node reference,
// the fog and scattering settings, the render flags (shadow and render-target
// switches) and the colour modifiers and effect switches that its instances take
// when they are made.
//
// Ownership: reference counted like every definition; the node reference is
// counted and released with the definition. Thread: main thread.
// Errors: nothing is reported.
#include <cstdint>

#include "core/OvDefTransformNode.h"
#include "render/OvRenderState.h"

class OvSgRenderNode;

// Render flags of a render definition (m_uiRenderFlags).
inline constexpr uint32_t OV_DRNF_ALLOW_RENDER_TARGET = 0x10u;    // bit 4 m_bAllowRenderTargetRender
inline constexpr uint32_t OV_DRNF_ALLOW_SHADOW_CAST = 0x4000u;    // bit 14 m_bAllowShadowMapCast
inline constexpr uint32_t OV_DRNF_ALLOW_SHADOW_RECEIVE = 0x8000u; // bit 15 m_bAllowShadowMapReceive

class OvDefRenderNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefRenderNode)

public:
    OvDefRenderNode();
    // Releases the node reference.
    ~OvDefRenderNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;

    // Copies the level-of-detail block, fog, scattering (fourth words 0), colours
    // and switches into a new instance.
    void CopyRenderValuesInto(OvSgRenderNode* pInstance) const;
    // Replaces the held node reference (null releases it).
    void SetNodeReference(OvNodeBase* pNode);

    // --- Fields -----------------------------------------------------------------
    OvRenderLodBlock m_Lod;
    OvNodeBase* m_pNodeReference = nullptr;   // counted
    uint32_t m_uiRenderWord = 0;
    OvFogBlock m_Fog;
    OvVector4 m_SpareVector{0.0f, 0.0f, 0.0f, 0.0f};
    OvScatterBlock m_Scatter;
    uint32_t m_uiRenderWord2 = 0;
    uint32_t m_uiRenderFlags = 0;
    OvRenderColours m_Colours;
};
