/*
 * Makes the tool node that runs and draws the UI, holds it with a reference of its own, and gives
 * access to the scene manager and the global textures. CreateRuntimeData and DeleteRuntimeData
 * form a pair; the destructor drops the node if it is still held. Close marks the texture table
 * closed, and the destructor clears it.
 */
#include "ui/OvVelaToolManager.h"

#include "core/OV_RTTI.h"
#include "core/OvSgNode.h"
#include "ui/OvVelaToolNode.h"
#include "ui/SceneManager.h"
#include "world/OvSceneGraphManager.h"

OvNodeBase* OvVelaToolManager::s_pInstance = nullptr;
OV_RTTI OvVelaToolManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvVelaToolManager", &OvManagerBase::s_Rtti,
                                  OvMakeClassId("OSUM"), 0, 192, &OvVelaToolManager::s_pInstance,
                                  &OvNewObject<OvVelaToolManager>);

OvVelaToolManager* OvVelaToolManager::Get()
{
    return dynamic_cast<OvVelaToolManager*>(s_pInstance);
}

const CustomTextureTable* OvVelaToolManager::FindGlobalTextures()
{
    OvVelaToolManager* pManager = Get();
    return pManager ? &pManager->m_GlobalTextures : nullptr;
}

OvVelaToolManager::OvVelaToolManager()
{
    m_iPriority = -920;
    SetName("OvVelaToolManager");
}

OvVelaToolManager::~OvVelaToolManager()
{
    OvVelaToolNode* pNode = m_pToolNode;
    m_pToolNode = nullptr;
    OvNodeBase::Release(pNode);
    m_GlobalTextures.Clear();
}

SceneManager& OvVelaToolManager::GetSceneManager()
{
    return SceneManager::Get();
}

int OvVelaToolManager::CreateRuntimeData()
{
    // A repeated call keeps the existing node, so this manager does not make a second one that
    // would also step the UI.
    if (m_pToolNode)
        return 1;
    m_pToolNode = new OvVelaToolNode;
    m_pToolNode->AddRef();
    OvSgNode* pOverlay = nullptr;
    if (OvSceneGraphManager* pScenes = OvSceneGraphManager::Get())
        pOverlay = pScenes->FindSgNodeByName("OverlayScene");
    if (pOverlay)
        pOverlay->AddChild(m_pToolNode);
    m_pToolNode->SetName("VelaTool_Renderer");
    StartLayoutView(m_LayoutView);
    // Balances the reference the lookup returned, after the last use of pOverlay.
    OvNodeBase::Release(pOverlay);
    return 1;
}

void OvVelaToolManager::DeleteRuntimeData()
{
    if (!m_pToolNode)
        return;
    OvVelaToolNode* pNode = m_pToolNode;
    m_pToolNode = nullptr;
    // The manager's reference still holds the node while it leaves the tree, so the release has to
    // come second.
    pNode->RemoveFromTree(1, 1);
    OvNodeBase::Release(pNode);
}

void OvVelaToolManager::Close()
{
    m_GlobalTextures.m_bClosed = 1;
    OvManagerBase::Close();
}
