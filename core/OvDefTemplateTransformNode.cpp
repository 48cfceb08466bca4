/*
 * Makes scene instances from a template definition in one of two ways, chosen by a bit of
 * m_bFlags. In duplicate mode the template base part builds the instance and this code only states
 * which properties to overwrite. In normal mode it builds the instance itself, with Instantiate
 * first and InitInstance after it, so the placement goes onto a node that is already set up.
 */
#include "core/OvDefTemplateTransformNode.h"

#include "core/OV_RTTI.h"
#include "core/OvSgTemplateTransformNode.h"
#include "core/OvTemplateManager.h"

OV_RTTI OvDefTemplateTransformNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefTemplateTransformNode",
                                           &OvDefTransformNode::s_Rtti, OvMakeClassId("OTET"), 0,
                                           OV_DEF_TEMPLATE_TRANSFORM_NODE_STORED_SIZE, &OvTemplateManager::s_pInstance,
                                           &OvNewObject<OvDefTemplateTransformNode>);

OvDefTemplateTransformNode::OvDefTemplateTransformNode() = default;

OvDefTemplateTransformNode::~OvDefTemplateTransformNode() = default;

void OvDefTemplateTransformNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // A derived template that declares nothing of its own inherits this
    // operation; its root must not get these attributes a second time.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    DeclareTemplateAttributes(pRoot, m_bFlags, true);
    s_Rtti.m_pcIcon = OV_TEMPLATE_ICON;
    s_Rtti.m_pcIcon2 = OV_TEMPLATE_ICON;
    s_Rtti.m_iClassFlagA = 1;
    OvTemplateManager::AddTemplateMenuEntries(pMenu);
}

void OvDefTemplateTransformNode::AttachNode(OvNodeBase* pNode)
{
    AttachTemplateManager(pNode);
}

OvSgNode* OvDefTemplateTransformNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                     int bWithChildren)
{
    if (m_bFlags & OV_TEMPLATE_DUPLICATE_MODE)
    {
        Overwrites overwrites;
        overwrites.bBaseFlags = (m_bFlags & OV_TEMPLATE_BASE_FLAGS_OVERWRITE) != 0;
        overwrites.bName = (m_bFlags & OV_TEMPLATE_NAME_OVERWRITE) != 0;
        overwrites.bTag = (m_bFlags & OV_TEMPLATE_TRANSFORM_TAG_OVERWRITE) != 0;
        // The matrix is handed over by address, so the overwrite takes whatever m_LocalToWorld
        // holds at this moment. Without the flag pLocalMatrix is left as Overwrites initialises
        // it.
        if (m_bFlags & OV_TEMPLATE_TRANSFORM_OVERWRITE)
            overwrites.pLocalMatrix = &m_LocalToWorld;
        return CreateDuplicateInstance(this, false, overwrites, uiId, pcName, pParent, bWithChildren);
    }
    OvSgTemplateTransformNode* pInstance = new OvSgTemplateTransformNode;
    // This reference is the one the caller receives, and it is taken before Instantiate and
    // InitInstance work on the node.
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pInstance, m_iAnimatorControlChannelIndex);
    return pInstance;
}
