#pragma once
// OvDefOrientatedParticleNode ('OPPO'): the definition of the Orientated
// particle type, particles that carry a full 3D orientation turning at their
// own angular velocity. They are drawn as quads in their own rotated X-Y plane,
// or, when "SpawnDefUid" names a definition, by an instance of it that each
// particle carries (see OvParticleContainerOrientated).
//
// Ownership: a counted definition listed by the particle manager. The spawn
// definition, found by name on the first spawn or a reset, is held by one
// reference until the next reset, the runtime-data deletion or the destructor.
// Thread: main thread. Errors: nothing is reported; a name that finds no
// definition leaves the particles as quads.
#include "core/OvString.h"
#include "core/OvVector4.h"
#include "fx/OvDefBasicParticleNode.h"

class OvDefOrientatedParticleNode : public OvDefBasicParticleNode
{
    OV_DECLARE_NODE_CLASS(OvDefOrientatedParticleNode)

public:
    ~OvDefOrientatedParticleNode() override;

    // Icon, "SpawnDefUid", the start-rotation bounds with their component
    // views, "AngVelMin" and "AngVelMax".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The Basic definition's reset, then the spawn definition forgotten and
    // looked up again. Returns 1.
    int Reset(OvMessage* pMessage) override;
    // Lets the spawn definition go, then the Basic definition's deletion.
    void DeleteRuntimeData() override;
    // An Orientated instance attached to its emitter; one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    // While no spawn definition is known and "SpawnDefUid" is set, looks the
    // name up over the application's managers; a definition found is kept,
    // with whether it is a render-node definition. Anything else found (an
    // instance of that name) is not a definition and is ignored.
    void ResolveSpawnDef();
    OvDefNode* GetSpawnDef() const { return m_pSpawnDef; }
    bool SpawnDefIsRenderNode() const { return m_bSpawnDefIsRender; }

    // --- Fields, in order -------------------------------------------------------------
    OvString SpawnDefUid;
    OvVector4 m_startOriAxisAngMin;   // axis x, y, z; angle in degrees
    OvVector4 m_startOriAxisAngMax;
    OvVector4 AngVelMin;              // axis x, y, z; degrees per unit of rotation-scaled time
    OvVector4 AngVelMax;

private:
    void ForgetSpawnDef();

    OvDefNode* m_pSpawnDef = nullptr;   // counted; null until resolved
    bool m_bSpawnDefIsRender = false;
};
