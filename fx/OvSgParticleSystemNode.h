#pragma once
// OvSgParticleSystemNode ('OPSI'): a classic particle system instance. It owns one
// pool per particle type; emitters below it join its emitter list, and forces,
// collision shapes and anti-collision spheres below it its local affector lists.
// Its Update runs after its children's (the emitters spawn first) and advances
// every pool; its Render culls the whole system by its particle bounds and has
// every pool write its geometry. It gives emitters and pools their time step,
// which Advance replaces by a fixed step to run the system ahead.
//
// Ownership: the pools are owned (deleted with the runtime data); the emitter and
// affector lists hold plain pointers. Each listed node keeps a plain pointer back
// to the system; the system clears those links when its runtime data go, and a
// listed node takes itself out of the lists when it goes first.
// Thread: main thread. Errors: nothing is reported.
#include <cstdint>

#include "core/OvPtrArray.h"
#include "core/OvSgTransformNode.h"

class OvBoundingBox;
class OvParticleContainerBase;
class OvSgParticleEmitterNode;

// The fixed step of a new system, in seconds, and the most steps one Advance runs.
inline constexpr float OV_PARTICLE_FIXED_STEP = 0.1f;
inline constexpr uint32_t OV_PARTICLE_MAX_ADVANCE_STEPS = 10000;
// A tenth of the largest float: the starting corners of ComputeBounds.
inline constexpr float OV_PARTICLE_BOUNDS_LIMIT = 3.4028235e37f;
inline constexpr uint32_t OV_PARTICLE_SYSTEM_MARKER_COLOUR = 0xFFFFFFFFu;
inline constexpr char OV_PARTICLE_SYSTEM_MARKER = char(0xEF);

class OvSgParticleSystemNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgParticleSystemNode)

public:
    OvSgParticleSystemNode();
    // Deletes the bounds, detaches and frees the lists.
    ~OvSgParticleSystemNode() override;

    // Icon, "CallBaseOnStopTrigger", "CullRender", "CullUpdate".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Every pool cleared and deleted, the lists freed (their members forget the
    // system), the bounds deleted; then the transform node's.
    void DeleteRuntimeData() override;
    // The transform reset; running time and stepping 0; every pool emptied; every
    // emitter reset. The local affectors stay. Returns 1.
    int Reset(OvMessage* pMessage) override;
    // While Enabled: every pool's DebugDraw, the 0xEF marker at the world position
    // and the bounds as a white box.
    void DebugRender() override;
    // Cull and submit (see the .cpp).
    void Render() override;
    // Nothing while particles are disabled; else ActiveUpdate on every emitter,
    // every pool's UpdateAll, the running time advanced, and the bounds refreshed
    // while CullRender is set.
    void Update() override;
    // Sets Enabled, ActiveRender, ActiveUpdate, clears Paused, triggers every emitter.
    int Trigger(OvMessage* pMessage) override;
    // Stops the emitters; with CallBaseOnStopTrigger also clears the system's
    // Enabled, ActiveRender and ActiveUpdate. Returns 1.
    int StopTrigger(OvMessage* pMessage) override;
    // The local box widened to the cube (-1..1), taken into world space.
    int GetBoundingBox(OvBoundingBox& box) override;

    // --- Operations added -----------------------------------------------------------
    void StopEmitters();
    // The fixed step while stepping, else the node's own time step.
    float GetTimeStep() const;
    // Runs whole fixed steps (emitters, then the system) for fTime seconds. A step
    // of 0 or less, or not a number, does nothing; at most 10,000 steps are run.
    void Advance(float fTime, float fStep);
    // The largest MaxLife + MaxDeath over the types registered with the emitters.
    float GetMaxParticleLifetime() const;
    // The world box of every live record; returns 1.
    int ComputeBounds();

    // Every record of the owner leaves the pools of every live system, firing
    // nothing: the owner's instance is being destroyed or loses its runtime data.
    static void ForgetParticleOwner(const OvSgNode* pOwner);
    // Every live system takes the emitter out of its list (the emitter is going).
    static void ForgetEmitter(const OvSgParticleEmitterNode* pEmitter);

    // Emitter and local-affector lists (plain pointers; nothing when absent or
    // already listed).
    void AddEmitter(OvSgParticleEmitterNode* pEmitter);
    void RemoveEmitter(const OvSgParticleEmitterNode* pEmitter);
    OvParticleContainerBase* GetPool(uint32_t uiIndex) const
    {
        return static_cast<OvParticleContainerBase*>(m_Pools.Get(uiIndex));
    }
    OvSgParticleEmitterNode* GetEmitter(uint32_t uiIndex) const
    {
        return static_cast<OvSgParticleEmitterNode*>(m_Emitters.Get(uiIndex));
    }
    const OvBoundingBox* GetParticleBounds() const { return m_pBounds; }

    // --- Fields, in order --------------------------------------------------------------
    OvPtrArray m_Pools;             // OvParticleContainerBase*, owned
    OvPtrArray m_LocalCollisions;   // OvSgParticleCollBase*, not counted
    OvPtrArray m_LocalForces;       // OvSgParticleForceBase*, not counted
    OvPtrArray m_LocalAntiCollisions;   // OvSgParticleAntiCollisionBase*, not counted
    OvPtrArray m_Emitters;          // OvSgParticleEmitterNode*, creation order, not counted
    float m_fRunningTime = 0.0f;    // seconds since the last reset
    int32_t m_bStepping = 0;        // set while Advance runs
    uint32_t CallBaseOnStopTrigger = 1;
    float m_fFixedStep = OV_PARTICLE_FIXED_STEP;   // seconds
    OvBoundingBox* m_pBounds = nullptr;            // owned; null until ComputeBounds
    uint32_t CullUpdate = 0;        // saved; nothing reads it
    uint32_t CullRender = 0;

private:
    void FreeLists();
    void SetEmitterFlag(uint32_t uiFlag, bool bOn);
};
