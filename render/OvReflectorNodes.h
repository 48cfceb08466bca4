#pragma once
// The class shells of the planar reflector entity: its definition
// (OvDefReflectorNode, 'ORDN'), its instance (OvSgReflectorNode, 'ORIN') and its
// chunk header (OvDefReflectorHeader, 'ORDH', the projector chunk's 336-byte
// layout with the reflector flags at byte 256). They declare no attributes of their own besides their icon; the
// reflection camera, window and rendering belong to the lighting subsystem,
// which fills the instance's linked nodes. The entity manager's
// "m_uiEnableReflectors" gates a reflector's render.
//
// Ownership: counted nodes listed by the entity manager; the instance holds a
// counted reference on each of its five linked nodes and releases them, last
// first, when destroyed. Thread: main thread. Errors: none.
#include <cstdint>

#include "render/OvDefEntityNode.h"
#include "render/OvDefViewHeader.h"
#include "render/OvSgEntityNode.h"

class OvDefReflectorNode : public OvDefEntityNode
{
    OV_DECLARE_NODE_CLASS(OvDefReflectorNode)

public:
    OvDefReflectorNode() = default;
    // Only the icon.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;

    // --- Fields, in the engine's order (the four projection values are unused) ---
    float m_fHorizFov = 90.0f;
    float m_fVertFov = 90.0f;
    float m_fNear = 0.01f;
    float m_fFar = 1000.0f;
    uint32_t m_uiReflectorFlags = 0;   // OV_REFLECTOR_* below
};

// The reflector flags: bit 0 refracts (a see-through surface) instead of
// mirroring, bits 2-4 the update mode, bits 5-12 updates per second for mode 3.
inline constexpr uint32_t OV_REFLECTOR_REFRACT = 0x1u;
inline bool OvReflectorRefracts(uint32_t uiFlags) { return (uiFlags & OV_REFLECTOR_REFRACT) != 0; }
inline uint32_t OvReflectorUpdateMode(uint32_t uiFlags) { return (uiFlags >> 2) & 7u; }
inline uint32_t OvReflectorRate(uint32_t uiFlags) { return (uiFlags >> 5) & 0xFFu; }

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

class OvDefReflectorHeader : public OvDefViewHeader
{
public:
    static OV_RTTI s_Rtti;
    // Class id 'ORDH', the entity chunk's defaults, definitions of class 'ORDN'.
    OvDefReflectorHeader();
    OvDefReflectorHeader* CreateNew() override { return new OvDefReflectorHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvDefEntityNode* NewDefinition() const override { return new OvDefReflectorNode; }
    // The entity definition, plus the four projection values and the reflector flags.
    OvDefNode* CreateDefNode() override;
};
