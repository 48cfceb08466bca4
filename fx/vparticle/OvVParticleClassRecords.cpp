// The class records of the vector particle systems and the four type-container
// prototypes (the imported particle systems register theirs in fx/imported),
// all defined here in registration order: within one
// source file static objects are constructed in the order they are defined, so
// the order below is the start-up order whatever the link order of the folder.
// Each prototype follows the records of its style; the standard one comes first,
// so the derived prototypes (whose constructors run the standard registration
// first) only register their own class, taking type indices 1 to 3.
#include "core/OV_RTTI.h"
#include "fx/vparticle/OvDefVParticleStyleBase.h"
#include "fx/vparticle/OvDefVParticleStyleStandard.h"
#include "fx/vparticle/OvDefVParticleSystemNode.h"
#include "fx/vparticle/OvSgVParticleStyleBase.h"
#include "fx/vparticle/OvSgVParticleStyleStandard.h"
#include "fx/vparticle/OvSgVParticleSystemNode.h"
#include "fx/vparticle/OvVParticleEmitter.h"
#include "fx/vparticle/OvVParticleForce.h"
#include "fx/vparticle/OvVParticleManager.h"
#include "fx/vparticle/OvVParticleStyle3D.h"
#include "fx/vparticle/OvVParticleStyleFixedBuffer.h"
#include "fx/vparticle/OvVParticleTypeContainer3D.h"
#include "fx/vparticle/OvVParticleTypeContainerFixedBuffer.h"
#include "fx/vparticle/OvVParticleTypeContainerFixedBuffer3D.h"
#include "fx/vparticle/OvVParticleTypeContainerStandard.h"

namespace
{
template <class T>
constexpr uint32_t SizeOf()
{
    return uint32_t(sizeof(T));
}
}  // namespace

#define OV_VPARTICLE_RECORD(Kind, Class, Parent, Id, Slot)                                                  \
    OV_RTTI Class::s_Rtti(Kind, #Class, &Parent::s_Rtti, OvMakeClassId(Id), 0, SizeOf<Class>(), &Slot::s_pInstance, \
                          &OvNewObject<Class>)
#define OV_VPARTICLE_NODE(Class, Parent, Id) OV_VPARTICLE_RECORD(OV_CLASS_KIND_NODE, Class, Parent, Id, OvVParticleManager)

OvNodeBase* OvVParticleManager::s_pInstance = nullptr;
int32_t OvVParticleTypeContainer3D::s_iTypeIndex = -1;
int32_t OvVParticleTypeContainerFixedBuffer3D::s_iTypeIndex = -1;
int32_t OvVParticleTypeContainerFixedBuffer::s_iTypeIndex = -1;

// Forces and emitters.
OV_VPARTICLE_NODE(OvDefVParticleForceBase, OvDefTransformNode, "OPVF");
OV_VPARTICLE_NODE(OvSgVParticleForceBase, OvSgTransformNode, "OPVf");
OV_VPARTICLE_NODE(OvDefVParticleForcePointNode, OvDefVParticleForceBase, "OPVP");
OV_VPARTICLE_NODE(OvSgVParticleForcePointNode, OvSgVParticleForceBase, "OPVp");
OV_VPARTICLE_NODE(OvDefVParticleForceDirNode, OvDefVParticleForceBase, "OPVD");
OV_VPARTICLE_NODE(OvSgVParticleForceDirNode, OvSgVParticleForceBase, "OPVd");
OV_VPARTICLE_NODE(OvDefVParticleForceFunnelNode, OvDefVParticleForceBase, "OPVC");
OV_VPARTICLE_NODE(OvSgVParticleForceFunnelNode, OvSgVParticleForceBase, "OPVc");
OV_VPARTICLE_NODE(OvDefVParticleEmitterNode, OvDefTransformNode, "OVPE");
OV_VPARTICLE_NODE(OvSgVParticleEmitterNode, OvSgTransformNode, "OVPe");
OV_VPARTICLE_NODE(OvDefVParticleRadialEmitterNode, OvDefVParticleEmitterNode, "OVER");
OV_VPARTICLE_NODE(OvSgVParticleRadialEmitterNode, OvSgVParticleEmitterNode, "OVEr");

// The manager, the style base and the standard style with its prototype.
OV_VPARTICLE_RECORD(OV_CLASS_KIND_MANAGER, OvVParticleManager, OvManagerBase, "OPVM", OvVParticleManager);
OV_VPARTICLE_NODE(OvDefVParticleStyleBase, OvDefNode, "OVPB");
OV_VPARTICLE_NODE(OvSgVParticleStyleBase, OvSgNode, "OVPb");
OV_VPARTICLE_NODE(OvDefVParticleStyleStandard, OvDefVParticleStyleBase, "OVPD");
OV_VPARTICLE_NODE(OvSgVParticleStyleStandard, OvSgVParticleStyleBase, "OVPd");
namespace
{
OvVParticleTypeContainerStandard g_StandardPrototype;
}

// The system node.
OV_VPARTICLE_NODE(OvDefVParticleSystemNode, OvDefTransformNode, "OVPS");
OV_VPARTICLE_NODE(OvSgVParticleSystemNode, OvSgTransformNode, "OVPs");

// The 3D and fixed-buffer 3D styles, then the fixed-buffer style, each with its prototype.
OV_VPARTICLE_NODE(OvDefVParticleStyle3D, OvDefVParticleStyleStandard, "OVPT");
OV_VPARTICLE_NODE(OvSgVParticleStyle3D, OvSgVParticleStyleStandard, "OVPt");
namespace
{
OvVParticleTypeContainer3D g_3DPrototype;
}
OV_VPARTICLE_NODE(OvDefVParticleStyleFixedBuffer3D, OvDefVParticleStyleStandard, "OVPQ");
OV_VPARTICLE_NODE(OvSgVParticleStyleFixedBuffer3D, OvSgVParticleStyleStandard, "OVPq");
namespace
{
OvVParticleTypeContainerFixedBuffer3D g_FixedBuffer3DPrototype;
}
OV_VPARTICLE_NODE(OvDefVParticleStyleFixedBuffer, OvDefVParticleStyleStandard, "OVPF");
OV_VPARTICLE_NODE(OvSgVParticleStyleFixedBuffer, OvSgVParticleStyleStandard, "OVPf");
namespace
{
OvVParticleTypeContainerFixedBuffer g_FixedBufferPrototype;
}
