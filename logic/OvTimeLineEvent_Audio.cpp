/*
 * Plays a sound for the span of a timeline event and keeps it in step with the timeline. OnStart
 * fills m_pPlaying, either with the scene's own audio node or with the node the audio service
 * returns for a definition; Update then drives volume, placement and pausing through that link,
 * and OnEnd drops it. With m_uiQueue at 0 this event fades, places and stops the sound itself,
 * while for a queued definition the lead times and Duration are handed over once at the start.
 * Duration and m_fLoopCount are tied to the sound's length in PostReset and after edits.
 */
#include "logic/OvTimeLineEvent_Audio.h"

#include <cstdio>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvSgTransformNode.h"
#include "core/OvVector3.h"
#include "logic/OvTimelineManager.h"
#include "logic/OvTimelineServices.h"
#include "runtime/OvClockManagerBase.h"

OV_RTTI OvDefTimeLineEvent_Audio::s_Rtti(OV_CLASS_KIND_NODE, "OvDefTimeLineEvent_Audio",
                                         &OvDefTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE17"), 0, 224,
                                         &OvTimelineManager::s_pInstance, &OvNewObject<OvDefTimeLineEvent_Audio>);
OV_RTTI OvSgTimeLineEvent_Audio::s_Rtti(OV_CLASS_KIND_NODE, "OvSgTimeLineEvent_Audio",
                                        &OvSgTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE18"), 0, 320,
                                        &OvTimelineManager::s_pInstance, &OvNewObject<OvSgTimeLineEvent_Audio>);

namespace
{
constexpr float kAheadToPause = 0.2f;     // seconds the sound may run ahead
// Lies well below kAheadToPause, so a sound hovering around one threshold does not switch between
// paused and running on successive updates.
constexpr float kCloseToResume = 0.01f;   // seconds

// The class is tested by name, so this file needs no header of the audio classes; null gives
// false.
bool IsAudioNode(const OvNodeBase* pNode)
{
    return pNode && OV_RTTI::IsKindOfByName(pNode->GetRtti(), "OvSgAudioNode");
}

bool IsAudioDefinition(const OvNodeBase* pNode)
{
    return pNode && OV_RTTI::IsKindOfByName(pNode->GetRtti(), "OvDefAudioNode");
}
}  // namespace

OvSgNode* OvDefTimeLineEvent_Audio::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                   int bWithChildren)
{
    auto* pInstance = new OvSgTimeLineEvent_Audio;
    // Taken before Instantiate, so the caller's reference already exists while the node is linked
    // and initialised.
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    pInstance->InitFromDefinition();
    return pInstance;
}

OvSgTimeLineEvent_Audio::~OvSgTimeLineEvent_Audio()
{
    // m_pPlaying and m_pAudioToPlay may be the same node; each link then holds a reference of its
    // own, and both have to be given back.
    OvSetCountedLink(m_pPlaying, static_cast<OvSgNode*>(nullptr));
    OvSetCountedLink(m_pLocationToPlayAt, static_cast<OvNodeBase*>(nullptr));
    OvSetCountedLink(m_pAudioToPlay, static_cast<OvNodeBase*>(nullptr));
}

void OvSgTimeLineEvent_Audio::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvTimeLineEventNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvTimeLineEventNode.bmp";
    pRoot->AddAttribute("AudioToPlay", MakeAttributeType(ATTR_TYPE_NODE_POINTER), &m_pAudioToPlay);
    pRoot->AddAttribute("LocationToPlayAt", MakeAttributeType(ATTR_TYPE_NODE_POINTER), &m_pLocationToPlayAt);
    pRoot->AddAttribute("OffsetToPlatAt", MakeAttributeType(ATTR_TYPE_VECTOR4), m_afOffset);
    pRoot->AddAttribute("LeadInTime", MakeAttributeType(ATTR_TYPE_F32), &m_fLeadInTime);
    pRoot->AddAttribute("LeadOutTime", MakeAttributeType(ATTR_TYPE_F32), &m_fLeadOutTime);
    pRoot->AddAttribute("MaxAudioMul", MakeAttributeType(ATTR_TYPE_F32), &m_fMaxAudioMul);
    pRoot->AddAttribute("LoopCount", MakeAttributeType(ATTR_TYPE_F32), &m_fLoopCount);
    // A name's position is its value, so reordering the names changes what existing values mean.
    // MUSIC is 1 here, and OnStart passes it on as queue 0.
    if (OvAttribute* pQueue = pRoot->AddAttribute("Queue", MakeAttributeType(0x10705u), &m_uiQueue))
    {
        for (const char* pcName : {"NONE", "MUSIC"})
            pQueue->AddEnumName(pcName);
    }
    if (OvAttribute* pBehaviour = pRoot->AddAttribute("QueueBehaviour", MakeAttributeType(0x10705u), &m_uiQueueBehaviour))
    {
        for (const char* pcName : {"WAIT", "OUT", "OVER", "CROSS", "FLUSH"})
            pBehaviour->AddEnumName(pcName);
    }
}

OvNodeBase* OvSgTimeLineEvent_Audio::GetSoundDefinition() const
{
    if (IsAudioNode(m_pAudioToPlay))
    {
        // The name test in IsAudioNode is what the static_cast relies on. The definition is tested
        // separately, as it may be null or of another class.
        OvNodeBase* pDef = static_cast<OvSgNode*>(m_pAudioToPlay)->GetDefinition();
        return IsAudioDefinition(pDef) ? pDef : nullptr;
    }
    return IsAudioDefinition(m_pAudioToPlay) ? m_pAudioToPlay : nullptr;
}

bool OvSgTimeLineEvent_Audio::GetAudioTime(uint32_t& ruiPosition, uint32_t& ruiSize, float& rfTime) const
{
    OvTimelineAudio* pAudio = OvGetTimelineServices().m_pAudio;
    float fDuration = 0.0f;
    if (!pAudio || !m_pPlaying || !pAudio->GetPlayState(m_pPlaying, ruiPosition, ruiSize, fDuration))
        return false;
    // A sound of no length has no time to compare.
    if (ruiSize == 0)
        return false;
    // The played fraction times the length: position 22050 of 88200 in a 2 s sound is 0.25 x 2 =
    // 0.5 s. The division is done in double because a float cannot hold every integer above
    // 16777216.
    rfTime = float(double(ruiPosition) / double(ruiSize)) * fDuration;
    return true;
}

int OvSgTimeLineEvent_Audio::Reset(OvMessage* pMessage)
{
    // Called without asking whether the event is active; when nothing is playing it only clears
    // the pause mark.
    OnEnd();
    m_uiIsActive = 0;
    return OvSgTimeLineEventNodeBase::Reset(pMessage);
}

void OvSgTimeLineEvent_Audio::PostReset()
{
    OvTimelineAudio* pAudio = OvGetTimelineServices().m_pAudio;
    OvNodeBase* pSound = GetSoundDefinition();
    if (!pAudio || !pSound)
        return;
    // A sound that does not loop cannot fill more than one length, so its count is cut to 1.
    // Counts below 1 stay: 0.5 of a 4 s sound gives a Duration of 2 s.
    if (!pAudio->IsLooped(pSound) && m_fLoopCount > 1.0f)
        m_fLoopCount = 1.0f;
    SetDuration(pAudio->GetDuration(pSound) * m_fLoopCount);
}

// Keeps Duration equal to sound length times loop count, whichever of the two was edited, by
// recomputing the other one.
void OvSgTimeLineEvent_Audio::OnAttributeEdited(OvAttribute* pAttribute)
{
    OvTimelineAudio* pAudio = OvGetTimelineServices().m_pAudio;
    if (!pAttribute)
        return;
    OvNodeBase* pSound = pAudio ? GetSoundDefinition() : nullptr;
    const float fSound = pSound ? pAudio->GetDuration(pSound) : 0.0f;
    const bool bLooped = pSound && pAudio->IsLooped(pSound);
    // A length of 0 is taken as unknown: Duration keeps its value here, and the division in the
    // next block is avoided.
    if (pAttribute->IsNamed("AudioToPlay") && pSound && fSound != 0.0f)
    {
        SetDuration(fSound);
        m_fLoopCount = 1.0f;
    }
    if (pAttribute->IsNamed("Duration") && pSound && fSound != 0.0f)
    {
        // For a looped 3 s sound a Duration of 7.5 gives a count of 2.5. If the sound does not
        // loop, the count falls back to 1 and Duration to 3.
        m_fLoopCount = m_fDuration / fSound;
        if (!bLooped && m_fLoopCount > 1.0f)
        {
            m_fLoopCount = 1.0f;
            SetDuration(fSound);
        }
    }
    if (pAttribute->IsNamed("LoopCount"))
    {
        // Zero and negative counts become 1 even when no sound is set.
        if (m_fLoopCount <= 0.0f)
            m_fLoopCount = 1.0f;
        if (pSound)
        {
            if (m_fLoopCount > 1.0f && !bLooped)
                m_fLoopCount = 1.0f;
            SetDuration(fSound * m_fLoopCount);
        }
    }
}

void OvSgTimeLineEvent_Audio::OnStart()
{
    if (IsAudioNode(m_pAudioToPlay))
    {
        // A node from the scene is itself the playing sound. It is triggered where it is, and the
        // queue, its behaviour and the lead times are not passed along.
        OvSetCountedLink(m_pPlaying, static_cast<OvSgNode*>(m_pAudioToPlay));
        m_pPlaying->Trigger(nullptr);
        return;
    }
    OvTimelineAudio* pAudio = OvGetTimelineServices().m_pAudio;
    if (!pAudio || !IsAudioDefinition(m_pAudioToPlay))
        return;
    const OvVector3 origin(0.0f, 0.0f, 0.0f);
    // The origin is only a starting place: for direct playback Update copies the placement of
    // LocationToPlayAt over it. The queue number drops by one because 0 is taken by NONE.
    OvSgNode* pSound = m_uiQueue == 0
                           ? pAudio->PlayAudioNode(m_pAudioToPlay, origin)
                           : pAudio->QueueAudioNode(m_pAudioToPlay, origin, m_uiQueue - 1, m_uiQueueBehaviour,
                                                    m_fLeadInTime, m_fLeadOutTime, m_fDuration);
    OvSetCountedLink(m_pPlaying, pSound);
}

void OvSgTimeLineEvent_Audio::OnEnd()
{
    // With a queue set nothing is stopped here; a queued definition already received its lead-out
    // time and Duration in OnStart. Dropping the link below also ends the synchronisation, since
    // GetAudioTime fails without it.
    if (m_pPlaying && m_uiQueue == 0)
    {
        if (OvTimelineAudio* pAudio = OvGetTimelineServices().m_pAudio)
            pAudio->Stop(m_pPlaying);
    }
    OvSetCountedLink(m_pPlaying, static_cast<OvSgNode*>(nullptr));
    m_uiSyncPaused = 0;
}

void OvSgTimeLineEvent_Audio::Update()
{
    // The base may start or end the event in this call, so activity and m_pPlaying are looked at
    // only afterwards.
    OvSgTimeLineEventNodeBase::Update();
    if (!IsActive())
        return;
    OvTimelineAudio* pAudio = OvGetTimelineServices().m_pAudio;
    if (m_fDuration > 0.0f && m_uiQueue == 0)
    {
        LocalTime += GetDeltaTime();
        const float fLevel = RampLevel(LocalTime, m_fLeadInTime, m_fLeadOutTime, m_fDuration);
        if (m_pPlaying)
        {
            // dynamic_cast gives null for a null pointer as well as for a node without a
            // transform; in both cases the sound stays where it is.
            auto* pPlace = dynamic_cast<OvSgTransformNode*>(m_pLocationToPlayAt);
            auto* pSound = dynamic_cast<OvSgTransformNode*>(m_pPlaying);
            if (pPlace && pSound)
            {
                const OvMatrix44 place = pPlace->WorldMatrix();
                OvMatrix44* pLocal = pSound->GetLocalMatrixForWrite();
                // The world placement goes into the local matrix too, if there is one to write;
                // the world matrix is set either way.
                if (pLocal)
                    *pLocal = place;
                pSound->m_uiExtFlags |= Bnf_WorldChanged;
                OvMatrix44& rWorld = pSound->WorldMatrix();
                rWorld = place;
                // The offset is added to the translation row after the copy, so it runs along the
                // world axes and does not turn with the followed node: a place at (10, 0, 5) with
                // offset (0, 2, 0) gives (10, 2, 5). The fourth component is added as well, and
                // its default of 0 leaves m[3][3] unchanged.
                for (int i = 0; i < 4; ++i)
                {
                    if (pLocal)
                        pLocal->m[3][i] += m_afOffset[i];
                    rWorld.m[3][i] += m_afOffset[i];
                }
                pSound->CommitWorldMatrix();
            }
            if (pAudio)
                pAudio->SetVolumeMul(m_pPlaying, fLevel * m_fMaxAudioMul);
        }
    }
    uint32_t uiPosition = 0;
    uint32_t uiSize = 0;
    float fAudioTime = 0.0f;
    // From here on queued sounds are handled too. Success also means that the audio service and
    // m_pPlaying exist, which the calls below depend on.
    if (!GetAudioTime(uiPosition, uiSize, fAudioTime))
        return;
    // Positive when the sound is ahead. A sound at 3.25 s against an event time of 3.0 s is
    // paused, and resumes once the event time has passed 3.24 s. A sound that lags behind is not
    // corrected.
    const float fDiff = fAudioTime - GetNodeTime();
    if (m_uiSyncPaused == 0 && fDiff > kAheadToPause)
    {
        m_uiSyncPaused = 1;
        pAudio->Pause(m_pPlaying);
        // Auto-resume goes off with this pause and comes back on with the resume below, so the two
        // calls have to stay paired.
        pAudio->SetAutoResume(m_pPlaying, 0);
    }
    else if (m_uiSyncPaused == 1 && fDiff < kCloseToResume)
    {
        m_uiSyncPaused = 0;
        pAudio->Resume(m_pPlaying);
        pAudio->SetAutoResume(m_pPlaying, 1);
    }
}

void OvSgTimeLineEvent_Audio::DebugRender()
{
    if ((m_uiBaseFlags & Bnf_ActiveDebugRender) == 0)
        return;
    OvDebugTextSink* pSink = OvGetTimelineDebugText();
    if (!pSink)
        return;
    char acText[256];
    uint32_t uiPosition = 0;
    uint32_t uiSize = 0;
    float fAudioTime = 0.0f;
    // The play position is printed only when it could be read; otherwise the line carries the
    // timeline time alone.
    if (GetAudioTime(uiPosition, uiSize, fAudioTime))
        std::snprintf(acText, sizeof(acText), "Timeline time: %f Play Pos: %d Size: %d Audio time: %f\n",
                      double(GetNodeTime()), int(uiPosition), int(uiSize), double(fAudioTime));
    else
        std::snprintf(acText, sizeof(acText), "Timeline time: %f\n", double(GetNodeTime()));
    const float afPosition[4] = {100.0f, 200.0f, 0.0f, 0.0f};
    pSink->DrawDebugText(0xFFFFFFFFu, afPosition, 0, acText, -1);
}
