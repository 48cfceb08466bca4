/*
 * Drives a menu screen as a state machine: each Update runs the handler of the current state,
 * takes input only while active, and then reports a changed selection. Selection is just an index
 * that pointer or input code writes; the callbacks follow from comparing it with the previous one.
 * Idle time puts an active menu to sleep, and mouse or pad input wakes it. The remaining helpers
 * create buttons in the control table and play, skip or poll scene animations by object id and
 * label hash.
 */
#include "game/frontend/OvAdventureGame_MenuBase.h"

#include <algorithm>

#include "core/OvStringIdHash.h"
#include "game/OvAdventureGameOverlay.h"
#include "game/frontend/OvAdventureGame_MenuManager.h"
#include "game/frontend/OvFrontEndReach.h"
#include "platform/OvInputManager.h"
#include "platform/OvMouse.h"
#include "platform/OvPointerMode.h"
#include "runtime/OvClockManager.h"
#include "ui/CObjectEntry.h"
#include "ui/OvAdventureGame_VelaControl.h"
#include "ui/SceneManager.h"

OvAdventureGame_MenuBase::OvAdventureGame_MenuBase(int32_t iScreenId) : m_iScreenId(iScreenId) {}

OvAdventureGame_MenuBase::~OvAdventureGame_MenuBase()
{
    DestructBase();
}

void OvAdventureGame_MenuBase::Update()
{
    OvAdventureGame_VelaBase::Update();
    switch (m_iState)
    {
    case STATE_OPENING: OnOpening(); break;
    case STATE_ACTIVE: OnActive(); break;
    case STATE_CLOSING: OnClosing(); break;
    case STATE_CLOSED: OnClosed(); break;
    case STATE_QUITTING: OnQuitting(); break;
    case STATE_INACTIVE: OnInactive(); break;
    default: OnIdle(); break;
    }
    // The state is read again after the handler, so a handler that changes it also decides whether
    // input is taken in this frame.
    if (m_iState == STATE_ACTIVE)
        HandleInput();
    // Uses the real frame time, unlike the idle timer. The delay can end slightly below zero, so
    // zero or less means it is over.
    if (m_fInputDelay > 0.0f)
        if (const OvClockManager* pClock = OvClockManager::Get())
            m_fInputDelay -= pClock->m_fRealFrameTime;
    // The new entry is selected before the old one is deselected, and either index can be -1 for
    // none. A selection changed inside these callbacks is stored as already reported and triggers
    // no further call.
    if (m_iSelection != m_iPrevSelection)
    {
        OnSelect(m_iSelection);
        OnDeselect(m_iPrevSelection);
        m_iPrevSelection = m_iSelection;
    }
}

void OvAdventureGame_MenuBase::OnOpening()
{
    // Replaces the 0 set by Open, so -1 stands for no next screen once opening has begun.
    m_iNextScreen = -1;
    m_uiLastFrame = 0;
    if (OvAdventureGameOverlay* pOverlay = OvGetAdventureGameOverlay())
    {
        pOverlay->Fade(false);
        pOverlay->SetLetterBox(false);
    }
}

void OvAdventureGame_MenuBase::OnActive()
{
    // Pointer mode counts as activity by itself, so a menu used with the pointer never falls
    // asleep.
    if (g_bPointerMode || IsAnyPadInput())
    {
        m_fIdleTime = 0.0f;
        return;
    }
    if (const OvClockManager* pClock = OvClockManager::Get())
        m_fIdleTime += pClock->m_fFrameTime;
    if (m_fIdleTime >= OV_MENU_IDLE_SECONDS)
        GoInactive();
}

// Runs on each Update in the closed state, so these calls are repeated for as long as the menu is
// updated there.
void OvAdventureGame_MenuBase::OnClosed()
{
    HideScene();
    Unload();
    StopAllSounds();
}

void OvAdventureGame_MenuBase::OnInactive()
{
    if (IsMouseActive() || IsAnyPadInput())
        GoActive();
}

void OvAdventureGame_MenuBase::Open()
{
    m_iState = STATE_OPENING;
    m_iNextScreen = 0;
    m_fIdleTime = 0.0f;
    if (!m_bLoaded)
        Start();
}

void OvAdventureGame_MenuBase::Close()
{
    m_iState = STATE_CLOSING;
    // Both indices are reset together, so Update sees no change and sends no deselect for the
    // entry that was active.
    m_iSelection = -1;
    m_iPrevSelection = -1;
}

// Returns the index of the enabled control under the first mouse, or -1. Overlaps are settled by
// priority, lowest or highest as asked, and equal priorities go to the lower index: with 2, 0, 0
// under the pointer, lowest picks index 1 and highest index 0.
int32_t OvAdventureGame_MenuBase::PickControlAtPointer(bool bHighestWins) const
{
    float fX = 0.0f, fY = 0.0f;
    const OvInputManager* pInput = OvInputManager::Get();
    if (const OvMouse* pMouse = pInput && pInput->m_uiMouseCount ? dynamic_cast<OvMouse*>(pInput->m_apMice[0]) : nullptr)
        pMouse->GetPosition(&fX, &fY);
    // Scales the mouse position to the coordinates HitTest takes: 500, 500 becomes 640, 360.
    fX *= 1.28f;
    fY *= 0.72f;
    int32_t iBest = -1;
    uint32_t uiBestPriority = 999;
    for (int32_t i = 0; i < m_iControlCount; ++i)
    {
        const OvAdventureGame_VelaControl* pControl = m_ppControls[i];
        if (!pControl || !pControl->m_bEnabled || !pControl->HitTest(fX, fY))
            continue;
        // Priorities of 999 and more never win.
        if (pControl->m_uiPriority >= 999)
            continue;
        // The first hit is taken unconditionally, because no allowed priority could beat the
        // starting 999 when the highest wins.
        if (iBest < 0 || (bHighestWins ? pControl->m_uiPriority > uiBestPriority
                                       : pControl->m_uiPriority < uiBestPriority))
        {
            iBest = i;
            uiBestPriority = pControl->m_uiPriority;
        }
    }
    return iBest;
}

void OvAdventureGame_MenuBase::SelectAndActivateWithPointer(bool bHighestWins)
{
    if (!g_bPointerMode)
        return;
    // Moving off every control sets -1 and so deselects. Outside pointer mode the selection is
    // left to the pad.
    m_iSelection = PickControlAtPointer(bHighestWins);
    if (m_iSelection >= 0 && IsAcceptPressed(false))
    {
        Activate(m_iSelection);
        m_fInputDelay = OV_MENU_CLICK_DELAY;
    }
}

// Plays the sound when the title's animation passes a cue frame, and returns true while it still
// runs. Frames can be skipped, so a cue counts when it lies between the last and the current
// frame: cue 30 fires on a step from 28 to 33, or from 30 to 32, but not again from 33. Two cues
// passed in one step give one sound.
bool OvAdventureGame_MenuBase::StepTitleCues(uint32_t uiTitleId, const uint32_t* puiCues, uint32_t uiCueCount,
                                             int32_t iSound)
{
    const SceneManager& rScenes = SceneManager::Get();
    if (rScenes.IsObjectAnimationDone(uiTitleId))
        return false;
    const CObjectEntry* pTitle = rScenes.FindObject(uiTitleId);
    const uint32_t uiFrame = pTitle ? pTitle->m_uiFrame : 0;
    for (uint32_t i = 0; i < uiCueCount; ++i)
        if (m_uiLastFrame <= puiCues[i] && uiFrame > puiCues[i])
        {
            OvFrontEndNeighbours().PlayScreenSound(*this, iSound);
            break;
        }
    m_uiLastFrame = uiFrame;
    return true;
}

// Slot i must lie within the control table and be free, since its pointer is simply overwritten.
UI_Button* OvAdventureGame_MenuBase::MakeRectButton(int32_t i, uint32_t uiElementId, float fHalfWidth,
                                                    float fHalfHeight, float fX, float fY)
{
    auto* pButton = new UI_Button(uiElementId);
    pButton->SetRectBound(fHalfWidth, fHalfHeight);
    pButton->m_fPosX = fX;
    pButton->m_fPosY = fY;
    pButton->m_uiPriority = 0;
    m_ppControls[i] = pButton;
    return pButton;
}

// A row reaches further to one side of fX than the other, so the centre is shifted. If LEFT were
// 20 and RIGHT 300, the half width would be 160 around fX + 140, covering fX - 20 to fX + 300. The
// minimum half height keeps thin rows easy to hit.
UI_Button* OvAdventureGame_MenuBase::MakeRowButton(int32_t i, uint32_t uiElementId, float fX, float fY,
                                                   float fHalfHeight)
{
    return MakeRectButton(i, uiElementId, 0.5f * (OV_MENU_ROW_LEFT + OV_MENU_ROW_RIGHT),
                          std::max(fHalfHeight, OV_MENU_ROW_HALF_HEIGHT),
                          fX + 0.5f * (OV_MENU_ROW_RIGHT - OV_MENU_ROW_LEFT), fY);
}

namespace
{
const uint32_t kInStart = StringIdHash("ANIMIN_START");
const uint32_t kInEnd = StringIdHash("ANIMIN_END");
}  // namespace

void OvAdventureGame_MenuBase::PlayIntros(const uint32_t* puiIds, uint32_t uiCount, uint32_t uiWithChildren)
{
    SceneManager& rScenes = SceneManager::Get();
    // The first uiWithChildren ids also play their children, so those must come first in the list.
    for (uint32_t i = 0; i < uiCount; ++i)
        rScenes.PlayObjectLabels(puiIds[i], kInStart, kInEnd, 0, i < uiWithChildren);
}

void OvAdventureGame_MenuBase::SnapIntrosToStart(const uint32_t* puiIds, uint32_t uiCount)
{
    SceneManager& rScenes = SceneManager::Get();
    // The labels are given in reverse, so the far end of the range is the intro's start.
    for (uint32_t i = 0; i < uiCount; ++i)
        rScenes.SeekObjectBetweenLabels(puiIds[i], kInEnd, kInStart, 1.0f);
}

// True once the title's animation is done. Accept or back before that skips every intro to its end
// and also returns true, so the caller can act on the same press.
bool OvAdventureGame_MenuBase::IntrosLetInputThrough(uint32_t uiTitleId, const uint32_t* puiIntros, uint32_t uiCount)
{
    SceneManager& rScenes = SceneManager::Get();
    if (rScenes.IsObjectAnimationDone(uiTitleId))
        return true;
    if (!IsAcceptPressed(false) && !IsBackPressed())
        return false;
    for (uint32_t i = 0; i < uiCount; ++i)
        rScenes.SeekObjectBetweenLabels(puiIntros[i], kInStart, kInEnd, 1.0f);
    return true;
}

// An empty list counts as done.
bool OvAdventureGame_MenuBase::AreAnimationsDone(const uint32_t* puiIds, uint32_t uiCount)
{
    const SceneManager& rScenes = SceneManager::Get();
    for (uint32_t i = 0; i < uiCount; ++i)
        if (!rScenes.IsObjectAnimationDone(puiIds[i]))
            return false;
    return true;
}

void OvAdventureGame_MenuBase::JumpToLabel(uint32_t uiId, uint32_t uiLabel)
{
    // With the same label as start and end the range has no length, so the object is put on that
    // label and stays there.
    SceneManager::Get().PlayObjectLabels(uiId, uiLabel, uiLabel, 0, false);
}

void OvAdventureGame_MenuBase::JumpWithChildren(uint32_t uiId, uint32_t uiLabel)
{
    SceneManager::Get().PlayObjectLabels(uiId, uiLabel, uiLabel, 0, true);
}

void OvAdventureGame_MenuBase::ShowOnOff(uint32_t uiText, uint32_t uiTick, int32_t bOn)
{
    static const uint32_t s_uiOn = StringIdHash("ON");
    static const uint32_t s_uiOff = StringIdHash("OFF");
    SceneManager::Get().SetObjectTextId(uiText, bOn ? s_uiOn : s_uiOff);
    // The same two hashes serve as text ids and as animation labels, so the tick object needs
    // labels named ON and OFF.
    JumpToLabel(uiTick, bOn ? s_uiOn : s_uiOff);
}

void OvAdventureGame_MenuBase::KeepEntryHighlight(bool bOnEntry, uint32_t uiPos, uint32_t uiStatus, uint32_t uiHilite,
                                                  uint32_t uiEntryLabel, uint32_t uiRestLabel, int32_t iEase,
                                                  bool bPropagate)
{
    static const uint32_t s_uiLoopStart = StringIdHash("HILITELOOP_START");
    static const uint32_t s_uiLoopEnd = StringIdHash("HILITELOOP_END");
    SceneManager& rScenes = SceneManager::Get();
    if (bOnEntry)
    {
        JumpToLabel(uiPos, uiEntryLabel);
        JumpToLabel(uiStatus, uiEntryLabel);
        // The loop is started again only after it has run out, so calling this every frame doesn't
        // hold the highlight on its first frame.
        if (rScenes.IsObjectAnimationDone(uiHilite))
            rScenes.PlayObjectLabels(uiHilite, s_uiLoopStart, s_uiLoopEnd, iEase, bPropagate);
        return;
    }
    JumpToLabel(uiPos, uiRestLabel);
    rScenes.HideObject(uiPos, true);
}
