/*
 * Runs the dialogue buttons on screen: it shows a set of options, lets pointer, pad or number keys
 * pick one, and leaves the picked index in m_iChosen for the manager. ShowOptions fills the slots
 * and calls SetShown, which plays the entrances, takes modal input and sets m_bTransitionPending.
 * Update then waits for the animations, and HandleInput accepts a choice only when MayTakeInput
 * agrees. After a choice, m_bChoiceMade blocks input until the button animations have ended, and
 * Update closes the screen through SetShown. Init must have succeeded before the buttons exist.
 */
#include "game/screens/OvAdventureGame_DecisionUi.h"

#include <string>

#include "core/OvStringIdHash.h"
#include "game/OvAdventureGameManager.h"
#include "game/screens/OvAdventureGame_InventoryManager.h"
#include "platform/OvInputDevice.h"
#include "platform/OvInputManager.h"
#include "ui/OvAdventureGame_VelaControl.h"
#include "ui/SceneManager.h"

namespace
{
struct ElementIds
{
    uint32_t m_auiButton[OV_DECISION_BUTTONS], m_auiAnim[OV_DECISION_BUTTONS], m_auiText[OV_DECISION_BUTTONS];
    ElementIds()
    {
        for (int32_t i = 0; i < OV_DECISION_BUTTONS; ++i)
        {
            // The fixed "0" gives two digits for numbers up to 9. Index 0 becomes "01", which
            // leads to the ids of DIALOGUE\BTN01_BTN, DIALOGUE\BTN01_ANIM and
            // DIALOGUE\TXTSTRING_BTN01.
            const std::string n = "0" + std::to_string(i + 1);
            m_auiButton[i] = StringIdHash(("DIALOGUE\\BTN" + n + "_BTN").c_str());
            m_auiAnim[i] = StringIdHash(("DIALOGUE\\BTN" + n + "_ANIM").c_str());
            m_auiText[i] = StringIdHash(("DIALOGUE\\TXTSTRING_BTN" + n).c_str());
        }
    }
};
const ElementIds kIds;

const uint32_t kScene = StringIdHash("DIALOGUE");
const uint32_t kNull = StringIdHash("NULL");
const uint32_t kAnimInStart = StringIdHash("ANIMIN_START");
const uint32_t kAnimInEnd = StringIdHash("ANIMIN_END");
const uint32_t kLoopStart = StringIdHash("LOOP_START");
const uint32_t kLoopEnd = StringIdHash("LOOP_END");
const uint32_t kPressStart = StringIdHash("PRESS_START");
const uint32_t kPressEnd = StringIdHash("PRESS_END");
const uint32_t kOn = StringIdHash("ON");
const uint32_t kOff = StringIdHash("OFF");
// Added to a key number that starts at 1: key 3 is tested as 29 + 3 = 32 and 88 + 3 = 91.
constexpr uint32_t kDigitUsage = 29, kKeypadUsage = 88;
constexpr std::chrono::milliseconds kPadRepeat(500);

SceneManager& Scenes()
{
    return SceneManager::Get();
}

void Play(uint32_t uiElement, uint32_t uiFrom, uint32_t uiTo)
{
    Scenes().PlayObjectLabels(uiElement, uiFrom, uiTo, 0, true);
}

OvInputDevice* FirstKeyboard()
{
    OvInputManager* pInput = OvInputManager::Get();
    return pInput && pInput->m_uiKeyboardCount ? pInput->m_apKeyboards[0] : nullptr;
}

}  // namespace

uint32_t OvDecisionButtonId(int32_t iButton)
{
    return kIds.m_auiButton[iButton];
}

uint32_t OvDecisionAnimId(int32_t iButton)
{
    return kIds.m_auiAnim[iButton];
}

uint32_t OvDecisionTextId(int32_t iButton)
{
    return kIds.m_auiText[iButton];
}

OvAdventureGame_DecisionUi::~OvAdventureGame_DecisionUi()
{
    Shutdown();
    DestructBase();
}

void OvAdventureGame_DecisionUi::Init()
{
    OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    // Returning here leaves m_bInitialised untouched; while it is clear, the manager neither loads
    // the screen nor starts a choice.
    if (!pGame || pGame->GetEpisode() < 1)
        return;
    m_bInitialised = 1;
    m_bShown = m_bChoiceMade = m_bTransitionPending = false;
    m_uiInputLock = 0;
    m_iButtonsInUse = 0;
    m_iPreviousFocus = m_iFocus = m_iChosen = -1;
    m_sLayoutPath =
        std::string(pGame->GetEpisodeDataFolder(pGame->GetEpisode()).GetCString()) + "/VelaTool/Dialogue/Dialogue";
    m_uiSceneId = kScene;
    EmptySlots();
    AllocControls(OV_DECISION_BUTTONS);
    for (int32_t i = 0; i < OV_DECISION_BUTTONS; ++i)
    {
        UI_Button* pButton = new UI_Button(kIds.m_auiButton[i]);
        pButton->m_uiLabelA = kPressStart;
        pButton->m_uiLabelC = kPressEnd;
        pButton->m_fPosX = OV_DECISION_BUTTON_X;
        pButton->m_fPosY = OV_DECISION_BUTTON_Y[i];
        pButton->SetRectBound(OV_DECISION_BUTTON_HALF_WIDTH, OV_DECISION_BUTTON_HALF_HEIGHT);
        pButton->m_bEnabled = 0;
        m_ppControls[i] = pButton;
    }
}

void OvAdventureGame_DecisionUi::Shutdown()
{
    // A shut screen must not keep the modal input it took.
    if (m_bModalInput)
        EndModalInput();
    m_bShown = m_bChoiceMade = m_bTransitionPending = false;
    // The manager starts no load while the path is empty, so a shut screen is not brought back by
    // its next update.
    m_sLayoutPath.clear();
    OvAdventureGame_VelaBase::Shutdown();
}

void OvAdventureGame_DecisionUi::EmptySlots()
{
    // Moves the slots up one place and blanks the last, once per slot. With four slots holding A,
    // B, C, D the first pass leaves B, C, D and a blank, and the fourth leaves four blanks.
    for (int32_t iRemoval = 0; iRemoval < OV_DECISION_BUTTONS; ++iRemoval)
    {
        for (int32_t i = 0; i + 1 < OV_DECISION_BUTTONS; ++i)
            m_aSlots[i] = m_aSlots[i + 1];
        m_aSlots[OV_DECISION_BUTTONS - 1] = Slot();
        if (m_bShown)
        {
            Scenes().SetObjectTextId(kIds.m_auiText[0], kNull);
            Play(kIds.m_auiAnim[0], kAnimInEnd, kAnimInStart);
        }
    }
}

void OvAdventureGame_DecisionUi::ShowOptions(int32_t iCount, const uint32_t* puiTextIds)
{
    m_iFocus = -1;
    m_uiInputLock = OV_DECISION_INPUT_LOCK;
    EmptySlots();
    for (int32_t i = 0; i < iCount; ++i)
    {
        // Takes the first free slot. As the slots were just emptied, two ids land in slots 0 and 1
        // and m_iButtonsInUse ends as 2; ids beyond the last slot are skipped.
        int32_t iSlot = 0;
        while (iSlot < OV_DECISION_BUTTONS && m_aSlots[iSlot].m_bUsed)
            ++iSlot;
        if (iSlot == OV_DECISION_BUTTONS)
            continue;
        m_aSlots[iSlot] = {puiTextIds[i], true};
        // SetShown returns at once when the screen is already up, so new texts and entrances have
        // to be set here in that case.
        if (m_bShown)
        {
            Scenes().SetObjectTextId(kIds.m_auiText[iSlot], puiTextIds[i]);
            Play(kIds.m_auiAnim[iSlot], kAnimInStart, kAnimInEnd);
        }
        m_iButtonsInUse = iSlot + 1;
    }
    SetShown(true);
}

void OvAdventureGame_DecisionUi::SetShown(bool bShow)
{
    if (bShow == m_bShown)
        return;
    for (int32_t i = 0; i < OV_DECISION_BUTTONS; ++i)
    {
        OvAdventureGame_VelaControl* pControl = m_ppControls ? m_ppControls[i] : nullptr;
        Scenes().SetObjectTextId(kIds.m_auiText[i], m_aSlots[i].m_uiTextId);
        if (!bShow)
        {
            if (pControl)
                pControl->m_bEnabled = 0;
            if (i < m_iButtonsInUse)
                Play(kIds.m_auiAnim[i], kAnimInEnd, kAnimInStart);
            continue;
        }
        if (pControl)
            pControl->m_bEnabled = m_aSlots[i].m_bUsed && i < m_iButtonsInUse ? 1 : 0;
        if (i >= m_iButtonsInUse)
        {
            Scenes().HideObject(kIds.m_auiAnim[i], false);
            continue;
        }
        Scenes().ShowObject(kIds.m_auiAnim[i], false);
        Play(kIds.m_auiAnim[i], kAnimInStart, kAnimInEnd);
        Play(kIds.m_auiButton[i], kOff, kOff);
    }
    if (bShow)
        BeginModalInput();
    else
        EndModalInput();
    m_bShown = bShow;
    // Holds back input, and the manager's call to the script, until Update finds the animations
    // finished.
    m_bTransitionPending = true;
}

// Works on the scene and the modal input alone and leaves m_bShown and m_bTransitionPending as
// they are, unlike SetShown. Hiding covers the whole row, while showing stops at m_iButtonsInUse.
void OvAdventureGame_DecisionUi::SetButtonsShown(bool bShow)
{
    for (int32_t i = 0; i < OV_DECISION_BUTTONS; ++i)
    {
        if (bShow && i >= m_iButtonsInUse)
            continue;
        if (bShow)
        {
            Scenes().ShowObject(kIds.m_auiButton[i], false);
            Play(kIds.m_auiAnim[i], kAnimInStart, kAnimInEnd);
        }
        else
        {
            Scenes().HideObject(kIds.m_auiButton[i], false);
            Play(kIds.m_auiAnim[i], kAnimInEnd, kAnimInStart);
        }
    }
    if (bShow)
        BeginModalInput();
    else
        EndModalInput();
}

bool OvAdventureGame_DecisionUi::IsEnabled(int32_t iButton) const
{
    return iButton >= 0 && iButton < m_iControlCount && m_ppControls[iButton] && m_ppControls[iButton]->m_bEnabled;
}

bool OvAdventureGame_DecisionUi::MayTakeInput() const
{
    if (!m_bShown || m_bTransitionPending || !m_ppControls || m_bChoiceMade)
        return false;
    if (IsUiMenuScreenOpen())
        return false;
    OvActorGameServices& rGame = OvGetActorGameServices();
    if (rGame.IsPauseOpen() || rGame.IsCollectionsOpen())
        return false;
    const OvAdventureGame_InventoryManager* pInventories = OvAdventureGame_InventoryManager::Get();
    const OvAdventureGame_Inventory* pWheel = pInventories ? pInventories->GetActiveInventory() : nullptr;
    return !(pWheel && pWheel->m_bSceneShown);
}

void OvAdventureGame_DecisionUi::FocusWithPad()
{
    // Comes before the lock and the repeat wait, so a pad user gets a focused button as soon as
    // input is accepted.
    if (m_iFocus == -1)
        for (int32_t i = 0; i < OV_DECISION_BUTTONS && m_iFocus == -1; ++i)
            if (IsEnabled(i))
                m_iFocus = i;
    const auto now = std::chrono::steady_clock::now();
    if (m_uiInputLock != 0 || now - m_LastPadMove < kPadRepeat)
        return;
    // Searches from the focus outwards, passing over disabled buttons and stopping at either end
    // without wrapping. The time is stored only on a real move, so pushing against the end starts
    // no 500 ms wait.
    int32_t iFound = -1;
    if (IsPadUp() && m_iFocus > 0)
    {
        for (int32_t i = m_iFocus - 1; i >= 0 && iFound == -1; --i)
            if (IsEnabled(i))
                iFound = i;
    }
    else if (IsPadDown() && m_iFocus >= 0)
    {
        for (int32_t i = m_iFocus + 1; i < OV_DECISION_BUTTONS && iFound == -1; ++i)
            if (IsEnabled(i))
                iFound = i;
    }
    if (iFound != -1)
    {
        m_iFocus = iFound;
        m_LastPadMove = now;
    }
}

void OvAdventureGame_DecisionUi::Press(int32_t iButton)
{
    if (m_ppControls && m_ppControls[iButton])
        m_ppControls[iButton]->PlayFull();
    PlaySound(OV_DECISION_SOUND_CONFIRM, 1);
}

void OvAdventureGame_DecisionUi::HandleInput()
{
    if (!MayTakeInput())
        return;
    m_iPreviousFocus = m_iFocus;
    if (g_bPointerMode)
        m_iFocus = FindControlUnderPointer();
    else
        FocusWithPad();

    // Number keys work in pointer and pad mode alike. The return keeps the accept test below from
    // pressing a second button in the same update.
    if (OvInputDevice* pKeyboard = FirstKeyboard())
        for (int32_t k = 1; k <= OV_DECISION_BUTTONS; ++k)
        {
            if (!pKeyboard->WasPressed(kDigitUsage + uint32_t(k)) && !pKeyboard->WasPressed(kKeypadUsage + uint32_t(k)))
                continue;
            if (k > m_iButtonsInUse)
                continue;
            // The return skips the focus change further down, so the button that had the focus is
            // switched off here.
            if (m_iPreviousFocus >= 0 && m_iPreviousFocus != k - 1)
                Play(kIds.m_auiButton[m_iPreviousFocus], kOn, kOff);
            m_iFocus = k - 1;
            Press(k - 1);
            m_bChoiceMade = true;
            m_iChosen = k - 1;
            return;
        }

    if (m_iFocus != m_iPreviousFocus)
    {
        if (m_iPreviousFocus >= 0)
            Play(kIds.m_auiButton[m_iPreviousFocus], kOn, kOff);
        if (m_iFocus >= 0)
        {
            PlaySound(OV_DECISION_SOUND_FOCUS, 1);
            Play(kIds.m_auiButton[m_iFocus], kOff, kOn);
        }
    }
    if (m_iFocus >= 0 && IsAcceptPressed(false))
    {
        Press(m_iFocus);
        if (m_iFocus < m_iButtonsInUse)
        {
            m_bChoiceMade = true;
            m_iChosen = m_iFocus;
        }
    }
}

void OvAdventureGame_DecisionUi::Update()
{
    OvAdventureGame_VelaBase::Update();
    HandleInput();
    if (m_uiInputLock > 0)
        --m_uiInputLock;
    // Cleared first, then set again if a button in use is still animating; with no buttons in use
    // the wait ends at once.
    if (m_bTransitionPending)
    {
        m_bTransitionPending = false;
        for (int32_t i = 0; i < m_iButtonsInUse; ++i)
            if (!Scenes().IsObjectAnimationDone(kIds.m_auiAnim[i]))
                m_bTransitionPending = true;
    }
    // Starts the focus loop again whenever the button's current animation has run out. A made
    // choice stops this, so that the press can run out for the wait below.
    if (m_iFocus >= 0 && !m_bChoiceMade && Scenes().IsObjectAnimationDone(kIds.m_auiButton[m_iFocus]))
        Play(kIds.m_auiButton[m_iFocus], kLoopStart, kLoopEnd);
    if (m_bChoiceMade)
    {
        // The exit starts only when no button is animating any more. Clearing m_bChoiceMade
        // afterwards does not reopen input, because m_bShown is already false, and m_iChosen stays
        // set for the manager to read.
        for (int32_t i = 0; i < OV_DECISION_BUTTONS; ++i)
            if (!Scenes().IsObjectAnimationDone(kIds.m_auiButton[i]))
                return;
        SetShown(false);
        m_bChoiceMade = false;
    }
}
