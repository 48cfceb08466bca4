#include "game/screens/OvDefInventoryItemNode.h"

#include "core/OV_RTTI.h"
#include "core/OvSgNode.h"
#include "game/screens/OvSgInventoryItemNode.h"
#include "platform/OvPlayerInputOptions.h"
#include "runtime/OvApp.h"

OV_RTTI OvDefInventoryItemNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefInventoryItemNode", &OvDefNode::s_Rtti,
                                       OvMakeClassId("OIID"), 0, sizeof(OvDefInventoryItemNode),
                                       &g_pAdventureGameManagerSlot, &OvNewObject<OvDefInventoryItemNode>);

namespace
{
const char g_acIcon[] = "Icons/OvInventoryItem.bmp";
}  // namespace

void OvDefInventoryItemNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = g_acIcon;
    s_Rtti.m_pcIcon2 = g_acIcon;
}

OvSgNode* OvDefInventoryItemNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                 int bWithChildren)
{
    OvApp* pApp = OvGetApp();
    OvNodeBase* pMade = pApp ? pApp->CreateNodeByClassName(OvString(OvSgInventoryItemNode::s_Rtti.GetName()), 0)
                             : nullptr;
    auto* pInstance = dynamic_cast<OvSgNode*>(pMade);
    if (!pInstance)
    {
        // A factory that made something else: nothing is attached.
        OvNodeBase::Release(pMade);
        return nullptr;
    }
    // The factory has listed it with its manager already.
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 0);
    return pInstance;
}
