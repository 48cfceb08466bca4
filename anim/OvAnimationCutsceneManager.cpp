/*
 * Keeps cut-scene definitions loaded by name and runs them. StartCutScene goes through
 * LoadCutScene, which builds a missing one from its file and stores its reference in m_Loaded, and
 * then looks the name up again with FindCutScene; StopCutScene only looks up. Lookups go through
 * the base class's FindDefNodeByName, not through m_Loaded, which serves only to hold the
 * references. A successful start or stop also writes the cut-scene flag of OvAnimationManager,
 * which the curve sampler shares.
 */
#include "anim/OvAnimationCutsceneManager.h"

#include "anim/OvAnimationManager.h"
#include "anim/OvCutSceneItem.h"
#include "anim/OvCutSceneSupport.h"
#include "anim/OvDefAnimationCutSceneNode.h"
#include "core/OV_RTTI.h"
#include "runtime/OvClockManager.h"
#include "runtime/OvFileManager.h"
#include "runtime/OvMessageManager.h"

OvNodeBase* OvAnimationCutsceneManager::s_pInstance = nullptr;
OV_RTTI OvAnimationCutsceneManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvAnimationCutsceneManager",
                                           &OvManagerBase::s_Rtti, OvMakeClassId("OCSM"), 0, 192,
                                           &OvAnimationCutsceneManager::s_pInstance,
                                           &OvNewObject<OvAnimationCutsceneManager>);

namespace
{
constexpr const char* kIcon = "Icons/OvAnimatorNode.bmp";
}

OvAnimationCutsceneManager* OvAnimationCutsceneManager::Get()
{
    return dynamic_cast<OvAnimationCutsceneManager*>(s_pInstance);
}

OvAnimationCutsceneManager::OvAnimationCutsceneManager()
{
    SetName("OvAnimationCutsceneManager");
    m_iPriority = -973;
}

OvAnimationCutsceneManager::~OvAnimationCutsceneManager()
{
    ReleaseLoadedCutScenes();
}

void OvAnimationCutsceneManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcCategory = "Animation";
}

int OvAnimationCutsceneManager::Open()
{
    s_Rtti.m_pcIcon = kIcon;
    s_Rtti.m_pcIcon2 = kIcon;
    s_Rtti.m_iClassFlagA = 30;
    return 1;
}

void OvAnimationCutsceneManager::DeleteRuntimeData()
{
    ReleaseLoadedCutScenes();
    OvManagerBase::DeleteRuntimeData();
}

void OvAnimationCutsceneManager::ReleaseLoadedCutScenes()
{
    // The list is swapped out first, so m_Loaded is already empty while the nodes are torn down,
    // and a second call, such as the destructor's after DeleteRuntimeData, releases nothing twice.
    std::vector<OvDefAnimationCutSceneNode*> loaded;
    loaded.swap(m_Loaded);
    for (OvDefAnimationCutSceneNode* pCutScene : loaded)
    {
        pCutScene->DeleteRuntimeData();
        OvNodeBase::Release(pCutScene);
    }
}

OvDefAnimationCutSceneNode* OvAnimationCutsceneManager::FindCutScene(const char* pcName)
{
    OvDefNode* pDef = FindDefNodeByName(pcName ? pcName : "");
    auto* pCutScene = dynamic_cast<OvDefAnimationCutSceneNode*>(pDef);
    // A node of another class gives its lookup reference back here; on success that reference
    // passes to the caller, who must release it.
    if (!pCutScene)
        OvNodeBase::Release(pDef);
    return pCutScene;
}

bool OvAnimationCutsceneManager::LoadCutScene(const char* pcName, OvSgNode* pRoot)
{
    if (OvDefAnimationCutSceneNode* pFound = FindCutScene(pcName))
    {
        OvNodeBase::Release(pFound);
        return true;
    }
    OvFileManager* pFiles = OvFileManager::Get();
    if (!pFiles || !pFiles->FileExists(pcName ? pcName : ""))
        return false;
    OvNodeBase* pNode = CreateNode(pcName ? pcName : "", FindClassOfId(OvMakeClassId("OCSD")));
    auto* pCutScene = dynamic_cast<OvDefAnimationCutSceneNode*>(pNode);
    if (!pCutScene)
    {
        OvNodeBase::Release(pNode);
        return false;
    }
    // The reference from CreateNode moves into m_Loaded only after a build that answers 1; any
    // other answer drops the runtime data and the reference.
    if (pCutScene->BuildFromFile(pRoot) != 1)
    {
        pCutScene->DeleteRuntimeData();
        OvNodeBase::Release(pCutScene);
        return false;
    }
    m_Loaded.push_back(pCutScene);
    return true;
}

int OvAnimationCutsceneManager::StartCutScene(const char* pcName, OvSgNode* pRoot)
{
    LoadCutScene(pcName, pRoot);
    // This lookup decides the result, not the load's answer; when it finds nothing, the clock and
    // the flag stay untouched.
    OvDefAnimationCutSceneNode* pCutScene = FindCutScene(pcName);
    if (!pCutScene)
        return 0;
    for (uint32_t i = 0; i < pCutScene->GetItemCount(); ++i)
        pCutScene->GetItem(i)->Start(pCutScene);
    OvNodeBase::Release(pCutScene);
    if (OvClockManager* pClock = OvClockManager::Get())
    {
        pClock->TimerHook();
        pClock->ClearFrameTime();
    }
    if (OvAnimationManager* pAnim = OvAnimationManager::Get())
        pAnim->m_bCutScene = 1;
    return 1;
}

int OvAnimationCutsceneManager::StopCutScene(const char* pcName, int bReset)
{
    // Sent before the lookup, so it goes out even when no cut-scene has that name.
    if (OvMessageManager* pMessages = OvMessageManager::Get())
        pMessages->SendToManager(OV_NARRATIVE_MANAGER_CLASS_ID, "ResetSidToIgnore", 0);
    OvDefAnimationCutSceneNode* pCutScene = FindCutScene(pcName);
    if (!pCutScene)
        return 0;
    pCutScene->Stop(bReset);
    OvNodeBase::Release(pCutScene);
    if (OvAnimationManager* pAnim = OvAnimationManager::Get())
        pAnim->m_bCutScene = 0;
    return 1;
}
