/*
 * Supplies the class records of six definition/instance pairs and the Render of each instance
 * class. A record ties a four-letter id to its class name, parent record, size and factory, so an
 * object can be made from the id alone. Motion blur queues itself when its skip tests let it
 * through, while the other five pass straight on to the base Render.
 */
#include "render/post/OvSfxEffectStandIns.h"

#include "core/OV_RTTI.h"
#include "core/OvClassId.h"
#include "render/OvWindowDisplayLists.h"
#include "render/post/OvSfxManager.h"

// The parent is a core node class because the screen-effect bases declare no record of their own.
// Within a pair the ids differ only in the case of the last letter, as in OXMB and OXMb, so ids
// must be compared case-sensitively.
#define OV_SFX_RECORD(Class, Parent, Id)                                                                   \
    OV_RTTI Class::s_Rtti(OV_CLASS_KIND_NODE, #Class, &Parent::s_Rtti, OvMakeClassId(Id), 0, sizeof(Class), \
                          &OvSfxManager::s_pInstance, &OvNewObject<Class>);

OV_SFX_RECORD(OvDefGammaCorrection, OvDefNode, "OXGI")
OV_SFX_RECORD(OvSgGammaCorrection, OvSgNode, "OXGi")
OV_SFX_RECORD(OvDefSfxHeatHaze, OvDefNode, "OXHH")
OV_SFX_RECORD(OvSgSfxHeatHaze, OvSgNode, "OXHh")
OV_SFX_RECORD(OvDefMotionBlur, OvDefNode, "OXMB")
OV_SFX_RECORD(OvSgMotionBlur, OvSgNode, "OXMb")
OV_SFX_RECORD(OvDefSfxScreenFlash, OvDefNode, "OXSF")
OV_SFX_RECORD(OvSgSfxScreenFlash, OvSgNode, "OXSf")
OV_SFX_RECORD(OvDefSfxTV, OvDefNode, "OXTV")
OV_SFX_RECORD(OvSgSfxTV, OvSgNode, "OXTv")
OV_SFX_RECORD(OvDefProjectionPaintNode, OvDefNode, "OPPN")
OV_SFX_RECORD(OvSgProjectionPaintNode, OvSgNode, "OPPn")

#undef OV_SFX_RECORD

namespace
{
// Returns the address of the switch inside the manager, so the skip test reads its current value;
// null without a manager.
const uint32_t* Switch(uint32_t OvSfxManager::*pField)
{
    const OvSfxManager* pSfx = OvSfxManager::Get();
    return pSfx ? &(pSfx->*pField) : nullptr;
}
}  // namespace

// The suppression test is not among those asked for here.
void OvSgMotionBlur::Render()
{
    if (!OvSfxSkipSubmission(OV_SKIP_SWITCH | OV_SKIP_TEXTURES_OFF, Switch(&OvSfxManager::m_uiEnableBlur)))
        OvSfxSubmit(this, OV_QUEUE_PRE_POST_PROC);
}

// The others submit nothing until their effects land.
void OvSgGammaCorrection::Render() { OvSgScreenEffect::Render(); }
void OvSgSfxHeatHaze::Render() { OvSgScreenEffect::Render(); }
void OvSgSfxScreenFlash::Render() { OvSgScreenEffect::Render(); }
void OvSgSfxTV::Render() { OvSgScreenEffect::Render(); }
void OvSgProjectionPaintNode::Render() { OvSgScreenEffect::Render(); }
