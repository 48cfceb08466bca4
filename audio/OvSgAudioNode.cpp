#include "audio/OvSgAudioNode.h"

#include <algorithm>

#include "audio/OvAudioManager.h"
#include "audio/OvAudioStream.h"
#include "audio/OvDefAudioNode.h"
#include "core/OV_RTTI.h"

OV_RTTI OvSgAudioNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgAudioNode", &OvSgTransformNode::s_Rtti,
                              OvMakeClassId("OAUI"), 0, 0, &OvAudioManager::s_pInstance,
                              &OvNewObject<OvSgAudioNode>);

OvSgAudioNode::OvSgAudioNode() = default;

OvSgAudioNode::~OvSgAudioNode()
{
    delete m_pHandle;
    m_pHandle = nullptr;
}

void OvSgAudioNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvAudioNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvAudioNode.bmp";
}

OvDefAudioNode* OvSgAudioNode::GetAudioDefinition() const
{
    return dynamic_cast<OvDefAudioNode*>(GetDefinition());
}

void OvSgAudioNode::Update()
{
    if (OvAudioManager* pManager = OvAudioManager::GetCurrent())
        m_uiUpdateStamp = pManager->GetUpdateCount();
}

void OvSgAudioNode::ComputeCurrentParameters()
{
    const OvDefAudioNode* pDef = GetAudioDefinition();
    OvAudioManager* pManager = OvAudioManager::GetCurrent();
    if (!pDef)
        return;
    const float fGain = pManager ? pManager->GetCategoryGain(pDef->Category) : 1.0f;
    CurrentVolume = std::clamp(pDef->Volume * VolumeMul * fGain, 0.0f, 1.0f);
    CurrentPitch = pDef->Pitch * PitchMul;
    CurrentMaxDist = pDef->MaxRadius * MaxDistMul;
}

bool OvSgAudioNode::OpenHandleLocked()
{
    if (m_pHandle)
        return true;
    const OvDefAudioNode* pDef = GetAudioDefinition();
    if (!pDef)
        return false;
    OvAudioStream* pHandle = pDef->IsPlay3D() ? static_cast<OvAudioStream*>(new OvAudioHandle3d(this))
                                              : static_cast<OvAudioStream*>(new OvAudioHandleStereo(this));
    if (!pHandle->Open())
    {
        delete pHandle;
        return false;
    }
    m_pHandle = pHandle;
    m_uiFlags |= OV_AUDIO_SG_INITIALISED;
    return true;
}

int OvSgAudioNode::Trigger(OvMessage* pMessage)
{
    OvSgTransformNode::Trigger(pMessage);
    OvAudioManager* pManager = OvAudioManager::GetCurrent();
    ComputeCurrentParameters();
    {
        OvSpinLockGuard guard(m_Lock);
        if (!OpenHandleLocked())
            return 1;
        if (IsPlaying())
            return 1;
        m_pHandle->Play();
        m_uiFlags |= OV_AUDIO_SG_PLAYING;
        m_uiFlags &= ~(OV_AUDIO_SG_PAUSED | OV_AUDIO_SG_FIRST_PLAY);
        CurrentState = Ov_SgAn_Playing;
    }
    if (pManager && !m_uiInActiveList.load())
        pManager->AddActiveNode(this);
    return 1;
}

void OvSgAudioNode::StopLocked()
{
    if (m_pHandle)
        m_pHandle->Stop();
    m_uiFlags &= ~(OV_AUDIO_SG_PLAYING | OV_AUDIO_SG_PAUSED);
    CurrentState = Ov_SgAn_WaitingToPlay;
}

int OvSgAudioNode::Stop()
{
    {
        OvSpinLockGuard guard(m_Lock);
        StopLocked();
    }
    if (OvAudioManager* pManager = OvAudioManager::GetCurrent())
        pManager->RemoveActiveNode(this);
    return 1;
}

void OvSgAudioNode::Pause()
{
    OvSpinLockGuard guard(m_Lock);
    if (m_pHandle)
        m_pHandle->SetPaused(1);
    m_uiFlags |= OV_AUDIO_SG_PAUSED;
}

void OvSgAudioNode::Resume()
{
    OvSpinLockGuard guard(m_Lock);
    if (m_pHandle)
        m_pHandle->SetPaused(0);
    m_uiFlags &= ~OV_AUDIO_SG_PAUSED;
}

void OvSgAudioNode::AudioStep(float fDelta)
{
    OvAudioManager* pManager = OvAudioManager::GetCurrent();
    if (!IsPlaying() || !GetAudioDefinition() || !pManager || !(pManager->m_uiBaseFlags & Bnf_Enabled))
        return;
    ComputeCurrentParameters();
    bool bEnded = false;
    {
        OvSpinLockGuard guard(m_Lock);
        if (IsPlaying() && m_pHandle)
        {
            m_pHandle->Update();
            bEnded = m_uiSourcePlaying.load() == 0;
            if (bEnded)
                StopLocked();
        }
    }
    if (bEnded)
        pManager->RemoveActiveNode(this);
}

void OvSgAudioNode::DeleteRuntimeData()
{
    {
        OvSpinLockGuard guard(m_Lock);
        StopLocked();
        delete m_pHandle;
        m_pHandle = nullptr;
    }
    if (OvAudioManager* pManager = OvAudioManager::GetCurrent())
        pManager->RemoveActiveNode(this);
    OvSgTransformNode::DeleteRuntimeData();
}
