/*
 * Registers the base class of window definitions and fills in its icon and category.
 */
#include "render/gl/OvDefWindowNodeBase.h"

#include "core/OV_RTTI.h"
#include "render/gl/OvWindowManagerBase.h"

OV_RTTI OvDefWindowNodeBase::s_Rtti(OV_CLASS_KIND_NODE, "OvDefWindowNodeBase", &OvDefNode::s_Rtti,
                                    OvMakeClassId("OWDB"), 0, sizeof(OvDefWindowNodeBase),
                                    &OvWindowManagerBase::s_pInstance, &OvNewObject<OvDefWindowNodeBase>);

void OvDefWindowNodeBase::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // OvDefWindowNode overrides this method with the same test on its own record, so each class
    // fills in only its own.
    if (GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = "Icons/OvWindowNode.bmp";
    s_Rtti.m_pcCategory = "Gfx";
}
