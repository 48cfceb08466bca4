/*
 * Runs at most one puzzle game from a per-frame Update that takes the first case that fits: no
 * game, the pause screen standing in for the intro card, a covered game, a live game, a finished
 * one. StartMiniGame sets m_pCurrent, and Update clears it once the game has gone idle with a
 * result; Reset clears it at once. Results flow one way: the game sets m_iResult, the manager
 * reads it right after the game's own update, starts the jingle and calls the script, and a later
 * frame lets the game go. The held music outlives the game, so TidySounds also works with no game
 * current.
 */
#include "game/minigames/OvAdventureGame_MiniGameManager.h"

#include "audio/OvAudioManager.h"
#include "audio/OvSgAudioNode.h"
#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvVector3.h"
#include "game/OvAdventureGameCollectables.h"
#include "game/OvAdventureGameHud.h"
#include "game/OvAdventureGameManager.h"
#include "game/OvAdventureGamePause.h"
#include "game/hud/OvAdventureGame_OverlayManager.h"
#include "platform/OvInputDevice.h"
#include "platform/OvInputManager.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvApp.h"
#include "script/OvSgLuaScriptNode.h"

OV_RTTI OvAdventureGame_MiniGameManager::s_Rtti(OV_CLASS_KIND_MANAGER, OV_MINI_GAME_MANAGER_NAME,
                                                &OvManagerBase::s_Rtti, OvMakeClassId("OVGM"), 0,
                                                sizeof(OvAdventureGame_MiniGameManager), &g_pMiniGameManagerSlot,
                                                &OvNewObject<OvAdventureGame_MiniGameManager>);

namespace
{
// Update passes the manager itself as the requester both to hide and to show, so the two requests
// pair up. Without a HUD the request is dropped.
void ShowHud(const void* pRequester, bool bShow)
{
    if (OvAdventureGameHud* pHud = OvGetAdventureGameHud())
        pHud->ShowHud(pRequester, bShow);
}

void SetModal(void* pScreen, bool bAdd)
{
    if (OvAdventureGameManager* pGame = OvAdventureGameManager::Get())
        pGame->SetModalScreen(pScreen, bAdd ? 1 : 0);
}

// Null for an empty reference and for a node that is not an audio node, so callers test the result
// only.
OvSgAudioNode* AudioOf(const OvScriptNodeRef& rRef)
{
    return dynamic_cast<OvSgAudioNode*>(rRef.Get());
}

// Calls the function of the held script node (reporting a missing one), then lets the node go.
void Fire(OvScriptNodeRef& rScript, const OvString& function)
{
    // RunCallbacks comes here in every frame the result stands; an empty reference means the
    // callback was never set or has already run.
    if (!rScript.Get())
        return;
    // The game holds the clock: the script hears its result while it is still up.
    if (auto* pScript = dynamic_cast<OvSgLuaScriptNode*>(rScript.Get()))
        pScript->CallScriptFunctionWhileHeld(function.GetCString(), 1);
    // Letting the node go is what limits the callback to one call. A fail callback is spent by the
    // first failed attempt: a retry that fails too calls nothing unless the script has set it
    // again.
    rScript.Clear();
}
}  // namespace

OvAdventureGame_MiniGameManager* OvAdventureGame_MiniGameManager::Get()
{
    return dynamic_cast<OvAdventureGame_MiniGameManager*>(g_pMiniGameManagerSlot);
}

// The seven games are made once and reused for every start, so the plain pointers given to scripts
// and kept in m_pCurrent stay valid as long as the manager lives.
OvAdventureGame_MiniGameManager::OvAdventureGame_MiniGameManager()
{
    m_iPriority = 200;
    SetName(OV_MINI_GAME_MANAGER_NAME);
    m_pBeacon = std::make_unique<Starwake_MiniBeacon>();
    m_pNano = std::make_unique<Starwake_MiniNano>();
    m_pCircuit = std::make_unique<Starwake_MiniCircuit>();
    m_pAssemble = std::make_unique<Starwake_MiniAssemble>();
    m_pHacking = std::make_unique<Starwake_MiniHack>();
    m_pPanel = std::make_unique<Starwake_MiniPanel>();
    m_pLights = std::make_unique<Starwake_MiniLights>();
}

// m_pCurrent only borrows one of the games, so it is emptied before they go. The explicit resets
// fix the order: left to the language, the members would be destroyed in reverse, lights first.
OvAdventureGame_MiniGameManager::~OvAdventureGame_MiniGameManager()
{
    m_pCurrent = nullptr;
    m_pBeacon.reset();
    m_pNano.reset();
    m_pCircuit.reset();
    m_pAssemble.reset();
    m_pHacking.reset();
    m_pPanel.reset();
    m_pLights.reset();
}

void OvAdventureGame_MiniGameManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/Halcyx.bmp";
    s_Rtti.m_pcIcon2 = "Icons/Halcyx.bmp";
    s_Rtti.m_pcCategory = "AdventureGame";
}

int OvAdventureGame_MiniGameManager::CreateRuntimeData()
{
    m_uiBaseFlags |= Bnf_ActiveDebugRender;
    return 1;
}

int OvAdventureGame_MiniGameManager::Open()
{
    // The flag keeps a second Open from joining the lists twice. It is set only once the
    // application exists, so an Open that came too early can be repeated.
    if (!m_bJoinedLists)
        if (OvApp* pApp = OvGetApp())
        {
            pApp->JoinUpdateList(this);
            pApp->JoinRenderList(this);
            m_bJoinedLists = true;
        }
    return 1;
}

// While this is true Update returns before the game's own update, so its input, countdown and
// state stand still. The intro and result cards are pop-ups too and hold the game in the same way.
bool OvAdventureGame_MiniGameManager::IsBlocked()
{
    const OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get();
    if (pOverlay && pOverlay->m_Overlays.IsPopupOpen())
        return true;
    if (OvIsPauseShown())
        return true;
    const OvAdventureGameCollectables* pCollectables = OvGetAdventureGameCollectables();
    return pCollectables && pCollectables->IsCollectionsShown();
}

void OvAdventureGame_MiniGameManager::StartMiniGame(OvAdventureGame_MiniGameBase* pGame, bool bRestart)
{
    // Also covers a null game when none is current.
    if (pGame == m_pCurrent && !bRestart)
        return;
    // Example: a fail callback passes null while the game has result 2 and state 3. The mark makes
    // EndAttempt(true) skip its retry, stop the game and set state 0; the next Update sees result
    // 2 with state 0 and ends it.
    if (!pGame && m_pCurrent && m_pCurrent->m_iResult != OvMiniGameResult_Running &&
        m_pCurrent->m_iState != OvMiniGameState_Idle)
    {
        // Ended from a result callback: the attempt still plays its end and
        // shows its card, then stops in place of a retry, and the manager ends
        // it as it ends any game that is over.
        m_pCurrent->m_bEndAfterResult = 1;
        return;
    }
    // A restart of the current game skips Stop, since Start itself clears what the last attempt
    // left.
    if (m_pCurrent && m_pCurrent != pGame)
        m_pCurrent->Stop();
    if (!pGame)
        return;
    SetModal(this, true);
    // Makes Update ask for the HUD to be hidden again, once this game's layout has loaded.
    m_bHudHidden = 0;
    m_pCurrent = pGame;
    m_iIntroPause = 0;
    pGame->Start();
}

void OvAdventureGame_MiniGameManager::SetCallback(OvNodeBase* pScript, const char* pcFunction)
{
    m_SuccessScript.Set(pScript);
    m_SuccessFunction = pcFunction ? pcFunction : "";
}

void OvAdventureGame_MiniGameManager::SetFailCallback(OvNodeBase* pScript, const char* pcFunction)
{
    m_FailScript.Set(pScript);
    m_FailFunction = pcFunction ? pcFunction : "";
}

void OvAdventureGame_MiniGameManager::Update()
{
    if (!m_pCurrent)
    {
        TidySounds();
        return;
    }
    OvAdventureGame_MiniGameBase& rGame = *m_pCurrent;
    // Must come before IsBlocked: the intro card is itself a pop-up, so the covered case would
    // return before the pause key was ever looked at.
    if (PauseOverIntroCard())
    {
        if (!rGame.m_bSoundsPaused)
            rGame.PauseSounds();
        RunCallbacks();
        return;
    }
    if (IsBlocked())
    {
        if (!rGame.m_bSoundsPaused)
            rGame.PauseSounds();
        // A callback may start another game or end this one, so each path returns straight after
        // RunCallbacks and does not touch rGame again.
        RunCallbacks();
        return;
    }
    if (rGame.m_bSoundsPaused)
        rGame.ResumeSounds();
    if (rGame.m_bLoaded && !m_bHudHidden)
    {
        m_bHudHidden = 1;
        ShowHud(this, false);
    }
    if (rGame.m_iState != OvMiniGameState_Idle)
    {
        rGame.Update();
        // The result stays at success for many frames; the held jingle is what keeps the music
        // from being stopped and the jingle started again in each of them.
        if (rGame.m_iResult == OvMiniGameResult_Success && !m_SuccessSound.Get())
            if (OvAudioManager* pAudio = OvAudioManager::Get())
            {
                OvSgAudioNode* pMusic = pAudio->GetMusicNode();
                m_HeldMusic.Set(pMusic);
                if (pMusic)
                    pMusic->Stop();
                OvSgAudioNode* pJingle = pAudio->PlayAudioNodeByName(OV_MINI_GAME_SUCCESS_SOUND, OvVector3());
                // The game still holds the clock while its success plays.
                KeepPlayingWhilePaused(pJingle);
                m_SuccessSound.Set(pJingle);
            }
        RunCallbacks();
        return;
    }
    // EndAttempt has already stopped the game before setting it idle, so Stop runs a second time
    // here and every game's override must bear that. An aborted game (result 4) ends here too,
    // with no callback.
    if (rGame.m_iResult != OvMiniGameResult_Running)
    {
        // The game is over: no callback runs in this frame.
        rGame.Stop();
        m_pCurrent = nullptr;
        ShowHud(this, true);
        SetModal(this, false);
        TidySounds();
        return;
    }
    RunCallbacks();
}

// Called only with no game current, so after a success the music stays silent until the game has
// been let go, and then until the jingle has finished.
void OvAdventureGame_MiniGameManager::TidySounds()
{
    OvSgAudioNode* pMusic = AudioOf(m_HeldMusic);
    OvSgAudioNode* pJingle = AudioOf(m_SuccessSound);
    if (pMusic && !pMusic->IsPlaying())
    {
        if (pJingle && pJingle->IsPlaying())
            return;
        if (pJingle)
            pJingle->Stop();
        pMusic->Play(0);
        m_HeldMusic.Clear();
        m_SuccessSound.Clear();
        return;
    }
    if (pJingle && !pJingle->IsPlaying())
    {
        pJingle->Stop();
        m_SuccessSound.Clear();
        // The music started again by itself: there is nothing left to bring
        // back, and a hold kept here would replay it once something stops it.
        m_HeldMusic.Clear();
    }
}

void OvAdventureGame_MiniGameManager::RunCallbacks()
{
    if (!m_pCurrent)
        return;
    if (m_pCurrent->m_iResult == OvMiniGameResult_Success)
        Fire(m_SuccessScript, m_SuccessFunction);
    else if (m_pCurrent->m_iResult == OvMiniGameResult_Fail)
        Fire(m_FailScript, m_FailFunction);
}

void OvAdventureGame_MiniGameManager::Render()
{
    if (!m_pCurrent || m_pCurrent->m_iState != OvMiniGameState_Playing)
        return;
    // The pause screen and the pop-ups hold the game but are drawn over its
    // screen, which stays whole under them: left out, its drawn parts (the
    // beacon's scope) would vanish and let the room through.
    const OvAdventureGameCollectables* pCollectables = OvGetAdventureGameCollectables();
    if (pCollectables && pCollectables->IsCollectionsShown())
        return;
    const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    const OvSgWindowNodeBase* pMain = pWindows ? pWindows->GetDefaultWindow() : nullptr;
    // A null window manager leaves pMain null, so the first test also guards the calls through
    // pWindows. Other windows may be drawn in the same frame; the game draws into the default one
    // only.
    if (!pMain || pWindows->GetCurrentWindowNode() != pMain || (pMain->m_uiBaseFlags & OV_MINI_GAME_WINDOW_SKIP))
        return;
    m_pCurrent->Render();
}

// Needs a current game. Example: the key closes the card and sets step 1; the next frame opens the
// pause screen and sets step 2; the frames after it wait; once the screen has closed, the step
// returns to 0 and the card comes back, ready for the key again.
bool OvAdventureGame_MiniGameManager::PauseOverIntroCard()
{
    OvAdventureGame_MiniGameBase& rGame = *m_pCurrent;
    OvAdventureGamePause* pPause = OvGetAdventureGamePause();
    if (m_iIntroPause == 1)
    {
        // The player's control may have opened it in the frame of the key.
        if (pPause && !pPause->IsPauseShown())
            pPause->SetOpen(true, true);
        m_iIntroPause = 2;
        return true;
    }
    if (m_iIntroPause == 2)
    {
        if (OvIsPauseShown())
            return true;
        m_iIntroPause = 0;
        // Not when the pause screen left the act (its reset ends the game).
        const OvAdventureGameManager* pAct = OvAdventureGameManager::Get();
        if (rGame.m_iResult == OvMiniGameResult_Running && rGame.m_iState != OvMiniGameState_Idle &&
            !(pAct && pAct->m_bActEnding))
            rGame.ShowIntroCard();
        return true;
    }
    OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get();
    if (!pPause || !rGame.m_bIntroCardUp || !pOverlay || !pOverlay->m_Overlays.IsPopupOpen() || OvIsPauseShown())
        return false;
    // The pause screen's keys: Escape, and Start on the pad.
    constexpr uint32_t kPauseKey = 41, kPauseButton = 1024;
    OvInputManager* pInput = OvInputManager::Get();
    OvInputDevice* pKeyboard = pInput ? pInput->m_apKeyboards[0] : nullptr;
    OvInputDevice* pPad = pInput ? pInput->GetGamepad(0) : nullptr;
    if (!(pKeyboard && pKeyboard->WasPressed(kPauseKey)) && !(pPad && pPad->WasPressed(kPauseButton)))
        return false;
    pOverlay->m_Overlays.ClosePopup(true);
    rGame.m_bIntroCardUp = 0;
    m_iIntroPause = 1;
    return true;
}

// Drops the callbacks without calling them, and the held music without playing it, so nothing of
// the old game reaches a script or TidySounds afterwards. The game is stopped while m_pCurrent
// still points at it.
int OvAdventureGame_MiniGameManager::Reset(OvMessage* pMessage)
{
    OvManagerBase::Reset(pMessage);
    m_iIntroPause = 0;
    if (m_pCurrent)
        m_pCurrent->Stop();
    m_pCurrent = nullptr;
    m_SuccessScript.Clear();
    m_FailScript.Clear();
    m_SuccessSound.Clear();
    m_HeldMusic.Clear();
    return 1;
}
