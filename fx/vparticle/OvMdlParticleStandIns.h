#pragma once
// STAND-IN classes of the particle systems imported from a modelling package,
// until they are built: the manager ('OVPM', the singleton of their thirteen
// records), the four chunk headers and the definition and instance pairs of
// system, emitter, particle shape and field. Each is registered with its right
// parent, id, manager and factory; a definition makes a plain instance of its
// class. Nothing else is done.
//
// Ownership: the manager's record owns it; the nodes are counted and listed by
// it. Thread: main thread. Errors: nothing is reported.
#include "core/OvChunkHeaderBase.h"
#include "core/OvDefTransformNode.h"
#include "core/OvManagerBase.h"
#include "core/OvSgTransformNode.h"

// STAND-IN imported-particle manager.
class OvMdlParticleManager : public OvManagerBase
{
public:
    static OV_RTTI s_Rtti;
    // The manager slot of every imported-particle record.
    static OvNodeBase* s_pInstance;
    static OvMdlParticleManager* Get() { return static_cast<OvMdlParticleManager*>(s_pInstance); }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvMdlParticleManager* CreateNew() override { return new OvMdlParticleManager; }
};

#define OV_MDL_PARTICLE_STAND_IN(Header, Name)                                                               \
    class Header : public OvChunkHeaderBase                                                                  \
    {                                                                                                        \
        OV_DECLARE_NODE_CLASS(Header)                                                                        \
    };                                                                                                       \
    class OvSg##Name : public OvSgTransformNode                                                              \
    {                                                                                                        \
        OV_DECLARE_NODE_CLASS(OvSg##Name)                                                                    \
    };                                                                                                       \
    class OvDef##Name : public OvDefTransformNode                                                            \
    {                                                                                                        \
        OV_DECLARE_NODE_CLASS(OvDef##Name)                                                                   \
                                                                                                             \
    public:                                                                                                  \
        OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override; \
    };

// STAND-IN imported system, emitter, particle shape and field.
OV_MDL_PARTICLE_STAND_IN(OvDefMdlParticleSystemNodeHeader, MdlParticleSystemNode)
OV_MDL_PARTICLE_STAND_IN(OvDefMdlEmitterHeader, MdlEmitterNode)
OV_MDL_PARTICLE_STAND_IN(OvDefMdlParticleHeader, MdlParticleNode)
OV_MDL_PARTICLE_STAND_IN(OvDefMdlParticleFieldHeader, MdlParticleFieldNode)
