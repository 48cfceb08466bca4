// The pause manager and the pause screen over a written Pause package: the
// guard and the pause key, the list shown, the opening and closing with what
// they hold, the objectives panel, the entries and the quit sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "OvCollectablesTestFixture.h"
#include "OvTestWindow.h"
#include "actor/OvActorState_Behaviour_HUMANCONTROL.h"
#include "game/screens/OvAdventureGame_ObjectivesManager.h"
#include "game/screens/OvAdventureGame_PauseManager.h"
#include "platform/OvKeyboard.h"
#include "tools/pack/OvUiPausePackage.h"

namespace
{
// Drives the pause manager and its menu frame by frame over a package written to disk, and checks
// what they show, hold and give back. The menu's calls to the rest of the game go to a recorder
// that keeps their names in order, so whole sequences can be compared; the held input and displays
// and the objectives panel are likewise condensed into short strings. Set-up attaches the
// recorder, resets the manager and runs frames until the package is loaded. Opening and closing
// take many frames, so most tests wait for the menu's busy flag to drop before they act again.
class RecordingPauseNeighbours : public OvPauseNeighbours
{
public:
    void PauseGameSounds(bool bPause) override { m_Calls.push_back(bPause ? "PauseSounds" : "ResumeSounds"); }
    bool IsMiniGameRunning() override { return !m_MiniGame.empty(); }
    std::string GetMiniGameName() override { return m_MiniGame; }
    void OpenCollections() override { m_Calls.push_back("OpenCollections"); }
    bool HoldsFrontEndWorkspace() override { return m_bWorkspace; }
    void LoadFrontEndWorkspace() override
    {
        m_Calls.push_back("LoadFrontEndWorkspace");
        // After the load the workspace counts as held, so a later query answers as it would once
        // the load had happened.
        m_bWorkspace = true;
    }
    int32_t GetGraphicsQuality() override { return m_iQuality; }
    void DisableMirrorOutput() override { m_Calls.push_back("DisableMirrorOutput"); }
    void EndAct() override
    {
        m_Calls.push_back("EndAct");
        // Gives the act's end a duration: the next two polls report it as still running and the
        // third as over.
        m_iActEndFrames = 2;
    }
    // Compares before it decrements, so 2 and 1 answer true and 0 answers false. Polls after that
    // go below zero and stay false until another end is started.
    bool IsActEnding() override { return m_iActEndFrames-- > 0; }
    void ResetGameManagers() override { m_Calls.push_back("ResetGameManagers"); }
    void OpenMainMenu() override { m_Calls.push_back("OpenMainMenu"); }
    void RequestQuit() override { m_Calls.push_back("RequestQuit"); }

    std::vector<std::string> m_Calls;
    // The name doubles as the flag: an empty string means that no mini-game is running.
    std::string m_MiniGame;
    bool m_bWorkspace = false;
    int32_t m_iQuality = 3;
    int32_t m_iActEndFrames = 0;
};

constexpr const char* kPausePackage = "Data/Episode_1/VelaTool/Objectives/Pause";
constexpr int32_t kLabelNoForTest = 3;   // "NO"

// The title is the hash of the ID, so a package string of the same name supplies the visible text:
// OBJ_A shows as "Reach the gate".
Objective MakeObjective(const char* pcId, uint32_t uiState, std::vector<Objective> subs = {})
{
    Objective objective;
    objective.m_Id = pcId;
    objective.m_uiState = uiState;
    objective.m_uiTitle = StringIdHash(pcId);
    for (const Objective& sub : subs)
        objective.m_SubObjectives.Append(sub);
    return objective;
}
}  // namespace

class PauseScreenTest : public CollectablesTest
{
protected:
    void SetUp() override
    {
        CollectablesTest::SetUp();
        // The overlay tests' own "PAUSED" package makes way for the real one.
        m_Paused.Shutdown();
        // BEACON_STRING01 is left out between 00 and 02, so that the mini-game panel has a gap to
        // show.
        std::vector<std::pair<std::string, std::string>> strings = {
            {"OBJ_A", "Reach the gate"}, {"OBJ_B", "Find the key"},     {"SUB_1", "Sub one"},
            {"SUB_2", "Sub two"},        {"SUB_3", "Sub three"},        {"BEACON_TITLE", "Beacon"},
            {"BEACON_STRING00", "Aim"},  {"BEACON_STRING02", "Fire"}};
        // Seven lines are more than the panel's five, which lets a test see where the list is cut.
        for (int32_t i = 0; i < 7; ++i)
            strings.push_back({"SEVEN_" + std::to_string(i), "Line " + std::to_string(i)});
        std::string error;
        ASSERT_TRUE(OvWriteUiScreenPackage(OvMakePauseScreenDesc(strings), kPausePackage, error)) << error;

        m_pInput->AddDevice(m_pKeyboard = new OvKeyboard);
        // The new keyboard was added last. Moving it to index 0 puts it ahead of one already
        // there; if it is the only one, it is swapped with itself.
        std::swap(m_pInput->m_apKeyboards[0], m_pInput->m_apKeyboards[m_pInput->m_uiKeyboardCount - 1]);
        // The key table is shared by all keyboards, so a key left down by another test has to be
        // cleared here and again in tear-down.
        OvKeyboard::ClearKeyTable();

        m_pObjectives = std::make_unique<OvAdventureGame_ObjectivesManager>();
        m_pObjectives->m_uiExtFlags |= Bnf_Static;
        m_pSavedObjectivesSlot = g_pObjectivesManagerSlot;
        g_pObjectivesManagerSlot = m_pObjectives.get();

        m_pPause = std::make_unique<OvAdventureGame_PauseManager>();
        m_pPause->m_uiExtFlags |= Bnf_Static;
        m_pSavedPauseSlot = g_pPauseManagerSlot;
        g_pPauseManagerSlot = m_pPause.get();
        m_pPause->CreateRuntimeData();
        m_pPause->Open();
        // The recorder goes in before the reset and before the first frames, so that calls made
        // from then on reach it and not the real game.
        Menu().SetNeighbours(&m_Recorder);
        m_pPause->Reset(nullptr);
        ASSERT_EQ(Menu().m_sLayoutPath, kPausePackage);
        // The package loads over several frames. Without this wait a test would open a screen
        // whose elements are not there yet.
        ASSERT_TRUE(FramesUntil([&] { return Menu().m_bLoaded != 0; }));
        // Comes last, so that sounds from the set-up frames are not counted by the tests.
        ListenToSounds();
    }
    void TearDown() override
    {
        // Each manager is destroyed before its slot gets the earlier value back, and the pause
        // manager goes first because its menu points at the objectives manager's list.
        m_pPause.reset();
        g_pPauseManagerSlot = m_pSavedPauseSlot;
        m_pObjectives.reset();
        g_pObjectivesManagerSlot = m_pSavedObjectivesSlot;
        OvKeyboard::ClearKeyTable();
        CollectablesTest::TearDown();
    }

    // The collectables fixture's set-up runs frames before the pause manager exists.
    void Frame(uint32_t uiCount = 1) override
    {
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            CollectablesTest::Frame();
            if (!m_pPause)
                continue;
            m_pPause->Update();
            // The keyboard is updated after the pause manager, so a press delivered before the
            // frame is still fresh when the manager looks, and has aged by the next frame.
            m_pKeyboard->Update();
        }
    }
    // The busy flag covers both directions, so the same wait serves after opening and after
    // closing. The result is false when the frames run out first.
    bool Settle() { return FramesUntil([&] { return Menu().m_bBusy == 0; }); }
    // Escape going down or up through the platform's key events, as SDL reports it.
    void EscapeEvent(int32_t iKind)
    {
        OvPlatformEvent event;
        event.m_iKind = iKind;
        // 27 is the character code of Escape.
        event.m_auiData[1] = 27;
        m_pKeyboard->HandlePlatformEvent(&event);
        // The event has to be taken into the keyboard's current state here, because the manager's
        // next update reads that state.
        m_pKeyboard->Update();
    }
    // Escape for one update of the pause manager.
    void TapEscape()
    {
        EscapeEvent(OV_PLATFORM_EVENT_KEY_DOWN);
        m_pPause->Update();
        // The release follows at once, so that the next tap is a new press and not a key held
        // down.
        EscapeEvent(OV_PLATFORM_EVENT_KEY_UP);
    }
    // Escape for one whole frame of the screens.
    void EscapeFrame()
    {
        EscapeEvent(OV_PLATFORM_EVENT_KEY_DOWN);
        Frame();
        EscapeEvent(OV_PLATFORM_EVENT_KEY_UP);
    }
    void OpenSettled()
    {
        // The second argument asks for the ordinary opening, with the background animated. That
        // opening can be refused, for instance while the collections screen is up, so the result
        // is checked before waiting.
        m_pPause->SetOpen(true, true);
        ASSERT_TRUE(m_pPause->IsOpen());
        ASSERT_TRUE(Settle());
    }
    void CloseSettled()
    {
        // Closes through the menu itself, the way its own entries do, without going through the
        // manager's guard.
        Menu().SetOpen(false);
        ASSERT_TRUE(Settle());
    }
    // With the screen up this reads "modal 1, hud 1, subtitles 1, overlay 11", and with everything
    // given back "modal 0, hud 0, subtitles 0, overlay 00". The two overlay digits are the hide
    // flag and then the keep-hidden flag.
    std::string Holds()
    {
        return "modal " + std::to_string(Modal()) + ", hud " + std::to_string(m_pHud->GetHideRequesterCount()) +
               ", subtitles " + std::to_string(m_pNarrative->m_HideRequests.size()) + ", overlay " +
               std::to_string(Overlay().m_bHideOverlays) + std::to_string(Overlay().m_bKeepHidden);
    }
    int32_t Heard(int32_t iSlot) const
    {
        int32_t n = 0;
        for (int32_t i : m_HeardSounds.m_Played)
            n += i == iSlot;
        return n;
    }
    // The lines and ticks shown, "<text>:<label frame>" or "-" for hidden lines.
    std::string Panel()
    {
        // A typical result is "Reach the gate | Sub two OPEN | Sub three CLOSED tick ON | - | - |
        // -": the title first, then one field for each line of the panel, hidden ones included, so
        // that positions are checked too.
        std::string out = HudFixture::Visible("PAUSED\\OBJECTIVES_OVERALL") ? TextOf("PAUSED\\OBJECTIVES_OVERALL")
                                                                             : std::string("-");
        for (int32_t i = 1; i <= OV_PAUSE_LINES; ++i)
        {
            const std::string line = "PAUSED\\OBJECTIVE0" + std::to_string(i);
            const std::string tick = "PAUSED\\TICK_OBJ0" + std::to_string(i);
            out += " | ";
            if (!HudFixture::Visible(line.c_str()))
            {
                out += "-";
                continue;
            }
            out += TextOf(line.c_str());
            // The label's frame carries the state: frame 0 is the open look and other frames count
            // as closed. For the tick below, frame 5 is the one that counts as on.
            out += HudFixture::FrameOf(line.c_str()) == 0 ? " OPEN" : " CLOSED";
            if (HudFixture::Visible(tick.c_str()))
                out += HudFixture::FrameOf(tick.c_str()) == 5 ? " tick ON" : " tick OFF";
        }
        return out;
    }
    // The two-button confirmation answered with a label.
    void Answer(int32_t iLabel)
    {
        ASSERT_TRUE(Overlay().IsPopupOpen());
        // The result is stored before the pop-up closes, so it is in place when the menu next
        // looks for its answer.
        Overlay().m_iPressedResult = iLabel;
        Overlay().ClosePopup(true);
    }

    OvAdventureGame_PauseMenu& Menu() { return m_pPause->m_Menu; }
    ObjectiveList& Global() { return m_pObjectives->m_GlobalObjectives; }

    std::unique_ptr<OvAdventureGame_ObjectivesManager> m_pObjectives;
    std::unique_ptr<OvAdventureGame_PauseManager> m_pPause;
    OvNodeBase* m_pSavedObjectivesSlot = nullptr;
    OvNodeBase* m_pSavedPauseSlot = nullptr;
    OvKeyboard* m_pKeyboard = nullptr;
    // The menu keeps a pointer to this object. As a fixture member it outlives the pause manager,
    // which tear-down destroys.
    RecordingPauseNeighbours m_Recorder;
};

TEST_F(PauseScreenTest, OpeningPlaysBackgroundThenTheEntriesAndTakesInputAfterTheFlashes)
{
    m_pPause->SetOpen(true, true);
    // No frame has run yet: modal input, HUD, subtitles and overlay are all held from the moment
    // of the call.
    EXPECT_EQ(Holds(), "modal 1, hud 1, subtitles 1, overlay 11");
    EXPECT_FALSE(HudFixture::Visible("PAUSED\\HILITE"));
    Frame();
    EXPECT_EQ(m_Recorder.m_Calls, (std::vector<std::string>{"PauseSounds"}));
    EXPECT_FALSE(Done("PAUSED\\BACKGROUND")) << "the background fades in first";
    EXPECT_EQ(HudFixture::FrameOf("PAUSED\\ANIM_FLASHES"), 0u) << "the entries wait for the background";
    // Stops at the frame where the flashes start, the point at which the entries should have begun
    // to move but not yet finished.
    ASSERT_TRUE(FramesUntil([&] { return HudFixture::FrameOf("PAUSED\\ANIM_FLASHES") >= OV_PAUSE_FLASH_START; }));
    for (const char* pcPath : {"PAUSED\\SCREENTITLE", "PAUSED\\ANIM_OPT01", "PAUSED\\ANIM_OPT04", "PAUSED\\OBJECTIVES"})
        EXPECT_FALSE(Done(pcPath)) << pcPath;
    // The screen is visibly running but does not take modal input before the opening is over.
    EXPECT_EQ(Menu().m_bModalInput, 0);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Menu().m_bModalInput, 1);
    // Five cues between the flashes' start and end, and the sound of the start.
    EXPECT_EQ(Heard(OV_PAUSE_SOUND_FLASH), 6);
    EXPECT_EQ(Holds(), "modal 1, hud 1, subtitles 1, overlay 11");

    // Stands in for another part of the game changing the cursor. The screen must set it back
    // within a frame while it is up.
    m_pOverlay->SetCursorMode(1);
    Frame();
    EXPECT_EQ(Overlay().m_iCursorMode, 0) << "the arrow while the screen is up";
    CloseSettled();
    EXPECT_EQ(Holds(), "modal 0, hud 0, subtitles 0, overlay 00");
    EXPECT_EQ(m_Recorder.m_Calls, (std::vector<std::string>{"PauseSounds", "ResumeSounds"}));
    EXPECT_FALSE(m_pPause->IsOpen());
}

// On a slow machine the opening lasts its time, not its number of frames at
// sixty a second: the screen takes input once that time has passed.
TEST_F(PauseScreenTest, AtFourFramesASecondTheScreenTakesInputOnceItsOpeningsTimeHasPassed)
{
    uint32_t uiFastFrames = 0;
    m_pPause->SetOpen(true, true);
    // The comma expression counts a frame whenever the menu is not ready yet and still yields
    // false, so the wait goes on.
    ASSERT_TRUE(FramesUntil([&] { return Menu().m_bModalInput == 1 || (++uiFastFrames, false); }));
    CloseSettled();

    m_fUiFrameSeconds = 0.25f;
    uint32_t uiSlowFrames = 0;
    m_pPause->SetOpen(true, true);
    ASSERT_TRUE(FramesUntil([&] { return Menu().m_bModalInput == 1 || (++uiSlowFrames, false); }));
    // The opening's seconds in quarter-second frames, and a frame lost at each
    // of its three steps.
    EXPECT_LE(uiSlowFrames, (uiFastFrames + 14) / 15 + 3) << uiFastFrames << " frames at 60 a second";
}

// The entries read from the opening's first frame: a click on any part of an
// entry's row (its right end, well right of the word) is taken whenever it
// comes, the opening ending at once; so is Escape, which closes the screen
// with everything it held given back.
TEST_F(PauseScreenTest, AClickOnAnEntrysRowOrEscapeDuringTheOpeningIsTaken)
{
    // Built without objective strings, because this description serves to work out where the
    // entries are drawn; the package on disk is the one from set-up.
    const OvUiScreenDesc pause = OvMakePauseScreenDesc({});
    // The click comes before the first frame, a few frames in and well into the opening, so that
    // it is tried at different stages.
    const struct
    {
        const char* m_pcEntry;
        uint32_t m_uiFramesIn;   // frames of the opening before the click
        const char* m_pcDone;
    } cases[] = {{"PAUSED\\OPT01", 0, "resume"},
                 {"PAUSED\\OPT01", 4, "resume"},
                 {"PAUSED\\OPT03", 0, "quit to menu"},
                 {"PAUSED\\OPT04", 20, "exit"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.m_pcEntry) + " after " + std::to_string(c.m_uiFramesIn) + " frames");
        float fX = 0.0f, fY = 0.0f;
        ASSERT_TRUE(OvDrawnMiddle(pause, c.m_pcEntry, &fX, &fY));
        g_bPointerMode = 1;
        // Near the right end of the row, far right of the word, and below its middle.
        MoveToLayout(530.0f, fY + 8.0f);
        m_pPause->SetOpen(true, true);
        Frame(c.m_uiFramesIn);
        // Guards the test itself: had the opening already ended, the click would prove nothing
        // about input during it.
        ASSERT_EQ(Menu().m_bBusy, 1) << "still opening";
        // Press and release both arrive before the next frame, so the click must be noticed even
        // though no frame sees the button down.
        Click(true);
        Click(false);
        Frame();
        if (std::strcmp(c.m_pcDone, "resume") == 0)
            EXPECT_EQ(Menu().m_bClosing, 1);
        else
        {
            // The pending question is 2 for leaving the game and 1 for going back to the menu.
            EXPECT_EQ(Menu().m_iPendingQuestion, std::strcmp(c.m_pcDone, "exit") == 0 ? 2 : 1);
            EXPECT_TRUE(Overlay().IsPopupOpen());
            EXPECT_TRUE(Done("PAUSED\\ANIM_OPT04")) << "the entries stand opened";
            Overlay().ClosePopup(true);
            ASSERT_TRUE(FramesUntil([&] { return !Overlay().IsPopupOpen(); }));
            // The pop-up was closed without an answer, so the question is cleared by hand before
            // the screen is closed for the next row.
            Menu().m_iPendingQuestion = 0;
            Menu().SetOpen(false);
        }
        ASSERT_TRUE(Settle());
        EXPECT_FALSE(m_pPause->IsOpen());
        EXPECT_EQ(Holds(), "modal 0, hud 0, subtitles 0, overlay 00");
        g_bPointerMode = 0;
    }
    // Escape in the opening's second frame.
    m_Recorder.m_Calls.clear();
    // The loop left the screen closed, so this tap opens it, and the second one falls into the
    // opening that is still running.
    TapEscape();
    Frame();
    ASSERT_EQ(Menu().m_bBusy, 1);
    TapEscape();
    EXPECT_EQ(Menu().m_bClosing, 1) << "a close during the opening is taken";
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(m_pPause->IsOpen());
    EXPECT_EQ(Holds(), "modal 0, hud 0, subtitles 0, overlay 00");
    // One pause and one resume: a close in the middle of the opening must still balance the
    // sounds.
    EXPECT_EQ(m_Recorder.m_Calls, (std::vector<std::string>{"PauseSounds", "ResumeSounds"}));
}

TEST_F(PauseScreenTest, FromTheCollectionsScreenTheBackgroundDoesNotAnimateAndTheFlashCuesSoundOnce)
{
    // The background's animation has to be at rest beforehand, or the later check that it did not
    // start would mean little.
    ASSERT_TRUE(Done("PAUSED\\BACKGROUND"));
    m_pCollectables->OpenCollections(true, OV_COLLECTIONS_FROM_PAUSE);
    m_pPause->SetOpen(true, true);
    EXPECT_FALSE(m_pPause->IsOpen()) << "refused while the collections screen is shown";
    m_pPause->SetOpen(true, false);
    EXPECT_TRUE(m_pPause->IsOpen()) << "the collections screen's return is accepted";
    EXPECT_EQ(Menu().m_bAnimateBackground, 0);
    Frame(2);
    EXPECT_EQ(HudFixture::FrameOf("PAUSED\\BACKGROUND"), 0u) << "not animated in";

    // A cue sounds when the step from the last frame to this one takes it in, so a jump from 50 to
    // 70 is heard although frames between were skipped. While closing, the frames run downwards,
    // and 53 to 52 is heard in the same way.
    const struct
    {
        bool m_bOpening;
        uint32_t m_uiLast, m_uiNow;
        bool m_bSound;
    } cases[] = {{true, 50, 70, true}, {true, 63, 64, true}, {true, 88, 95, false}, {false, 53, 52, true},
                 {false, 96, 95, false}};
    for (const auto& c : cases)
        EXPECT_EQ(OvCollectionsFlashCuePassed(c.m_uiLast, c.m_uiNow, c.m_bOpening, OV_PAUSE_FLASH_CUES), c.m_bSound)
            << c.m_uiLast << " -> " << c.m_uiNow;
    m_pCollectables->m_Screen.SetOpen(false, true);
}

TEST_F(PauseScreenTest, EscapeOpensAndClosesUnlessSomethingElseOwnsTheGame)
{
    TapEscape();
    EXPECT_TRUE(m_pPause->IsOpen());
    ASSERT_TRUE(Settle());
    TapEscape();
    EXPECT_EQ(Menu().m_bClosing, 1);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(m_pPause->IsOpen());

    // The pad's pause button does the same.
    m_pPad->m_uiPressed = OV_PAUSE_PAD_BUTTON;
    m_pPause->Update();
    m_pPad->m_uiPressed = 0;
    EXPECT_TRUE(m_pPause->IsOpen());
    ASSERT_TRUE(Settle());
    CloseSettled();

    // The rows need an application in the running state, with a countdown flag that can be set. It
    // replaces the scene's application for the tap alone.
    OvApp app;
    app.m_iRunState = OV_RUN_STATE_RUNNING;
    OvApplicationInterface* pScene = OvGetApplication();
    struct Case
    {
        const char* m_pcWhat;
        std::function<void()> m_Set, m_Clear;
        bool m_bOpens;
    };
    bool bMenu = false;
    const auto none = [] {};
    const Case cases[] = {
        {"nothing in the way", none, none, true},
        {"a pop-up", [&] { m_pOverlay->ShowPopup(StringIdHash("A"), 0, 0, 0, -1); }, [&] { Overlay().ClosePopup(true); },
         false},
        {"the settle countdown", [&] { app.m_bCountdownFlag = 1; }, [&] { app.m_bCountdownFlag = 0; }, false},
        {"a front-end menu", [&] { bMenu = true; }, [&] { bMenu = false; }, false},
        {"the player's death", [&] { m_pGame->m_bPlayerDead = 1; }, [&] { m_pGame->m_bPlayerDead = 0; }, false},
    };
    static bool* s_pMenu = nullptr;
    s_pMenu = &bMenu;
    SetUiMenuScreenOpenQuery([] { return *s_pMenu; });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcWhat);
        c.m_Set();
        // The swap is undone right after the tap, before further frames run, because those frames
        // need the scene's own application.
        OvSetApplication(&app);
        TapEscape();
        OvSetApplication(pScene);
        EXPECT_EQ(m_pPause->IsOpen(), c.m_bOpens);
        c.m_Clear();
        // In the unblocked row the screen did open, so it is closed again; otherwise the next tap
        // would close it and the row would pass for the wrong reason.
        if (m_pPause->IsOpen())
        {
            ASSERT_TRUE(Settle());
            CloseSettled();
        }
    }

    // The player's actor under player control: its own pause input does it.
    OvSgActorNode* pActor = MakeGameActor("hero", OvVector3(0, 0, 0));
    // Builds the state machine only if the actor came without one, so an existing one is not built
    // twice.
    if (pActor->m_BehaviourMachine.GetIdCount() == 0)
        pActor->m_BehaviourMachine.Build(pActor, OV_ACTOR_BEHAVIOUR_COUNT);
    pActor->m_BehaviourMachine.RegisterState(new OvActorState_Behaviour_HUMANCONTROL);
    pActor->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_HUMANCONTROL, 0);
    // The refusal below depends on this behaviour being on top, so it is confirmed before the tap.
    ASSERT_EQ(pActor->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_HUMANCONTROL);
    m_pGame->SetPlayerActor(pActor);
    ASSERT_EQ(m_pGame->GetPlayerActorNode(), pActor);
    TapEscape();
    EXPECT_FALSE(m_pPause->IsOpen()) << "left to the player control";
    m_pGame->SetPlayerActor(nullptr);
}

TEST_F(PauseScreenTest, ThePlayersPauseButtonOpensForTheActorFeedsTheCopyAndDestroyingTheActorCloses)
{
    OvSgActorNode* pActor = MakeGameActor("hero", OvVector3(0, 0, 0));
    ActorStateMachine& rMachine = pActor->m_BehaviourMachine;
    rMachine.Build(pActor, OV_ACTOR_BEHAVIOUR_COUNT);
    // The state is used directly instead of being registered, so its owner has to be set by hand
    // before its update can find the actor.
    OvActorState_Behaviour_HUMANCONTROL control;
    control.m_pOwner = &rMachine;
    // Every call starts from an empty snapshot, so a press lasts for one update. Slot 4 of the
    // pressed values is the pause input, and slot 0 of the held values is the look axis.
    const auto press = [&](float fPause, float fLook) {
        pActor->m_ControlInput = ActorInputSnapshot{};
        pActor->m_ControlInput.pressed[4] = fPause;
        pActor->m_ControlInput.held[0] = fLook;
        control.Update();
    };
    press(1.0f, 0.0f);
    EXPECT_TRUE(m_pPause->IsOpen());
    EXPECT_EQ(m_pPause->GetPausingActor(), pActor);
    EXPECT_EQ(m_pGame->GetPausingActor(), pActor);
    // No pause press this time: with the screen up, the actor's input is passed on to the copy
    // that the pause manager keeps.
    press(0.0f, 0.75f);
    EXPECT_FLOAT_EQ(m_pPause->m_PauseInput.held[0], 0.75f) << "the input goes to the pause screen's copy";
    ASSERT_TRUE(Settle());
    // The same input that opened the screen closes it when it is already up.
    press(1.0f, 0.0f);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(m_pPause->IsOpen());
    // The actor is let go by an update that finds the screen down, so one more frame is run before
    // the check.
    Frame();
    EXPECT_EQ(m_pPause->GetPausingActor(), nullptr) << "let go once the screen is down";

    // Opened for the actor, the actor going closes the screen.
    press(1.0f, 0.0f);
    ASSERT_TRUE(Settle());
    // Deleting the actor's runtime data drops the reference at once, while the screen itself still
    // plays its closing.
    pActor->DeleteRuntimeData();
    EXPECT_EQ(Menu().m_bClosing, 1);
    EXPECT_EQ(m_pPause->GetPausingActor(), nullptr);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(m_pPause->IsOpen());
}

TEST_F(PauseScreenTest, TheListShownFollowsTheUseGlobalFlagAndResetReleasesTheActor)
{
    OvSgActorNode* pActor = MakeGameActor("hero", OvVector3(0, 0, 0));
    auto* pOwn = dynamic_cast<ObjectiveList*>(pActor->m_Objectives.get());
    ASSERT_NE(pOwn, nullptr) << "the screen factory gives every actor its list";
    // The two lists hold different objectives, so the title on the panel tells which one was
    // chosen.
    pOwn->Append(MakeObjective("OBJ_B", OV_OBJECTIVE_ACTIVE));
    Global().Append(MakeObjective("OBJ_A", OV_OBJECTIVE_ACTIVE));
    struct Case
    {
        int32_t m_bUseGlobal;
        bool m_bActor;
        ObjectiveList* m_pList;
        const char* m_pcTitle;
    };
    // The global list is shown when the flag is set, even with an actor, and also when the flag is
    // off but there is no actor to take a list from. The actor's own list needs both the flag off
    // and an actor.
    const Case cases[] = {{1, true, &Global(), "Reach the gate"},
                          {0, true, pOwn, "Find the key"},
                          {0, false, &Global(), "Reach the gate"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcTitle);
        m_pObjectives->m_bUseGlobalObjectives = c.m_bUseGlobal;
        m_pPause->OpenForActor(true, c.m_bActor ? pActor : nullptr);
        EXPECT_EQ(Menu().m_pObjectives, c.m_pList);
        EXPECT_STREQ(TextOf("PAUSED\\OBJECTIVES_OVERALL"), c.m_pcTitle);
        ASSERT_TRUE(Settle());
        CloseSettled();
    }

    m_pPause->OpenForActor(true, pActor);
    ASSERT_TRUE(Settle());
    CloseSettled();
    // Closing alone is not what is tested here: the reset must drop the pausing actor and must not
    // open the screen again.
    m_pPause->Reset(nullptr);
    EXPECT_FALSE(m_pPause->IsOpen()) << "closed stays closed";
    EXPECT_EQ(m_pPause->GetPausingActor(), nullptr);

    // A reset while the screen is up (or still opening) takes it down at once
    // and gives back everything it held.
    for (int32_t iFrames : {0, 200})
    {
        m_Recorder.m_Calls.clear();
        m_pPause->OpenForActor(true, pActor);
        Frame(uint32_t(iFrames));
        m_pPause->Reset(nullptr);
        EXPECT_FALSE(m_pPause->IsOpen()) << iFrames;
        EXPECT_EQ(Holds(), "modal 0, hud 0, subtitles 0, overlay 00");
        EXPECT_EQ(m_Recorder.m_Calls.back(), "ResumeSounds");
        // Extra frames would show a step of the opening that was still queued and brought the
        // screen back.
        Frame(5);
        EXPECT_FALSE(m_pPause->IsOpen()) << "nothing left running reopens it";
    }
}

TEST_F(PauseScreenTest, ThePanelShowsTheNewestActiveObjectiveOrTheRunningMiniGame)
{
    const auto sub = [](const char* pcId, uint32_t uiState) { return MakeObjective(pcId, uiState); };
    struct Case
    {
        const char* m_pcWhat;
        std::vector<Objective> m_List;
        std::string m_MiniGame;
        std::string m_Panel;
    };
    std::vector<Objective> seven;
    for (int32_t i = 0; i < 7; ++i)
        seven.push_back(sub(("SEVEN_" + std::to_string(i)).c_str(), OV_OBJECTIVE_ACTIVE));
    // Secret subs take up no line, so "Sub two" moves up to the first one. Locked and complete
    // subs both use the closed label, and complete ones add the tick. Mini-game lines do keep
    // their places: the missing second string leaves the second line empty and "Fire" stays on the
    // third.
    const Case cases[] = {
        {"two active: the last added",
         {MakeObjective("OBJ_B", OV_OBJECTIVE_ACTIVE),
          MakeObjective("OBJ_A", OV_OBJECTIVE_ACTIVE,
                        {sub("SUB_1", OV_OBJECTIVE_SECRET), sub("SUB_2", OV_OBJECTIVE_ACTIVE),
                         sub("SUB_3", OV_OBJECTIVE_COMPLETE)})},
         "",
         "Reach the gate | Sub two OPEN | Sub three CLOSED tick ON | - | - | -"},
        {"locked", {MakeObjective("OBJ_A", OV_OBJECTIVE_ACTIVE, {sub("SUB_1", OV_OBJECTIVE_LOCKED)})}, "",
         "Reach the gate | Sub one CLOSED | - | - | - | -"},
        {"seven visible", {MakeObjective("OBJ_A", OV_OBJECTIVE_ACTIVE, seven)}, "",
         "Reach the gate | Line 0 OPEN | Line 1 OPEN | Line 2 OPEN | Line 3 OPEN | Line 4 OPEN"},
        {"none active", {MakeObjective("OBJ_A", OV_OBJECTIVE_COMPLETE, {sub("SUB_1", OV_OBJECTIVE_ACTIVE)})}, "",
         "- | - | - | - | - | -"},
        {"a mini-game", {MakeObjective("OBJ_A", OV_OBJECTIVE_ACTIVE)}, "BEACON",
         "Beacon | Aim OPEN | - | Fire OPEN | - | -"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcWhat);
        // The global list persists through the loop, and the newest active record wins, so earlier
        // rows must be removed.
        Global().Clear();
        for (const Objective& o : c.m_List)
            Global().Append(o);
        m_Recorder.m_MiniGame = c.m_MiniGame;
        OpenSettled();
        EXPECT_EQ(Panel(), c.m_Panel);
        CloseSettled();
    }
}

// The entries' words and the objective lines have no animation of their own:
// they go once the entries have played out, before the panel fades (RESUME)
// or turns black (QUIT TO MENU), and the next opening shows them again.
TEST_F(PauseScreenTest, TheEntriesWordsAndObjectiveLinesGoWithTheEntriesBeforeThePanel)
{
    Global().Clear();
    Global().Append(MakeObjective("OBJ_A", OV_OBJECTIVE_ACTIVE, {MakeObjective("SUB_2", OV_OBJECTIVE_ACTIVE)}));
    // Samples the first and the last entry: "11" when both words are visible, "00" when both are
    // gone.
    const auto words = [] {
        std::string out;
        for (const char* pcPath : {"PAUSED\\OPT01", "PAUSED\\OPT04"})
            out += HudFixture::Visible(pcPath) ? "1" : "0";
        return out;
    };
    const uint32_t uiBackground = StringIdHash("PAUSED\\BACKGROUND");
    // Resume comes first because it leaves a screen that can be opened again, while the way to the
    // menu ends the loop.
    for (int32_t iEntry : {OvPauseEntry_Resume, OvPauseEntry_QuitToMenu})
    {
        SCOPED_TRACE(iEntry);
        OpenSettled();
        EXPECT_EQ(words(), "11");
        EXPECT_EQ(Panel(), "Reach the gate | Sub two OPEN | - | - | - | -");
        Menu().OnSelect(iEntry);
        if (iEntry == OvPauseEntry_QuitToMenu)
            Answer(OV_PAUSE_ANSWER_YES);
        // Catches the moment between two steps: the entries have played out, but the background
        // has not. The words and lines must already be hidden here.
        ASSERT_TRUE(FramesUntil([&] { return Done("PAUSED\\ANIM_FLASHES") && !Done("PAUSED\\BACKGROUND"); }));
        EXPECT_TRUE(Menu().IsShown()) << "the panel on its way out";
        EXPECT_EQ(words(), "00");
        EXPECT_EQ(Panel(), "- | - | - | - | - | -");
        // Runs on to the end of the background's animation, to show that the words do not come
        // back in a later step.
        ASSERT_TRUE(FramesUntil([&] { return SceneManager::Get().IsObjectAnimationDone(uiBackground); }));
        EXPECT_EQ(words(), "00") << "nor on the black of the way to the menu";
        if (iEntry == OvPauseEntry_QuitToMenu)
            break;
        ASSERT_TRUE(Settle());
    }
}

TEST_F(PauseScreenTest, PointerAndPadRules)
{
    OpenSettled();
    // Pad mode: the first entry is selected; up from it does nothing.
    Frame();
    EXPECT_EQ(Menu().m_iSelection, 0);
    // An expired timer lets the held direction act in this very frame. Afterwards the timer shows
    // whether the input was used: it stays at zero or less when nothing moved, and is started
    // again by a real move.
    Menu().m_fRepeatTimer = 0.0f;
    // The selection is on the first entry and does not wrap round to the last.
    m_pPad->m_uiHeld = 1;   // up
    Frame();
    m_pPad->m_uiHeld = 0;
    EXPECT_EQ(Menu().m_iSelection, 0);
    EXPECT_LE(Menu().m_fRepeatTimer, 0.0f) << "the repeat timer is not restarted";
    m_pPad->m_uiHeld = 2;   // down
    Frame();
    m_pPad->m_uiHeld = 0;
    EXPECT_EQ(Menu().m_iSelection, 1);
    EXPECT_GT(Menu().m_fRepeatTimer, 0.0f);
    EXPECT_TRUE(HudFixture::Visible("PAUSED\\HILITE"));

    // Pointer mode: over the third entry, then over nothing.
    g_bPointerMode = 1;
    // A point on the third entry, given in layout pixels; entries are counted from 0, so the
    // selection becomes 2.
    MoveToLayout(249.8f, 256.2f);
    Frame();
    EXPECT_EQ(Menu().m_iSelection, 2);
    // Away from every entry the pointer clears the selection to -1, and the marker is hidden with
    // it.
    MoveToLayout(900.0f, 600.0f);
    Frame();
    EXPECT_EQ(Menu().m_iSelection, -1);
    EXPECT_FALSE(HudFixture::Visible("PAUSED\\HILITE"));
    g_bPointerMode = 0;
}

// Escape on the collections screen (or the pad's back button) is its back
// button: opened from the pause screen, it goes back to the pause screen;
// opened in the game, back to the game. The pause key opens nothing over it
// meanwhile.
TEST_F(PauseScreenTest, EscapeClosesTheCollectionsScreenBackToWhereItWasOpened)
{
    // The fixture's neighbours as they are, but the return reopens the real pause screen.
    struct Returning : RecordingCollectionsNeighbours
    {
        void ReopenPauseScreen() override
        {
            // Records the call first, then runs the base class's version by its full name, so the
            // test sees the call and the pause screen really reopens.
            RecordingCollectionsNeighbours::ReopenPauseScreen();
            OvCollectionsNeighbours::ReopenPauseScreen();
        }
    } returning;
    Screen().SetNeighbours(&returning);
    struct Case
    {
        int32_t m_iSource;
        bool m_bPad;
    };
    for (const Case& c : {Case{OV_COLLECTIONS_FROM_PAUSE, false}, Case{OV_COLLECTIONS_FROM_GAME, false},
                          Case{OV_COLLECTIONS_FROM_PAUSE, true}})
    {
        SCOPED_TRACE(std::to_string(c.m_iSource) + (c.m_bPad ? " pad" : " Escape"));
        returning.m_Calls.clear();
        m_pCollectables->OpenCollections(true, c.m_iSource);
        // The qualified name is needed: this fixture's own wait hides the inherited one and
        // watches the pause menu, whereas here the collections screen has to come to rest.
        ASSERT_TRUE(CollectablesTest::Settle());
        ASSERT_EQ(Screen().m_bActive, 1);
        if (c.m_bPad)
        {
            // 128 is the pad's back button.
            m_pPad->m_uiPressed = 128;
            Frame();
            m_pPad->m_uiPressed = 0;
        }
        else
            EscapeFrame();
        EXPECT_EQ(Screen().m_bClosing, 1) << "the screen did not start closing";
        // Both screens listen for the same key. In the frame in which the collections screen
        // starts to close, the pause manager must not take that press as its own.
        EXPECT_FALSE(m_pPause->IsOpen()) << "the pause screen opened over the collections screen";
        ASSERT_TRUE(CollectablesTest::Settle());
        EXPECT_FALSE(m_pCollectables->IsCollectionsShown());
        // The last call tells the two ways apart: from the pause screen the sounds stay paused and
        // the screen reopens, and from the game they resume.
        EXPECT_EQ(returning.m_Calls.back(), c.m_iSource == OV_COLLECTIONS_FROM_PAUSE ? "ReopenPauseScreen" : "ResumeSounds");
        EXPECT_EQ(m_pPause->IsOpen(), c.m_iSource == OV_COLLECTIONS_FROM_PAUSE);
        if (m_pPause->IsOpen())
        {
            EXPECT_EQ(Menu().m_bAnimateBackground, 0);
            ASSERT_TRUE(Settle());
            CloseSettled();
        }
    }
    // The replacement is a local object, so the screen must point at the fixture's neighbours
    // again before it goes out of scope.
    Screen().SetNeighbours(&m_Collections);
}

TEST_F(PauseScreenTest, ResumeResumesTheSoundsAndCollectionsLeavesThemPausedForItsScreen)
{
    OpenSettled();
    Menu().OnSelect(OvPauseEntry_Resume);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(m_pPause->IsOpen());
    EXPECT_EQ(m_Recorder.m_Calls, (std::vector<std::string>{"PauseSounds", "ResumeSounds"}));
    EXPECT_EQ(Heard(OV_PAUSE_SOUND_SELECT), 1);

    m_Recorder.m_Calls.clear();
    OpenSettled();
    Menu().OnSelect(OvPauseEntry_Collections);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(m_pPause->IsOpen());
    // No resume is recorded here, since the collections screen takes over with the game still
    // silent. The input and display holds are given back all the same.
    EXPECT_EQ(m_Recorder.m_Calls, (std::vector<std::string>{"PauseSounds", "OpenCollections"}));
    EXPECT_EQ(Holds(), "modal 0, hud 0, subtitles 0, overlay 00");

    // The real neighbour opens the collections screen from the pause screen,
    // whose return reopens the pause screen without the background.
    OvPauseNeighbours real;
    real.OpenCollections();
    EXPECT_TRUE(m_pCollectables->IsCollectionsShown());
    EXPECT_EQ(m_pCollectables->GetSource(), OV_COLLECTIONS_FROM_PAUSE);
    ASSERT_TRUE(CollectablesTest::Settle());
    OvCollectionsNeighbours().ReopenPauseScreen();
    EXPECT_TRUE(m_pPause->IsOpen());
    EXPECT_EQ(Menu().m_bAnimateBackground, 0);
    m_pCollectables->m_Screen.SetOpen(false, true);
    ASSERT_TRUE(Settle());
}

TEST_F(PauseScreenTest, QuitToMenuAndExitEachAskWhatTheirYesDoes)
{
    OpenSettled();
    struct Case
    {
        int32_t m_iEntry;
        const char* m_pcDescription;
        const char* m_pcQuestion;
    };
    const Case aCases[] = {
        {OvPauseEntry_QuitToMenu, "QUIT TO MENU", "Leave this act and go back to the main menu?"},
        {OvPauseEntry_Exit, "QUIT", "Are you sure you want to quit?"},
    };
    for (const Case& c : aCases)
    {
        Menu().OnSelect(c.m_iEntry);
        Frame();
        EXPECT_STREQ(TextOf("POPUP\\HEADER_GENERIC"), "WARNING") << c.m_iEntry;
        EXPECT_STREQ(TextOf("POPUP\\DESC_GENERIC"), c.m_pcDescription) << c.m_iEntry;
        EXPECT_STREQ(TextOf("POPUP\\STRING_GENERIC"), c.m_pcQuestion) << c.m_iEntry;
        // Answering no leaves the pause screen open, so the next row can ask its own question from
        // the same state.
        Answer(kLabelNoForTest);
        Frame(3);
        EXPECT_TRUE(m_pPause->IsOpen()) << c.m_iEntry;
    }
}

TEST_F(PauseScreenTest, ExitAsksFirstAndQuitToTheMenuRunsTheSequenceInOrder)
{
    OpenSettled();
    // A pressed result outlasts its pop-up. The new question must not take this old yes as its
    // answer, which is why the pop-up has to be open still after a frame.
    Overlay().m_iPressedResult = OV_PAUSE_ANSWER_YES;   // an answer left from an earlier pop-up
    Menu().OnSelect(OvPauseEntry_Exit);
    Frame();
    EXPECT_TRUE(Overlay().IsPopupOpen());
    Answer(kLabelNoForTest);
    Frame(3);
    EXPECT_TRUE(m_pPause->IsOpen()) << "\"NO\" keeps the screen open";
    // The one call is the pausing of the sounds from the opening.
    EXPECT_TRUE(m_Recorder.m_Calls.size() == 1) << "no quit asked";
    Menu().OnSelect(OvPauseEntry_Exit);
    Answer(OV_PAUSE_ANSWER_YES);
    Frame();
    EXPECT_EQ(m_Recorder.m_Calls.back(), "RequestQuit");
    EXPECT_EQ(Menu().m_iPendingQuestion, 0);
    {
        // The real request is the application's run state 1.
        OvApp app;
        app.m_iRunState = OV_RUN_STATE_RUNNING;
        // The setter returns the application it replaces, which is put back straight after the
        // request.
        OvApplicationInterface* pScene = OvSetApplication(&app);
        OvPauseNeighbours().RequestQuit();
        OvSetApplication(pScene);
        EXPECT_EQ(app.m_iRunState, 1);
    }

    for (int32_t iQuality : {0, 2})
    {
        SCOPED_TRACE(iQuality);
        // The first pass ends with the menu shut down, so the second has to reset the manager,
        // attach the recorder again and wait for the package to load.
        if (!m_pPause->IsOpen())
        {
            m_pPause->Reset(nullptr);
            Menu().SetNeighbours(&m_Recorder);
            ASSERT_TRUE(FramesUntil([&] { return Menu().m_bLoaded != 0; }));
            OpenSettled();
        }
        m_Recorder.m_Calls.clear();
        // Without a held workspace the sequence has to load it, which puts that call into the
        // expected list.
        m_Recorder.m_bWorkspace = false;
        m_Recorder.m_iQuality = iQuality;
        OvSgActorNode* pActor = MakeGameActor(iQuality ? "hero2" : "hero0", OvVector3(0, 0, 0));
        m_pPause->OpenForActor(true, pActor);   // already open: only the pausing actor is set
        ASSERT_EQ(m_pPause->GetPausingActor(), pActor);
        Menu().OnSelect(OvPauseEntry_QuitToMenu);
        Answer(OV_PAUSE_ANSWER_YES);
        Frame();
        EXPECT_EQ(m_pPause->GetPausingActor(), nullptr) << "released on the confirmation";
        EXPECT_EQ(Menu().m_bQuitToMenu, 1);
        // At 0.1 seconds a frame, the one-second hold takes about ten frames. The clock is set
        // back to 0 before the assertion, so a failure does not leave it running.
        OvClockManager::Get()->m_fRawFrameTime = 0.1f;   // the one-second hold passes
        const bool bShutDown = FramesUntil([&] { return Menu().m_bInitialised == 0; }, 900);
        OvClockManager::Get()->m_fRawFrameTime = 0.0f;
        ASSERT_TRUE(bShutDown);
        // The act is ended before the front end loads, and the managers are reset before the main
        // menu opens. The mirror output is switched off at quality 0 and left alone at quality 2.
        std::vector<std::string> expected = {"EndAct", "LoadFrontEndWorkspace"};
        if (iQuality == 0)
            expected.push_back("DisableMirrorOutput");
        expected.insert(expected.end(), {"ResetGameManagers", "OpenMainMenu"});
        EXPECT_EQ(m_Recorder.m_Calls, expected);
        EXPECT_FALSE(m_pPause->IsOpen());
        // The layout path is emptied by the shutdown; the reset at the top of the loop is followed
        // by a new load.
        EXPECT_TRUE(Menu().m_sLayoutPath.empty()) << "shut down";
        EXPECT_EQ(Holds(), "modal 0, hud 0, subtitles 0, overlay 00");
    }
}

// The hover marker is drawn beside the entry under the pointer, not in one place
// whatever is hovered.
TEST_F(PauseScreenTest, TheHoverMarkerStandsBesideTheHoveredEntry)
{
    const OvUiScreenDesc pause = OvMakePauseScreenDesc({});
    OpenSettled();
    g_bPointerMode = 1;
    for (const char* pcEntry : {"PAUSED\\OPT01", "PAUSED\\OPT02", "PAUSED\\OPT03", "PAUSED\\OPT04"})
    {
        float fX = 0.0f, fY = 0.0f;
        ASSERT_TRUE(OvDrawnMiddle(pause, pcEntry, &fX, &fY)) << pcEntry;
        MoveToLayout(fX, fY);
        Frame(2);
        ASSERT_TRUE(HudFixture::Visible("PAUSED\\HILITE")) << pcEntry;
        // Where the marker is drawn: its place within its group's, in layout pixels.
        const CObjectEntry* pMarker = HudFixture::Find("PAUSED\\HILITE");
        const CObjectEntry* pGroup = pMarker->m_pParent;
        // Positions are stored as fractions of the 1280 by 720 layout, so 0.25 across is pixel
        // 320. The marker's place is relative to its group, whose offset has to be added when
        // there is one.
        const float fMarkerX = 1280.0f * (pMarker->m_State.m_fX + (pGroup ? pGroup->m_State.m_fX : 0.0f));
        const float fMarkerY = 720.0f * (pMarker->m_State.m_fY + (pGroup ? pGroup->m_State.m_fY : 0.0f));
        const float fEntryLeft = 1280.0f * HudFixture::Find(pcEntry)->m_State.m_fX;
        // Together with the next check this allows a gap of 0 to 40 pixels to the left of the
        // entry's edge, so a marker fixed in one place would fail for entries on other lines.
        EXPECT_LE(fMarkerX, fEntryLeft) << pcEntry << ": left of the entry";
        EXPECT_GE(fMarkerX, fEntryLeft - 40.0f) << pcEntry << ": next to it";
        // The stored position is moved down by 11 pixels before it is compared with the middle of
        // the label, within 12 pixels either way.
        EXPECT_NEAR(fMarkerY + 11.0f, fY, 12.0f) << pcEntry << ": on its line";
    }
}

// Where a player clicks on the pause screen and its confirmation: the middle of
// each entry's label and of each answer's label as the written packages draw
// them, tapped (pressed and released between two frames) with the real pointer
// in a 16:9 and a 4:3 window, does what the label says with the first tap.
TEST_F(PauseScreenTest, ATapOnTheMiddleOfEachLabelDoesWhatItSaysInWideAndSquareWindows)
{
    const OvUiScreenDesc pause = OvMakePauseScreenDesc({});
    const OvUiScreenDesc popup = OvMakePopupScreenDesc();
    const auto tap = [&](const OvUiScreenDesc& rDesc, const char* pcLabel) {
        float fX = 0.0f, fY = 0.0f;
        ASSERT_TRUE(OvDrawnMiddle(rDesc, pcLabel, &fX, &fY)) << pcLabel;
        g_bPointerMode = 1;
        MoveToLayout(fX, fY);
        // A frame with the pointer at rest on the label comes first, so the entry is already
        // hovered when the press arrives.
        Frame();
        Click(true);
        Click(false);
        Frame();
    };
    // An open pop-up is not enough: its animation must have finished too before its buttons are
    // tapped.
    const auto popupReady = [&] {
        return Overlay().IsPopupOpen() && SceneManager::Get().IsObjectAnimationDone(StringIdHash("POPUP\\POPUP_GENERIC"));
    };
    // The layout stays 1280 by 720 while the window changes shape, so the same layout points have
    // to reach the same labels in both.
    for (const auto& [iWidth, iHeight] : {std::pair{1280, 720}, std::pair{800, 600}})
    {
        SCOPED_TRACE(std::to_string(iWidth) + " x " + std::to_string(iHeight));
        OvUseTestWindow(iWidth, iHeight);

        OpenSettled();
        tap(pause, "PAUSED\\OPT01");
        EXPECT_EQ(Menu().m_bClosing, 1) << "resume";
        ASSERT_TRUE(Settle());
        EXPECT_FALSE(m_pPause->IsOpen());

        OpenSettled();
        tap(pause, "PAUSED\\OPT02");
        EXPECT_EQ(Menu().m_bGoToCollections, 1) << "collections";
        ASSERT_TRUE(Settle());
        // The collections entry has handed over to its own screen, which would cause the next
        // opening of the pause screen to be refused.
        m_pCollectables->m_Screen.SetOpen(false, true);
        EXPECT_FALSE(m_pPause->IsOpen());

        // Exit, then NO: the question goes and the screen stays.
        OpenSettled();
        tap(pause, "PAUSED\\OPT04");
        EXPECT_EQ(Menu().m_iPendingQuestion, 2) << "exit asks first";
        ASSERT_TRUE(FramesUntil(popupReady));
        // With a question pending, Escape must neither dismiss the pop-up nor close the pause
        // screen beneath it.
        TapEscape();
        Frame();
        EXPECT_TRUE(Overlay().IsPopupOpen()) << "Escape leaves the question to its buttons";
        EXPECT_TRUE(m_pPause->IsOpen());
        EXPECT_EQ(Menu().m_bClosing, 0);
        tap(popup, "POPUP\\PC_STRING_BTN01");
        EXPECT_EQ(Overlay().GetPressedResult(), kLabelNoForTest) << "NO";
        // The pop-up's frame plays out; input waits for it (none leaks through).
        ASSERT_TRUE(FramesUntil([&] {
            return !Overlay().IsPopupOpen() &&
                   SceneManager::Get().IsObjectAnimationDone(StringIdHash("POPUP\\POPUP_GENERIC"));
        }));
        EXPECT_TRUE(m_pPause->IsOpen());
        EXPECT_TRUE(std::find(m_Recorder.m_Calls.begin(), m_Recorder.m_Calls.end(), "RequestQuit") ==
                    m_Recorder.m_Calls.end());

        // Quit to the main menu, then YES: the quit sequence starts.
        tap(pause, "PAUSED\\OPT03");
        EXPECT_EQ(Menu().m_iPendingQuestion, 1) << "quit to the menu asks first";
        ASSERT_TRUE(FramesUntil(popupReady));
        tap(popup, "POPUP\\STRING_BTN02_GENERIC");
        EXPECT_EQ(Overlay().GetPressedResult(), OV_PAUSE_ANSWER_YES) << "YES";
        // Waits for the start of the quit sequence and no further; the reset below then interrupts
        // it.
        ASSERT_TRUE(FramesUntil([&] { return Menu().m_bQuitToMenu == 1; }));
        // Back to a loaded, closed screen for the other window.
        m_pPause->Reset(nullptr);
        Menu().SetNeighbours(&m_Recorder);
        ASSERT_TRUE(FramesUntil([&] { return Menu().m_bLoaded != 0; }));
        // Cleared for the second window, where the recorded calls are searched again for a quit
        // request.
        m_Recorder.m_Calls.clear();
    }
}
