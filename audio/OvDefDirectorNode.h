#pragma once
// OvDefDirectorNode ('ODID'): the authored part of a director: its schedule method
// (all at once, ping-pong, cyclic, random), its trigger and stop conditions, the
// radius of its range sphere and its delay ranges. Its instance, OvSgDirectorNode,
// schedules the nodes hung under it. Managed by the audio manager.
//
// Ownership: a counted node listed by the audio manager. Thread: main thread.
// Errors: none.
#include <cstdint>

#include "core/OvDefTransformNode.h"

// m_uiFlags of the definition.
inline constexpr uint32_t OV_DIRECTOR_METHOD_MASK = 0x7u;               // bits 0-2: schedule method
inline constexpr uint32_t OV_DIRECTOR_TRIGGER_IN_RANGE = 0x8u;
inline constexpr uint32_t OV_DIRECTOR_TRIGGER_IN_PARENT_VOLUME = 0x10u;
inline constexpr uint32_t OV_DIRECTOR_STOP_OUTSIDE_PARENT_VOLUME = 0x20u;
inline constexpr uint32_t OV_DIRECTOR_STOP_OUT_OF_RANGE = 0x40u;
inline constexpr uint32_t OV_DIRECTOR_USE_INITIAL_DELAY = 0x80u;

// Schedule methods.
enum OvDirectorMethod : uint32_t
{
    Ov_Dn_Activate_All = 0,
    Ov_Dn_Activate_PingPong = 1,
    Ov_Dn_Activate_Cyclic = 2,
    Ov_Dn_Activate_Random = 3,
};

class OvDefDirectorNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefDirectorNode)

public:
    OvDefDirectorNode();
    ~OvDefDirectorNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The range sphere around the definition's placement, then the child
    // definitions' views; clears its own ActiveDebugRender.
    void DebugRender() override;
    // An OvSgDirectorNode with one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    uint32_t GetMethod() const { return m_uiFlags & OV_DIRECTOR_METHOD_MASK; }
    bool HasFlag(uint32_t uiFlag) const { return (m_uiFlags & uiFlag) != 0; }

    // --- Fields, in the engine's order ---------------------------------------------
    uint32_t m_uiFlags = Ov_Dn_Activate_Random;
    float MinInitialDelay = 0.0f;   // seconds
    float MaxInitialDelay = 0.0f;
    float MinRepeatDelay = 0.0f;
    float MaxRepeatDelay = 0.0f;
    float ActiveRadius = 5.0f;      // world units
};
