/*
 * Sets up the hue, saturation and value filter: the constructor gives the shared screen filter its
 * program and neutral vectors, the attributes edit those vectors in place, and Render queues the
 * node when its skip conditions allow.
 */
#include "render/post/OvSgFilterHSV.h"

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvClassId.h"
#include "render/post/OvSfxManager.h"

OV_RTTI OvDefFilterHSV::s_Rtti(OV_CLASS_KIND_NODE, "OvDefFilterHSV", &OvDefNode::s_Rtti, OvMakeClassId("OFHD"), 0,
                               sizeof(OvDefFilterHSV), &OvSfxManager::s_pInstance, &OvNewObject<OvDefFilterHSV>);
OV_RTTI OvSgFilterHSV::s_Rtti(OV_CLASS_KIND_NODE, "OvSgFilterHSV", &OvSgNode::s_Rtti, OvMakeClassId("OFHI"), 0,
                              sizeof(OvSgFilterHSV), &OvSfxManager::s_pInstance, &OvNewObject<OvSgFilterHSV>);

void OvDefFilterHSV::DeclareAttributes(OvAttribute*, OvMenu* pMenu)
{
    AddFilterColourEntry(pMenu);
}

void OvDefFilterHSV::AfterInstantiate(OvSgNode* pInstance)
{
    pInstance->m_uiBaseFlags &= ~Bnf_ActiveRender;
}

// The starting vectors leave the picture unchanged: multiplying by 1 and adding 0 keeps each
// component, and brightness and contrast begin at 0.
OvSgFilterHSV::OvSgFilterHSV()
    : OvSgScreenFilter(OV_SFX_PROGRAM_HSV, OvVector4(1.0f, 1.0f, 1.0f, 0.0f), OvVector4(0.0f, 0.0f, 0.0f, 0.0f))
{
    SetName("OvSgFilterHSV");
}

void OvSgFilterHSV::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    if (!pRoot)
        return;
    const OvAttributeType f32 = MakeAttributeType(ATTR_TYPE_F32);
    pRoot->AddAttribute("Hue", f32, &m_Multipliers.x);
    pRoot->AddAttribute("Sat", f32, &m_Multipliers.y);
    pRoot->AddAttribute("Val", f32, &m_Multipliers.z);
    pRoot->AddAttribute("Hue_Add", f32, &m_Additions.x);
    pRoot->AddAttribute("Sat_Add", f32, &m_Additions.y);
    pRoot->AddAttribute("Val_Add", f32, &m_Additions.z);
    // Brightness and contrast use the spare w components: brightness travels with the multipliers
    // and contrast with the additions, so eight settings fit in two constants.
    pRoot->AddAttribute("HSV_Bri", f32, &m_Multipliers.w);
    pRoot->AddAttribute("HSV_Con", f32, &m_Additions.w);
}

int OvSgFilterHSV::CreateRuntimeData()
{
    return AppendConstants(m_Multipliers, m_Additions);
}

void OvSgFilterHSV::Render()
{
    const OvSfxManager* pSfx = OvSfxManager::Get();
    // The address of the switch is passed, not its value; without an effects manager there is no
    // switch to point at and null goes in its place.
    if (!OvSfxSkipSubmission(OV_SKIP_SUPPRESSED | OV_SKIP_SWITCH | OV_SKIP_TEXTURES_OFF,
                             pSfx ? &pSfx->m_uiEnableHSVFilter : nullptr))
        OvSfxSubmit(this, OV_QUEUE_POST_POST_PROC);
}
