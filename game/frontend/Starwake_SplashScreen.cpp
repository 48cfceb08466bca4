/*
 * Runs the start-up animation and fits the slow loading into the pause between its halves.
 * OnOpening starts the first half; OnActive then works through an ordered row of checks: animation
 * still running, second half over, workspace present, sound bank ready. It returns early while
 * something is still awaited, so the loading is spread over several frames. Only after the last
 * check are the profiles and shader cache loaded and the second half started, and m_bFinished
 * tells later passes which half has just ended.
 */
#include "game/frontend/Starwake_SplashScreen.h"

#include "core/OvStringIdHash.h"
#include "game/OvAdventureGameEngine.h"
#include "game/OvAdventureGameManager.h"
#include "game/frontend/OvAdventureGame_MenuManager.h"
#include "game/frontend/OvFrontEndReach.h"
#include "game/frontend/Starwake_ProfileScreen.h"
#include "ui/CObjectEntry.h"
#include "ui/SceneManager.h"

namespace
{
const uint32_t kScene = StringIdHash("SPLASH");
const uint32_t kAnim = StringIdHash("SPLASH\\SPLASH_ANIM");
const uint32_t kAnimStart = StringIdHash("ANIM_START");
const uint32_t kPause = StringIdHash("ORVPAUSE");
const uint32_t kAnimEnd = StringIdHash("ANIM_END");
constexpr int32_t kSoundMenuMusic = 1;
}  // namespace

void Starwake_SplashScreen::Init()
{
    OvAdventureGame_MenuBase::Init();
    m_iUnused0 = 0;
    m_iUnused1 = 1;
    m_sLayoutPath = OV_SPLASH_LAYOUT_PATH;
    m_uiSceneId = kScene;
    m_bWantsBackground = 0;
    AllocControls(0);
}

void Starwake_SplashScreen::OnOpening()
{
    OvAdventureGame_MenuBase::OnOpening();
    if (!m_bLoaded)
        return;
    ShowScene();
    SceneManager::Get().PlayObjectLabels(kAnim, kAnimStart, kPause, 0, true);
    // Coming from the splash, the profile screen must not keep a flag left by an earlier visit
    // through the options hub.
    if (OvAdventureGame_MenuManager* pMenus = OvAdventureGame_MenuManager::Get())
        if (auto* pProfiles = dynamic_cast<Starwake_ProfileScreen*>(pMenus->GetScreen(OV_MENU_PROFILES)))
            pProfiles->m_bOpenedFromOptions = 0;
    m_iNextScreen = OV_MENU_PROFILES;
    m_iState = STATE_ACTIVE;
}

void Starwake_SplashScreen::OnActive()
{
    SceneManager& rScenes = SceneManager::Get();
    if (!rScenes.IsObjectAnimationDone(kAnim))
    {
        const CObjectEntry* pAnim = rScenes.FindObject(kAnim);
        const uint32_t uiFrame = pAnim ? pAnim->m_uiFrame : 0;
        // A crossing test, since frames can be skipped: going from 210 to 214 passes 212 and asks
        // for the music, while the next step from 214 no longer does.
        if (m_uiLastFrame <= OV_SPLASH_MUSIC_FRAME && uiFrame > OV_SPLASH_MUSIC_FRAME)
            OvFrontEndNeighbours().PlayMenuSound(kSoundMenuMusic);
        m_uiLastFrame = uiFrame;
        return;
    }
    // The flag is set as the second half starts, so a finished animation with the flag set means
    // both halves have played.
    if (m_bFinished)
    {
        Close();
        return;
    }
    OvAdventureGameEngine& rEngine = OvFrontEndEngine();
    if (!OvFrontEndHoldsWorkspace())
    {
        // The application keeps its own reference; a load that yields nothing is tried next frame.
        OvNodeBase* pLoaded = rEngine.LoadWorkspace(OV_FRONT_END_WORKSPACE);
        if (pLoaded)
        {
            rEngine.SetFrontEndCutscene(pLoaded);
            OvNodeBase::Release(pLoaded);
        }
        return;
    }
    OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    if (pGame)
    {
        OvAdventureGame_AudioManager& rBank = pGame->m_SoundBank;
        if (rBank.GetLoadState() == 0)
        {
            rBank.StartLoading();
            return;
        }
        if (!rBank.PollLoaded())
            return;
    }
    OvFrontEndNeighbours().LoadProfiles();
    OvFrontEndNeighbours().LoadShaderCache();
    if (OvFrontEndHoldsWorkspace() && OvFrontEndNeighbours().GetGraphicsQuality() == 0)
        rEngine.DisableMirrorOutput();
    rScenes.PlayObjectLabels(kAnim, kPause, kAnimEnd, 0, true);
    m_bFinished = 1;
}

void Starwake_SplashScreen::OnClosed()
{
    OvAdventureGame_MenuBase::OnClosed();
    EndModalInput();
}

void Starwake_SplashScreen::OnQuitting()
{
    Close();
    // Written after Close, so -1 replaces the profile screen chosen in OnOpening.
    m_iNextScreen = -1;
}

void Starwake_SplashScreen::Open()
{
    OvAdventureGame_MenuBase::Open();
    OvFrontEndNeighbours().ClearToBlack();
    // Without this reset a second opening would close after the first half and skip the loads.
    m_bFinished = 0;
}

void Starwake_SplashScreen::Close()
{
    OvAdventureGame_MenuBase::Close();
    EndModalInput();
}
