/*
 * Builds the class record of the plain template node. The record takes the address of the manager
 * pointer, so the pointer's value is not read here.
 */
#include "core/OvSgTemplateNode.h"

#include "core/OV_RTTI.h"
#include "core/OvTemplateManager.h"

OV_RTTI OvSgTemplateNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgTemplateNode", &OvSgNode::s_Rtti, OvMakeClassId("OTES"), 0,
                                 OV_SG_TEMPLATE_NODE_STORED_SIZE, &OvTemplateManager::s_pInstance,
                                 &OvNewObject<OvSgTemplateNode>);

OvSgTemplateNode::OvSgTemplateNode() = default;

OvSgTemplateNode::~OvSgTemplateNode() = default;
