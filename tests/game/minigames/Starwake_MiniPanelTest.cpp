// The keypad game over its written package and the real mini-game manager:
// the flashed sequence and its tones, the player's repeat, the wins and the
// loss with their sounds and texts, keys entered during the demonstration,
// the code line, pad moves and a sequence of no keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "OvMiniPanelLitKey.h"
#include "OvMiniPanelLightsTestFixture.h"
#include "script/LuaBoundObject.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvLuaTestHelpers.h"
#include "script/OvSgLuaScriptNode.h"
#include "script/lang/lua.h"

namespace
{
using Mode = Starwake_MiniPanel::Mode;

// Shared helpers for the keypad tests. One watches a demonstration through its sounds, one presses
// keys, one runs a finished game out. Each works on the single panel the base fixture hands out
// through Panel().
class MiniPanelTest : public MiniPanelLightsTest
{
protected:
    // Frames until the sequence has been flashed; the keys whose tone sounded,
    // each checked to flash alone: the previous flash has ended.
    std::vector<int32_t> WatchDemonstration()
    {
        std::vector<int32_t> flashed;
        // The 600-frame bound turns a demonstration that never ends into a failure of the mode
        // check below instead of a hang.
        for (int i = 0; i < 600 && Panel().m_iMode != Mode::MODE_WAITING; ++i)
        {
            Frame();
            // A sound counts as a key here whatever it is, so callers first drop what the start or
            // the previous round played; a leftover access sound would otherwise be read as a key
            // number.
            for (int32_t iSlot : TakeSounds())
            {
                // Key tones lie in consecutive slots from the tone base, so the slot gives the
                // key. With key 0 at slot 67, slot 71 is key 4.
                const int32_t k = iSlot - OV_MINI_PANEL_SOUND_TONE;
                flashed.push_back(k);
                // In the frame a tone sounds, the flashing key's animation must still be running
                // and the other eight must be finished. The inequality with k states both in one
                // check.
                for (int32_t j = 0; j < OV_MINI_PANEL_KEYS; ++j)
                    EXPECT_EQ(SceneManager::Get().IsObjectAnimationDone(StarwakePanelIds::BTN[j]), j != k)
                        << "key " << j << " while key " << k << " flashes";
            }
        }
        EXPECT_EQ(Panel().m_iMode, Mode::MODE_WAITING);
        return flashed;
    }
    // Presses go straight to OnActivate with no frame between them, so what the caller checks next
    // is the work of the presses alone, before the game has updated.
    void Enter(const std::vector<int32_t>& keys)
    {
        for (int32_t k : keys)
            Panel().OnActivate(k);
    }
    // Starts with two entries so that the later reads of index 0 and 1 stay in bounds even when
    // the result state was never seen.
    std::vector<std::string> m_SeenTexts = {"", ""};
    // Frames until the game is back at rest and the manager has let it go.
    void UntilOver()
    {
        // A failed ASSERT in a helper leaves only the helper; the calling test goes on with its
        // next line.
        ASSERT_TRUE(FramesUntil([&] { return !m_pGames->IsRunning(); }));
    }
};
}  // namespace

TEST_F(MiniPanelTest, TheDefaultGameFlashesFiveKeysOneAfterAnotherAndARepeatWinsWithOpen)
{
    // These defaults are what the other tests rely on when they set no length or count of their
    // own, for example when they script five draws for one game.
    EXPECT_EQ(Panel().m_iSequenceLength, 5);
    EXPECT_EQ(Panel().m_iNumSequences, 1);
    EXPECT_EQ(Panel().m_iKeyCount, 9);
    m_pGames->SetCallback(MakeScript("won", "global function Won() PropRecord('won') end\n"), "Won");
    // Draws are taken modulo the nine keys; the same key may follow itself.
    ScriptedDraws() = {4, 4, 9 + 7, 0, 8};
    StartAndPlay(Panel());
    EXPECT_EQ(TextOf("MINIGAME_POSPANEL\\STRING"), "LOCKED");
    TakeSounds();
    // The third draw, 16, comes out as key 7 because 16 modulo 9 is 7; the double 4 shows that a
    // repeated key is flashed and sounded twice.
    EXPECT_EQ(WatchDemonstration(), (std::vector<int32_t>{4, 4, 7, 0, 8}));
    EXPECT_EQ(Panel().m_Sequence, (std::vector<int32_t>{4, 4, 7, 0, 8}));

    Enter({4, 4, 7, 0, 8});
    EXPECT_EQ(TakeSounds(), (std::vector<int32_t>{71, 71, 74, 67, 75})) << "each press sounds its key";
    // The line shows key numbers counted from one, so keys 4, 4, 7, 0, 8 read as 55819.
    EXPECT_EQ(TextOf("MINIGAME_POSPANEL\\STRING"), "55819");
    // The last press only completes the entry. It takes a frame for the game to compare the count
    // and declare the win, and the success callback has already run by the end of that frame.
    Frame();
    EXPECT_EQ(Panel().m_iResult, OvMiniGameResult_Success);
    EXPECT_EQ(g_PropRecords, (std::vector<std::string>{"won"}));
    ASSERT_TRUE(FramesUntil([&] { return Panel().m_iState == OvMiniGameState_Result; }));
    const std::vector<int32_t> heard = TakeSounds();
    // Counted rather than compared as a whole list, since the key tones are already drained but
    // the order and company of the closing sounds is not what this test fixes.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), OV_MINI_PANEL_SOUND_ACCESS), 1);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), OV_MINI_PANEL_SOUND_UNLOCK), 1);
    EXPECT_EQ(TextOf("MINIGAME_POSPANEL\\STRING"), "OPEN");
    EXPECT_EQ(TextOf("MINIGAME_POSPANEL\\STRING_ADD"), "OPEN");
    UntilOver();
    EXPECT_EQ(Panel().m_iState, OvMiniGameState_Idle);
    EXPECT_EQ(g_PropRecords.size(), 1u) << "the callback runs once";
}

TEST_F(MiniPanelTest, ThreeSequencesEachPlayAccessAndTheThirdWins)
{
    Panel().SetNumSequences(3);
    Panel().SetSequenceLength(2);
    // Three sequences of two keys use the six draws in order: 1 and 2, then 3 and 4, then 5 and 6.
    // The round check below computes the same pairs from iRound.
    ScriptedDraws() = {1, 2, 3, 4, 5, 6};
    StartAndPlay(Panel());
    for (int iRound = 0; iRound < 3; ++iRound)
    {
        SCOPED_TRACE(iRound);
        EXPECT_EQ(Panel().m_iSequencesLeft, 3 - iRound);
        const std::vector<int32_t> keys = WatchDemonstration();
        // An ASSERT, because the keys watched are also the keys entered; with a wrong list the
        // rest of the round would say nothing.
        ASSERT_EQ(keys, (std::vector<int32_t>{1 + 2 * iRound, 2 + 2 * iRound}));
        Enter(keys);
        // Drops the two key tones so that the list after the next frame holds the access sound
        // alone.
        TakeSounds();
        Frame();
        EXPECT_EQ(TakeSounds(), (std::vector<int32_t>{OV_MINI_PANEL_SOUND_ACCESS}));
        // The result stays running after rounds 0 and 1 and turns to success only after round 2,
        // when no sequence is left.
        EXPECT_EQ(Panel().m_iResult, iRound < 2 ? OvMiniGameResult_Running : OvMiniGameResult_Success);
    }
    ASSERT_TRUE(FramesUntil([&] { return Panel().m_iState == OvMiniGameState_Result; }));
    // The unlock sound belongs to the end of the whole game. None was heard in the rounds, where
    // each list held access and nothing else.
    EXPECT_EQ(TakeSounds(), (std::vector<int32_t>{OV_MINI_PANEL_SOUND_UNLOCK}));
}

TEST_F(MiniPanelTest, AWrongKeyFailsAtOnceShowsLockedAndTheGameEndsWithoutARetry)
{
    m_pGames->SetFailCallback(MakeScript("lost", "global function Lost() PropRecord('lost') end\n"), "Lost");
    ScriptedDraws() = {2, 3, 4, 5, 6};
    StartAndPlay(Panel());
    WatchDemonstration();
    // Two right keys leave the game running, so the failure that follows is due to the third press
    // alone: the sequence wants 4 there and gets 0.
    Enter({2, 3});
    EXPECT_EQ(Panel().m_iResult, OvMiniGameResult_Running);
    Panel().OnActivate(0);
    // No frame runs between the press and this check. A wrong key is judged inside OnActivate,
    // unlike a complete sequence, which waits for the next frame.
    EXPECT_EQ(Panel().m_iResult, OvMiniGameResult_Fail) << "at once";
    EXPECT_EQ(Panel().m_iState, OvMiniGameState_Finishing);
    // The tones of the three presses would otherwise stand in front of the denied sound.
    TakeSounds();
    ASSERT_TRUE(FramesUntil([&] { return Panel().m_iState == OvMiniGameState_Result; }));
    EXPECT_EQ(TakeSounds(), (std::vector<int32_t>{OV_MINI_PANEL_SOUND_DENIED}));
    EXPECT_EQ(TextOf("MINIGAME_POSPANEL\\STRING"), "LOCKED");
    EXPECT_EQ(TextOf("MINIGAME_POSPANEL\\STRING_ADD"), "LOCKED");
    UntilOver();
    // Thirty more frames give a restart time to show itself before the idle state is checked.
    Frame(30);
    EXPECT_EQ(Panel().m_iState, OvMiniGameState_Idle) << "a lost game is not retried";
    EXPECT_EQ(g_PropRecords, (std::vector<std::string>{"lost"}));
}

TEST_F(MiniPanelTest, KeysEnteredDuringTheDemonstrationCountAndAnEarlySequenceIsAcceptedTheNextFrame)
{
    Panel().SetSequenceLength(3);
    ScriptedDraws() = {6, 1, 8};
    StartAndPlay(Panel());
    // Stops with one key of three shown, so the entry below runs ahead of the demonstration by two
    // keys.
    ASSERT_TRUE(FramesUntil([&] { return Panel().m_iShown == 1; }));
    Enter({6, 1, 8});
    EXPECT_EQ(Panel().m_iEntered, 3);
    // Once the whole sequence is in, further presses are ignored, right or wrong.
    Panel().OnActivate(0);
    // Key 6 is part of the sequence and key 0 is not. Neither changes the count, the result or the
    // code line, which stays 729 for keys 6, 1 and 8.
    Panel().OnActivate(6);
    EXPECT_EQ(Panel().m_iResult, OvMiniGameResult_Running);
    EXPECT_EQ(Panel().m_iEntered, 3);
    EXPECT_EQ(TextOf("MINIGAME_POSPANEL\\STRING"), "729");
    ASSERT_TRUE(FramesUntil([&] { return Panel().m_iMode == Mode::MODE_WAITING; }));
    // Reaching the waiting mode does not yet accept the early entry; the check for a complete
    // sequence comes with the frame after it.
    EXPECT_EQ(Panel().m_iResult, OvMiniGameResult_Running);
    Frame();
    EXPECT_EQ(Panel().m_iResult, OvMiniGameResult_Success) << "accepted the frame after the demonstration";
}

TEST_F(MiniPanelTest, TheCodeLineShowsOnlyTheCurrentSequencesDigitsAndStopsAt1023)
{
    Panel().SetNumSequences(2);
    Panel().SetSequenceLength(2);
    // Keys 0 and 1 form the first sequence, 2 and 3 the second. Digits 1 and 2 must therefore be
    // gone before 3 appears.
    ScriptedDraws() = {0, 1, 2, 3};
    StartAndPlay(Panel());
    WatchDemonstration();
    Enter({0, 1});
    EXPECT_EQ(TextOf("MINIGAME_POSPANEL\\STRING"), "12");
    Frame();
    EXPECT_EQ(TextOf("MINIGAME_POSPANEL\\STRING"), "") << "emptied for the next sequence";
    // Takes away the access sound of the first sequence, which the watching helper would turn into
    // a key number.
    TakeSounds();
    WatchDemonstration();
    Panel().OnActivate(2);
    EXPECT_EQ(TextOf("MINIGAME_POSPANEL\\STRING"), "3");
    EXPECT_EQ(TextOf("MINIGAME_POSPANEL\\STRING_ADD"), "3");

    // Without a sequence presses compare with nothing; the line keeps its last 1023 digits' room.
    Panel().m_Sequence.clear();
    // Each press of key 4 adds a 5 to the line, which already holds the 3. 1100 presses overrun
    // the limit by a wide margin, and the length must stop at 1023 without the result changing.
    for (int i = 0; i < 1100; ++i)
        Panel().OnActivate(4);
    EXPECT_EQ(std::strlen(Panel().m_CodeLine.GetText()), 1023u);
    EXPECT_EQ(Panel().m_iResult, OvMiniGameResult_Running);
}

TEST_F(MiniPanelTest, PadDirectionsMoveTheHighlightRowByRowAndTheFirstDownWaitsForNothing)
{
    StartAndPlay(Panel());
    // With pointer mode off the pad drives the highlight, which is the path under test.
    g_bPointerMode = 0;
    // One pad reading: the key highlighted before, the directions held, the key expected after and
    // the repeat timer the move leaves behind.
    struct Case
    {
        int32_t m_iFrom;
        uint32_t m_uiHeld;   // 1 up, 2 down, 4 left, 8 right
        int32_t m_iTo;
        float m_fTimer;
    };
    // The keys form rows of three, 0 to 2, 3 to 5 and 6 to 8, with -1 for no highlight. Down adds
    // three, so 4 goes to 7; right steps by one across the row end, so 2 goes to 3. Moves past an
    // edge, such as right from 8, change nothing and leave the timer at zero. With no highlight,
    // down and right both pick key 0, but only right starts the timer.
    const Case cases[] = {
        {-1, 2, 0, 0.0f},  {-1, 8, 0, 0.25f}, {2, 8, 3, 0.25f}, {5, 8, 6, 0.25f}, {8, 8, 8, 0.0f},
        {4, 2, 7, 0.25f},  {6, 2, 6, 0.0f},   {4, 1, 1, 0.25f}, {1, 1, 1, 0.0f},  {3, 4, 2, 0.25f},
        {0, 4, 0, 0.0f},   {-1, 1, -1, 0.0f}, {0, 2 | 1, 3, 0.25f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.m_iFrom) + " held " + std::to_string(c.m_uiHeld));
        // Every case sets mode, sequence, highlight and timer afresh and calls HandleInput
        // directly. No frame runs, so the timer is read exactly as the move set it.
        Panel().m_iMode = Mode::MODE_WAITING;
        Panel().m_Sequence = {0};
        Panel().m_iSelection = c.m_iFrom;
        Panel().m_fCountdown = 0.0f;
        m_pPad->m_uiHeld = c.m_uiHeld;
        Panel().HandleInput();
        EXPECT_EQ(Panel().m_iSelection, c.m_iTo);
        EXPECT_FLOAT_EQ(Panel().m_fCountdown, c.m_fTimer);
    }
    // A running timer holds the highlight.
    Panel().m_iSelection = -1;
    // The same down press from no highlight picked key 0 in the first case; here 0.1 seconds are
    // left on the timer and it must be ignored.
    Panel().m_fCountdown = 0.1f;
    m_pPad->m_uiHeld = 2;
    Panel().HandleInput();
    EXPECT_EQ(Panel().m_iSelection, -1);
    m_pPad->m_uiHeld = 0;
}

TEST_F(MiniPanelTest, ASequenceOfNoKeysIsGeneratedAgainEveryFrameAndKeysDecideNothing)
{
    // A negative length must behave like zero: no draw is kept and nothing is ever shown.
    for (int32_t iLength : {0, -2})
    {
        SCOPED_TRACE(iLength);
        Panel().SetSequenceLength(iLength);
        StartAndPlay(Panel());
        TakeSounds();
        for (int i = 0; i < 20; ++i)
        {
            Frame();
            EXPECT_TRUE(Panel().m_Sequence.empty());
            EXPECT_EQ(Panel().m_iShown, 0);
        }
        // With an empty sequence there is no key to compare, so this press can neither fail nor
        // complete anything.
        Panel().OnActivate(3);
        Frame(5);
        EXPECT_EQ(Panel().m_iResult, OvMiniGameResult_Running);
        EXPECT_EQ(Panel().m_iState, OvMiniGameState_Playing);
        const std::vector<int32_t> heard = TakeSounds();
        // An empty sequence has as many keys entered as it has keys, so this guards against taking
        // that for a finished one.
        EXPECT_EQ(std::count(heard.begin(), heard.end(), OV_MINI_PANEL_SOUND_ACCESS), 0);
        // The game cannot end by itself here, so it is aborted and let out fully before the next
        // length starts it again.
        Panel().Abort();
        ASSERT_TRUE(FramesUntil([&] { return !m_pGames->IsRunning(); }));
    }
}

// A plain TEST, since it only compares constants with computed hashes and needs no game or scene.
TEST(MiniPanelIdsTest, EveryIdIsTheHashOfItsName)
{
        std::vector<std::pair<std::string, uint32_t>> table = {
        {"MINIGAME_POSPANEL", StarwakePanelIds::SCENE},
        {"MINIGAME_POSPANEL\\STRING_ANIM", StarwakePanelIds::STRING_ANIM},
        {"MINIGAME_POSPANEL\\STRING", StarwakePanelIds::STRING},
        {"MINIGAME_POSPANEL\\STRING_ADD", StarwakePanelIds::STRING_ADD},
        {"OPEN", StarwakePanelIds::OPEN},
        {"LOCKED", StarwakePanelIds::LOCKED},
        {"FLASH_START", StarwakePanelIds::FLASH_START},
        {"FLASH_END", StarwakePanelIds::FLASH_END},
        {"FLASH_PAUSE", StarwakePanelIds::FLASH_PAUSE},
        {"PRESS_START", StarwakePanelIds::PRESS_START},
        {"PRESS_END", StarwakePanelIds::PRESS_END},
        {"PAD_PRESS_START", StarwakePanelIds::PAD_PRESS_START},
        {"PAD_PRESS_END", StarwakePanelIds::PAD_PRESS_END},
        {"LOOP_START", StarwakePanelIds::LOOP_START},
        {"LOOP_END", StarwakePanelIds::LOOP_END},
        {"ANIMOUT_START", StarwakePanelIds::ANIMOUT_START},
        {"ANIMOUT_END", StarwakePanelIds::ANIMOUT_END},
    };
    // Object names count from 01 while the id array counts from 0, so BTN[0] must be the hash of
    // the name ending in BTN01 and BTN[8] of BTN09.
    for (int k = 0; k < 9; ++k)
    {
        char acName[64];
        std::snprintf(acName, sizeof(acName), "MINIGAME_POSPANEL\\BTN%02d", k + 1);
        table.emplace_back(acName, StarwakePanelIds::BTN[k]);
    }
    for (const auto& [name, uiId] : table)
        EXPECT_EQ(uiId, StringIdHash(name.c_str())) << name;
}

TEST_F(MiniPanelTest, AScriptOpensAThreeKeyPanelAndPointerClicksOnTheFlashedKeysOpenIt)
{
    UseSdlPointer(1280, 720);
    OvSgLuaScriptNode* pScript = MakeScript("panel_door", "global function Won() PropRecord('won') end\n");
    lua_State* pState = m_pLua->GetState();
    LuaPushNode(pState, m_pGames.get());
    lua_setglobal(pState, "g_OvAdventureGame_MiniGameManager");
    LuaPushNode(pState, pScript);
    lua_setglobal(pState, "script");
    // The globals go before the nodes do, however the test ends.
    struct Globals
    {
        // The destructor also runs when an ASSERT returns early, and local objects go before the
        // fixture's TearDown. Setting both globals to nil drops the last script references, and
        // the collection then frees the bound values while the nodes and the Lua state still
        // exist.
        OvLuaScriptManager* m_pLua;
        ~Globals()
        {
            for (const char* pcGlobal : {"g_OvAdventureGame_MiniGameManager", "script"})
            {
                lua_pushnil(m_pLua->GetState());
                lua_setglobal(m_pLua->GetState(), pcGlobal);
            }
            m_pLua->CollectGarbage();
        }
    } globals{m_pLua};
    ScriptedDraws() = {8, 0, 4};
    EXPECT_EQ(OvTestRunLua(pState, "local m = g_OvAdventureGame_MiniGameManager\n"
                                   "local panel = m:GetPanelMiniGame()\n"
                                   "panel:SetSequenceLength(3)\n"
                                   "m:SetCallback(script, 'Won')\n"
                                   "m:StartMiniGame(panel)\n"),
              "");
    EXPECT_EQ(Panel().m_iSequenceLength, 3);
    // The game the script got from the manager must be the very panel the native helpers look at,
    // or the checks below would watch another object.
    ASSERT_EQ(m_pGames->GetCurrentGame(), &Panel());

    // The keys as the player hears them: the tone slots of the flashes.
    ASSERT_TRUE(FramesUntil([&] { return Panel().m_iState == OvMiniGameState_Playing; }));
    TakeSounds();
    std::vector<int32_t> heard;
    for (int i = 0; i < 600 && Panel().m_iMode != Mode::MODE_WAITING; ++i)
    {
        Frame();
        for (int32_t iSlot : TakeSounds())
            heard.push_back(iSlot - OV_MINI_PANEL_SOUND_TONE);
    }
    ASSERT_EQ(heard.size(), 3u);
    g_bPointerMode = 1;
    for (int32_t k : heard)
    {
        // An ASSERT on both bounds, because k is about to index KEY_PLACES and a sound other than
        // a key tone would give a number outside it.
        ASSERT_GE(k, 0);
        ASSERT_LT(k, OV_MINI_PANEL_KEYS);
        SdlMoveToLayout(StarwakePanelIds::KEY_PLACES[k].m_fX, StarwakePanelIds::KEY_PLACES[k].m_fY);
        // Moving, pressing and releasing each get a frame of their own, so the game sees the
        // pointer on the key before the button goes down and sees it up again before the next key.
        Frame();
        SdlPressLeft(true);
        Frame();
        SdlPressLeft(false);
        Frame();
    }
    EXPECT_EQ(Panel().m_iEntered, 3);
    // What the two texts show last, before the game lets its layout go.
    ASSERT_TRUE(FramesUntil([&] {
        // The texts are stored again in each frame of the result state, so the last store wins and
        // survives the layout, which is gone once the manager stops running.
        if (Panel().m_iState == OvMiniGameState_Result)
            m_SeenTexts = {TextOf("MINIGAME_POSPANEL\\STRING"), TextOf("MINIGAME_POSPANEL\\STRING_ADD")};
        return !m_pGames->IsRunning();
    }));
    EXPECT_EQ(Panel().m_iResult, OvMiniGameResult_Success);
    EXPECT_EQ(g_PropRecords, (std::vector<std::string>{"won"}));
    EXPECT_EQ(m_SeenTexts[0], "OPEN");
    EXPECT_EQ(m_SeenTexts[1], "OPEN");
}

// At four frames a second (the screens' clock and the UI's alike) every key of
// the demonstration is seen lit in at least two frames, and a dark frame parts
// each flash from the next, also where a key follows itself.
TEST_F(MiniPanelTest, AtFourFramesASecondEachFlashIsSeenLitInTwoFramesWithADarkFrameBetween)
{
    ScriptedDraws() = {4, 4, 7};
    Panel().SetSequenceLength(3);
    StartAndPlay(Panel());
    // Slowed only after the start, so the opening runs at the usual rate. Both clocks must change
    // together or the flashes and the game's timing would drift apart.
    m_fUiFrameSeconds = 0.25f;
    OvClockManager::Get()->m_fRawFrameTime = 0.25f;
    // The key lit in each frame drawn, runs of one key counted as one flash.
    std::vector<std::pair<int32_t, int>> flashes;
    for (int i = 0; i < 80 && Panel().m_iMode != Mode::MODE_WAITING; ++i)
    {
        Frame();
        const int32_t iLit = OvMiniPanelLitKey();
        // A dark frame adds an entry of its own, which breaks the run. Key 4 lit twice, dark, then
        // lit twice again gives two flashes of two frames; without the dark frame it would be one
        // flash of four.
        if (iLit < 0)
            flashes.push_back({-1, 0});
        else if (!flashes.empty() && flashes.back().first == iLit)
            ++flashes.back().second;
        else
            flashes.push_back({iLit, 1});
    }
    ASSERT_EQ(Panel().m_iMode, Mode::MODE_WAITING);
    std::vector<int32_t> seen;
    for (const auto& [iKey, iFrames] : flashes)
        if (iKey >= 0)
        {
            seen.push_back(iKey);
            EXPECT_GE(iFrames, 2) << "key " << iKey << " lit in one frame only";
        }
    // If the two flashes of key 4 ran together, the list would read 4, 7.
    EXPECT_EQ(seen, (std::vector<int32_t>{4, 4, 7})) << "each flash seen, the repeated key twice";
}

// A keypad lost and left shows its intro card again when the player comes
// back, and flashes nothing until the card is closed.
TEST_F(MiniPanelTest, AKeypadOpenedAgainAfterALossShowsItsIntroAndWaitsForIt)
{
    m_pGames->SetMiniGameID("PANEL");
    m_Neighbours.m_MiniGame = "PANEL";
    // Ten draws serve two visits of the default five keys: 2 to 6 first, then 7, 8, 0, 1, 2.
    ScriptedDraws() = {2, 3, 4, 5, 6, 7, 8, 0, 1, 2};
    // Counts only key tones among the sounds since the last call and discards the rest, so music
    // or interface sounds cannot pass for a flash.
    const auto tones = [&] {
        const std::vector<int32_t> heard = TakeSounds();
        return std::count_if(heard.begin(), heard.end(), [](int32_t iSlot) {
            return iSlot >= OV_MINI_PANEL_SOUND_TONE && iSlot < OV_MINI_PANEL_SOUND_TONE + OV_MINI_PANEL_KEYS;
        });
    };
    for (int iVisit = 0; iVisit < 2; ++iVisit)
    {
        SCOPED_TRACE(iVisit);
        // Started through the manager itself, because the test needs the moment when the intro
        // card is still open.
        m_pGames->StartMiniGame(&Panel(), false);
        EXPECT_TRUE(Overlay().IsPopupOpen()) << "no intro card";
        TakeSounds();
        Frame(90);
        EXPECT_EQ(tones(), 0) << "flashed under the card";
        EXPECT_EQ(Panel().m_iShown, 0);
        Overlay().ClosePopup(true);
        ASSERT_TRUE(FramesUntil([&] { return tones() > 0; })) << "never flashes after the card";
        // The next key, wrapping from 8 to 0, always differs from the first key of the sequence,
        // so one press is enough to lose.
        Panel().OnActivate((Panel().m_Sequence[0] + 1) % OV_MINI_PANEL_KEYS);
        ASSERT_EQ(Panel().m_iResult, OvMiniGameResult_Fail);
        // The popup is closed on each poll, so a card that comes up while the game ends cannot
        // keep it from ending.
        ASSERT_TRUE(FramesUntil([&] {
            Overlay().ClosePopup(true);
            return !m_pGames->IsRunning();
        }));
    }
}
