/*
 * Lets timeline events drive sounds through generic node pointers. Calls that take a node narrow
 * it with a dynamic_cast: those for a playing sound act on the sound node itself, while direct and
 * queued play go on to the audio manager, which must outlive this object. A null pointer or a node
 * of another class ends in a neutral answer or no action, so callers need no type check of their
 * own.
 */
#include "audio/OvAudioTimelineServices.h"

#include <atomic>

#include "audio/OvAudioManager.h"
#include "audio/OvAudioStream.h"
#include "audio/OvDefAudioNode.h"
#include "audio/OvSgAudioNode.h"

namespace
{
OvSgAudioNode* AsSound(OvNodeBase* pNode)
{
    return dynamic_cast<OvSgAudioNode*>(pNode);
}

OvDefAudioNode* AsDefinition(OvNodeBase* pNode)
{
    return dynamic_cast<OvDefAudioNode*>(pNode);
}
}  // namespace

bool OvAudioTimelineServices::GetPlayState(OvNodeBase* pSound, uint32_t& ruiPosition, uint32_t& ruiSize,
                                           float& rfDuration)
{
    OvSgAudioNode* pNode = AsSound(pSound);
    OvDefAudioNode* pDef = pNode ? pNode->GetAudioDefinition() : nullptr;
    OvAudioStream* pHandle = pNode ? pNode->GetHandle() : nullptr;
    // On failure the three outputs keep the caller's values; a sound that has no handle at the
    // moment counts as a failure too.
    if (!pDef || !pHandle)
        return false;
    // The position comes from the stream, while size and duration come from the definition.
    ruiPosition = pHandle->GetPlayPosition();
    ruiSize = pDef->Size;
    rfDuration = pDef->Duration;
    return true;
}

void OvAudioTimelineServices::Pause(OvNodeBase* pSound)
{
    if (OvSgAudioNode* pNode = AsSound(pSound))
        pNode->Pause();
}

void OvAudioTimelineServices::Resume(OvNodeBase* pSound)
{
    if (OvSgAudioNode* pNode = AsSound(pSound))
        pNode->Resume();
}

void OvAudioTimelineServices::Stop(OvNodeBase* pSound)
{
    if (OvSgAudioNode* pNode = AsSound(pSound))
        pNode->Stop();
}

void OvAudioTimelineServices::SetAutoResume(OvNodeBase* pSound, uint32_t uiOn)
{
    // Any nonzero value is stored as 1. While an atomic_ref to this field is in use, other threads
    // must reach it through atomic_ref as well.
    if (OvSgAudioNode* pNode = AsSound(pSound))
        std::atomic_ref<uint32_t>(pNode->m_uiResumeAfterPause).store(uiOn ? 1u : 0u);
}

void OvAudioTimelineServices::SetVolumeMul(OvNodeBase* pSound, float fMul)
{
    if (OvSgAudioNode* pNode = AsSound(pSound))
        OvSgAudioNode::Store(pNode->VolumeMul, fMul);
}

OvSgNode* OvAudioTimelineServices::PlayAudioNode(OvNodeBase* pDefinition, const OvVector3& position)
{
    OvDefAudioNode* pDef = AsDefinition(pDefinition);
    return pDef ? m_rManager.PlayAudioNode(pDef, position) : nullptr;
}

OvSgNode* OvAudioTimelineServices::QueueAudioNode(OvNodeBase* pDefinition, const OvVector3& position,
                                                  uint32_t uiQueue, uint32_t uiBehaviour, float fFadeIn,
                                                  float fFadeOut, float fPlayTime)
{
    OvDefAudioNode* pDef = AsDefinition(pDefinition);
    return pDef ? m_rManager.QueueAudioNode(pDef, position, uiQueue, uiBehaviour, fFadeIn, fFadeOut, fPlayTime)
                : nullptr;
}

OvNodeBase* OvAudioTimelineServices::CreateAudioDefinition()
{
    return m_rManager.CreateAudioDefinition();
}

void OvAudioTimelineServices::LoadFile(OvNodeBase* pDefinition, const char* pcFileName)
{
    if (OvDefAudioNode* pDef = AsDefinition(pDefinition))
        pDef->SetAudioFilename(pcFileName);
}

float OvAudioTimelineServices::GetDuration(OvNodeBase* pDefinition)
{
    OvDefAudioNode* pDef = AsDefinition(pDefinition);
    // 0 also stands for a node that is no definition, so this answer alone does not prove an empty
    // sound.
    return pDef ? pDef->Duration : 0.0f;
}

bool OvAudioTimelineServices::IsLooped(OvNodeBase* pDefinition)
{
    OvDefAudioNode* pDef = AsDefinition(pDefinition);
    return pDef && pDef->IsLooped();
}
