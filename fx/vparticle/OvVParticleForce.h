#pragma once
// The V-particle forces: base ('OPVF'/'OPVf'), point ('OPVP'/'OPVp'),
// directional ('OPVD'/'OPVd') and funnel ('OPVC'/'OPVc') definition and
// instance pairs. An instance joins the force list of the nearest V-particle
// system at or above its parent; once a frame the system hands it every pool's
// streams, and Apply writes each particle's new velocity (old velocity plus the
// push, scaled by the falloff) into the output stream, all particles in one
// call. The instance's Update lets strength and range wander at random.
//
// Ownership: counted nodes listed by the V-particle manager; the system is a
// plain pointer, left when the runtime data go or the node is destroyed and
// cleared by the system when it goes.
// Thread: main thread. Errors: none; a force under no system acts on nothing.
#include <cstdint>
#include <vector>

#include "core/OvDefTransformNode.h"
#include "core/OvSgTransformNode.h"
#include "core/OvVector4.h"
#include "fx/vparticle/OvVParticlePoolBase.h"

class OvSgVParticleSystemNode;

inline constexpr const char* OV_VPARTICLE_FORCE_ICON = "Icons/OvParticleForceNode.bmp";

class OvDefVParticleForceBase : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefVParticleForceBase)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;

    // --- Fields, in the stored order -----------------------------------------------------
    float Force = 1.0f;
    uint32_t m_uiSpare0 = 1;
    uint32_t FalloffPower = 1;   // 0: none; 1: linear; more: the linear factor to this power
    float FalloffDistance = 1.0f;
    uint32_t InverseFalloff = 0;   // stored, not used by the V-particle forces
    uint32_t Randomise = 0;
    float RandomiseForceMin = 0.0f;
    float RandomiseForceMax = 0.0f;
    float RandomiseForceMultipler = 1.0f;
    float RandomiseFalloffMin = 0.0f;
    float RandomiseFalloffMax = 0.0f;
    float RandomiseFalloffMultipler = 1.0f;
    uint32_t m_uiSpare1 = 0;
    OvVector4 WorldSpaceForceMultipler{1.0f, 1.0f, 1.0f, 0.0f};   // stored, not used
    uint32_t IgnoreResting = 0;                                    // stored, not used
    float TwistMul = 0.0f;   // declared by the funnel only

protected:
    // Instantiate, InitInstance and one reference.
    OvSgNode* InstantiateForce(OvSgTransformNode* pInstance, uint32_t uiId, const char* pcName, OvSgNode* pParent,
                               int bWithChildren);
};

class OvSgVParticleForceBase : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgVParticleForceBase)

public:
    ~OvSgVParticleForceBase() override;

    // "GlobalAffectorGroupIdOverride", "ForceMultiplier", "FalloffDistanceMultiplier".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Leaves the system, then the transform node's.
    void DeleteRuntimeData() override;
    // The range as three axis circles and the strength as a yellow line.
    void DebugRender() override;
    // The random walk of the strength and range offsets (the clock's pause does
    // not stop it).
    void Update() override;
    // Leaves the old system and joins the nearest one at or above the new
    // parent, even when the parent is the same.
    void SetParent(OvSgNode* pParent) override;

    // Writes O[i] = V[i] + the push for all n particles; the base writes nothing.
    // Nothing either unless the force is Enabled and ActiveUpdate, dt is above 0
    // and n is not 0.
    virtual void Apply(OvVParticleRow* pPositions, OvVParticleRow* pVelocities, OvVParticleRow* pOut,
                       OvVParticleRow* pScratch, uint32_t uiCount, float fTimeStep)
    {
    }

    const OvDefVParticleForceBase* GetForceDef() const;
    // (Force + offset) x ForceMultiplier.
    float Strength() const;
    // (FalloffDistance + offset) x FalloffDistanceMultiplier.
    float Range() const;

    // --- Fields, in order -------------------------------------------------------------------
    OvSgVParticleSystemNode* m_pSystem = nullptr;   // not counted
    float ForceMultiplier = 1.0f;
    float FalloffDistanceMultiplier = 1.0f;
    float m_fStrengthOffset = 0.0f;
    float m_fRangeOffset = 0.0f;
    uint32_t GlobalAffectorGroupIdOverride = 0xFFFFFFFFu;   // stored, not used

protected:
    // Whether Apply acts at all.
    bool Acts(uint32_t uiCount, float fTimeStep) const;
    // The common passes: S[i] = (D_i / L_i, L_i) from the centre C, then the
    // falloff f_i into the kept scratch (threshold: the smallest range that
    // still counts). Answers the falloff array.
    const float* Falloff(const OvVParticleRow* pPositions, OvVParticleRow* pScratch, uint32_t uiCount,
                         const OvVector4& C, float fThreshold);

    std::vector<float> m_Falloff;   // kept between calls: no per-call stack array
};

class OvSgVParticleForcePointNode : public OvSgVParticleForceBase
{
    OV_DECLARE_NODE_CLASS(OvSgVParticleForcePointNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Away from the centre (towards it for a negative strength).
    void Apply(OvVParticleRow* pPositions, OvVParticleRow* pVelocities, OvVParticleRow* pOut,
               OvVParticleRow* pScratch, uint32_t uiCount, float fTimeStep) override;
};

class OvSgVParticleForceDirNode : public OvSgVParticleForceBase
{
    OV_DECLARE_NODE_CLASS(OvSgVParticleForceDirNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Along the world matrix's Z row, scale included.
    void Apply(OvVParticleRow* pPositions, OvVParticleRow* pVelocities, OvVParticleRow* pOut,
               OvVParticleRow* pScratch, uint32_t uiCount, float fTimeStep) override;
};

class OvSgVParticleForceFunnelNode : public OvSgVParticleForceBase
{
    OV_DECLARE_NODE_CLASS(OvSgVParticleForceFunnelNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Up inside "RadA", in towards the vertical axis beyond "RadB" (swapped by
    // "Inv"), with a swirl round the axis by "TwistMul".
    void Apply(OvVParticleRow* pPositions, OvVParticleRow* pVelocities, OvVParticleRow* pOut,
               OvVParticleRow* pScratch, uint32_t uiCount, float fTimeStep) override;
};

class OvDefVParticleForcePointNode : public OvDefVParticleForceBase
{
    OV_DECLARE_NODE_CLASS(OvDefVParticleForcePointNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvDefVParticleForceDirNode : public OvDefVParticleForceBase
{
    OV_DECLARE_NODE_CLASS(OvDefVParticleForceDirNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvDefVParticleForceFunnelNode : public OvDefVParticleForceBase
{
    OV_DECLARE_NODE_CLASS(OvDefVParticleForceFunnelNode)

public:
    // "RadA", "RadB", "VertMul", "TwistMul", "Inv".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    float RadA = 1.0f;
    float RadB = 2.0f;
    float VertMul = 1.0f;
    uint32_t Inv = 0;
};
