#pragma once
// OvSgMdlParticleNode ('MPAS'): the particle shape of an imported particle
// system. STAND-IN until "Simulate and draw imported particles" (n06) replaces
// it with the shape that simulates and draws the particles: here it only
// registers with its system, holds what the system links into it (source
// emitter, two field lists) and answers a live count that nothing fills yet.
//
// Ownership: counted like every instance; the source emitter, fields and
// system are plain pointers that the system clears when they leave.
// Thread: main thread only. Errors: nothing is reported.
#include <cstdint>

#include "core/OvPtrArray.h"
#include "core/OvSgTransformNode.h"

class OvSgMdlEmitterNode;
class OvSgMdlParticleFieldNode;
class OvSgMdlParticleSystemNode;

class OvSgMdlParticleNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgMdlParticleNode)

public:
    OvSgMdlParticleNode();
    ~OvSgMdlParticleNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Registers with the system above, then the transform node's.
    int CreateRuntimeData() override;
    // Leaves the system, then the transform node's.
    void DeleteRuntimeData() override;

    // Appends the field to the first list (bFirst) or the second; no duplicate check.
    void AddField(OvSgMdlParticleFieldNode* pField, bool bFirst);
    // Takes the field out of both lists.
    void DropField(OvSgMdlParticleFieldNode* pField);
    // Forgets the source emitter and both field lists (the shape left its system,
    // which alone keeps those links valid).
    void ClearLinks();
    uint32_t GetLiveCount() const { return m_uiLiveCount; }

    OvSgMdlEmitterNode* m_pSourceEmitter = nullptr;     // plain; null until linked
    OvPtrArray m_FirstFields;                           // OvSgMdlParticleFieldNode*, not owning
    OvPtrArray m_SecondFields;
    OvSgMdlParticleSystemNode* m_pSystem = nullptr;     // plain; null until registered
    uint32_t m_uiLiveCount = 0;                         // living particles
};
