#pragma once
// OvSgParticleEmitterNode ('OPEI'): a classic particle emitter in the scene.
// Each frame its Update works out how many particles are due (a constant rate
// with the fraction carried over, or bursts on a schedule), SpawnParticles hands
// each one to a listed particle type (in turn, to and fro, at random, or to
// all), and the type calls back InitParticlePosition, InitParticleMotion or
// InitOrientatedParticle to place and launch the record it took from its pool.
// The sphere, ring and extended emitters derive from it.
//
// Ownership: a counted instance listed by the particle manager. It holds one
// reference on every particle type in its list (they register themselves when
// instanced below it) and lets them go with its runtime data or when its
// subtree is taken apart (the types hold it as their saved parent); it keeps its
// particle system by a plain pointer, which the system clears when it goes.
// Thread: main thread. Errors: nothing is reported; with no system, no
// definition, particles disabled or a multiplier of 0 or less it does nothing.
#include <cstdint>

#include "core/OvSgTransformNode.h"
#include "core/OvVector3.h"

class OvDebugManager;
class OvDefParticleEmitterNode;
class OvQuaternion;
class OvSgParticleNodeBase;
class OvSgParticleSystemNode;
struct OvSgBasicParticle;
struct OvSgStaticParticle;

// The emitter's debug marker: character 240 of the overlay font.
inline constexpr const char OV_PARTICLE_EMITTER_MARKER[] = "\xF0";
// Directions shorter than this are used as they are.
inline constexpr float OV_PARTICLE_DIRECTION_EPSILON = 1.1920929e-7f;

class OvSgParticleEmitterNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgParticleEmitterNode)

public:
    // Lets the types go and leaves every system's list.
    ~OvSgParticleEmitterNode() override;

    // Icon, "SpawnRateMultiplier", "SpawnVelocityMultiplier", "InternalTimePassed".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The scene-node release, then every listed type let go and the system forgotten.
    void DeleteRuntimeData() override;
    // Taken out with its subtree (its act let go of it): every listed type let
    // go and the system forgotten first, so the types below it, which hold it
    // as their saved parent, and it do not keep each other alive. A move
    // (not recursive) keeps them.
    int RemoveFromTree(int bRecursive, int bNotify) override;
    // The transform reset, both timers 0; 0 without a definition. Otherwise a new
    // initial delay, every listed type reset in list order, spawnings, the
    // accumulator and the ping-pong direction cleared; the strategy index stays. 1.
    int Reset(OvMessage* pMessage) override;
    // While Enabled: the spawn box, the direction range, the marker and the
    // emitter velocity.
    void DebugRender() override;
    // Constant or burst spawning, then the emitter velocity (see the .cpp).
    void Update() override;
    // Enabled, ActiveRender, ActiveUpdate on, Paused off, the world matrix
    // updated, the bursts restarted with a new initial delay. Returns 1.
    int Trigger(OvMessage* pMessage) override;
    // The transform node's, then the parent (or its nearest particle-system
    // ancestor) becomes the system; the previous one stays when none is found.
    void SetParent(OvSgNode* pParent) override;
    // The half-unit cube around the emitter in world space; returns 1.
    int GetBoundingBox(OvBoundingBox& box) override;

    // --- Operations the particle types call back -----------------------------------------
    // A random point of the spawn box through the emitter matrix; alive.
    virtual void InitParticlePosition(OvSgStaticParticle* pParticle);
    // Position, launch velocity and the sub-frame advance; alive.
    virtual void InitParticleMotion(OvSgBasicParticle* pParticle);
    // Placed and launched, then (with EmitterSpace) the orientation of the
    // emitter's world matrix written to *pOrientation (when given).
    virtual void InitOrientatedParticle(OvSgBasicParticle* pParticle, OvQuaternion* pOrientation);
    // Up to uiCount spawns, each to the type the strategy picks.
    virtual void SpawnParticles(uint32_t uiCount);

    // --- Particle-type list ----------------------------------------------------------------
    // Appends a type once (growing to 4 when empty, else by half), taking a
    // reference; false when it was listed already or the list cannot grow.
    bool AddParticleType(OvSgParticleNodeBase* pType);
    bool HasParticleType(const OvSgParticleNodeBase* pType) const;
    // Every system forgets this emitter, the types forget it and are released.
    void Detach();

    // The emitter matrix: the local matrix when the system's particles live in
    // its space, else the world matrix of this frame.
    const OvMatrix44& GetEmitterMatrix();
    // True when the system's definition has SystemSpace set.
    bool InSystemSpace() const;
    // The system's time step (0 without a system).
    float GetSpawnTimeStep() const;
    // The world translation of this frame minus that of the previous frame.
    OvVector3 GetFrameMotion() const;
    const OvDefParticleEmitterNode* GetEmitterDefinition() const;

    // --- Fields, in order --------------------------------------------------------------------
    uint32_t m_uiTypeCount = 0;
    uint32_t m_uiTypeCapacity = 0;
    OvSgParticleNodeBase** m_ppTypes = nullptr;    // each counted
    OvSgParticleSystemNode* m_pSystem = nullptr;   // not counted
    float m_fAccumulator = 0.0f;                   // fraction of a particle carried over
    int32_t m_iStrategyIndex = 0;                  // next list position (Sequential, Ping-Pong)
    uint32_t m_uiPingPongBackwards = 0;            // 0 forwards, 1 backwards
    float m_fSpawnDelayTimer = 0.0f;               // "InternalTimePassed", seconds
    float m_fInitialDelayTimer = 0.0f;             // seconds
    uint32_t m_uiSpawningsDone = 0;
    float SpawnRateMultiplier = 1.0f;
    float SpawnVelocityMultiplier = 1.0f;
    OvVector3 m_EmitterVelocity;                   // units per second, from the last Update that worked it out

protected:
    // The generic Update's gate: false without a definition or system, with a
    // multiplier of 0 or less, or particles disabled.
    bool CanUpdate() const;
    // The generic Trigger's and Reset's steps, shared by the variants.
    void RestartBursts();
    int ResetEmitter(OvMessage* pMessage);
    // The unsigned particle count of a spawn value: 0 when not a number or not
    // above 0, the floor otherwise, saturated.
    static uint32_t WholeCount(double dValue);
    // Adds the fraction of n to the accumulator; one more whole particle when it
    // passes 1. n is known to be finite and not negative.
    uint32_t AccumulateCount(float fCount);
    // The motion-back spread of a new particle (one draw) when MotionBackEmmit is
    // set and the particles are not in the system's space, else 0 (no draw).
    OvVector3 MotionBackOffset();
    // The end of the sphere's and ring's launch: the sub-frame advance (one
    // draw) in emitter space, alive, then the emitter matrix and the emitter
    // velocity. Position and velocity are given in emitter space.
    void FinishShapedLaunch(OvSgBasicParticle* pParticle, OvVector3 position, OvVector3 velocity);
    // d normalised when long enough, times the speed.
    static OvVector3 LaunchVelocity(OvVector3 d, float fSpeed);
    // The emitter velocity when AddEmitterVelocity is set and the particles are
    // not in the system's space, else 0.
    OvVector3 AddedVelocity() const;
    // The debug shapes of an emitter are drawn in its world space: Begin sets
    // the primitive transform and answers the debug manager (null when none),
    // End sets it back; then the marker goes at the world position.
    OvDebugManager* BeginDebugShapes();
    void EndDebugShapes();
    void DrawMarker(uint32_t uiColour) const;
};
