/*
 * Declares the editable settings of a director, draws its range and creates its instances. The
 * schedule method and the switches share m_uiFlags, the method in the lowest three bits and the
 * switches from bit 3 up. Scheduling itself is left to the OvSgDirectorNode that CreateInstance
 * returns.
 */
#include "audio/OvDefDirectorNode.h"

#include "audio/OvAudioManager.h"
#include "audio/OvSgDirectorNode.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvAttributeDeclarer.h"
#include "physics/OvPhysicsDebugDrawSink.h"

OV_RTTI OvDefDirectorNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefDirectorNode", &OvDefTransformNode::s_Rtti,
                                  OvMakeClassId("ODID"), 0, 0, &OvAudioManager::s_pInstance,
                                  &OvNewObject<OvDefDirectorNode>);

// The order must match OvDirectorMethod, since a name's position is the value it stands for:
// "Ov_Dn_Activate_Cyclic" is entry 2.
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
    const OvAttributeDeclarer decl{pRoot};
    decl.Group("Trigger Strategy");
    // The mask limits the attribute to bits 0 to 2, so a word of 0x0B reads as method 3 with
    // TriggerWhenInRange, bit 3, set.
    if (OvAttribute* pMethod = decl.Add("ScheduleMethod", 0x10705u, &m_uiFlags, 0, OV_DIRECTOR_METHOD_MASK))
    {
        for (const char* pcName : g_apcDirectorMethodNames)
            pMethod->AddEnumName(pcName);
    }
    decl.Add("m_uiFlags", 0x20005u, &m_uiFlags);
    decl.Group("Trigger Conditions");
    decl.Flag("TriggerWhenInRange", m_uiFlags, 3);
    decl.Flag("TriggerWhenInParentVolume", m_uiFlags, 4);
    decl.Flag("StopIfNotInParentVolume", m_uiFlags, 5);
    decl.Flag("StopWhenOutOfRange", m_uiFlags, 6);
    decl.Group("Trigger Range");
    decl.Add("ActiveRadius", 0xA07u, &ActiveRadius);
    decl.Group("Start Delay");
    decl.Flag("UseInitialDelay", m_uiFlags, 7);
    decl.Add("MinInitialDelay", 0xA07u, &MinInitialDelay);
    decl.Add("MaxInitialDelay", 0xA07u, &MaxInitialDelay);
    decl.Add("MinRepeatDelay", 0xA07u, &MinRepeatDelay);
    decl.Add("MaxRepeatDelay", 0xA07u, &MaxRepeatDelay);
}

void OvDefDirectorNode::DebugRender()
{
    // The request bit is cleared even when there is no sink to draw to. The children are visited
    // in either case, each through its own DebugRender.
    m_uiBaseFlags &= ~Bnf_ActiveDebugRender;
    if (OvPhysicsDebugDrawSink* pDraw = OvGetPhysicsDebugDraw())
        pDraw->DrawWireSphere(0x60008080u, m_LocalToWorld.GetTranslation(), ActiveRadius, 4, 16);
    for (OvDefNode* pChild = GetFirstChildDef(); pChild; pChild = pChild->GetNextSiblingDef())
        pChild->DebugRender();
}

OvSgNode* OvDefDirectorNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    auto* pInstance = new OvSgDirectorNode;
    // This reference is the one handed to the caller, and it also keeps the instance alive through
    // the set-up calls below.
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pInstance, m_iAnimatorControlChannelIndex);
    return pInstance;
}
