#pragma once
// STAND-IN classes of the classic particle system whose behaviour later work
// builds: the particle types past Static and Basic, the emitters, rain and
// ripples. Each has its class record (right parent, id, manager and factory,
// registered in fx/OvParticleClassRecords.cpp) and the least behaviour the system and the type
// bases rely on: a type definition makes its instance and attaches it to its
// emitter; an emitter joins its system and keeps the types registered with it.
// Each will be replaced by its own class when its type, emitter or effect is built.
//
// Ownership: counted nodes listed by the particle manager. An emitter holds a
// reference on every type in its list and lets them go with its runtime data;
// it keeps its system by a plain pointer, which the system clears when it goes.
// Thread: main thread. Errors: nothing is reported.
#include <cstdint>

#include "core/OvDefTransformNode.h"
#include "core/OvSgTransformNode.h"
#include "core/OvVector3.h"
#include "fx/OvDefBasicParticleNode.h"
#include "fx/OvSgBasicParticleNode.h"

class OvSgParticleSystemNode;
struct OvSgBasicParticle;
struct OvSgStaticParticle;

// --- Emitters -------------------------------------------------------------------------------

// STAND-IN classic emitter instance, until the emitter is built.
class OvSgParticleEmitterNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgParticleEmitterNode)

public:
    // Leaves its system's list and lets its types go.
    ~OvSgParticleEmitterNode() override;
    // The same, then the transform node's.
    void DeleteRuntimeData() override;
    // STAND-IN spawning, until the emitters are built: while Enabled and in a
    // system, every listed type spawns m_uiStandInSpawnCount particles a frame.
    void Update() override;

    // STAND-IN placement: alive, at the emitter's world position (its local
    // position when the system's particles live in the system's space).
    virtual void InitParticlePosition(OvSgStaticParticle* pParticle);
    // STAND-IN launch: placed as above, with m_StandInVelocity.
    virtual void InitParticleMotion(OvSgBasicParticle* pParticle);

    // Appends a type once (growing to 4 when empty, else by half), taking a
    // reference; false when it was listed already or the list cannot grow.
    bool AddParticleType(OvSgParticleNodeBase* pType);
    bool HasParticleType(const OvSgParticleNodeBase* pType) const;
    // The system forgets this emitter, the types forget it and are released.
    void Detach();

    OvSgParticleSystemNode* m_pSystem = nullptr;   // not counted
    uint32_t m_uiTypeCount = 0;
    uint32_t m_uiTypeCapacity = 0;
    OvSgParticleNodeBase** m_ppTypes = nullptr;    // each counted
    uint32_t m_uiStandInSpawnCount = 1;            // particles per type and frame
    OvVector3 m_StandInVelocity;                   // units per second
};

// STAND-IN emitter definition: its instance joins the nearest system above it.
class OvDefParticleEmitterNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefParticleEmitterNode)

public:
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

protected:
    OvSgNode* InstantiateEmitter(OvSgParticleEmitterNode* pEmitter, uint32_t uiId, const char* pcName,
                                 OvSgNode* pParent, int bWithChildren);
};

#define OV_PARTICLE_EMITTER_STAND_IN(Kind)                                                                   \
    class OvSgParticleEmitter##Kind##Node : public OvSgParticleEmitterNode                                   \
    {                                                                                                        \
        OV_DECLARE_NODE_CLASS(OvSgParticleEmitter##Kind##Node)                                               \
    };                                                                                                       \
    class OvDefParticleEmitter##Kind##Node : public OvDefParticleEmitterNode                                 \
    {                                                                                                        \
        OV_DECLARE_NODE_CLASS(OvDefParticleEmitter##Kind##Node)                                              \
                                                                                                             \
    public:                                                                                                  \
        OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override \
        {                                                                                                    \
            return InstantiateEmitter(new OvSgParticleEmitter##Kind##Node, uiId, pcName, pParent, bWithChildren); \
        }                                                                                                    \
    };

// STAND-IN ring, extended and sphere emitters.
OV_PARTICLE_EMITTER_STAND_IN(Ring)
OV_PARTICLE_EMITTER_STAND_IN(Extended)
OV_PARTICLE_EMITTER_STAND_IN(Sphere)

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
OV_PARTICLE_TYPE_STAND_IN(2D, OvDefBasicParticleNode, OvSgBasicParticleNode)
OV_PARTICLE_TYPE_STAND_IN(BasicSingleMat, OvDefBasicParticleNode, OvSgBasicParticleNode)
OV_PARTICLE_TYPE_STAND_IN(DeathTrigger, OvDefBasicParticleNode, OvSgBasicParticleNode)
OV_PARTICLE_TYPE_STAND_IN(Lit, OvDefBasicParticleNode, OvSgBasicParticleNode)
OV_PARTICLE_TYPE_STAND_IN(Orientated, OvDefBasicParticleNode, OvSgBasicParticleNode)
OV_PARTICLE_TYPE_STAND_IN(Refraction, OvDefBasicParticleNode, OvSgBasicParticleNode)
OV_PARTICLE_TYPE_STAND_IN(Tracer, OvDefBasicParticleNode, OvSgBasicParticleNode)
OV_PARTICLE_TYPE_STAND_IN(2DTracer, OvDefTracerParticleNode, OvSgTracerParticleNode)

// --- Rain and ripples -------------------------------------------------------------------------

// A STAND-IN transform pair whose definition makes a plain instance of its class.
#define OV_PARTICLE_EFFECT_STAND_IN(Name)                                                                    \
    class OvSg##Name : public OvSgTransformNode                                                              \
    {                                                                                                        \
        OV_DECLARE_NODE_CLASS(OvSg##Name)                                                                    \
    };                                                                                                       \
    class OvDef##Name : public OvDefTransformNode                                                            \
    {                                                                                                        \
        OV_DECLARE_NODE_CLASS(OvDef##Name)                                                                   \
                                                                                                             \
    public:                                                                                                  \
        OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override \
        {                                                                                                    \
            auto* pInstance = new OvSg##Name;                                                                \
            Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);                                 \
            InitInstance(pInstance, m_iAnimatorControlChannelIndex);                                         \
            pInstance->AddRef();                                                                             \
            return pInstance;                                                                                \
        }                                                                                                    \
    };

// STAND-IN rain and ripples.
OV_PARTICLE_EFFECT_STAND_IN(Rain)
OV_PARTICLE_EFFECT_STAND_IN(Ripples)
