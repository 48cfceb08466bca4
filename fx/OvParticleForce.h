#pragma once
// The forces of the classic particles: transform nodes that add a velocity
// change to every particle they apply to. The base holds the shared strength
// rule, the random walk of strength and range, registration and debug drawing;
// the six kinds differ only in the direction of the push (point, directional,
// twist, cone, bidirectional, funnel). An instance below a particle system is
// local to that system; otherwise it is global and pushes the particle types of
// its affector group.
//
// Ownership: counted nodes listed by the particle manager. The manager's and the
// system's force lists hold plain pointers; an instance takes itself out of the
// list that holds it when its runtime data go and when it is destroyed.
// Thread: main thread. Errors: nothing is reported; degenerate geometry pushes
// nothing.
#include <cstdint>

#include "core/OvDefTransformNode.h"
#include "core/OvSgTransformNode.h"
#include "core/OvMatrix44.h"
#include "core/OvVector3.h"

class OvSgParticleSystemNode;
struct OvSgBasicParticle;

// Values of FalloffType.
enum : uint32_t
{
    OV_FORCE_FALLOFF_INFINITE = 0,
    OV_FORCE_FALLOFF_POINT = 1,
    OV_FORCE_FALLOFF_GRAVITY = 2,
};

class OvDefParticleForceBase : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefParticleForceBase)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A plain force instance that pushes nothing, registered like the kinds'.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
    // No force definition has a node to offer here.
    virtual OvNodeBase* GetExtraNode() { return nullptr; }

    float Force = 1.0f;
    uint32_t FalloffType = OV_FORCE_FALLOFF_POINT;
    uint32_t FalloffPower = 1;
    float FalloffDistance = 1.0f;
    uint32_t InverseFalloff = 0;
    uint32_t Randomise = 0;
    float RandomiseForceMin = 0.0f;
    float RandomiseForceMax = 0.0f;
    float RandomiseForceMultipler = 1.0f;
    float RandomiseFalloffMin = 0.0f;
    float RandomiseFalloffMax = 0.0f;
    float RandomiseFalloffMultipler = 1.0f;
    uint32_t GlobalAffectorGroupId = 0;   // read as signed
    float WorldSpaceForceMultipler[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    uint32_t IgnoreResting = 0;

protected:
    // Makes the instance and enters it in its system's local list or, without a
    // system, in the global list (unless bNameTaken).
    OvSgNode* InstantiateForce(class OvSgParticleForceBase* pInstance, uint32_t uiId, const char* pcName,
                               OvSgNode* pParent, int bWithChildren, bool bNameTaken);
};

class OvSgParticleForceBase : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgParticleForceBase)

public:
    ~OvSgParticleForceBase() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    void DeleteRuntimeData() override;
    void DebugRender() override;
    // Advances the random offsets, once per scene update.
    void Update() override;
    // Pushes one particle; the base pushes nothing.
    virtual void Apply(OvSgBasicParticle* pParticle) {}

    // The force's group: the override when not negative, else the definition's.
    int32_t GetGroupId() const;
    // The signed strength at the particle for world matrix W.
    float ForceFalloff(const OvSgBasicParticle* pParticle, const OvMatrix44& W) const;
    const OvDefParticleForceBase* GetForceDef() const;

    OvSgParticleSystemNode* m_pSystem = nullptr;   // not counted; null when global
    bool m_bMadeLocal = false;   // made under a system: never in the global list
    float ForceMultiplier = 1.0f;
    float FalloffDistanceMultiplier = 1.0f;
    float m_fForceOffset = 0.0f;     // random walk added to Force
    float m_fFalloffOffset = 0.0f;   // random walk added to FalloffDistance
    uint32_t GlobalAffectorGroupIdOverride = 0xFFFFFFFFu;   // read as signed; negative: none

protected:
    // The shared frame: the early exits, then velocity += D x multiplier x S x dt.
    // Answers the definition when the particle is to be pushed.
    const OvDefParticleForceBase* Acts(const OvSgBasicParticle* pParticle) const;
    void Push(OvSgBasicParticle* pParticle, const OvDefParticleForceBase& rDef, const OvVector3& D,
              const OvMatrix44& W) const;
    float TimeStep() const;
};

// The kinds. Each definition makes its own instance.
#define OV_PARTICLE_FORCE_KIND(Kind, InstanceExtra, ...)                                                                  \
    class OvDefParticleForce##Kind##Node : public OvDefParticleForceBase                                   \
    {                                                                                                      \
        OV_DECLARE_NODE_CLASS(OvDefParticleForce##Kind##Node)                                              \
                                                                                                           \
    public:                                                                                                \
        void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;                                \
        OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override; \
        __VA_ARGS__                                                                                        \
    };                                                                                                     \
    class OvSgParticleForce##Kind##Node : public OvSgParticleForceBase                                     \
    {                                                                                                      \
        OV_DECLARE_NODE_CLASS(OvSgParticleForce##Kind##Node)                                               \
                                                                                                           \
    public:                                                                                                \
        void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;                                \
        void Apply(OvSgBasicParticle* pParticle) override;                                                 \
        InstanceExtra                                                                                      \
    };

#define OV_FORCE_NO_EXTRA
#define OV_FORCE_OWN_DEBUG_RENDER void DebugRender() override;
OV_PARTICLE_FORCE_KIND(Point, OV_FORCE_NO_EXTRA)
OV_PARTICLE_FORCE_KIND(Directional, OV_FORCE_NO_EXTRA)
OV_PARTICLE_FORCE_KIND(Twist, OV_FORCE_NO_EXTRA)
OV_PARTICLE_FORCE_KIND(Cone, OV_FORCE_OWN_DEBUG_RENDER, float ConeAngle = 45.0f; float FalloffAngle = 10.0f;)
OV_PARTICLE_FORCE_KIND(Bidirectional, OV_FORCE_NO_EXTRA, uint32_t DirectionalFalloff = 0;)
OV_PARTICLE_FORCE_KIND(Funnel, OV_FORCE_NO_EXTRA, float InnerRadius = 1.0f; float OuterRadius = 3.0f; float DragMultiplier = 1.0f;
                       float PushMultiplier = 1.0f;)
#undef OV_PARTICLE_FORCE_KIND
#undef OV_FORCE_NO_EXTRA
#undef OV_FORCE_OWN_DEBUG_RENDER
