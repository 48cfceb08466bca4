#include "game/screens/OvFactoryInstance.h"

#include "core/OV_RTTI.h"
#include "core/OvDefNode.h"
#include "core/OvSgNode.h"
#include "runtime/OvApp.h"

OvSgNode* OvInstantiateFromFactory(OvDefNode& rDef, const OV_RTTI& rClass, uint32_t uiId, const char* pcName,
                                   OvSgNode* pParent, int bWithChildren)
{
    OvApp* pApp = OvGetApp();
    OvNodeBase* pMade = pApp ? pApp->CreateNodeByClassName(OvString(rClass.GetName()), 0) : nullptr;
    auto* pInstance = dynamic_cast<OvSgNode*>(pMade);
    if (!pInstance)
    {
        // A factory that made something else: nothing is attached.
        OvNodeBase::Release(pMade);
        return nullptr;
    }
    // The factory has listed it with its manager already.
    rDef.Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 0);
    return pInstance;
}
