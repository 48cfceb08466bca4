/*
 * Sends the node's message when triggered, combining the instance's record with the definition's,
 * and names the instigator as sender if one was set. The instigator serves one send and is then
 * dropped.
 */
#include "logic/OvSgEventNode.h"

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "logic/OvDefEventNode.h"
#include "logic/OvTimelineManager.h"

OV_RTTI OvSgEventNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgEventNode", &OvSgNode::s_Rtti, OvMakeClassId("OEvS"), 0, 256,
                              &OvTimelineManager::s_pInstance, &OvNewObject<OvSgEventNode>);

OvSgEventNode::OvSgEventNode() = default;

OvSgEventNode::~OvSgEventNode()
{
    SetInstigator(nullptr);
}

void OvSgEventNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvEventNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvEventNode.bmp";
    DeclareSgEventMessage(pRoot, m_Message, "", nullptr);
}

int OvSgEventNode::Trigger(OvMessage* pMessage)
{
    OvSgNode::Trigger(pMessage);
    const OvDefEventNode* pDef = dynamic_cast<const OvDefEventNode*>(GetDefinition());
    if (!pDef)
        return 0;
    // The send may release the last outside reference to either node.
    OvNodeBase* pInstigator = m_pInstigator;
    if (pInstigator)
        pInstigator->AddRef();
    AddRef();
    SendEventMessage(m_Message, pDef->m_Message, this, pInstigator);
    // This gives up the member's reference only; the one taken above keeps pInstigator valid until
    // its own release.
    SetInstigator(nullptr);
    OvNodeBase::Release(pInstigator);
    // This comes last because it may destroy the node, after which no member may be touched.
    OvNodeBase::Release(this);
    return 1;
}
