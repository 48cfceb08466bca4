#pragma once
// OvDefParticleNodeBase ('OPPD'): the definition base of every classic particle
// type (Static, Basic and the types derived from Basic). It holds what all types
// share: the life and dying-time ranges, the alpha and scale strategies of both
// phases, the billboard lock mode, the UV rectangle and drawn state of a new
// particle, and the live-particle limit. AttachToEmitter is the instancing step
// every type's CreateInstance ends with: it registers the new instance with the
// nearest emitter above it.
//
// Ownership: a counted definition listed by the particle manager.
// Thread: main thread. Errors: nothing is reported; an instance with no emitter
// above it stays unattached and never spawns.
#include <cstdint>

#include "render/OvDefRenderNode.h"

class OvAttribute;
class OvSgParticleNodeBase;
struct OV_RTTI;

inline constexpr const char* OV_PARTICLE_NODE_ICON = "Icons/OvParticleNode.bmp";

// The opening of a particle type's DeclareAttributes: for the class's own
// record (pActual, the node's record, is the class's) both icon fields get the
// particle icon. True when the class's attributes are then to be declared (its
// own record, and a root to declare into).
bool OvDeclareParticleClass(OV_RTTI& rClass, const OV_RTTI* pActual, const OvAttribute* pRoot);

// Alpha and scale strategies over a phase (values above 4 act as 0).
enum : uint32_t
{
    OV_PARTICLE_STRATEGY_CONSTANT = 0,
    OV_PARTICLE_STRATEGY_FADE_OUT = 1,
    OV_PARTICLE_STRATEGY_FADE_IN_OUT = 2,
    OV_PARTICLE_STRATEGY_FADE_IN = 3,
    OV_PARTICLE_STRATEGY_FADE_OUT_IN = 4,
};
inline constexpr const char* OV_PARTICLE_STRATEGY_TEXTS[] = {
    "Constant", "Fade Out (1-0)", "Fade In & Out (0-1-0)", "Fade In (0-1)", "Fade Out & In (1-0-1)"};
inline constexpr const char* OV_PARTICLE_LOCK_AXIS_TEXTS[] = {
    "None: Face Camera", "Lock Xvec in World X", "Lock Yvec in World Y", "Face World X",
    "Face World Y",      "Face World Z",         "Motion Blur Approx"};

class OvDefParticleNodeBase : public OvDefRenderNode
{
    OV_DECLARE_NODE_CLASS(OvDefParticleNodeBase)

public:
    // Icon and the attributes, with the strategy and lock texts.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;

    // Registers the new instance with its parent when that is an emitter, else
    // with the nearest emitter above the parent; once per emitter. The emitter
    // takes one reference and the instance keeps the emitter (no reference).
    void AttachToEmitter(OvSgParticleNodeBase* pInstance);
    // The shared CreateInstance of the particle types: instantiation, the
    // transform copy, AttachToEmitter; one reference for the caller.
    OvSgNode* InstantiateType(OvSgParticleNodeBase* pInstance, uint32_t uiId, const char* pcName, OvSgNode* pParent,
                              int bWithChildren);

    // --- Fields, in order ------------------------------------------------------------
    float MinLife = 1.0f;    // seconds
    float MaxLife = 1.0f;
    float MinDeath = 0.0f;
    float MaxDeath = 0.0f;
    float m_afUV[4] = {0.0f, 0.0f, 1.0f, 1.0f};   // ua, va, ub, vb of a new particle; not an attribute
    int32_t MaxInstancesDefault = -1;              // -1: no limit
    uint32_t AlphaStrategy = OV_PARTICLE_STRATEGY_CONSTANT;
    uint32_t ScaleStrategy = OV_PARTICLE_STRATEGY_CONSTANT;
    uint32_t DeathAlphaStrategy = OV_PARTICLE_STRATEGY_CONSTANT;
    uint32_t DeathScaleStrategy = OV_PARTICLE_STRATEGY_CONSTANT;
    uint32_t RenderLockAxis = 0;
    uint32_t SpawnDrawState = 1;
};
