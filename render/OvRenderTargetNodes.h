#pragma once
// The class shells of the render-target entity: its definition
// (OvDefRenderTargetNode, 'OTDN') and its chunk header (OvDefRenderTargetHeader,
// 'OTDH', 336 bytes: the projector chunk's layout with the update word at 256). They declare no attributes; the
// target's camera, window and rendering belong to the lighting subsystem. Its
// instances are entity instances.
//
// Ownership: counted definitions listed by the entity manager; the header
// belongs to its image. Thread: main thread. Errors: none.
#include <cstdint>

#include "render/OvDefEntityNode.h"
#include "render/OvDefViewHeader.h"

class OvDefRenderTargetNode : public OvDefEntityNode
{
    OV_DECLARE_NODE_CLASS(OvDefRenderTargetNode)

public:
    OvDefRenderTargetNode() = default;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}

    // --- Fields, in the engine's order -------------------------------------------
    float m_fFirstAngle = 90.0f;    // degrees; the camera's "VertFov"
    float m_fSecondAngle = 90.0f;   // degrees; the camera's "HorizFov"
    float m_fNear = 0.01f;
    float m_fFar = 1000.0f;
    uint32_t m_uiUpdateWord = 0;    // bits 0-2 update mode, bits 3-10 renders per second
};

// Ext flag set on render-target definitions and instances made from a chunk.
inline constexpr uint32_t OV_RENDER_TARGET_EXT_FLAG = 0x4000u;
inline uint32_t OvRenderTargetUpdateMode(uint32_t uiWord) { return uiWord & 7u; }
inline uint32_t OvRenderTargetRate(uint32_t uiWord) { return (uiWord >> 3) & 0xFFu; }

class OvDefRenderTargetHeader : public OvDefViewHeader
{
public:
    static OV_RTTI s_Rtti;
    // Class id 'OTDH', the entity chunk's defaults, definitions of class 'OTDN'.
    OvDefRenderTargetHeader();
    OvDefRenderTargetHeader* CreateNew() override { return new OvDefRenderTargetHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvDefEntityNode* NewDefinition() const override { return new OvDefRenderTargetNode; }
    // The entity definition, plus the angles, near, far, the update word and ext
    // flag OV_RENDER_TARGET_EXT_FLAG.
    OvDefNode* CreateDefNode() override;
};
