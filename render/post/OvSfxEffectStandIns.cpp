#include "render/post/OvSfxEffectStandIns.h"

#include "core/OV_RTTI.h"
#include "core/OvClassId.h"
#include "render/post/OvSfxManager.h"

#define OV_SFX_RECORD(Class, Parent, Id)                                                                   \
    OV_RTTI Class::s_Rtti(OV_CLASS_KIND_NODE, #Class, &Parent::s_Rtti, OvMakeClassId(Id), 0, sizeof(Class), \
                          &OvSfxManager::s_pInstance, &OvNewObject<Class>);

OV_SFX_RECORD(OvDefProjectionPaintNode, OvDefNode, "OPPN")
OV_SFX_RECORD(OvSgProjectionPaintNode, OvSgNode, "OPPn")

#undef OV_SFX_RECORD

void OvSgProjectionPaintNode::Render() { OvSgScreenEffect::Render(); }
