/*
 * Sets up the overlay filter, which has no settings of its own: its owner supplies the vectors,
 * and Render submits it on each call without testing an effects-manager switch.
 */
#include "render/post/OvSgFilterOverlay.h"

#include "core/OV_RTTI.h"
#include "core/OvClassId.h"
#include "render/post/OvSfxManager.h"

OV_RTTI OvDefFilterOverlay::s_Rtti(OV_CLASS_KIND_NODE, "OvDefFilterOverlay", &OvDefNode::s_Rtti,
                                   OvMakeClassId("OFOD"), 0, sizeof(OvDefFilterOverlay), &OvSfxManager::s_pInstance,
                                   &OvNewObject<OvDefFilterOverlay>);
OV_RTTI OvSgFilterOverlay::s_Rtti(OV_CLASS_KIND_NODE, "OvSgFilterOverlay", &OvSgNode::s_Rtti, OvMakeClassId("OFOI"),
                                  0, sizeof(OvSgFilterOverlay), &OvSfxManager::s_pInstance,
                                  &OvNewObject<OvSgFilterOverlay>);

void OvDefFilterOverlay::DeclareAttributes(OvAttribute*, OvMenu* pMenu)
{
    AddFilterColourEntry(pMenu);
}

void OvDefFilterOverlay::AfterInstantiate(OvSgNode* pInstance)
{
    pInstance->m_uiBaseFlags &= ~Bnf_ActiveRender;
}

OvSgFilterOverlay::OvSgFilterOverlay()
    : OvSgScreenFilter(OV_SFX_PROGRAM_COLOUR_FILTER, OvVector4(0.0f, 0.0f, 0.0f, 0.0f),
                       OvVector4(1.0f, 1.0f, 1.0f, 0.0f))
{
    SetName("OvSgFilterOverlay");
}

int OvSgFilterOverlay::CreateRuntimeData()
{
    // The first constants use a multiplier of 1, not the constructor's 0. Passing the member
    // vectors here instead would start the filter with a multiplier that turns the frame black.
    return AppendConstants(OvVector4(1.0f, 1.0f, 1.0f, 1.0f), OvVector4(1.0f, 1.0f, 1.0f, 0.0f));
}

void OvSgFilterOverlay::Render()
{
    OvSfxSubmit(this, OV_QUEUE_POST_POST_PROC);
}
