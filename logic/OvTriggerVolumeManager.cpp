/*
 * Keeps the one counted link to the node that fired a volume last and offers it to the scripts
 * between Open and Close. Changes of the link go through SetTriggerNode, so the counting stays in
 * one place.
 */
#include "logic/OvTriggerVolumeManager.h"

#include "core/OV_RTTI.h"
#include "core/OvDefNode.h"
#include "core/OvSgNode.h"

OvNodeBase* OvTriggerVolumeManager::s_pInstance = nullptr;

OV_RTTI OvTriggerVolumeManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvTriggerVolumeManager", &OvManagerBase::s_Rtti,
                                       OvMakeClassId("OTVM"), 0, 192, &OvTriggerVolumeManager::s_pInstance,
                                       &OvNewObject<OvTriggerVolumeManager>);

OvTriggerVolumeManager* OvTriggerVolumeManager::Get()
{
    return dynamic_cast<OvTriggerVolumeManager*>(s_pInstance);
}

OvTriggerVolumeManager::OvTriggerVolumeManager()
{
    SetName("OvTriggerVolumeManager");
}

OvTriggerVolumeManager::~OvTriggerVolumeManager()
{
    // Drops the reference also when Close never ran; after Close the link is already null.
    SetTriggerNode(nullptr);
}

void OvTriggerVolumeManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvTriggerNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvTriggerNode.bmp";
    s_Rtti.m_pcCategory = "AI";
}

int OvTriggerVolumeManager::Open()
{
    s_Rtti.m_iObjectCount = 30;
    OvGetScriptGameServices().m_pTriggerVolumes = this;
    return 1;
}

void OvTriggerVolumeManager::Close()
{
    SetTriggerNode(nullptr);
    // The slot is cleared only while it still holds this manager, so a service installed since
    // then stays.
    if (OvGetScriptGameServices().m_pTriggerVolumes == this)
        OvGetScriptGameServices().m_pTriggerVolumes = nullptr;
    OvManagerBase::Close();
}

int OvTriggerVolumeManager::Reset(OvMessage* pMessage)
{
    SetTriggerNode(nullptr);
    return OvManagerBase::Reset(pMessage);
}

void OvTriggerVolumeManager::SetTriggerNode(OvSgNode* pNode)
{
    OvSetCountedLink(m_pTriggerNode, pNode);
}
