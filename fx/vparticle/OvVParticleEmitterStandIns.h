#pragma once
// STAND-IN V-particle emitters and forces, until they are built: each has its
// class record (right parent, id, manager and factory) and the plainest form of
// what the styles and the system rely on. An emitter or force joins the list of
// the nearest system at or above its new parent whenever its parent changes and
// leaves it when it goes; an emitter keeps the list of its styles. They spawn
// nothing and move nothing.
//
// Ownership: counted nodes listed by the V-particle manager. The system and the
// styles are plain pointers: an emitter orphans its styles (clears their link)
// and a force or emitter leaves its system's list when its runtime data go or
// it is destroyed; the system clears their links when it goes.
// Thread: main thread. Errors: nothing is reported.
#include <cstdint>

#include "core/OvDefTransformNode.h"
#include "core/OvPtrArray.h"
#include "core/OvSgTransformNode.h"

class OvSgVParticleStyleBase;
class OvSgVParticleSystemNode;
class OvVParticleTypeContainerBase;
struct OvVParticleRow;

// The system that owns a node made below pParent: pParent itself when it is a
// system, else its nearest system ancestor; null when none.
OvSgVParticleSystemNode* OvFindVParticleSystem(OvSgNode* pParent);
// The second half of a transform definition's CreateInstance: Instantiate
// (listed by the manager), InitInstance and one reference for the caller.
OvSgNode* OvInstantiateVParticleTransform(OvDefTransformNode* pDef, OvSgTransformNode* pInstance, uint32_t uiId,
                                          const char* pcName, OvSgNode* pParent, int bWithChildren);

// STAND-IN emitter instance.
class OvSgVParticleEmitterNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgVParticleEmitterNode)

public:
    ~OvSgVParticleEmitterNode() override;
    // Leaves the system and orphans the styles, then the transform node's.
    void DeleteRuntimeData() override;
    // Holds the new parent, leaves the old system and joins the new one.
    void SetParent(OvSgNode* pParent) override;

    // Appends the style unless it is listed already.
    void AddStyle(OvSgVParticleStyleBase* pStyle);
    // The last entry moves into the removed one's place; nothing when absent.
    void RemoveStyle(OvSgVParticleStyleBase* pStyle);
    OvSgVParticleStyleBase* GetStyle(uint32_t i) const { return static_cast<OvSgVParticleStyleBase*>(m_Styles.Get(i)); }
    // STAND-IN until the emitter spawn is built: the rows a style has just
    // allocated keep their zeroed positions and velocities.
    virtual void Spawn(OvVParticleTypeContainerBase* pContainer, uint32_t uiPool, uint32_t uiFirst, uint32_t uiCount)
    {
    }

    OvSgVParticleSystemNode* m_pSystem = nullptr;   // not counted
    OvPtrArray m_Styles{0, 0, 1, 0, 0, nullptr};    // OvSgVParticleStyleBase*, not counted

private:
    void Detach();
};

// STAND-IN emitter definition.
class OvDefVParticleEmitterNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefVParticleEmitterNode)

public:
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

// STAND-IN radial emitter.
class OvSgVParticleRadialEmitterNode : public OvSgVParticleEmitterNode
{
    OV_DECLARE_NODE_CLASS(OvSgVParticleRadialEmitterNode)
};
class OvDefVParticleRadialEmitterNode : public OvDefVParticleEmitterNode
{
    OV_DECLARE_NODE_CLASS(OvDefVParticleRadialEmitterNode)

public:
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override
    {
        return OvInstantiateVParticleTransform(this, new OvSgVParticleRadialEmitterNode, uiId, pcName, pParent,
                                               bWithChildren);
    }
};

// STAND-IN force instance.
class OvSgVParticleForceBase : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgVParticleForceBase)

public:
    ~OvSgVParticleForceBase() override;
    // Leaves the system, then the transform node's.
    void DeleteRuntimeData() override;
    // Holds the new parent, leaves the old system and joins the new one.
    void SetParent(OvSgNode* pParent) override;
    // STAND-IN until the forces are built: the new velocity of every particle
    // (left in pOut) is its old one.
    virtual void Apply(OvVParticleRow* pPositions, OvVParticleRow* pVelocities, OvVParticleRow* pOut,
                       OvVParticleRow* pScratch, uint32_t uiCount, float fTimeStep);

    OvSgVParticleSystemNode* m_pSystem = nullptr;   // not counted

private:
    void Detach();
};

// STAND-IN force definition.
class OvDefVParticleForceBase : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefVParticleForceBase)

public:
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

#define OV_VPARTICLE_FORCE_STAND_IN(Kind)                                                                    \
    class OvSgVParticleForce##Kind##Node : public OvSgVParticleForceBase                                     \
    {                                                                                                        \
        OV_DECLARE_NODE_CLASS(OvSgVParticleForce##Kind##Node)                                                \
    };                                                                                                       \
    class OvDefVParticleForce##Kind##Node : public OvDefVParticleForceBase                                   \
    {                                                                                                        \
        OV_DECLARE_NODE_CLASS(OvDefVParticleForce##Kind##Node)                                               \
                                                                                                             \
    public:                                                                                                  \
        OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override \
        {                                                                                                    \
            return OvInstantiateVParticleTransform(this, new OvSgVParticleForce##Kind##Node, uiId, pcName, pParent, \
                                                   bWithChildren);                                          \
        }                                                                                                    \
    };

// STAND-IN point, directional and funnel forces.
OV_VPARTICLE_FORCE_STAND_IN(Point)
OV_VPARTICLE_FORCE_STAND_IN(Dir)
OV_VPARTICLE_FORCE_STAND_IN(Funnel)
