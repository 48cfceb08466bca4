/*
 * Fills in the animation manager's class record and changes the paused flag, either alone or
 * together with a rewind of the streams in the scene-node instance list.
 */
#include "anim/OvAnimationManager.h"

#include "anim/OvSgAnimStreamNode.h"
#include "core/OV_RTTI.h"
#include "core/OvSgNode.h"

OvNodeBase* OvAnimationManager::s_pInstance = nullptr;
OV_RTTI OvAnimationManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvAnimationManager", &OvManagerBase::s_Rtti,
                                   OvMakeClassId("OANM"), 0, 208, &OvAnimationManager::s_pInstance,
                                   &OvNewObject<OvAnimationManager>);

namespace
{
constexpr const char* kIcon = "Icons/OvAnimatorNode.bmp";
}

OvAnimationManager* OvAnimationManager::Get()
{
    return dynamic_cast<OvAnimationManager*>(s_pInstance);
}

OvAnimationManager::OvAnimationManager()
{
    SetName("OvAnimationManager");
    m_iPriority = -973;
}

OvAnimationManager::~OvAnimationManager() = default;

void OvAnimationManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // A derived class that reports its own record leaves this one's category alone.
    if (GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcCategory = "Animation";
}

int OvAnimationManager::Open()
{
    s_Rtti.m_pcIcon = kIcon;
    s_Rtti.m_pcIcon2 = kIcon;
    s_Rtti.m_iClassFlagA = 30;
    return 1;
}

int OvAnimationManager::SetPaused(int bPaused)
{
    m_bPaused = bPaused != 0 ? 1 : 0;
    return m_bPaused;
}

void OvAnimationManager::PauseAndRewindStreams()
{
    m_bPaused = 1;
    OvSgNode* pNode = m_pSgNodes;
    if (pNode)
        pNode->AddRef();
    while (pNode)
    {
        if (auto* pStream = dynamic_cast<OvSgAnimStreamNode*>(pNode))
            pStream->RewindStopped();
        // The next node is read after the rewind and referenced before the current one is
        // released, because that release may be the last and would take the link with it.
        OvSgNode* pNext = pNode->m_pNextInstance;
        if (pNext)
            pNext->AddRef();
        OvNodeBase::Release(pNode);
        pNode = pNext;
    }
}
