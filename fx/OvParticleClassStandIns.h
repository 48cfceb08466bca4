#pragma once
// STAND-IN classes of the classic particle system whose behaviour later work
// builds: the orientated, tracer and 2D tracer types. Each has its class
// record (right parent, id, manager and factory, registered in
// fx/OvParticleClassRecords.cpp) and the least behaviour the system and the
// type bases rely on: a type definition makes its instance and attaches it to
// its emitter. Each will be replaced by its own class when its type is built.
//
// Ownership: counted nodes listed by the particle manager.
// Thread: main thread. Errors: nothing is reported.
#include <cstdint>

#include "fx/OvDefBasicParticleNode.h"
#include "fx/OvSgBasicParticleNode.h"

// --- Particle types ---------------------------------------------------------------------------

// A STAND-IN type pair: the instance class with its pool index (-1 until its
// prototype is entered, for the types that have a pool) and a definition whose
// instances attach to their emitter.
#define OV_PARTICLE_TYPE_STAND_IN(Type, DefBase, SgBase)                                                     \
    class OvSg##Type##ParticleNode : public SgBase                                                           \
    {                                                                                                        \
        OV_DECLARE_NODE_CLASS(OvSg##Type##ParticleNode)                                                      \
                                                                                                             \
    public:                                                                                                  \
        static int32_t s_iPoolIndex;                                                                         \
    };                                                                                                       \
    class OvDef##Type##ParticleNode : public DefBase                                                         \
    {                                                                                                        \
        OV_DECLARE_NODE_CLASS(OvDef##Type##ParticleNode)                                                     \
                                                                                                             \
    public:                                                                                                  \
        OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override \
        {                                                                                                    \
            return InstantiateType(new OvSg##Type##ParticleNode, uiId, pcName, pParent, bWithChildren);    \
        }                                                                                                    \
    };

// STAND-IN particle types, parents first.
OV_PARTICLE_TYPE_STAND_IN(Orientated, OvDefBasicParticleNode, OvSgBasicParticleNode)
OV_PARTICLE_TYPE_STAND_IN(Tracer, OvDefBasicParticleNode, OvSgBasicParticleNode)
OV_PARTICLE_TYPE_STAND_IN(2DTracer, OvDefTracerParticleNode, OvSgTracerParticleNode)
