// The mini-game manager's frame around a game: the success jingle and the music
// on OpenAL Soft's null back end, the render hook, the pause screen covering a
// game, and Open joining the application's update and render lists.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "OvMiniGameTestFixture.h"
#include "audio/OvAudioTestSupport.h"
#include "game/screens/OvAdventureGame_PauseManager.h"
#include "platform/OvPlayerInputOptions.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvWindowManagerBase.h"
#include "tools/pack/OvUiPausePackage.h"

// --- The jingle and the music ------------------------------------------------------------------

namespace
{
// A game that reports success in its first playing frame and draws nothing.
class WinningGame : public OvAdventureGame_MiniGameBase
{
public:
    void HandleInput() override {}
    void UpdatePlaying() override
    {
        m_iResult = OvMiniGameResult_Success;
        m_iState = OvMiniGameState_Result;
    }
};

// The manager over an audio manager on the null back end (its thread stopped:
// the test steps the sounds), with a looping music definition for queue 0 and
// a short "MINIGAME_SUCCESS" jingle. No overlay, pause or collections screen
// exists, so nothing covers the game; nor does the adventure-game manager that
// an earlier suite's application may have left (it would ask the platform
// layer, not started here, whether a quit is pending).
class MiniGameJingleTest : public OvAudioTest
{
protected:
    MiniGameJingleTest()
    {
        m_pSavedSlot = g_pMiniGameManagerSlot;
        m_pSavedAdventure = g_pAdventureGameManagerSlot;
        g_pAdventureGameManagerSlot = nullptr;
        m_Games.m_uiExtFlags |= Bnf_Static;
        g_pMiniGameManagerSlot = &m_Games;
        OpenAudio();
        OvWriteTestFile("music.wav", OvMakeWav(OvToneWav(220500)));
        OvWriteTestFile("jingle.wav", OvMakeWav(OvToneWav(441)));   // 20 ms
        m_pMusicDef = Sound("music.wav", OV_AUDIO_DEF_PLAY_LOOPED);
        Sound("jingle.wav")->SetName(OV_MINI_GAME_SUCCESS_SOUND);
    }
    ~MiniGameJingleTest() override
    {
        m_Games.Reset(nullptr);
        g_pMiniGameManagerSlot = m_pSavedSlot;
        g_pAdventureGameManagerSlot = m_pSavedAdventure;
        CloseAudio();
    }
    // The music queued on queue 0 and playing.
    OvSgAudioNode* StartMusic()
    {
        OvSgAudioNode* pMusic = m_pAudio->QueueAudioNode(m_pMusicDef, OvVector3(), 0, 3, 0.0f, 0.0f, -1.0f);
        m_pAudio->Update();
        m_pAudio->Update();
        return pMusic;
    }
    // The game playing; it wins in the next update.
    void Play()
    {
        m_Games.m_pCurrent = &m_Game;
        m_Game.m_iState = OvMiniGameState_Playing;
        m_Game.m_iResult = OvMiniGameResult_Running;
    }
    OvSgAudioNode* Jingle() const { return dynamic_cast<OvSgAudioNode*>(m_Games.m_SuccessSound.Get()); }
    // Steps the sounds (and the manager) until the jingle has played out.
    bool JingleEnds()
    {
        OvSgAudioNode* pJingle = Jingle();
        for (int i = 0; i < 400 && pJingle && pJingle->IsPlaying(); ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            m_pAudio->AudioTick(0.005f);
        }
        return pJingle && !pJingle->IsPlaying();
    }

    OvAdventureGame_MiniGameManager m_Games;
    WinningGame m_Game;
    OvDefAudioNode* m_pMusicDef = nullptr;
    OvNodeBase* m_pSavedSlot = nullptr;
    OvNodeBase* m_pSavedAdventure = nullptr;
};
}  // namespace

TEST_F(MiniGameJingleTest, SuccessSwapsTheMusicForTheJingleAndTheMusicReturnsOnceAfterIt)
{
    OvSgAudioNode* pMusic = StartMusic();
    ASSERT_NE(pMusic, nullptr);
    ASSERT_TRUE(pMusic->IsPlaying());
    ASSERT_EQ(m_pAudio->GetMusicNode(), pMusic);
    Play();
    m_Games.Update();
    EXPECT_EQ(m_Game.m_iResult, OvMiniGameResult_Success);
    EXPECT_FALSE(pMusic->IsPlaying()) << "the music of queue 0 stopped";
    OvSgAudioNode* pJingle = Jingle();
    ASSERT_NE(pJingle, nullptr);
    EXPECT_TRUE(pJingle->IsPlaying());
    EXPECT_STREQ(pJingle->GetDefinition()->GetName(), OV_MINI_GAME_SUCCESS_SOUND);
    m_Games.Update();
    EXPECT_EQ(Jingle(), pJingle) << "one jingle per success";

    // The game ends while the jingle plays: the music waits for it.
    m_Game.m_iState = OvMiniGameState_Idle;
    m_Games.Update();
    EXPECT_FALSE(m_Games.IsRunning());
    EXPECT_FALSE(pMusic->IsPlaying());
    ASSERT_TRUE(JingleEnds());
    m_Games.Update();
    EXPECT_TRUE(pMusic->IsPlaying()) << "the music again after the jingle";
    EXPECT_EQ(Jingle(), nullptr);
    EXPECT_EQ(m_Games.m_HeldMusic.Get(), nullptr);

    // Once: a music stopped later stays stopped.
    pMusic->Stop();
    m_Games.Update();
    EXPECT_FALSE(pMusic->IsPlaying());
}

TEST_F(MiniGameJingleTest, AMusicThatRestartedByItselfIsNotPlayedAgainAndWithoutMusicOnlyTheJinglePlays)
{
    OvSgAudioNode* pMusic = StartMusic();
    ASSERT_NE(pMusic, nullptr);
    Play();
    m_Games.Update();
    ASSERT_NE(Jingle(), nullptr);
    ASSERT_FALSE(pMusic->IsPlaying());
    pMusic->Play(1);   // a script starts the music again while the jingle plays
    m_Game.m_iState = OvMiniGameState_Idle;
    m_Games.Update();
    OvSgAudioNode* pJingle = Jingle();
    ASSERT_TRUE(JingleEnds());
    m_Games.Update();
    EXPECT_FALSE(pJingle->IsPlaying());
    EXPECT_EQ(Jingle(), nullptr) << "the finished jingle let go";
    EXPECT_EQ(m_Games.m_HeldMusic.Get(), nullptr) << "nothing left to bring back";
    // The music the script stops later is not played a second time.
    pMusic->Stop();
    for (int i = 0; i < 3; ++i)
        m_Games.Update();
    EXPECT_FALSE(pMusic->IsPlaying());

    // Without music only the jingle plays.
    m_pAudio->QueueAudioNode(nullptr, OvVector3(), 0, 4, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 3; ++i)
        m_pAudio->Update();
    ASSERT_EQ(m_pAudio->GetMusicNode(), nullptr);
    Play();
    m_Games.Update();
    ASSERT_NE(Jingle(), nullptr);
    EXPECT_TRUE(Jingle()->IsPlaying());
    EXPECT_EQ(m_Games.m_HeldMusic.Get(), nullptr);
    m_Game.m_iState = OvMiniGameState_Idle;
    m_Games.Update();
    ASSERT_TRUE(JingleEnds());
    m_Games.Update();
    EXPECT_EQ(Jingle(), nullptr);
    EXPECT_FALSE(pMusic->IsPlaying());
}

TEST_F(MiniGameJingleTest, ResetLetsTheJingleAndTheHeldMusicGoAndKeepsTheNames)
{
    StartMusic();
    m_Games.SetCallback(nullptr, "Won");
    m_Games.SetFailCallback(nullptr, "Lost");
    m_Games.SetMiniGameID("BEACON");
    Play();
    m_Games.Update();
    ASSERT_NE(Jingle(), nullptr);
    ASSERT_NE(m_Games.m_HeldMusic.Get(), nullptr);
    m_Games.Reset(nullptr);
    EXPECT_FALSE(m_Games.IsRunning());
    EXPECT_EQ(Jingle(), nullptr);
    EXPECT_EQ(m_Games.m_HeldMusic.Get(), nullptr);
    EXPECT_STREQ(m_Games.m_SuccessFunction.GetCString(), "Won");
    EXPECT_STREQ(m_Games.m_FailFunction.GetCString(), "Lost");
    EXPECT_STREQ(m_Games.GetMiniGameID().GetCString(), "BEACON");
}

// --- The render hook, the pause screen and the application's lists ----------------------------

namespace
{
// The recording game that also records its draws.
class DrawingGame : public minigametest::RecordingGame
{
public:
    void Render() override { ++m_iDraws; }
    int m_iDraws = 0;
};
}  // namespace

class MiniGameFrameTest : public MiniGameTest
{
protected:
    void TearDown() override
    {
        m_Drawing.Stop();
        MiniGameTest::TearDown();
    }
    // The drawing game started, its intro card answered and its layout loaded.
    void StartLoaded()
    {
        m_pGames->StartMiniGame(&m_Drawing, false);
        CloseCard();
        ASSERT_TRUE(FramesUntil([&] { return m_Drawing.m_bLoaded != 0; }));
    }
    DrawingGame m_Drawing;
};

TEST_F(MiniGameFrameTest, TheGameDrawsOnlyIntoTheMainWindowWhilePlayingEvenUnderACard)
{
    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    ASSERT_NE(pWindows, nullptr);
    auto* pMain = MakeNode<OvSgWindowNodeBase>("OvDefaultWindow", nullptr);
    auto* pOther = MakeNode<OvSgWindowNodeBase>("OtherWindow", nullptr);
    OvSetCountedLink(pWindows->m_pDefaultWindow, pMain);
    StartLoaded();
    if (HasFatalFailure())
        return;

    struct Case
    {
        const char* m_pcWhat;
        OvSgWindowNodeBase* m_pWindow;
        uint32_t m_uiFlag;
        int32_t m_iState;
        bool m_bCovered;
        bool m_bDrawn;
    };
    const Case cases[] = {
        {"playing, main window", pMain, 0, OvMiniGameState_Playing, false, true},
        {"another window", pOther, 0, OvMiniGameState_Playing, false, false},
        {"no window drawn", nullptr, 0, OvMiniGameState_Playing, false, false},
        {"main window flagged", pMain, OV_MINI_GAME_WINDOW_SKIP, OvMiniGameState_Playing, false, false},
        {"starting", pMain, 0, OvMiniGameState_Starting, false, false},
        {"finishing", pMain, 0, OvMiniGameState_Finishing, false, false},
        // The card is drawn over the game's screen, which stays whole under it.
        {"covered by a card", pMain, 0, OvMiniGameState_Playing, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcWhat);
        OvSetCountedLink(pWindows->m_pCurrentWindow, c.m_pWindow);
        pMain->m_uiBaseFlags = (pMain->m_uiBaseFlags & ~OV_MINI_GAME_WINDOW_SKIP) | c.m_uiFlag;
        m_Drawing.m_iState = c.m_iState;
        if (c.m_bCovered)
            m_pOverlay->ShowMiniGameCard(2);
        ASSERT_EQ(Overlay().IsPopupOpen(), c.m_bCovered);
        m_Drawing.m_iDraws = 0;
        m_pGames->Render();
        EXPECT_EQ(m_Drawing.m_iDraws, c.m_bDrawn ? 1 : 0);
        CloseCard();
    }
    pMain->m_uiBaseFlags &= ~OV_MINI_GAME_WINDOW_SKIP;
}

TEST_F(MiniGameFrameTest, OpenJoinsTheUpdateAndRenderListsOnce)
{
    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    ASSERT_NE(pWindows, nullptr);
    auto* pMain = MakeNode<OvSgWindowNodeBase>("OvDefaultWindow", nullptr);
    OvSetCountedLink(pWindows->m_pDefaultWindow, pMain);
    OvSetCountedLink(pWindows->m_pCurrentWindow, pMain);
    StartLoaded();
    if (HasFatalFailure())
        return;
    m_Drawing.m_iState = OvMiniGameState_Playing;
    {
        // An application of this scope: its lists let the manager go when it ends.
        OvApp app;
        ASSERT_EQ(OvGetApp(), &app);
        EXPECT_EQ(m_pGames->Open(), 1);
        EXPECT_EQ(m_pGames->Open(), 1);
        const auto count = [this](const OvManagerList& list) {
            uint32_t n = 0;
            for (uint32_t i = 0; i < list.GetCount(); ++i)
                n += list.Get(i) == m_pGames.get();
            return n;
        };
        EXPECT_EQ(count(app.m_UpdateList), 1u);
        EXPECT_EQ(count(app.m_RenderList), 1u);

        // The lists drive the game: its update, then its draw.
        m_Drawing.m_Calls.clear();
        app.UpdateManagers();
        EXPECT_EQ(m_Drawing.m_Calls, (std::vector<std::string>{"HandleInput"}));
        app.RenderManagers();
        EXPECT_EQ(m_Drawing.m_iDraws, 1);
    }
}

namespace
{
constexpr const char* kPausePackage = "Data/Episode_1/VelaTool/Objectives/Pause";
}  // namespace

// The real pause manager over a written Pause package, beside the game.
class MiniGamePauseTest : public MiniGameFrameTest
{
protected:
    void SetUp() override
    {
        MiniGameFrameTest::SetUp();
        // The overlay tests' own "PAUSED" package makes way for the real one,
        // which holds the game's card texts too.
        m_Paused.Shutdown();
        std::string error;
        ASSERT_TRUE(OvWriteUiScreenPackage(
            OvMakePauseScreenDesc({{"BEACON_TITLE", "Beacon"}, {"MINI_SUCCESS", "Solved"}, {"MINI_FAIL", "Failed"}}),
            kPausePackage, error))
            << error;
        m_pPause = std::make_unique<OvAdventureGame_PauseManager>();
        m_pPause->m_uiExtFlags |= Bnf_Static;
        m_pSavedPauseSlot = g_pPauseManagerSlot;
        g_pPauseManagerSlot = m_pPause.get();
        m_pPause->CreateRuntimeData();
        m_pPause->Reset(nullptr);
        ASSERT_TRUE(FramesUntil([&] { return m_pPause->m_Menu.m_bLoaded != 0; }));
    }
    void TearDown() override
    {
        m_pPause.reset();
        g_pPauseManagerSlot = m_pSavedPauseSlot;
        MiniGameFrameTest::TearDown();
    }
    void Frame(uint32_t uiCount = 1) override
    {
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            MiniGameFrameTest::Frame();
            if (m_pPause)
                m_pPause->Update();
        }
    }

    std::unique_ptr<OvAdventureGame_PauseManager> m_pPause;
    OvNodeBase* m_pSavedPauseSlot = nullptr;
};

TEST_F(MiniGamePauseTest, ThePauseScreenHoldsTheGameAndItsSoundsUntilItCloses)
{
    StartLoaded();
    if (HasFatalFailure())
        return;
    Frame();
    ASSERT_EQ(m_Drawing.m_bSoundsPaused, 0);

    m_pPause->SetOpen(true, true);
    ASSERT_TRUE(OvIsPauseShown());
    m_Drawing.m_Calls.clear();
    Frame(3);
    EXPECT_TRUE(m_Drawing.m_Calls.empty()) << "not updated under the pause screen";
    EXPECT_EQ(m_Drawing.m_bSoundsPaused, 1);
    m_Drawing.m_iState = OvMiniGameState_Playing;
    m_Drawing.m_iDraws = 0;
    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    ASSERT_NE(pWindows, nullptr);
    auto* pMain = MakeNode<OvSgWindowNodeBase>("OvDefaultWindow", nullptr);
    OvSetCountedLink(pWindows->m_pDefaultWindow, pMain);
    OvSetCountedLink(pWindows->m_pCurrentWindow, pMain);
    m_pGames->Render();
    EXPECT_EQ(m_Drawing.m_iDraws, 1) << "but drawn whole under it, the screen drawn over it";

    ASSERT_TRUE(FramesUntil([&] { return m_pPause->m_Menu.m_bBusy == 0; })) << "opened";
    EXPECT_TRUE(m_Drawing.m_Calls.empty());
    m_pPause->m_Menu.SetOpen(false);
    ASSERT_TRUE(FramesUntil([&] { return !OvIsPauseShown(); }));
    m_Drawing.m_Calls.clear();
    Frame();
    EXPECT_EQ(m_Drawing.m_bSoundsPaused, 0) << "resumed once the screen has gone";
    EXPECT_FALSE(m_Drawing.m_Calls.empty()) << "updated again";
}
