/*
 * Registers a definition class that holds one counted node pointer, exposes it as an attribute,
 * and lets it go in the destructor.
 */
#include "game/foes/OvDefActorLookHeresAnAnimStreamForYou.h"

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "game/foes/FoeNodeSearch.h"
#include "platform/OvPlayerInputOptions.h"

OV_RTTI OvDefActorLookHeresAnAnimStreamForYou::s_Rtti(OV_CLASS_KIND_NODE, "OvDefActorLookHeresAnAnimStreamForYou",
                                                      &OvDefNode::s_Rtti, OvMakeClassId("DHAF"), 0,
                                                      sizeof(OvDefActorLookHeresAnAnimStreamForYou),
                                                      &g_pAdventureGameManagerSlot,
                                                      &OvNewObject<OvDefActorLookHeresAnAnimStreamForYou>);

OvDefActorLookHeresAnAnimStreamForYou::~OvDefActorLookHeresAnAnimStreamForYou()
{
    // Setting null goes through the same FoeHold as any change, so the held reference is released
    // in one place.
    SetAnimation(nullptr);
}

void OvDefActorLookHeresAnAnimStreamForYou::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // The exact class is compared, so an object of a derived class does not get the attribute from
    // here.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    if (OvAttribute* pAnimation =
            pRoot->AddAttribute("Animation", MakeAttributeType(ATTR_TYPE_NODE_POINTER), &m_pAnimation, 1, -1,
                                0xFFFFFFFFu, nullptr))
        pAnimation->AddEnumName("OvDefAnimStreamNode");
}

void OvDefActorLookHeresAnAnimStreamForYou::SetAnimation(OvNodeBase* pAnimation)
{
    FoeHold(m_pAnimation, pAnimation);
}
