/*
 * Defines the folder manager together with the folder definition and folder instance classes. The
 * three class records share the manager's instance slot, which is how both node classes are tied
 * to the manager. A definition makes its instances in CreateInstance. Apart from icons and a time
 * reset, the nodes lean on their transform bases.
 */
#include "world/OvFolderManager.h"

#include "core/OV_RTTI.h"
#include "core/OvDefTransformNodeRecord.h"
#include "core/OvSgTransformNodeRecord.h"
#include "world/OvDefFolderNode.h"
#include "world/OvSgFolderNode.h"

// The class records below store the address of this slot, not its value, so they can be built
// while it is still null.
OvNodeBase* OvFolderManager::s_pInstance = nullptr;

namespace
{
OvDummyBaseClass* NewFolderManager()
{
    return new OvFolderManager;
}
const char kFolderIcon[] = "Icons/FolderLogob.bmp";
}  // namespace

OV_RTTI OvFolderManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvFolderManager", &OvManagerBase::s_Rtti, OvMakeClassId("OFLM"),
                                0, 240, &OvFolderManager::s_pInstance, &NewFolderManager);
OV_RTTI OvDefFolderNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefFolderNode", &OvDefTransformNode::s_Rtti,
                                OvMakeClassId("OFLD"), 0, OV_DEF_TRANSFORM_NODE_STORED_SIZE,
                                &OvFolderManager::s_pInstance, &OvNewObject<OvDefFolderNode>);
OV_RTTI OvSgFolderNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgFolderNode", &OvSgTransformNode::s_Rtti, OvMakeClassId("OFLS"),
                               0, OV_SG_TRANSFORM_NODE_STORED_SIZE, &OvFolderManager::s_pInstance,
                               &OvNewObject<OvSgFolderNode>);

OvFolderManager::OvFolderManager()
{
    SetName("OvFolderManager");
}

OvFolderManager::~OvFolderManager() = default;

void OvFolderManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = kFolderIcon;
    s_Rtti.m_pcIcon2 = kFolderIcon;
    s_Rtti.m_pcCategory = "Core";
}

OvDefFolderNode::~OvDefFolderNode() = default;

void OvDefFolderNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = kFolderIcon;
    s_Rtti.m_pcIcon2 = kFolderIcon;
}

OvSgNode* OvDefFolderNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    auto* pInstance = new OvSgFolderNode;
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pInstance, m_iAnimatorControlChannelIndex);
    // This reference travels with the returned pointer and belongs to the caller, who has to
    // release it.
    pInstance->AddRef();
    return pInstance;
}

OvSgFolderNode::~OvSgFolderNode() = default;

void OvSgFolderNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = kFolderIcon;
    s_Rtti.m_pcIcon2 = kFolderIcon;
}

int OvSgFolderNode::Reset(OvMessage* pMessage)
{
    // The local time goes back to zero first, so the base reset already runs with the restarted
    // time.
    LocalTime = 0.0f;
    return OvSgTransformNode::Reset(pMessage);
}
