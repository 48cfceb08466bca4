/*
 * Makes instances for a template definition. CreateInstance reads m_bFlags on each call, so a mode
 * change affects only instances made afterwards. Duplicate mode hands the work to OvTemplateBase,
 * while normal mode goes through the common Instantiate.
 */
#include "core/OvDefTemplateNode.h"

#include "core/OV_RTTI.h"
#include "core/OvSgTemplateNode.h"
#include "core/OvTemplateManager.h"

OV_RTTI OvDefTemplateNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefTemplateNode", &OvDefNode::s_Rtti,
                                  OvMakeClassId("OTED"), 0, OV_DEF_TEMPLATE_NODE_STORED_SIZE,
                                  &OvTemplateManager::s_pInstance, &OvNewObject<OvDefTemplateNode>);

OvDefTemplateNode::OvDefTemplateNode() = default;

OvDefTemplateNode::~OvDefTemplateNode() = default;

void OvDefTemplateNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // A derived template that declares nothing of its own inherits this
    // operation; its root must not get these attributes a second time.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    DeclareTemplateAttributes(pRoot, m_bFlags, false);
    s_Rtti.m_pcIcon = OV_TEMPLATE_ICON;
    s_Rtti.m_pcIcon2 = OV_TEMPLATE_ICON;
    s_Rtti.m_iClassFlagA = 1;
    s_Rtti.m_iClassFlagB = 0;
    OvTemplateManager::AddTemplateMenuEntries(pMenu);
}

void OvDefTemplateNode::AttachNode(OvNodeBase* pNode)
{
    AttachTemplateManager(pNode);
}

OvSgNode* OvDefTemplateNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    if (m_bFlags & OV_TEMPLATE_DUPLICATE_MODE)
    {
        // Each bit is passed on by itself: with only the duplicate and name bits set, bName is
        // true and the other two are false.
        Overwrites overwrites;
        overwrites.bBaseFlags = (m_bFlags & OV_TEMPLATE_BASE_FLAGS_OVERWRITE) != 0;
        overwrites.bName = (m_bFlags & OV_TEMPLATE_NAME_OVERWRITE) != 0;
        overwrites.bTag = (m_bFlags & OV_TEMPLATE_TAG_OVERWRITE) != 0;
        return CreateDuplicateInstance(this, true, overwrites, uiId, pcName, pParent, bWithChildren);
    }
    OvSgTemplateNode* pInstance = new OvSgTemplateNode;
    // This is the caller's reference. When a parent definition creates this as a child,
    // Instantiate compares the count with 1 to tell whether anything else holds the instance.
    pInstance->AddRef();
    // The final 1 lists the instance with its own manager, or with this definition's manager if it
    // has none.
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    return pInstance;
}
