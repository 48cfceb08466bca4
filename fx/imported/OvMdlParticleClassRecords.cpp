// The thirteen class records of the imported particle systems, in registration
// order: the manager, then chunk header, definition and instance of system,
// emitter, particle shape and field. Within one source file static objects are
// built in the order they are defined, so this is the start-up order.
#include "core/OV_RTTI.h"
#include "fx/imported/OvDefMdlParticleNodes.h"
#include "fx/imported/OvMdlParticleChunks.h"
#include "fx/imported/OvMdlParticleManager.h"
#include "fx/imported/OvSgMdlEmitterNode.h"
#include "fx/imported/OvSgMdlParticleFieldNode.h"
#include "fx/imported/OvSgMdlParticleNode.h"
#include "fx/imported/OvSgMdlParticleSystemNode.h"

namespace
{
template <class T>
constexpr uint32_t SizeOf()
{
    return uint32_t(sizeof(T));
}
}  // namespace

#define OV_MDL_RECORD(Kind, Class, Parent, Id, Size)                                                          \
    OV_RTTI Class::s_Rtti(Kind, #Class, &Parent::s_Rtti, OvMakeClassId(Id), 0, Size,                          \
                          &OvMdlParticleManager::s_pInstance, &OvNewObject<Class>)
#define OV_MDL_NODE(Class, Parent, Id) OV_MDL_RECORD(OV_CLASS_KIND_NODE, Class, Parent, Id, SizeOf<Class>())
#define OV_MDL_HEADER(Class, Id, Size) OV_MDL_RECORD(OV_CLASS_KIND_HEADER, Class, OvChunkHeaderBase, Id, Size)

OvNodeBase* OvMdlParticleManager::s_pInstance = nullptr;

OV_MDL_RECORD(OV_CLASS_KIND_MANAGER, OvMdlParticleManager, OvManagerBase, "OVPM", SizeOf<OvMdlParticleManager>());
OV_MDL_HEADER(OvDefMdlParticleSystemNodeHeader, "OVSH", OV_MDL_SYSTEM_HEADER_SIZE);
OV_MDL_NODE(OvDefMdlParticleSystemNode, OvDefTransformNode, "OVSD");
OV_MDL_NODE(OvSgMdlParticleSystemNode, OvSgTransformNode, "OVSI");
OV_MDL_HEADER(OvDefMdlEmitterHeader, "MEMH", OV_MDL_EMITTER_HEADER_SIZE);
OV_MDL_NODE(OvDefMdlEmitterNode, OvDefTransformNode, "MEMD");
OV_MDL_NODE(OvSgMdlEmitterNode, OvSgTransformNode, "MEMS");
OV_MDL_HEADER(OvDefMdlParticleHeader, "MPAH", OV_MDL_PARTICLE_HEADER_SIZE);
OV_MDL_NODE(OvDefMdlParticleNode, OvDefTransformNode, "MPAD");
OV_MDL_NODE(OvSgMdlParticleNode, OvSgTransformNode, "MPAS");
OV_MDL_HEADER(OvDefMdlParticleFieldHeader, "MPFH", OV_MDL_FIELD_HEADER_SIZE);
OV_MDL_NODE(OvDefMdlParticleFieldNode, OvDefTransformNode, "MPFD");
OV_MDL_NODE(OvSgMdlParticleFieldNode, OvSgTransformNode, "MPFS");

namespace
{
// Chunk headers are not nodes and declare no attributes: their icons are set here.
bool SetHeaderIcon(OV_RTTI& rRecord, const char* pcIcon)
{
    rRecord.m_pcIcon = pcIcon;
    rRecord.m_pcIcon2 = pcIcon;
    return true;
}

const bool g_bHeaderIcons = SetHeaderIcon(OvDefMdlParticleSystemNodeHeader::s_Rtti, OV_MDL_SYSTEM_ICON) &&
                            SetHeaderIcon(OvDefMdlEmitterHeader::s_Rtti, OV_MDL_PARTICLE_ICON) &&
                            SetHeaderIcon(OvDefMdlParticleHeader::s_Rtti, OV_MDL_PARTICLE_ICON) &&
                            SetHeaderIcon(OvDefMdlParticleFieldHeader::s_Rtti, OV_MDL_FIELD_ICON);
}  // namespace
