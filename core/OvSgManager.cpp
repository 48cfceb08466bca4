/*
 * Registers the manager's class record with its factory and forwards the append operations to the
 * matching add operations. The record receives the address of s_pInstance, not its value, and Get
 * casts whatever node that slot holds.
 */
#include "core/OvSgManager.h"

#include "core/OV_RTTI.h"

OvNodeBase* OvSgManager::s_pInstance = nullptr;

namespace
{
OvDummyBaseClass* NewSgManager()
{
    OvSgManager* pManager = new OvSgManager;
    pManager->SetName("OvSgManager");
    return pManager;
}
}  // namespace

OV_RTTI OvSgManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvSgManager", &OvManagerBase::s_Rtti, OvMakeClassId("OSGM"), 0,
                            192, &OvSgManager::s_pInstance, &NewSgManager);

OvSgManager* OvSgManager::Get()
{
    // A dynamic_cast of null gives null, so an unfilled slot is a valid input; a node of an
    // unrelated class gives null too.
    return dynamic_cast<OvSgManager*>(s_pInstance);
}

OvSgManager::OvSgManager() = default;

OvSgManager::~OvSgManager() = default;

void OvSgManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvSgNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvSgNode.bmp";
    s_Rtti.m_pcCategory = "Core";
}

OvNodeBase* OvSgManager::CreateNew()
{
    return NewSgManager()->GetThis();
}

OvNodeBase* OvSgManager::AppendNode(OvNodeBase* pNode)
{
    return AddNode(pNode);
}

OvSgNode* OvSgManager::AppendSgNode(OvSgNode* pNode)
{
    return AddSgNode(pNode);
}

OvDefNode* OvSgManager::AppendDefNode(OvDefNode* pNode)
{
    return AddDefNode(pNode);
}
