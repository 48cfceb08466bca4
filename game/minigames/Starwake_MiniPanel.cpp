/*
 * Runs a keypad memory game: the panel plays a random sequence of lights and tones, and the player
 * repeats it. Start leaves m_Sequence empty, which tells UpdatePlaying to call Generate once the
 * opening text animation is over. ShowSequence then plays one step at a time over many frames, and
 * m_iMode changes from showing to waiting when it is done. OnActivate compares each press with the
 * sequence; a wrong key fails the game, and a complete one leads to the next sequence or to
 * success. UpdateFinishing and UpdateResult then show the outcome and end the attempt.
 */
#include "game/minigames/Starwake_MiniPanel.h"

#include <cstring>

#include "core/OvStringIdHash.h"
#include "game/minigames/OvMiniGameScreenSupport.h"
#include "game/minigames/OvMiniGameRandom.h"
#include "game/minigames/Starwake_MiniGameSupport.h"
#include "platform/OvPointerMode.h"
#include "ui/OvAdventureGame_VelaControl.h"
#include "ui/SceneManager.h"

namespace StarwakePanelIds
{
const uint32_t SCENE = StringIdHash("MINIGAME_POSPANEL");
// The index k is shared: it picks the element here, the place in KEY_PLACES, the tone, and the
// digit '1' + k on the code line.
const uint32_t BTN[OV_MINI_PANEL_KEYS] = {
    StringIdHash("MINIGAME_POSPANEL\\BTN01"), StringIdHash("MINIGAME_POSPANEL\\BTN02"),
    StringIdHash("MINIGAME_POSPANEL\\BTN03"), StringIdHash("MINIGAME_POSPANEL\\BTN04"),
    StringIdHash("MINIGAME_POSPANEL\\BTN05"), StringIdHash("MINIGAME_POSPANEL\\BTN06"),
    StringIdHash("MINIGAME_POSPANEL\\BTN07"), StringIdHash("MINIGAME_POSPANEL\\BTN08"),
    StringIdHash("MINIGAME_POSPANEL\\BTN09")};
const uint32_t STRING_ANIM = StringIdHash("MINIGAME_POSPANEL\\STRING_ANIM");
const uint32_t STRING = StringIdHash("MINIGAME_POSPANEL\\STRING");
const uint32_t STRING_ADD = StringIdHash("MINIGAME_POSPANEL\\STRING_ADD");
const uint32_t OPEN = StringIdHash("OPEN");
const uint32_t LOCKED = StringIdHash("LOCKED");
const uint32_t FLASH_START = StringIdHash("FLASH_START");
const uint32_t FLASH_END = StringIdHash("FLASH_END");
const uint32_t FLASH_PAUSE = StringIdHash("FLASH_PAUSE");
const uint32_t PRESS_START = StringIdHash("PRESS_START");
const uint32_t PRESS_END = StringIdHash("PRESS_END");
const uint32_t PAD_PRESS_START = StringIdHash("PAD_PRESS_START");
const uint32_t PAD_PRESS_END = StringIdHash("PAD_PRESS_END");
const uint32_t LOOP_START = StringIdHash("LOOP_START");
const uint32_t LOOP_END = StringIdHash("LOOP_END");
const uint32_t ANIMOUT_START = StringIdHash("ANIMOUT_START");
const uint32_t ANIMOUT_END = StringIdHash("ANIMOUT_END");

// Three rows of three, left to right and top to bottom. The pad steps of 1 and 3 in HandleInput
// rely on this order.
const KeyPlace KEY_PLACES[OV_MINI_PANEL_KEYS] = {{510.0f, 264.0f}, {630.0f, 264.0f}, {748.0f, 264.0f},
                                                 {510.0f, 376.0f}, {630.0f, 376.0f}, {748.0f, 376.0f},
                                                 {510.0f, 490.0f}, {630.0f, 490.0f}, {748.0f, 490.0f}};
}  // namespace StarwakePanelIds

namespace
{
namespace Ids = StarwakePanelIds;

// Seconds between accepted presses; pad moves wait half of it.
constexpr float kInputDelay = 0.5f;

SceneManager& Scenes()
{
    return SceneManager::Get();
}
}  // namespace

void Starwake_MiniPanel::Init()
{
    m_sLayoutPath = OvMiniGameLayoutPath(OV_MINI_PANEL_LAYOUT);
    m_uiSceneId = Ids::SCENE;
    OvAdventureGame_MiniGameBase::Init();
    AllocControls(OV_MINI_PANEL_KEYS);
    for (int32_t k = 0; k < OV_MINI_PANEL_KEYS; ++k)
    {
        auto* pKey = new UI_Button(Ids::BTN[k]);
        pKey->SetRectBound(Ids::KEY_HALF_SIDE, Ids::KEY_HALF_SIDE);
        pKey->m_fPosX = Ids::KEY_PLACES[k].m_fX;
        pKey->m_fPosY = Ids::KEY_PLACES[k].m_fY;
        pKey->m_uiLabelA = Ids::PRESS_START;
        pKey->m_uiLabelC = Ids::PRESS_END;
        m_ppControls[k] = pKey;
    }
}

void Starwake_MiniPanel::Start()
{
    OvAdventureGame_MiniGameBase::Start();
    m_iSelection = -1;
    OnSelect(-1);
    m_iPreviousSelection = -1;
    m_iSequencesLeft = m_iNumSequences;
    // An empty sequence makes UpdatePlaying generate a new one, and until then HandleInput ignores
    // the keys.
    m_Sequence.clear();
    // Nothing of the last game stands: no key is awaited until the new
    // sequence has been shown.
    m_iMode = MODE_SHOWING;
    m_iShown = m_iEntered = 0;
    m_iLitKey = -1;
    BeginModalInput();
    m_CodeLine.SetText("");
}

void Starwake_MiniPanel::Stop()
{
    OvAdventureGame_MiniGameBase::Stop();
    // Ends the modal input that Start began; the two calls must stay paired.
    EndModalInput();
}

void Starwake_MiniPanel::AttachCodeLine()
{
    // Both text elements draw from the one m_CodeLine, so they show the same digits.
    // ShowStringOnBoth gives them a fixed text instead, which is why Generate and OnActivate
    // attach the line again.
    Scenes().SetTextObjectGenerator(Ids::STRING, &m_CodeLine);
    Scenes().SetTextObjectGenerator(Ids::STRING_ADD, &m_CodeLine);
}

void Starwake_MiniPanel::ShowStringOnBoth(uint32_t uiStringId)
{
    Scenes().SetObjectTextId(Ids::STRING, uiStringId);
    Scenes().SetObjectTextId(Ids::STRING_ADD, uiStringId);
}

bool Starwake_MiniPanel::AnyKeyAnimating()
{
    for (uint32_t uiKey : Ids::BTN)
        if (!Scenes().IsObjectAnimationDone(uiKey))
            return true;
    return false;
}

void Starwake_MiniPanel::UpdateStarting()
{
    if (!m_bLoaded)
        return;
    AttachCodeLine();
    m_iState = OvMiniGameState_Playing;
    // UpdatePlaying waits for the animation started here, so the locked text plays out before the
    // first key lights up.
    ShowStringOnBoth(Ids::LOCKED);
    OvMiniGamePlayOnce(Ids::STRING_ANIM, Ids::LOOP_START, Ids::ANIMOUT_END);
}

void Starwake_MiniPanel::Generate()
{
    m_iEntered = 0;
    m_iShown = 0;
    m_iLitKey = -1;
    m_fFlashSeconds = 0.0f;
    m_iFlashFrames = 0;
    m_iMode = MODE_SHOWING;
    m_CodeLine.SetText("");
    AttachCodeLine();
    m_iSelection = -1;
    m_Sequence.clear();
    // Each key is drawn independently, so the same key may come twice in a row. m_iKeyCount must
    // be 1 to OV_MINI_PANEL_KEYS, since the values index BTN. The length must be at least 1: an
    // empty sequence would be generated again and again and never be completed.
    for (int32_t i = 0; i < m_iSequenceLength; ++i)
        m_Sequence.push_back(OvMiniGameRand() % m_iKeyCount);
    // Label id 0 finds no key: the element rests on its first frame.
    Scenes().PlayObjectLabels(Ids::STRING_ANIM, 0, 0, 0, false);
}

void Starwake_MiniPanel::UpdatePlaying()
{
    if (!Scenes().IsObjectAnimationDone(Ids::STRING_ANIM))
        return;
    if (m_Sequence.empty())
        Generate();
    if (m_iMode == MODE_SHOWING)
    {
        if (ShowSequence())
            m_iMode = MODE_WAITING;
        return;
    }
    // By now m_iShown equals the sequence length, so equality means that every key has been
    // repeated correctly.
    if (m_iEntered != m_iShown)
        return;
    PlaySound(OV_MINI_PANEL_SOUND_ACCESS, 1);
    // The sequence just completed is still counted. With three sequences the count goes 3, 2, 1,
    // and completing the third succeeds.
    if (m_iSequencesLeft > 1)
    {
        --m_iSequencesLeft;
        Generate();
    }
    else
        Succeed();
}

bool Starwake_MiniPanel::HeldLongEnough(float fSeconds, int32_t iFrames)
{
    m_fFlashSeconds += minigame::FrameTime();
    ++m_iFlashFrames;
    // Both limits must be met, so one long frame cannot cut a flash short. With limits of 0.5
    // seconds and 10 frames, a single frame of 0.6 seconds still returns false, because only one
    // frame has been counted.
    if (m_fFlashSeconds < fSeconds || m_iFlashFrames < iFrames)
        return false;
    // Clearing the counters on success lets the lit hold and the dark pause share them, each
    // starting from zero.
    m_fFlashSeconds = 0.0f;
    m_iFlashFrames = 0;
    return true;
}

bool Starwake_MiniPanel::ShowSequence()
{
    // A key's light comes on and goes out by its animation; between the two it
    // is held here, counted from the frame after it came fully on.
    if (AnyKeyAnimating())
        return false;
    if (m_iLitKey >= 0)
    {
        if (!HeldLongEnough(OV_MINI_PANEL_LIT_SECONDS, OV_MINI_PANEL_LIT_FRAMES))
            return false;
        // The flash is played in two halves: FLASH_START to FLASH_PAUSE leaves the key lit, and
        // this second half puts it out.
        OvMiniGamePlayOnce(Ids::BTN[m_iLitKey], Ids::FLASH_PAUSE, Ids::FLASH_END);
        m_iLitKey = -1;
        return false;
    }
    // The dark pause parts two flashes of one key.
    if (m_iShown > 0 && !HeldLongEnough(OV_MINI_PANEL_DARK_SECONDS, OV_MINI_PANEL_DARK_FRAMES))
        return false;
    // Tested after the dark pause, so the player's turn begins only when the last key has gone out
    // and its pause is over.
    if (m_iShown >= int32_t(m_Sequence.size()))
        return true;
    const int32_t k = m_Sequence[size_t(m_iShown)];
    PlaySound(OV_MINI_PANEL_SOUND_TONE + k, 1);
    OvMiniGamePlayOnce(Ids::BTN[k], Ids::FLASH_START, Ids::FLASH_PAUSE);
    m_iLitKey = k;
    m_fFlashSeconds = 0.0f;
    m_iFlashFrames = 0;
    ++m_iShown;
    return false;
}

void Starwake_MiniPanel::HandleInput()
{
    if (m_iMode != MODE_WAITING && m_Sequence.empty())
    {
        m_iSelection = -1;
        return;
    }
    // With a pointer the selection follows it on each call and needs no countdown.
    if (g_bPointerMode)
        m_iSelection = FindControlUnderPointer();
    else if (m_fCountdown <= 0.0f)
    {
        const int32_t iFrom = m_iSelection;
        int32_t iTo = iFrom;
        // Down goes from no key to 0, from 4 to 7, and stays on 7. Left and right run through the
        // keys in order, so right from 2 goes to 3 at the start of the next row. Only the first
        // direction found is taken.
        if (IsPadDown())
            iTo = iFrom < 0 ? 0 : iFrom <= 5 ? iFrom + 3 : iFrom;
        else if (IsPadUp())
            iTo = iFrom >= 3 ? iFrom - 3 : iFrom;
        else if (IsPadRight())
            iTo = iFrom <= 7 ? iFrom + 1 : iFrom;
        else if (IsPadLeft())
            iTo = iFrom >= 1 ? iFrom - 1 : iFrom;
        // The first step down onto the keypad moves at once; every other move waits.
        if (iTo != iFrom)
        {
            if (!(iFrom < 0 && IsPadDown()))
                m_fCountdown = kInputDelay * 0.5f;
            m_iSelection = iTo;
        }
    }
    if (m_iSelection >= 0 && IsAcceptPressed(false))
    {
        OnActivate(m_iSelection);
        // The full delay also holds back the next pad move, which needs the countdown at zero.
        m_fCountdown = kInputDelay;
    }
}

void Starwake_MiniPanel::OnSelect(int32_t iKey)
{
    if (iKey < 0 || iKey >= OV_MINI_PANEL_KEYS || g_bPointerMode)
        return;
    OvMiniGamePlayOnce(Ids::BTN[iKey], Ids::FLASH_START, Ids::FLASH_PAUSE);
}

void Starwake_MiniPanel::OnDeselect(int32_t iKey)
{
    if (iKey < 0 || iKey >= OV_MINI_PANEL_KEYS || g_bPointerMode)
        return;
    // Runs the first half of the flash backwards, from lit to dark, undoing what OnSelect played.
    OvMiniGamePlayOnce(Ids::BTN[iKey], Ids::FLASH_PAUSE, Ids::FLASH_START);
}

void Starwake_MiniPanel::OnActivate(int32_t iKey)
{
    if (iKey < 0 || iKey >= OV_MINI_PANEL_KEYS)
        return;
    // Once the whole sequence is in, further presses wait for the next one.
    if (!m_Sequence.empty() && m_iEntered >= int32_t(m_Sequence.size()))
        return;
    if (m_ppControls && m_ppControls[iKey])
        m_ppControls[iKey]->PlayFull();
    if (!g_bPointerMode)
        OvMiniGamePlayOnce(Ids::BTN[iKey], Ids::PAD_PRESS_START, Ids::PAD_PRESS_END);
    PlaySound(OV_MINI_PANEL_SOUND_TONE + iKey, 1);
    uint32_t uiCapacity = 0;
    char* pcText = m_CodeLine.GetText(&uiCapacity);
    const size_t uiLength = std::strlen(pcText);
    // Room is needed for the digit and the terminator. With a capacity of 8, a seventh digit still
    // fits and an eighth is dropped from the display, though the press still counts below.
    if (uiLength + 1 < uiCapacity)
    {
        pcText[uiLength] = char('1' + iKey);
        pcText[uiLength + 1] = '\0';
    }
    AttachCodeLine();
    if (m_Sequence.empty())
        return;
    // Compared with the next expected key only. For the sequence 4, 0, 4, pressing 4 and 0 brings
    // m_iEntered to 2; a 7 then fails at once.
    if (m_Sequence[size_t(m_iEntered)] == iKey)
        ++m_iEntered;
    else
        Fail();
}

void Starwake_MiniPanel::Fail()
{
    m_iResult = OvMiniGameResult_Fail;
    // Only records the outcome. UpdateFinishing shows it after the pressed key's animation has
    // ended.
    m_iState = OvMiniGameState_Finishing;
    OvMiniGameSetCursor(false);
}

void Starwake_MiniPanel::Succeed()
{
    m_iResult = OvMiniGameResult_Success;
    m_iState = OvMiniGameState_Finishing;
    OvMiniGameSetCursor(false);
}

void Starwake_MiniPanel::UpdateFinishing()
{
    if (AnyKeyAnimating())
        return;
    if (m_iResult == OvMiniGameResult_Success)
    {
        PlaySound(OV_MINI_PANEL_SOUND_UNLOCK, 0);
        ShowStringOnBoth(Ids::OPEN);
    }
    else if (m_iResult == OvMiniGameResult_Fail)
    {
        PlaySound(OV_MINI_PANEL_SOUND_DENIED, 0);
        ShowStringOnBoth(Ids::LOCKED);
    }
    // Played for an aborted game too, which gets neither sound nor new text above.
    OvMiniGamePlayOnce(Ids::STRING_ANIM, Ids::LOOP_START, Ids::ANIMOUT_END);
    m_iState = OvMiniGameState_Result;
}

void Starwake_MiniPanel::UpdateResult()
{
    // Emptied so that the next attempt starts by generating a new sequence.
    m_Sequence.clear();
    if (!Scenes().IsObjectAnimationDone(Ids::STRING))
        return;
    if (m_iResult == OvMiniGameResult_Success || m_iResult == OvMiniGameResult_Fail ||
        m_iResult == OvMiniGameResult_Aborted)
        EndAttempt(false);
}

void Starwake_MiniPanel::Update()
{
    OvAdventureGame_MiniGameBase::Update();
    if (m_iMode == MODE_WAITING)
        OvMiniGameSetCursor(m_iPreviousSelection >= 0);
    else
    {
        // Dropping the selection while a sequence is shown makes the pad start from no key
        // afterwards, so the first step down lands on key 0.
        m_iSelection = -1;
        OvMiniGameSetCursor(false);
    }
}
