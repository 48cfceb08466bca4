#pragma once
// OvSgMdlParticleFieldNode ('MPFS'): a field of an imported particle system, the
// passive holder of one force description (kind, magnitude, attenuation,
// maximum distance, flags, direction, strength multiplier) and of its world
// matrix. The particle shapes it is linked to apply it; the node itself does
// nothing in update or render.
//
// Ownership: counted like every instance; the system pointer is plain and cut
// by the system. Thread: main thread only. Errors: nothing is reported.
#include <cstdint>

#include "core/OvSgTransformNode.h"

class OvSgMdlParticleSystemNode;

class OvSgMdlParticleFieldNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgMdlParticleFieldNode)

public:
    ~OvSgMdlParticleFieldNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Registers with the system above, then the transform node's (and its result).
    int CreateRuntimeData() override;
    // Leaves the system, then the transform node's.
    void DeleteRuntimeData() override;
    void Update() override {}
    void Render() override {}
    void DebugRender() override {}

    // Joins the first field list (flag bit 0) or the second of every shape of
    // its system whose definition its definition names.
    void LinkParticleShapes();

    // --- Fields, in the engine's order ----------------------------------------------
    uint32_t m_uiKind = 0;
    float m_fMagnitude = 0.0f;
    float m_fAttenuation = 0.0f;
    float m_fMaxDistance = 0.0f;
    uint32_t m_uiFieldFlags = 0;          // bit 0: applied before the other fields
    float m_afDirection[3] = {0.0f, 0.0f, 0.0f};
    float m_fStrengthMultiplier = 1.0f;
    OvSgMdlParticleSystemNode* m_pSystem = nullptr;   // plain; null until registered
};
