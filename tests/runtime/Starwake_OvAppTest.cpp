// The game application: construction, the end of start-up, the game switches,
// loading an act and adopting it in Update, the end of a session, the screen
// node, the settle count, messages, the web page at exit, the player identifier
// and the save-game write.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Starwake_TestDoubles.h"
#include "core/OvMessage.h"
#include "runtime/OvDefAsyncFileHandle.h"
#include "runtime/OvDefImageFormat.h"
#include "runtime/Starwake_UserProfile.h"
#include "runtime/Starwake_UserProfile_Fenn.h"
#include "runtime/Starwake_UserProfile_Quill.h"

using namespace starwake_test;

namespace
{
// A profile that counts its Apply.
class CountingProfile : public Starwake_UserProfile
{
public:
    using Starwake_UserProfile::Starwake_UserProfile;
    // The base class's Apply is not called, so selecting this profile changes nothing but the
    // count.
    void Apply() override { ++m_iApplied; }
    int m_iApplied = 0;
};

std::vector<std::string> ProfileNames(const Starwake_OvApp& rApp)
{
    std::vector<std::string> names;
    // The array stores plain void pointers, so an entry must have been appended as a
    // Starwake_UserProfile pointer for this cast back to be valid. The switch test converts its
    // own profile in that way before appending it.
    for (uint32_t i = 0; i < rApp.m_UserProfiles.GetCount(); ++i)
        names.push_back(static_cast<Starwake_UserProfile*>(rApp.m_UserProfiles.Get(i))->m_Name.GetCString());
    return names;
}

class StarwakeAppTest : public StarwakeFixture
{
protected:
    // The file the pending act request names, or "" without a request.
    std::string PendingFileName() const
    {
        // The tables below also use "" for a start that ends in the front end, so the result can
        // be compared with their pcLoaded directly.
        return m_App.m_pPendingLoad ? m_App.m_pPendingLoad->m_Job.m_FileName.GetCString() : "";
    }
    // Takes the scene's children out, so the next start begins with an empty scene.
    void EmptyScene()
    {
        // The first child is fetched anew on every turn, so the loop depends on RemoveFromTree
        // unlinking the node and needs no saved next pointer.
        while (OvSgNode* pChild = m_SceneGraph.m_pScene->m_pFirstChild)
            pChild->RemoveFromTree(1, 0);
    }
};

// The launcher's calls, argument vectors as texts.
std::vector<std::vector<std::string>> g_Launches;
// The launcher is set as a plain function pointer and has no object to record into, hence the
// global list. Returning 1 reports a successful start, as Starwake_SpawnLauncher does.
int RecordingLauncher(const char* const* ppcArgv)
{
    // The texts are copied, because the argument vector belongs to the caller and is read again
    // after the call has ended.
    std::vector<std::string> arguments;
    for (const char* const* pp = ppcArgv; *pp; ++pp)
        arguments.push_back(*pp);
    g_Launches.push_back(arguments);
    return 1;
}
}  // namespace

TEST(Starwake_OvApp, ConstructionSetsTheGamesDefaults)
{
    Starwake_OvApp app;
    EXPECT_EQ(app.m_iWidth, 1280);
    EXPECT_EQ(app.m_iHeight, 720);
    EXPECT_EQ(app.m_iColourBits, 32);
    EXPECT_EQ(app.m_iDepthBits, 24);
    // The application is constructed windowed; it is LoadSettings that sets this to 0.
    EXPECT_EQ(app.m_bWindowed, 1);
    EXPECT_EQ(app.m_bAlternateMode, 0);
    EXPECT_STREQ(app.GetName(), STARWAKE_TITLE);
    EXPECT_STREQ(app.m_AppName.GetCString(), STARWAKE_TITLE);
    EXPECT_EQ(app.m_UserProfiles.GetCount(), 0u);
    EXPECT_EQ(app.m_UserProfiles.m_uiGrowStep, 1);
    // -1 means that no answer about released episodes has been received, which keeps it apart from
    // a real count.
    EXPECT_EQ(app.m_iReleasedEpisodes, -1);
    EXPECT_EQ(app.m_bLoadPending, 0);
    // The identifier is empty until GetPlayerId is first called.
    EXPECT_STREQ(app.m_acPlayerId, "");
    EXPECT_EQ(app.GetScreenNode(), nullptr);
    // Construction alone registers the object as the application that OvGetApp returns.
    EXPECT_EQ(OvGetApp(), &app);
    // The three static profiles, with their own classes.
    EXPECT_STREQ(Starwake_UserProfile::GetPlayer()->m_Name.GetCString(), "Player");
    EXPECT_STREQ(Starwake_UserProfile_Quill::Get()->m_Name.GetCString(), "Quill");
    EXPECT_STREQ(Starwake_UserProfile_Fenn::Get()->m_Name.GetCString(), "Fenn");
}

// --- Start-up ----------------------------------------------------------------------------------

TEST_F(StarwakeAppTest, OnStartFillsTheDefaultSceneAndOpensTheFrontEnd)
{
    EXPECT_EQ(m_App.OnStart(), 1);

    EXPECT_EQ(m_App.m_ClassNames, (std::vector<std::string>{"OvSgBloom"}));
    EXPECT_EQ(m_App.m_WithRuntimeData, (std::vector<int>{1}));
    ASSERT_NE(m_App.m_pBloomNode, nullptr);
    ASSERT_NE(m_App.m_pGridInstance, nullptr);
    // The order matters in this comparison: the bloom node goes into the scene before the grid.
    EXPECT_EQ(m_SceneGraph.Children(), (std::vector<OvSgNode*>{static_cast<OvSgNode*>(m_App.m_pBloomNode),
                                                              static_cast<OvSgNode*>(m_App.m_pGridInstance)}));
    EXPECT_EQ(m_Gadgets.m_pGrid->m_Arguments, (std::vector<int>{0, 0, 0, 1}));
    // The grid is in the scene from the start but switched off.
    EXPECT_EQ(m_App.m_pGridInstance->m_uiBaseFlags & Bnf_Enabled, 0u);

    EXPECT_EQ(m_Camera.m_uiState, 0x12u);
    EXPECT_EQ(m_Overlay.m_Calls, (std::vector<int>{0}));
    EXPECT_EQ(ProfileNames(m_App), (std::vector<std::string>{"Player", "Quill", "Fenn"}));
    // The array holds base-class addresses as void pointers. The derived pointer is converted to
    // the base first, because the two addresses need not be equal.
    EXPECT_EQ(m_App.m_UserProfiles.Get(1), static_cast<Starwake_UserProfile*>(Starwake_UserProfile_Quill::Get()));

    // No "-Episode": the front end's screen 1, no act.
    EXPECT_EQ(m_Menus.m_Screens, (std::vector<int32_t>{1}));
    EXPECT_EQ(m_App.m_bLoadPending, 0);
    EXPECT_EQ(m_App.m_pPendingLoad, nullptr);
    // The inventory is loaded as part of LoadEpisodeAct, so a start into the front end leaves it
    // alone.
    EXPECT_EQ(m_Inventory.m_iLoads, 0);
}

TEST_F(StarwakeAppTest, StartUpCompletesWithEveryNeighbourAbsent)
{
    RemoveNeighbours();
    // Without a file manager LoadEpisodeAct cannot make a request record, which leads to the empty
    // load further down.
    m_App.m_apCachedManagers[OvCached_File] = nullptr;
    m_App.m_bMakeBloom = false;
    // The switches for recording and sound reach for neighbours that are no longer there, so
    // start-up has to step over them and still handle the ones that follow.
    m_App.TokeniseCommandLine("-User Quill -RecordCheckpoints -NoAudio -Episode 1");
    EXPECT_EQ(m_App.OnStart(), 1);
    EXPECT_EQ(m_App.m_pGridInstance, nullptr);
    EXPECT_EQ(ProfileNames(m_App).size(), 3u);
    // Profiles are static objects and not neighbours, so selecting one by name still works.
    EXPECT_EQ(m_App.m_pSelectedProfile, static_cast<Starwake_UserProfile*>(Starwake_UserProfile_Quill::Get()));
    EXPECT_EQ(m_App.m_iEpisode, 1);
    EXPECT_EQ(m_App.m_iAct, 1);
    // No file manager made no request: the next frame finishes the load empty.
    EXPECT_EQ(m_App.m_bLoadPending, 1);
    // A pending load without a request counts as finished, so one Update is enough to clear it.
    m_App.Update();
    EXPECT_EQ(m_App.m_bLoadPending, 0);
    EXPECT_EQ(m_App.m_pActRoot, nullptr);
    EXPECT_EQ(m_App.OnEndSession(), 1);
    // 0 reports that nothing was saved, as there is no adventure game manager to do it.
    EXPECT_EQ(m_App.SaveGame(), 0);
}

TEST_F(StarwakeAppTest, TheSwitchWalk)
{
    struct Case
    {
        const char* pcArguments;
        const char* pcLoaded;   // the act workspace requested, "" for the front end
        const char* pcProfile;  // the selected profile, "" for none
        float fVolume;
        // Expected recording state. It also decides the counter, which goes to 0 when recording
        // starts and otherwise keeps the 5 set before the start.
        int32_t bRecording;
    };
    // "-Act" counts when it follows the episode directly; with "-GameDifficulty 1" in between, act
    // 1 is loaded. "-GameDifficulty" takes the next word as its value, so in "-GameDifficulty
    // -Episode 2" the episode is swallowed and the front end appears. An episode that is not a
    // number becomes 0, whose workspaces lie under Data/Prototype. "-Episode" and "-Act" match in
    // any case, while "-NoAudio", "-RecordCheckpoints" and profile names must match exactly.
    const Case cases[] = {
        {"-Episode 2 -Act 3", "Data/Episode_2/Workspace/Episode2_Act3.rur", "", 1.0f, 0},
        {"-Episode 2", "Data/Episode_2/Workspace/Episode2_Act1.rur", "", 1.0f, 0},
        {"-Episode 2 -GameDifficulty 1 -Act 3", "Data/Episode_2/Workspace/Episode2_Act1.rur", "", 1.0f, 0},
        {"-GameDifficulty -Episode 2", "", "", 1.0f, 0},
        {"-episode 2 -ACT 3", "Data/Episode_2/Workspace/Episode2_Act3.rur", "", 1.0f, 0},
        {"-Episode abc", "Data/Prototype/Workspace/Episode0_Act1.rur", "", 1.0f, 0},
        {"-Episode -Act 4", "Data/Prototype/Workspace/Episode0_Act4.rur", "", 1.0f, 0},
        {"-User Nobody", "", "", 1.0f, 0},
        // The name that matched no profile is tested as a switch itself.
        {"-User -Episode 3", "Data/Episode_3/Workspace/Episode3_Act1.rur", "", 1.0f, 0},
        {"-User Player -Episode 1", "Data/Episode_1/Workspace/Episode1_Act1.rur", "Player", 1.0f, 0},
        {"-User player", "", "", 1.0f, 0},
        {"-User Tester", "", "Tester", 1.0f, 0},
        {"-NoAudio", "", "", 0.0f, 0},
        {"-noaudio", "", "", 1.0f, 0},
        {"-RecordCheckpoints", "", "", 1.0f, 1},
        {"-recordcheckpoints", "", "", 1.0f, 0},
        // A value switch given last reads nothing beyond the list.
        {"-Episode", "", "", 1.0f, 0},
        {"-Episode 2 -Act", "Data/Episode_2/Workspace/Episode2_Act1.rur", "", 1.0f, 0},
        {"-User", "", "", 1.0f, 0},
    };
    // Every act a case asks for is installed (an act that is not is the next test's).
    const fs::path previous = fs::current_path();
    // Workspace paths are relative, so the working directory decides which acts count as
    // installed. It belongs to the whole process and is put back after the loop.
    fs::current_path(m_Folder);
    for (const Case& c : cases)
        if (*c.pcLoaded)
        {
            fs::create_directories(fs::path(c.pcLoaded).parent_path());
            // An empty file will do: start-up looks for the workspace and queues the load, but no
            // queued load is run in this test.
            WriteWholeFile(c.pcLoaded, "");
        }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcArguments);
        m_App.m_Arguments.Clear();
        m_App.TokeniseCommandLine(c.pcArguments);
        // OnStart adds the three static profiles on every call, so without a reset they would pile
        // up from row to row.
        GrowArrayFree(&m_App.m_UserProfiles);
        GrowArrayInit(&m_App.m_UserProfiles);
        // A profile ahead of the static ones shows that Apply runs.
        CountingProfile tester("Tester");
        // Converted to the base class before it becomes a void pointer, because that is the type
        // it is cast back to when the array is read.
        m_App.m_UserProfiles.Append(static_cast<void*>(static_cast<Starwake_UserProfile*>(&tester)));
        m_App.m_pSelectedProfile = nullptr;
        // The application's reference to the last row's request is given up here in place of
        // Update, which would otherwise do it on adoption.
        OvNodeBase::Release(m_App.m_pPendingLoad);
        m_App.m_pPendingLoad = nullptr;
        m_App.m_bLoadPending = 0;
        m_Audio.m_fVolume = 1.0f;
        m_Adventure.m_bRecording = 0;
        // A value other than 0, so that a reset by the recording switch can be seen.
        m_Adventure.m_iRecordingCounter = 5;
        m_Menus.m_Screens.clear();

        EXPECT_EQ(m_App.OnStart(), 1);
        // These three checks describe one choice: either a workspace is requested and no screen
        // opens, or screen 1 opens and nothing is pending.
        EXPECT_EQ(PendingFileName(), c.pcLoaded);
        EXPECT_EQ(m_App.m_bLoadPending, *c.pcLoaded ? 1 : 0);
        EXPECT_EQ(m_Menus.m_Screens, *c.pcLoaded ? std::vector<int32_t>{} : std::vector<int32_t>{1});
        // The right side is a std::string, so the texts are compared and not two pointers.
        EXPECT_EQ(m_App.m_pSelectedProfile ? m_App.m_pSelectedProfile->m_Name.GetCString() : "",
                  std::string(c.pcProfile));
        // Apply must run once for the selected profile and not at all for one that is merely in
        // the list.
        EXPECT_EQ(tester.m_iApplied, std::string(c.pcProfile) == "Tester" ? 1 : 0);
        if (std::string(c.pcProfile) == "Player")
        {
            EXPECT_EQ(m_App.m_pSelectedProfile, Starwake_UserProfile::GetPlayer());
        }
        EXPECT_EQ(m_Audio.m_fVolume, c.fVolume);
        EXPECT_EQ(m_Adventure.m_bRecording, c.bRecording);
        EXPECT_EQ(m_Adventure.m_iRecordingCounter, c.bRecording ? 0 : 5);

        // The tester ends with this turn of the loop, while the array and the selection hold plain
        // pointers to it, so both are cleared first.
        m_App.m_pSelectedProfile = nullptr;
        GrowArrayFree(&m_App.m_UserProfiles);
        GrowArrayInit(&m_App.m_UserProfiles);
        // OnStart puts a bloom node and a grid into the scene each time; they are removed before
        // the next start.
        EmptyScene();
    }
    fs::current_path(previous);
}

// An act whose workspace is not there starts the episode's first act, and an
// episode without one shows the front end; each says which workspace it looked
// for, rather than leaving a black window.
TEST_F(StarwakeAppTest, AnActThatIsNotInstalledFallsBackWithAMessage)
{
    const fs::path previous = fs::current_path();
    fs::current_path(m_Folder);
    fs::create_directories("Data/Episode_1/Workspace");
    // Only the first act of episode 1 is installed, which gives the table one act that exists, one
    // that can fall back and an episode with nothing to fall back to.
    WriteWholeFile("Data/Episode_1/Workspace/Episode1_Act1.rur", "");
    const struct
    {
        const char* pcArguments;
        const char* pcLoaded;
        // Everything the start may print. When the episode is not installed, the message names the
        // workspace that was asked for, Episode2_Act2, and not the first act's.
        const char* pcSaid;
    } cases[] = {
        {"-Episode 1 -Act 1", "Data/Episode_1/Workspace/Episode1_Act1.rur", ""},
        {"-Episode 1 -Act 3",
         "Data/Episode_1/Workspace/Episode1_Act1.rur",
         "Episode 1 has no act 3 (no workspace Data/Episode_1/Workspace/Episode1_Act3.rur); starting act 1.\n"},
        {"-Episode 2 -Act 2", "",
         "Episode 2 is not installed (no workspace Data/Episode_2/Workspace/Episode2_Act2.rur); showing the front "
         "end.\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pcArguments);
        m_App.m_Arguments.Clear();
        m_App.TokeniseCommandLine(c.pcArguments);
        // The first two rows leave a queued request behind, which would otherwise still be there
        // when the last row expects none.
        OvNodeBase::Release(m_App.m_pPendingLoad);
        m_App.m_pPendingLoad = nullptr;
        m_App.m_bLoadPending = 0;
        m_Menus.m_Screens.clear();
        testing::internal::CaptureStdout();
        EXPECT_EQ(m_App.OnStart(), 1);
        // An exact comparison, so the row with an installed act also shows that a normal start is
        // silent.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.pcSaid);
        EXPECT_EQ(PendingFileName(), c.pcLoaded);
        EXPECT_EQ(m_Menus.m_Screens, *c.pcLoaded ? std::vector<int32_t>{} : std::vector<int32_t>{1});
        GrowArrayFree(&m_App.m_UserProfiles);
        GrowArrayInit(&m_App.m_UserProfiles);
        EmptyScene();
    }
    fs::current_path(previous);
}

// --- Loading an act --------------------------------------------------------------------------------

TEST_F(StarwakeAppTest, LoadEpisodeActQueuesTheWorkspaceAndUpdateAdoptsItsRoot)
{
    m_App.m_iReleasedEpisodes = 5;
    m_App.LoadEpisodeAct(2, 3);

    // Borrowed from the application without a reference of its own, so it is used up to the Update
    // that adopts the act and not after it.
    OvDefAsyncFileHandle* pRequest = m_App.m_pPendingLoad;
    ASSERT_NE(pRequest, nullptr);
    EXPECT_EQ(PendingFileName(), "Data/Episode_2/Workspace/Episode2_Act3.rur");
    // The asynchronous bit queued it; the rest of flags 26 travel with it.
    EXPECT_EQ(pRequest->m_Job.m_uiFlags, STARWAKE_ACT_LOAD_FLAGS & ~OV_LOAD_ASYNC);
    // The load is tied to the game's window and names no node to attach to; the finished root is
    // picked up by Update instead.
    EXPECT_EQ(pRequest->m_Job.m_pParent, m_Window.m_pWindow);
    EXPECT_EQ(pRequest->m_Job.m_pAttachNode, nullptr);
    EXPECT_EQ(pRequest->GetState(), OV_JOB_QUEUED);

    EXPECT_EQ(m_App.m_iEpisode, 2);
    EXPECT_EQ(m_App.m_iAct, 3);
    // The episode and act are handed to the adventure game manager when the load is requested, not
    // when it finishes.
    EXPECT_EQ(m_Adventure.m_iEpisode, 2);
    EXPECT_EQ(m_Adventure.m_iAct, 3);
    // Restoring lasts from the request until Update has dealt with the result, whether or not an
    // act came of it.
    EXPECT_EQ(m_Adventure.IsRestoring(), 1);
    EXPECT_EQ(m_Inventory.m_iLoads, 1);
    EXPECT_EQ(m_Objectives.m_Calls, (std::vector<std::vector<int32_t>>{{-1, -1, 0}}));
    EXPECT_EQ(m_App.m_bLoadPending, 1);
    EXPECT_EQ(m_Adventure.m_bLoading, 1);

    // Frames before the load finishes only copy the released count.
    m_App.Update();
    EXPECT_EQ(m_Adventure.m_iReleased, 5);
    EXPECT_EQ(m_App.m_pPendingLoad, pRequest);
    EXPECT_EQ(m_App.m_bLoadPending, 1);

    // Runs the queued job, which builds the root but does not make it the current act; that takes
    // the next Update.
    FinishQueuedLoads();
    EXPECT_EQ(m_Workspaces.m_Read, (std::vector<std::string>{"Data/Episode_2/Workspace/Episode2_Act3.rur"}));
    ASSERT_EQ(pRequest->GetState(), OV_JOB_FINISHED);
    ASSERT_EQ(m_Workspaces.m_Built.size(), 1u);
    OvNodeBase* pRoot = m_Workspaces.m_Built[0];
    // The count is changed between frames to show that Update copies the current value and not the
    // one from when the load began.
    m_App.m_iReleasedEpisodes = 4;
    m_App.Update();
    EXPECT_EQ(m_App.m_pActRoot, pRoot);
    EXPECT_EQ(pRoot->GetRefCount(), 1);  // the act root's reference only
    EXPECT_EQ(m_App.m_pPendingLoad, nullptr);
    EXPECT_EQ(m_App.m_bLoadPending, 0);
    EXPECT_EQ(m_Adventure.IsRestoring(), 0);
    EXPECT_EQ(m_Adventure.m_iReleased, 4);
    // One copy came from the waiting frame and one from the adopting frame.
    EXPECT_EQ(m_Adventure.m_iReleasedCopies, 2);

    // Later frames leave the act alone.
    m_App.Update();
    EXPECT_EQ(m_App.m_pActRoot, pRoot);
}

TEST_F(StarwakeAppTest, AnActOfZeroOrLessIsActOne)
{
    // The act is corrected before anything uses it, so the file name, the application and the
    // adventure game manager agree on act 1.
    m_App.LoadEpisodeAct(1, -4);
    EXPECT_EQ(PendingFileName(), "Data/Episode_1/Workspace/Episode1_Act1.rur");
    EXPECT_EQ(m_App.m_iAct, 1);
    EXPECT_EQ(m_Adventure.m_iAct, 1);
}

TEST_F(StarwakeAppTest, AMissingWorkspaceEndsWithAnEmptyActRoot)
{
    // A first act is in place; the second one's workspace is missing.
    m_App.LoadEpisodeAct(1, 1);
    FinishQueuedLoads();
    m_App.Update();
    ASSERT_NE(m_App.m_pActRoot, nullptr);

    // The failure shows up when the job runs, not when it is requested, so LoadEpisodeAct still
    // queues a request as usual.
    m_Workspaces.m_bMissing = true;
    m_App.LoadEpisodeAct(1, 2);
    FinishQueuedLoads();
    m_App.Update();
    // The first act must not stay in place after a failed load: its root is gone, and the pending
    // and restoring states are cleared as after a success.
    EXPECT_EQ(m_App.m_pActRoot, nullptr);
    EXPECT_EQ(m_App.m_pPendingLoad, nullptr);
    EXPECT_EQ(m_App.m_bLoadPending, 0);
    EXPECT_EQ(m_Adventure.IsRestoring(), 0);
}

TEST_F(StarwakeAppTest, AnActWithoutARequestRecordFinishesEmpty)
{
    m_App.m_apCachedManagers[OvCached_File] = nullptr;
    m_App.LoadEpisodeAct(3, 1);
    EXPECT_EQ(m_App.m_pPendingLoad, nullptr);
    // Pending without a request is a valid state. It leaves the ending to Update, so a load that
    // could not be queued closes by the same path as the others.
    EXPECT_EQ(m_App.m_bLoadPending, 1);
    EXPECT_EQ(m_Adventure.IsRestoring(), 1);
    m_App.Update();
    EXPECT_EQ(m_App.m_bLoadPending, 0);
    EXPECT_EQ(m_App.m_pActRoot, nullptr);
    EXPECT_EQ(m_Adventure.IsRestoring(), 0);
}

// --- End of session, screen node, settle count ---------------------------------------------------

TEST_F(StarwakeAppTest, OnEndSessionTakesTheGridOutAndDropsTheAct)
{
    // The act is installed in the test's own folder, not wherever it runs from.
    const fs::path previous = fs::current_path();
    fs::current_path(m_Folder);
    WriteWholeFile("Data/Episode_1/Workspace/Episode1_Act1.rur", "");
    m_App.TokeniseCommandLine("-Episode 1");
    m_App.OnStart();
    FinishQueuedLoads();
    m_App.Update();
    // The directory is put back before the ASSERT lines, because a failing ASSERT leaves the test
    // at once and would skip it.
    fs::current_path(previous);
    OvNodeBase* pGrid = m_App.m_pGridInstance;
    ASSERT_NE(pGrid, nullptr);
    ASSERT_NE(m_App.m_pActRoot, nullptr);
    // A reference of the test's own keeps the grid alive after the session ends, so that its
    // parent and count can still be checked.
    pGrid->AddRef();

    EXPECT_EQ(m_App.OnEndSession(), 1);
    EXPECT_EQ(m_App.m_pGridInstance, nullptr);
    EXPECT_EQ(m_App.m_pActRoot, nullptr);
    // The bloom node stays in the scene; only the grid is taken out.
    EXPECT_EQ(m_SceneGraph.Children(), (std::vector<OvSgNode*>{static_cast<OvSgNode*>(m_App.m_pBloomNode)}));
    EXPECT_EQ(static_cast<OvSgNode*>(pGrid)->m_pParent, nullptr);
    EXPECT_EQ(pGrid->GetRefCount(), 1);  // only the test's
    OvNodeBase::Release(pGrid);
}

TEST_F(StarwakeAppTest, TheScreenNodeIsHeldUntilReplacedOrSettled)
{
    OvSgNode* pFirst = MakeNode<OvSgNode>("First");
    OvSgNode* pSecond = MakeNode<OvSgNode>("Second");
    m_App.SetScreenNode(pFirst);
    // One reference is the test's and one is the application's.
    EXPECT_EQ(pFirst->GetRefCount(), 2);
    OvNodeBase* pGot = m_App.GetScreenNode();
    EXPECT_EQ(pGot, pFirst);
    // GetScreenNode adds a reference for the caller, who must release it, as the next line does.
    EXPECT_EQ(pFirst->GetRefCount(), 3);
    OvNodeBase::Release(pGot);

    m_App.SetScreenNode(pSecond);
    EXPECT_EQ(pFirst->GetRefCount(), 1);
    EXPECT_EQ(pSecond->GetRefCount(), 2);
    // Setting the node that is already held must neither add a reference nor drop the last one, so
    // the count stays at 2.
    m_App.SetScreenNode(pSecond);
    EXPECT_EQ(pSecond->GetRefCount(), 2);

    // An act is loaded first so that StartSettleCount has an act root to let go of as well as the
    // screen node.
    m_App.LoadEpisodeAct(1, 1);
    FinishQueuedLoads();
    m_App.Update();
    ASSERT_NE(m_App.m_pActRoot, nullptr);
    m_App.StartSettleCount();
    // The flag marks the count as running and the counter starts from 0. The same call has already
    // dropped the screen node and the act root.
    EXPECT_EQ(m_App.m_bCountdownFlag, 1);
    EXPECT_EQ(m_App.m_iCountdown, 0);
    EXPECT_EQ(m_App.GetScreenNode(), nullptr);
    EXPECT_EQ(m_App.m_pActRoot, nullptr);
    EXPECT_EQ(pSecond->GetRefCount(), 1);
    OvNodeBase::Release(pFirst);
    OvNodeBase::Release(pSecond);
}

// --- Messages ------------------------------------------------------------------------------------

TEST_F(StarwakeAppTest, OnlyMessagesWithTheFlagBitAreHandled)
{
    struct CountingChannel : OvMessageHandlerBase
    {
        void HandleMessage(OvMessage* pMessage) override { ++m_iHandled; }
        int m_iHandled = 0;
    } channel;
    OvMessage message;
    message.m_pHandler = &channel;
    // The two messages differ only in the first argument of SetCommand, so that value alone
    // decides whether the handler is called.
    message.SetCommand(0, 1);
    m_App.HandleMessage(&message);
    EXPECT_EQ(channel.m_iHandled, 0);
    message.SetCommand(1, 1);
    m_App.HandleMessage(&message);
    EXPECT_EQ(channel.m_iHandled, 1);
    // A null message must be ignored without a crash; there is no result to check.
    m_App.HandleMessage(nullptr);
}

// --- The web page at exit ------------------------------------------------------------------------

TEST_F(StarwakeAppTest, OpenPendingUrlLaunchesXdgOpenWithThePageAsOneArgument)
{
    // The launcher is static, so it also serves the second application made below, and it must be
    // put back at the end of the test.
    Starwake_OvApp::SetLauncher(&RecordingLauncher);
    struct Case
    {
        int32_t iRequest;
        int32_t iIndex;
        bool bLaunches;
    };
    // A page opens when the request is exactly 1 and the index lies between 0 and 3. An index of 4
    // or a negative one opens nothing, nor does a request of 0 or 2 with a valid index.
    const Case cases[] = {{1, 2, true}, {1, 0, true}, {1, 3, true}, {1, 4, false},
                          {1, -1, false}, {1, INT32_MIN, false}, {0, 1, false}, {2, 1, false}};
    for (const Case& c : cases)
    {
        g_Launches.clear();
        Starwake_WebPageRequest* pRequest = m_App.GetWebPageRequestPair();
        // Both getters give the same address, so a request written through one is seen through the
        // other.
        EXPECT_EQ(static_cast<const void*>(m_App.GetWebPageRequest()), static_cast<const void*>(pRequest));
        pRequest->m_iRequest = c.iRequest;
        pRequest->m_iIndex = c.iIndex;
        m_App.OpenPendingUrl();
        if (c.bLaunches)
        {
            // The address is an argument of its own and not part of a command line, so no
            // character in it can split it.
            const std::vector<std::string> expected{"xdg-open", g_apcStarwakeWebPages[c.iIndex]};
            EXPECT_EQ(g_Launches, std::vector<std::vector<std::string>>{expected}) << c.iIndex;
            // Opened once: the request is used up.
            EXPECT_EQ(pRequest->m_iRequest, 0);
            // The second call must not launch again, because the first one set the request back to
            // 0.
            m_App.OpenPendingUrl();
            EXPECT_EQ(g_Launches.size(), 1u);
        }
        else
        {
            EXPECT_TRUE(g_Launches.empty()) << c.iRequest << " " << c.iIndex;
        }
    }
    // The destructor opens a page still pending.
    g_Launches.clear();
    {
        // The inner block ends this application's life before the launches are checked.
        Starwake_OvApp other;
        other.GetWebPageRequestPair()->m_iRequest = 1;
        other.GetWebPageRequestPair()->m_iIndex = 1;
    }
    EXPECT_EQ(g_Launches, (std::vector<std::vector<std::string>>{{"xdg-open", g_apcStarwakeWebPages[1]}}));
    // Null stands for the built-in launcher, as the next line confirms.
    Starwake_OvApp::SetLauncher(nullptr);
    EXPECT_EQ(Starwake_OvApp::GetLauncher(), &Starwake_SpawnLauncher);
}

TEST(Starwake_SpawnLauncher, StartsTheProgramWithoutAShell)
{
    // The process number in the name keeps test runs at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("Starwake_SpawnLauncher_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // A shell would run the second command; spawned directly, it is one file name.
    const std::string name = (folder / "page; touch injected").string();
    const char* const apcArguments[] = {"touch", name.c_str(), nullptr};
    EXPECT_EQ(Starwake_SpawnLauncher(apcArguments), 1);
    // The launcher reports that the program started, not that it finished, so the file may appear
    // later. The wait allows 500 steps of 10 ms, about five seconds.
    for (int i = 0; i < 500 && !fs::exists(name); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(name));
    // A relative name would be created in the working directory, so that place is checked as well
    // as the test's folder.
    EXPECT_FALSE(fs::exists("injected"));
    EXPECT_FALSE(fs::exists(folder / "injected"));

    const char* const apcMissing[] = {"starwake-no-such-program", nullptr};
    // A program that cannot be found is reported as 0, so the 1 above really means that it was
    // started.
    EXPECT_EQ(Starwake_SpawnLauncher(apcMissing), 0);
    const char* const apcEmpty[] = {nullptr};
    EXPECT_EQ(Starwake_SpawnLauncher(apcEmpty), 0);
    fs::remove_all(folder);
}

// --- Player identifier and save games -------------------------------------------------------------

TEST_F(StarwakeAppTest, ThePlayerIdIsMadeOnceAndKeptInItsOwnFile)
{
    // Copied into a string, because GetPlayerId returns the application's own buffer, as the
    // pointer comparison below shows.
    const std::string id = m_App.GetPlayerId();
    ASSERT_EQ(id.size(), STARWAKE_PLAYER_ID_LENGTH);
    // The identifier consists of lower-case hexadecimal digits alone.
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(m_App.GetPlayerId(), m_App.m_acPlayerId);
    const fs::path file = m_Folder / "Starwake" / STARWAKE_PLAYER_ID_FILE;
    EXPECT_EQ(ReadWholeFile(file), id + "\n");

    // Another run reads the same identifier; the settings file never holds it.
    {
        Starwake_OvApp next;
        // This application is built without the fixture's managers, so it is given the file
        // manager it needs to reach the identifier file.
        next.m_apCachedManagers[OvCached_File] = &m_Files;
        EXPECT_EQ(std::string(next.GetPlayerId()), id);
        // Writes a settings file, so that the search for the identifier below has real contents to
        // look through.
        next.SaveSettings();
    }
    EXPECT_EQ(ReadWholeFile(SettingsPath()).find(id), std::string::npos);

    // A damaged file is replaced by a new identifier.
    for (const std::string& damaged : {std::string("abc\n"), id.substr(0, 39) + "g\n", id + "0\n", id + " x\n"})
    {
        // The four kinds of damage are a text that is too short, one with "g" as its last
        // character, one digit too many, and extra text after a blank. A valid beginning does not
        // save any of them.
        WriteWholeFile(file, damaged);
        // A new application is needed each time, because m_App already holds its identifier in
        // memory and would not look at the file again.
        Starwake_OvApp next;
        next.m_apCachedManagers[OvCached_File] = &m_Files;
        const std::string fresh = next.GetPlayerId();
        EXPECT_EQ(fresh.size(), STARWAKE_PLAYER_ID_LENGTH);
        EXPECT_NE(fresh, id);
        // The replacement is saved at once, so the next run finds a valid identifier.
        EXPECT_EQ(ReadWholeFile(file), fresh + "\n");
    }
}

TEST_F(StarwakeAppTest, SaveGameIsTheAdventureGameManagersWrite)
{
    for (int iResult : {1, 0})
    {
        // Success and failure are both tried, so that a SaveGame with a fixed result could not
        // pass.
        m_Adventure.m_iSaveResult = iResult;
        EXPECT_EQ(m_App.SaveGame(), iResult);
    }
}
