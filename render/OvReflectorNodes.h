#pragma once
// The class shells of the planar reflector entity: its definition
// (OvDefReflectorNode, 'ORDN'), its instance (OvSgReflectorNode, 'ORIN') and its
// chunk header (OvDefReflectorHeader, 'ORDH', the entity chunk's 336-byte
// layout). They declare no attributes of their own besides their icon; the
// reflection camera, window and rendering belong to the lighting subsystem,
// which fills the instance's linked nodes. The entity manager's
// "m_uiEnableReflectors" gates a reflector's render.
//
// Ownership: counted nodes listed by the entity manager; the instance holds a
// counted reference on each of its five linked nodes and releases them, last
// first, when destroyed. Thread: main thread. Errors: none.
#include <cstdint>

#include "render/OvDefEntityNode.h"
#include "render/OvSgEntityNode.h"

class OvDefReflectorNode : public OvDefEntityNode
{
    OV_DECLARE_NODE_CLASS(OvDefReflectorNode)

public:
    OvDefReflectorNode() = default;
    // Only the icon.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
};

// The five nodes a reflector instance works with (reflection camera, window and
// the related nodes the lighting subsystem gives it).
inline constexpr uint32_t OV_REFLECTOR_LINK_COUNT = 5;

class OvSgReflectorNode : public OvSgEntityNode
{
    OV_DECLARE_NODE_CLASS(OvSgReflectorNode)

public:
    OvSgReflectorNode() = default;
    // Releases the linked nodes, the last first, then the entity instance's part.
    ~OvSgReflectorNode() override;
    // Only the icon.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Replaces linked node i (counted); out of range does nothing.
    void SetLinkedNode(uint32_t i, OvNodeBase* pNode);

    OvNodeBase* m_apLinked[OV_REFLECTOR_LINK_COUNT] = {};   // counted
};

class OvDefReflectorHeader : public OvDefEntityHeader
{
public:
    static OV_RTTI s_Rtti;
    // Class id 'ORDH', the entity chunk's defaults, definitions of class 'ORDN'.
    OvDefReflectorHeader();
    OvDefReflectorHeader* CreateNew() override { return new OvDefReflectorHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvDefEntityNode* NewDefinition() const override { return new OvDefReflectorNode; }
};
