#pragma once
// OvDefParticleEmitterNode ('OPED'): the definition of a classic particle
// emitter, the transform node placed below a particle system that decides when
// particles are born, how many, which of its particle types gets each one and
// where and how fast it starts. It holds the spawn timing (constant rate or
// bursts), the type choice, the spawn box, the launch direction and speed
// ranges and the emitter-velocity switch. The sphere, ring and extended
// emitter definitions derive from it.
//
// Ownership: a counted definition listed by the particle manager.
// Thread: main thread. Errors: nothing is reported; an instance made with no
// particle system above it exists but never spawns.
#include <cstdint>

#include "core/OvDefTransformNode.h"
#include "core/OvVector3.h"

class OvSgParticleEmitterNode;

inline constexpr const char* OV_PARTICLE_EMITTER_ICON = "Icons/OvParticleEmitterNode.bmp";

// "SpawnStrategy": which listed particle type gets each new particle.
enum : uint32_t
{
    OV_SPAWN_SEQUENTIAL = 0,
    OV_SPAWN_PING_PONG = 1,
    OV_SPAWN_RANDOM = 2,
    OV_SPAWN_ALL = 3,
};
inline constexpr const char* OV_SPAWN_STRATEGY_TEXTS[] = {"Sequential", "Ping-Pong", "Random", "All"};

// The opening of an emitter class's DeclareAttributes: for the class's own
// record (pActual, the node's record) both icon fields get the emitter icon.
// True when the class's attributes are then to be declared (its own record, and
// a root to declare into).
bool OvDeclareEmitterClass(OV_RTTI& rClass, const OV_RTTI* pActual, const OvAttribute* pRoot);

class OvDefParticleEmitterNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefParticleEmitterNode)

public:
    // Icon, the eighteen attributes and the ten "Add ... Particle Def" entries.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A generic emitter joining the nearest system's emitter list; one reference
    // for the caller, with or without a system.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    // --- Fields, in order -------------------------------------------------------------
    uint32_t EmitterSpace = 1;          // 1: the full emitter matrix; 0: its translation only
    OvVector3 DirMin;                   // launch direction box
    OvVector3 DirMax;
    float VelMin = 0.0f;                // launch speed, units per second
    float VelMax = 0.0f;
    OvVector3 PosMin;                   // spawn box, emitter space
    OvVector3 PosMax;
    float SpawnRatePps = 1.0f;          // per second (constant) or per burst
    uint32_t SpawnStrategy = OV_SPAWN_SEQUENTIAL;
    int32_t NumSpawnings = -1;          // bursts; compared unsigned, so -1 never runs out
    float SpawnDelay = 1.0f;            // seconds between bursts
    float SpawnDelayRandom = 0.0f;      // up to this many seconds more, at random
    float InitialSpawnDelay = 0.0f;     // seconds after a trigger or reset
    float InitialSpawnDelayRandom = 0.0f;
    uint32_t ConstantSpawn = 1;         // 1: constant rate; 0: bursts
    uint32_t MotionBackEmmit = 1;       // spread new particles along last frame's path
    uint32_t AddEmitterVelocity = 0;
    float AddVelocityMult = 1.0f;

protected:
    // The instancing every emitter definition shares: the instance made and
    // attached, then entered in the nearest system's emitter list. Answers the
    // instance with one reference, or null (no reference taken) when
    // bNullWithoutSystem is set and no system lies above it.
    OvSgNode* InstantiateEmitter(OvSgParticleEmitterNode* pEmitter, uint32_t uiId, const char* pcName,
                                 OvSgNode* pParent, int bWithChildren, bool bNullWithoutSystem = false);
};
