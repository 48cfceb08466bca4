#pragma once
// OvSgMdlEmitterNode ('MEMS'): the emitter of an imported particle system. It
// supplies its particle shapes with the emission rate: the definition's "rate",
// or the rate its keyed "rate" channel gives over time (repeating with
// "LoopBlindDataAnims"). StopTrigger stops emission; the emitter then switches
// itself off once no particle shape among its children has living particles.
// Where particles are born and how fast they fly the shapes read from the
// definition and this node's world matrix.
//
// Ownership: counted like every instance; the rate channel points at the copy
// its definition holds (the definition is counted by the instance). The system
// pointer is plain and cut by the system (OvSgMdlParticleSystemNode).
// Thread: main thread only. Errors: nothing is reported.
#include <cstdint>

#include "core/OvSgTransformNode.h"

class OvSgMdlParticleSystemNode;
struct OvMdlRateChannel;

class OvSgMdlEmitterNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgMdlEmitterNode)

public:
    ~OvSgMdlEmitterNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Init: 0 without a definition; else the definition's rate, the rate
    // channel, the transform node's runtime data and registration. 1.
    int CreateRuntimeData() override;
    // Leaves the system, then the transform node's.
    void DeleteRuntimeData() override;
    // 0 without a definition; else emission back on at the definition's rate,
    // the channel back at its start, then the transform node's Reset.
    int Reset(OvMessage* pMessage) override;
    // Reset, then Enabled, ActiveRender and ActiveUpdate on, Paused off. 1.
    int Trigger(OvMessage* pMessage) override;
    // Stops emission and asks the update to switch the emitter off. 1.
    int StopTrigger(OvMessage* pMessage) override;
    // Samples the rate channel; after StopTrigger switches off once no child
    // shape has living particles. Nothing while the clock is frozen.
    void Update() override;
    void Render() override {}
    void DebugRender() override {}

    // Makes this emitter the source of every shape of its system whose
    // definition its definition names (a later emitter overwrites).
    void LinkParticleShapes();

    // --- Fields, in the engine's order ----------------------------------------------
    uint8_t m_bInitialised = 0;          // the shapes draw nothing before Init
    uint8_t m_bStopped = 0;              // the shapes emit nothing while set
    float m_fCurrentRate = 0.0f;         // particles per second
    float m_fChannelTime = 0.0f;         // seconds into the channel, never below 0
    float m_fLastSampledRate = 0.0f;
    uint32_t m_uiKeyIndex = 0;           // segment found last (a search hint)
    const OvMdlRateChannel* m_pRateChannel = nullptr;   // the definition's copy, or null
    uint32_t m_uiLoop = 1;
    uint32_t m_uiDisablePending = 0;
    OvSgMdlParticleSystemNode* m_pSystem = nullptr;     // plain; null until registered
    // Set once a key was sampled from an animated f32 channel: only then does
    // the sampled value replace the current rate.
    bool m_bSampled = false;
};
