// The splash, the logo background and the load screen over their written
// packages, run by the menu manager frame by frame.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "OvMenuTestFixture.h"
#include "audio/OvAdventureGame_AudioManager.h"
#include "ui/CObjectEntry.h"
#include "world/OvSgCameraNode.h"

namespace
{
using State = OvAdventureGame_MenuBase::State;

// The tests read what happened from two call records, m_Neighbours for sounds, profiles and the
// like and m_Engine for workspace work. The records add up over a whole test, so a test that wants
// the calls from one point on clears the record or notes the count there.
class FrontEndScreensTest : public MenuFixture
{
protected:
    // Runs the splash until the manager has moved on to the profiles.
    void RunSplash()
    {
        m_pMenus->SwitchToScreen(OV_MENU_SPLASH);
        FinishSplash();
    }
    // The limit of 2000 frames ends the loop even if the splash never hands over. Nothing is
    // returned, so a test that depends on the splash being gone checks the current screen itself.
    void FinishSplash()
    {
        for (int i = 0; i < 2000 && m_pMenus->GetCurrentScreen() == &Splash(); ++i)
            Frame();
    }
};
}  // namespace

TEST_F(FrontEndScreensTest, TheSplashPlaysItsFirstHalfAndAsksForTheMusicOnceAsItPassesFrame212)
{
    // Set to 1 beforehand, so that the 0 expected below shows the splash cleared it.
    Profiles().m_bOpenedFromOptions = 1;
    m_pMenus->SwitchToScreen(OV_MENU_SPLASH);
    // Counted before the first frame has run: the switch itself asks for the black.
    EXPECT_EQ(m_Neighbours.Count("ClearToBlack()"), 1);
    uint32_t uiPrevious = 0, uiAtMusic = 0, uiBeforeMusic = 0;
    for (int i = 0; i < 2000 && m_Neighbours.Count("PlayMenuSound(1)") == 0; ++i)
    {
        // The animation's frame is read before and after each Frame(), so when the loop stops the
        // two numbers bracket the very frame that asked for the music. Until the package has
        // loaded there is no object, and the frame counts as 0.
        const CObjectEntry* pAnim = Find("SPLASH\\SPLASH_ANIM");
        uiPrevious = pAnim ? pAnim->m_uiFrame : 0;
        Frame();
        pAnim = Find("SPLASH\\SPLASH_ANIM");
        uiAtMusic = pAnim ? pAnim->m_uiFrame : 0;
        uiBeforeMusic = uiPrevious;
    }
    // Exactly one also rules out a loop that merely ran into its limit.
    ASSERT_EQ(m_Neighbours.Count("PlayMenuSound(1)"), 1);
    EXPECT_GT(uiAtMusic, OV_SPLASH_MUSIC_FRAME);
    // The two bounds allow a step of one frame past the mark. With the mark at 212, a request
    // between frames 212 and 213 or between 213 and 214 passes, while one between 214 and 215
    // fails, because 214 is above 213.
    EXPECT_LE(uiBeforeMusic, OV_SPLASH_MUSIC_FRAME + 1) << "asked in the frame that passes 212";
    EXPECT_EQ(Splash().m_iState, State::STATE_ACTIVE);
    EXPECT_EQ(Profiles().m_bOpenedFromOptions, 0);
    EXPECT_EQ(Splash().m_iNextScreen, OV_MENU_PROFILES);
    EXPECT_TRUE(m_Engine.m_Calls.empty()) << "nothing loads before the pause";

    FinishSplash();
    EXPECT_EQ(m_Neighbours.Count("PlayMenuSound(1)"), 2) << "the splash's once, then the background's";
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), m_pMenus->GetScreen(OV_MENU_PROFILES));
}

TEST_F(FrontEndScreensTest, InThePauseTheSplashLoadsTheWorkspaceThenTheBankThenProfilesAndShaders)
{
    // The workspace is made to fail first, so that the splash can be watched while it waits in the
    // pause.
    m_Engine.m_bWorkspaceLoads = false;
    m_pMenus->SwitchToScreen(OV_MENU_SPLASH);
    ASSERT_TRUE(FramesUntilState(Splash(), State::STATE_ACTIVE, 50));
    ASSERT_TRUE(m_pStepper->UntilDone(StringIdHash("SPLASH\\SPLASH_ANIM"), 2000));
    // The animation has ended, and these three frames fall in the pause, enough for the two or
    // more load attempts expected next.
    Frame(3);
    // A load that yields nothing is tried again each frame.
    EXPECT_GE(std::count(m_Engine.m_Calls.begin(), m_Engine.m_Calls.end(),
                         std::string("LoadWorkspace(Data/Common/WorkSpace/Cutscene_FE_01.Rur)")),
              2);
    // Still 0 because the bank's load waits for the workspace, which has not come yet.
    EXPECT_EQ(m_pGame->m_SoundBank.GetLoadState(), 0);
    m_Engine.m_bWorkspaceLoads = true;
    bool bBankReadyAtProfiles = false;
    for (int i = 0; i < 2000 && m_pMenus->GetCurrentScreen() == &Splash(); ++i)
    {
        // The count before and after a frame finds the frame that loads the profiles, and the bank
        // is asked right then. Asking after the loop would also pass if the bank had finished
        // later than the profiles.
        const int iBefore = m_Neighbours.Count("LoadProfiles()");
        Frame();
        if (m_Neighbours.Count("LoadProfiles()") > iBefore)
            bBankReadyAtProfiles = m_pGame->m_SoundBank.IsLoaded();
    }
    EXPECT_NE(m_Engine.m_pWorkspace, nullptr) << "held by the application";
    EXPECT_NE(m_pGame->m_SoundBank.GetLoadState(), 0);
    EXPECT_EQ(m_Neighbours.Count("LoadProfiles()"), 1);
    EXPECT_EQ(m_Neighbours.Count("LoadShaderCache()"), 1);
    EXPECT_TRUE(bBankReadyAtProfiles) << "profiles only once the bank answers loaded";
    EXPECT_EQ(std::count(m_Engine.m_Calls.begin(), m_Engine.m_Calls.end(), std::string("DisableMirrorOutput()")), 0)
        << "quality 3 keeps the mirror";
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), m_pMenus->GetScreen(OV_MENU_PROFILES));
}

TEST_F(FrontEndScreensTest, OnlyTheLowestQualitySwitchesTheMirrorOutputOff)
{
    // The order of the qualities matters. The run with quality 0 comes first and loads the
    // workspace, which then stays held, so the later runs expect no load. The 1 or 0 expected for
    // LoadWorkspace below follows from that order and not from the quality.
    for (int32_t iQuality : {0, 1, 2, 3})
    {
        m_Engine.m_Calls.clear();
        m_Neighbours.m_iQuality = iQuality;
        RunSplash();
        const auto iOff = std::count(m_Engine.m_Calls.begin(), m_Engine.m_Calls.end(), std::string("DisableMirrorOutput()"));
        EXPECT_EQ(iOff, iQuality == 0 ? 1 : 0) << iQuality;
        EXPECT_EQ(std::count(m_Engine.m_Calls.begin(), m_Engine.m_Calls.end(),
                             std::string("LoadWorkspace(Data/Common/WorkSpace/Cutscene_FE_01.Rur)")),
                  iQuality == 0 ? 1 : 0)
            << "a held workspace is not loaded again";
    }
}

TEST_F(FrontEndScreensTest, TheSplashIgnoresBackAcceptAndPointerInput)
{
    // All pad bits and a mouse button stay held through the whole splash, so any frame that
    // listened to input would have its chance to react.
    m_pPad->m_uiHeld = ~0u;
    m_pMouse->m_uiHeld = 32;
    g_bPointerMode = 1;
    RunSplash();
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), m_pMenus->GetScreen(OV_MENU_PROFILES));
    EXPECT_EQ(m_Neighbours.Count("PlayMenuSound(1)"), 2) << "the splash's cue and the background's";
    m_pPad->m_uiHeld = 0;
    m_pMouse->m_uiHeld = 0;
}

TEST_F(FrontEndScreensTest, ABackgroundClosedBeforeItsPackageLoadedClosesAtOnceWithoutStoppingAnything)
{
    Starwake_MenuBG& rBackground = m_pMenus->GetBackground();
    m_pGame->SetRestoring(1);   // keeps the load screen up
    m_pMenus->OpenScreen(OV_MENU_MAIN);
    // Manager updates with no job served: the logo's package stays unloaded.
    m_pMenus->Update();
    m_pMenus->Update();
    // These two checks make sure the case is the intended one: the background is opening and its
    // package is not there yet.
    ASSERT_EQ(rBackground.m_iState, State::STATE_OPENING);
    ASSERT_EQ(rBackground.m_bLoaded, 0);
    EXPECT_EQ(rBackground.m_iNextScreen, -1);
    m_pMenus->OpenLoadScreen(1);
    // Cleared after OpenLoadScreen, so whatever that call itself recorded is left out of the count
    // of StopAllMenuSounds below.
    m_Neighbours.m_Calls.clear();
    m_pMenus->Update();
    m_pMenus->Update();
    EXPECT_EQ(rBackground.m_iState, State::STATE_CLOSED) << "no logo animation to wait for";
    // The value has moved from the -1 seen above to 0, which marks the close as having gone
    // through.
    EXPECT_EQ(rBackground.m_iNextScreen, 0);
    Frame(5);
    EXPECT_EQ(m_pOwnApp->GetRunState(), OV_RUN_STATE_RUNNING);
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), &Loading());
    EXPECT_EQ(m_Neighbours.Count("StopAllMenuSounds()"), 0) << "the background's close keeps the shared list";
    // The mark is taken back because it was set just to hold the load screen in place.
    m_pGame->SetRestoring(0);
}

// A bank whose sounds play until stopped, each once at a time unless overlap is
// allowed, as the game's bank answers.
class PlayingBank : public OvAdventureGame_AudioManager
{
public:
    // Returns null whether the sound started or was refused, so m_Started is what tells the two
    // apart. Two calls for sound 1 without overlap leave m_Started[1] at 1; with overlap allowed
    // the second call makes it 2.
    OvSgAudioNode* PlaySound(int32_t iIndex, int32_t bAllowOverlap) override
    {
        if (!bAllowOverlap && m_Playing.count(iIndex))
            return nullptr;
        m_Playing.insert(iIndex);
        ++m_Started[iIndex];
        return nullptr;
    }
    // Nothing in this class removes an index, so a sound counts as playing for the rest of the
    // test.
    std::set<int32_t> m_Playing;
    std::map<int32_t, int> m_Started;
};

TEST_F(FrontEndScreensTest, ReopeningTheBackgroundWhileTheMusicPlaysStartsNoSecondCopy)
{
    PlayingBank bank;
    OvAdventureGame_AudioManager* pSaved = GetUiSoundBank();
    SetUiSoundBank(&bank);
    // With this set, the menu sound requests are still counted and also reach the bank, so
    // requests and real starts can be compared.
    m_Neighbours.m_bMenuSoundsToBank = true;
    RunSplash();
    Starwake_MenuBG& rBackground = m_pMenus->GetBackground();
    ASSERT_TRUE(FramesUntilState(rBackground, State::STATE_ACTIVE, 200));
    EXPECT_EQ(bank.m_Started[1], 1) << "the splash started the music; the background found it playing";
    rBackground.Close();
    Frame(60);
    // Taken after the close has had 60 frames, so the one further request must come from the
    // reopening.
    const int iAsked = m_Neighbours.Count("PlayMenuSound(1)");
    rBackground.Open();
    ASSERT_TRUE(FramesUntilState(rBackground, State::STATE_ACTIVE, 200));
    EXPECT_EQ(m_Neighbours.Count("PlayMenuSound(1)"), iAsked + 1) << "asked again at the opening";
    EXPECT_EQ(bank.m_Started[1], 1);
    m_Neighbours.m_bMenuSoundsToBank = false;
    SetUiSoundBank(pSaved);
}

TEST_F(FrontEndScreensTest, TheLoadScreenNamesTheEpisodeByItsMenuPosition)
{
    // Episode 2 is expected under the heading EPISODE ONE: the heading follows the place in the
    // menu and not the episode's own number.
    m_pMenus->OpenLoadScreen(2);
    ASSERT_TRUE(FramesUntilState(Loading(), State::STATE_ACTIVE, 50));
    EXPECT_EQ(TextOf("LOADING\\HEADER02"), "The Vorkan Deep");
    EXPECT_EQ(TextOf("LOADING\\HEADER01"), "EPISODE ONE");
    EXPECT_EQ(TextureOf("LOADING\\BGIMG"), StringIdHash("loadingimg_vorkan.tga"));
}

TEST_F(FrontEndScreensTest, EpisodesWithoutAPositionKeepTheLayoutsOwnHeaders)
{
    // The layout's own picture is taken from a first opening with episode 5 and serves as the
    // reference for the loop. The lambda uses EXPECT_TRUE because ASSERT_TRUE cannot be used in a
    // function that returns a value.
    const uint32_t uiOwnPicture = [&] {
        m_pMenus->OpenLoadScreen(5);
        EXPECT_TRUE(FramesUntilState(Loading(), State::STATE_ACTIVE, 50));
        return TextureOf("LOADING\\BGIMG");
    }();
    for (int32_t iEpisode : {-1, 0, 5})
    {
        // The current screen is set idle by hand and the main menu opened, so that every turn
        // opens the load screen anew from another screen.
        m_pMenus->GetCurrentScreen()->m_iState = State::STATE_IDLE;
        m_pMenus->OpenScreen(OV_MENU_MAIN);
        m_pMenus->OpenLoadScreen(iEpisode);   // -1: the game manager has loaded no act
        ASSERT_TRUE(FramesUntilState(Loading(), State::STATE_ACTIVE, 50)) << iEpisode;
        EXPECT_EQ(TextOf("LOADING\\HEADER01"), "LOADING") << iEpisode;
        EXPECT_EQ(TextOf("LOADING\\HEADER02"), "PLEASE WAIT") << iEpisode;
        EXPECT_EQ(TextureOf("LOADING\\BGIMG"), uiOwnPicture) << iEpisode;
    }
}

TEST_F(FrontEndScreensTest, TheLoadScreenSwapsTheMenuMusicForTheLoadingSoundAndStopsItAtTheEnd)
{
    m_pMenus->OpenLoadScreen(1);
    ASSERT_TRUE(FramesUntilState(Loading(), State::STATE_ACTIVE, 50));
    // The act starting under the screen says nothing over it: its subtitles are held hidden.
    EXPECT_EQ(m_Neighbours.m_Calls,
              (std::vector<std::string>{"StopAllMenuSounds()", "HideSubtitles(other)", "PlayMenuSound(2)"}));
    m_Neighbours.m_Calls.clear();
    for (int i = 0; i < 200 && m_pMenus->GetCurrentScreen(); ++i)
        Frame();
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), nullptr);
    EXPECT_EQ(m_Neighbours.m_Calls, std::vector<std::string>{"StopAllMenuSounds()"});
}

TEST_F(FrontEndScreensTest, TheLoadScreenTakesTheFrontEndSceneDownOnce)
{
    auto* pCamera = new OvSgCameraNode;
    // This reference belongs to the test and is released on the last line. It keeps the camera
    // valid after the menus have let go of it.
    pCamera->AddRef();
    pCamera->SetName(OV_DEFAULT_CAMERA_NODE);
    m_pMenus->AddSgNode(pCamera);
    OvNodeBase* pFound = m_pOwnApp->FindNodeByName(OV_DEFAULT_CAMERA_NODE);
    ASSERT_EQ(pFound, pCamera);
    // FindNodeByName hands out a reference of its own, which is given back here.
    OvNodeBase::Release(pFound);
    m_Engine.SetFrontEndCutscene(m_Engine.LoadWorkspace("held"));
    OvNodeBase::Release(m_Engine.m_pWorkspace);   // the load's reference; the engine keeps its own
    // Drops the calls made while setting up, so that the list below holds the load screen's calls
    // alone.
    m_Engine.m_Calls.clear();

    m_pMenus->OpenLoadScreen(1);
    ASSERT_TRUE(FramesUntilState(Loading(), State::STATE_ACTIVE, 50));
    // The cutscene is let go first and the script garbage collected after it.
    EXPECT_EQ(m_Engine.m_Calls, (std::vector<std::string>{"SetFrontEndCutscene(null)", "CollectScriptGarbage()"}));
    EXPECT_EQ(m_Engine.m_pWorkspace, nullptr);
    EXPECT_EQ(m_Neighbours.Count("QueuePlayerViewCamera()"), 1);

    // Opened again with no workspace held: none of it.
    for (int i = 0; i < 200 && m_pMenus->GetCurrentScreen(); ++i)
        Frame();
    m_Engine.m_Calls.clear();
    m_pMenus->OpenLoadScreen(1);
    ASSERT_TRUE(FramesUntilState(Loading(), State::STATE_ACTIVE, 50));
    EXPECT_TRUE(m_Engine.m_Calls.empty());
    // This record was not cleared, so the 1 is still the first opening's call and the second added
    // none.
    EXPECT_EQ(m_Neighbours.Count("QueuePlayerViewCamera()"), 1);
    m_pMenus->RemoveSgNode(pCamera);
    OvNodeBase::Release(pCamera);
}

TEST_F(FrontEndScreensTest, TheLoadScreenClosesOnlyOnceTheFadeInEndedAndTheRestoringMarkCleared)
{
    m_pMenus->OpenLoadScreen(1);
    ASSERT_TRUE(FramesUntilState(Loading(), State::STATE_ACTIVE, 50));
    // The mark is clear from the start, yet the fade-in runs to its end first.
    EXPECT_FALSE(SceneManager::Get().IsObjectAnimationDone(StringIdHash("LOADING\\FADEPOLY")));
    Frame();
    EXPECT_EQ(Loading().m_iState, State::STATE_ACTIVE);

    // The first condition was tested with the mark clear. Now the mark is set and the fade runs
    // out, so the mark alone holds the screen.
    m_pGame->SetRestoring(1);
    ASSERT_TRUE(m_pStepper->UntilDone(StringIdHash("LOADING\\FADEPOLY"), 200));
    Frame(5);
    EXPECT_EQ(Loading().m_iState, State::STATE_ACTIVE) << "saved data still being applied";
    m_pGame->SetRestoring(0);
    // One frame is enough: the close starts in the first frame that finds both conditions met.
    Frame();
    EXPECT_EQ(Loading().m_iState, State::STATE_CLOSING);
    for (int i = 0; i < 200 && m_pMenus->GetCurrentScreen(); ++i)
        Frame();
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), nullptr);
    EXPECT_EQ(m_pOwnApp->GetRunState(), OV_RUN_STATE_RUNNING);
}
