// The profile tree: entries and their rules, the progress and card records, and
// the profile file written and read back through the file manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvProfileTestSupport.h"
#include "core/OvSgNode.h"
#include "game/ProfileTree.h"
#include "render/OvSgEntityNode.h"
#include "runtime/OvApp.h"

namespace
{
// Lists one level only, in stored order, so a test can check positions as well as presence.
std::vector<std::string> Names(const std::vector<std::unique_ptr<ProfileEntry>>& rList)
{
    std::vector<std::string> names;
    for (const auto& pEntry : rList)
        names.push_back(pEntry->m_sName.GetCString());
    return names;
}

// Searches the children too. A missing entry gives a marker text, so a comparison fails with a
// readable message instead of reading through null.
std::string Value(const ProfileTree& rTree, const char* pcName)
{
    const ProfileEntry* pEntry = rTree.FindEntry(pcName, true);
    return pEntry ? pEntry->m_sValue.GetCString() : "(missing)";
}
}  // namespace

TEST(ProfileTreeTest, SetEntryRefusesNumberTextsWithoutANumber)
{
    // A number text that reads as zero is refused unless it is exactly "0" or empty, so "00",
    // "0.0" and "abc" fail. "5abc" passes because it starts with a number, and it is stored
    // unchanged. The unknown type 7 is stored as a string.
    const struct
    {
        int32_t iType;
        const char* pcValue;
        bool bAccepted;
        int32_t iStoredType;
    } cases[] = {
        {PROFILE_INT, "0", true, PROFILE_INT},      {PROFILE_INT, "00", false, 0},
        {PROFILE_INT, "abc", false, 0},             {PROFILE_INT, "5abc", true, PROFILE_INT},
        {PROFILE_FLOAT, "0.0", false, 0},           {PROFILE_FLOAT, "0", true, PROFILE_FLOAT},
        {PROFILE_FLOAT, "1.5", true, PROFILE_FLOAT}, {7, "x", true, PROFILE_STRING},
        {PROFILE_INT, "", true, PROFILE_INT},
    };
    for (const auto& c : cases)
    {
        ProfileTree tree;
        SCOPED_TRACE(std::string(c.pcValue) + " type " + std::to_string(c.iType));
        EXPECT_EQ(tree.SetEntry("E", c.iType, c.pcValue, false), c.bAccepted);
        ASSERT_EQ(tree.m_Entries.size(), c.bAccepted ? 1u : 0u);
        if (c.bAccepted)
        {
            EXPECT_STREQ(tree.m_Entries[0]->m_sValue.GetCString(), c.pcValue);
            EXPECT_EQ(tree.m_Entries[0]->m_iType, c.iStoredType);
        }
    }
}

TEST(ProfileTreeTest, EntriesAddBesideOrReplaceAndRemoveBySwappingWithTheLast)
{
    ProfileTree tree;
    tree.SetEntry("A", PROFILE_STRING, "first", false);
    tree.SetEntry("A", PROFILE_STRING, "second", false);
    EXPECT_EQ(tree.m_Entries.size(), 2u);
    EXPECT_EQ(Value(tree, "A"), "first");
    // The last argument chooses between adding beside an existing entry and replacing it: with
    // true, the count stays at two.
    tree.SetEntry("A", PROFILE_STRING, "only", true);
    EXPECT_EQ(Names(tree.m_Entries), (std::vector<std::string>{"A", "A"}));

    tree.Clear();
    for (const char* pcName : {"A", "B", "C"})
        tree.SetEntry(pcName, PROFILE_STRING, pcName, false);
    EXPECT_TRUE(tree.RemoveEntry("A"));
    // "C", the last entry, moved into the place of "A". Positions in the list therefore do not
    // survive a removal.
    EXPECT_EQ(Names(tree.m_Entries), (std::vector<std::string>{"C", "B"}));
    EXPECT_FALSE(tree.RemoveEntry("A"));

    // A copy takes the given entry's children; the recursive search is pre-order.
    ProfileEntry episode(PROFILE_INT, "1", "EPISODE_1");
    ProfileEntry act(PROFILE_INT, "10", "ACT_2_TIME");
    episode.AddChild(act, false);
    ProfileEntry later(PROFILE_INT, "20", "ACT_2_TIME");
    // Adding moves the children out of the local entry into the tree's copy, so episode must not
    // be expected to hold them afterwards.
    tree.AddEntry(episode, false);
    tree.AddEntry(later, false);
    EXPECT_TRUE(episode.m_Children.empty());
    // The recursive search goes down into EPISODE_1 and finds its child with 10 before it reaches
    // the later top-level entry. The search without children passes over that one and finds 20.
    EXPECT_EQ(Value(tree, "ACT_2_TIME"), "10");
    EXPECT_EQ(tree.FindEntry("ACT_2_TIME", false)->m_sValue.GetCString(), std::string("20"));
}

TEST(ProfileTreeTest, ActProgressRecordsTheReachedActAndTheTimes)
{
    ProfileTree tree;
    float fActTime = 0.0f;
    tree.SetEpisodeProgress(1, 1);
    fActTime = 95.7f;
    // The time is passed by reference and set back to 0 once recorded, so it needs a new value
    // before each call. The fraction is dropped: 95.7 is stored as 95.
    tree.RecordActProgress(1, 1, true, fActTime);
    EXPECT_EQ(fActTime, 0.0f);
    EXPECT_EQ(Value(tree, "EPISODE_1"), "1");
    EXPECT_EQ(Value(tree, "ACT_1_TIME"), "95");
    EXPECT_EQ(Value(tree, "ACT_1"), "95");

    fActTime = 80.0f;
    tree.RecordActProgress(1, 1, true, fActTime);
    EXPECT_EQ(Value(tree, "ACT_1_TIME"), "80");
    // The later time replaces ACT_1_TIME, while ACT_1 keeps the 95 of the first call.
    EXPECT_EQ(Value(tree, "ACT_1"), "95");

    tree.SetEpisodeProgress(1, 2);
    EXPECT_EQ(Value(tree, "EPISODE_1"), "2");
    EXPECT_EQ(Value(tree, "ACT_2_TIME"), "0");
    // Going back to act 1 does not lower the reached act, which stays at 2.
    tree.SetEpisodeProgress(1, 1);
    EXPECT_EQ(Value(tree, "EPISODE_1"), "2");
    // The children stand in the order they were created: ACT_1 came with the first recorded time,
    // before act 2 was opened.
    EXPECT_EQ(Names(tree.m_Entries[0]->m_Children), (std::vector<std::string>{"ACT_1_TIME", "ACT_1", "ACT_2_TIME"}));

    // An act ended in an episode never started adds the episode with its times.
    fActTime = 12.0f;
    // With false as the third argument only ACT_2_TIME is written; there is no ACT_2 beside it.
    tree.RecordActProgress(3, 2, false, fActTime);
    const ProfileEntry* pEpisode = tree.FindEntry("EPISODE_3", false);
    ASSERT_NE(pEpisode, nullptr);
    EXPECT_STREQ(pEpisode->m_sValue.GetCString(), "2");
    EXPECT_EQ(Names(pEpisode->m_Children), std::vector<std::string>{"ACT_2_TIME"});
}

TEST(ProfileTreeTest, ACardIsRecordedOnceWithTheEntityThatHoldsIt)
{
    // The item sits two levels below the entity, so recording has to climb past the folder to find
    // the name "CardEntity". Each AddRef gives the test a reference of its own, which the loop at
    // the end releases.
    auto* pEntity = new OvSgEntityNode;
    pEntity->AddRef();
    pEntity->SetName("CardEntity");
    auto* pFolder = new OvSgNode;
    pFolder->AddRef();
    auto* pItem = new OvSgNode;
    pItem->AddRef();
    pEntity->AddChild(pFolder);
    pFolder->AddChild(pItem);

    ProfileTree tree;
    // Starts at 7 so that the 0 expected below must have been written by the call.
    uint32_t uiHad = 7;
    EXPECT_TRUE(tree.RecordCollectable(pItem, "Card <1> & \"more\"", 42.9f, &uiHad));
    EXPECT_EQ(uiHad, 0u);
    // The same card is refused the second time and the out value becomes 1. The first time stays,
    // as the stored 42 shows further down.
    EXPECT_FALSE(tree.RecordCollectable(pItem, "Card <1> & \"more\"", 50.0f, &uiHad));
    EXPECT_EQ(uiHad, 1u);
    auto* pLoose = new OvSgNode;
    pLoose->AddRef();
    EXPECT_TRUE(tree.RecordCollectable(pLoose, "Other", 1.0f, &uiHad));

    const ProfileEntry* pCards = tree.FindEntry("Collectables", false);
    ASSERT_NE(pCards, nullptr);
    ASSERT_EQ(pCards->m_Children.size(), 2u);
    const ProfileEntry& card = *pCards->m_Children[0];
    EXPECT_STREQ(card.m_sValue.GetCString(), "Card <1> & \"more\"");
    EXPECT_EQ(Names(card.m_Children), (std::vector<std::string>{"Collectable_ID", "Viewed", "Time"}));
    EXPECT_STREQ(card.m_Children[0]->m_sValue.GetCString(), "CardEntity");
    EXPECT_STREQ(card.m_Children[1]->m_sValue.GetCString(), "False");
    EXPECT_STREQ(card.m_Children[2]->m_sValue.GetCString(), "42");
    // The loose node has no entity above it, so the card is stored under this fixed text.
    EXPECT_STREQ(pCards->m_Children[1]->m_Children[0]->m_sValue.GetCString(), "NoName");

    pEntity->RemoveFromTree(1, 0);
    for (OvSgNode* pNode : {pLoose, pItem, pFolder, static_cast<OvSgNode*>(pEntity)})
        OvNodeBase::Release(pNode);
}

TEST(ProfileTreeTest, TheProfileFileKeepsEntriesAndIsWellFormed)
{
    OvApp app;
    agtest::ProfileFiles files(app);
    const std::string folder = files.Profiles() + "/";
    std::filesystem::create_directories(folder);

    ProfileTree tree;
    tree.SetEntry("Name", PROFILE_STRING, "Zoë & <Ann> \"Q\"", false);
    tree.SetEntry("m_uiMouseSensitivity", PROFILE_INT, "4", false);
    tree.SetEntry("Gamma", PROFILE_FLOAT, "1.5", false);
    tree.SetEntry("Odd", 9, "", false);
    tree.SetEpisodeProgress(1, 2);
    float fTime = 95.0f;
    tree.RecordActProgress(1, 1, true, fTime);
    tree.RecordCollectable(nullptr, "Card & Co", 3.0f, nullptr);
    ASSERT_TRUE(tree.Save(folder.c_str()));

    // The profile's name goes into the file name as it is, while inside the file its special
    // characters are escaped.
    const std::string path = folder + "Zoë & <Ann> \"Q\"_Profile.xml";
    const std::string text = agtest::ProfileFiles::Read(path);
    EXPECT_NE(text.find("<Starwake_Profile>"), std::string::npos);
    // Only "&" and "<" are escaped in a value; ">" and the quotes may stand as they are in XML
    // text.
    EXPECT_NE(text.find("        <Name>\n            <Type>STRING</Type>\n            <Value>Zoë &amp; &lt;Ann> \"Q\"</Value>\n        </Name>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("            <ACT_1>\n                <Type>INT</Type>\n                <Value>95</Value>"), std::string::npos);
    EXPECT_TRUE(agtest::ProfileFiles::WellFormed(path));

    ProfileTree loaded;
    ASSERT_TRUE(loaded.Load(path.c_str()));
    ASSERT_EQ(Names(loaded.m_Entries), Names(tree.m_Entries));
    std::vector<const ProfileEntry*> expected;
    std::vector<const ProfileEntry*> actual;
    // A lambda cannot name itself, so it receives itself as an argument in order to recurse. It
    // lists each entry before its children; the same sequence with the same child counts then
    // means that both trees have the same shape.
    auto flatten = [](auto& self, const std::vector<std::unique_ptr<ProfileEntry>>& rList,
                      std::vector<const ProfileEntry*>& rOut) -> void {
        for (const auto& p : rList)
        {
            rOut.push_back(p.get());
            self(self, p->m_Children, rOut);
        }
    };
    flatten(flatten, tree.m_Entries, expected);
    flatten(flatten, loaded.m_Entries, actual);
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_STREQ(actual[i]->m_sName.GetCString(), expected[i]->m_sName.GetCString());
        EXPECT_STREQ(actual[i]->m_sValue.GetCString(), expected[i]->m_sValue.GetCString());
        EXPECT_EQ(actual[i]->m_Children.size(), expected[i]->m_Children.size());
        // A type outside 0 to 2 comes back as a string.
        EXPECT_EQ(actual[i]->m_iType, expected[i]->m_iType > 2 ? 0 : expected[i]->m_iType);
    }

    // Loading appends; a missing or malformed file changes nothing.
    EXPECT_FALSE(loaded.Load((folder + "missing.xml").c_str()));
    // The Name entry is complete and the damage comes after it, so a loader that added entries
    // while still parsing would show up in the count below.
    agtest::ProfileFiles::Write(folder + "bad.xml", "<Starwake_Profile><Name><Type>STRING</Type><Value>x</Value></Name>\n<Cut x");
    EXPECT_FALSE(loaded.Load((folder + "bad.xml").c_str()));
    EXPECT_EQ(loaded.m_Entries.size(), tree.m_Entries.size());

    // Without a name nothing is written.
    ProfileTree nameless;
    nameless.SetEntry("Other", PROFILE_STRING, "x", false);
    EXPECT_FALSE(nameless.Save(folder.c_str()));
}
