// The collectables manager: collecting a card through the "ADVENTURE_GAME"
// channel (profile, save, save icon, effect, pop-up, hiding), its edge cases,
// the cards a profile restores, the reset, the card file's retries and the
// refused open requests.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "OvCollectablesTestFixture.h"
#include "game/ProfileTree.h"
#include "script/LuaBoundObject.h"
#include "script/OvLuaScriptManager.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"

namespace
{
// The profile's "Collectable" entries as "value/Collectable_ID/Viewed".
std::vector<std::string> CardEntries(const ProfileTree& rProfile)
{
    std::vector<std::string> out;
    // The strings follow the order of the child entries, which is what lets tests compare with
    // back() or a whole list. A profile without the "Collectables" entry gives an empty list, and
    // a missing child shows as "-" rather than failing.
    const ProfileEntry* pCards = rProfile.FindEntry("Collectables", true);
    if (!pCards)
        return out;
    for (const auto& pCard : pCards->m_Children)
    {
        const ProfileEntry* pId = pCard->FindChild("Collectable_ID", false);
        const ProfileEntry* pViewed = pCard->FindChild("Viewed", false);
        out.push_back(std::string(pCard->m_sValue.GetCString()) + "/" + (pId ? pId->m_sValue.GetCString() : "-") +
                      "/" + (pViewed ? pViewed->m_sValue.GetCString() : "-"));
    }
    return out;
}
}  // namespace

// Adds a selected profile and an effect node to the collectables world. Neither exists unless a
// test calls the helper, so a test can also run the collecting path without a profile or without
// an effect.
class CollectablesManagerTest : public CollectablesTest
{
protected:
    // A listed profile named pcName, made current.
    ProfileTree& CurrentProfile(const char* pcName)
    {
        ProfileTree tree;
        tree.SetEntry("Name", PROFILE_STRING, pcName, false);
        m_pGame->AddProfile(tree);
        m_pGame->m_iProfile = int32_t(m_pGame->m_Profiles.size()) - 1;
        // The reference is to the element in the game's own list, not to the local tree, which
        // dies here. m_iProfile was set to the last index, so the current profile and the returned
        // one are the same.
        return m_pGame->m_Profiles.back();
    }
    OvSgTransformNode* Effect()
    {
        OvSgTransformNode* pEffect = MakeMarker(OV_COLLECT_EFFECT_NAME, OvMatrix44::Identity);
        // The trigger bits start cleared, so finding them set after a collection proves that the
        // collection set them.
        pEffect->m_uiBaseFlags &= ~Bnf_TriggerMask;
        m_App.AddNamedNode(pEffect);
        return pEffect;
    }
};

// Follows one collection from the message to its last visible result, then repeats it. Card 37
// sits in set 3 at place 7, because the table holds ten cards to a set.
TEST_F(CollectablesManagerTest, CollectingRecordsSavesPlaysTheEffectShowsTheCardAndHidesTheBox)
{
    ProfileTree& rProfile = CurrentProfile("Ann");
    OvSgTransformNode* pEffect = Effect();
    OvSgNode* pSender = MakeCardBox("box_37", "CARD_37");
    auto* pEntity = dynamic_cast<OvSgTransformNode*>(pSender->GetParent()->GetParent());
    // The effect node starts at the identity matrix, so an offset of 3, 1, -2 on the entity shows
    // whether its placement really reached the effect.
    Place(pEntity, Translation(3.0f, 1.0f, -2.0f));

    SendCollect(pSender);
    EXPECT_EQ(CardEntries(rProfile), std::vector<std::string>{"CARD_37/box_37/False"});
    const std::vector<std::string> files = ProfileFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(agtest::ProfileFiles::Read(files[0]).find("CARD_37"), std::string::npos);
    // The flag tells whether the profile had cards before the latest collection: 0 here, and 1
    // after the repeated collection at the end of this test.
    EXPECT_EQ(m_pCollectables->m_bHadCards, 0u) << "the profile had no cards before";

    EXPECT_EQ(m_pOverlay->m_bSaveIconShowing, 1);
    // The hide is asked for in the same step that shows the icon. The two waits then bracket the
    // delay: still up after 4.5 s, gone after 4.5 + 0.5 = 5 s.
    EXPECT_EQ(m_pOverlay->m_bSaveIconHideAsked, 1);
    Seconds(4.5f);
    EXPECT_EQ(m_pOverlay->m_bSaveIconShowing, 1);
    Seconds(0.5f);
    EXPECT_EQ(m_pOverlay->m_bSaveIconShowing, 0) << "the icon leaves 5 s later";

    // The whole local matrix is compared, so rotation and scale have to match too. The next check,
    // on the x translation, rules out that both matrices are merely still identity.
    EXPECT_EQ(std::memcmp(pEffect->GetLocalMatrix()->m, pEntity->GetLocalMatrix()->m, sizeof(OvMatrix44::m)), 0);
    EXPECT_EQ(pEffect->GetLocalMatrix()->m[3][0], 3.0f);
    EXPECT_EQ(pEffect->m_uiBaseFlags & Bnf_TriggerMask, Bnf_TriggerMask) << "enabled and triggered";
    EXPECT_EQ(pEntity->m_uiBaseFlags & Bnf_Enabled, 0u);

    EXPECT_EQ(Screen().m_iCurrentSet, 3);
    EXPECT_EQ(Screen().m_iCarousel, 7);
    EXPECT_EQ(Card(3, 7).m_bCollected, 1);
    // A card collected in play is not flagged new, although its profile entry says "Viewed"
    // "False". The same entry restored from a profile does set the flag, as the restore test below
    // shows.
    EXPECT_EQ(Card(3, 7).m_bNew, 0);
    ASSERT_TRUE(Facts().IsPopupOpen());
    EXPECT_EQ(Facts().m_iKind, OV_FACT_KIND_CARD);
    EXPECT_STREQ(TextOf("COLLECTS\\CARDS_TITLE"), "CARD_37_TITLE");
    EXPECT_STREQ(TextOf("COLLECTS\\CARDS_DESC"), "CARD_37_DESC");
    EXPECT_EQ(TextureOf("COLLECTS\\CARD_IMG"), StringIdHash("card_37.tga"));
    EXPECT_EQ(Modal(), 1u);
    EXPECT_EQ(m_pHud->GetHideRequesterCount(), 1u);

    // A second collection of the card changes nothing: no save, no pop-up.
    Facts().Close();
    // With the saved file deleted and the pop-up closed, a second save or pop-up would show up as
    // a new file or an open fact.
    std::filesystem::remove(files[0]);
    SendCollect(pSender);
    EXPECT_EQ(CardEntries(rProfile).size(), 1u);
    EXPECT_TRUE(ProfileFiles().empty());
    EXPECT_FALSE(Facts().IsPopupOpen());
    EXPECT_EQ(m_pCollectables->m_bHadCards, 1u);
}

TEST_F(CollectablesManagerTest, EdgeCasesRecordWhatTheyCanAndSkipTheRest)
{
    // No profile selected: the default profile records the card; no effect node.
    SendCollect(MakeCardBox("box_a", "CARD_01"));
    EXPECT_EQ(CardEntries(m_pGame->m_DefaultProfile), std::vector<std::string>{"CARD_01/box_a/False"});
    EXPECT_TRUE(Facts().IsPopupOpen());
    Facts().Close();

    // A name in no set: recorded, saved and hidden, without a pop-up.
    ProfileTree& rProfile = CurrentProfile("Ben");
    OvSgNode* pSender = MakeCardBox("box_b", "NOT_A_CARD");
    SendCollect(pSender);
    EXPECT_EQ(CardEntries(rProfile), std::vector<std::string>{"NOT_A_CARD/box_b/False"});
    // One file comes from the default profile's card above and one from Ben's, so the unknown name
    // was saved as well.
    EXPECT_EQ(ProfileFiles().size(), 2u);
    EXPECT_EQ(pSender->GetParent()->GetParent()->m_uiBaseFlags & Bnf_Enabled, 0u);
    EXPECT_FALSE(Facts().IsPopupOpen());
    // CARD_01 had already put the screen on set 0, and the unknown name must not move it.
    EXPECT_EQ(Screen().m_iCurrentSet, 0);

    // An item without an entity above it is recorded; nothing is hidden.
    auto* pLoose = MakeNode<OvSgCollectableItemNode>("loose_item", m_pRoot);
    pLoose->Name = "CARD_02";
    SendCollect(MakeNode<OvSgNode>("loose_sender", pLoose));
    EXPECT_EQ(CardEntries(rProfile).back(), "CARD_02/NoName/False");
    EXPECT_NE(m_pRoot->m_uiBaseFlags & Bnf_Enabled, 0u);
    Facts().Close();

    // A sender whose parent is no collectable item: refused with a message.
    OvSgEntityNode* pPlain = MakeEntity("plain_box");
    // The capture has to start before the message is sent, and GetCapturedStdout() ends it. The
    // two entries counted afterwards are NOT_A_CARD and CARD_02, so the refused sender added none.
    testing::internal::CaptureStdout();
    SendCollect(MakeNode<OvSgNode>("plain_sender", pPlain));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("not a collectable item (plain_box)"), std::string::npos);
    EXPECT_EQ(CardEntries(rProfile).size(), 2u);
    EXPECT_NE(pPlain->m_uiBaseFlags & Bnf_Enabled, 0u);
}

TEST_F(CollectablesManagerTest, SelectingAProfileRestoresItsCardsAndResetForgetsThemOnly)
{
    ProfileTree tree;
    tree.SetEntry("Name", PROFILE_STRING, "Cat", false);
    m_pGame->AddProfile(tree);
    ProfileTree& rProfile = m_pGame->m_Profiles.back();
    m_pGame->m_iProfile = 0;
    // Recording writes to the profile tree alone and not to the screen's cards, so what the screen
    // shows later comes from SelectProfile().
    for (const char* pcCard : {"CARD_12", "CARD_45"})
        ASSERT_TRUE(rProfile.RecordCollectable(nullptr, pcCard, 0.0f, nullptr));
    // Index 1 is CARD_45, the second card recorded. Marking it viewed gives the restore one card
    // of either kind: CARD_12 comes back new, CARD_45 does not.
    rProfile.FindEntry("Collectables", true)->m_Children[1]->FindChild("Viewed", false)->m_sValue = "True";

    WithFileApp([&] { m_pGame->SelectProfile(0); });
    EXPECT_EQ(Card(1, 2).m_bCollected, 1);
    EXPECT_EQ(Card(1, 2).m_bNew, 1) << "\"Viewed\" \"False\": new";
    EXPECT_EQ(Card(4, 5).m_bCollected, 1);
    EXPECT_EQ(Card(4, 5).m_bNew, 0);
    // The screen ends on the last card restored: CARD_45 is set 4, place 5.
    EXPECT_EQ(Screen().m_iCurrentSet, 4);
    EXPECT_EQ(Screen().m_iCarousel, 5);

    // The progress report lists the file's cards in order.
    std::vector<std::string> names;
    m_pGame->ProfileServices().ListCardNames(names);
    ASSERT_EQ(names.size(), 50u);
    EXPECT_EQ(names.front(), "CARD_00");
    EXPECT_EQ(names[37], "CARD_37");
    EXPECT_EQ(names.back(), "CARD_49");

    m_pGame->ResetGameManagers();
    for (int32_t s = 0; s < OV_CARD_SETS; ++s)
        for (int32_t p = 0; p < OV_CARD_PLACES; ++p)
            ASSERT_EQ(Card(s, p).m_bCollected + Card(s, p).m_bNew, 0) << s << "/" << p;
    EXPECT_EQ(Screen().m_iCurrentSet, 0);
    EXPECT_EQ(Screen().m_iCarousel, 5) << "the carousel keeps its place";
    EXPECT_EQ(CardEntries(rProfile).size(), 2u) << "the profile keeps its entries";
}

// At a program's start an act can load, and restore the profile's cards, before
// the manager's first update has read the card table: the restore reads it, so
// the first update does not read it again with every card uncollected.
TEST_F(CollectablesManagerTest, CardsRestoredBeforeTheTableWasFirstReadStayCollected)
{
    ProfileTree& rProfile = CurrentProfile("Eve");
    ASSERT_TRUE(rProfile.RecordCollectable(nullptr, "CARD_12", 0.0f, nullptr));
    // A second manager that has had no update stands in for the one at program start, as the
    // fixture's own has already read its table in SetUp().
    OvAdventureGame_CollectablesManager started;
    started.m_uiExtFlags |= Bnf_Static;
    ASSERT_FALSE(started.IsLoaded());
    // The restore finds the manager through this global slot. The slot must be set back before the
    // local manager is destroyed, so no ASSERT, which would return early, may stand between the
    // two assignments.
    g_pCollectablesManagerSlot = &started;
    WithFileApp([&] { m_pGame->RestoreCollectedCards(); });
    g_pCollectablesManagerSlot = m_pCollectables.get();
    EXPECT_TRUE(started.IsLoaded()) << "the first update would read the table again";
    // Card() would read the fixture's manager, so the cards are taken from the local one. CARD_13
    // beside it stays uncollected, which shows that the restore marks by name.
    EXPECT_EQ(started.m_Screen.m_Cards.m_aSets[1][2].m_bCollected, 1);
    EXPECT_EQ(started.m_Screen.m_Cards.m_aSets[1][3].m_bCollected, 0);
}

TEST_F(CollectablesManagerTest, AnUnreadableCardFileLeavesBlankCardsAndIsReadAgainEachUpdate)
{
    std::filesystem::remove(OV_CARD_FILE_PATH);
    // The manager was loaded in SetUp(). A failed read drops that earlier table instead of keeping
    // it, so the records are empty and the identifiers blank.
    EXPECT_FALSE(m_pCollectables->LoadCollectables());
    EXPECT_FALSE(m_pCollectables->IsLoaded());
    EXPECT_TRUE(m_pCollectables->GetCards().m_Records.empty());
    for (int32_t s = 0; s < OV_CARD_SETS; ++s)
        for (int32_t p = 0; p < OV_CARD_PLACES; ++p)
            ASSERT_TRUE(Card(s, p).m_Identifier.IsEmpty());

    ProfileTree& rProfile = CurrentProfile("Dan");
    // With a blank table CARD_03 is treated like a name in no set: recorded and saved, but without
    // a pop-up.
    SendCollect(MakeCardBox("box", "CARD_03"));
    EXPECT_EQ(CardEntries(rProfile).size(), 1u);
    EXPECT_EQ(ProfileFiles().size(), 1u);
    EXPECT_FALSE(Facts().IsPopupOpen());

    Frame();
    EXPECT_FALSE(m_pCollectables->IsLoaded());
    // Twelve cards run from CARD_00 to CARD_11, so the last one lands in set 1, place 1. Checking
    // it shows that a table ending partway through a set is read to its end.
    WriteCardFile(Cards(12));
    Frame();
    EXPECT_TRUE(m_pCollectables->IsLoaded());
    EXPECT_STREQ(Card(1, 1).m_Identifier.GetCString(), "CARD_11");
}

TEST_F(CollectablesManagerTest, OpenRequestsAreRefusedWhileSomethingElseOwnsTheScreen)
{
    struct Case
    {
        const char* m_pcName;
        // Switches one blocking condition on or off. The loop clears it again after its check, so
        // each condition is tested alone.
        std::function<void(bool)> m_Set;
    };
    const Case cases[] = {
        {"act end", [&](bool b) { m_pGame->m_bActEnding = b ? 1 : 0; }},
        {"death", [&](bool b) { m_pGame->m_bPlayerDead = b ? 1 : 0; }},
        {"pop-up", [&](bool b) { Overlay().m_bPopupOpen = b ? 1 : 0; }},
        {"fact", [&](bool b) { Facts().m_bPopupOpen = b ? 1 : 0; }},
        {"fact closing", [&](bool b) { Facts().m_bClosing = b ? 1 : 0; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcName);
        c.m_Set(true);
        m_pCollectables->OpenCollections(true, OV_COLLECTIONS_FROM_PAUSE);
        EXPECT_FALSE(Screen().IsUp());
        // The refused request named the pause screen as its source. Still finding the game here
        // shows that a refusal leaves the source untouched.
        EXPECT_EQ(m_pCollectables->GetSource(), OV_COLLECTIONS_FROM_GAME);
        c.m_Set(false);
    }

    // Requests for the current state or between states answer 0 and keep the source.
    EXPECT_EQ(Screen().SetOpen(false, false), 0);
    m_pCollectables->OpenCollections(true, OV_COLLECTIONS_FROM_PAUSE);
    // The accepted request starts the opening without finishing it. Until Settle() returns, both
    // opening and closing are refused, so the front end source given below is dropped.
    EXPECT_TRUE(Screen().m_bBetweenStates);
    EXPECT_EQ(Screen().SetOpen(true, false), 0);
    EXPECT_EQ(Screen().SetOpen(false, false), 0);
    m_pCollectables->OpenCollections(false, OV_COLLECTIONS_FROM_FRONT_END);
    EXPECT_EQ(m_pCollectables->GetSource(), OV_COLLECTIONS_FROM_PAUSE);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Screen().SetOpen(true, false), 0);
}

// Scripts collect through the manager's "Add", which takes collectable items only.
TEST_F(CollectablesManagerTest, ScriptsCollectAnItemThroughAddAndOtherNodesAreRejected)
{
    lua_State* pState = OvLuaScriptManager::Get()->GetState();
    ASSERT_NE(pState, nullptr);
    OvSgNode* pSender = MakeCardBox("box_s", "CARD_21");
    LuaPushNode(pState, m_pCollectables.get());
    lua_setglobal(pState, "collectables");
    LuaPushNode(pState, pSender->GetParent());
    lua_setglobal(pState, "item");
    LuaPushNode(pState, pSender->GetParent()->GetParent());
    lua_setglobal(pState, "box");
    int iAdd = 0, iRejected = 0;
    WithFileApp([&] {
        // luaL_loadstring() returns 0 on success, and only then does the call run. The result is 0
        // when the script both compiled and ran, and 1 when either step failed.
        iAdd = luaL_loadstring(pState, "collectables:Add(item)") || lua_pcall(pState, 0, 0, 0);
        iRejected = luaL_loadstring(pState, "collectables:Add(box)") || lua_pcall(pState, 0, 0, 0);
    });
    // The rejected call leaves its error message on the Lua stack, and this drops it.
    lua_settop(pState, 0);
    for (const char* pcGlobal : {"collectables", "item", "box"})
    {
        // The state belongs to the script manager and not to this test, so the globals are cleared
        // and a full collection is run to leave no script reference to the test's nodes.
        lua_pushnil(pState);
        lua_setglobal(pState, pcGlobal);
    }
    lua_gc(pState, LUA_GCCOLLECT, 0);
    EXPECT_EQ(iAdd, 0);
    EXPECT_NE(iRejected, 0) << "an entity is no collectable item";
    // A single entry shows that the rejected call on the entity recorded nothing.
    EXPECT_EQ(CardEntries(m_pGame->m_DefaultProfile), std::vector<std::string>{"CARD_21/box_s/False"});
    EXPECT_EQ(Card(2, 1).m_bCollected, 1);
}
