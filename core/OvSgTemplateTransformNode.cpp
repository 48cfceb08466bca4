/*
 * Builds the class record of the transform template node and puts the template icon into that
 * record when attributes are declared.
 */
#include "core/OvSgTemplateTransformNode.h"

#include "core/OV_RTTI.h"
#include "core/OvTemplateManager.h"

OV_RTTI OvSgTemplateTransformNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgTemplateTransformNode",
                                          &OvSgTransformNode::s_Rtti, OvMakeClassId("OTEt"), 0,
                                          OV_SG_TEMPLATE_TRANSFORM_NODE_STORED_SIZE, &OvTemplateManager::s_pInstance,
                                          &OvNewObject<OvSgTemplateTransformNode>);

OvSgTemplateTransformNode::OvSgTemplateTransformNode() = default;

OvSgTemplateTransformNode::~OvSgTemplateTransformNode() = default;

void OvSgTemplateTransformNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // A derived class inheriting this operation must not change this record. Neither argument is
    // used, so a null root does no harm.
    if (GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = OV_TEMPLATE_ICON;
    s_Rtti.m_pcIcon2 = OV_TEMPLATE_ICON;
}
