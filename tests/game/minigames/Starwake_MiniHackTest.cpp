// The hack mini-game over its written package, run by the real manager: the
// buttons and the bagged sequence, the spawn timing, arrival judging and lives,
// presses and turns, pad and pointer highlight, the pips after a win or a loss,
// and a sequence length changed while a game runs.
#include <algorithm>
#include <cmath>
#include <set>

#include "OvMiniBeaconTestFixture.h"
#include "core/OvStringIdHash.h"
#include "ui/SceneManager.h"

// Plays the hack mini-game frame by frame through the real manager and checks what it does to
// lanes, lives, sounds and drawn elements. A test opens the game, writes its fields directly
// (lanes, selection, lives, timers), runs a frame, then reads back the fields, the recorded sounds
// and the element states. Order matters: the sequence length is set before opening because the
// start builds the sequence, while lives are set after opening because the start replaces them.
// The helpers that freeze spawning or place a glyph at the target also write into a game that is
// already open.
class MiniHackTest : public MiniBeaconHackTest
{
protected:
    void SetUp() override
    {
        MiniBeaconHackTest::SetUp();
        m_pGames->SetMiniGameID("HACK");
        m_Neighbours.m_MiniGame = "HACK";
    }
    // Lanes frozen: no glyph is sent and the game cannot be won until the test says.
    void HoldSpawning()
    {
        // A thousand seconds is far longer than these tests run, so the timer does not come due.
        Hack().m_fSpawnTimer = 1000.0f;
        // Grows a short sequence to 14 entries and leaves a longer one alone, so the 13 set below
        // stays under its length and an entry remains unsent.
        if (Hack().m_Sequence.size() < 14)
            Hack().m_Sequence.resize(14, 0);
        Hack().m_iSpawned = 13;
        // The fourteenth entry belongs to lane (14 - 1) % 7 = 6. That lane is kept occupied at
        // zero speed, so its glyph cannot arrive. Tests that place their own glyphs must use other
        // lanes.
        Hack().m_aLanes[(14 - 1) % 7].m_bActive = 1;
        Hack().m_aLanes[(14 - 1) % 7].m_fSpeed = 0.0f;
    }
    // A glyph drawn at the target, judged in the next frame.
    void Arriving(int32_t iLane, uint32_t uiGlyph, uint32_t uiRotation)
    {
        Starwake_HackLane& rLane = Hack().m_aLanes[iLane];
        rLane.m_bActive = 1;
        rLane.m_uiGlyph = uiGlyph;
        rLane.m_uiRotation = uiRotation;
        // Progress is already full and the target flag is set, so the next frame judges this glyph
        // instead of moving it there first.
        rLane.m_fSpeed = 1000.0f;
        rLane.m_fProgress = 1.0f;
        rLane.m_bAtTarget = 1;
    }
    // Slots in the order they were played since the bank was last cleared. Comparing the whole
    // list also catches an extra or missing sound, which a count of one slot would not.
    std::vector<int32_t> PlayedSlots() const
    {
        std::vector<int32_t> slots;
        for (const RecordingSoundBank::Play& play : m_Bank.m_Plays)
            slots.push_back(play.m_iSlot);
        return slots;
    }
};

TEST_F(MiniHackTest, SevenDistinctButtonGlyphsAndASequenceOfPermutationsFromTheBag)
{
    Hack().SetNumGlyphs(9);
    // Buttons: glyph draws (redrawn while taken) and a rotation each; then one draw per entry.
    ScriptedDraws().assign({3, 1, 3, 14, 5, 2, 0, 0, 1, 3, 2, 0, 4, 1, 10, 2,   //
                            2, 0, 4, 1, 5, 0, 0, 1, 6});
    Open(Hack());
    // Traced from the first 16 draws: button 0 takes glyph 3, rotation 1. Button 1 draws 3
    // (taken), then 14, which is 14 % 11 = 3 (taken again), then 5 with rotation 2. The other five
    // buttons use two draws each, ending with glyph 10, rotation 2.
    const uint32_t auiGlyphs[7] = {3, 5, 0, 1, 2, 4, 10};
    const uint32_t auiRotations[7] = {1, 2, 0, 3, 0, 1, 2};
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(Hack().m_aButtons[i].m_uiGlyph, auiGlyphs[i]) << i;
        EXPECT_EQ(Hack().m_aButtons[i].m_uiRotation, auiRotations[i]) << i;
        // Element names count from 01 while the button array counts from 0, so button 0 is
        // BTNGLYPH01.
        const std::string glyph = "MINIGAME_VORKAN_HACK\\BTNGLYPH0" + std::to_string(i + 1);
        EXPECT_EQ(TextureOf(glyph.c_str()), GetMiniHackIds().m_auiGlyphTextures[auiGlyphs[i]]);
        EXPECT_FLOAT_EQ(StateOf(glyph.c_str())->m_fRotation, float(auiRotations[i]) * 1.5707964f);
    }
    // Entries are button numbers. A drawn one is replaced in the bag by the last one left: 2
    // leaves {0,1,6,3,4,5}, 0 leaves {5,1,6,3,4}, and the next draw, 4, gives 4. Draw 5 with three
    // left is 5 % 3 = 2, giving 6. After seven entries the bag is refilled, and the last draw, 6 %
    // 6 = 0, gives 0.
    EXPECT_EQ(Hack().m_Sequence, (std::vector<uint32_t>{2, 0, 4, 1, 6, 5, 3, 1, 0}));
    EXPECT_EQ(m_Bank.Count(OV_HACK_SOUND_START), 1);
    EXPECT_EQ(m_Bank.Count(OV_HACK_SOUND_STREAM), 1);

    // With the library's draws: always seven glyphs, each group of seven a permutation.
    OvSetMiniGameRandSource(nullptr);
    // A fixed seed makes the forty games repeatable from run to run.
    srand(11);
    // 17 is two full bags and three entries of a third, so the cut-off last group is covered too.
    Hack().SetNumGlyphs(17);
    for (int iGame = 0; iGame < 40; ++iGame)
    {
        Hack().Start();
        std::set<uint32_t> glyphs;
        for (const Starwake_HackButton& rButton : Hack().m_aButtons)
        {
            glyphs.insert(rButton.m_uiGlyph);
            EXPECT_LT(rButton.m_uiGlyph, 11u);
            EXPECT_LT(rButton.m_uiRotation, 4u);
        }
        EXPECT_EQ(glyphs.size(), 7u);
        ASSERT_EQ(Hack().m_Sequence.size(), 17u);
        for (size_t uiFirst = 0; uiFirst < 14; uiFirst += 7)
            EXPECT_EQ(std::set<uint32_t>(Hack().m_Sequence.begin() + long(uiFirst),
                                         Hack().m_Sequence.begin() + long(uiFirst) + 7)
                          .size(),
                      7u);
        // The three left over come from one bag, so they must differ from one another even though
        // the group is incomplete.
        EXPECT_EQ(std::set<uint32_t>(Hack().m_Sequence.begin() + 14, Hack().m_Sequence.end()).size(), 3u);
    }
}

TEST_F(MiniHackTest, GlyphsLeaveAtNarrowingGapsAndTheLastArrivalWins)
{
    struct Case
    {
        int32_t m_iLength;
        std::vector<float> m_Leaves;
    };
    // The gaps are 6.5, 5 and 3.5 seconds, 1.5 less each time. Length 0 covers a win with nothing
    // sent, and length 7 a last glyph in the last lane.
    const Case cases[] = {{4, {0.0f, 6.5f, 11.5f, 15.0f}}, {0, {}}, {7, {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_iLength);
        Hack().SetNumGlyphs(c.m_iLength);
        // Half a second is exact in binary, so the summed times can be compared for equality with
        // the expected ones.
        m_fStep = 0.5f;
        Hack().m_bIntroCardShown = 1;   // no card: the first playing frame is the loop's first
        Open(Hack());
        // Nothing is selected here, so arrivals cost lives. The large stock keeps the game from
        // being lost before its last glyph lands.
        Hack().SetNumLives(100);
        std::vector<float> leaves, arrivals;
        float t = 0.0f;
        int32_t iSpawned = 0;
        std::vector<int32_t> active(7, 0);
        // The frame limit, 100 seconds of game time, ends the loop if no result comes. The success
        // check below then fails instead of the test hanging.
        for (int iFrame = 0; iFrame < 200 && Hack().m_iResult == OvMiniGameResult_Running; ++iFrame)
        {
            if (c.m_iLength == 7 && Hack().m_iSpawned == 7 && Hack().m_aLanes[6].m_bActive)
            {
                EXPECT_EQ(Hack().m_iResult, OvMiniGameResult_Running) << "until lane 6 empties";
            }
            Frame();
            if (Hack().m_iSpawned > iSpawned)
                leaves.push_back(t);
            iSpawned = Hack().m_iSpawned;
            for (int k = 0; k < 7; ++k)
            {
                // An arrival is seen as a lane going from active to empty. With at most seven
                // glyphs no lane is used twice, so one such change per lane is enough.
                if (active[k] && !Hack().m_aLanes[k].m_bActive)
                    arrivals.push_back(t);
                active[k] = int32_t(Hack().m_aLanes[k].m_bActive);
            }
            t += m_fStep;
            // Stopping after one frame makes the success check below prove that the win came in
            // that very frame.
            if (c.m_iLength == 0)
                break;
        }
        EXPECT_EQ(Hack().m_iResult, OvMiniGameResult_Success);
        if (c.m_iLength == 0)
        {
            EXPECT_EQ(iSpawned, 0) << "won on the first playing frame";
        }
        if (!c.m_Leaves.empty())
        {
            EXPECT_EQ(leaves, c.m_Leaves);
            ASSERT_EQ(arrivals.size(), leaves.size());
            // With the half-second step this is 8.5 s: the glyph reaches the target in one frame
            // and its lane is emptied in the next.
            for (size_t i = 0; i < leaves.size(); ++i)
                EXPECT_FLOAT_EQ(arrivals[i] - leaves[i], 8.0f + m_fStep) << "8 s a glyph, judged a frame after";
        }
        if (c.m_iLength == 7)
        {
            EXPECT_FALSE(Hack().m_aLanes[6].m_bActive);
            EXPECT_EQ(Hack().m_iLives, 100 - 7) << "every glyph arrived unmatched";
        }
        // The loop stops at the win, before the ending has played. The game is stopped and set to
        // idle by hand so that the next case opens a fresh one.
        m_pGames->StartMiniGame(nullptr, false);
        Hack().m_iState = OvMiniGameState_Idle;
        Frame();
        CloseCard();
        m_fStep = 1.0f / 60.0f;
    }
}

TEST_F(MiniHackTest, ArrivalsAreJudgedInLaneOrderAndUnmatchedOnesCostLives)
{
    Open(Hack());
    HoldSpawning();
    // A copy, so the expected glyph and rotation stay fixed whatever the game does to the button.
    const Starwake_HackButton button = Hack().m_aButtons[2];
    struct Case
    {
        int32_t m_iSelected;
        uint32_t m_uiRotationOffset;
        bool m_bMatch;
    };
    // The cases are no button selected, the right glyph a quarter turn off, and glyph and rotation
    // both right. The middle one shows that the glyph alone is not enough.
    const Case cases[] = {{-1, 0, false}, {2, 1, false}, {2, 0, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_iSelected * 10 + int(c.m_uiRotationOffset));
        Hack().m_iSelected = c.m_iSelected;
        Hack().SetNumLives(3);
        Arriving(0, button.m_uiGlyph, (button.m_uiRotation + c.m_uiRotationOffset) % 4);
        m_Bank.Clear();
        Frame();
        EXPECT_FALSE(Hack().m_aLanes[0].m_bActive);
        EXPECT_EQ(Hack().m_aLanes[0].m_fProgress, 0.0f);
        EXPECT_EQ(Hack().GetNumLives(), c.m_bMatch ? 3 : 2);
        EXPECT_EQ(PlayedSlots(), c.m_bMatch ? (std::vector<int32_t>{OV_HACK_SOUND_SIGNAL_UP, OV_HACK_SOUND_MATCH})
                                            : (std::vector<int32_t>{OV_HACK_SOUND_NO_MATCH}));
        CObjectEntry* pArea = Find("MINIGAME_VORKAN_HACK\\TARGETAREA");
        EXPECT_EQ(pArea->m_uiStartFrame, c.m_bMatch ? 0u : 20u) << "\"CORRECT_START\" or \"WRONG_START\"";
        EXPECT_EQ(Hack().m_iResult, OvMiniGameResult_Running);
    }

    // Two in one frame: lane order, and lives below 0 lose all the same.
    Hack().SetNumLives(1);
    // Lane 1 matches, lane 3 has the wrong rotation and lane 4 the wrong glyph. The lanes are
    // filled in the order 3, 1, 4, so the match sound coming first shows that judging goes by lane
    // number. Two misses take 1 life to -1, and the lose sound follows once, after both.
    Hack().m_iSelected = 2;
    Arriving(3, button.m_uiGlyph, (button.m_uiRotation + 1) % 4);
    Arriving(1, button.m_uiGlyph, button.m_uiRotation);
    Arriving(4, (button.m_uiGlyph + 1) % 11, button.m_uiRotation);
    m_Bank.Clear();
    Frame();
    EXPECT_EQ(Hack().GetNumLives(), -1);
    EXPECT_EQ(PlayedSlots(), (std::vector<int32_t>{OV_HACK_SOUND_SIGNAL_UP, OV_HACK_SOUND_MATCH, OV_HACK_SOUND_NO_MATCH,
                                                   OV_HACK_SOUND_NO_MATCH, OV_HACK_SOUND_LOSE}));
    EXPECT_EQ(Hack().m_iResult, OvMiniGameResult_Fail);
    EXPECT_EQ(Hack().m_iState, OvMiniGameState_Finishing);
}

TEST_F(MiniHackTest, PressingAButtonSelectsItAndPressingItAgainTurnsItAndTheTargetCopy)
{
    Open(Hack());
    HoldSpawning();
    g_bPointerMode = 1;
    // Starting at 2 makes the three turns below pass through 3 and wrap to 0.
    Hack().m_aButtons[5].m_uiRotation = 2;
    const uint32_t uiGlyph = Hack().m_aButtons[5].m_uiGlyph;
    MoveToLayout(615.94f, 485.0f);
    Frame();
    EXPECT_EQ(Hack().m_iSelection, 5) << "hovered";
    EXPECT_EQ(Hack().m_iSelected, -1);
    m_Bank.Clear();
    // The second frame, with the button up, lets the next call count as a new press instead of a
    // held one.
    const auto press = [&] {
        Click(true);
        Frame();
        Click(false);
        Frame();
    };
    press();
    EXPECT_EQ(Hack().m_iSelected, 5);
    EXPECT_EQ(PlayedSlots(), (std::vector<int32_t>{OV_HACK_SOUND_SELECT}));
    EXPECT_TRUE(Find("MINIGAME_VORKAN_HACK\\TARGETGLYPH")->m_bVisible);
    EXPECT_EQ(TextureOf("MINIGAME_VORKAN_HACK\\TARGETGLYPH"), GetMiniHackIds().m_auiGlyphTextures[uiGlyph]);
    EXPECT_FLOAT_EQ(StateOf("MINIGAME_VORKAN_HACK\\TARGETGLYPH")->m_fRotation, 2.0f * 1.5707964f)
        << "at the button's own rotation";
    EXPECT_EQ(Find("MINIGAME_VORKAN_HACK\\PRESSGLOW_BTN06")->m_uiStartFrame, 0u) << "the press glow played";
    for (uint32_t uiExpected : {3u, 0u, 1u})
    {
        press();
        EXPECT_EQ(Hack().m_aButtons[5].m_uiRotation, uiExpected);
        EXPECT_FLOAT_EQ(StateOf("MINIGAME_VORKAN_HACK\\TARGETGLYPH")->m_fRotation, float(uiExpected) * 1.5707964f);
        EXPECT_FLOAT_EQ(StateOf("MINIGAME_VORKAN_HACK\\BTNGLYPH06")->m_fRotation, float(uiExpected) * 1.5707964f);
    }
    EXPECT_EQ(m_Bank.Count(OV_HACK_SOUND_ROTATE), 3);
    EXPECT_TRUE(std::all_of(m_Bank.m_Plays.begin(), m_Bank.m_Plays.end(),
                            [](const RecordingSoundBank::Play& p) { return p.m_bOverlap == 1; }))
        << "presses overlap";
    MoveToLayout(100.0f, 100.0f);
    Frame();
    EXPECT_EQ(Hack().m_iSelection, -1) << "nothing under the pointer";
}

TEST_F(MiniHackTest, PadDirectionsMoveTheHighlightBetweenTheRowsAndAcceptPressesIt)
{
    Hack().SetNumLives(5);
    Open(Hack());
    EXPECT_EQ(Hack().GetNumLives(), 1) << "set before opening: replaced at the start";
    Hack().SetNumLives(5);
    HoldSpawning();
    g_bPointerMode = 0;
    struct Case
    {
        int32_t m_iFrom;
        uint32_t m_uiDirection;   // 1 up, 2 down, 4 left, 8 right
        int32_t m_iTo;
    };
    // Buttons 0 to 2 form the upper row and 3 to 6 the lower. Down from 2 gives 6 and up from 4
    // gives 0, a step of four. The last four cases push against an edge and stay put.
    const Case cases[] = {{-1, 2, 3}, {-1, 8, 0}, {3, 8, 4}, {4, 4, 3}, {4, 1, 0}, {2, 2, 6},
                          {0, 1, 0},  {6, 8, 6},  {0, 4, 0}, {6, 2, 6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_iFrom * 100 + int(c.m_uiDirection));
        Hack().OnSelect(c.m_iFrom);
        // Both fields get the same value, so the pad's move is the only highlight change in the
        // frame.
        Hack().m_iSelection = Hack().m_iPreviousSelection = c.m_iFrom;
        Hack().m_fCountdown = 0.0f;
        m_pPad->m_uiHeld = c.m_uiDirection;
        Frame();
        m_pPad->m_uiHeld = 0;
        EXPECT_EQ(Hack().m_iSelection, c.m_iTo);
        EXPECT_EQ(Hack().m_fCountdown > 0.0f, c.m_iTo != c.m_iFrom) << "a move waits a quarter second";
    }
    // The timer holds the next move.
    Hack().m_iSelection = Hack().m_iPreviousSelection = 1;
    // One frame of 1/60 s leaves most of the quarter second, so holding right does not move the
    // highlight from 1 to 2.
    Hack().m_fCountdown = 0.25f;
    m_pPad->m_uiHeld = 8;
    Frame();
    m_pPad->m_uiHeld = 0;
    EXPECT_EQ(Hack().m_iSelection, 1);

    // Accept with no highlight presses button 0.
    Hack().m_iSelection = Hack().m_iPreviousSelection = -1;
    m_pPad->m_uiPressed = 32;
    Frame();
    m_pPad->m_uiPressed = 0;
    EXPECT_EQ(Hack().m_iSelection, 0);
    EXPECT_EQ(Hack().m_iSelected, 0);
    EXPECT_EQ(Hack().GetNumLives(), 5) << "set after opening: kept";
    // The element's position is stored as a fraction of the 1280-wide layout, so it is scaled back
    // before comparing.
    EXPECT_EQ(StateOf("MINIGAME_VORKAN_HACK\\BTNHILITE_POS")->m_fX * 1280.0f, 417.76f - 36.0f);
}

TEST_F(MiniHackTest, AfterAWinThePipsFillToAHundredAndAfterALossTheyDrainAndANewGameStartsUnderTheFailCard)
{
    Hack().SetNumGlyphs(0);
    Hack().m_bIntroCardShown = 1;   // no card: the game is won on its first playing frame
    Open(Hack());
    std::vector<float> figures;
    // Notes the progress figure whenever it differs from the last one noted, so frames that repeat
    // a figure add nothing.
    ASSERT_TRUE(FramesUntil([&] {
        if (figures.empty() || figures.back() != Hack().m_fProgress)
            figures.push_back(Hack().m_fProgress);
        return Overlay().IsPopupOpen();
    })) << "the success card";
    EXPECT_EQ(figures, (std::vector<float>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    EXPECT_EQ(Hack().m_iPipLabel, 19);
    EXPECT_EQ(m_Bank.Count(OV_HACK_SOUND_SUCCESS), 1);
    CloseCard();
    EXPECT_FALSE(m_pGames->IsRunning()) << "a won game stops";
    EXPECT_EQ(Hack().m_iState, OvMiniGameState_Idle);

    // A loss with some progress: the pips drain in tens, then the fail card
    // opens over a new game (no script ends this one).
    Hack().SetNumGlyphs(4);
    m_fStep = 0.25f;
    Open(Hack());
    // The game starts with one life and no button is selected, so the first glyph to arrive loses
    // it.
    ASSERT_TRUE(FramesUntil([&] { return Hack().m_iResult == OvMiniGameResult_Fail; }));
    const float fAtLoss = Hack().m_fProgress;
    // More than 10 is needed for the drain to show at least three figures, which the size check
    // below relies on.
    EXPECT_GT(fAtLoss, 10.0f);
    figures.clear();
    // The lost attempt's figures: the new attempt starts in the card's frame.
    ASSERT_TRUE(FramesUntil([&] {
        if (Hack().m_iResult == OvMiniGameResult_Fail && (figures.empty() || figures.back() != Hack().m_fProgress))
            figures.push_back(Hack().m_fProgress);
        return Overlay().IsPopupOpen();
    })) << "the fail card";
    ASSERT_GE(figures.size(), 3u);
    for (size_t i = 1; i < figures.size(); ++i)
        EXPECT_FLOAT_EQ(figures[i - 1] - figures[i], 10.0f);
    // The last step may pass zero: a loss at 25 would give 25, 15, 5, -5.
    EXPECT_LE(figures.back(), 0.0f);
    EXPECT_EQ(m_Bank.Count(OV_HACK_SOUND_LOSE), 1);
    EXPECT_EQ(Hack().m_iResult, OvMiniGameResult_Running) << "the new attempt";
    EXPECT_EQ(Hack().m_iState, OvMiniGameState_Starting);
    EXPECT_EQ(Hack().m_bLoaded, 1);
    CloseCard();
    ASSERT_TRUE(FramesUntil([&] { return Hack().m_iState == OvMiniGameState_Playing; })) << "the new game plays";
    EXPECT_TRUE(m_pGames->IsRunning());
    EXPECT_FALSE(Overlay().IsPopupOpen());
}

TEST_F(MiniHackTest, ALengthChangedDuringTheGameSendsOnlyTheEntriesBuiltAtTheStart)
{
    Hack().SetNumGlyphs(2);
    m_fStep = 0.5f;
    Open(Hack());
    // Enough lives for both glyphs to arrive unmatched, so the game ends by finishing its sequence
    // and not by a loss.
    Hack().SetNumLives(10);
    Frame();
    Hack().SetNumGlyphs(12);
    ASSERT_TRUE(FramesUntil([&] { return Hack().m_iResult != OvMiniGameResult_Running; }));
    EXPECT_EQ(Hack().m_iResult, OvMiniGameResult_Success);
    // Two entries were built at the start, so two are sent. Reading the new length of 12 during
    // play would run past the end of the sequence.
    EXPECT_EQ(Hack().m_iSpawned, 2);
    EXPECT_EQ(Hack().GetNumGlyphs(), 12) << "kept for the next game";
}
