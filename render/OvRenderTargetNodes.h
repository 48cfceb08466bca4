#pragma once
// The class shells of the render-target entity: its definition
// (OvDefRenderTargetNode, 'OTDN') and its chunk header (OvDefRenderTargetHeader,
// 'OTDH', the entity chunk's 336-byte layout). They declare no attributes; the
// target's camera, window and rendering belong to the lighting subsystem. Its
// instances are entity instances.
//
// Ownership: counted definitions listed by the entity manager; the header
// belongs to its image. Thread: main thread. Errors: none.
#include "render/OvDefEntityNode.h"

class OvDefRenderTargetNode : public OvDefEntityNode
{
    OV_DECLARE_NODE_CLASS(OvDefRenderTargetNode)

public:
    OvDefRenderTargetNode() = default;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
};

class OvDefRenderTargetHeader : public OvDefEntityHeader
{
public:
    static OV_RTTI s_Rtti;
    // Class id 'OTDH', the entity chunk's defaults, definitions of class 'OTDN'.
    OvDefRenderTargetHeader();
    OvDefRenderTargetHeader* CreateNew() override { return new OvDefRenderTargetHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvDefEntityNode* NewDefinition() const override { return new OvDefRenderTargetNode; }
};
