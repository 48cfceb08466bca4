#include "world/OvSceneGraphManager.h"

#include "core/OV_RTTI.h"
#include "runtime/OvApp.h"
#include "world/OvCameraStandIns.h"
#include "world/OvSgSceneNode.h"

OvNodeBase* OvSceneGraphManager::s_pInstance = nullptr;
OV_RTTI OvSceneGraphManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvSceneGraphManager", &OvManagerBase::s_Rtti,
                                    OvMakeClassId("OSCM"), 0, 192, &OvSceneGraphManager::s_pInstance,
                                    &OvNewObject<OvSceneGraphManager>);

OvSceneGraphManager* OvSceneGraphManager::Get()
{
    return dynamic_cast<OvSceneGraphManager*>(s_pInstance);
}

OvSceneGraphManager::OvSceneGraphManager()
{
    m_iPriority = -945;
    SetName("OvSceneGraphManager");
}

OvSceneGraphManager::~OvSceneGraphManager()
{
    ReleaseScenes();
}

void OvSceneGraphManager::ReleaseScenes()
{
    OvSgSceneNode* pOverlay = m_pOverlayScene;
    OvSgSceneNode* pDefault = m_pDefaultScene;
    m_pOverlayScene = m_pDefaultScene = nullptr;
    OvNodeBase::Release(pOverlay);
    OvNodeBase::Release(pDefault);
}

void OvSceneGraphManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcCategory = "Core";
}

int OvSceneGraphManager::Open()
{
    if (OvApp* pApp = OvGetApp())
        pApp->JoinUpdateList(this);
    return 1;
}

OvSgSceneNode* OvSceneGraphManager::CreateScene()
{
    OvSgSceneNode* pScene = new OvSgSceneNode;
    pScene->CreateRuntimeData();
    AddSgNode(pScene);
    pScene->AddRef();
    return pScene;
}

void OvSceneGraphManager::AddToDefaultScene(OvSgNode* pNode)
{
    if (m_pDefaultScene && pNode)
        m_pDefaultScene->AddChildFirst(pNode);
}

int OvSceneGraphManager::CreateRuntimeData()
{
    OvWindowStandIn& windows = OvGetWindowStandIn();
    // Without the windows that show them the built-in scenes are of no use:
    // start-up fails.
    if (!windows.m_bHasWindows)
        return 0;
    if (!m_pDefaultScene)
    {
        m_pDefaultScene = CreateScene();
        m_pDefaultScene->SetName("OvDefaultScene");
        windows.m_DefaultWindowScenes.push_back(m_pDefaultScene);
    }
    if (!m_pOverlayScene)
    {
        m_pOverlayScene = CreateScene();
        m_pOverlayScene->SetName("OverlayScene");
        windows.m_OverlayWindowScenes.push_back(m_pOverlayScene);
    }
    return 1;
}

void OvSceneGraphManager::DeleteRuntimeData()
{
    if (m_pOverlayScene)
        m_pOverlayScene->RemoveFromTree(1, 1);
    if (m_pDefaultScene)
        m_pDefaultScene->RemoveFromTree(1, 1);
    ReleaseScenes();
    OvManagerBase::DeleteRuntimeData();
}

void OvSceneGraphManager::UpdateAllScenes()
{
    for (OvSgNode* pNode = m_pSgNodes; pNode; pNode = pNode->m_pNextInstance)
    {
        if ((pNode->m_uiBaseFlags & OV_SCENE_UPDATE_MASK) == OV_SCENE_UPDATE_MASK)
            pNode->UpdateTree(OV_SCENE_UPDATE_MASK);
        else
            pNode->EmptyLists();   // a scene drawn without its update holds no stale lights
    }
}

OvSgNode* OvSceneGraphManager::GetRootNode(int iIndex) const
{
    if (iIndex < 0)
        return nullptr;
    OvSgNode* pNode = m_pSgNodes;
    for (int i = 0; pNode && i < iIndex; ++i)
        pNode = pNode->m_pNextInstance;
    if (!pNode && iIndex == OV_SCENE_ROOT_ATTACH_INDEX)
        return m_pDefaultScene;
    return pNode;
}
