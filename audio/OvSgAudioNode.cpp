/*
 * Plays one instance of an audio definition as a state machine driven from two sides. Update
 * handles the waiting states (trigger conditions, delay, animator channel) and starts the sound
 * through PlayLocked; AudioStep then runs the fades, the stop conditions and the end of the sound
 * until StopLocked returns it to waiting. Methods ending in Locked expect m_Lock to be held
 * already, and the public ones take it. Randomise draws the base values for a start, and
 * ComputeCurrentParameters combines them with multipliers, fade, distance and category gain into
 * the current pitch, volume and pan.
 */
#include "audio/OvSgAudioNode.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/OvAudioAnimTrigger.h"
#include "audio/OvAudioManager.h"
#include "audio/OvAudioStream.h"
#include "audio/OvDefAudioNode.h"
#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvBoundingBox.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvMessage.h"
#include "runtime/OvClockManagerBase.h"
#include "runtime/OvMessageManager.h"

OV_RTTI OvSgAudioNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgAudioNode", &OvSgTransformNode::s_Rtti,
                              OvMakeClassId("OAUI"), 0, 0, &OvAudioManager::s_pInstance,
                              &OvNewObject<OvSgAudioNode>);

// DeclareAttributes adds these by position as the names of CurrentState's values, so a new state
// needs its name at the matching index.
const char* const g_apcAudioStateNames[OV_AUDIO_STATE_COUNT] = {
    "Ov_SgAn_Suspended",       "Ov_SgAn_WaitingToPlay", "Ov_SgAn_SetDelay",
    "Ov_SgAn_Initialise",      "Ov_SgAn_TriggerCoinditionsNotMet",
    "Ov_SgAn_WaitingForDelay", "Ov_SgAn_LeadIn",        "Ov_SgAn_LeadOut",
    "Ov_SgAn_Playing",         "Ov_SgAn_Recalculate",   "Ov_SgAn_Kill",
    "Ov_SgAn_Inactive",        "Ov_SgAn_WaitingForAnimTrigger"};

namespace
{
OvAudioManager* Manager()
{
    return OvAudioManager::GetCurrent();
}

bool ManagerEnabled()
{
    // False also when there is no manager, which is why code that has passed this test uses
    // Manager() without a null check.
    OvAudioManager* pManager = Manager();
    return pManager && (pManager->m_uiBaseFlags & Bnf_Enabled);
}

int32_t RunState()
{
    OvApplicationInterface* pApp = OvGetApplication();
    return pApp ? pApp->GetRunState() : 0;
}

void ClearBaseFlags(OvNodeBase* pNode, uint32_t uiFlags)
{
    // One atomic step, so a change another thread makes to a different bit of the same word at
    // that moment is not lost.
    std::atomic_ref<uint32_t>(pNode->m_uiBaseFlags).fetch_and(~uiFlags);
}

void SetBaseFlags(OvNodeBase* pNode, uint32_t uiFlags)
{
    std::atomic_ref<uint32_t>(pNode->m_uiBaseFlags).fetch_or(uiFlags);
}

// Keeps a node alive for a call that may drop the references others hold on it.
class KeepAlive
{
public:
    explicit KeepAlive(OvNodeBase* pNode) : m_pNode(pNode) { m_pNode->AddRef(); }
    ~KeepAlive() { OvNodeBase::Release(m_pNode); }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

private:
    OvNodeBase* m_pNode;
};

// A drawn value v kept within v x t of the previous base p.
float Limit(float v, float p, float t)
{
    // The allowed step scales with the drawn value. With p 0.5 and t 0.1, a draw of 0.8 may move
    // 0.08 and gives 0.58, while a draw of 0.2 may move 0.02 and gives 0.48.
    return std::max(std::min(p + v * t, v), p - v * t);
}
}  // namespace

OvSgAudioNode::OvSgAudioNode() = default;

OvSgAudioNode::~OvSgAudioNode()
{
    delete m_pHandle;
    m_pHandle = nullptr;
}

OvDefAudioNode* OvSgAudioNode::GetAudioDefinition() const
{
    // Null when there is no definition or it is of another class, so callers test the result
    // before use.
    return dynamic_cast<OvDefAudioNode*>(GetDefinition());
}

// --- Attributes ---------------------------------------------------------------------------------

void OvSgAudioNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvAudioNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvAudioNode.bmp";
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Group("Information");
    decl.Flag("IsInitialised", m_uiFlags, 0, 0x50005u);
    decl.Flag("IsOnFirstPlay", m_uiFlags, 1, 0x50005u);
    decl.Flag("IsPaused", m_uiFlags, 2, 0x50005u);
    decl.Flag("IsPlaying", m_uiFlags, 3, 0x50005u);
    decl.Flag("IsLoaded", m_uiFlags, 6, 0x50005u);
    decl.Add("InactiveCounter", 0x50005u, &InactiveCounter);
    decl.Group("Current Status");
    decl.Add("CurrentPitch", 0x50007u, &CurrentPitch);
    decl.Add("CurrentVolume", 0x50007u, &CurrentVolume);
    decl.Add("CurrentPan", 0x50007u, &CurrentPan);
    decl.Add("CurrentTriggerCount", 0x40005u, &CurrentTriggerCount);
    decl.Add("CurrentTriggerDelay", 0x50007u, &CurrentTriggerDelay);
    decl.Add("CurrentLeadTime", 0x50007u, &CurrentLeadTime);
    decl.Add("CurrentMinDist", 0x50007u, &CurrentMinDist);
    decl.Add("CurrentMaxDist", 0x50007u, &CurrentMaxDist);
    decl.Add("CurrentLeadInTime", 0x50007u, &CurrentLeadInTime);
    decl.Add("CurrentLeadOutTime", 0x50007u, &CurrentLeadOutTime);
    if (OvAttribute* pState = decl.Add("CurrentState", 0x10705u, &CurrentState))
    {
        for (const char* pcName : g_apcAudioStateNames)
            pState->AddEnumName(pcName);
    }
    decl.Group("Trigger Characteristics");
    decl.Flag("AutoRetrigger", m_uiFlags, 15);
    decl.Add("TriggerLimit", 0x5u, &TriggerLimit);
    decl.Flag("ResetTiggerLimitWhenInactive", m_uiFlags, 16);
    decl.Group("Basic Override Multipliers");
    decl.Add("PitchMul", 0x7u, &PitchMul);
    decl.Add("VolumeMul", 0xA07u, &VolumeMul);
    decl.Add("PanBias", 0x7u, &PanBias);
    decl.Group("Range Override Multipliers");
    decl.Add("MinDistMul", 0xA07u, &MinDistMul);
    decl.Add("MaxDistMul", 0xA07u, &MaxDistMul);
    decl.Group("Lead Override Multipliers");
    decl.Add("LeadInMul", 0xA07u, &LeadInMul);
    decl.Add("LeadOutMul", 0xA07u, &LeadOutMul);
    decl.Group("Calculate Overrides");
    decl.Flag("InitDelayFromDefFlag", m_uiFlags, 7);
    decl.Flag("VolumeFromDefRange", m_uiFlags, 11);
    decl.Flag("PanFromDefRange", m_uiFlags, 12);
    decl.Flag("PitchFromDefPitchRange", m_uiFlags, 13);
    decl.Flag("DelayFromDefDelayRange", m_uiFlags, 14);
    decl.Group("Inheritance");
    decl.Flag("InheritPitch", m_uiFlags, 9);
    decl.Flag("InheritVolume", m_uiFlags, 8);
    decl.Flag("InheritPan", m_uiFlags, 10);
    decl.Add("m_uiFlags", 0x20005u, &m_uiFlags);
}

void OvSgAudioNode::ReadAttributes(OvAttribute* pTree)
{
    OvSgTransformNode::ReadAttributes(pTree);
    // Flags read from stored attributes may describe a sound that was playing when they were
    // written. They are cleared so that the instance starts idle, and without the initialised bit
    // PlayLocked can open a handle if none is held.
    ClearFlags(OV_AUDIO_SG_INITIALISED | OV_AUDIO_SG_FIRST_PLAY | OV_AUDIO_SG_PAUSED | OV_AUDIO_SG_PLAYING);
    SetInActiveListWord(0);
    SetSourcePlaying(0);
}

// --- Set-up -------------------------------------------------------------------------------------

void OvSgAudioNode::InitFromDefinition(OvDefAudioNode& rDef)
{
    // A range whose two ends are 0 counts as not authored. Without this test, Randomise would draw
    // a volume of 0 from such a range and silence the sound, where the definition's plain Volume
    // is wanted.
    uint32_t uiFlags = 0;
    if (rDef.MinPitch != 0.0f || rDef.MaxPitch != 0.0f)
        uiFlags |= OV_AUDIO_SG_PITCH_FROM_DEF;
    if (rDef.MinVolume != 0.0f || rDef.MaxVolume != 0.0f)
        uiFlags |= OV_AUDIO_SG_VOLUME_FROM_DEF;
    if (rDef.LeftPan != 0.0f || rDef.RightPan != 0.0f)
        uiFlags |= OV_AUDIO_SG_PAN_FROM_DEF;
    if (rDef.MinRepeatDelay != 0.0f || rDef.MaxRepeatDelay != 0.0f)
        uiFlags |= OV_AUDIO_SG_DELAY_FROM_DEF;
    if (rDef.MinInitialDelay != 0.0f)
        uiFlags |= OV_AUDIO_SG_INIT_DELAY_FROM_DEF;
    SetFlags(uiFlags | OV_AUDIO_SG_FIRST_PLAY | OV_AUDIO_SG_RESET_LIMIT_WHEN_INACTIVE);
    ClearFlags(OV_AUDIO_SG_PAUSED | OV_AUDIO_SG_PLAYING);
    m_uiBaseFlags &= ~Bnf_ActiveRender;
    m_uiExtFlags |= Bnf_DisableRender | 0x80u;
    CurrentState = Ov_SgAn_WaitingToPlay;
    TriggerLimit = 0;
    CurrentTriggerCount = 0;
    // These also serve as the previous values from which the first Randomise measures its limited
    // step.
    m_fPitchBase = rDef.Pitch;
    m_fPanBase = rDef.Pan;
    m_fVolumeBase = rDef.Volume;
    // A streamed sound gets its handle at its first start, in PlayLocked.
    if (!rDef.IsStreaming())
        OpenHandle();
}

int OvSgAudioNode::OpenHandle()
{
    OvSpinLockGuard guard(m_Lock);
    return OpenHandleLocked();
}

int OvSgAudioNode::OpenHandleLocked()
{
    OvDefAudioNode* pDef = GetAudioDefinition();
    if (!ManagerEnabled() || !pDef || pDef->AudioFilename.IsEmpty())
        return 0;
    // The old handle goes first, so a failed Open leaves the node with none. The kind of handle is
    // chosen here, and a later change of Play3D in the definition has no effect on it until the
    // handle is opened again.
    delete m_pHandle;
    m_pHandle = pDef->IsPlay3D() ? static_cast<OvAudioStream*>(new OvAudioHandle3d(this))
                                 : static_cast<OvAudioStream*>(new OvAudioHandleStereo(this));
    if (m_pHandle->Open())
    {
        SetFlags(OV_AUDIO_SG_INITIALISED);
        return 1;
    }
    delete m_pHandle;
    m_pHandle = nullptr;
    return 0;
}

// --- Computations --------------------------------------------------------------------------------

void OvSgAudioNode::Randomise()
{
    const OvDefAudioNode* pDef = GetAudioDefinition();
    if (!pDef)
        return;
    // One draw, from 0 to 0.999 in steps of 0.001, serves pan, volume, pitch and delay alike, so
    // they move together within their ranges.
    const float u = float(std::rand() % 1000) * 0.001f;
    const uint32_t uiFlags = GetFlags();
    // The initial delay needs the definition's switch, the instance's own flag and a first play.
    // PlayLocked clears the first-play flag when it starts the sound, so later draws use the
    // repeat range.
    const bool bInitial = (uiFlags & OV_AUDIO_SG_FIRST_PLAY) && pDef->HasFlag(OV_AUDIO_DEF_USE_INITIAL_DELAY) &&
                          (uiFlags & OV_AUDIO_SG_INIT_DELAY_FROM_DEF);
    const float fDelayMin = bInitial ? pDef->MinInitialDelay : pDef->MinRepeatDelay;
    const float fDelayMax = bInitial ? pDef->MaxInitialDelay : pDef->MaxRepeatDelay;

    // The old bases are saved because Limit measures from them. The bases then return to the
    // authored values, which stand for whatever has no range.
    const float pPitch = m_fPitchBase, pPan = m_fPanBase, pVolume = m_fVolumeBase;
    m_fPitchBase = pDef->Pitch;
    m_fPanBase = pDef->Pan;
    m_fVolumeBase = pDef->Volume;
    const float t = pDef->RangeTolerance;
    if (uiFlags & OV_AUDIO_SG_PAN_FROM_DEF)
    {
        const float v = pDef->Pan - pDef->LeftPan + u * std::max(pDef->LeftPan + pDef->RightPan, 2.0f);
        m_fPanBase = std::clamp(Limit(v, pPan, t), -1.0f, 1.0f);
    }
    if (uiFlags & OV_AUDIO_SG_VOLUME_FROM_DEF)
    {
        // With a range of 0.5 to 1, Volume 0.8 and u 0.5, v is 0.75 x 0.8 = 0.6. From a previous
        // 0.8 with tolerance 0.1 the step may be 0.06, so the new base is 0.74. A maximum below
        // the minimum counts as an empty range at the minimum.
        const float v = (pDef->MinVolume + u * std::max(pDef->MaxVolume - pDef->MinVolume, 0.0f)) * pDef->Volume;
        m_fVolumeBase = std::clamp(Limit(v, pVolume, t), 0.0f, 1.0f);
    }
    if (uiFlags & OV_AUDIO_SG_PITCH_FROM_DEF)
    {
        const float v = (pDef->MinPitch + u * std::max(pDef->MaxPitch - pDef->MinPitch, 0.0f)) * pDef->Pitch;
        m_fPitchBase = Limit(v, pPitch, t);
    }
    // Without a delay range in use, the delay already held is left alone. A range of 2 to 6 with u
    // 0.25 gives 3 seconds.
    if ((uiFlags & OV_AUDIO_SG_DELAY_FROM_DEF) || bInitial)
        CurrentTriggerDelay = fDelayMin + u * std::max(fDelayMax - fDelayMin, 0.0f);
}

bool OvSgAudioNode::IsListenerInRange() const
{
    OvAudioManager* pManager = Manager();
    if (!pManager)
        return false;
    const OvVector3 d = pManager->GetListenerPosition() - GetWorldPosition();
    const float fMax = CurrentMaxDist;
    // Squares are compared to save the root. The test is strict, so a listener exactly at the
    // maximum distance is outside. CurrentMaxDist has to be computed beforehand, as PlayLocked
    // does.
    return d.x * d.x + d.y * d.y + d.z * d.z < fMax * fMax;
}

bool OvSgAudioNode::IsListenerInParent()
{
    OvAudioManager* pManager = Manager();
    OvSgNode* pParent = GetParent();
    // Without a parent there is no volume to be outside of, so the condition counts as met.
    if (!pParent || !pManager)
        return true;
    return pParent->ContainsPoint(pManager->GetListenerPosition()) != 0;
}

bool OvSgAudioNode::IsInTriggerConditions()
{
    const OvDefAudioNode* pDef = GetAudioDefinition();
    if (!pDef)
        return false;
    // A definition with neither switch may start anywhere. With both, both must hold, and the
    // parent's volume is tested just when the range test has passed.
    bool bMet = true;
    if (pDef->HasFlag(OV_AUDIO_DEF_TRIGGER_IN_RANGE))
        bMet = IsListenerInRange();
    if (pDef->HasFlag(OV_AUDIO_DEF_TRIGGER_IN_PARENT_VOLUME) && bMet)
        bMet = IsListenerInParent();
    return bMet;
}

void OvSgAudioNode::ComputeCurrentParameters()
{
    const OvDefAudioNode* pDef = GetAudioDefinition();
    OvAudioManager* pManager = Manager();
    if (!pDef)
        return;
    // The distances come first because the attenuation below is computed from them.
    CurrentMinDist = pDef->MinRadius * MinDistMul;
    Store(CurrentMaxDist, pDef->MaxRadius * MaxDistMul);
    CurrentLeadInTime = pDef->LeadInTime * LeadInMul;
    CurrentLeadOutTime = pDef->LeadOutTime * LeadOutMul;

    float fFactor = 1.0f;
    if (pDef->HasFlag(OV_AUDIO_DEF_ATTENUATE3D) && pManager)
    {
        const OvVector3 v = pManager->GetListenerPosition() - GetWorldPosition();
        const float fSquare = v.x * v.x + v.y * v.y + v.z * v.z;
        const float d = fSquare < 1.4210855e-14f ? 0.0f : std::sqrt(fSquare);
        // The last branch is reached just when the distance lies strictly between the two radii,
        // so its divisor is positive even if they are authored equal or reversed. With radii 1 and
        // 10 and a distance of 4, the factor is 6 / 9, about 0.67.
        if (d >= CurrentMaxDist)
            fFactor = 0.0f;
        else if (d <= CurrentMinDist)
            fFactor = 1.0f;
        else
            fFactor = (CurrentMaxDist - d) / (CurrentMaxDist - CurrentMinDist);
        fFactor = std::clamp(fFactor, 0.0f, 1.0f);
    }
    m_fDistanceFactor = fFactor;
    const float fGain = pManager ? pManager->GetCategoryGain(pDef->Category) : 1.0f;
    // The factors multiply, so one of them at 0 silences the sound whatever the others are.
    float fVolume = m_fDistanceFactor * m_fLeadFade * VolumeMul * m_fVolumeBase * fGain;
    float fPan = m_fPanBase + PanBias;
    const OvClockManagerBase* pClock = pManager ? pManager->GetClock() : nullptr;
    // The clock's time scale bends the pitch: at half speed, 44100 becomes 22050. The floor below
    // keeps a stopped clock from giving a rate of 0.
    float fPitch = m_fPitchBase * PitchMul * LocalTimeScale * (pClock ? pClock->m_fTimeScale : 1.0f);
    if (fPitch < 50.0f)
        fPitch = 50.0f;
    const uint32_t uiInherit = GetFlags() & (OV_AUDIO_SG_INHERIT_VOLUME | OV_AUDIO_SG_INHERIT_PITCH |
                                             OV_AUDIO_SG_INHERIT_PAN);
    if (uiInherit)
    {
        // The inherit flags have an effect just under a parent that is itself an audio node. Its
        // last stored values are used; they are not computed afresh here.
        if (const auto* pParent = dynamic_cast<const OvSgAudioNode*>(GetParent()))
        {
            if (uiInherit & OV_AUDIO_SG_INHERIT_PITCH)
                fPitch *= pParent->GetCurrentPitch();
            if (uiInherit & OV_AUDIO_SG_INHERIT_VOLUME)
                fVolume *= pParent->GetCurrentVolume();
            if (uiInherit & OV_AUDIO_SG_INHERIT_PAN)
                fPan += Load(pParent->CurrentPan);
        }
    }
    // Inherited parts are added before clamping, so a pan of 0.7 with 0.6 from the parent ends at
    // 1. Results are stored once complete, which keeps half-computed values from other readers.
    Store(CurrentPan, std::clamp(fPan, -1.0f, 1.0f));
    Store(CurrentVolume, std::clamp(fVolume, 0.0f, 1.0f));
    Store(CurrentPitch, fPitch);
}

// --- Playback ------------------------------------------------------------------------------------

int OvSgAudioNode::Play(uint32_t uiRestart)
{
    // Declared before the guard because locals are destroyed in reverse order: the lock, a member
    // of this node, is released before the reference that might be the last one.
    KeepAlive keep(this);
    OvSpinLockGuard guard(m_Lock);
    return PlayLocked(uiRestart);
}

int OvSgAudioNode::PlayLocked(uint32_t uiRestart)
{
    // Returns 1 when the sound is running or has just started, otherwise 0. When conditions or a
    // delay hold it back, CurrentState records the reason and UpdateLocked calls here again later.
    OvAudioManager* pManager = Manager();
    if (!ManagerEnabled())
        return 0;
    if (uiRestart && IsPlaying())
        StopLocked();
    if (IsSourcePlaying())
        return 1;
    if (pManager->IsLinkedInActiveList(this))
        return 1;
    if (HasFlag(OV_AUDIO_SG_PAUSED))
        return ResumeLocked();
    OvDefAudioNode* pDef = GetAudioDefinition();
    if (IsPlaying() || !pDef)
        return 0;
    // New values are drawn for a fresh start, not for a retry. A redraw after the delay has run
    // out would set a new delay, and the sound could wait for ever.
    if (CurrentState == Ov_SgAn_WaitingToPlay)
        Randomise();
    // Must precede the trigger test, which compares the listener's distance with CurrentMaxDist.
    ComputeCurrentParameters();
    if (!IsInTriggerConditions())
    {
        CurrentState = Ov_SgAn_TriggerCoinditionsNotMet;
        return 0;
    }
    if (CurrentTriggerDelay > 0.0f)
    {
        CurrentState = Ov_SgAn_WaitingForDelay;
        return 0;
    }
    // A limit of 0 means no limit. With a limit of 3, the starts at counts 0, 1 and 2 pass and the
    // fourth is caught here. Without the reset flag the node then disables itself. With it, a
    // sound without trigger conditions begins again at 0, and one with them is marked as waiting
    // for a reset.
    if (TriggerLimit != 0 && CurrentTriggerCount >= TriggerLimit)
    {
        if (!HasFlag(OV_AUDIO_SG_RESET_LIMIT_WHEN_INACTIVE))
        {
            ClearBaseFlags(this, Bnf_Enabled);
            CommitWorldMatrix();
            return 0;
        }
        if (pDef->HasFlag(OV_AUDIO_DEF_TRIGGER_IN_RANGE) || pDef->HasFlag(OV_AUDIO_DEF_TRIGGER_IN_PARENT_VOLUME))
        {
            SetBaseFlags(this, OV_AUDIO_WAITING_FOR_RESET);
            return 0;
        }
        CurrentTriggerCount = 0;
    }
    // The place where a streamed sound's handle is first opened; failure leaves the trigger count
    // untouched.
    if (!m_pHandle && !HasFlag(OV_AUDIO_SG_INITIALISED) && !OpenHandleLocked())
        return 0;
    m_fLeadFade = 1.0f;
    InactiveCounter = 0;
    ++CurrentTriggerCount;
    ClearFlags(OV_AUDIO_SG_FIRST_PLAY);
    CurrentState = Ov_SgAn_LeadIn;
    CurrentLeadTime = CurrentLeadInTime;
    // Without a lead-in time the fade state is skipped, and the sound begins in Playing.
    if (CurrentLeadInTime == 0.0f)
        CurrentState = Ov_SgAn_Playing;
    UpdateWorldMatrix();
    CommitWorldMatrix();
    // The node joins the active list and takes the playing flag once its handle has started.
    // AudioStep does nothing for a node without that flag.
    if (m_pHandle && m_pHandle->Play())
    {
        pManager->AddActiveNode(this);
        SetFlags(OV_AUDIO_SG_PLAYING);
        return 1;
    }
    return 0;
}

int OvSgAudioNode::Trigger(OvMessage* pMessage)
{
    KeepAlive keep(this);
    // The announcement waits until the lock is released, because it delivers a message and may
    // read the sound file.
    bool bAnnounce = false;
    int iResult = 0;
    {
        OvSpinLockGuard guard(m_Lock);
        const int32_t iRunState = RunState();
        OvAudioManager* pManager = Manager();
        // The other run states refuse the trigger. In 3 and 7 it arms the node without starting
        // it, since UpdateCheckedLocked accepts just 0.
        if ((iRunState != 0 && iRunState != 3 && iRunState != 7) || !GetAudioDefinition())
            return 0;
        if (pManager && pManager->IsLinkedInActiveList(this))
            return 1;
        if (CurrentState == Ov_SgAn_LeadOut && CurrentLeadInTime != 0.0f)
        {
            CurrentLeadTime = CurrentLeadInTime - CurrentLeadInTime * m_fLeadFade;
            CurrentState = Ov_SgAn_LeadIn;
            SetFlags(OV_AUDIO_SG_FADE_LOCKED);
            return 1;
        }
        if (IsPlaying())
            return 0;
        CurrentState = Ov_SgAn_WaitingToPlay;
        SetBaseFlags(this, Bnf_TriggerMask);
        ClearBaseFlags(this, Bnf_Paused | OV_AUDIO_WAITING_FOR_RESET);
        // Runs the update step at once, so the sound can start within this call. The 1 returned
        // afterwards means that the trigger was taken, not that the sound is audible: conditions
        // or a delay may still hold it.
        bAnnounce = UpdateCheckedLocked();
        iResult = 1;
    }
    if (bAnnounce)
        AnnounceSpeech();
    return iResult;
}

int OvSgAudioNode::StopTrigger(OvMessage* pMessage)
{
    // The trigger bits are cleared after the stop, and the result is 1 even if nothing was
    // playing.
    Stop();
    ClearBaseFlags(this, Bnf_TriggerMask);
    return 1;
}

int OvSgAudioNode::Stop()
{
    KeepAlive keep(this);
    OvSpinLockGuard guard(m_Lock);
    return StopLocked();
}

int OvSgAudioNode::StopLocked()
{
    if (!IsPlaying() || !ManagerEnabled())
        return 0;
    const uint32_t uiState = CurrentState;
    // With a lead-out time, the first stop merely begins the fade, and the node goes on playing. A
    // second call finds LeadOut and stops at once.
    if ((uiState == Ov_SgAn_LeadIn || uiState == Ov_SgAn_Playing) && CurrentLeadOutTime != 0.0f)
    {
        // The remaining time is scaled so that the volume does not jump: stopped at fade 0.4 with
        // a lead-out of 3 seconds, 1.2 are left, and AudioStepLocked computes 1.2 / 3 = 0.4 again.
        CurrentLeadTime = CurrentLeadOutTime * (uiState == Ov_SgAn_LeadIn ? m_fLeadFade : 1.0f);
        CurrentState = Ov_SgAn_LeadOut;
        // Keeps AudioStepLocked from turning the fade back into a lead-in while the trigger
        // conditions still hold.
        SetFlags(OV_AUDIO_SG_FADE_LOCKED);
        return 1;
    }
    // The state returns to WaitingToPlay below, from which Update would start the sound again.
    // Disabling the node prevents that, except for sounds meant to repeat or driven by an animator
    // channel.
    if (!HasFlag(OV_AUDIO_SG_AUTO_RETRIGGER) && m_iAnimatorControlChannelIndex == -1)
        ClearBaseFlags(this, Bnf_Enabled);
    if (m_pHandle)
        m_pHandle->Stop();
    ClearFlags(OV_AUDIO_SG_PLAYING);
    if (OvAudioManager* pManager = Manager())
        pManager->RemoveActiveNode(this);
    CurrentState = Ov_SgAn_WaitingToPlay;
    ClearFlags(OV_AUDIO_SG_PAUSED);
    return 1;
}

int OvSgAudioNode::StopAndClearDelay()
{
    KeepAlive keep(this);
    OvSpinLockGuard guard(m_Lock);
    const int iResult = StopLocked();
    // Cleared even when nothing was playing and the stop returned 0.
    CurrentTriggerDelay = 0.0f;
    return iResult;
}

int OvSgAudioNode::Pause()
{
    OvSpinLockGuard guard(m_Lock);
    return PauseLocked();
}

int OvSgAudioNode::PauseLocked()
{
    if (!ManagerEnabled() || !IsPlaying() || !m_pHandle)
        return 0;
    // A second pause succeeds without touching the handle again.
    if (HasFlag(OV_AUDIO_SG_PAUSED))
        return 1;
    SetFlags(OV_AUDIO_SG_PAUSED);
    return m_pHandle->SetPaused(1) ? 1 : 0;
}

int OvSgAudioNode::Resume()
{
    OvSpinLockGuard guard(m_Lock);
    return ResumeLocked();
}

int OvSgAudioNode::ResumeLocked()
{
    if (!ManagerEnabled() || !IsPlaying() || !m_pHandle)
        return 0;
    if (!HasFlag(OV_AUDIO_SG_PAUSED))
        return 1;
    ClearFlags(OV_AUDIO_SG_PAUSED);
    return m_pHandle->SetPaused(0) ? 1 : 0;
}

// --- The scene update -----------------------------------------------------------------------------

void OvSgAudioNode::Update()
{
    KeepAlive keep(this);
    bool bAnnounce = false;
    {
        OvSpinLockGuard guard(m_Lock);
        bAnnounce = UpdateCheckedLocked();
    }
    if (bAnnounce)
        AnnounceSpeech();
}

bool OvSgAudioNode::UpdateCheckedLocked()
{
    // Both bits must be set, hence the comparison with the whole mask. UpdateLocked relies on
    // these tests: it uses the manager without checking it.
    if ((m_uiBaseFlags & (Bnf_Enabled | Bnf_ActiveUpdate)) != (Bnf_Enabled | Bnf_ActiveUpdate) || RunState() != 0 ||
        !ManagerEnabled() || !GetAudioDefinition())
        return false;
    return UpdateLocked();
}

bool OvSgAudioNode::UpdateLocked()
{
    m_uiUpdateStamp = Manager()->GetUpdateCount();
    switch (CurrentState)
    {
    case Ov_SgAn_WaitingToPlay:
        if (m_iAnimatorControlChannelIndex == -1)
        {
            PlayLocked(0);
            break;
        }
        // The channel is read in this same update: a value already up on the
        // first frame is a rise, and the sound starts with it rather than an
        // update later.
        CurrentState = Ov_SgAn_WaitingForAnimTrigger;
        return AnimationTriggerLocked();
    case Ov_SgAn_TriggerCoinditionsNotMet:
        // Leaving the trigger conditions gives the sound its full number of plays back.
        if (HasFlag(OV_AUDIO_SG_RESET_LIMIT_WHEN_INACTIVE))
            CurrentTriggerCount = 0;
        PlayLocked(0);
        break;
    case Ov_SgAn_WaitingForDelay:
        CurrentTriggerDelay -= OvSgNode::GetClockDeltaTime();
        // With 0.05 seconds left and frames of 0.033, the first update leaves 0.017 and the second
        // starts the sound; the overshoot is dropped.
        if (CurrentTriggerDelay > 0.0f)
            break;
        CurrentTriggerDelay = 0.0f;
        PlayLocked(0);
        break;
    case Ov_SgAn_WaitingForAnimTrigger:
        return AnimationTriggerLocked();
    // The remaining states are left to AudioStepLocked.
    default:
        break;
    }
    return false;
}

bool OvSgAudioNode::AnimationTriggerLocked()
{
    // Looked up when first needed, and again at each call for as long as none is found.
    if (!m_pAnimator)
        FindAnimatorNode();
    float fValue = 0.0f;
    if (!m_pAnimator || m_iAnimatorControlChannelIndex < 0 ||
        !OvReadAudioChannelTrigger(m_pAnimator, FrameBufferIndex.load(), m_iAnimatorControlChannelIndex, fValue))
        return false;
    // Zero rearms the trigger as well as stopping the sound, because the count below blocks a new
    // start until it is 0 again.
    if (fValue == 0.0f)
    {
        CurrentTriggerCount = 0;
        StopLocked();
        return false;
    }
    // A value that stays up starts the sound once. Read in this state, the values 0, 1, 1, 0, 1
    // start it at the second and the fifth.
    if (CurrentTriggerCount != 0)
        return false;
    // True just for a sound started by the channel here, which makes the callers announce it as
    // speech. A start held back by conditions or a delay gives false.
    return PlayLocked(0) == 1;
}

void OvSgAudioNode::AnnounceSpeech()
{
    OvApplicationInterface* pApp = OvGetApplication();
    const OvDefAudioNode* pDef = GetAudioDefinition();
    OvManagerBase* pNarrative = pApp ? pApp->FindManagerOfClassId(OvMakeClassId("ONAM")) : nullptr;
    if (!pNarrative || !pDef)
        return;
    std::string file = pDef->AudioFilename.GetCString();
    std::string upper = file;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // The mark is looked for in the whole path without regard to case, so a directory name can
    // supply it too.
    if (upper.find("SID_") == std::string::npos)
        return;
    // For "speech/SID_0123_hello.ogg" the name becomes "SID_0123_hello", then "0123_hello" once
    // the mark is removed, and the number read is 123. A name that does not begin with a number at
    // that point gives 0.
    const size_t uiSlash = file.find_last_of("/\\");
    std::string name = uiSlash == std::string::npos ? file : file.substr(uiSlash + 1);
    const size_t uiDot = name.find_last_of('.');
    if (uiDot != std::string::npos)
        name.resize(uiDot);
    // Only occurrences that begin with an upper-case 'S' are taken out.
    for (size_t uiAt = 0; uiAt + 4 <= name.size();)
    {
        // After a removal the position stays put, so a mark that directly follows is removed as
        // well: "SID_SID_5" becomes "5".
        if (name[uiAt] == 'S' && std::toupper(static_cast<unsigned char>(name[uiAt + 1])) == 'I' &&
            std::toupper(static_cast<unsigned char>(name[uiAt + 2])) == 'D' && name[uiAt + 3] == '_')
            name.erase(uiAt, 4);
        else
            ++uiAt;
    }
    int iSpeechId = 0;
    if (std::sscanf(name.c_str(), "%d", &iSpeechId) != 1)
        iSpeechId = 0;
    char acText[96];
    // A definition built from level data has not read its file (only its
    // instance's handle opens it): its length is measured here, or every such
    // line would fall back to a hold guessed from the subtitle's length.
    float fDuration = pDef->Duration;
    // Written as a negation so that 0, the -1 of a file without a byte rate and a value that is
    // not a number all lead to the measurement.
    if (!(fDuration > 0.0f))
    {
        OvAudioPreparedSound probe;
        if (OvAudioManager::PrepareAudioData(pDef->AudioFilename.GetCString(), true, probe) && probe.m_fDuration > 0.0f)
            fDuration = probe.m_fDuration;
    }
    std::snprintf(acText, sizeof(acText), "OvSidCommand::%d||%f", iSpeechId, double(fDuration));

    // Held through the delivery, since handling the message could drop other references to the
    // manager. The message gives up its own nodes before this one is released.
    pNarrative->AddRef();
    OvMessage message;
    message.SetTarget(pNarrative);
    message.m_Text = acText;
    // Without a message manager the command goes straight to the target's handler.
    if (OvMessageManager::Get())
        DeliverMessageNow(&message);
    else
        pNarrative->HandleMessage(&message);
    message.ReleaseNodes();
    OvNodeBase::Release(pNarrative);
}

// --- The audio step -----------------------------------------------------------------------------------

void OvSgAudioNode::AudioStep(float fDelta)
{
    KeepAlive keep(this);
    OvSpinLockGuard guard(m_Lock);
    AudioStepLocked(fDelta);
}

void OvSgAudioNode::AudioStepLocked(float fDelta)
{
    const OvDefAudioNode* pDef = GetAudioDefinition();
    // Waiting nodes are left alone here; Update looks after them until PlayLocked sets the playing
    // flag.
    if (!IsPlaying() || !ManagerEnabled() || !pDef)
        return;
    switch (CurrentState)
    {
    case Ov_SgAn_WaitingToPlay:
        if (PlayLocked(0) == 0)
        {
            LocalTime = 0.0f;
            StopLocked();
        }
        break;
    case Ov_SgAn_TriggerCoinditionsNotMet:
        LocalTime = 0.0f;
        StopLocked();
        break;
    case Ov_SgAn_LeadIn:
        if (IsInTriggerConditions())
        {
            LocalTime += fDelta;
            CurrentLeadTime -= fDelta;
            // The fade is the share of the lead-in that has passed: with 2 seconds in all and 1.5
            // left it is 0.25.
            m_fLeadFade = CurrentLeadInTime != 0.0f ? (CurrentLeadInTime - CurrentLeadTime) / CurrentLeadInTime : 1.0f;
            if (CurrentLeadTime <= 0.0f)
            {
                CurrentState = Ov_SgAn_Playing;
                m_fLeadFade = 1.0f;
                CurrentLeadTime = 0.0f;
            }
        }
        else
        {
            CurrentState = Ov_SgAn_LeadOut;
            // Leaving the conditions during the lead-in fades out from the loudness reached: at
            // fade 0.5 with a lead-out of 2 seconds, 1 second remains.
            CurrentLeadTime = CurrentLeadOutTime * m_fLeadFade;
        }
        break;
    case Ov_SgAn_LeadOut:
        // A fade caused by lost conditions can turn back when they hold again; one begun by
        // StopLocked is locked and runs to its end.
        if (IsInTriggerConditions() && !HasFlag(OV_AUDIO_SG_FADE_LOCKED))
        {
            CurrentState = Ov_SgAn_LeadIn;
            // Continues at the same loudness: at fade 0.25 with a lead-in of 2 seconds, 1.5
            // remain, which the lead-in formula turns into 0.25 again.
            CurrentLeadTime = CurrentLeadInTime - CurrentLeadInTime * m_fLeadFade;
        }
        else
        {
            LocalTime += fDelta;
            CurrentLeadTime -= fDelta;
            m_fLeadFade = CurrentLeadOutTime != 0.0f ? CurrentLeadTime / CurrentLeadOutTime : 0.0f;
            if (CurrentLeadTime <= 0.0f)
            {
                m_fLeadFade = 0.0f;
                CurrentLeadTime = 0.0f;
                ClearFlags(OV_AUDIO_SG_FADE_LOCKED);
                LocalTime = 0.0f;
                StopLocked();   // in LeadOut the stop is immediate
            }
        }
        break;
    case Ov_SgAn_Playing:
    {
        LocalTime += fDelta;
        bool bKeep = true;
        // The stop conditions have their own switches, separate from those for starting, so a
        // sound may need the listener near to begin and still play on when the listener leaves.
        if (pDef->HasFlag(OV_AUDIO_DEF_STOP_OUT_OF_RANGE))
            bKeep = IsListenerInRange();
        if (pDef->HasFlag(OV_AUDIO_DEF_STOP_OUTSIDE_PARENT_VOLUME) && bKeep)
            bKeep = IsListenerInParent();
        if (bKeep)
        {
            if (!IsSourcePlaying())
            {
                // Under the lock, so the main thread cannot stop or pause the handle meanwhile.
                if (HasFlag(OV_AUDIO_SG_AUTO_RETRIGGER) && m_pHandle)
                {
                    // Restarts the handle directly, without PlayLocked, so neither the trigger
                    // count nor the trigger conditions take part in the repeat.
                    m_pHandle->Play();
                }
                else
                {
                    LocalTime = 0.0f;
                    StopLocked();
                }
            }
            if (HasFlag(OV_AUDIO_SG_LOADED))
            {
                LocalTime = 0.0f;
                // Clearing the bit makes the redraw happen once for each time it is set. The new
                // bases take effect in this same step, through the computation after the switch.
                ClearFlags(OV_AUDIO_SG_LOADED);
                Randomise();
            }
        }
        else
        {
            if (HasFlag(OV_AUDIO_SG_RESET_LIMIT_WHEN_INACTIVE))
                CurrentTriggerCount = 0;
            CurrentState = Ov_SgAn_LeadOut;
            CurrentLeadTime = CurrentLeadOutTime;
            // The state is already LeadOut, so this stop takes effect at once and starts no fade.
            if (CurrentLeadOutTime == 0.0f)
            {
                LocalTime = 0.0f;
                StopLocked();
            }
        }
        break;
    }
    case Ov_SgAn_Kill:
        LocalTime = 0.0f;
        StopLocked();
        return;
    default:
        break;
    }
    // Runs after the state changes, so a fade moved in this step reaches the volume in the same
    // step.
    ComputeCurrentParameters();
    // Tested again because the switch may have stopped the sound.
    if (IsPlaying() && m_pHandle)
        m_pHandle->Update();
}

// --- Scene-node operations -------------------------------------------------------------------------

int OvSgAudioNode::Reset(OvMessage* pMessage)
{
    OvDefAudioNode* pDef = GetAudioDefinition();
    if (!ManagerEnabled() || !pDef)
        return 1;
    KeepAlive keep(this);
    {
        OvSpinLockGuard guard(m_Lock);
        // With no lead-out time StopLocked ends the sound immediately, where it would otherwise
        // begin a fade that outlasts the reset. The next ComputeCurrentParameters restores the
        // value from the definition.
        CurrentLeadOutTime = 0.0f;
        if (IsPlaying())
            StopLocked();
    }
    // Called with the lock released, so what it calls may take m_Lock. The lock is taken again for
    // the fields below.
    OvSgTransformNode::Reset(pMessage);
    OvSpinLockGuard guard(m_Lock);
    CurrentState = Ov_SgAn_WaitingToPlay;
    TriggerLimit = 0;
    CurrentTriggerCount = 0;
    SetFlags(OV_AUDIO_SG_FIRST_PLAY | OV_AUDIO_SG_RESET_LIMIT_WHEN_INACTIVE);
    ClearFlags(OV_AUDIO_SG_PAUSED | OV_AUDIO_SG_PLAYING);
    m_fPitchBase = pDef->Pitch;
    m_fPanBase = pDef->Pan;
    m_fVolumeBase = pDef->Volume;
    LocalTime = 0.0f;
    m_uiUpdateStamp = 0;
    std::atomic_ref<uint32_t>(m_uiResumeAfterPause).store(1);
    return 1;
}

int OvSgAudioNode::RemoveFromTree(int bRecursive, int bNotify)
{
    // Stops the sound while the node is still in its tree.
    Stop();
    return OvSgTransformNode::RemoveFromTree(bRecursive, bNotify);
}

void OvSgAudioNode::DeleteRuntimeData()
{
    {
        // AudioStep uses the handle under the same lock, so it cannot be deleted in the middle of
        // a step.
        OvSpinLockGuard guard(m_Lock);
        delete m_pHandle;
        m_pHandle = nullptr;
    }
    OvSgTransformNode::DeleteRuntimeData();
}

void OvSgAudioNode::DebugRender()
{
    // Draws nothing; it refreshes the current values while the node is in view.
    if (GetAudioDefinition() && IsInCurrentView())
        ComputeCurrentParameters();
}

void OvAudioRangeBox(const OvMatrix44& m, float fRadius, OvBoundingBox& rBox)
{
    // The empty box grown by the two corners.
    OvBoundingBox local;
    for (const float f : {-fRadius, fRadius})
    {
        local.vMin = OvVector3(std::min(local.vMin.x, f), std::min(local.vMin.y, f), std::min(local.vMin.z, f));
        local.vMax = OvVector3(std::max(local.vMax.x, f), std::max(local.vMax.y, f), std::max(local.vMax.z, f));
    }
    const float afLo[3] = {local.vMin.x, local.vMin.y, local.vMin.z};
    const float afHi[3] = {local.vMax.x, local.vMax.y, local.vMax.z};
    float afWorldLo[3], afWorldHi[3];
    for (int j = 0; j < 3; ++j)
    {
        // Each world axis starts at the translation and adds the smaller and the larger product
        // per local axis, so negative matrix elements are handled too. With radius 10 at x = 100,
        // no rotation gives 90 to 110, and a 45-degree turn about z gives about 85.9 to 114.1.
        afWorldLo[j] = afWorldHi[j] = m.m[3][j];
        for (int i = 0; i < 3; ++i)
        {
            const float a = m.m[i][j] * afLo[i], b = m.m[i][j] * afHi[i];
            afWorldLo[j] += std::min(a, b);
            afWorldHi[j] += std::max(a, b);
        }
    }
    rBox.vMin = local.vMin;
    rBox.vMax = local.vMax;
    rBox.vMin2 = OvVector3(afWorldLo[0], afWorldLo[1], afWorldLo[2]);
    rBox.vMax2 = OvVector3(afWorldHi[0], afWorldHi[1], afWorldHi[2]);
}

int OvSgAudioNode::GetBoundingBox(OvBoundingBox& box)
{
    if (!GetAudioDefinition())
        return 0;
    // Brings CurrentMaxDist up to date first, since the box is built from it, the instance's
    // multiplier included.
    ComputeCurrentParameters();
    OvAudioRangeBox(GetWorldMatrix(FrameBufferIndex.load()), CurrentMaxDist, box);
    return 1;
}
