/*
 * Runs the loading screen from the choice of episode texts to the final fade. OnOpening reads
 * m_iEpisode, so the number has to be set before the screen opens. It starts the fade forwards;
 * OnActive waits for the end of that fade and of any restore, then calls Close, which plays the
 * same fade backwards, and OnClosing holds the state until it is done. The save icon loops apart
 * from this, through Update.
 */
#include "game/frontend/Starwake_LoadScreen.h"

#include "core/OvStringIdHash.h"
#include "game/OvAdventureGameEngine.h"
#include "game/OvAdventureGameManager.h"
#include "game/frontend/OvAdventureGame_MenuManager.h"
#include "game/frontend/OvFrontEndReach.h"
#include "runtime/OvApp.h"
#include "ui/SceneManager.h"
#include "world/OvSgCameraNode.h"

namespace
{
const uint32_t kScene = StringIdHash("LOADING");
const uint32_t kHeader1 = StringIdHash("LOADING\\HEADER01");
const uint32_t kHeader2 = StringIdHash("LOADING\\HEADER02");
const uint32_t kPicture = StringIdHash("LOADING\\BGIMG");
const uint32_t kFade = StringIdHash("LOADING\\FADEPOLY");
const uint32_t kSaveAnim = StringIdHash("LOADING\\SAVE_ANIM");
const uint32_t kSaveIcon = StringIdHash("LOADING\\SAVE_ICON");
const uint32_t kInStart = StringIdHash("ANIMIN_START");
const uint32_t kInEnd = StringIdHash("ANIMIN_END");
const uint32_t kLoopStart = StringIdHash("LOOP_START");
const uint32_t kLoopEnd = StringIdHash("LOOP_END");
constexpr int32_t kSoundLoading = 2;

struct EpisodeLayout
{
    const char* m_pcTitle;
    const char* m_pcName;
    const char* m_pcPicture;
};
// By menu position 1..4.
const EpisodeLayout kLayouts[4] = {
    {"EP01_TITLE", "EPISODE_ONE", "loadingimg_vorkan.tga"},
    {"EP02_TITLE", "EPISODE_TWO", "loadingimg_winter.tga"},
    {"EP03_TITLE", "EPISODE_THREE", "loadingimg_vessix.tga"},
    {"EP04_TITLE", "EPISODE_FOUR", "loadingimg_halvoren.tga"},
};
}  // namespace

void Starwake_LoadScreen::Update()
{
    OvAdventureGame_MenuBase::Update();
    SceneManager& rScenes = SceneManager::Get();
    if (rScenes.IsObjectAnimationDone(kSaveIcon))
        rScenes.PlayObjectLabels(kSaveIcon, kLoopStart, kLoopEnd, 1, true);
}

void Starwake_LoadScreen::Init()
{
    OvAdventureGame_MenuBase::Init();
    m_iEpisode = -1;
    m_sLayoutPath = OV_LOADING_LAYOUT_PATH;
    m_uiSceneId = kScene;
    // The logo layer follows the current screen's wish, and this screen wants none behind its
    // picture.
    m_bWantsBackground = 0;
}

void Starwake_LoadScreen::OnOpening()
{
    OvAdventureGame_MenuBase::OnOpening();
    if (!m_bLoaded)
        return;
    SceneManager& rScenes = SceneManager::Get();
    ShowScene();
    // The data-folder number back to its menu position; outside 0..4 none.
    const int32_t iPosition =
        m_iEpisode >= 0 && m_iEpisode < OV_EPISODE_POSITIONS ? OvAdventureGameManager::FindEpisodePosition(m_iEpisode) : -1;
    // Position 0 passes the range test above but has no row here, so it keeps the layout's own
    // content just as -1 does. Position 2 takes row 1, the EP02 texts.
    if (iPosition >= 1 && iPosition <= 4)
    {
        const EpisodeLayout& rLayout = kLayouts[iPosition - 1];
        rScenes.SetObjectTextId(kHeader2, StringIdHash(rLayout.m_pcTitle));
        rScenes.SetObjectTextId(kHeader1, StringIdHash(rLayout.m_pcName));
        rScenes.SetObjectTexture(kPicture, StringIdHash(rLayout.m_pcPicture));
    }
    OvFrontEndNeighbours().PlayMenuSound(kSoundLoading);
    rScenes.PlayObjectLabels(kFade, kInStart, kInEnd, 0, true);
    if (rScenes.IsObjectAnimationDone(kSaveAnim))
        rScenes.PlayObjectLabels(kSaveAnim, kInStart, kInEnd, 1, true);
    m_iNextScreen = 0;

    OvAdventureGameEngine& rEngine = OvFrontEndEngine();
    OvNodeBase* pWorkspace = rEngine.GetFrontEndCutscene();
    if (pWorkspace)
    {
        OvNodeBase::Release(pWorkspace);
        // The engine's pointer is cleared right after the release, so nobody reaches the workspace
        // through it any more and a second opening finds null and skips this block.
        rEngine.SetFrontEndCutscene(nullptr);
        rEngine.CollectScriptGarbage();
        OvApp* pApp = OvGetApp();
        OvNodeBase* pCamera = pApp ? pApp->FindNodeByName(OV_DEFAULT_CAMERA_NODE) : nullptr;
        if (auto* pCameraNode = dynamic_cast<OvSgCameraNode*>(pCamera))
            OvFrontEndNeighbours().QueuePlayerViewCamera(pCameraNode);
        // The looked-up node is given back whether or not it turned out to be a camera.
        OvNodeBase::Release(pCamera);
    }
    m_iState = STATE_ACTIVE;
}

void Starwake_LoadScreen::OnActive()
{
    OvAdventureGame_MenuBase::OnActive();
    if (!SceneManager::Get().IsObjectAnimationDone(kFade))
        return;
    const OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    // Without a manager there is no restore to wait for, so the finished fade is enough.
    if (!pGame || !pGame->IsRestoring())
        Close();
}

void Starwake_LoadScreen::OnClosing()
{
    if (SceneManager::Get().IsObjectAnimationDone(kFade))
        m_iState = STATE_CLOSED;
}

void Starwake_LoadScreen::OnClosed()
{
    OvAdventureGame_MenuBase::OnClosed();
    OvFrontEndNeighbours().StopAllMenuSounds();
}

// Shared menu sounds outlive the screen that started them, so they are stopped here, ahead of the
// loading sound that OnOpening starts.
void Starwake_LoadScreen::Open()
{
    OvAdventureGame_MenuBase::Open();
    OvFrontEndNeighbours().StopAllMenuSounds();
}

void Starwake_LoadScreen::Close()
{
    OvAdventureGame_MenuBase::Close();
    SceneManager::Get().PlayObjectLabels(kFade, kInEnd, kInStart, 0, true);
}
