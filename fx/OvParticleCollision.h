#pragma once
// The collision shapes of the classic particles: transform nodes that test each
// particle's path of this update against a shape (plane, plane quad, disk,
// cylinder, sphere) and, on a crossing, kill, bounce, start the death of, stop,
// hide or show the particle; a particle found behind the surface is brought to
// rest. An instance below a particle system acts on that system's particles
// only; otherwise it is global. The world-physics kind has no shape and never
// handles a particle.
//
// Ownership: counted nodes listed by the particle manager. The instance owns its
// shape, which borrows the instance's world matrix. The manager's and the
// system's collision lists hold plain pointers; an instance takes itself out of
// the list that holds it when its runtime data go and when it is destroyed.
// Thread: main thread. Errors: nothing is reported.
#include <cstdint>

#include "core/OvDefTransformNode.h"
#include "core/OvSgTransformNode.h"

class OvShapeBase;
class OvSgParticleSystemNode;
struct OvSgBasicParticle;

// Values of Type.
enum : uint32_t
{
    OV_COLL_KILL = 0,
    OV_COLL_BOUNCE = 1,
    OV_COLL_START_DYING = 2,
    OV_COLL_STOP_MOTION = 3,
    OV_COLL_STOP_DRAWING = 4,
    OV_COLL_START_DRAWING = 5,
};

class OvDefParticleCollBase : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefParticleCollBase)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A plain instance without a shape, registered like the kinds'.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
    virtual OvNodeBase* GetExtraNode() { return nullptr; }

    uint32_t Type = OV_COLL_KILL;
    float BounceMult = 1.0f;
    float BounceMultRandom = 0.0f;
    float BounceReflectionRandomSpread = 0.0f;
    float ReflectionVelocityThreshold = 0.0f;   // kept for the files; the test does not read it
    float ReflectionDistanceThreshold = 0.0f;

protected:
    // Makes the instance, enters it in its system's local list or the global
    // list, and gives it the shape (which may be null).
    OvSgNode* InstantiateColl(class OvSgParticleCollBase* pInstance, OvShapeBase* pShape, uint32_t uiId,
                              const char* pcName, OvSgNode* pParent, int bWithChildren);
};

class OvSgParticleCollBase : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgParticleCollBase)

public:
    ~OvSgParticleCollBase() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    void DeleteRuntimeData() override;
    void DebugRender() override;
    // Points the shape at this frame's world matrix (not while the clock is
    // frozen), then copies the kind's sizes into it.
    void Update() override;
    // 1 when the particle was dealt with (the scope's walk stops), else 0. The
    // base class has no shape and answers 0.
    virtual int Collide(OvSgBasicParticle* pParticle);

    OvShapeBase* m_pShape = nullptr;               // owned
    OvSgParticleSystemNode* m_pSystem = nullptr;   // not counted; null when global
    int32_t TypeOverride = -1;
    float m_fRefVelThresholdOverride = -1.0f;   // kept for the files; the test does not read it
    float m_fRefDistThresholdOverride = -1.0f;

protected:
    const OvDefParticleCollBase* GetCollDef() const;
    // The kind's sizes into the shape, every update, also while frozen.
    virtual void CopySizes() {}
    // Whether a crossing at the world point h is one the kind accepts.
    virtual bool AcceptsCrossing(const OvVector3& h) const { return true; }

private:
    int Respond(OvSgBasicParticle& r, const OvDefParticleCollBase& rDef, uint32_t uiType, const OvVector3& u,
                const OvVector3& h) const;
};

#define OV_PARTICLE_COLL_KIND(Kind, DefFields, SgMembers)                                                \
    class OvDefParticleColl##Kind##Node : public OvDefParticleCollBase                                   \
    {                                                                                                    \
        OV_DECLARE_NODE_CLASS(OvDefParticleColl##Kind##Node)                                             \
                                                                                                         \
    public:                                                                                              \
        void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;                              \
        OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override; \
        DefFields                                                                                        \
    };                                                                                                   \
    class OvSgParticleColl##Kind##Node : public OvSgParticleCollBase                                     \
    {                                                                                                    \
        OV_DECLARE_NODE_CLASS(OvSgParticleColl##Kind##Node)                                              \
                                                                                                         \
    public:                                                                                              \
        void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;                              \
        SgMembers                                                                                        \
    };

// What the kinds add: definition sizes, instance multipliers and overrides.
#define OV_COLL_NOTHING
#define OV_COLL_RADIUS float Radius = 1.0f;
#define OV_COLL_RADIUS_HEIGHT float Radius = 1.0f; float Height = 1.0f;
#define OV_COLL_QUAD_SIZES \
protected: \
    void CopySizes() override; \
public: \
    float WidthX = 1.0f; \
    float HeightY = 1.0f;
#define OV_COLL_RADIUS_MULTIPLIER \
protected: \
    void CopySizes() override; \
public: \
    float RadiusMultiplier = 1.0f;
#define OV_COLL_CYLINDER_MULTIPLIERS \
protected: \
    void CopySizes() override; \
    bool AcceptsCrossing(const OvVector3& h) const override; \
public: \
    float RadiusMultiplier = 1.0f; \
    float HeightMultiplier = 1.0f;
#define OV_COLL_NO_SHAPE \
    void DebugRender() override; \
    int Collide(OvSgBasicParticle* pParticle) override;

OV_PARTICLE_COLL_KIND(Plane, OV_COLL_NOTHING, OV_COLL_NOTHING)
OV_PARTICLE_COLL_KIND(PlaneQuad, OV_COLL_NOTHING, OV_COLL_QUAD_SIZES)
OV_PARTICLE_COLL_KIND(Disk, OV_COLL_RADIUS, OV_COLL_RADIUS_MULTIPLIER)
OV_PARTICLE_COLL_KIND(Cylinder, OV_COLL_RADIUS_HEIGHT, OV_COLL_CYLINDER_MULTIPLIERS)
OV_PARTICLE_COLL_KIND(Sphere, OV_COLL_RADIUS, OV_COLL_RADIUS_MULTIPLIER)
OV_PARTICLE_COLL_KIND(WorldPhysicsObjects, OV_COLL_NOTHING, OV_COLL_NO_SHAPE)
#undef OV_PARTICLE_COLL_KIND
#undef OV_COLL_NOTHING
#undef OV_COLL_RADIUS
#undef OV_COLL_RADIUS_HEIGHT
#undef OV_COLL_RADIUS_MULTIPLIER
#undef OV_COLL_QUAD_SIZES
#undef OV_COLL_CYLINDER_MULTIPLIERS
#undef OV_COLL_NO_SHAPE

// --- Anti-collision spheres: particles strictly inside are kept from the
// collisions of the sphere's scope. They change no particle and answer whether
// or not they are Enabled.

class OvDefParticleAntiCollisionBase : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefParticleAntiCollisionBase)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A plain instance without a shape, registered like the sphere's.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
    virtual OvNodeBase* GetExtraNode() { return nullptr; }

protected:
    OvSgNode* InstantiateAnti(class OvSgParticleAntiCollisionBase* pInstance, OvShapeBase* pShape, uint32_t uiId,
                              const char* pcName, OvSgNode* pParent, int bWithChildren);
};

class OvSgParticleAntiCollisionBase : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgParticleAntiCollisionBase)

public:
    ~OvSgParticleAntiCollisionBase() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    void DeleteRuntimeData() override;
    // Points the shape at this frame's world matrix, also while the clock is frozen.
    void Update() override;
    // 1 when the particle lies strictly inside the shape, else 0.
    virtual int Collide(OvSgBasicParticle* pParticle);

    OvShapeBase* m_pShape = nullptr;               // owned
    OvSgParticleSystemNode* m_pSystem = nullptr;   // not counted; null when global
};

class OvDefParticleAntiCollisionSphere : public OvDefParticleAntiCollisionBase
{
    OV_DECLARE_NODE_CLASS(OvDefParticleAntiCollisionSphere)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
    float Radius = 1.0f;
};

class OvSgParticleAntiCollisionSphere : public OvSgParticleAntiCollisionBase
{
    OV_DECLARE_NODE_CLASS(OvSgParticleAntiCollisionSphere)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    void DebugRender() override;
    // Nothing while the clock is frozen (the sphere keeps its last place and
    // radius); else the shape follows the node and takes the radius.
    void Update() override;
    float RadiusMultiplier = 1.0f;

private:
    float Radius() const;
};

// The system's runtime data go: its local forces, collisions and anti-collision
// spheres forget it.
void OvForgetParticleAffectorOwners(OvSgParticleSystemNode* pSystem);
