/*
 * Writes a fixed value into a named attribute of another node when triggered, and optionally a
 * second value at reset. The definition copies its settings into each instance it creates, and the
 * instance does the work. Reset has to run first, since it is what finds the target and attribute;
 * Trigger then only writes through the stored pair.
 */
#include "logic/OvSetAttr.h"

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "logic/OvAttributeTarget.h"
#include "logic/OvRampManager.h"

OV_RTTI OvDefSetAttr::s_Rtti(OV_CLASS_KIND_NODE, "OvDefSetAttr", &OvDefNode::s_Rtti, OvMakeClassId("ORSA"), 0, 240,
                             &OvRampManager::s_pInstance, &OvNewObject<OvDefSetAttr>);
OV_RTTI OvSgSetAttr::s_Rtti(OV_CLASS_KIND_NODE, "OvSgSetAttr", &OvSgNode::s_Rtti, OvMakeClassId("ORSa"), 0, 256,
                            &OvRampManager::s_pInstance, &OvNewObject<OvSgSetAttr>);

namespace
{
// Both classes declare through this one function, so their attribute names and types cannot drift
// apart. The fields come in as pointers because each class holds its own copies.
void DeclareSetAttrAttributes(OV_RTTI& rRecord, OvAttribute* pRoot, OvString* pTargetUid, OvString* pAttributeName,
                              float* pfValue, uint32_t* puiResetAttr, float* pfResetValue)
{
    rRecord.m_pcIcon = "Icons/OvRampNode.bmp";
    rRecord.m_pcIcon2 = "Icons/OvRampNode.bmp";
    pRoot->AddAttribute("TargetUid", MakeAttributeType(ATTR_TYPE_STRING), pTargetUid);
    pRoot->AddAttribute("AttributeName", MakeAttributeType(ATTR_TYPE_STRING), pAttributeName);
    pRoot->AddAttribute("AttributeValue", MakeAttributeType(ATTR_TYPE_F32), pfValue);
    pRoot->AddAttribute("ResetAttr", MakeAttributeType(0x405u), puiResetAttr);
    pRoot->AddAttribute("AttributeResetValue", MakeAttributeType(ATTR_TYPE_F32), pfResetValue);
}
}  // namespace

// --- Definition ------------------------------------------------------------------------

OvDefSetAttr::OvDefSetAttr() = default;

OvDefSetAttr::~OvDefSetAttr() = default;

void OvDefSetAttr::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    DeclareSetAttrAttributes(s_Rtti, pRoot, &TargetUid, &AttributeName, &AttributeValue, &ResetAttr,
                             &AttributeResetValue);
}

OvSgNode* OvDefSetAttr::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    OvSgSetAttr* pInstance = new OvSgSetAttr;
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    // The settings are copied by value, so a later change to the definition does not reach
    // instances that already exist.
    pInstance->AttributeName = AttributeName;
    pInstance->TargetUid = TargetUid;
    pInstance->AttributeValue = AttributeValue;
    pInstance->AttributeResetValue = AttributeResetValue;
    pInstance->ResetAttr = ResetAttr;
    return pInstance;
}

// --- Instance --------------------------------------------------------------------------

OvSgSetAttr::OvSgSetAttr() = default;

OvSgSetAttr::~OvSgSetAttr()
{
    OvSetCountedLink(m_pTarget, static_cast<OvNodeBase*>(nullptr));
}

void OvSgSetAttr::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    DeclareSetAttrAttributes(s_Rtti, pRoot, &TargetUid, &AttributeName, &AttributeValue, &ResetAttr,
                             &AttributeResetValue);
}

void OvSgSetAttr::ResolveTarget()
{
    // A held target ends the search, so a caller that wants a fresh lookup must drop the link
    // first, as Reset does.
    if (m_pTarget)
        return;
    OvNodeBase* pTarget = FindAttributeTargetNode(this, TargetUid);
    if (!pTarget)
        return;
    m_pAttribute = FindClassAttribute(pTarget, AttributeName);
    // The target is linked whatever the attribute lookup gave, so a further call does not search
    // again until the next reset.
    OvSetCountedLink(m_pTarget, pTarget);
}

void OvSgSetAttr::Apply()
{
    WriteAttributeValue(m_pAttribute, m_pTarget, AttributeValue);
}

void OvSgSetAttr::ApplyReset()
{
    if (ResetAttr)
        WriteAttributeValue(m_pAttribute, m_pTarget, AttributeResetValue);
}

int OvSgSetAttr::Reset(OvMessage* pMessage)
{
    // The pointer belongs to the old target's class, so it is cleared before anything else. With
    // an empty name it stays null and later triggers write nothing.
    m_pAttribute = nullptr;
    if (AttributeName.IsEmpty())
        return 1;
    // Without this release ResolveTarget would return at once and leave m_pAttribute null.
    OvSetCountedLink(m_pTarget, static_cast<OvNodeBase*>(nullptr));
    ResolveTarget();
    // The reset value can only be written once the lookup above has filled in the target and
    // attribute.
    ApplyReset();
    OvSgNode::Reset(pMessage);
    return 1;
}

int OvSgSetAttr::Trigger(OvMessage* pMessage)
{
    OvSgNode::Trigger(pMessage);
    Apply();
    return 1;
}
