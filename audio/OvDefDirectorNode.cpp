#include "audio/OvDefDirectorNode.h"

#include "audio/OvAudioManager.h"
#include "audio/OvSgDirectorNode.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "physics/OvPhysicsDebugDrawStandIn.h"

OV_RTTI OvDefDirectorNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefDirectorNode", &OvDefTransformNode::s_Rtti,
                                  OvMakeClassId("ODID"), 0, 0, &OvAudioManager::s_pInstance,
                                  &OvNewObject<OvDefDirectorNode>);

const char* const g_apcDirectorMethodNames[4] = {"Ov_Dn_Activate_All", "Ov_Dn_Activate_PingPong",
                                                 "Ov_Dn_Activate_Cyclic", "Ov_Dn_Activate_Random"};

OvDefDirectorNode::OvDefDirectorNode() = default;
OvDefDirectorNode::~OvDefDirectorNode() = default;

void OvDefDirectorNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvAudioNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvAudioNode.bmp";
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    auto declare = [pRoot](const char* pcName, uint32_t uiKind, void* pField, int32_t iBit = -1,
                           uint32_t uiMask = 0xFFFFFFFFu) {
        OvAttributeType type;
        InitAttributeType(type, uiKind, 0, 0x7FFFFFFFu);
        return pRoot->AddAttribute(pcName, type, pField, 1, iBit, uiMask, nullptr);
    };
    auto group = [&](const char* pcName) { declare(pcName, ATTR_KIND_GROUP_HEADER, nullptr); };
    auto flag = [&](const char* pcName, int32_t iBit) {
        declare(pcName, ATTR_KIND_FLAG_BIT, &m_uiFlags, iBit, 1u << iBit);
    };
    group("Trigger Strategy");
    if (OvAttribute* pMethod = declare("ScheduleMethod", 0x10705u, &m_uiFlags, 0, OV_DIRECTOR_METHOD_MASK))
    {
        for (const char* pcName : g_apcDirectorMethodNames)
            pMethod->AddEnumName(pcName);
    }
    declare("m_uiFlags", 0x20005u, &m_uiFlags);
    group("Trigger Conditions");
    flag("TriggerWhenInRange", 3);
    flag("TriggerWhenInParentVolume", 4);
    flag("StopIfNotInParentVolume", 5);
    flag("StopWhenOutOfRange", 6);
    group("Trigger Range");
    declare("ActiveRadius", 0xA07u, &ActiveRadius);
    group("Start Delay");
    flag("UseInitialDelay", 7);
    declare("MinInitialDelay", 0xA07u, &MinInitialDelay);
    declare("MaxInitialDelay", 0xA07u, &MaxInitialDelay);
    declare("MinRepeatDelay", 0xA07u, &MinRepeatDelay);
    declare("MaxRepeatDelay", 0xA07u, &MaxRepeatDelay);
}

void OvDefDirectorNode::DebugRender()
{
    m_uiBaseFlags &= ~Bnf_ActiveDebugRender;
    if (OvPhysicsDebugDrawStandIn* pDraw = OvGetPhysicsDebugDraw())
        pDraw->DrawWireSphere(0x60008080u, m_LocalToWorld.GetTranslation(), ActiveRadius, 4, 16);
    for (OvDefNode* pChild = GetFirstChildDef(); pChild; pChild = pChild->GetNextSiblingDef())
        pChild->DebugRender();
}

OvSgNode* OvDefDirectorNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    auto* pInstance = new OvSgDirectorNode;
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pInstance, m_iAnimatorControlChannelIndex);
    return pInstance;
}
