/*
 * Registers the window definition class under the window manager and builds its instances, each
 * linked to its definition before it joins the render list.
 */
#include "render/gl/OvDefWindowNode.h"

#include "core/OV_RTTI.h"
#include "render/gl/OvSgWindowNode.h"
#include "render/gl/OvWindowManagerBase.h"

OV_RTTI OvDefWindowNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefWindowNode", &OvDefWindowNodeBase::s_Rtti,
                                OvMakeClassId("OWDN"), 0, sizeof(OvDefWindowNode), &OvWindowManagerBase::s_pInstance,
                                &OvNewObject<OvDefWindowNode>);

void OvDefWindowNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // Classes that inherit this method carry their own type record, so the exact comparison keeps
    // them from rewriting this one's icon and category.
    if (GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = "Icons/OvWindowNode.bmp";
    s_Rtti.m_pcCategory = "Gfx";
}

OvSgNode* OvDefWindowNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    auto* pWindow = new OvSgWindowNode;
    Instantiate(pWindow, uiId, pcName, pParent, bWithChildren, 1);
    // Without a window manager the window is still instantiated and returned, only not listed.
    if (OvWindowManagerBase* pManager = OvWindowManagerBase::Get())
        pManager->AddWindowToRenderList(pWindow);
    pWindow->AddRef();
    return pWindow;
}
