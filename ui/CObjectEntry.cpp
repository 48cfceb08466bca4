/*
 * Plays key-frame tracks for live UI objects and keeps the objects in the right lists. The play
 * and seek calls turn labels into frame numbers and meet in PlayFrames, which stores the range,
 * evaluates the first frame into m_State and joins both lists. From then on Update calls Advance
 * to step the frame and evaluate again, and takes the object off the update list once playback
 * ends. Flags record list membership, so adding or removing twice does no harm. A label that
 * cannot be found sends the object back to frame 0 through Reset.
 */
#include "ui/CObjectEntry.h"

#include <cstring>

#include "ui/SceneManager.h"
#include "ui/UiPackage.h"

// Neither resolves the track nor joins a list: the key stride is virtual and a derived class's
// override is not reachable from here. The derived constructor calls ResolveTrack and then Reset.
// The layer current at creation becomes the object's layer, and its id is kept so that Attach can
// look it up again.
CObjectEntry::CObjectEntry(const UiObjectEntryView& entry)
    : m_uiId(entry.m_uiId),
      m_Objects(entry.m_Payload),
      m_uiEntry(entry.m_uiEntry),
      m_uiRecord(entry.m_uiRecord),
      m_uiKind(entry.m_uiKind),
      m_pPackage(entry.m_pPackage)
{
    m_uiTreeKey = entry.m_uiId;
    SceneManager& scenes = SceneManager::Get();
    m_uiLayerId = scenes.GetCurrentLayerId();
    m_pLayer = scenes.FindLayer(m_uiLayerId);
}

// Leaves both lists before the storage goes, as their links would otherwise point at a destroyed
// object. Virtual calls no longer reach derived overrides here, which the qualified names make
// plain.
CObjectEntry::~CObjectEntry()
{
    CObjectEntry::RemoveFromUpdateList();
    CObjectEntry::RemoveFromDrawList();
}

void CObjectEntry::ResolveTrack(uint32_t uiTrackIdOffset)
{
    FindKeyFrameTrack(m_pPackage, RecordWord(uiTrackIdOffset), GetKeyStride(), m_Track);
}

// --- Lists ----------------------------------------------------------------------------------------

void CObjectEntry::AddToDrawList()
{
    // m_bVisible is not tested, so a hidden object can rejoin the list when it is played or its
    // state is edited.
    if (m_bInDrawList || m_bDisabled || !m_pLayer)
        return;
    // Priority 300 goes to list 0 and 301 to list 1. The index is stored because removal must use
    // the list chosen here, even if GetPriority answers differently by then.
    m_uiListIndex = GetPriority() > 300 ? 1 : 0;
    m_pLayer->Insert(m_uiListIndex, this);
    m_bInDrawList = true;
}

void CObjectEntry::RemoveFromDrawList()
{
    if (!m_bInDrawList)
        return;
    if (m_pLayer)
        m_pLayer->Unlink(m_uiListIndex, this);
    m_bInDrawList = false;
}

void CObjectEntry::AddToUpdateList()
{
    if (m_bInUpdateList || m_bDisabled)
        return;
    SceneManager::Get().AppendToUpdateList(this);
    m_bInUpdateList = true;
}

void CObjectEntry::RemoveFromUpdateList()
{
    if (!m_bInUpdateList)
        return;
    SceneManager::Get().UnlinkFromUpdateList(this);
    m_bInUpdateList = false;
}

// Unlike Stop, this leaves m_bPlaying set, so playback goes on from the same frame once the object
// is back in the update list.
void CObjectEntry::StopUpdating()
{
    RemoveFromUpdateList();
}

void CObjectEntry::Attach()
{
    // The layer must be found before Reset, because joining the draw list is refused without one.
    m_pLayer = SceneManager::Get().FindLayer(m_uiLayerId);
    Reset();
    AddToDrawList();
}

void CObjectEntry::Detach()
{
    RemoveFromDrawList();
    RemoveFromUpdateList();
}

void CObjectEntry::Enable()
{
    // Cleared first, since both add calls refuse a disabled object. If nothing is playing, the
    // next Update drops the object from the update list again.
    m_bDisabled = false;
    AddToDrawList();
    AddToUpdateList();
}

void CObjectEntry::Disable()
{
    RemoveFromDrawList();
    RemoveFromUpdateList();
    m_bDisabled = true;
}

void CObjectEntry::Show(bool bRespectParent)
{
    // Under a hidden parent the object's own m_bVisible stays as it was: one hidden by itself
    // remains hidden, and one still marked visible only rejoins the draw list.
    if (bRespectParent && m_pParent && !m_pParent->m_bVisible)
    {
        if (m_bVisible)
            AddToDrawList();
        return;
    }
    m_bVisible = true;
    AddToDrawList();
}

void CObjectEntry::Hide(bool)
{
    m_bVisible = false;
    RemoveFromDrawList();
}

KeyFrame& CObjectEntry::EditRenderState()
{
    // Changes made through the returned reference go straight into m_State, which the next
    // Evaluate hands to the track again, so they may not outlast it.
    m_bDirty = true;
    AddToDrawList();
    return m_State;
}

void CObjectEntry::GetPosition(float& rfX, float& rfY)
{
    const float fW = m_pScene ? m_pScene->m_fSceneWidth : 0.0f;
    const float fH = m_pScene ? m_pScene->m_fSceneHeight : 0.0f;
    // Positions are fractions of the scene and add up through the parents, without their rotation
    // or scale. In a 1280 wide scene, x 0.1 under a parent at 0.25 gives 128 + 320 = 448.
    rfX = fW * m_State.m_fX;
    rfY = fH * m_State.m_fY;
    if (m_pParent)
    {
        float fPx = 0.0f, fPy = 0.0f;
        m_pParent->GetPosition(fPx, fPy);
        rfX += fPx;
        rfY += fPy;
    }
}

float CObjectEntry::GetSummedDepth() const
{
    float fDepth = m_State.m_fDepth;
    for (const CObjectEntry* p = m_pParent; p; p = p->m_pParent)
        fDepth += p->m_State.m_fDepth;
    return fDepth;
}

bool CObjectEntry::IsOnTop() const
{
    for (const CObjectEntry* p = this; p; p = p->m_pParent)
        if (p->m_bOnTop)
            return true;
    return false;
}

// --- State ----------------------------------------------------------------------------------------

void CObjectEntry::EvaluateInto(uint32_t uiFrame, KeyFrame& rState, uint8_t* pExtended)
{
    if (!m_Track.IsValid())
    {
        // No track: a state that never draws.
        rState = KeyFrame{};
        if (pExtended)
            std::memset(pExtended, 0, GetKeyStride());
        return;
    }
    EvaluateKeyFrameTrack(m_Track, uiFrame, m_iEaseMode, m_ucChannelMask, rState, pExtended);
}

void CObjectEntry::Evaluate()
{
    // The state comes first, so that the draw switch and an overridden UpdateTransform work from
    // the new frame.
    EvaluateInto(m_uiFrame, m_State, GetExtendedKey());
    m_usDrawSwitch = m_State.m_usVisible;
    UpdateTransform();
}

void CObjectEntry::Reset()
{
    m_iPhase = 0;
    m_bPlaying = false;
    m_uiFrame = 0;
    // Frame 0 is evaluated while the old channel mask still applies; the mask is cleared only
    // afterwards.
    Evaluate();
    m_ucChannelMask = 0;
    m_bDirty = true;
    AddToDrawList();
    RemoveFromUpdateList();
}

void CObjectEntry::SetChannelMask(uint8_t ucMask)
{
    // Bits accumulate until a mask of 0 clears them: 0x01 followed by 0x04 leaves 0x05.
    m_ucChannelMask = ucMask ? uint8_t(m_ucChannelMask | ucMask) : 0;
    Evaluate();
}

void CObjectEntry::Update()
{
    // Advance may end playback, so the tests below follow it and take effect in the same tick: a
    // finished object leaves the update list, and one that ended at alpha 0 leaves the draw list
    // too.
    if (m_bPlaying)
        Advance();
    if (!m_bPlaying && m_State.m_ucAlpha == 0)
        RemoveFromDrawList();
    if (m_bInUpdateList && !m_bPlaying)
        RemoveFromUpdateList();
    // Takes over the linked object's dirty mark, so a change there also counts as a change here.
    if (!m_bDirty && m_pLinked)
        m_bDirty = m_pLinked->m_bDirty;
}

void CObjectEntry::Stop()
{
    m_bPlaying = false;
    RemoveFromUpdateList();
}

// --- Playback -------------------------------------------------------------------------------------

void CObjectEntry::PlayFrames(uint32_t uiStart, uint32_t uiLoop, uint32_t uiEnd, int32_t iEase, int32_t iLoops,
                              bool)
{
    m_bPlaying = true;
    // Three equal frames with a finite count are a seek: the frame is shown without playing. With
    // -1 loops the object keeps playing, holding the frame and turning dirty at each Advance.
    if (uiStart == uiLoop && uiLoop == uiEnd && iLoops != -1)
    {
        m_bPlaying = false;
        // Compares with the previous start frame, so it must run before m_uiStartFrame is
        // overwritten below.
        if (uiStart != m_uiStartFrame)
            m_bDirty = true;
    }
    m_iEaseMode = iEase;
    m_iLoopsLeft = iLoops;
    m_uiStartFrame = uiStart;
    m_uiLoopFrame = uiLoop;
    m_uiEndFrame = uiEnd;
    m_uiFrame = uiStart;
    m_iPhase = 0;
    Evaluate();
    AddToDrawList();
    AddToUpdateList();
}

bool CObjectEntry::PlayLabels(uint32_t uiStart, uint32_t uiLoop, uint32_t uiEnd, int32_t iEase, int32_t iLoops,
                              bool bPropagate)
{
    const uint8_t* pStart = FindKeyFrameLabel(m_Track, uiStart);
    const uint8_t* pLoop = FindKeyFrameLabel(m_Track, uiLoop);
    const uint8_t* pEnd = FindKeyFrameLabel(m_Track, uiEnd);
    // All three labels must exist before anything changes. The frame number is read 4 bytes into
    // the data found for each label.
    if (!pStart || !pLoop || !pEnd)
    {
        Reset();
        return false;
    }
    m_iLoopsLeft = iLoops;
    PlayFrames(UiLoad<uint32_t>(pStart + 4), UiLoad<uint32_t>(pLoop + 4), UiLoad<uint32_t>(pEnd + 4), iEase, iLoops,
               bPropagate);
    return true;
}

bool CObjectEntry::PlayToLabel(uint32_t uiLabel, int32_t iEase)
{
    const uint8_t* pKey = FindKeyFrameLabel(m_Track, uiLabel);
    if (!pKey)
    {
        Reset();
        return false;
    }
    if (NeedsKeyFrameToPlayTo())
    {
        // The current frame must be a key's (halving on the frame).
        int64_t iLow = 0, iHigh = int64_t(m_Track.m_uiCount) - 1;
        bool bFound = false;
        // Needs the keys sorted by frame. The bounds are signed 64-bit so that iHigh can reach -1,
        // as it does for an empty track, and end the loop.
        while (iLow <= iHigh && !bFound)
        {
            const int64_t iMiddle = iLow + (iHigh - iLow) / 2;
            const uint32_t uiFrame = m_Track.Key(uint32_t(iMiddle)).m_uiFrame;
            if (uiFrame < m_uiFrame)
                iLow = iMiddle + 1;
            else if (uiFrame > m_uiFrame)
                iHigh = iMiddle - 1;
            else
                bFound = true;
        }
        if (!bFound)
        {
            Reset();
            return false;
        }
    }
    // Plays once from the current frame: from frame 10 to a label at 30 it steps through 11 to 30
    // and stops there.
    PlayFrames(m_uiFrame, m_uiFrame, UiLoad<uint32_t>(pKey + 4), iEase, 1, true);
    return true;
}

bool CObjectEntry::SeekBetweenLabels(uint32_t uiLabel1, uint32_t uiLabel2, float fT)
{
    const uint8_t* p1 = FindKeyFrameLabel(m_Track, uiLabel1);
    const uint8_t* p2 = FindKeyFrameLabel(m_Track, uiLabel2);
    if (!p1 || !p2)
    {
        Reset();
        return false;
    }
    const float f1 = float(UiLoad<uint32_t>(p1 + 4));
    const float f2 = float(UiLoad<uint32_t>(p2 + 4));
    // Blends the two labels' frames and cuts the fraction: labels at 10 and 25 with fT 0.5 give
    // 17.5, so frame 17. An fT from 0 to 1 stays between the labels.
    const uint32_t uiFrame = uint32_t(int64_t(f1 + (f2 - f1) * fT));
    PlayFrames(uiFrame, uiFrame, uiFrame, 0, 1, true);
    return true;
}

void CObjectEntry::Advance()
{
    const int32_t iStart = int32_t(m_uiStartFrame);
    const int32_t iEnd = int32_t(m_uiEndFrame);
    const int32_t iLoop = int32_t(m_uiLoopFrame);
    int32_t iFrame = int32_t(m_uiFrame);
    // Runs towards the end frame in either direction and jumps to the loop frame instead of
    // showing the end, except on the last pass. Start 0, loop 5, end 10 and 2 loops play 0 to 9,
    // then 5 to 10, and stop. A count of -1 repeats without end.
    if (iStart != iEnd)
    {
        const bool bForward = iStart < iEnd;
        const int32_t iNext = iFrame + (bForward ? 1 : -1);
        if (bForward ? iNext < iEnd : iNext > iEnd)
            iFrame = iNext;
        else if (m_iLoopsLeft == -1)
            iFrame = iLoop;
        else if (--m_iLoopsLeft != 0)
            iFrame = iLoop;
        else
        {
            m_bPlaying = false;
            iFrame = iNext;
        }
    }
    else if (!(iFrame == iEnd && iFrame == iLoop))
    {
        // With start and end equal, the loop frame is a turning point: phase 0 moves to it, phase
        // 1 comes back. Start and end 0, loop 3 and 1 loop step through 1, 2, 3, 2, 1, 0 and stop.
        if (m_iPhase == 0)
        {
            iFrame += iEnd < iLoop ? 1 : -1;
            if (iFrame == iLoop)
                m_iPhase = 1;
        }
        else
        {
            iFrame += iEnd < iLoop ? -1 : 1;
            if (iFrame == iEnd)
            {
                if (m_iLoopsLeft == -1 || --m_iLoopsLeft != 0)
                {
                    m_iPhase = 0;
                    iFrame = iStart;
                }
                else
                {
                    m_bPlaying = false;
                    m_iPhase = 0;
                }
            }
        }
    }
    m_uiFrame = uint32_t(iFrame);
    Evaluate();
    m_bDirty = true;
}

bool CObjectEntry::EvaluateAtLabel(KeyFrame& rOut, uint32_t uiLabel)
{
    const uint8_t* pKey = FindKeyFrameLabel(m_Track, uiLabel);
    if (!pKey)
        return false;
    // Only rOut receives the evaluated key; the playback frame does not move. m_State, from which
    // the draw switch is refreshed, changes only if the caller passed it as rOut.
    EvaluateInto(UiLoad<uint32_t>(pKey + 4), rOut, nullptr);
    m_usDrawSwitch = m_State.m_usVisible;
    if (GetKeyStride() == sizeof(KeyFrame))
        UpdateTransform();
    return true;
}

bool CObjectEntry::EvaluateAtFrame(KeyFrame& rOut, uint32_t uiFrame)
{
    EvaluateInto(uiFrame, rOut, nullptr);
    m_usDrawSwitch = m_State.m_usVisible;
    UpdateTransform();
    // True even without a track, in which case rOut is an empty state.
    return true;
}
