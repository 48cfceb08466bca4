// The collections screen: the carousel, the pad and pointer rules, the
// opening and closing by source with what it holds while up, the player's
// collections input, and the immediate close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvCollectablesTestFixture.h"
#include "actor/OvActorState_Behaviour_HUMANCONTROL.h"
#include "ui/OvAdventureGame_VelaControl.h"

// Drives the screen through the manager, the pad, the pointer or Activate(), and reads the result
// from the screen's fields and its layout objects. Opening, closing and card changes take several
// frames, so tests wait with Settle() or for card state 0 before they check the end state.
class CollectionsScreenTest : public CollectablesTest
{
protected:
    // Opened from the source and settled, input taken.
    void OpenFrom(int32_t iSource)
    {
        m_pCollectables->OpenCollections(true, iSource);
        // A failed ASSERT in a helper returns from the helper only, and the calling test runs on.
        ASSERT_TRUE(Screen().m_bBetweenStates);
        ASSERT_TRUE(Settle());
        ASSERT_EQ(Screen().m_bActive, 1);
    }
    std::vector<int32_t> Places()
    {
        std::vector<int32_t> places;
        // Places count from 1, so element 0 of the result is place 1 and the centre card, place 4,
        // is element 3.
        for (int32_t p = 1; p <= OV_COLLECTIONS_PLACES; ++p)
            places.push_back(Screen().CardAtPlace(p));
        return places;
    }
    bool Shown(const char* pcPath)
    {
        const CObjectEntry* pObject = HudFixture::Find(pcPath);
        // An object that is not found counts as not shown, so a false result does not prove that
        // the path exists.
        return pObject && pObject->m_bVisible;
    }
    // What the screen holds while it is up.
    std::string Holds()
    {
        // The last two digits are m_bHideOverlays and m_bKeepHidden, so "overlay 11" means that
        // both are set.
        return "modal " + std::to_string(Modal()) + ", hud " + std::to_string(m_pHud->GetHideRequesterCount()) +
               ", subtitles " + std::to_string(m_pNarrative->m_HideRequests.size()) + ", overlay " +
               std::to_string(Overlay().m_bHideOverlays) + std::to_string(Overlay().m_bKeepHidden);
    }
};

TEST_F(CollectionsScreenTest, TheCarouselWrapsAndShowsOnlyCollectedCentreCards)
{
    Screen().MarkCardCollected("CARD_09", true);
    EXPECT_EQ(Screen().m_iCarousel, 9);
    // Place 4 shows the carousel's card and the others count from it modulo 10. With the carousel
    // at 9, place 1 is 9 - 3 = 6 and place 5 wraps to 0.
    EXPECT_EQ(Places(), (std::vector<int32_t>{6, 7, 8, 9, 0, 1, 2, 3}));
    OpenFrom(OV_COLLECTIONS_FROM_GAME);
    EXPECT_EQ(TextureOf("COLLECTIONS\\CARD04"), StringIdHash("card_09.tga"));
    EXPECT_EQ(TextureOf("COLLECTIONS\\CARD04_REFLECTION"), StringIdHash("card_09.tga"));
    // Place 5 holds card 0, which is not collected, so it shows the card back.
    EXPECT_EQ(TextureOf("COLLECTIONS\\CARD05"), StringIdHash("card_back.tga"));
    EXPECT_TRUE(Shown("COLLECTIONS\\STRING_CARDNAME"));
    EXPECT_STREQ(TextOf("COLLECTIONS\\STRING_CARDNAME"), "CARD_09_TITLE");
    EXPECT_STREQ(TextOf("COLLECTIONS\\STRING_CARDDESC"), "CARD_09_DESC");

    Screen().Activate(OV_COLLECTIONS_NEXT);
    EXPECT_EQ(Screen().m_iCarousel, 0);
    // Card state 0 means that the move has ended. The texts are checked after it, whereas the
    // texture after the step back is checked before any frame has run.
    ASSERT_TRUE(FramesUntil([&] { return Screen().m_iCardState == 0; }));
    EXPECT_EQ(Places(), (std::vector<int32_t>{7, 8, 9, 0, 1, 2, 3, 4}));
    EXPECT_FALSE(Shown("COLLECTIONS\\STRING_CARDNAME")) << "an uncollected centre card";
    EXPECT_FALSE(Shown("COLLECTIONS\\STRING_CARDDESC"));
    Screen().Activate(OV_COLLECTIONS_PREVIOUS);
    EXPECT_EQ(Screen().m_iCarousel, 9);
    EXPECT_EQ(TextureOf("COLLECTIONS\\CARD04"), StringIdHash("card_09.tga")) << "refreshed at once";
    ASSERT_TRUE(FramesUntil([&] { return Screen().m_iCardState == 0; }));

    // New cards never show a marker.
    Screen().MarkCardCollected("CARD_08", false);
    Screen().RefreshCards();
    for (int32_t p = 1; p <= OV_COLLECTIONS_PLACES; ++p)
        EXPECT_FALSE(Shown(("COLLECTIONS\\NEW0" + std::to_string(p)).c_str())) << p;
}

TEST_F(CollectionsScreenTest, ThePadSkipsTheCurrentTabAndStaysWithoutATarget)
{
    struct Case
    {
        int32_t m_iSet, m_iFrom;
        uint32_t m_uiHeld;   // 1 up, 2 down, 4 left, 8 right
        int32_t m_iTo;
    };
    // In {4, 5, 1, 3}, up from 5 would reach tab 4, the current set, and goes on to 3. In {0, 6,
    // 4, 6}, left from 6 would reach tab 0, which is current, and with no other target the
    // selection stays.
    const Case cases[] = {{4, 5, 1, 3}, {0, 6, 4, 6}, {2, 1, 2, 3}, {1, 0, 8, 6}, {1, 6, 8, 7}, {1, 7, 4, 6},
                          {3, 6, 4, 0}};
    Screen().m_iCurrentSet = 4;
    OpenFrom(OV_COLLECTIONS_FROM_GAME);
    for (const Case& c : cases)
    {
        Screen().m_iCurrentSet = c.m_iSet;
        // One frame with no button held lets the screen take in the new current set before the
        // selection is placed.
        Frame();
        Screen().m_iSelection = Screen().m_iPreviousSelection = c.m_iFrom;
        // Every case leaves the repeat timer running, as the last check shows, even the one whose
        // selection stays. It is cleared here so that the next press is not taken for a repeat.
        Screen().m_fRepeatTimer = 0.0f;
        m_pPad->m_uiHeld = c.m_uiHeld;
        Frame();
        m_pPad->m_uiHeld = 0;
        EXPECT_EQ(Screen().m_iSelection, c.m_iTo) << "set " << c.m_iSet << " from " << c.m_iFrom;
        EXPECT_GT(Screen().m_fRepeatTimer, 0.0f);
    }
}

TEST_F(CollectionsScreenTest, APointerClickOnATabSwapsTheSetAndASecondSwapOnlySounds)
{
    OpenFrom(OV_COLLECTIONS_FROM_GAME);
    g_bPointerMode = 1;
    MoveToLayout(238.8f, 289.4f);   // the tab of set 3
    // Hovering alone selects the tab. The set changes after the press and the release, which get a
    // frame each.
    Frame();
    EXPECT_EQ(Screen().m_iSelection, 3);
    Click(true);
    Frame();
    Click(false);
    Frame();
    EXPECT_EQ(Screen().m_iCurrentSet, 3);
    // The swap goes through card state 5, then 6, and ends at 0. The set number changes at the
    // start, while the set's name is checked at state 6.
    EXPECT_EQ(Screen().m_iCardState, 5);
    EXPECT_FALSE(Done("COLLECTIONS\\CARD_SWAP"));

    // Another set while the swap still runs: only the sound.
    Screen().Activate(1);
    EXPECT_EQ(Screen().m_iCurrentSet, 3);
    ASSERT_TRUE(FramesUntil([&] { return Screen().m_iCardState == 6; }));
    EXPECT_STREQ(TextOf("COLLECTIONS\\STRING_SETNAME"), "Enemies");
    ASSERT_TRUE(FramesUntil([&] { return Screen().m_iCardState == 0; }));
    // The tab of the current set is disabled and the tab left behind is enabled again, which
    // matches the pad skipping the current tab.
    EXPECT_EQ(Screen().m_ppControls[3]->m_bEnabled, 0);
    EXPECT_EQ(Screen().m_ppControls[0]->m_bEnabled, 1);
}

TEST_F(CollectionsScreenTest, OpeningAndClosingFollowTheSourceAndHoldTheGameMeanwhile)
{
    struct Case
    {
        int32_t m_iSource;
        bool m_bIntro;
        std::vector<std::string> m_Calls;
    };
    // Sounds paused while up are resumed only on the way back to the game.
    const Case cases[] = {{OV_COLLECTIONS_FROM_GAME, false, {"PauseSounds", "ResumeSounds"}},
                          {OV_COLLECTIONS_FROM_PAUSE, false, {"PauseSounds", "ReopenPauseScreen"}},
                          {OV_COLLECTIONS_FROM_FRONT_END, true, {"PauseSounds", "OpenMenuScreen 3"}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_iSource);
        m_Collections.m_Calls.clear();
        m_pCollectables->OpenCollections(true, c.m_iSource);
        // Checked before any frame has run: the holds are taken by the request itself. They last
        // through the closing and are gone once it has settled.
        EXPECT_EQ(Holds(), "modal 1, hud 1, subtitles 1, overlay 11");
        // Another cursor mode is set on purpose, so that the 0 found later must come from the open
        // screen.
        m_pOverlay->SetCursorMode(1);
        Frame();
        EXPECT_EQ(Done("COLLECTIONS\\BACKGROUND"), !c.m_bIntro) << "the intro plays from the front end only";
        ASSERT_TRUE(Settle());
        EXPECT_EQ(Holds(), "modal 1, hud 1, subtitles 1, overlay 11");
        Frame();
        EXPECT_EQ(Overlay().m_iCursorMode, 0) << "the arrow while the screen is open";
        m_pCollectables->OpenCollections(false, c.m_iSource);
        Frame();
        EXPECT_EQ(Holds(), "modal 1, hud 1, subtitles 1, overlay 11");
        ASSERT_TRUE(Settle());
        EXPECT_EQ(Holds(), "modal 0, hud 0, subtitles 0, overlay 00");
        EXPECT_EQ(m_Collections.m_Calls, c.m_Calls);
        EXPECT_FALSE(Screen().IsUp());
        EXPECT_EQ(Screen().m_bSceneShown, 0);
    }
}

TEST_F(CollectionsScreenTest, TheFlashCuesSoundOncePerUpdateThatPassesOne)
{
    struct Case
    {
        bool m_bOpening;
        uint32_t m_uiLast, m_uiNow;
        int32_t m_iSounds;
    };
    // An opening sounds when the frame reaches a cue from below: 51 to 52 does, 40 to 51 does not.
    // A closing runs backwards and reaches it from above: 53 to 52 does, 52 to 51 has already left
    // it. A long step such as 50 to 110 still gives one sound, because the answer is a bool.
    const Case cases[] = {{true, 40, 51, 0},  {true, 51, 52, 1},  {true, 50, 110, 1}, {true, 63, 63, 0},
                          {false, 53, 52, 1}, {false, 52, 51, 0}, {false, 110, 40, 1}, {false, 64, 65, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(OvCollectionsFlashCuePassed(c.m_uiLast, c.m_uiNow, c.m_bOpening) ? 1 : 0, c.m_iSounds)
            << c.m_uiLast << " -> " << c.m_uiNow;
}

TEST_F(CollectionsScreenTest, ThePlayersCollectionsInputOpensAndClosesTheScreen)
{
    OvSgActorNode* pActor = MakeGameActor("hero", OvVector3(0, 0, 0));
    const auto input = [&] {
        ActorStateMachine& rMachine = pActor->m_BehaviourMachine;
        // The lambda runs twice on the same actor, so the machine is built on the first call only.
        if (rMachine.GetIdCount() == 0)
            rMachine.Build(pActor, OV_ACTOR_BEHAVIOUR_COUNT);
        OvActorState_Behaviour_HUMANCONTROL control;
        control.m_pOwner = &rMachine;
        pActor->m_ControlInput = ActorInputSnapshot{};
        // The snapshot is cleared before and after, so input 3 is the sole one pressed and lasts
        // for a single update.
        pActor->m_ControlInput.pressed[3] = 1.0f;
        control.Update();
        pActor->m_ControlInput = ActorInputSnapshot{};
    };
    input();
    EXPECT_TRUE(m_pGame->IsCollectionsOpen());
    ASSERT_TRUE(Settle());
    // The same input closes the screen, but only after the opening has settled, since requests
    // between states are refused.
    input();
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(m_pGame->IsCollectionsOpen());
    EXPECT_EQ(m_pCollectables->GetSource(), OV_COLLECTIONS_FROM_GAME);
}

TEST_F(CollectionsScreenTest, AnImmediateCloseLeavesTheScreenClosedAndQuiet)
{
    // The second pass resets the screen while it is still opening, when the holds are already
    // taken but the screen is not yet active.
    for (bool bSettled : {true, false})
    {
        SCOPED_TRACE(bSettled ? "open" : "opening");
        m_pCollectables->OpenCollections(true, OV_COLLECTIONS_FROM_GAME);
        if (bSettled)
        {
            ASSERT_TRUE(Settle());
        }
        m_pCollectables->Reset(nullptr);
        EXPECT_FALSE(Screen().IsUp());
        // Several updates run after the close, so that anything the screen still did late would
        // show in the checks below.
        Frame(5);
        EXPECT_EQ(Holds(), "modal 0, hud 0, subtitles 0, overlay 00");
        EXPECT_EQ(Screen().m_bSceneShown, 0);
        EXPECT_EQ(Screen().m_bModalInput, 0);
        EXPECT_EQ(Screen().m_iPhase, 0);
        EXPECT_EQ(Screen().m_Sounds.GetCount(), 0u);
        // back() on an empty vector is undefined, so the test stops here if no call was recorded.
        ASSERT_FALSE(m_Collections.m_Calls.empty());
        EXPECT_EQ(m_Collections.m_Calls.back(), "ResumeSounds") << "no sound paused after the close";
        m_Collections.m_Calls.clear();
    }
}
