/*
 * Drives an adventure game manager through the life of an act: starting it, loading it, linking or
 * restoring it, ending it, and going on to the next act or back to the front end. The fixture's
 * recorder stands in for the engine and logs the manager's calls as text, so the tests compare
 * strings such as "LoadEpisodeAct(2,1)" and their order. Time passes only through Frame and
 * Frames, and the manager's countdowns and states move with those updates. Clear empties the log,
 * so what a later check sees depends on where it was last called. Recorder fields such as the
 * settle count, the busy flag and the popup hold a sequence back until a test releases them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "OvAdventureGameTestSupport.h"

using namespace agtest;

TEST_F(AdventureGameTest, StartEpisodeOpensTheLoadScreenAndLoadsOnTheTenthUpdate)
{
    // The first argument is a position in the episode order table, not an episode number, and the
    // act counts from 0. Position 1 with act 0 therefore gives episode 2, act 1, while position 2
    // stands for episode 1 in the tests below.
    m_pManager->StartEpisode(1, 0);
    EXPECT_EQ(Calls(), std::vector<std::string>{"OpenLoadScreen(2)"});
    // Nine updates must leave the load pending and the tenth must issue it, so a countdown that is
    // off by one in either direction fails here.
    Frames(9);
    EXPECT_FALSE(Called("LoadEpisodeAct(2,1)"));
    Frame();
    EXPECT_EQ(Count("LoadEpisodeAct(2,1)"), 1);
    EXPECT_EQ(m_pManager->m_iActLoadState, 1);
    const ProfileEntry* pEpisode = m_pManager->m_DefaultProfile.FindEntry("EPISODE_2", false);
    ASSERT_NE(pEpisode, nullptr);
    // Starting act 1 also records it under the episode's own key, as text, in the default profile.
    EXPECT_STREQ(pEpisode->m_sValue.GetCString(), "1");

    // A countdown without an episode loads nothing; positions outside the table start nothing.
    Clear();
    m_pManager->m_iRequestedEpisodeIndex = -1;
    m_pManager->m_iActLoadDelay = 1;
    Frame();
    m_pManager->StartEpisode(5, 0);
    m_pManager->BeginActLoad(-1, 0);
    for (const std::string& call : Calls())
        EXPECT_TRUE(!call.starts_with("LoadEpisodeAct") && !call.starts_with("OpenLoadScreen")) << call;
}

TEST_F(AdventureGameTest, ContinuingChoosesTheSaveOrTheActAfterTheLastRecorded)
{
    const struct
    {
        int32_t iProfile;          // -1: the default profile
        int32_t iRecorded;         // EPISODE_1 of profile 0, 0 for none
        bool bSaveExists, bLoads;
        const char* pcLoad;        // the act load, or "" for none
        bool bLoadsSave;
    } cases[] = {
        {0, 2, false, false, "LoadEpisodeAct(1,3)", false},
        {0, 0, false, false, "LoadEpisodeAct(1,1)", false},
        {-1, 0, false, false, "", true},
        {0, 1, true, true, "", true},
        // A save that cannot be read continues with the act after the last recorded.
        {0, 1, true, false, "LoadEpisodeAct(1,2)", true},
        {0, 3, true, false, "LoadEpisodeAct(1,3)", true},
        {-1, 0, true, false, "LoadEpisodeAct(1,3)", true},
    };
    for (const auto& c : cases)
    {
        // The profile list is rebuilt for each case so that a recorded act cannot leak into the
        // next one. The default profile is not cleared here, so whatever it holds carries over,
        // and the order of the cases can matter to the rows with profile -1.
        m_pManager->m_Profiles.clear();
        m_pManager->m_Profiles.emplace_back();
        if (c.iRecorded)
            m_pManager->m_Profiles[0].SetEntry("EPISODE_1", PROFILE_INT, std::to_string(c.iRecorded).c_str(), false);
        m_pManager->m_iProfile = c.iProfile;
        m_pManager->m_Save.m_bSaveExists = c.bSaveExists;
        m_pManager->m_Save.m_bLoadSucceeds = c.bLoads;
        Clear();
        // Continuing picks the act after the recorded one, but no further than the third: recorded
        // 2 gives act 3, recorded 3 gives act 3 again, and nothing recorded gives act 1.
        m_pManager->BeginActLoad(2, OV_ACT_CONTINUE);
        const std::vector<std::string> calls = Calls();
        // All act loads are counted, whatever their arguments, so a second load beside the
        // expected one fails too, and a case that resumes from a save must show none.
        const long lLoads = std::count_if(calls.begin(), calls.end(),
                                          [](const std::string& s) { return s.starts_with("LoadEpisodeAct"); });
        SCOPED_TRACE(std::to_string(c.iProfile) + " " + std::to_string(c.iRecorded) + " " +
                     std::to_string(c.bSaveExists) + std::to_string(c.bLoads));
        EXPECT_EQ(lLoads, *c.pcLoad ? 1 : 0);
        if (*c.pcLoad)
        {
            EXPECT_TRUE(Called(c.pcLoad));
        }
        // This is checked apart from the act load because an unreadable save produces both calls:
        // the attempt to read it, then the act chosen in its place.
        EXPECT_EQ(Called(Text("LoadSaveGame", {c.iProfile, 1})), c.bLoadsSave);
    }
}

TEST_F(AdventureGameTest, ActLoadWaitsForTheApplicationThenLinksAndRestores)
{
    m_Recorder.m_Projects = {{OvString("Episode1_Act2Workspace.ZOV"), 0, 1}};
    m_pManager->BeginActLoad(2, 1);
    Clear();
    // An update before FinishLoad must not touch the managers, as they may be reset and linked
    // only once the application has finished loading.
    Frame();
    EXPECT_FALSE(Called("ResetManagers()"));
    FinishLoad();
    Frame();
    const std::vector<std::string> expected = {
        "RequestClockResume()", "ResetManagers()", "LinkManagers()",
        "AcquireUiPackage(Data/Episode_1/VelaTool/titletext)", "AcquireUiPackage(Data/Episode_1/VelaTool/endcredits)"};
    std::vector<std::string> calls = Calls();
    // Sound bank starts are dropped from the log because this test fixes only the order of the
    // other calls: reset first, then link, then the interface packages.
    calls.erase(std::remove_if(calls.begin(), calls.end(),
                               [](const std::string& s) { return s.starts_with("StartSoundBank"); }),
                calls.end());
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(m_pManager->m_iActLoadState, 0);

    // With a pending save the restore follows, and ends once it is complete.
    m_pManager->m_Save.m_bRestoreComplete = false;
    m_pManager->BeginActLoad(2, 1);
    m_pManager->m_pPendingSave = new OvXmlDocument;
    FinishLoad();
    Clear();
    Frame();
    EXPECT_TRUE(Called("RestoreCheckpoint()"));
    // State 2 means the act is linked but its restore is still running. The manager stays there
    // over as many updates as the restore needs, and EndRestore comes once, on the update that
    // finds it complete.
    EXPECT_EQ(m_pManager->m_iActLoadState, 2);
    Frame();
    EXPECT_FALSE(Called("EndRestore()"));
    m_pManager->m_Save.m_bRestoreComplete = true;
    Frame();
    EXPECT_EQ(Count("EndRestore()"), 1);
    EXPECT_EQ(m_pManager->m_iActLoadState, 0);
}

TEST_F(AdventureGameTest, EpisodeFoldersAndReleases)
{
    EXPECT_STREQ(m_pManager->GetEpisodeDataFolder(0).GetCString(), "Data/Prototype");
    // Zero and negative episode numbers share the prototype folder, and only positive ones get a
    // numbered folder.
    EXPECT_STREQ(m_pManager->GetEpisodeDataFolder(-3).GetCString(), "Data/Prototype");
    EXPECT_STREQ(m_pManager->GetEpisodeDataFolder(2).GetCString(), "Data/Episode_2");

    const struct
    {
        int32_t iCount, iEpisode;
        bool bReleased;
    } cases[] = {{2, 2, true}, {2, 1, true}, {2, 3, false}, {-1, 0, false}, {-1, 1, false}};
    for (const auto& c : cases)
    {
        // The count is the highest released episode: with 2, episodes 1 and 2 are released and 3
        // is not. A count of -1 releases none, not even episode 0.
        m_pManager->SetReleasedEpisodeCount(c.iCount);
        EXPECT_EQ(m_pManager->IsEpisodeReleased(c.iEpisode), c.bReleased) << c.iCount << " " << c.iEpisode;
    }
}

TEST_F(AdventureGameTest, EpisodeIsInstalledOnlyWhenAllThreeActWorkspacesOpen)
{
    namespace fs = std::filesystem;
    // The process id in the folder name keeps test processes that run at the same time out of each
    // other's files.
    const fs::path root = fs::temp_directory_path() / ("ag_installed_" + std::to_string(::getpid()));
    fs::create_directories(root / "Data/Episode_2/Workspace");
    const fs::path previous = fs::current_path();
    // The installed check opens paths relative to the working directory, so the process has to
    // stand in the temporary root while it runs.
    fs::current_path(root);
    m_pManager->SetEngine(nullptr);   // the real file check
    for (int iAct = 1; iAct <= 3; ++iAct)
    {
        // The check comes before the file is made, so it sees none, then one, then two of the
        // three workspaces, and must refuse each time.
        EXPECT_FALSE(m_pManager->IsEpisodeInstalled(2)) << iAct;
        // The stream is a temporary, so the file is closed at the end of this statement, before
        // the next check tries to open it.
        std::ofstream(root / ("Data/Episode_2/Workspace/Episode2_Act" + std::to_string(iAct) + ".Rur")) << "";
    }
    EXPECT_TRUE(m_pManager->IsEpisodeInstalled(2));
    EXPECT_FALSE(m_pManager->IsEpisodeInstalled(1));
    m_pManager->SetEngine(&m_Recorder);
    // The working directory goes back before the tree is deleted, otherwise the process would be
    // left standing in a removed folder.
    fs::current_path(previous);
    fs::remove_all(root);
}

TEST_F(AdventureGameTest, ActIsLearntFromTheFirstLiveActProject)
{
    const struct
    {
        const char* pcName;
        uint32_t uiExtFlags;
        int32_t iRefCount;
        bool bTaken;
        int32_t iEpisode, iAct;
    } cases[] = {
        {"Episode3_Act1Workspace.ZOV", 0, 1, true, 3, 1},
        {"Episode1_Act2_workspace.zov", 0, 1, true, 1, 2},
        // A project named by its path: its folders are not read as a part.
        {"Data/Episode_1/Workspace/Episode1_Act2.zov", 0, 1, true, 1, 2},
        {"Data\\Episode_3\\Workspace\\Episode3_Act1.ZOV", 0, 1, true, 3, 1},
        // The words are removed as written: a lower-case name reads as 0.
        {"episode1_act2_workspace.zov", 0, 1, true, 0, 0},
        {"Level_Act2Workspace.ZOV", 0, 1, false, 0, 0},
        {"Episode3_Act1Workspace.ZOV", 0x800, 1, false, 0, 0},
        {"Episode3_Act1Workspace.ZOV", 0, 0, false, 0, 0},
        {"EpisodeWorkspace.ZOV", 0, 1, false, 0, 0},
    };
    for (const auto& c : cases)
    {
        // An unrelated project always comes first, so a match also proves that the search goes on
        // past names that do not fit.
        m_Recorder.m_Projects = {{OvString("Other.ZOV"), 0, 1}, {OvString(c.pcName), c.uiExtFlags, c.iRefCount}};
        // The name is set again for each case because a match puts its episode and act in front of
        // it. Otherwise the second match would start from "e3_a1_Temp.xml".
        m_pManager->m_SaveCheckpointName = "Temp.xml";
        // No case expects -7, so finding it afterwards shows that a refused project left the
        // outputs unwritten.
        int32_t iEpisode = -7;
        int32_t iAct = -7;
        EXPECT_EQ(m_pManager->ReadActFromProjectName(&iEpisode, &iAct), c.bTaken) << c.pcName;
        if (!c.bTaken)
        {
            EXPECT_EQ(iEpisode, -7) << c.pcName;
            EXPECT_STREQ(m_pManager->m_SaveCheckpointName.GetCString(), "Temp.xml");
            continue;
        }
        EXPECT_EQ(iEpisode, c.iEpisode) << c.pcName;
        EXPECT_EQ(iAct, c.iAct) << c.pcName;
        // Episode3_Act1 turns "Temp.xml" into "e3_a1_Temp.xml", and the save and load names must
        // both take that value.
        const std::string save = "e" + std::to_string(c.iEpisode) + "_a" + std::to_string(c.iAct) + "_Temp.xml";
        EXPECT_EQ(m_pManager->m_SaveCheckpointName.GetCString(), save);
        EXPECT_EQ(m_pManager->m_LoadCheckpointName.GetCString(), save);
    }
}

TEST_F(AdventureGameTest, EndActRecordsSettlesAndLeavesTheActOnlyWhenCompleted)
{
    // The uncompleted pass has to run first: the default profile is kept between passes, and an
    // ACT_2 entry left by a completion would break the check that none exists.
    for (int32_t bCompleted : {0, 1})
    {
        m_pManager->m_iEpisode = 1;
        m_pManager->m_iAct = 2;
        m_pManager->m_pTitleTextJob = &m_Recorder.m_TitleJob;
        m_pManager->m_pEndCreditsJob = &m_Recorder.m_CreditsJob;
        m_pManager->m_bTitleTextLoading = 1;
        Clear();
        m_pManager->EndAct(bCompleted);
        const std::vector<std::string> expected = {
            "StartSettleCount()", "DetachCameraAreas()",
            "SuspendScripts(1)", Text("ResetScreenManager", {OvGameScreen_Inventory}),
            Text("ResetScreenManager", {OvGameScreen_MiniGame}), "ShutdownDecision()",
            "ShutdownFacts()", "ShutdownSubtitles()", "StopAllAudio()", "ReleaseUiPackage(title)",
            "ReleaseUiPackage(credits)"};
        EXPECT_EQ(Calls(), expected);
        // The act is recorded in the current profile; only a completion counts as finished.
        EXPECT_NE(m_pManager->m_DefaultProfile.FindEntry("ACT_2_TIME", true), nullptr);
        EXPECT_EQ(m_pManager->m_DefaultProfile.FindEntry("ACT_2", true) != nullptr, bCompleted != 0);
        // A completed act keeps its numbers because the update after the settle works out the next
        // act from them, while an abandoned act clears both to -1.
        EXPECT_EQ(m_pManager->m_iEpisode, bCompleted ? 1 : -1);
        EXPECT_EQ(m_pManager->m_iAct, bCompleted ? 2 : -1);
        EXPECT_EQ(m_pManager->m_iSoundBankState, 1);
        EXPECT_EQ(m_pManager->m_pTitleTextJob, nullptr);
        EXPECT_EQ(m_pManager->m_bTitleTextLoading, 0u);
        EXPECT_EQ(m_pManager->m_bActEnding, 1u);
        // With no settle frames left, one update finishes this ending before the next pass begins
        // another.
        m_Recorder.m_iSettleFrames = 0;
        Frame();
    }
}

TEST_F(AdventureGameTest, CompletedFirstActLoadsTheNextAfterTheSettleAndTheLoadScreen)
{
    m_pManager->m_iEpisode = 1;
    m_pManager->m_iAct = 1;
    m_pManager->EndAct(1);
    Clear();
    Frames(10);
    EXPECT_FALSE(Called("OpenLoadScreen(1)"));
    Frame();
    EXPECT_EQ(Count("OpenLoadScreen(1)"), 1);
    // The request holds the table position of episode 1, which is 2, and not the episode number.
    EXPECT_EQ(m_pManager->m_iRequestedEpisodeIndex, 2);
    // The bank starts again for the next act in the same update.
    EXPECT_EQ(Count("StartSoundBank()"), 1);
    // The teardown's update counts down the first of the ten frames.
    Frames(8);
    EXPECT_FALSE(Called("LoadEpisodeAct(1,2)"));
    Frame();
    EXPECT_EQ(Count("LoadEpisodeAct(1,2)"), 1);

    // An episode that is not in the order table goes to the load screen of episode 0 and loads nothing.
    FinishLoad();
    m_pManager->m_iEpisode = 7;
    m_pManager->m_iAct = 1;
    m_pManager->EndAct(1);
    m_Recorder.m_iSettleFrames = 0;
    Clear();
    // With the settle already over, the first update does the teardown and counts as one of the
    // ten. Eleven updates therefore run past the point where a load would have come.
    Frames(11);
    EXPECT_TRUE(Called("OpenLoadScreen(0)"));
    EXPECT_EQ(Count("LoadEpisodeAct(0,2)") + Count("LoadEpisodeAct(7,2)"), 0);
}

TEST_F(AdventureGameTest, CompletedLastActEndsTheEpisodeAndReturnsToTheFrontEnd)
{
    m_pManager->m_iEpisode = 2;
    m_pManager->m_iAct = 3;
    m_pManager->m_iProfile = 0;
    m_pManager->m_Profiles.resize(1);
    m_Recorder.m_uiEndActBusy = 1;
    m_Recorder.m_bPopup = true;
    m_pManager->EndAct(1);
    m_Recorder.m_iSettleFrames = 0;
    Clear();
    Frame();
    // Once the last act is over, the act number carries the steps of the ending: 4 while the
    // recorder reports the end of the act as busy, 5 while a popup is open, and -1 when the front
    // end is back.
    EXPECT_EQ(m_pManager->m_iAct, 4);
    EXPECT_TRUE(Called("LoadWorkspace(Data/Common/WorkSpace/Cutscene_FE_01.Rur)"));
    EXPECT_TRUE(Called("SetFrontEndCutscene(node)"));
    Frame();
    EXPECT_EQ(m_pManager->m_iAct, 4);
    m_Recorder.m_uiEndActBusy = 0;
    Frame();
    EXPECT_EQ(m_pManager->m_iAct, 5);
    EXPECT_TRUE(Called("SetLetterBox(0)"));
    Frame();
    EXPECT_EQ(m_pManager->m_iAct, 5);
    m_Recorder.m_bPopup = false;
    Clear();
    Frame();
    EXPECT_EQ(m_pManager->m_iAct, -1);
    const std::vector<std::string> expected = {"Fade(0)", "ShutdownPauseMenu()",
                                               "SwitchMenuScreen(3)", "ShowEpisodeComplete()"};
    std::vector<std::string> calls = Calls();
    // Only the first four calls are compared, and later ones are ignored. The minimum keeps a
    // shorter log from being padded with empty strings, so a missing call shows as a plain
    // mismatch.
    calls.resize(std::min(calls.size(), expected.size()));
    EXPECT_EQ(calls, expected);
}

TEST_F(AdventureGameTest, TitleAndCreditsPlayOnlyOnceTheirPackagesHaveLoaded)
{
    m_pManager->m_iEpisode = 1;
    m_pManager->LoadTitleAndCreditsPackages();
    Clear();
    m_pManager->ShowTitleText(1);
    m_pManager->ShowEndCredits();
    m_pManager->HideEndCredits();
    // The packages have been requested but not loaded, so showing or hiding their objects must
    // make no calls at all.
    EXPECT_TRUE(Calls().empty());

    m_Recorder.m_TitleJob.m_bLoaded = 1;
    m_Recorder.m_CreditsJob.m_bLoaded = 1;
    // Two updates run although one activation is expected, which proves that a loaded package's
    // scene is activated once and not again on every update.
    Frames(2);
    EXPECT_EQ(Count(Text("ActivateAndEnableScene", {long(AgTitleSceneId())})), 1);
    EXPECT_EQ(Count(Text("ActivateAndEnableScene", {long(AgCreditsSceneId())})), 1);

    // The title is shown and played in both passes, and only the visibility of the writer line
    // follows the argument. The 0 pass must hide that line explicitly, since the pass before it
    // left it showing.
    for (int32_t bWriter : {1, 0})
    {
        Clear();
        m_pManager->ShowTitleText(bWriter);
        const std::vector<std::string> expected = {
            Text("ShowUiObject", {long(AgTitleId()), 1}), Text("ShowUiObject", {long(AgTitleWriterId()), bWriter}),
            Text("PlayUiObject", {long(AgTitleId()), long(AgLabelAnimStart()), long(AgLabelAnimEnd())})};
        EXPECT_EQ(Calls(), expected);
    }
    Clear();
    m_pManager->ShowEndCredits();
    m_pManager->HideEndCredits();
    const std::vector<std::string> expected = {
        Text("ShowUiObject", {long(AgAllCreditsId()), 1}),
        Text("PlayUiObject", {long(AgAllCreditsId()), long(AgLabelAnimStart()), long(AgLabelAnimStop())}),
        Text("ShowUiObject", {long(AgAllCreditsId()), 0})};
    EXPECT_EQ(Calls(), expected);
    EXPECT_EQ(AgTitleWriterId(), StringIdHash("TITLETXT\\TITLETXT\\WRITER"));
}
