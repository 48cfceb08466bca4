#pragma once
// The planar reflector entity: its definition (OvDefReflectorNode, 'ORDN'), its
// instance (OvSgReflectorNode, 'ORIN') and its chunk header
// (OvDefReflectorHeader, 'ORDH', the projector chunk's 336-byte layout with the
// reflector flags at byte 256). They declare no attributes besides their icon.
// Built so far: the chunk, the definition, the instance with its update mode,
// Reset and the per-frame render request. Not yet: the reflection cameras and
// window (the instance's linked nodes), Init, Render and the reflection camera.
// The entity manager's "m_uiEnableReflectors" gates a reflector's render.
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
    // An OvSgReflectorNode made as every entity instance (fog and scattering
    // copied), with its update mode from bits 2-4 of the flags.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
    OvSgEntityNode* NewInstance() const override;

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
    // Timer 0, render request 1, the update mode again from the definition's
    // flags, then the transform node's reset.
    int Reset(OvMessage* pMessage) override;
    // With a definition: the entity instance's update, then the render request
    // by update mode at the definition's rate (OvAdvanceViewRequest).
    void Update() override;

    OvNodeBase* m_apLinked[OV_REFLECTOR_LINK_COUNT] = {};   // counted
    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
    float m_fHalfWidth = 0.0f;
    float m_fHalfHeight = 0.0f;
    float m_fRefractionRatio = 1.0f;
    float m_afDepthScale[3] = {1.0f, 1.0f, 1.0f};
    float m_afPlaneNormal[4] = {};
    float m_fTimer = 0.0f;              // seconds to the next timed update
    uint32_t m_uiUpdateMode = 0;        // 5 after the single request of mode 1
    uint32_t m_uiRenderRequest = 1;

private:
    void AdvanceRequest(float fFrameDelta);
    friend class OvReflectorTestAccess;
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
