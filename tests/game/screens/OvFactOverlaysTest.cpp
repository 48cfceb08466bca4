// The fact and card pop-up: facts refused while one is up, the back input and
// accept beside the buttons, a card's borrowed texts and picture, a blocking
// screen's hide, and episode 0.
#include <gtest/gtest.h>

#include "OvCollectablesTestFixture.h"

// Drives the fact and card pop-up frame by frame through the overlay and reads back its element
// texts, its flags and the two holds it takes while up, the modal count and the HUD's hide
// request. Both holds have to be back at zero once the pop-up is gone, whichever way it went. The
// episode 0 test instead builds a pop-up object of its own, because the episode has to be set
// before Init() runs.
class FactOverlaysTest : public CollectablesTest
{
protected:
    // Waits for the animation to end, not for IsPopupOpen(), which is already true right after the
    // request and before any frame has run.
    bool Up() { return FramesUntil([&] { return Done("COLLECTS\\COLLECT_POPUP"); }); }
};

TEST_F(FactOverlaysTest, AFactWaitsForTheOpenOneAndBackClosesItWithoutAPress)
{
    m_pOverlay->ShowFact("FACT_TITLE", "FACT_TEXT");
    ASSERT_TRUE(Facts().IsPopupOpen());
    EXPECT_EQ(Facts().m_iKind, OV_FACT_KIND_FACT);
    EXPECT_STREQ(TextOf("COLLECTS\\FACTS_TITLE"), "A fact");
    EXPECT_EQ(Modal(), 1u);
    m_pOverlay->ShowFact("OTHER", "OTHER");
    EXPECT_STREQ(TextOf("COLLECTS\\FACTS_TITLE"), "A fact") << "refused while open";
    ASSERT_TRUE(Up());

    // Accept with the pointer beside both buttons does nothing.
    g_bPointerMode = 1;
    MoveToLayout(640.0f, 300.0f);
    Frame();
    // Press and release each get a frame of their own, so the pop-up sees a whole click.
    Click(true);
    Frame();
    Click(false);
    Frame();
    EXPECT_TRUE(Facts().m_bPopupOpen);
    // The sum is 0 when neither flag is set, so one check covers both the request and the close
    // itself.
    EXPECT_EQ(Facts().m_bCloseRequested + Facts().m_bClosing, 0);

    m_pPad->m_uiPressed = 128;
    Frame();
    m_pPad->m_uiPressed = 0;
    EXPECT_EQ(Facts().m_iSelected, -1) << "no button, so no press";
    EXPECT_TRUE(Facts().m_bClosing);
    // The pop-up still counts as open while it plays out, so this request must not replace the
    // text on screen.
    m_pOverlay->ShowFact("OTHER", "OTHER");
    EXPECT_EQ(Facts().m_iKind, OV_FACT_KIND_FACT);
    EXPECT_STREQ(TextOf("COLLECTS\\FACTS_TITLE"), "A fact") << "refused while closing";
    ASSERT_TRUE(FramesUntil([&] { return !Facts().IsPopupOpen(); }));
    EXPECT_EQ(Modal(), 0u);
    EXPECT_EQ(m_pHud->GetHideRequesterCount(), 0u);
}

TEST_F(FactOverlaysTest, ACardBorrowsItsTextsAndPictureFromTheCollections)
{
    m_pOverlay->ShowCard(StringIdHash("CARD_05_TITLE"), StringIdHash("CARD_05_DESC"), StringIdHash("card_05.tga"));
    EXPECT_STREQ(TextOf("COLLECTS\\CARDS_TITLE"), "CARD_05_TITLE");
    EXPECT_EQ(TextureOf("COLLECTS\\CARD_IMG"), StringIdHash("card_05.tga"));
    // No frame runs before the next card, so Close() has to free the pop-up at once for that card
    // to be taken.
    Facts().Close();

    // Texts the package lacks show "EMPTY"; a missing picture keeps the last one.
    m_pOverlay->ShowCard(StringIdHash("NO_TITLE"), StringIdHash("NO_DESC"), StringIdHash("none.tga"));
    EXPECT_STREQ(TextOf("COLLECTS\\CARDS_TITLE"), "EMPTY");
    EXPECT_STREQ(TextOf("COLLECTS\\CARDS_DESC"), "EMPTY");
    EXPECT_EQ(TextureOf("COLLECTS\\CARD_IMG"), StringIdHash("card_05.tga"));
}

TEST_F(FactOverlaysTest, APauseScreenHidesTheCardAtOnceAndGivesBackTheClockAndHud)
{
    m_pOverlay->ShowCard(StringIdHash("CARD_05_TITLE"), StringIdHash("CARD_05_DESC"), StringIdHash("card_05.tga"));
    ASSERT_TRUE(Up());
    EXPECT_EQ(Modal(), 1u);
    EXPECT_EQ(m_pHud->GetHideRequesterCount(), 1u);
    m_Neighbours.m_bPause = true;
    Frame();
    EXPECT_FALSE(Facts().IsPopupOpen());
    EXPECT_FALSE(HudFixture::Find("COLLECTS\\COLLECT_POPUP")->m_bVisible);
    EXPECT_EQ(Modal(), 0u) << "the game clock runs again";
    EXPECT_EQ(m_pHud->GetHideRequesterCount(), 0u);
    m_Neighbours.m_bPause = false;
    // The extra frames would show a card that was merely hidden and returned late.
    Frame(20);
    EXPECT_FALSE(Facts().IsPopupOpen());
    EXPECT_FALSE(HudFixture::Find("COLLECTS\\COLLECT_POPUP")->m_bVisible) << "it does not come back";
}

TEST_F(FactOverlaysTest, BeforeEpisodeOneThePopupNeverLoads)
{
    m_pGame->m_iEpisode = 0;
    OvAdventureGame_FactOverlays facts;
    facts.Init();
    EXPECT_EQ(facts.m_bInitialised, 0);
    EXPECT_TRUE(facts.m_sLayoutPath.empty());
    facts.ShowFact(StringIdHash("FACT_TITLE"), StringIdHash("FACT_TEXT"));
    EXPECT_TRUE(facts.IsPopupOpen());
    EXPECT_EQ(Modal(), 0u) << "it holds nothing it cannot show";
    EXPECT_EQ(m_pHud->GetHideRequesterCount(), 0u);
    facts.Update();
    EXPECT_FALSE(facts.IsPopupOpen()) << "the request lapses";
    // Unlike the fact above, which lapses in Update(), this request is ended by Close() alone.
    facts.ShowCard(1, 2, 3);
    facts.Close();
    EXPECT_FALSE(facts.IsPopupOpen());
    EXPECT_EQ(facts.m_bLoaded + facts.m_bLoadPending, 0);
    EXPECT_EQ(Modal(), 0u);
    // The checks above are EXPECTs, which do not leave the function, so the episode is set to 1
    // even after a failed one.
    m_pGame->m_iEpisode = 1;
}
