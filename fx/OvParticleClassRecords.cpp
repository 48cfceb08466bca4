// The class records of the classic particle system, its affector bases and its
// pool prototypes. They are all defined here, in registration order: within one
// source file static objects are constructed in the order they are defined, so
// the order below is the start-up order whatever the link order of the folder.
// The affector records come between the 2D tracer and the Basic records, and
// each type's prototype pool is entered right after its two records, which
// gives the pool indices 0 to 9.
#include "core/OV_RTTI.h"
#include "fx/OvDefParticleSystemNode.h"
#include "fx/OvParticleAttributeVolume.h"
#include "fx/OvParticleCollision.h"
#include "fx/OvParticleContainerBasic.h"
#include "fx/OvParticleContainerStatic.h"
#include "fx/OvParticleForce.h"
#include "fx/OvParticleManager.h"
#include "fx/OvSgParticleSystemNode.h"
#include "fx/classic/OvDef2DParticleNode.h"
#include "fx/classic/OvDef2DTracerParticleNode.h"
#include "fx/classic/OvDefBasicSingleMatParticleNode.h"
#include "fx/classic/OvDefDeathTriggerParticleNode.h"
#include "fx/classic/OvDefLitParticleNode.h"
#include "fx/classic/OvDefOrientatedParticleNode.h"
#include "fx/classic/OvDefParticleEmitterExtendedNode.h"
#include "fx/classic/OvDefParticleEmitterRingNode.h"
#include "fx/classic/OvDefParticleEmitterSphereNode.h"
#include "fx/classic/OvDefRain.h"
#include "fx/classic/OvDefRefractionParticleNode.h"
#include "fx/classic/OvDefRipples.h"
#include "fx/classic/OvDefTracerParticleNode.h"
#include "fx/classic/OvParticleContainer2D.h"
#include "fx/classic/OvParticleContainer2DTracer.h"
#include "fx/classic/OvParticleContainerBasicSingleMat.h"
#include "fx/classic/OvParticleContainerDeathTrigger.h"
#include "fx/classic/OvParticleContainerLit.h"
#include "fx/classic/OvParticleContainerOrientated.h"
#include "fx/classic/OvParticleContainerRefraction.h"
#include "fx/classic/OvParticleContainerTracer.h"
#include "fx/classic/OvSg2DParticleNode.h"
#include "fx/classic/OvSg2DTracerParticleNode.h"
#include "fx/classic/OvSgBasicSingleMatParticleNode.h"
#include "fx/classic/OvSgDeathTriggerParticleNode.h"
#include "fx/classic/OvSgLitParticleNode.h"
#include "fx/classic/OvSgOrientatedParticleNode.h"
#include "fx/classic/OvSgParticleEmitterExtendedNode.h"
#include "fx/classic/OvSgParticleEmitterRingNode.h"
#include "fx/classic/OvSgParticleEmitterSphereNode.h"
#include "fx/classic/OvSgRefractionParticleNode.h"
#include "fx/classic/OvSgTracerParticleNode.h"

namespace
{
// Narrows sizeof to the 32 bits the records are given. T must be a complete type, which is why the
// class headers are included above.
template <class T>
constexpr uint32_t SizeOf()
{
    return uint32_t(sizeof(T));
}

// The prototype of each type, entered after the type's records; the type's
// index stays -1 until then.
bool EnterPrototype(OvParticleContainerBase& rPrototype, int32_t& riIndex)
{
    // riIndex refers to the type's own static, so the result lands directly in s_iPoolIndex. The
    // bool gives the macro below a value to initialise a constant with, and that initialisation is
    // what makes the call run at start-up.
    riIndex = OvRegisterParticlePoolPrototype(&rPrototype);
    return riIndex >= 0;
}
}  // namespace

// Defines one class's record from its name, its parent's record, its id, its size, the manager's
// slot and a factory. The parent and the slot are passed by address, so a class can be recorded
// before its parent's record is constructed and before a manager exists. The use supplies the
// closing semicolon.
#define OV_PARTICLE_NODE_RECORD(Class, Parent, Id)                                                          \
    OV_RTTI Class::s_Rtti(OV_CLASS_KIND_NODE, #Class, &Parent::s_Rtti, OvMakeClassId(Id), 0, SizeOf<Class>(), \
                          &OvParticleManager::s_pInstance, &OvNewObject<Class>)

// The order of the three definitions matters. The index is -1 by constant initialisation, before
// any start-up code runs; then the container is constructed; then the constant's initialiser
// enters it. With the last two swapped, an unconstructed container would be handed over. The
// prototype has static storage because a pointer to it is registered. Uses take no semicolon,
// since the expansion ends with a brace.
#define OV_PARTICLE_PROTOTYPE(Type, Container)                                             \
    int32_t OvSg##Type##ParticleNode::s_iPoolIndex = -1;                                   \
    namespace                                                                              \
    {                                                                                      \
    Container g_##Type##Prototype;                                                         \
    const bool g_b##Type##Entered = EnterPrototype(g_##Type##Prototype, OvSg##Type##ParticleNode::s_iPoolIndex); \
    }

// The records hold the address of this slot, not its value, so they need no change when it is
// filled.
OvNodeBase* OvParticleManager::s_pInstance = nullptr;

OV_PARTICLE_NODE_RECORD(OvDef2DParticleNode, OvDefBasicParticleNode, "OPPW");
// An instance class names an Sg parent and a definition class a Def parent, so the two trees run
// in parallel.
OV_PARTICLE_NODE_RECORD(OvSg2DParticleNode, OvSgBasicParticleNode, "OPPw");
// Index 0, as the first prototype entered. Moving this line past another prototype line would
// change the index of both types.
OV_PARTICLE_PROTOTYPE(2D, OvParticleContainer2D)
OV_PARTICLE_NODE_RECORD(OvDef2DTracerParticleNode, OvDefTracerParticleNode, "OPPA");
// The tracer parent's own record stands near the end of the list; only its address is needed here.
OV_PARTICLE_NODE_RECORD(OvSg2DTracerParticleNode, OvSgTracerParticleNode, "OPPa");
// Index 1. The affector records that follow enter no prototype, so the next index, 2, goes to the
// Basic type.
OV_PARTICLE_PROTOTYPE(2DTracer, OvParticleContainer2DTracer)

OV_PARTICLE_NODE_RECORD(OvDefParticleCollBase, OvDefTransformNode, "OPCD");
// Affector pairs have no container. Adding one here shifts the registration order of the later
// records but leaves the pool indices as they are.
OV_PARTICLE_NODE_RECORD(OvSgParticleCollBase, OvSgTransformNode, "OPCI");
OV_PARTICLE_NODE_RECORD(OvDefParticleCollPlaneNode, OvDefParticleCollBase, "OPCP");
OV_PARTICLE_NODE_RECORD(OvSgParticleCollPlaneNode, OvSgParticleCollBase, "OPCp");
// The quad hangs from the collision base and not from the plane, so walking up its parents does
// not meet the plane's record.
OV_PARTICLE_NODE_RECORD(OvDefParticleCollPlaneQuadNode, OvDefParticleCollBase, "OPCQ");
OV_PARTICLE_NODE_RECORD(OvSgParticleCollPlaneQuadNode, OvSgParticleCollBase, "OPCq");
// The last letter is not always the kind's initial: D is already used by the base definition OPCD,
// so the disk has K, and the directional force below has L because of OPFD.
OV_PARTICLE_NODE_RECORD(OvDefParticleCollDiskNode, OvDefParticleCollBase, "OPCK");
OV_PARTICLE_NODE_RECORD(OvSgParticleCollDiskNode, OvSgParticleCollBase, "OPCk");
OV_PARTICLE_NODE_RECORD(OvDefParticleCollCylinderNode, OvDefParticleCollBase, "OPCC");
OV_PARTICLE_NODE_RECORD(OvSgParticleCollCylinderNode, OvSgParticleCollBase, "OPCc");
OV_PARTICLE_NODE_RECORD(OvDefParticleCollSphereNode, OvDefParticleCollBase, "OPCS");
OV_PARTICLE_NODE_RECORD(OvSgParticleCollSphereNode, OvSgParticleCollBase, "OPCs");
OV_PARTICLE_NODE_RECORD(OvDefParticleCollWorldPhysicsObjectsNode, OvDefParticleCollBase, "OPCW");
OV_PARTICLE_NODE_RECORD(OvSgParticleCollWorldPhysicsObjectsNode, OvSgParticleCollBase, "OPCw");
// Forces form a tree of their own beside the collisions; both start directly from the transform
// nodes.
OV_PARTICLE_NODE_RECORD(OvDefParticleForceBase, OvDefTransformNode, "OPFD");
OV_PARTICLE_NODE_RECORD(OvSgParticleForceBase, OvSgTransformNode, "OPFI");
OV_PARTICLE_NODE_RECORD(OvDefParticleForcePointNode, OvDefParticleForceBase, "OPFP");
OV_PARTICLE_NODE_RECORD(OvSgParticleForcePointNode, OvSgParticleForceBase, "OPFp");
OV_PARTICLE_NODE_RECORD(OvDefParticleForceDirectionalNode, OvDefParticleForceBase, "OPFL");
OV_PARTICLE_NODE_RECORD(OvSgParticleForceDirectionalNode, OvSgParticleForceBase, "OPFl");
OV_PARTICLE_NODE_RECORD(OvDefParticleForceTwistNode, OvDefParticleForceBase, "OPFT");
OV_PARTICLE_NODE_RECORD(OvSgParticleForceTwistNode, OvSgParticleForceBase, "OPFt");
OV_PARTICLE_NODE_RECORD(OvDefParticleForceConeNode, OvDefParticleForceBase, "OPFC");
OV_PARTICLE_NODE_RECORD(OvSgParticleForceConeNode, OvSgParticleForceBase, "OPFc");
OV_PARTICLE_NODE_RECORD(OvDefParticleForceBidirectionalNode, OvDefParticleForceBase, "OPFB");
OV_PARTICLE_NODE_RECORD(OvSgParticleForceBidirectionalNode, OvSgParticleForceBase, "OPFb");
OV_PARTICLE_NODE_RECORD(OvDefParticleForceFunnelNode, OvDefParticleForceBase, "OPFF");
OV_PARTICLE_NODE_RECORD(OvSgParticleForceFunnelNode, OvSgParticleForceBase, "OPFf");
// The volumes share the prefix OPA with the manager's own id, OPAM, so a further volume kind must
// not end in M.
OV_PARTICLE_NODE_RECORD(OvDefParticleAttributeVolumeBase, OvDefTransformNode, "OPAD");
OV_PARTICLE_NODE_RECORD(OvSgParticleAttributeVolumeBase, OvSgTransformNode, "OPAI");
OV_PARTICLE_NODE_RECORD(OvDefParticleAttributeVolumeSphere, OvDefParticleAttributeVolumeBase, "OPAS");
OV_PARTICLE_NODE_RECORD(OvSgParticleAttributeVolumeSphere, OvSgParticleAttributeVolumeBase, "OPAs");
OV_PARTICLE_NODE_RECORD(OvDefParticleAttributeVolumeBox, OvDefParticleAttributeVolumeBase, "OPAB");
OV_PARTICLE_NODE_RECORD(OvSgParticleAttributeVolumeBox, OvSgParticleAttributeVolumeBase, "OPAb");
// Despite the name this base is not a collision base: its parent is the transform node, so its
// kinds are not found by looking for OvSgParticleCollBase among the parents.
OV_PARTICLE_NODE_RECORD(OvDefParticleAntiCollisionBase, OvDefTransformNode, "OPND");
OV_PARTICLE_NODE_RECORD(OvSgParticleAntiCollisionBase, OvSgTransformNode, "OPNI");
OV_PARTICLE_NODE_RECORD(OvDefParticleAntiCollisionSphere, OvDefParticleAntiCollisionBase, "OPNS");
OV_PARTICLE_NODE_RECORD(OvSgParticleAntiCollisionSphere, OvSgParticleAntiCollisionBase, "OPNs");

// The Basic pair derives from the Static pair, which is recorded later, and that one in turn from
// the particle node base.
OV_PARTICLE_NODE_RECORD(OvDefBasicParticleNode, OvDefStaticParticleNode, "OPPB");
OV_PARTICLE_NODE_RECORD(OvSgBasicParticleNode, OvSgStaticParticleNode, "OPPb");
// Index 2.
OV_PARTICLE_PROTOTYPE(Basic, OvParticleContainerBasic)
OV_PARTICLE_NODE_RECORD(OvDefBasicSingleMatParticleNode, OvDefBasicParticleNode, "OPPM");
OV_PARTICLE_NODE_RECORD(OvSgBasicSingleMatParticleNode, OvSgBasicParticleNode, "OPPm");
// Index 3. The type derives from Basic but has a container and an index of its own.
OV_PARTICLE_PROTOTYPE(BasicSingleMat, OvParticleContainerBasicSingleMat)
OV_PARTICLE_NODE_RECORD(OvDefDeathTriggerParticleNode, OvDefBasicParticleNode, "OPPG");
OV_PARTICLE_NODE_RECORD(OvSgDeathTriggerParticleNode, OvSgBasicParticleNode, "OPPg");
// Index 4.
OV_PARTICLE_PROTOTYPE(DeathTrigger, OvParticleContainerDeathTrigger)

OV_PARTICLE_NODE_RECORD(OvDefParticleEmitterNode, OvDefTransformNode, "OPED");
// Emitters are transform nodes and not particle types, so no prototype follows them and the count
// of indices stands still until the Lit type.
OV_PARTICLE_NODE_RECORD(OvSgParticleEmitterNode, OvSgTransformNode, "OPEI");
OV_PARTICLE_NODE_RECORD(OvDefParticleEmitterRingNode, OvDefParticleEmitterNode, "OPER");
OV_PARTICLE_NODE_RECORD(OvSgParticleEmitterRingNode, OvSgParticleEmitterNode, "OPEr");
OV_PARTICLE_NODE_RECORD(OvDefParticleEmitterExtendedNode, OvDefParticleEmitterNode, "OPEX");
OV_PARTICLE_NODE_RECORD(OvSgParticleEmitterExtendedNode, OvSgParticleEmitterNode, "OPEx");
OV_PARTICLE_NODE_RECORD(OvDefParticleEmitterSphereNode, OvDefParticleEmitterNode, "OPES");
OV_PARTICLE_NODE_RECORD(OvSgParticleEmitterSphereNode, OvSgParticleEmitterNode, "OPEs");

// The manager's record: its own singleton slot stands where a node's manager would.
OV_RTTI OvParticleManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvParticleManager", &OvManagerBase::s_Rtti,
                                  OvMakeClassId("OPAM"), 0, SizeOf<OvParticleManager>(),
                                  &OvParticleManager::s_pInstance, &OvNewObject<OvParticleManager>);

// Recorded after the manager, so the manager's record already exists when this type's prototype is
// entered.
OV_PARTICLE_NODE_RECORD(OvDefLitParticleNode, OvDefBasicParticleNode, "OPPL");
OV_PARTICLE_NODE_RECORD(OvSgLitParticleNode, OvSgBasicParticleNode, "OPPl");
// Index 5.
OV_PARTICLE_PROTOTYPE(Lit, OvParticleContainerLit)
OV_PARTICLE_NODE_RECORD(OvDefOrientatedParticleNode, OvDefBasicParticleNode, "OPPO");
OV_PARTICLE_NODE_RECORD(OvSgOrientatedParticleNode, OvSgBasicParticleNode, "OPPo");
// Index 6.
OV_PARTICLE_PROTOTYPE(Orientated, OvParticleContainerOrientated)
OV_PARTICLE_NODE_RECORD(OvDefRefractionParticleNode, OvDefBasicParticleNode, "OPPR");
OV_PARTICLE_NODE_RECORD(OvSgRefractionParticleNode, OvSgBasicParticleNode, "OPPr");
// Index 7.
OV_PARTICLE_PROTOTYPE(Refraction, OvParticleContainerRefraction)
OV_PARTICLE_NODE_RECORD(OvDefStaticParticleNode, OvDefParticleNodeBase, "OPPS");
OV_PARTICLE_NODE_RECORD(OvSgStaticParticleNode, OvSgParticleNodeBase, "OPPs");
// Index 8, although the Basic types derive from this one: an index follows the place in this list
// and not the inheritance.
OV_PARTICLE_PROTOTYPE(Static, OvParticleContainerStatic)
OV_PARTICLE_NODE_RECORD(OvDefParticleSystemNode, OvDefTransformNode, "OPSD");
// The system is a transform node that has no pool index; the types below it in a scene have them.
OV_PARTICLE_NODE_RECORD(OvSgParticleSystemNode, OvSgTransformNode, "OPSI");
OV_PARTICLE_NODE_RECORD(OvDefTracerParticleNode, OvDefBasicParticleNode, "OPPT");
OV_PARTICLE_NODE_RECORD(OvSgTracerParticleNode, OvSgBasicParticleNode, "OPPt");
// Index 9, the last. A new type entered after this line leaves the existing indices unchanged.
OV_PARTICLE_PROTOTYPE(Tracer, OvParticleContainerTracer)
OV_PARTICLE_NODE_RECORD(OvDefParticleNodeBase, OvDefRenderNode, "OPPD");
// The common base of the particle types comes after all of them and has no prototype of its own.
OV_PARTICLE_NODE_RECORD(OvSgParticleNodeBase, OvSgRenderNode, "OPPI");
// Rain and, below, ripples derive from the transform nodes and not from a particle type, so they
// enter no prototype either.
OV_PARTICLE_NODE_RECORD(OvDefRain, OvDefTransformNode, "OPRR");
OV_PARTICLE_NODE_RECORD(OvSgRain, OvSgTransformNode, "OPRr");
OV_PARTICLE_NODE_RECORD(OvDefRipples, OvDefTransformNode, "OPRP");
OV_PARTICLE_NODE_RECORD(OvSgRipples, OvSgTransformNode, "OPRp");
