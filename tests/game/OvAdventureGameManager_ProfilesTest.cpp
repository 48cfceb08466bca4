// The manager's profiles: the profiles folder, loading, adding, deleting,
// selecting and saving profiles, the options and the collected cards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "OvAdventureGameTestSupport.h"
#include "OvProfileTestSupport.h"

namespace agtest
{
// Runs the manager's profile code against real files in the folder m_pFiles provides, while
// m_Services takes the calls for volumes and cards and lists them in m_Calls. A test typically
// builds a ProfileTree, hands it over with AddProfile or writes it as XML for LoadProfiles, and
// then checks m_Profiles, the manager's option fields or the file on disk. Profile index -1 stands
// for m_DefaultProfile, which is not in the list. Some tests set m_iProfile or the option fields
// directly to imitate a fresh start of the game.
class ProfilesTest : public AdventureGameTest
{
protected:
    void SetUp() override
    {
        // The base goes first, because the lines below need m_pManager.
        AdventureGameTest::SetUp();
        m_pFiles = std::make_unique<ProfileFiles>(m_App);
        m_pManager->SetProfileServices(&m_Services);
    }
    void TearDown() override
    {
        // The list is emptied while m_pManager can still be used, and the files go last, so the
        // folder is still there during the base's teardown.
        m_pManager->m_Profiles.clear();
        AdventureGameTest::TearDown();
        m_pFiles.reset();
    }

    // A profile file with these (name, value) STRING entries.
    static std::string ProfileXml(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        // Values go in unescaped, so a caller that wants an ampersand in a name must write the
        // entity itself.
        std::string text = "<Starwake_Profile>\n";
        for (const auto& [name, value] : entries)
            text += "<" + name + "><Type>STRING</Type><Value>" + value + "</Value></" + name + ">\n";
        return text + "</Starwake_Profile>\n";
    }
    void WriteProfile(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& entries)
    {
        // The folder name is used twice, so "A_Profile" becomes A_Profile/A_Profile.xml, the same
        // layout SaveProfile produces.
        ProfileFiles::Write(m_pFiles->Profiles() + "/" + folder + "/" + folder + ".xml", ProfileXml(entries));
    }
    ProfileTree Named(const char* pcName)
    {
        ProfileTree tree;
        tree.SetEntry("Name", PROFILE_STRING, pcName, false);
        return tree;
    }
    std::vector<std::string> ProfileNames() const
    {
        std::vector<std::string> names;
        // Each listed profile has a "Name", because adding and loading both refuse one without it;
        // the entry is therefore used without a null check.
        for (const ProfileTree& rTree : m_pManager->m_Profiles)
            names.push_back(rTree.FindEntry("Name", true)->m_sValue.GetCString());
        return names;
    }
    std::string Value(const ProfileTree& rTree, const char* pcKey) const
    {
        const ProfileEntry* pEntry = rTree.FindEntry(pcKey, true);
        // The marker text keeps an absent key apart from one with an empty value.
        return pEntry ? pEntry->m_sValue.GetCString() : "(missing)";
    }

    // An enabled node named "CardHolder" that the application finds by name.
    OvSgNode* AddCardHolder()
    {
        auto* pHolder = new OvSgNode;
        // This reference belongs to the test and is given back in RemoveCardHolder.
        pHolder->AddRef();
        pHolder->SetName("CardHolder");
        pHolder->m_uiBaseFlags |= Bnf_Enabled;
        m_pManager->AddSgNode(pHolder);
        // The search by name starts from the application's first manager, so the node is found
        // only once this is set.
        m_App.m_pFirstManager = m_pManager.get();
        return pHolder;
    }
    void RemoveCardHolder(OvSgNode* pHolder)
    {
        // Cleared first, so that the application does not keep a pointer to the manager beyond the
        // test.
        m_App.m_pFirstManager = nullptr;
        m_pManager->RemoveSgNode(pHolder);
        OvNodeBase::Release(pHolder);
    }

    // Held by pointer so that it can be made after the base's SetUp and dropped after its
    // TearDown.
    std::unique_ptr<ProfileFiles> m_pFiles;
    RecordingProfileServices m_Services;
};

TEST_F(ProfilesTest, LoadingTakesEachNamedProfileOnceInNameOrder)
{
    // If the manager looked in another folder, the files written below would never be read.
    EXPECT_EQ(m_pManager->GetProfilesFolder().GetCString(), m_pFiles->Profiles());
    // B_Profile is written before A_Profile, so creation order and name order differ. Both are
    // called "Ann", and the tag tells which one was kept: in name order A_Profile comes first and
    // wins.
    WriteProfile("B_Profile", {{"Name", "Ann"}, {"Tag", "second"}});
    WriteProfile("A_Profile", {{"Name", "Ann"}, {"Tag", "first"}});
    // From here on come the odd ones: no name, a name that climbs out of the folder, a name with
    // non-ASCII letters and an entity, a file cut inside a tag, and a file lying loose in the
    // profiles folder. Only the third is a valid profile, and the cut one must not stop the load.
    WriteProfile("C_Profile", {{"Other", "x"}});
    WriteProfile("D_Profile", {{"Name", "../Escape"}});
    WriteProfile("E_Profile", {{"Name", "Zoë &amp; Q"}});
    ProfileFiles::Write(m_pFiles->Profiles() + "/F_Profile/F_Profile.xml", "<Starwake_Profile><Name>\n<Cut x");
    ProfileFiles::Write(m_pFiles->Profiles() + "/loose.xml", ProfileXml({{"Name", "Loose"}}));

    m_pManager->LoadProfiles();
    EXPECT_EQ(ProfileNames(), (std::vector<std::string>{"Ann", "Zoë & Q"}));
    EXPECT_EQ(Value(m_pManager->m_Profiles[0], "Tag"), "first");
}

// A profile's name becomes part of its folder and file name, so separators, a leading dot, control
// characters, an empty name and overlong names have to be refused before a path is built.
TEST_F(ProfilesTest, ProfileNamesThatCouldLeaveTheProfilesFolderAreRefused)
{
    const struct
    {
        // The length limit is tried on both sides: 64 characters pass, 65 do not.
        std::string name;
        bool bAccepted;
    } cases[] = {
        {"Ann", true},       {"Zoë & <Q> \"x\"", true}, {std::string(64, 'n'), true}, {"", false},
        {"../up", false},    {"a/b", false},            {"a\\b", false},              {".hidden", false},
        {".", false},        {"..", false},             {"tab\there", false},         {std::string(65, 'n'), false},
    };
    for (const auto& c : cases)
    {
        ProfileTree tree = Named(c.name.c_str());
        EXPECT_EQ(m_pManager->AddProfile(tree), c.bAccepted) << c.name;
    }
    ProfileTree nameless;
    nameless.SetEntry("Other", PROFILE_STRING, "x", false);
    EXPECT_FALSE(m_pManager->AddProfile(nameless));
    // "Ann" was accepted as the first case, so this one is refused as a duplicate.
    ProfileTree again = Named("Ann");
    EXPECT_FALSE(m_pManager->AddProfile(again));
    // The three are "Ann", the name with quotes and angle brackets, and the one of 64 letters.
    EXPECT_EQ(m_pManager->m_Profiles.size(), 3u);

    // A default profile given an unsafe name writes nothing, anywhere.
    m_pManager->m_DefaultProfile.SetEntry("Name", PROFILE_STRING, "../../Escape", false);
    // The default profile never passes through AddProfile, so SaveProfile has to check the name
    // itself.
    EXPECT_FALSE(m_pManager->SaveProfile(-1, 0));
    EXPECT_FALSE(ProfileFiles::Exists(m_pFiles->Profiles() + "/../../Escape_Profile"));
    // A save game path is still produced for the default profile, even with a name that cannot be
    // used for a folder.
    EXPECT_TRUE(m_pManager->GetSaveGamePath(-1, 1).GetLength() > 0);
}

TEST_F(ProfilesTest, SelectingAProfileReadsItsOptionsAndRestoresItsCards)
{
    OvSgNode* pHolder = AddCardHolder();

    ProfileTree tree = Named("Ann");
    // Numbers are held as text, with PROFILE_INT as the entry's type.
    tree.SetEntry("m_bInvertMouseY", PROFILE_INT, "1", false);
    tree.SetEntry("OV_AUDIO_USER_VOL_SFX", PROFILE_INT, "40", false);
    tree.SetEntry("Collectables", PROFILE_STRING, "", false);
    ProfileEntry* pCards = tree.FindEntry("Collectables", false);
    // The arguments are type, value and name, so this is a "Collectable" entry with the value
    // "Seen". It has no "Viewed" child and counts as seen, while "Fresh" has one saying "False"
    // and counts as new.
    ProfileEntry seen(PROFILE_STRING, "Seen", "Collectable");
    ProfileEntry fresh(PROFILE_STRING, "Fresh", "Collectable");
    ProfileEntry viewed(PROFILE_STRING, "False", "Viewed");
    ProfileEntry id(PROFILE_STRING, "CardHolder", "Collectable_ID");
    // The card gets its children before it joins the list, so the result does not depend on
    // whether AddChild copies.
    fresh.AddChild(viewed, false);
    fresh.AddChild(id, false);
    pCards->AddChild(seen, false);
    pCards->AddChild(fresh, false);
    ASSERT_TRUE(m_pManager->AddProfile(tree));

    // 7 differs from the default of 2, so it shows that selecting -1 leaves the options alone.
    m_pManager->m_uiMouseSensitivity = 7;
    m_pManager->SelectProfile(-1);
    EXPECT_EQ(m_pManager->m_iProfile, -1);
    EXPECT_EQ(m_pManager->m_uiMouseSensitivity, 7);
    EXPECT_TRUE(m_Services.m_Calls.empty());
    // There is one profile, so index 1 is just past the end and the selection is ignored.
    m_pManager->SelectProfile(1);
    EXPECT_EQ(m_pManager->m_iProfile, -1);

    m_pManager->SelectProfile(0);
    EXPECT_EQ(m_pManager->m_iProfile, 0);
    // The card collection is loaded before any card is marked, and the cards follow in the order
    // of their entries.
    EXPECT_EQ(m_Services.m_Calls,
              (std::vector<std::string>{"LoadCollectables()", "MarkCollected(Seen,seen)", "MarkCollected(Fresh,new)"}));
    // Missing options take their defaults.
    EXPECT_EQ(m_pManager->m_uiMouseSensitivity, 2);
    EXPECT_EQ(m_pManager->m_bInvertMouseY, 1u);
    // Slot 1 is music, which this profile does not mention, so it becomes full volume. Slot 2 is
    // sound effects, where the stored 40 percent becomes 0.4.
    EXPECT_FLOAT_EQ(m_Services.m_afVolume[1], 1.0f);
    EXPECT_FLOAT_EQ(m_Services.m_afVolume[2], 0.4f);
    // The card's holder is hidden and stays hidden across a reset.
    EXPECT_EQ(pHolder->m_uiBaseFlags & Bnf_Enabled, 0u);
    pHolder->Reset(nullptr);
    EXPECT_EQ(pHolder->m_uiBaseFlags & Bnf_Enabled, 0u);

    RemoveCardHolder(pHolder);
}

TEST_F(ProfilesTest, SavingWritesTheOptionsAndNamesANamelessProfile)
{
    // Volumes are saved as whole percentages, so 0.755 ends up in the file as 75.
    m_Services.m_afVolume[1] = 0.755f;
    m_pManager->m_uiMouseSensitivity = 3;
    ASSERT_TRUE(m_pManager->SaveProfile(-1, 0));
    const std::string path = m_pFiles->Profiles() + "/DEFAULT_PROFILE_Profile/DEFAULT_PROFILE_Profile.xml";
    ASSERT_TRUE(ProfileFiles::Exists(path));
    ProfileTree loaded;
    ASSERT_TRUE(loaded.Load(path.c_str()));
    EXPECT_EQ(Value(loaded, "Name"), "DEFAULT_PROFILE");
    EXPECT_EQ(Value(loaded, "OV_AUDIO_USER_VOL_MUSIC"), "75");
    EXPECT_EQ(Value(loaded, "m_uiMouseSensitivity"), "3");
    // The order counts too: the name comes first, then the options in this fixed sequence.
    const char* keys[] = {"Name", "m_bInvertMouseX", "m_bInvertMouseY", "m_uiMouseSensitivity", "AreTutorialsOn",
                          "AreTutorialsOnManualControl", "OV_AUDIO_USER_VOL_MUSIC", "OV_AUDIO_USER_VOL_SFX",
                          "OV_AUDIO_USER_VOL_VOICE", "GetSubtitleType"};
    // Has to stop the test on a mismatch, since the loop below indexes the entries by the size of
    // this table.
    ASSERT_EQ(loaded.m_Entries.size(), std::size(keys));
    for (size_t i = 0; i < std::size(keys); ++i)
        EXPECT_STREQ(loaded.m_Entries[i]->m_sName.GetCString(), keys[i]);

    // A write that cannot finish keeps the previous file byte for byte.
    const std::string before = ProfileFiles::Read(path);
    // A value other than the saved 3, so a write that did get through would change the file.
    m_pManager->m_uiMouseSensitivity = 9;
    {
        // The disk is full only until the end of this block; the comparison after it runs
        // normally.
        FullDisk full;
        EXPECT_FALSE(m_pManager->SaveProfile(-1, 0));
    }
    EXPECT_EQ(ProfileFiles::Read(path), before);
}

TEST_F(ProfilesTest, EveryVolumePercentComesBackAsItWasSavedAfterAnyNumberOfRestarts)
{
    ProfileTree tree = Named("Ann");
    ASSERT_TRUE(m_pManager->AddProfile(tree));
    // Gathered instead of checked one by one, so that a failure gives one message with the count
    // and the first value.
    std::vector<int32_t> drifted;
    for (int32_t iPercent = 0; iPercent <= 100; ++iPercent)
    {
        // Put straight into the stored profile, so each round starts from the exact whole percent.
        OvAdventureGameManager::SetProfileInt(m_pManager->m_Profiles[0], "OV_AUDIO_USER_VOL_VOICE", iPercent);
        // Read and written again, three times over, as three restarts do.
        for (int i = 0; i < 3; ++i)
        {
            // Selecting turns the percent into a float fraction and writing turns it back. 57, for
            // instance, becomes a float slightly below 0.57, so merely cutting off the decimals
            // could yield 56 and sink further with each restart.
            m_pManager->SelectProfile(0);
            m_pManager->WriteOptionsToProfile(m_pManager->m_Profiles[0]);
        }
        // The fallback of -1 lies outside 0 to 100, so a missing entry is counted as drift too.
        if (OvAdventureGameManager::GetProfileInt(m_pManager->m_Profiles[0], "OV_AUDIO_USER_VOL_VOICE", -1) != iPercent)
            drifted.push_back(iPercent);
    }
    // The message is built only when the check fails, so front() is not called on an empty vector.
    EXPECT_TRUE(drifted.empty()) << drifted.size() << " percentages drift, the first " << drifted.front();
}

TEST_F(ProfilesTest, ANewStartMakesTheProfileSavedAsCurrentLastCurrentAgainWithItsOptions)
{
    for (const char* pcName : {"Ann", "Bob", "Cy"})
    {
        ProfileTree tree = Named(pcName);
        ASSERT_TRUE(m_pManager->AddProfile(tree));
    }
    // Bob plays with his options; every profile is saved at the exit.
    m_pManager->SelectProfile(1);
    // All three options differ from the start values set below (2, 0 and 1.0), so it shows whether
    // Bob's were read back.
    m_pManager->m_uiMouseSensitivity = 5;
    m_pManager->m_bInvertMouseX = 1;
    m_Services.m_afVolume[1] = 0.4f;
    m_pManager->SaveAllProfiles();

    // The next start: nothing current, the options at their start values.
    const struct
    {
        const char* m_pcLastFile;   // null: as the exit wrote it
        int32_t m_iCurrent;
    } cases[] = {{nullptr, 1}, {"<Starwake_LastProfile><Name>Gone</Name></Starwake_LastProfile>", -1},
                 {"<Starwake_LastProfile><Na", -1}};
    // This file lies beside the profiles folder, not inside it.
    const std::string lastFile = m_pFiles->Profiles() + "/../LastProfile.xml";
    for (const auto& c : cases)
    {
        // The first case relies on the file SaveAllProfiles left behind, so it must run before the
        // others overwrite it.
        if (c.m_pcLastFile)
            ProfileFiles::Write(lastFile, c.m_pcLastFile);
        m_pManager->m_Profiles.clear();
        m_pManager->m_iProfile = -1;
        m_pManager->m_uiMouseSensitivity = 2;
        m_pManager->m_bInvertMouseX = 0;
        m_Services.m_afVolume[1] = 1.0f;
        m_pManager->LoadProfiles();
        SCOPED_TRACE(c.m_pcLastFile ? c.m_pcLastFile : "written at the exit");
        // Index 1 means Bob only while the list has this order, so a mismatch ends the test.
        ASSERT_EQ(ProfileNames(), (std::vector<std::string>{"Ann", "Bob", "Cy"}));
        EXPECT_EQ(m_pManager->m_iProfile, c.m_iCurrent);
        // With an unknown name or a cut file no profile becomes current, and the options keep
        // their start values.
        const bool bBob = c.m_iCurrent == 1;
        EXPECT_EQ(m_pManager->m_uiMouseSensitivity, bBob ? 5 : 2);
        EXPECT_EQ(m_pManager->m_bInvertMouseX, bBob ? 1u : 0u);
        EXPECT_FLOAT_EQ(m_Services.m_afVolume[1], bBob ? 0.4f : 1.0f);
    }
}

TEST_F(ProfilesTest, TheProfileFileCarriesTheDateItWasSaved)
{
    ProfileTree tree = Named("Ann");
    ASSERT_TRUE(m_pManager->AddProfile(tree));
    ASSERT_TRUE(m_pManager->SaveProfile(0, 0));
    const std::string text = ProfileFiles::Read(m_pFiles->Profiles() + "/Ann_Profile/Ann_Profile.xml");
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string marker = "Saved On :";
    const size_t uiAt = text.find(marker);
    // Without the marker the offset below would point outside the text.
    ASSERT_NE(uiAt, std::string::npos) << text;
    const int iYear = std::atoi(text.c_str() + uiAt + marker.size());
    // The year of the clock on the wall (a save at midnight of New Year may see the next).
    EXPECT_GE(iYear, local.tm_year + 1900) << text.substr(uiAt, 40);
    // tm_year counts from 1900, so 126 means 2026.
    EXPECT_LE(iYear, local.tm_year + 1901) << text.substr(uiAt, 40);
}

TEST_F(ProfilesTest, TheDefaultProfilesCardsAreRestoredFromItsFileOnTheFirstLoadOfARun)
{
    OvSgNode* pHolder = AddCardHolder();

    // An earlier run started the act directly and took the card with the default profile.
    ProfileTree& rDefault = m_pManager->m_DefaultProfile;
    rDefault.SetEntry("Collectables", PROFILE_STRING, "", false);
    // No "Viewed" child here, so the card is restored as seen.
    ProfileEntry card(PROFILE_STRING, "Card", "Collectable");
    ProfileEntry id(PROFILE_STRING, "CardHolder", "Collectable_ID");
    card.AddChild(id, false);
    rDefault.FindEntry("Collectables", false)->AddChild(card, false);
    ASSERT_TRUE(m_pManager->SaveProfile(-1, 0));

    // This run: an empty default profile until the act loads.
    rDefault.Clear();
    // Clearing this flag makes the next restore read the default profile's file, as in a newly
    // started game.
    m_pManager->m_bDefaultProfileRead = 0;
    m_pManager->RestoreCollectedCards();
    EXPECT_EQ(m_Services.m_Calls, (std::vector<std::string>{"MarkCollected(Card,seen)"}));
    EXPECT_EQ(pHolder->m_uiBaseFlags & Bnf_Enabled, 0u);
    // Read once: what the run records later is not replaced by the file.
    rDefault.Clear();
    // Emptied so that the check below sees the calls of the second restore alone.
    m_Services.m_Calls.clear();
    m_pManager->RestoreCollectedCards();
    EXPECT_TRUE(m_Services.m_Calls.empty());

    RemoveCardHolder(pHolder);
}

TEST_F(ProfilesTest, DeletingKeepsTheCurrentProfileCurrent)
{
    const struct
    {
        int32_t iCount, iDeleted, iCurrent;
        // The last profile moves into the deleted one's place. Deleting P0 of three leaves P2, P1,
        // so a current index of 2 becomes 0 and still means P2. If the current profile itself is
        // deleted, the index drops by one: 1 becomes 0, and 0 becomes -1, meaning none.
        int32_t iCurrentAfter;
        std::vector<std::string> after;
    } cases[] = {
        {3, 0, 0, -1, {"P2", "P1"}}, {3, 2, 1, 1, {"P0", "P1"}}, {3, 0, 2, 0, {"P2", "P1"}},
        {3, 1, 2, 1, {"P0", "P2"}},  {3, 1, 1, 0, {"P0", "P2"}}, {3, 0, -1, -1, {"P2", "P1"}},
        {1, 0, 0, -1, {}},
    };
    for (const auto& c : cases)
    {
        m_pManager->m_Profiles.clear();
        for (int32_t i = 0; i < c.iCount; ++i)
        {
            ProfileTree tree = Named(("P" + std::to_string(i)).c_str());
            m_pManager->AddProfile(tree);
        }
        // Set directly, so that no options or cards are read for this case.
        m_pManager->m_iProfile = c.iCurrent;
        m_pManager->DeleteProfile(("P" + std::to_string(c.iDeleted)).c_str());
        SCOPED_TRACE(std::to_string(c.iDeleted) + " of " + std::to_string(c.iCount) + ", current " +
                     std::to_string(c.iCurrent));
        EXPECT_EQ(ProfileNames(), c.after);
        EXPECT_EQ(m_pManager->m_iProfile, c.iCurrentAfter);
    }
    // An unknown name deletes nothing.
    m_pManager->DeleteProfile("P9");
    EXPECT_TRUE(m_pManager->m_Profiles.empty());
}

TEST_F(ProfilesTest, DeletingRemovesTheFilesTheGameWroteAndOnlyThose)
{
    for (const char* pcName : {"Ann", "Bob"})
    {
        ProfileTree tree = Named(pcName);
        ASSERT_TRUE(m_pManager->AddProfile(tree));
    }
    const std::string ann = m_pFiles->Profiles() + "/Ann_Profile";
    const std::string bob = m_pFiles->Profiles() + "/Bob_Profile";
    for (int32_t i = 0; i < 2; ++i)
        ASSERT_TRUE(m_pManager->SaveProfile(i, 0));
    for (const std::string& folder : {ann, bob})
    {
        // The three kinds of file a save can leave: the save itself, a numbered checkpoint copy
        // and the temporary file of an interrupted write.
        ProfileFiles::Write(folder + "/SavedGames/Episode1.xml", "<a/>");
        ProfileFiles::Write(folder + "/SavedGames/Episode1.xml_2_0", "<a/>");
        ProfileFiles::Write(folder + "/SavedGames/.Episode1.xml.123-4.tmp", "");
    }
    ProfileFiles::Write(ann + "/.Ann_Profile.xml.55-1.tmp", "");
    // A file the game did not write; it must survive and so keeps Bob's folder in place.
    ProfileFiles::Write(bob + "/notes.txt", "mine");

    m_pManager->DeleteProfile("Ann");
    EXPECT_FALSE(ProfileFiles::Exists(ann));
    m_pManager->DeleteProfile("Bob");
    EXPECT_TRUE(ProfileFiles::Exists(bob + "/notes.txt"));
    EXPECT_FALSE(ProfileFiles::Exists(bob + "/Bob_Profile.xml"));
    EXPECT_FALSE(ProfileFiles::Exists(bob + "/SavedGames"));

    // Bob's folder still exists but no longer holds a profile file, so loading finds nothing.
    m_pManager->LoadProfiles();
    EXPECT_TRUE(m_pManager->m_Profiles.empty());
}
}  // namespace agtest
