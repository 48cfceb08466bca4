#include "render/OvSgRuntimeEntityNode.h"

#include "core/OV_RTTI.h"
#include "render/OvDefRuntimeEntityNode.h"
#include "render/OvEntityManager.h"
#include "render/OvRenderFrameServices.h"
#include "render/OvWindowDisplayLists.h"

static constexpr uint32_t OV_SG_RUNTIME_ENTITY_OBJECT_SIZE = 1488;
// Window flag of windows that leave code-built entities out.
static constexpr uint32_t OV_WINDOW_NO_CODE_BUILT = 0x200u;

OV_RTTI OvSgRuntimeEntityNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgRuntimeEntityNode", &OvSgEntityNode::s_Rtti,
                                      OV_DEFAULT_CLASS_ID, 0, OV_SG_RUNTIME_ENTITY_OBJECT_SIZE,
                                      &OvEntityManager::s_pInstance, nullptr);

void OvSgRuntimeEntityNode::VisitRender(uint32_t uiMask)
{
    OvDefEntityNode* pDef = GetEntityDefinition();
    const OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    OvWindowDisplayLists* pWindow = pServices ? pServices->GetCurrentWindow() : nullptr;
    if (pDef && (pDef->m_uiRenderFlags & OV_DEF_CODE_BUILT) && pWindow &&
        (pWindow->GetFlags() & OV_WINDOW_NO_CODE_BUILT))
    {
        // Left out with its subtree; the siblings are still visited, each held
        // while it is, so a visit that lets a sibling go cannot free it under us.
        if (!m_pPrevSibling)
        {
            OvSgNode* pSibling = m_pNextSibling;
            while (pSibling)
            {
                pSibling->AddRef();
                VisitSceneNode(pSibling, uiMask);
                OvSgNode* pNext = pSibling->GetNextSibling();
                OvNodeBase::Release(pSibling);
                pSibling = pNext;
            }
        }
        return;
    }
    // The plain visit: no fog, lights or projectors pushed for the subtree.
    OvSgNode::VisitRender(uiMask);
}
