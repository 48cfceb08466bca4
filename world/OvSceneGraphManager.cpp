#include "world/OvSceneGraphManager.h"

#include "core/OV_RTTI.h"
#include "runtime/OvApp.h"
#include "world/OvWorldRecords.h"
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
    OvWorldWindow& windows = OvGetWorldWindow();
    // Without the windows that show them the built-in scenes are of no use:
    // start-up fails.
    if (!windows.HasWindows())
        return 0;
    if (!m_pDefaultScene)
    {
        m_pDefaultScene = CreateScene();
        m_pDefaultScene->SetName("OvDefaultScene");
        windows.AddSceneToDefaultWindow(m_pDefaultScene);
    }
    if (!m_pOverlayScene)
    {
        m_pOverlayScene = CreateScene();
        m_pOverlayScene->SetName("OverlayScene");
        windows.AddSceneToOverlayWindow(m_pOverlayScene);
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
    // The manager's own roots are its two built-in scenes, whatever other scenes
    // its instance list holds in front of them. It keeps no third one: what the
    // application attaches there (a previewed instance) goes to the default
    // scene, where it is seen.
    switch (iIndex)
    {
    case 0:
        return m_pDefaultScene;
    case 1:
        return m_pOverlayScene;
    case OV_SCENE_ROOT_ATTACH_INDEX:
        return m_pDefaultScene;
    default:
        return nullptr;
    }
}
