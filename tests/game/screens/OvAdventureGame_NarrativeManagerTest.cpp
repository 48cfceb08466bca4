/*
 * Drives the narrative manager as a subtitle queue: lines enter a ring by SayLine, a speech id
 * command or an actor's say, and NarrativeFrame then advances the one at the head, shows it on the
 * display and drops it when its time is over. Time passes in steps of SetFrameTime, so the frame
 * counts in the tests follow from step and hold. Scripts leave their marks in g_PropRecords and
 * messages are read with Lines(), which is how callbacks and refusals are checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "OvNarrativeTestFixture.h"
#include "game/OvAdventureGameProfileServices.h"
#include "runtime/OvMessageManager.h"
#include "script/LuaBoundObject.h"
#include "script/OvLuaGlobalFunctions.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvSgLuaScriptNode.h"
#include "script/lang/lua.h"
#include "ui/CObjectEntry.h"
#include "ui/KeyFrame.h"
#include "ui/SceneManager.h"

// Filled by the test scripts as they run: a RecordingScript adds its name and the called function,
// as in "talker:Done", and PropRecord adds its argument. An empty list therefore means that no
// script has got that far.
extern std::vector<std::string> g_PropRecords;

namespace
{
const uint32_t kNarration[3] = {255, 183, 58};

std::string Repeat(const std::string& part, int iCount)
{
    std::string text;
    for (int i = 0; i < iCount; ++i)
        text += part;
    return text;
}

// Starts with one empty line, so text without a line break gives one entry and a break at the very
// end gives an empty last entry.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines(1);
    for (char c : text)
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    return lines;
}
}  // namespace

// --- Say and WrapText ------------------------------------------------------------------------------------

TEST_F(NarrativeTest, SayQueuesThePunctuatedTextInTheLinesColourAndShowsOrHidesTheBox)
{
    struct Case
    {
        const char* m_pcText;
        bool m_bDialogue;
        int32_t m_iMode;
        const char* m_pcQueued;
        uint32_t m_auiColour[3];
        bool m_bBox;
    };
    // A full stop is added unless the text already ends in ".", "?" or "!", so even an empty text
    // becomes ".". Mode 0 silences dialogue only: "Quiet" is queued as empty text with no box,
    // while the narration "Told" is still shown.
    const Case cases[] = {
        {"Hello", true, 1, "Hello.", {255, 255, 255}, true},
        {"Hi?", true, 1, "Hi?", {255, 255, 255}, true},
        {"Go!", false, 1, "Go!", {255, 183, 58}, true},
        {"Yes.", true, 1, "Yes.", {255, 255, 255}, true},
        {"", true, 1, ".", {255, 255, 255}, true},
        {"Quiet", true, 0, "", {255, 255, 255}, false},
        {"Told", false, 0, "Told.", {255, 183, 58}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcText);
        // The box state carries over between rows. Unless the last line is finished and the
        // manager gets a frame to take the box out, "Quiet" would find the box of the row before
        // still up.
        m_pNarrative->FinishAllLines();
        NarrativeFrame();
        m_pNarrative->SetSubtitleType(c.m_iMode);
        const int32_t iLine = m_pNarrative->SayLine(c.m_pcText, 0.0f, 1.0f, nullptr, c.m_bDialogue);
        ASSERT_GE(iLine, 0);
        const OvSubtitleLine& rLine = m_pNarrative->m_aRing[iLine];
        EXPECT_STREQ(rLine.m_Text.GetCString(), c.m_pcQueued);
        EXPECT_EQ((std::vector<uint32_t>{rLine.m_aucColour[0], rLine.m_aucColour[1], rLine.m_aucColour[2]}),
                  (std::vector<uint32_t>{c.m_auiColour[0], c.m_auiColour[1], c.m_auiColour[2]}));
        EXPECT_EQ(Display().m_bBoxShown, c.m_bBox);
        EXPECT_FLOAT_EQ(rLine.m_fHold, 1.0f);   // the timing stays with subtitles off
    }
}

// Each part is 18 letters, a comma and a blank. Two parts reach their comma at 39 characters and a
// third at 59, past the limit of 55, so no line holds three. A broken line must end in the comma
// itself, not in the blank after it. The 120 letters without punctuation stay in one piece
// although they are over the limit.
TEST_F(NarrativeTest, WrapTextBreaksLongLinesOnlyAfterPunctuation)
{
    // ", " closes every 20 characters.
    std::string commas = Repeat(std::string(18, 'a') + ", ", 6);
    ASSERT_EQ(commas.size(), 120u);
    OvAdventureGame_NarrativeManager::WrapText(commas);
    const std::vector<std::string> lines = SplitLines(commas);
    EXPECT_GT(lines.size(), 1u);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        EXPECT_LE(lines[i].size(), 55u) << lines[i];
        if (i + 1 < lines.size())
        {
            EXPECT_EQ(lines[i].back(), ',') << lines[i];
        }
    }
    std::string plain(120, 'b');
    OvAdventureGame_NarrativeManager::WrapText(plain);
    EXPECT_EQ(plain, std::string(120, 'b'));
}

TEST_F(NarrativeTest, AFullRingRefusesTheHundredthLineWithOneMessage)
{
    ClearLines();
    // No frame runs in the loop, so nothing leaves the ring and the returned indexes count up from
    // 0 to 98. The next line gets -1, an index that IsLineActive accepts and answers with false.
    for (int32_t i = 0; i < 99; ++i)
        ASSERT_EQ(m_pNarrative->SayLine("line", 0.0f, 5.0f, nullptr, true), i);
    EXPECT_EQ(m_pNarrative->SayLine("one too many", 0.0f, 5.0f, nullptr, true), -1);
    EXPECT_FALSE(m_pNarrative->IsLineActive(-1));
    EXPECT_EQ(m_pNarrative->GetWaitingLines(), 99);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"OvAdventureGame_NarrativeManager Say, unable to say, no more space\n"}));
    // Nothing was lost: the head line still shows.
    NarrativeFrame();
    EXPECT_STREQ(Display().m_Text.GetText(), "line.");
}

// --- Timing -------------------------------------------------------------------------------------------------

TEST_F(NarrativeTest, BackToBackLinesShowInTurnAndTheCallbackFiresOnceAfterTheLast)
{
    OvSgLuaScriptNode* pScript = MakeScript("talker", RecordingScript("talker").c_str());
    // The callback belongs to the queue, not to a line: it is set before anything is said and
    // fires when the last line has gone, not between the two.
    m_pNarrative->SetSayCallback(pScript, "Done");
    SetFrameTime(0.5f);
    const int32_t iFirst = m_pNarrative->SayLine("First", 0.0f, 1.0f, nullptr, true);
    const int32_t iSecond = m_pNarrative->SayLine("Second", 0.0f, 1.0f, nullptr, true);
    NarrativeFrame();
    EXPECT_STREQ(Display().m_Text.GetText(), "First.");
    NarrativeFrame(2);   // the first's hold runs out
    EXPECT_FALSE(m_pNarrative->IsLineActive(iFirst));
    EXPECT_TRUE(m_pNarrative->IsLineActive(iSecond));
    NarrativeFrame();
    EXPECT_STREQ(Display().m_Text.GetText(), "Second.");
    EXPECT_TRUE(g_PropRecords.empty());
    NarrativeFrame(4);
    EXPECT_EQ(g_PropRecords, (std::vector<std::string>{"talker:Done"}));
    EXPECT_FALSE(Display().m_bBoxShown);
}

// At 0.1 a frame the eight frames of this test make 0.8 seconds against holds of 30, so the lines
// can go only because they were finished. The callback is dropped with its reference, and the last
// five frames would catch a late call.
TEST_F(NarrativeTest, FinishAllLinesEndsTheLinesNextUpdateAndDropsTheCallback)
{
    OvSgLuaScriptNode* pScript = MakeScript("talker", RecordingScript("talker").c_str());
    m_pNarrative->SetSayCallback(pScript, "Done");
    SetFrameTime(0.1f);
    m_pNarrative->SayLine("Long", 0.0f, 30.0f, nullptr, true);
    m_pNarrative->SayLine("Longer", 0.0f, 30.0f, nullptr, true);
    NarrativeFrame();
    // The player's death reaches the manager through the adventure-game manager.
    m_pGame->OnPlayerDeath();
    NarrativeFrame(2);
    EXPECT_EQ(m_pNarrative->GetWaitingLines(), 0);
    EXPECT_FALSE(Display().m_bBoxShown);
    NarrativeFrame(5);
    EXPECT_TRUE(g_PropRecords.empty());
    EXPECT_EQ(m_pNarrative->m_SayCallback.Get(), nullptr);
}

// A hold of -1 does not run out: after 20 frames, 10 seconds, the line still waits and shows.
// Being active and being in the ring are different things, since a revealed held line is no longer
// active but keeps its place until FinishLine.
TEST_F(NarrativeTest, AHeldLineStaysUntilFinishedButIsNoLongerActiveOnceRevealed)
{
    SetFrameTime(0.5f);
    const int32_t iLine = m_pNarrative->SayLine("Wait here", 0.0f, -1.0f, nullptr, false);
    EXPECT_TRUE(m_pNarrative->IsLineActive(iLine));
    NarrativeFrame(20);
    EXPECT_FALSE(m_pNarrative->IsLineActive(iLine));
    EXPECT_EQ(m_pNarrative->GetWaitingLines(), 1);
    EXPECT_STREQ(Display().m_Text.GetText(), "Wait here.");
    EXPECT_TRUE(m_pGame->IsLineFinished(iLine));
    m_pGame->FinishLine(iLine);
    NarrativeFrame();
    EXPECT_EQ(m_pNarrative->GetWaitingLines(), 0);
    // IsLineFinished also says false for a line that has left the ring, so a false alone does not
    // tell a line still being revealed from one long gone.
    EXPECT_FALSE(m_pGame->IsLineFinished(iLine));   // gone from the ring
}

TEST_F(NarrativeTest, ARevealingLineCountsAsActiveAndUnfinishedUntilRevealed)
{
    SetFrameTime(0.25f);
    // The second argument is the reveal time, the third the hold. With the added full stop the
    // text has 8 characters, and a frame of 0.25 reveals 2 of them; five frames make 1.25 seconds,
    // past the reveal of 1.0.
    const int32_t iLine = m_pNarrative->SayLine("Abcdefg", 1.0f, 0.5f, nullptr, true);   // 8 characters a second
    NarrativeFrame();
    EXPECT_TRUE(m_pNarrative->IsLineActive(iLine));
    EXPECT_FALSE(m_pGame->IsLineFinished(iLine));
    NarrativeFrame(4);
    EXPECT_TRUE(m_pGame->IsLineFinished(iLine));
}

TEST_F(NarrativeTest, TheCallbackNodeOutlivesItsSceneUntilItFires)
{
    OvSgLuaScriptNode* pScript = MakeScript("passing", RecordingScript("passing").c_str());
    m_pNarrative->SetSayCallback(pScript, "Done");
    // The scene and the fixture let go: only the manager's reference is left.
    pScript->RemoveFromTree(0, 0);
    // The entry leaves the fixture's list together with the reference it stood for, so nothing
    // there points at the node once the manager drops it.
    m_Nodes.erase(std::find(m_Nodes.begin(), m_Nodes.end(), pScript));
    OvNodeBase::Release(pScript);
    SetFrameTime(0.5f);
    m_pNarrative->SayLine("Bye", 0.0f, 0.2f, nullptr, true);
    NarrativeFrame(3);
    EXPECT_EQ(g_PropRecords, (std::vector<std::string>{"passing:Done"}));
    EXPECT_EQ(m_pNarrative->m_SayCallback.Get(), nullptr);
}

// An actor's "say" in a script asks the narrative whether its line is still on:
// the manager must answer through the scripts' service, not a look-alike.
TEST_F(NarrativeTest, AScriptsSayWaitsUntilItsLineIsOver)
{
    SetFrameTime(0.25f);
    OvSgActorNode* pGuard = MakeGameActor("Guard", OvVector3(0, 0, 0));
    lua_State* pState = OvLuaScriptManager::Get()->GetState();
    LuaPushNode(pState, pGuard);
    lua_setglobal(pState, "guard");
    // With the async flag off, say holds the script at that call until its line is over, so
    // PropRecord must not run before.
    LuaSetSayAsyncFlag(0);
    // A subtitle-only line of 7 characters holds for 1 + 7/16 seconds.
    OvSgLuaScriptNode* pScript = MakeScript("speaker", "guard:say('wavinstream', 'Hold on')\nPropRecord('after')\n");
    // The narrative is updated before the script, so the script asks about a line that has already
    // moved on in this frame.
    auto frame = [&] {
        NarrativeFrame();
        pScript->ScriptNodeUpdate();
    };
    for (int i = 0; i < 4; ++i)
        frame();
    EXPECT_TRUE(g_PropRecords.empty()) << "the script goes on while its line is still shown";
    EXPECT_EQ(m_pNarrative->GetWaitingLines(), 1);
    // The four frames made 1.0 of the 1.4375 seconds. The cap of 40 frames, 10 seconds, turns a
    // script that never goes on into a failed check instead of an endless loop.
    for (int i = 0; i < 40 && g_PropRecords.empty(); ++i)
        frame();
    EXPECT_EQ(g_PropRecords, (std::vector<std::string>{"after"}));
    EXPECT_EQ(m_pNarrative->GetWaitingLines(), 0) << "the script went on before its line was over";
    // The global would keep the actor's Lua object reachable after the test; setting it to nil and
    // running a full collection makes Lua let go of it here.
    lua_pushnil(pState);
    lua_setglobal(pState, "guard");
    lua_gc(pState, LUA_GCCOLLECT, 0);
}

// --- Speech ids -----------------------------------------------------------------------------------------------

TEST_F(NarrativeTest, SpeechIdCommandsThroughTheMessageManagerQueueTheTablesSubtitle)
{
    // The ids index m_SpeechIds directly, so the highest one, 12, makes a list of 13 with blanks
    // in the gaps. Of an entry's text only the part after "::" becomes the subtitle.
    WriteFile(OV_SPEECH_ID_FILE, OvMakeSpeechIdTableText({{3, "Other::Three"}, {12, "Speaker::Eightchr"}}));
    WithFiles([&] { ASSERT_TRUE(m_pNarrative->ReadSpeechIds(OV_SPEECH_ID_FILE)); });
    ASSERT_EQ(m_pNarrative->m_SpeechIds.size(), 13u);
    OvMessageManager messages;
    const int32_t iBefore = m_pNarrative->SayLine("Earlier", 0.0f, 30.0f, nullptr, false);
    ASSERT_EQ(messages.SendToManager(OvMakeClassId("ONAM"), "OvSidCommand::12||2.5", 0), 1);
    EXPECT_TRUE(m_pNarrative->m_aRing[iBefore].m_fHold < 0.0f);   // finished
    const OvSubtitleLine& rLine = m_pNarrative->m_aRing[(iBefore + 1) % OV_SUBTITLE_RING];
    EXPECT_STREQ(rLine.m_Text.GetCString(), "Eightchr.");
    EXPECT_FLOAT_EQ(rLine.m_fHold, 2.5f);
    EXPECT_EQ(rLine.m_aucColour[1], 255);   // dialogue

    // Without a "||" part the hold comes from the text: 8 characters at 16 a second plus 1 second
    // is 1.5, with the added full stop not counted. The command word is matched without regard to
    // case.
    messages.SendToManager(OvMakeClassId("ONAM"), "ovsidcommand::12", 0);
    EXPECT_FLOAT_EQ(m_pNarrative->m_aRing[(iBefore + 2) % OV_SUBTITLE_RING].m_fHold, 1.5f);

    const int32_t iWaiting = m_pNarrative->GetWaitingLines();
    // Past the end, negative, and a gap in the table: each is dropped without queuing a blank
    // line.
    for (const char* pcText : {"OvSidCommand::13||1", "OvSidCommand::-1||1", "OvSidCommand::5||1"})
        messages.SendToManager(OvMakeClassId("ONAM"), pcText, 0);
    EXPECT_EQ(m_pNarrative->GetWaitingLines(), iWaiting);
}

TEST_F(NarrativeTest, TheIgnoreListFollowsTheCutScenesMessages)
{
    OvMessageManager messages;
    // The number sent with the message is the speech id. The reset between the two adds is what
    // keeps 4 off the list.
    messages.SendToManager(OvMakeClassId("ONAM"), "AddSidToIgnore", 4);
    messages.SendToManager(OvMakeClassId("ONAM"), "ResetSidToIgnore", 0);
    messages.SendToManager(OvMakeClassId("ONAM"), "AddSidToIgnore", 7);
    EXPECT_EQ(m_pNarrative->m_IgnoreList, (std::vector<int32_t>{7}));
    EXPECT_TRUE(m_pGame->IsSpeechIdIgnored(7));
    EXPECT_FALSE(m_pGame->IsSpeechIdIgnored(4));

    // An actor's line with an ignored speech id is not said: no line waits.
    OvSgActorNode* pActor = MakeCarrier("Speaker", nullptr);
    ASSERT_NE(pActor, nullptr);
    const int32_t iWaiting = m_pNarrative->GetWaitingLines();
    OvString ignored("SID_0007 Not said.");
    EXPECT_EQ(pActor->Say(ignored, 2.0f, 0.0f, 0.0f), -1);
    EXPECT_EQ(m_pNarrative->GetWaitingLines(), iWaiting);
    // One that is not ignored is.
    OvString said("SID_0004 Said.");
    EXPECT_GE(pActor->Say(said, 2.0f, 0.0f, 0.0f), 0);
    EXPECT_EQ(m_pNarrative->GetWaitingLines(), iWaiting + 1);
}

TEST_F(NarrativeTest, SpeechIdsPastTheLimitAreSkippedWithOneMessage)
{
    ClearLines();
    // Since an id decides the size of the list, 2147483647 alone would ask for over two billion
    // entries. Both large ids are skipped, the list ends at id 2, and the single message names the
    // file.
    WriteFile(OV_SPEECH_ID_FILE, OvMakeSpeechIdTableText({{2, "A::Two"}, {2147483647u, "B::Huge"}, {70000, "C::Big"}}));
    WithFiles([&] { ASSERT_TRUE(m_pNarrative->ReadSpeechIds(OV_SPEECH_ID_FILE)); });
    EXPECT_EQ(m_pNarrative->m_SpeechIds.size(), 3u);
    EXPECT_EQ(m_pNarrative->m_SpeechIds[2], "A::Two");
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_NE(Lines()[0].find(OV_SPEECH_ID_FILE), std::string::npos) << Lines()[0];
}

// --- Subtitle screen --------------------------------------------------------------------------------------------

TEST_F(NarrativeTest, TheBoxPlaysInOnceAndOutOnlyWhenIn)
{
    ASSERT_TRUE(Display().m_bLoaded);
    CObjectEntry* pPanel = SceneManager::Get().FindObject(OV_SUBS_PANEL_ID);
    ASSERT_NE(pPanel, nullptr);
    Display().ShowSubtitleBox(true);
    ASSERT_TRUE(FramesUntilDone("SUBS_TXT\\TEXTSTRING"));
    const uint32_t uiEnd = pPanel->m_uiFrame;
    EXPECT_EQ(uiEnd, OV_SUBS_ANIM_END);
    // A second show while the panel is in must not restart the animation: it is done at once and
    // the panel stays on the end frame.
    Display().ShowSubtitleBox(true);
    EXPECT_TRUE(SceneManager::Get().IsObjectAnimationDone(OV_SUBS_PANEL_ID));
    EXPECT_EQ(pPanel->m_uiFrame, uiEnd);

    Display().ShowSubtitleBox(false);
    ASSERT_TRUE(FramesUntilDone("SUBS_TXT\\TEXTSTRING"));
    EXPECT_EQ(pPanel->m_uiFrame, 0u);
    // With the box already out, hiding must leave everything as it is, and this local line shows
    // whether the current line was cleared. Its address is taken out again at the end because it
    // dies with the test.
    OvSubtitleLine line;
    Display().m_pCurrentLine = &line;
    Display().ShowSubtitleBox(false);
    EXPECT_EQ(Display().m_pCurrentLine, &line);
    EXPECT_TRUE(SceneManager::Get().IsObjectAnimationDone(OV_SUBS_PANEL_ID));
    Display().m_pCurrentLine = nullptr;
}

TEST_F(NarrativeTest, ThePanelComesInWithItsLinesTextAndALineGoneBeforeThatNeverShowsIt)
{
    CObjectEntry* pPanel = SceneManager::Get().FindObject(OV_SUBS_PANEL_ID);
    ASSERT_NE(pPanel, nullptr);
    // Queued during the frame's walk, after the manager's update: the line has
    // no text until the next update, and the panel waits for it.
    m_pNarrative->SayLine("Hello", 0.0f, 1.0f, nullptr, true);
    // The box is marked as shown when the line is queued, but the panel has its own flag, which
    // the next update sets. Until then its animation has not begun: it counts as done and is still
    // on frame 0.
    EXPECT_TRUE(Display().m_bBoxShown);
    EXPECT_FALSE(Display().m_bPanelIn);
    EXPECT_TRUE(SceneManager::Get().IsObjectAnimationDone(OV_SUBS_PANEL_ID));
    EXPECT_EQ(pPanel->m_uiFrame, 0u);
    NarrativeFrame();
    EXPECT_TRUE(Display().m_bPanelIn);
    EXPECT_STREQ(Display().m_Text.GetText(), "Hello.");
    ASSERT_TRUE(FramesUntilDone("SUBS_TXT\\TEXTSTRING"));
    EXPECT_EQ(pPanel->m_uiFrame, OV_SUBS_ANIM_END);
    m_pNarrative->FinishAllLines();
    NarrativeFrame();
    ASSERT_TRUE(FramesUntilDone("SUBS_TXT\\TEXTSTRING"));
    EXPECT_EQ(pPanel->m_uiFrame, 0u);

    // A line skipped before its first update takes the box out again without
    // the panel ever playing (played out from its end, it flashed up empty).
    m_pNarrative->SayLine("Gone", 0.0f, 1.0f, nullptr, true);
    Display().ShowSubtitleBox(false);
    EXPECT_FALSE(Display().m_bBoxShown);
    EXPECT_TRUE(SceneManager::Get().IsObjectAnimationDone(OV_SUBS_PANEL_ID));
    EXPECT_EQ(pPanel->m_uiFrame, 0u);
    m_pNarrative->FinishAllLines();
    NarrativeFrame(2);
}

TEST_F(NarrativeTest, SetSubtitlesPositionStoresThePairForTheNextInAnimation)
{
    CObjectEntry* pPanel = SceneManager::Get().FindObject(OV_SUBS_PANEL_ID);
    ASSERT_NE(pPanel, nullptr);
    m_pNarrative->SetSubtitlesPosition(0.25f, -0.125f);
    // Both labelled key frames get the pair, so the panel stands at the new place at the start and
    // at the end of its animation and doesn't slide to it.
    for (const char* pcLabel : {"ANIM_START", "ANIM_END"})
    {
        const uint8_t* pKey = FindKeyFrameLabel(pPanel->m_Track, StringIdHash(pcLabel));
        ASSERT_NE(pKey, nullptr);
        float afPair[2];
        std::memcpy(afPair, pKey + offsetof(KeyFrame, m_fX), sizeof afPair);
        EXPECT_FLOAT_EQ(afPair[0], 0.25f);
        EXPECT_FLOAT_EQ(afPair[1], -0.125f);
    }
    Display().ShowSubtitleBox(true);
    ASSERT_TRUE(FramesUntilDone("SUBS_TXT\\TEXTSTRING"));
    EXPECT_FLOAT_EQ(pPanel->m_State.m_fX, 0.25f);
    EXPECT_FLOAT_EQ(pPanel->m_State.m_fY, -0.125f);
    // While in, the panel moves at once.
    m_pNarrative->SetSubtitlesPosition(0.5f, 0.0f);
    EXPECT_FLOAT_EQ(pPanel->m_State.m_fX, 0.5f);
    m_pNarrative->Reset(nullptr);
}

TEST_F(NarrativeTest, TheTextTakesTheLinesColourAndHidesWhileAScreenAsks)
{
    SetFrameTime(0.5f);
    m_pNarrative->SayLine("Far away", 0.0f, 0.8f, nullptr, false);
    NarrativeFrame();
    const KeyFrame* pState = SceneManager::Get().EditObjectRenderState(OV_SUBS_STRING_ID);
    ASSERT_NE(pState, nullptr);
    EXPECT_EQ((std::vector<uint32_t>{pState->m_ucRed, pState->m_ucGreen, pState->m_ucBlue}),
              (std::vector<uint32_t>{kNarration[0], kNarration[1], kNarration[2]}));
    m_pNarrative->SayLine("Close by", 0.0f, 5.0f, nullptr, true);
    NarrativeFrame(2);
    EXPECT_STREQ(Display().m_Text.GetText(), "Close by.");
    EXPECT_EQ((std::vector<uint32_t>{pState->m_ucRed, pState->m_ucGreen, pState->m_ucBlue}),
              (std::vector<uint32_t>{255, 255, 255}));

    int iScreen = 0;
    // The address is only the asker's key; false asks for hiding and true withdraws it. The line
    // of 5.0 seconds is still running in the three frames between, and they must not bring the
    // scene back.
    m_pNarrative->SetHideRequest(&iScreen, false);
    EXPECT_FALSE(Display().m_bSceneShown);
    NarrativeFrame(3);
    EXPECT_FALSE(Display().m_bSceneShown);
    m_pNarrative->SetHideRequest(&iScreen, true);
    EXPECT_TRUE(Display().m_bSceneShown);
}

// --- Scripts and the profile --------------------------------------------------------------------------------------

TEST_F(NarrativeTest, SayPrepHoldsOrSkipsThroughTheScriptFunctions)
{
    SetFrameTime(0.5f);
    const int32_t iLine = m_pNarrative->SayLine("Stay", 0.0f, 0.5f, nullptr, true);
    // The script's body runs inside MakeScript, so the line is held as soon as it returns. Held,
    // it survives six frames, 3.0 seconds, against a hold of 0.5.
    MakeScript("stick", "SayPrep('stick', 'async')\n");
    EXPECT_TRUE(m_pNarrative->m_aRing[iLine].m_bHeld);
    NarrativeFrame(6);
    EXPECT_EQ(m_pNarrative->GetWaitingLines(), 1);
    MakeScript("skip", "SayPrep('skip', 'x')\n");
    NarrativeFrame();
    EXPECT_EQ(m_pNarrative->GetWaitingLines(), 0);
}

TEST_F(NarrativeTest, TheSubtitleModeIsTheManagersThroughTheProfileServices)
{
    OvAdventureGameProfileServices services;
    // Set on one side and read on the other, in both directions, which shows that the services and
    // the manager share one mode.
    services.SetSubtitleType(0);
    EXPECT_EQ(m_pNarrative->GetSubtitleType(), 0);
    m_pNarrative->SetSubtitleType(1);
    EXPECT_EQ(services.GetSubtitleType(), 1);
}

TEST_F(NarrativeTest, AMissingPackageIsReportedOnceAndTheLinesKeepTheirTiming)
{
    // Both screens are closed before their files go, and the manager reset makes them load again,
    // now with nothing to find. Removing a file that is not there is no error.
    m_pNarrative->ShutdownDisplay();
    m_pDecision->ShutdownUi();
    for (const char* pcExtension : {".dat", ".rel", ".gpu"})
    {
        std::filesystem::remove(std::string("Data/Episode_1/VelaTool/Narrative/Narrative") + pcExtension);
        std::filesystem::remove(std::string("Data/Episode_1/VelaTool/Dialogue/Dialogue") + pcExtension);
    }
    m_pGame->ResetGameManagers();
    testing::internal::CaptureStderr();
    NarrativeFrame(3);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("OvAdventureGame_NarrativeManager: the subtitle package "
                          "\"Data/Episode_1/VelaTool/Narrative/Narrative\" is missing or refused"),
              std::string::npos)
        << errors;
    // First and last find at the same place mean one report in three frames. On its own this would
    // also pass with no report at all, which the check before it rules out.
    EXPECT_EQ(errors.find("subtitle package"), errors.rfind("subtitle package")) << errors;

    SetFrameTime(0.5f);
    const int32_t iLine = m_pNarrative->SayLine("Unseen", 0.0f, 0.6f, nullptr, true);
    NarrativeFrame();
    EXPECT_TRUE(m_pNarrative->IsLineActive(iLine));
    NarrativeFrame(2);
    EXPECT_FALSE(m_pNarrative->IsLineActive(iLine));

    // The decision manager depends on a package of its own, whose files are gone too, so Start
    // refuses and opens no choice.
    m_pDecision->AddOption("Q", "ANSWER_A", nullptr, "PickA");
    ClearLines();
    m_pDecision->Start();
    EXPECT_FALSE(m_pDecision->IsChoiceOpen());
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "OvAdventureGame_DecisionManager Start, unable to start, no dialogue screen\n"}));
}
