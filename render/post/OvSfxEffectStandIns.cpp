#include "render/post/OvSfxEffectStandIns.h"

#include "core/OV_RTTI.h"
#include "core/OvClassId.h"
#include "render/OvWindowDisplayLists.h"
#include "render/post/OvSfxManager.h"

#define OV_SFX_RECORD(Class, Parent, Id)                                                                   \
    OV_RTTI Class::s_Rtti(OV_CLASS_KIND_NODE, #Class, &Parent::s_Rtti, OvMakeClassId(Id), 0, sizeof(Class), \
                          &OvSfxManager::s_pInstance, &OvNewObject<Class>);

OV_SFX_RECORD(OvDefBloom, OvDefNode, "OXBB")
OV_SFX_RECORD(OvSgBloom, OvSgNode, "OXBb")
OV_SFX_RECORD(OvDefBloomFilter, OvDefNode, "OXBF")
OV_SFX_RECORD(OvSgBloomFilter, OvSgNode, "OXBf")
OV_SFX_RECORD(OvDefGlow, OvDefNode, "OGLD")
OV_SFX_RECORD(OvSgGlow, OvSgNode, "OGLI")
OV_SFX_RECORD(OvDefAdaptiveGlare, OvDefNode, "OXGF")
OV_SFX_RECORD(OvSgAdaptiveGlare, OvSgNode, "OXGf")
OV_SFX_RECORD(OvDefHDR, OvDefNode, "OXHF")
OV_SFX_RECORD(OvSgHDR, OvSgNode, "OXHf")
OV_SFX_RECORD(OvDefDOF, OvDefNode, "ODOD")
OV_SFX_RECORD(OvSgDOF, OvSgNode, "ODOI")
OV_SFX_RECORD(OvDefFilter, OvDefNode, "OXFD")
OV_SFX_RECORD(OvSgFilter, OvSgNode, "OXFI")
OV_SFX_RECORD(OvDefFilterColour, OvDefNode, "OXFC")
OV_SFX_RECORD(OvDefFilterHSV, OvDefNode, "OFHD")
OV_SFX_RECORD(OvSgFilterHSV, OvSgNode, "OFHI")
OV_SFX_RECORD(OvDefFilterOverlay, OvDefNode, "OFOD")
OV_SFX_RECORD(OvSgFilterOverlay, OvSgNode, "OFOI")
OV_SFX_RECORD(OvDefGodRays, OvDefTransformNode, "OGOF")
OV_SFX_RECORD(OvSgGodRays, OvSgTransformNode, "OGOf")
OV_SFX_RECORD(OvDefProjectionPaintNode, OvDefNode, "OPPN")
OV_SFX_RECORD(OvSgProjectionPaintNode, OvSgNode, "OPPn")

#undef OV_SFX_RECORD

namespace
{
const uint32_t* Switch(uint32_t OvSfxManager::*pField)
{
    const OvSfxManager* pSfx = OvSfxManager::Get();
    return pSfx ? &(pSfx->*pField) : nullptr;
}
}  // namespace

void OvSgBloom::Render()
{
    if (!OvSfxSkipSubmission(OV_SKIP_SUPPRESSED | OV_SKIP_SWITCH | OV_SKIP_TEXTURES_OFF,
                             Switch(&OvSfxManager::m_uiEnableBloom)))
        OvSfxSubmit(this, OV_QUEUE_PRE_DOF);
}

void OvSgBloomFilter::Render()
{
    if (!OvSfxSkipSubmission(OV_SKIP_SWITCH, Switch(&OvSfxManager::m_uiEnableAdaptiveBloom)))
        OvSfxSubmit(this, OV_QUEUE_POST_ACCUMULATE, OV_WINDOW_BLOOM_ARMED);
}

// The others submit nothing until their effects land.
void OvSgGlow::Render() { OvSgScreenEffect::Render(); }
void OvSgAdaptiveGlare::Render() { OvSgScreenEffect::Render(); }
void OvSgHDR::Render() { OvSgScreenEffect::Render(); }
void OvSgDOF::Render() { OvSgScreenEffect::Render(); }
void OvSgFilter::Render() { OvSgScreenEffect::Render(); }
void OvSgFilterHSV::Render() { OvSgScreenEffect::Render(); }
void OvSgFilterOverlay::Render() { OvSgScreenEffect::Render(); }
void OvSgProjectionPaintNode::Render() { OvSgScreenEffect::Render(); }

OvSgNode* OvDefGodRays::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    auto* pInstance = new OvSgGodRays;
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pInstance, -1);
    return pInstance;
}
