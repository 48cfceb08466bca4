/*
 * Keeps the list of playing sounds and the loudness of the 16 categories, and runs the audio
 * thread that moves both forward. Open sets the starting volumes and starts the thread; Run then
 * sleeps, measures the time step and hands it to AudioTick, which steps the active instances and
 * turns target volumes into current and then final ones. Callers set targets, fades and mutes and
 * read the result through GetCategoryGain, while Update stops instances that were not visited and
 * drives the music queue. The active list is shared between the threads under m_ActiveLock, the
 * volume floats through atomic access. Teardown stops the thread before it deletes the listeners.
 */
#include "audio/OvAudioManagerBase.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "audio/OvAudioListener.h"
#include "audio/OvAudioStream.h"
#include "audio/OvDefAudioNode.h"
#include "audio/OvSgAudioNode.h"
#include "core/OV_RTTI.h"
#include "render/OvEntityStandIns.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManager.h"
#include "runtime/OvThreadManagerBase.h"

OV_RTTI OvAudioManagerBase::s_Rtti(OV_CLASS_KIND_NODE, "OvAudioManagerBase", &OvManagerBase::s_Rtti,
                                   OvMakeClassId("OAUB"), 0, 0, nullptr, nullptr);

namespace
{
// The position in this table is the category index, so the order must agree with
// OV_AUDIO_CATEGORY_SPEECH (3) and with the columns of kUserVolumeIndex.
const char* const kCategoryNames[OV_AUDIO_CATEGORY_COUNT] = {
    "DEFAULT", "MUSIC", "SFX",   "SPEECH", "AMBIENCE", "UI",    "MUSICQUEUE", "USER0",
    "USER1",   "USER2", "USER3", "USER4",  "USER5",    "USER6", "USER7",      "USER8"};
// Which user volume scales each category: MUSIC uses 1, SPEECH uses 3, the others use 2,
// MUSICQUEUE included. Index 0 is absent because GetCategoryGain multiplies user volume 0 into
// every category anyway.
const uint8_t kUserVolumeIndex[OV_AUDIO_CATEGORY_COUNT] = {2, 1, 2, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};

// Text colours of the debug view.
constexpr uint32_t kDebugColour = 0xFFFFFFFFu;
constexpr uint32_t kMutedColour = 0xFF808080u;

float SecondsSinceStart()
{
    const OvTimeval now = OvReadMonotonicTime(nullptr);
    // The microsecond difference may be negative and still adds up: from 10 s 900000 us to 12 s
    // 100000 us gives 2 - 0.8 = 1.2 seconds.
    return float(now.m_iSeconds - StartTime.m_iSeconds) +
           float(now.m_iMicroseconds - StartTime.m_iMicroseconds) * 1e-6f;
}
}  // namespace

OvAudioManagerBase::OvAudioManagerBase()
{
    for (uint32_t c = 0; c < OV_AUDIO_CATEGORY_COUNT; ++c)
        m_auiUserVolumeIndex[c] = kUserVolumeIndex[c];
}

OvAudioManagerBase::~OvAudioManagerBase()
{
    // The thread goes first, since its tick walks the active list and steps instances that the
    // lines below may release. After DeleteRuntimeData the pool and the listener list are already
    // empty and both loops do nothing.
    m_Thread.Stop();
    m_MusicQueue.Flush();
    for (OvSgAudioNode* pNode : m_PlayPool)
        OvNodeBase::Release(pNode);
    m_PlayPool.clear();
    for (OvAudioListenerBase* pListener : m_Listeners)
        delete pListener;
    m_Listeners.clear();
    m_Thread.ClearName();
}

float OvAudioManagerBase::LoadVolume(const float& rField) const
{
    // atomic_ref needs a non-const object, hence the cast; the field is only read. Relaxed order
    // makes each float whole but promises nothing about the order in which two different volumes
    // become visible.
    return std::atomic_ref<float>(const_cast<float&>(rField)).load(std::memory_order_relaxed);
}

void OvAudioManagerBase::StoreVolume(float& rField, float fValue)
{
    std::atomic_ref<float>(rField).store(fValue, std::memory_order_relaxed);
}

OvClockManagerBase* OvAudioManagerBase::GetClock() const
{
    if (OvApp* pApp = OvGetApp())
    {
        // The cast yields null for an empty slot or a manager of another type, and the singleton
        // is used instead. Callers still test the result for null.
        if (auto* pClock = dynamic_cast<OvClockManagerBase*>(pApp->GetCachedManager(OvCached_Clock)))
            return pClock;
    }
    return OvClockManager::Get();
}

void OvAudioManagerBase::AssertMainThread() const
{
#ifndef NDEBUG
    if (std::this_thread::get_id() != m_MainThread)
    {
        std::fprintf(stderr, "%s:%u: failed assertion `%s'\n", __FILE__, unsigned(__LINE__),
                     "audio nodes are created on the main thread");
        std::abort();
    }
#endif
}

// --- Lifecycle ----------------------------------------------------------------------------------

int OvAudioManagerBase::Open()
{
    // Whichever thread calls Open becomes the one AssertMainThread accepts, even if another thread
    // constructed the manager.
    m_MainThread = std::this_thread::get_id();
    if (OvApp* pApp = OvGetApp())
    {
        pApp->JoinPostUpdateList(this);
        pApp->JoinUpdateList(this);
    }
    m_pListener = CreateListener();
    StoreVolume(MasterVolume, 1.0f);
    for (float& rUser : m_afUserVolume)
        StoreVolume(rUser, 0.7f);
    // Target, current and final all start at 1, so the first ticks have nothing to ease and a
    // sound started at once is not faded in by its category.
    for (uint32_t c = 0; c < OV_AUDIO_CATEGORY_COUNT; ++c)
    {
        StoreVolume(m_afTargetVolume[c], 1.0f);
        StoreVolume(m_afCurrentVolume[c], 1.0f);
        StoreVolume(m_afFinalVolume[c], 1.0f);
        std::atomic_ref<uint32_t>(m_auiMuted[c]).store(0);
        m_auiUserVolumeIndex[c] = kUserVolumeIndex[c];
    }
    m_fFadeDuration = 0.0f;
    m_fFadeElapsed = 0.0f;
    m_bFadeActive = 0;
    m_bFadeHold = 0;
    m_uiFadeDirection = 1;

    // These three must be set before the thread starts: Run leaves its loop as soon as it reads
    // m_bRunning as 0.
    m_Thread.m_bRunning = 1;
    m_Thread.m_bExited = 0;
    m_Thread.m_pRunTarget = this;
    OvApp* pApp = OvGetApp();
    OvThreadManagerBase* pThreads =
        pApp ? dynamic_cast<OvThreadManagerBase*>(pApp->GetCachedManager(OvCached_Thread)) : nullptr;
    if (pThreads)
    {
        pThreads->AddThread(&m_Thread, OvString("Audio"), 0);
    }
    else
    {
        // Without a thread manager (tools, tests) the thread starts under its plain name.
        m_Thread.SetName(OvString("Audio"));
        m_Thread.StartPlatformThread();
    }
    return 1;
}

void OvAudioManagerBase::DeleteRuntimeData()
{
    ReleasePlayInstances();
    // Without this stop a running tick could keep stepping instances while they are being stopped
    // and unlinked below.
    m_Thread.Stop();
    StopAndRemoveAll();
    for (OvAudioListenerBase* pListener : m_Listeners)
        delete pListener;
    m_Listeners.clear();
    m_pListener = nullptr;
    {
        // The record's frames count the session that ended: the next one starts its own.
        OvSpinLockGuard guard(m_ActiveLock);
        m_StartedSounds.clear();
    }
    OvManagerBase::DeleteRuntimeData();
}

void OvAudioManagerBase::StopAndRemoveAll()
{
    // The snapshot's reference keeps each node alive after RemoveActiveNode has dropped the list's
    // own, until ReleaseSnapshot.
    std::vector<OvSgAudioNode*> nodes = SnapshotActive();
    for (OvSgAudioNode* pNode : nodes)
    {
        pNode->Stop();
        // A stop that only starts a fade leaves the instance listed, and with the
        // audio thread gone the fade would never end.
        RemoveActiveNode(pNode);
    }
    ReleaseSnapshot(nodes);
}

int OvAudioManagerBase::Reset(OvMessage* pMessage)
{
    m_uiUpdateCount = 0;
    FlushEventQueue();
    ReleasePlayInstances();
    return OvManagerBase::Reset(pMessage);
}

void OvAudioManagerBase::Update()
{
    // Runs before the increment, because it compares stamps with the count that held since the
    // last Update. With the count at 7, a node stamped 7 plays on and one stamped 6 is stopped;
    // only then does the count become 8.
    StopUnvisitedNodes();
    ++m_uiUpdateCount;
    UpdateEventQueue();
}

void OvAudioManagerBase::UpdateEventQueue()
{
    OvClockManagerBase* pClock = GetClock();
    // Without a clock the queue is updated with a step of 0 seconds.
    m_MusicQueue.Update(pClock ? pClock->m_fFrameTime : 0.0f);
}

void OvAudioManagerBase::PostUpdate()
{
    if (m_pListener)
        m_pListener->Update();
}

// --- The active list ----------------------------------------------------------------------------

void OvAudioManagerBase::AddActiveNode(OvSgAudioNode* pNode)
{
    if (!pNode)
        return;
    const OvClockManager* pClock = OvClockManager::Get();
    StartedSound started;
    // The record copies the name, so it stays readable after the node is gone; a null name becomes
    // an empty string. It is built before the lock is taken to keep the locked stretch short.
    started.m_Name = pNode->GetName() ? pNode->GetName() : "";
    started.m_uiFrame = pClock ? pClock->m_uiFrameCount : 0u;
    OvSpinLockGuard guard(m_ActiveLock);
    // This is the list's own reference. RemoveActiveNode gives it back, and the flag word changes
    // under the same lock as the links.
    pNode->AddRef();
    pNode->SetInActiveListWord(1);
    m_ActiveList.PushFront(pNode);
    // Drops the oldest start once 64 are held, so the 65th pushes out the first.
    if (m_StartedSounds.size() >= OV_AUDIO_STARTED_RECORD)
        m_StartedSounds.pop_front();
    m_StartedSounds.push_back(std::move(started));
}

std::vector<OvAudioManagerBase::StartedSound> OvAudioManagerBase::GetStartedSounds()
{
    OvSpinLockGuard guard(m_ActiveLock);
    return std::vector<StartedSound>(m_StartedSounds.begin(), m_StartedSounds.end());
}

void OvAudioManagerBase::RemoveActiveNode(OvSgAudioNode* pNode)
{
    if (!pNode)
        return;
    bool bWasLinked = false;
    {
        OvSpinLockGuard guard(m_ActiveLock);
        // A sole entry has neither neighbour, so the head must be compared too. A node that is not
        // linked skips the release below, which makes a second removal harmless to the reference
        // count.
        if (pNode->m_pNextItem || pNode->m_pPrevItem || m_ActiveList.m_pHead == pNode)
        {
            m_ActiveList.Unlink(pNode);
            bWasLinked = true;
        }
        pNode->SetInActiveListWord(0);
    }
    // Released outside the lock: a last release may run the node's teardown.
    if (bWasLinked)
        OvNodeBase::Release(pNode);
}

std::vector<OvSgAudioNode*> OvAudioManagerBase::SnapshotActive()
{
    std::vector<OvSgAudioNode*> nodes;
    // Taking the references under the lock means no entry can lose its last one between being read
    // and being counted. Callers then act without the lock, which Stop needs if it leads to
    // RemoveActiveNode, as that takes the same lock.
    OvSpinLockGuard guard(m_ActiveLock);
    nodes.reserve(m_ActiveList.m_uiCount);
    for (OvSgAudioNode* pNode = m_ActiveList.m_pHead; pNode; pNode = pNode->m_pNextItem)
    {
        pNode->AddRef();
        nodes.push_back(pNode);
    }
    return nodes;
}

void OvAudioManagerBase::ReleaseSnapshot(std::vector<OvSgAudioNode*>& rNodes)
{
    for (OvSgAudioNode* pNode : rNodes)
        OvNodeBase::Release(pNode);
    rNodes.clear();
}

uint32_t OvAudioManagerBase::GetActiveCount()
{
    OvSpinLockGuard guard(m_ActiveLock);
    return m_ActiveList.m_uiCount;
}

bool OvAudioManagerBase::IsInActiveList(const OvSgAudioNode* pNode)
{
    // Reads the node's flag word without taking m_ActiveLock; IsLinkedInActiveList inspects the
    // links themselves under the lock.
    return pNode && pNode->IsInActiveListWord();
}

void OvAudioManagerBase::PauseAll()
{
    std::vector<OvSgAudioNode*> nodes = SnapshotActive();
    for (OvSgAudioNode* pNode : nodes)
        pNode->Pause();
    ReleaseSnapshot(nodes);
}

void OvAudioManagerBase::ResumeAll()
{
    std::vector<OvSgAudioNode*> nodes = SnapshotActive();
    for (OvSgAudioNode* pNode : nodes)
        pNode->Resume();
    ReleaseSnapshot(nodes);
}

void OvAudioManagerBase::StopAll()
{
    std::vector<OvSgAudioNode*> nodes = SnapshotActive();
    for (OvSgAudioNode* pNode : nodes)
        pNode->Stop();
    ReleaseSnapshot(nodes);
}

// --- Category volumes ---------------------------------------------------------------------------

void OvAudioManagerBase::SilenceAllCategories()
{
    // Only the current levels drop. The targets stay, so with no fade active the following ticks
    // raise the levels again; to keep silence, the targets must be lowered or a fade held.
    for (float& rVolume : m_afCurrentVolume)
        StoreVolume(rVolume, 0.0f);
}

void OvAudioManagerBase::FadeCategories(uint32_t uiDirection, float fDuration, uint32_t uiHold, uint32_t uiMask)
{
    // Hold and mask are replaced on every call, even one that repeats the running direction and
    // whose duration is then ignored.
    m_bFadeHold = uiHold;
    m_uiFadeMask = uiMask;
    if (!m_bFadeActive)
    {
        m_bFadeApplied = 0;
        m_bFadeActive = 1;
        m_uiFadeDirection = uiDirection;
        m_fFadeDuration = fDuration;
        m_fFadeElapsed = 0.0f;
        return;
    }
    if (uiDirection == m_uiFadeDirection)
        return;
    m_uiFadeDirection = uiDirection;
    m_bFadeApplied = 0;
    // Turning a fade round keeps its level. One second into a 4 second fade in, r is 0.25 and so
    // is the level; fading out over 2 seconds then starts at (1 - 0.25) * 2 = 1.5 elapsed, where
    // AudioTick computes 1 - 1.5 / 2 = 0.25 again. A zero duration counts as finished, r = 1.
    const float r = m_fFadeDuration > 0.0f ? m_fFadeElapsed / m_fFadeDuration : 1.0f;
    if (r > 1.0f)
    {
        m_bFadeActive = 1;
        m_fFadeDuration = fDuration;
        m_fFadeElapsed = 0.0f;
    }
    else
    {
        m_fFadeElapsed = (1.0f - r) * fDuration;
        m_fFadeDuration = fDuration;
    }
}

void OvAudioManagerBase::SetNonSpeechScale(float fScale)
{
    StoreVolume(m_fNonSpeechScale, fScale);
}

void OvAudioManagerBase::SetMasterVolume(float fVolume)
{
    StoreVolume(MasterVolume, fVolume);
}

float OvAudioManagerBase::GetMasterVolume()
{
    return LoadVolume(MasterVolume);
}

void OvAudioManagerBase::SetCategoryUserVolumeIndex(uint32_t uiCategory, uint8_t uiIndex)
{
    if (uiCategory < OV_AUDIO_CATEGORY_COUNT && uiIndex < OV_AUDIO_USER_VOLUME_COUNT)
        m_auiUserVolumeIndex[uiCategory] = uiIndex;
}

void OvAudioManagerBase::SetUserVolume(uint32_t uiIndex, float fVolume)
{
    if (uiIndex < OV_AUDIO_USER_VOLUME_COUNT)
        StoreVolume(m_afUserVolume[uiIndex], fVolume);
}

void OvAudioManagerBase::SetCategoryTargetVolume(uint32_t uiCategory, float fVolume)
{
    // The value is stored as given. The fade path in AudioTick clamps its result to 0..1, but the
    // easing path does not.
    if (uiCategory < OV_AUDIO_CATEGORY_COUNT)
        StoreVolume(m_afTargetVolume[uiCategory], fVolume);
}

void OvAudioManagerBase::SetCategoryMuted(uint32_t uiCategory, uint32_t uiMuted)
{
    // Only the value 1 mutes, because GetCategoryVolume compares with 1. Any other word is kept
    // and shown in the debug view but leaves the category audible.
    if (uiCategory < OV_AUDIO_CATEGORY_COUNT)
        std::atomic_ref<uint32_t>(m_auiMuted[uiCategory]).store(uiMuted);
}

void OvAudioManagerBase::SetAllCategoriesMuted(uint32_t uiMuted)
{
    for (uint32_t& rMuted : m_auiMuted)
        std::atomic_ref<uint32_t>(rMuted).store(uiMuted);
}

float OvAudioManagerBase::GetCategoryUserVolume(uint32_t uiCategory)
{
    // The setter refuses indices above 3; the fallback to user volume 0 covers a value written
    // straight into the public array.
    const uint32_t uiIndex = m_auiUserVolumeIndex[CategoryOf(uiCategory)];
    return LoadVolume(m_afUserVolume[uiIndex < OV_AUDIO_USER_VOLUME_COUNT ? uiIndex : 0]);
}

float OvAudioManagerBase::GetCategoryVolume(uint32_t uiCategory)
{
    const uint32_t c = CategoryOf(uiCategory);
    // Muting acts on reading only. Fades and easing go on underneath, so an unmuted category
    // returns at the level it has reached by then.
    if (std::atomic_ref<uint32_t>(m_auiMuted[c]).load() == 1)
        return 0.0f;
    return LoadVolume(m_afFinalVolume[c]);
}

float OvAudioManagerBase::GetCategoryGain(uint32_t uiCategory)
{
    // User volumes count twice, once as volume 0 and once as the category's own. With the values
    // set by Open an SFX sound gets 0.7 * 1 * 1 * 0.7 = 0.49.
    return LoadVolume(m_afUserVolume[0]) * LoadVolume(MasterVolume) * GetCategoryVolume(uiCategory) *
           GetCategoryUserVolume(uiCategory);
}

const char* OvAudioManagerBase::GetCategoryName(uint32_t uiIndex)
{
    return GetCategoryNameOf(uiIndex);
}

const char* OvAudioManagerBase::GetCategoryNameOf(uint32_t uiIndex)
{
    return kCategoryNames[CategoryOf(uiIndex)];
}

int32_t OvAudioManagerBase::GetCategoryIndex(const char* pcName)
{
    if (!pcName)
        return -1;
    for (uint32_t c = 0; c < OV_AUDIO_CATEGORY_COUNT; ++c)
    {
        if (std::strcmp(kCategoryNames[c], pcName) == 0)
            return int32_t(c);
    }
    return -1;
}

void OvAudioManagerBase::SetAllCategoryTargets(const float afTargets[OV_AUDIO_CATEGORY_COUNT])
{
    for (uint32_t c = 0; c < OV_AUDIO_CATEGORY_COUNT; ++c)
        StoreVolume(m_afTargetVolume[c], afTargets[c]);
}

// --- Definitions and the listener ---------------------------------------------------------------

OvDefAudioNode* OvAudioManagerBase::CreateAudioDefinition()
{
    AssertMainThread();
    auto* pDef = new OvDefAudioNode;
    pDef->CreateRuntimeData();
    char acName[32];
    // The counter makes each generated name differ from the one before; even its largest 32-bit
    // value fits the 32 bytes.
    std::snprintf(acName, sizeof(acName), "AudioDef%u", m_uiDefCount++);
    pDef->SetName(acName);
    AddDefNode(pDef);
    // Taken for the caller, who must release it.
    pDef->AddRef();
    return pDef;
}

void OvAudioManagerBase::SetListenerNode(OvSgNode* pNode)
{
    if (m_pListener)
        m_pListener->m_pFollowedNode = pNode;
}

bool OvAudioManagerBase::HasListenerNode()
{
    return m_pListener && m_pListener->m_pFollowedNode;
}

OvAudioListenerBase* OvAudioManagerBase::CreateListener()
{
    return new OvAudioListener;
}

OvMatrix44 OvAudioManagerBase::GetListenerMatrix()
{
    OvSpinLockGuard guard(m_ListenerLock);
    return m_ListenerMatrix;
}

OvVector3 OvAudioManagerBase::GetListenerPosition()
{
    OvSpinLockGuard guard(m_ListenerLock);
    return OvVector3(m_afActiveListenerPosition[0], m_afActiveListenerPosition[1], m_afActiveListenerPosition[2]);
}

bool OvAudioManagerBase::IsLinkedInActiveList(const OvSgAudioNode* pNode)
{
    OvSpinLockGuard guard(m_ActiveLock);
    return pNode && (pNode->m_pNextItem || pNode->m_pPrevItem || m_ActiveList.m_pHead == pNode);
}

void OvAudioManagerBase::SetListenerMatrix(const OvMatrix44& m)
{
    OvSpinLockGuard guard(m_ListenerLock);
    // Matrix and position change under one lock, so neither getter sees a half-written value. Row
    // 3 of the matrix holds the translation.
    m_ListenerMatrix = m;
    m_afActiveListenerPosition[0] = m.m[3][0];
    m_afActiveListenerPosition[1] = m.m[3][1];
    m_afActiveListenerPosition[2] = m.m[3][2];
    m_afActiveListenerPosition[3] = 0.0f;
}

// --- The play-instance pool ---------------------------------------------------------------------

void OvAudioManagerBase::AppendToPool(OvSgAudioNode* pNode)
{
    // The growth the engine uses: 4 entries first, then half as many again.
    if (m_PlayPool.size() == m_PlayPool.capacity())
        m_PlayPool.reserve(m_PlayPool.empty() ? 4 : m_PlayPool.capacity() + m_PlayPool.capacity() / 2);
    // Capacity thus asks for 4, 6, 9, then 13 entries. No reference is added here: the caller
    // hands over the one that ReleasePlayInstances or the destructor releases later.
    m_PlayPool.push_back(pNode);
}

void OvAudioManagerBase::ReleasePlayInstances()
{
    // Playing instances are stopped first, since the active list holds its own reference and would
    // keep them sounding after the pool lets go.
    for (OvSgAudioNode* pNode : m_PlayPool)
    {
        if (IsInActiveList(pNode))
            pNode->StopAndClearDelay();
    }
    std::vector<OvSgAudioNode*> pool;
    // Emptying the member before the releases means that any teardown they trigger finds an empty
    // pool, not one being walked.
    pool.swap(m_PlayPool);
    for (OvSgAudioNode* pNode : pool)
        OvNodeBase::Release(pNode);
}

void OvAudioManagerBase::StopUnvisitedNodes()
{
    std::vector<OvSgAudioNode*> nodes;
    {
        // The node list is walked under m_Lock and the matches are only collected, with a
        // reference each; Stop runs once the lock is free.
        OvSpinLockGuard guard(m_Lock);
        for (OvSgNode* pNode = m_pSgNodes; pNode; pNode = pNode->m_pNextInstance)
        {
            auto* pAudio = dynamic_cast<OvSgAudioNode*>(pNode);
            // Instances without a parent are exempt, whatever their stamp, so a sound that is not
            // attached to a scene node is never stopped here.
            if (!pAudio || !pAudio->GetParent() || pAudio->m_uiUpdateStamp == m_uiUpdateCount)
                continue;
            const uint32_t uiState = pAudio->GetState();
            if (uiState != Ov_SgAn_LeadIn && uiState != Ov_SgAn_Playing)
                continue;
            pAudio->AddRef();
            nodes.push_back(pAudio);
        }
    }
    for (OvSgAudioNode* pNode : nodes)
        pNode->Stop();
    ReleaseSnapshot(nodes);
}

// --- The audio thread ---------------------------------------------------------------------------

bool OvAudioManagerBase::IsAudioPaused() const
{
    const OvClockManagerBase* pClock = GetClock();
    // A pause request counts as paused here, before the clock is frozen, whereas UpdateAudioClock
    // looks at the frozen state alone.
    return pClock && (pClock->IsFrozen() || pClock->m_bPauseRequest != 0);
}

void OvAudioManagerBase::UpdateAudioClock(float fNowSeconds)
{
    // While the game is paused the delta keeps its last value, but the stored time
    // follows the wall clock: the first tick after the pause steps the sounds by
    // one tick, not by the whole pause (which would end their fades at once).
    const OvClockManagerBase* pClock = GetClock();
    // Zero means no earlier tick is known, so the first tick only stores the time and the delta
    // stays as it was. After that, 10.000 followed by 10.017 gives 0.017.
    if (m_fAudioClock != 0.0f && !(pClock && pClock->IsFrozen()))
        m_fAudioDelta = fNowSeconds - m_fAudioClock;
    m_fAudioClock = fNowSeconds;
}

void OvAudioManagerBase::AudioTick(float fDelta)
{
    std::vector<OvSgAudioNode*> nodes = SnapshotActive();
    if (IsAudioPaused())
    {
        for (OvSgAudioNode* pNode : nodes)
        {
            const OvDefAudioNode* pDef = pNode->GetAudioDefinition();
            // A sound that ignores the pause keeps being stepped, unless it was paused on its own
            // account.
            if (pDef && pDef->IgnorePause == 1 && !pNode->IsPaused())
                pNode->AudioStep(fDelta);
            else
                pNode->Pause();
        }
    }
    else
    {
        OnUnpausedTick();
        for (OvSgAudioNode* pNode : nodes)
        {
            // Resume comes before the second test so that a sound brought back is stepped in this
            // same tick. One that does not resume after a pause stays paused until someone resumes
            // it.
            if (pNode->IsPaused() && pNode->ResumesAfterPause())
                pNode->Resume();
            if (!pNode->IsPaused())
                pNode->AudioStep(fDelta);
        }
    }
    ReleaseSnapshot(nodes);

    // The category volumes move during a pause as well, with the delta passed in. While a fade is
    // active, categories outside its mask keep their current level, since the easing below is
    // skipped.
    if (m_bFadeActive)
    {
        // A fade sets its level at least once, so one of duration 0 reaches its end
        // level on the next tick instead of ending unseen.
        if (m_fFadeElapsed >= m_fFadeDuration && m_bFadeApplied)
        {
            // A held fade stays active and so keeps its end level. Without hold the next tick
            // starts easing toward the targets, and a finished fade out grows audible again unless
            // the targets are 0.
            if (!m_bFadeHold)
                m_bFadeActive = 0;
        }
        else
        {
            // The cap keeps f within 0..1 when a step overshoots: 0.99 plus 0.017 in a 1 second
            // fade stops at 1.
            m_fFadeElapsed = std::min(m_fFadeElapsed + fDelta, m_fFadeDuration);
            float f = m_fFadeDuration > 1e-7f ? m_fFadeElapsed / m_fFadeDuration : 1.0f;
            if (m_uiFadeDirection == 0)
                f = 1.0f - f;
            m_bFadeApplied = 1;
            for (uint32_t c = 0; c < OV_AUDIO_CATEGORY_COUNT; ++c)
            {
                // The fade scales the target, so half way through a fade in a category with target
                // 0.6 stands at 0.3.
                if (m_uiFadeMask & (1u << c))
                    StoreVolume(m_afCurrentVolume[c], std::clamp(f * LoadVolume(m_afTargetVolume[c]), 0.0f, 1.0f));
            }
        }
    }
    else
    {
        for (uint32_t c = 0; c < OV_AUDIO_CATEGORY_COUNT; ++c)
        {
            const float fCurrent = LoadVolume(m_afCurrentVolume[c]);
            // Covers 30 percent of the remaining distance per tick: from 0 toward 1 it reads 0.3,
            // 0.51, 0.657. The pace follows the tick count, not fDelta.
            StoreVolume(m_afCurrentVolume[c], fCurrent + (LoadVolume(m_afTargetVolume[c]) - fCurrent) * 0.3f);
        }
    }
    // Speech skips this scale, so lowering it ducks everything else under dialogue: at 0.5, a
    // current level of 0.8 becomes 0.4 for SFX and remains 0.8 for SPEECH.
    const float fScale = LoadVolume(m_fNonSpeechScale);
    for (uint32_t c = 0; c < OV_AUDIO_CATEGORY_COUNT; ++c)
    {
        const float fCurrent = LoadVolume(m_afCurrentVolume[c]);
        StoreVolume(m_afFinalVolume[c], c == OV_AUDIO_CATEGORY_SPEECH ? fCurrent : fCurrent * fScale);
    }
}

void OvAudioManagerBase::Run(OvThreadBase* pThread)
{
    while (m_Thread.m_bRunning.load())
    {
        OvThreadSleepMicroseconds(OV_AUDIO_TICK_MICROSECONDS);
        // Tested again after the sleep, so a stop requested meanwhile does not cost another tick.
        if (!m_Thread.m_bRunning.load())
            break;
        UpdateAudioClock(SecondsSinceStart());
        AudioTick(m_fAudioDelta);
    }
    // Set once the last tick is over, before the owner is told; Open clears it for the next run.
    m_Thread.m_bExited = 1;
    if (m_Thread.m_pOwner)
        m_Thread.m_pOwner->OnThreadExit();
}

// --- The debug view -----------------------------------------------------------------------------

void OvAudioManagerBase::DebugRender()
{
    // The application's mode word is its alternate-mode field: in mode 1 every
    // active instance also brings its own view up to date. Instances take no
    // list lock in their DebugRender, so the walk may hold this one.
    OvApp* pApp = OvGetApp();
    if (pApp && pApp->m_bAlternateMode == 1)
    {
        OvSpinLockGuard guard(m_ActiveLock);
        for (OvSgAudioNode* pNode = m_ActiveList.m_pHead; pNode; pNode = pNode->m_pNextItem)
            pNode->DebugRender();
    }
    OvDrawDebugScreenText(kDebugColour, 220.0f, 80.0f, "Volum Targt Final");
    char acText[256];
    for (uint32_t c = 0; c < OV_AUDIO_CATEGORY_COUNT; ++c)
    {
        const float y = 100.0f + 20.0f * float(c);
        const uint32_t uiMuted = std::atomic_ref<uint32_t>(m_auiMuted[c]).load();
        const uint32_t uiColour = uiMuted == 1 ? kMutedColour : kDebugColour;
        const float fCurrent = LoadVolume(m_afCurrentVolume[c]);
        OvDrawDebugScreenText(uiColour, 100.0f, y, kCategoryNames[c]);
        std::snprintf(acText, sizeof(acText), "%i", int(uiMuted));
        OvDrawDebugScreenText(uiColour, 160.0f, y, acText);
        std::snprintf(acText, sizeof(acText), "%0.3f %0.3f %0.3f", fCurrent, LoadVolume(m_afTargetVolume[c]),
                      LoadVolume(m_afFinalVolume[c]));
        OvDrawDebugScreenText(uiColour, 220.0f, y, acText);
        // The marker slides with the current volume, from x 500 at 0 through 600 at 0.5 to 700 at
        // 1.
        OvDrawDebugScreenText(uiColour, 500.0f + 200.0f * fCurrent, y, "<>");
    }
    std::snprintf(acText, sizeof(acText), "Cat:%s", "MASTER");
    OvDrawDebugScreenText(kDebugColour, 10.0f, 500.0f, acText);
    std::snprintf(acText, sizeof(acText), "Vol:%2.2f", LoadVolume(MasterVolume));
    OvDrawDebugScreenText(kDebugColour, 150.0f, 500.0f, acText);

    // Held to the end of the method, so the nodes cannot be unlinked while their lines are
    // written. Nothing called in the loops may take this lock.
    OvSpinLockGuard guard(m_ActiveLock);
    float y = 530.0f;
    for (uint32_t c = 0; c < OV_AUDIO_CATEGORY_COUNT; ++c)
    {
        if (std::atomic_ref<uint32_t>(m_auiMuted[c]).load() == 1)
            continue;
        // The list is walked once per unmuted category, which groups the lines by category without
        // sorting.
        for (OvSgAudioNode* pNode = m_ActiveList.m_pHead; pNode; pNode = pNode->m_pNextItem)
        {
            const OvDefAudioNode* pDef = pNode->GetAudioDefinition();
            if (!pDef || CategoryOf(pDef->Category) != c)
                continue;
            const OvAudioStream* pHandle = pNode->GetHandle();
            // Share of the PCM bytes played: position 44100 of 176400 shows 25. No handle or a
            // zero size shows 0 and avoids the division.
            const float fPercent =
                pHandle && pDef->Size ? float(pHandle->GetPlayPosition()) * 100.0f / float(pDef->Size) : 0.0f;
            std::snprintf(acText, sizeof(acText),
                          " Cat[%d]:%2.2f CurrPitch:%2.2f (Mul:%2.2f) Vol:%2.2f, Percent:%2.2f Name:%s  ", int(c),
                          GetCategoryVolume(c), pNode->GetCurrentPitch(), pNode->PitchMul,
                          pNode->GetCurrentVolume(), fPercent, pNode->GetNameOrDefault());
            OvDrawDebugScreenText(kDebugColour, 100.0f, y, acText);
            y += 15.0f;
        }
    }
}
