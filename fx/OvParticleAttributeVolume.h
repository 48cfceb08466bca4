#pragma once
// The attribute volumes of the classic particles: a sphere or a box placed by its
// transform that answers whether a particle lies inside. They change no particle
// and no particle update asks them; they always stand in the particle manager's
// global list, whatever system lies above them.
//
// Ownership: counted nodes listed by the particle manager; the list holds plain
// pointers and a volume takes itself out of it when its runtime data go and when
// it is destroyed. The sphere's shape borrows the instance's world matrix.
// Thread: main thread. Errors: nothing is reported; a disabled volume, a sphere
// not yet updated or a box with a vanishing axis contains nothing.
#include <cstdint>

#include "core/OvDefTransformNode.h"
#include "core/OvSgTransformNode.h"
#include "logic/OvShapeBase.h"

class OvSgParticleSystemNode;
struct OvSgBasicParticle;

class OvDefParticleAttributeVolumeBase : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefParticleAttributeVolumeBase)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A plain volume that contains nothing, listed like the kinds'.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

protected:
    OvSgNode* InstantiateVolume(class OvSgParticleAttributeVolumeBase* pInstance, uint32_t uiId, const char* pcName,
                                OvSgNode* pParent, int bWithChildren);
};

class OvSgParticleAttributeVolumeBase : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgParticleAttributeVolumeBase)

public:
    ~OvSgParticleAttributeVolumeBase() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    void DeleteRuntimeData() override;
    // 1 when the particle lies inside, else 0; the base contains nothing.
    virtual int Apply(const OvSgBasicParticle* pParticle) { return 0; }
    OvSgParticleSystemNode* m_pSystem = nullptr;   // always null
};

class OvDefParticleAttributeVolumeSphere : public OvDefParticleAttributeVolumeBase
{
    OV_DECLARE_NODE_CLASS(OvDefParticleAttributeVolumeSphere)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvSgParticleAttributeVolumeSphere : public OvSgParticleAttributeVolumeBase
{
    OV_DECLARE_NODE_CLASS(OvSgParticleAttributeVolumeSphere)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    void DebugRender() override;
    // The shape follows the node, except while the clock is frozen.
    void Update() override;
    int Apply(const OvSgBasicParticle* pParticle) override;
    OvShapeSphere m_Shape{nullptr, 1.0f};   // its radius is "SphereRadius", never saved
};

class OvDefParticleAttributeVolumeBox : public OvDefParticleAttributeVolumeBase
{
    OV_DECLARE_NODE_CLASS(OvDefParticleAttributeVolumeBox)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

// The transform's cube from -1 to 1 on each local axis.
class OvSgParticleAttributeVolumeBox : public OvSgParticleAttributeVolumeBase
{
    OV_DECLARE_NODE_CLASS(OvSgParticleAttributeVolumeBox)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    void DebugRender() override {}
    void Update() override {}
    int Apply(const OvSgBasicParticle* pParticle) override;
};
