#include "game/minigames/OvAdventureGame_MiniGameBase.h"

#include "game/OvAdventureGameMiniGames.h"
#include "game/hud/OvAdventureGame_OverlayManager.h"
#include "game/minigames/Starwake_MiniGameSupport.h"

namespace
{
void ShowCard(int32_t iKind)
{
    if (OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get())
        pOverlay->ShowMiniGameCard(iKind);
}
}  // namespace

OvAdventureGame_MiniGameBase::~OvAdventureGame_MiniGameBase()
{
    OvAdventureGame_VelaBase::Shutdown();
    DestructBase();
}

void OvAdventureGame_MiniGameBase::Update()
{
    m_bIntroCardUp = 0;
    OvAdventureGame_VelaBase::Update();
    if (m_iState == OvMiniGameState_Playing)
        HandleInput();
    if (m_fCountdown > 0.0f)
        m_fCountdown -= minigame::FrameTime();
    if (m_iSelection != m_iPreviousSelection)
    {
        OnSelect(m_iSelection);
        OnDeselect(m_iPreviousSelection);
        m_iPreviousSelection = m_iSelection;
    }
    switch (m_iState)
    {
    case OvMiniGameState_Starting:
        UpdateStarting();
        break;
    case OvMiniGameState_Playing:
        UpdatePlaying();
        break;
    case OvMiniGameState_Finishing:
        UpdateFinishing();
        break;
    case OvMiniGameState_Result:
        UpdateResult();
        break;
    default:
        UpdateIdle();
        break;
    }
}

void OvAdventureGame_MiniGameBase::Start()
{
    StopAllSounds();
    m_bResultCardShown = 0;
    m_bEndAfterResult = 0;
    // Nothing of the last attempt's input carries over: a knob or piece still
    // held when the attempt ended would otherwise go on turning from where the
    // pointer was then, the moment the retry plays.
    m_bGrab = 0;
    m_fLastPointerX = m_fLastPointerY = -999.0f;
    m_fCountdown = 0.0f;
    if (!m_bInitialised)
        Init();
    m_iState = OvMiniGameState_Starting;
    m_iResult = OvMiniGameResult_Running;
    if (!m_bLoaded)
        OvAdventureGame_VelaBase::Start();
    // The game opens over the screens already up; its intro card then opens over it.
    RaiseScene();
    if (!m_bIntroCardShown)
    {
        ShowIntroCard();
        m_bIntroCardShown = 1;
    }
}

void OvAdventureGame_MiniGameBase::ShowIntroCard()
{
    ShowCard(0);
    m_bIntroCardUp = 1;
}

void OvAdventureGame_MiniGameBase::UpdateResult()
{
    if (m_bResultCardShown)
        return;
    m_bResultCardShown = 1;
    if (m_iResult == OvMiniGameResult_Success)
    {
        ShowCard(1);
        m_bIntroCardShown = 0;
        if (OvAdventureGameMiniGames* pGames = OvGetAdventureGameMiniGames())
            pGames->SetMiniGameName(std::string());
    }
    else if (m_iResult == OvMiniGameResult_Fail)
        ShowCard(2);
}

void OvAdventureGame_MiniGameBase::EndAttempt(bool bRetryOnFail)
{
    if (m_iResult == OvMiniGameResult_Fail && bRetryOnFail && !m_bEndAfterResult)
    {
        const bool bCard = !m_bResultCardShown;
        // The new attempt's screen goes up first, so the fail card opens over it.
        Start();
        if (bCard)
            ShowCard(2);
        return;
    }
    OvAdventureGame_MiniGameBase::UpdateResult();
    // The series of attempts is over: a player who comes back to the game
    // meets its intro again (Stop clears its mark).
    Stop();
    m_iState = OvMiniGameState_Idle;
}

void OvAdventureGame_MiniGameBase::Stop()
{
    // Stopped, the series of attempts is over however it ended (won, lost, the
    // act left or reset under it): the next start opens on the intro again.
    m_bIntroCardShown = 0;
    m_bIntroCardUp = 0;
    if (m_bInitialised)
        Shutdown();
    StopAllSounds();
    HideScene();
    Unload();
}

void OvAdventureGame_MiniGameBase::Restart()
{
    m_iState = OvMiniGameState_Idle;
    Start();
}

void OvAdventureGame_MiniGameBase::Abort()
{
    m_iResult = OvMiniGameResult_Aborted;
    m_iState = OvMiniGameState_Finishing;
}
