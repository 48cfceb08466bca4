// The demo episode's three acts over the generated data: acts 2 and 3 play the
// one room under their own projects, so the game knows which act runs and reads
// that act's item table and objectives; leaving an act for the menus reads no
// table of an act that no longer runs; a solved terminal saves a checkpoint and
// both solved end the act; the act menu offers the acts the profile reached.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "OvDemoEpisodeRunTest.h"
#include "core/OvStringIdHash.h"
#include "game/OvGameXmlFiles.h"
#include "game/OvAdventureGameCollectables.h"
#include "platform/OvPlayerInputOptions.h"
#include "game/frontend/Starwake_EpisodeMenu.h"
#include "game/screens/OvAdventureGame_CollectablesManager.h"
#include "game/ProfileTree.h"
#include "game/screens/OvAdventureGame_DecisionManager.h"
#include "game/OvAdventureGame_InteractablesManager.h"
#include "game/hud/OvAdventureGame_HudManager.h"
#include "game/screens/OvAdventureGame_Inventory.h"
#include "game/screens/OvAdventureGame_InventoryManager.h"
#include "game/screens/OvAdventureGame_ObjectivesManager.h"
#include "game/hud/OvAdventureGame_OverlayManager.h"
#include "script/OvSgLuaScriptNode.h"
#include "tools/demo/OvDemoCollectables.h"
#include "tools/demo/OvDemoMiniGames.h"
#include "tools/demo/OvDemoObjectives.h"

namespace
{
namespace fs = std::filesystem;

// What an episode's save holds: the act its "Stage" names (0 when it names none)
// and whether it holds a checkpoint (saved nodes or the managers' state beside "Stage").
struct OvSavedStage
{
    int32_t m_iAct = 0;
    bool m_bCheckpoint = false;
};
OvSavedStage ReadSavedStage(const std::string& path)
{
    OvSavedStage stage;
    std::unique_ptr<OvXmlDocument> pDocument = OvReadXmlFile(path.c_str());
    if (!pDocument)
        return stage;
    OvAttribute& root = pDocument->GetRoot();
    for (int32_t i = 0; i < root.GetChildCount(); ++i)
    {
        OvAttribute* pChild = root.GetChild(i);
        if (!pChild->IsNamed("Stage"))
            stage.m_bCheckpoint = true;
        else if (const OvAttribute* pAct = pChild->FindChild("act"))
            stage.m_iAct = std::atoi(pAct->m_Text.GetCString());
    }
    return stage;
}

class OvDemoActsTest : public OvDemoEpisodeRunTest
{
protected:
    // The manager outlives the test: the profiles a test made are forgotten.
    void TearDown() override
    {
        if (m_pAdventure)
        {
            m_pAdventure->m_Profiles.clear();
            m_pAdventure->m_iProfile = -1;
            m_pAdventure->m_DefaultProfile.Clear();
            m_pAdventure->m_bDefaultProfileRead = 0;
        }
        OvDemoEpisodeRunTest::TearDown();
    }

    // The act menu's entries (continue, acts 1-3) as it offers them to the
    // current profile when the main menu's second episode, the demo's, leads there.
    static std::vector<int32_t> OfferedByTheActMenu()
    {
        Starwake_EpisodeMenu menu;
        menu.Init();
        menu.m_iPosition = 2;
        menu.Open();
        std::vector<int32_t> offered;
        for (int32_t i = Starwake_EpisodeMenu::ENTRY_CONTINUE; i <= Starwake_EpisodeMenu::ENTRY_ACT3; ++i)
            offered.push_back(menu.m_ppControls[i]->m_bEnabled);
        menu.Close();
        menu.OnClosed();
        menu.Shutdown();
        return offered;
    }

    // Solves both terminals of the running act through the mini-game script's
    // callbacks, lets the act's end settle and adopts the next act the load
    // screen asks for.
    void SolveBothTerminalsAndAdoptTheNextAct()
    {
        ASSERT_TRUE(SolveTerminal("CIRCUIT"));
        ASSERT_TRUE(SolveTerminal("ASSEMBLE"));
        Frame();
        ASSERT_EQ(m_pAdventure->m_bActEnding, 1u) << "both terminals solved did not end the act";
        SettleTheActsEndAndAdoptTheNextAct();
    }

    // The ended act's settle frames, then the load screen's delay, then the next
    // act, which the load screen asks for, read and adopted.
    void SettleTheActsEndAndAdoptTheNextAct()
    {
        for (int i = 0; i < 120 && m_pAdventure->m_bActEnding; ++i)
        {
            Frame();
            if (m_pApp->m_bCountdownFlag && ++m_pApp->m_iCountdown >= OV_SETTLE_FRAMES)
                m_pApp->m_bCountdownFlag = 0;
        }
        ASSERT_EQ(m_pAdventure->m_bActEnding, 0u) << "the act's end never settled";
        for (int i = 0; i < 60 && !Game().m_pPendingLoad; ++i)
            Frame();
        ASSERT_NE(Game().m_pPendingLoad, nullptr) << "the next act was not asked for";
        AdoptRequestedAct();
        if (HasFatalFailure())
            return;
        for (int i = 0; i < 10; ++i)
            Frame();
    }
};
}  // namespace

TEST(OvDemoActsDataTest, EachActNamesItsOwnProjectItemTableAndObjectives)
{
    const fs::path root = fs::temp_directory_path() / ("ovdemo-acts-" + std::to_string(getpid()));
    std::string error;
    ASSERT_TRUE(OvWriteDemoEpisode(root.string(), &error)) << error;
    for (int32_t iAct = 1; iAct <= 3; ++iAct)
    {
        const std::string act = "Episode1_Act" + std::to_string(iAct);
        SCOPED_TRACE(act);
        std::ifstream in(root / "Data/Episode_1/Workspace" / (act + ".rur"));
        const std::string workspace((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(workspace.find("<OvNodeName>" + act + ".zov</OvNodeName>"), std::string::npos) << workspace;
        EXPECT_TRUE(fs::is_regular_file(root / "Data/Episode_1/Workspace" / (act + ".zov")));
        EXPECT_TRUE(fs::is_regular_file(root / "Data/Episode_1/VelaTool/Inventory" / (act + ".ECO")));
        EXPECT_TRUE(fs::is_regular_file(root / "Data/Episode_1/VelaTool/Objectives" / (act + ".EMO")));
    }
    fs::remove_all(root);
}

TEST_F(OvDemoActsTest, ActsTwoAndThreeLoadAsThemselvesAndQuittingToTheMenusOpensNoMissingFile)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    OvAdventureGame_ObjectivesManager* pObjectives = OpenObjectives();
    ASSERT_NE(pObjectives, nullptr);
    std::string error;
    ASSERT_TRUE(OvWriteDemoEpisode(m_Folder.string(), &error)) << error;
    LoadShaderCache();
    for (int32_t iAct : {2, 3})
    {
        SCOPED_TRACE(iAct);
        testing::internal::CaptureStdout();
        Game().LoadEpisodeAct(1, iAct);
        AdoptRequestedAct();
        for (int i = 0; i < 10; ++i)
            Frame();
        EXPECT_EQ(m_pAdventure->m_iEpisode, 1);
        EXPECT_EQ(m_pAdventure->m_iAct, iAct);
        EXPECT_EQ(pObjectives->m_DefinedObjectives.GetCount(), 1u) << "the act's objectives were not read";
        // Its own title, so the objective's notice at the start tells which act runs.
        if (!pObjectives->m_DefinedObjectives.IsEmpty())
        {
            EXPECT_EQ(pObjectives->m_DefinedObjectives[0].m_uiTitle, StringIdHash(kDemoLaterActTitles[iAct - 2]));
        }
        EndActAsThePauseScreenDoes();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("COULD NOT OPEN"), std::string::npos) << out;
        if (HasFatalFailure())
            return;
    }
}

// Started with "-Episode 1" and no profile made, the act menu after QUIT TO
// MENU offers the acts this run has reached, recorded in the default profile:
// act 1 alone (which, with no save, the episode row starts at once), then, once
// "-Act 2" has been played too, acts 1 and 2; never act 3, never seen.
TEST_F(OvDemoActsTest, StartedWithoutAProfileTheActMenuOffersOnlyTheActsTheRunReached)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    std::string error;
    ASSERT_TRUE(OvWriteDemoEpisode(m_Folder.string(), &error)) << error;
    LoadShaderCache();
    ASSERT_EQ(m_pAdventure->m_iProfile, -1);
    // A first run's default profile: none of the acts the tests before reached.
    m_pAdventure->m_DefaultProfile.Clear();
    m_pAdventure->m_bDefaultProfileRead = 1;
    const std::vector<int32_t> aOffered[2] = {{0, 1, 0, 0}, {0, 1, 1, 0}};
    for (int32_t iAct : {1, 2})
    {
        SCOPED_TRACE(iAct);
        Game().LoadEpisodeAct(1, iAct);
        AdoptRequestedAct();
        for (int i = 0; i < 10; ++i)
            Frame();
        ASSERT_EQ(m_pAdventure->m_iAct, iAct);
        EndActAsThePauseScreenDoes();
        if (HasFatalFailure())
            return;
        EXPECT_EQ(OfferedByTheActMenu(), aOffered[iAct - 1]);
    }
}

// The act's checkpoints and end: a solved terminal saves the act where the player
// stands; solving the other one too meets the act's objective and ends the act as
// completed; act 2 then loads and the profile's progress is act 2, for which the
// act menu offers acts 1 and 2 (an act is offered once it was started). Act 2's
// end starts act 3, and the act menu then offers all three.
TEST_F(OvDemoActsTest, ASolvedTerminalSavesACheckpointAndEachActsEndMovesTheProgressAndTheActMenuOn)
{
    ASSERT_NE(OpenMiniGames(), nullptr);
    // A named profile: the default one counts every act as reached.
    ProfileTree tree;
    tree.SetEntry("Name", PROFILE_STRING, "Ria", false);
    ASSERT_TRUE(m_pAdventure->AddProfile(tree));
    m_pAdventure->SelectProfile(0);
    // Act 1 as the act menu starts it (its load screen's delay passed).
    std::string error;
    ASSERT_TRUE(OvWriteDemoEpisode(m_Folder.string(), &error)) << error;
    LoadShaderCache();
    m_pAdventure->BeginActLoad(2, 0);
    AdoptRequestedAct();
    if (HasFatalFailure())
        return;
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(m_pAdventure->GetEpisodeProgress(m_pAdventure->m_iProfile, 1), 1);
    const std::string save = m_pAdventure->GetSaveGamePath(0, 1).GetCString();
    ASSERT_FALSE(fs::exists(save));

    ASSERT_TRUE(SolveTerminal("CIRCUIT"));
    EXPECT_TRUE(fs::exists(save)) << "the solved board saved no checkpoint";
    Frame();
    EXPECT_EQ(m_pAdventure->m_bActEnding, 0u) << "one terminal ended the act";

    fs::remove(save);
    ASSERT_TRUE(SolveTerminal("ASSEMBLE"));
    EXPECT_FALSE(fs::exists(save)) << "the act's end is no checkpoint";
    Frame();
    EXPECT_EQ(m_pAdventure->m_bActEnding, 1u) << "both terminals solved did not end the act";
    const ProfileEntry* pEpisode = m_pAdventure->GetCurrentProfile().FindEntry("EPISODE_1", true);
    ASSERT_NE(pEpisode, nullptr);
    EXPECT_NE(pEpisode->FindChild("ACT_1", true), nullptr) << "act 1 is not recorded as completed";
    SettleTheActsEndAndAdoptTheNextAct();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(m_pAdventure->m_iAct, 2);
    EXPECT_EQ(m_pAdventure->GetEpisodeProgress(m_pAdventure->m_iProfile, 1), 2);
    // The save moved on with the act: continue resumes act 2 at its start.
    EXPECT_EQ(ReadSavedStage(save).m_iAct, 2);
    EXPECT_FALSE(ReadSavedStage(save).m_bCheckpoint);
    EXPECT_EQ(OfferedByTheActMenu(), (std::vector<int32_t>{1, 1, 1, 0}));

    // Act 2 plays the same room: its terminals end it, and act 3 follows.
    SolveBothTerminalsAndAdoptTheNextAct();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(m_pAdventure->m_iAct, 3);
    EXPECT_EQ(m_pAdventure->GetEpisodeProgress(m_pAdventure->m_iProfile, 1), 3);
    // Act 2's first terminal left a checkpoint: continue is offered too.
    EXPECT_EQ(OfferedByTheActMenu(), (std::vector<int32_t>{1, 1, 1, 1}));
    EndActAsThePauseScreenDoes();
}

namespace
{
// A manager made anew as the program's start makes its class's singleton, and
// put in the class record's slot for one run; the record's own singleton is
// put back and the new one deleted when the run ends, as a program's end
// takes its managers with it.
template <class Manager>
class OvNewSingleton
{
public:
    explicit OvNewSingleton(OvNodeBase** ppSlot) : m_ppSlot(ppSlot)
    {
        // The records' own singletons first, so a later first build of the
        // classes leaves this one in the slot.
        OvTestBuildAndNumberClasses();
        m_pSaved = *m_ppSlot;
        m_pManager = new Manager;
        m_pManager->m_uiExtFlags |= Bnf_Static | Bnf_Singleton;
        m_pManager->AddRef();
        *m_ppSlot = m_pManager;
        // The classes the manager makes are listed with it, as at the start.
        for (OV_RTTI* pRecord = OV_RTTI::GetFirstClass(); pRecord; pRecord = OV_RTTI::GetNextClass(pRecord))
            if (pRecord->GetManagerSlot() == m_ppSlot && pRecord != m_pManager->GetClassRtti())
                pRecord->RegisterWithManager();
    }
    ~OvNewSingleton()
    {
        // Deleted while still in the slot: the nodes it lists go back to it.
        OvNodeBase::Release(m_pManager);  // static: the last release leaves it alone
        delete m_pManager;
        *m_ppSlot = m_pSaved;
    }
    OvNewSingleton(const OvNewSingleton&) = delete;
    OvNewSingleton& operator=(const OvNewSingleton&) = delete;
    Manager* Get() const { return m_pManager; }

private:
    OvNodeBase** m_ppSlot;
    OvNodeBase* m_pSaved = nullptr;
    Manager* m_pManager = nullptr;
};

// One run of the program: a fixture of its own, so each run builds a new
// application object with its window, context and managers as the program does
// at start (the adventure game's and the collectables' managers too, which the
// other tests share), while the profiles folder is the test's, kept from one
// run to the next.
class OvDemoProgramRun : public OvDemoActsTest
{
public:
    explicit OvDemoProgramRun(const fs::path& profiles)
    {
        SetUpTestSuite();
        SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        setenv("XDG_CONFIG_HOME", profiles.string().c_str(), 1);
        // The game's data is installed before the program starts.
        std::string error;
        const bool bWritten = OvWriteDemoEpisode(m_Folder.string(), &error);
        EXPECT_TRUE(bWritten) << error;
        if (!bWritten)
            return;
        LoadShaderCache();
        // The item wheel's manager, listed as the game lists it: the act's load
        // has it read the item table and give the player its inventory.
        ListLast(OvAdventureGame_InventoryManager::Get());
        m_pCollectables = m_Collectables.Get();
        EXPECT_EQ(OvGetAdventureGameCollectables(), m_pCollectables);
        EXPECT_EQ(m_pCollectables->CreateRuntimeData(), 1);
        m_bStarted = OpenMiniGames() != nullptr;
    }
    ~OvDemoProgramRun() override
    {
        // The loader reads what the run queued before the program ends: the
        // sound bank's job lives in the game's manager, which goes with the run.
        if (auto* pFiles = dynamic_cast<OvFileManager*>(OvFileManager::s_pInstance))
            std::thread([pFiles] {
                while (pFiles->ServeOneJob())
                {
                }
            }).join();
        TearDown();
    }
    void TestBody() override {}

    // The main menu's second episode, the demo's, started with the act menu's
    // choice (0: act 1, OV_ACT_CONTINUE: continue), read and restored.
    void StartTheDemoEpisode(int32_t iChoice)
    {
        m_pAdventure->BeginActLoad(2, iChoice);
        AdoptRequestedAct();
        if (HasFatalFailure())
            return;
        // The program's update runs the script manager's, which restores the
        // scripts' saved globals once they are idle.
        for (int i = 0; i < 30 || (i < 600 && m_pAdventure->m_iActLoadState != 0); ++i)
        {
            Frame();
            OvLuaScriptManager::Get()->Update();
        }
        ASSERT_EQ(m_pAdventure->m_iActLoadState, 0) << "the act's load or restore did not finish";
    }
    OvSgTransformNode* PlayerBody() { return dynamic_cast<OvSgTransformNode*>(InstanceOf(kDemoPlayerName)); }
    OvAdventureGame_Inventory* PlayerInventory()
    {
        auto* pActor = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
        return pActor ? dynamic_cast<OvAdventureGame_Inventory*>(pActor->m_Inventory.get()) : nullptr;
    }
    void Walk(int iFrames)
    {
        Key(true, 'w');
        for (int i = 0; i < iFrames; ++i)
            Frame();
        Key(false, 'w');
        for (int i = 0; i < 60; ++i)
            Frame();
    }
    OvSgLuaScriptNode* MiniGameScript() { return dynamic_cast<OvSgLuaScriptNode*>(InstanceOf(kDemoMiniGameScriptName)); }

    // The first run: a named profile starts act 1, the player walks, takes the
    // keycard and solves the circuit board, which saves the checkpoint; then it
    // walks on and drops the card, and the program ends.
    void PlayToTheCheckpoint(OvVector3* pPlace)
    {
        ProfileTree tree;
        tree.SetEntry("Name", PROFILE_STRING, "Ria", false);
        ASSERT_TRUE(m_pAdventure->AddProfile(tree));
        m_pAdventure->SelectProfile(0);
        StartTheDemoEpisode(0);
        if (HasFatalFailure())
            return;
        OpenInput();
        if (HasFatalFailure())
            return;
        Walk(60);
        ASSERT_NE(PlayerBody(), nullptr);
        ASSERT_NE(PlayerInventory(), nullptr) << "the player has no inventory";
        ASSERT_TRUE(PlayerInventory()->AddItemByName(kDemoItemId));
        *pPlace = PlayerBody()->WorldMatrix().GetTranslation();
        const std::string save = m_pAdventure->GetSaveGamePath(0, 1).GetCString();
        ASSERT_NE(MiniGameScript(), nullptr);
        ASSERT_TRUE(SolveTerminal("CIRCUIT"));
        ASSERT_TRUE(fs::exists(save)) << "the solved board saved no checkpoint";
        Walk(60);
        ASSERT_GT((PlayerBody()->WorldMatrix().GetTranslation() - *pPlace).Length(), 0.5f)
            << "the player did not walk on from the checkpoint";
        PlayerInventory()->Clear();
    }

    // The second run: the profiles read as the splash reads them, Continue on
    // the act menu.
    void ContinueAndCheck(const OvVector3& checkpoint)
    {
        m_pAdventure->LoadProfiles();
        const ProfileEntry* pName = m_pAdventure->GetCurrentProfile().FindEntry("Name", true);
        ASSERT_NE(pName, nullptr) << "no profile is current after the restart";
        EXPECT_STREQ(pName->m_sValue.GetCString(), "Ria");
        StartTheDemoEpisode(OV_ACT_CONTINUE);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(m_pAdventure->m_iEpisode, 1);
        EXPECT_EQ(m_pAdventure->m_iAct, 1);
        ASSERT_NE(PlayerBody(), nullptr);
        // Within the few millimetres the body settles on the floor in the frames
        // after the restore; it walked on more than half a metre after the checkpoint.
        EXPECT_LT((PlayerBody()->WorldMatrix().GetTranslation() - checkpoint).Length(), 0.05f)
            << "the player is not where the checkpoint was taken";
        ASSERT_NE(PlayerInventory(), nullptr);
        EXPECT_TRUE(PlayerInventory()->m_aSlots[0].m_bHeld) << "the item held at the checkpoint is gone";
        EXPECT_STREQ(PlayerInventory()->m_aSlots[0].ID.GetCString(), kDemoItemId);
        // The board solved before the checkpoint stays solved: the maze alone
        // now meets the act's objective and ends the act.
        ASSERT_NE(MiniGameScript(), nullptr);
        ASSERT_TRUE(SolveTerminal("ASSEMBLE"));
        Frame();
        EXPECT_EQ(m_pAdventure->m_bActEnding, 1u) << "the board solved before the checkpoint is not solved any more";
        EndActAsThePauseScreenDoes();
    }

    // The act started directly (as "-Episode 1" does) under the named profile,
    // or the default one for an empty name; the file manager's queue served.
    void StartActOne(const char* pcProfile)
    {
        if (*pcProfile)
        {
            ProfileTree tree;
            tree.SetEntry("Name", PROFILE_STRING, pcProfile, false);
            ASSERT_TRUE(m_pAdventure->AddProfile(tree));
            m_pAdventure->SelectProfile(int32_t(m_pAdventure->m_Profiles.size()) - 1);
        }
        Game().LoadEpisodeAct(1, 1);
        AdoptRequestedAct();
        for (int i = 0; i < 30; ++i)
            MiniGameFrame();
    }

    // The first run: the card taken and the act quit; the card's name and its
    // holder's, as the profile lists them.
    void TakeTheCard(const char* pcProfile, std::string* pName, std::string* pHolder)
    {
        StartActOne(pcProfile);
        if (HasFatalFailure())
            return;
        OvSgNode* pItem = DemoCardItem();
        ASSERT_NE(pItem, nullptr) << "the card is gone before it was taken";
        m_pCollectables->CollectItem(pItem);
        for (int i = 0; i < 30; ++i)
            MiniGameFrame();
        const ProfileEntry* pCard = m_pAdventure->GetCurrentProfile().FindEntry("Collectable", true);
        ASSERT_NE(pCard, nullptr) << "the profile does not list the card";
        *pName = pCard->m_sValue.GetCString();
        const ProfileEntry* pId = pCard->FindChild("Collectable_ID", false);
        ASSERT_NE(pId, nullptr);
        *pHolder = pId->m_sValue.GetCString();
        EndActAsThePauseScreenDoes();
    }

    // The second run: a named profile current again from the profiles folder;
    // the act without the card's holder and the card collected.
    void FindTheCardTaken(const char* pcProfile, const std::string& card, const std::string& holder)
    {
        if (*pcProfile)
        {
            m_pAdventure->LoadProfiles();
            const ProfileEntry* pName = m_pAdventure->GetCurrentProfile().FindEntry("Name", true);
            ASSERT_NE(pName, nullptr) << "no profile is current after the restart";
            EXPECT_STREQ(pName->m_sValue.GetCString(), pcProfile);
        }
        StartActOne("");
        if (HasFatalFailure())
            return;
        OvNodeBase* pHolder = m_pApp->FindNodeByName(holder.c_str());
        ASSERT_NE(pHolder, nullptr) << holder;
        EXPECT_EQ(pHolder->m_uiBaseFlags & Bnf_Enabled, 0u) << holder << " stands again";
        OvNodeBase::Release(pHolder);
        int iCollected = -1;
        for (auto& rSet : m_pCollectables->m_Screen.m_Cards.m_aSets)
            for (OvCollectableRecord& rCard : rSet)
                if (rCard.m_Identifier.IsEqualCString(card.c_str()))
                    iCollected = int(rCard.m_bCollected);
        EXPECT_EQ(iCollected, 1) << card << " is not collected";
        EndActAsThePauseScreenDoes();
    }

    // A named profile current, as a first run makes it.
    void MakeTheProfile()
    {
        ProfileTree tree;
        tree.SetEntry("Name", PROFILE_STRING, "Ria", false);
        ASSERT_TRUE(m_pAdventure->AddProfile(tree));
        m_pAdventure->SelectProfile(0);
    }
    std::string SavePath() { return m_pAdventure->GetSaveGamePath(0, 1).GetCString(); }

    // Act 1 from the act menu, its circuit solved (the checkpoint), then the maze:
    // act 1 ends and act 2 loads.
    void PlayActOneToItsEnd()
    {
        MakeTheProfile();
        if (HasFatalFailure())
            return;
        StartTheDemoEpisode(0);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(SolveTerminal("CIRCUIT"));
        ASSERT_TRUE(ReadSavedStage(SavePath()).m_bCheckpoint) << "the solved board saved no checkpoint";
        SolveBothTerminalsAndAdoptTheNextAct();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(m_pAdventure->m_iAct, 2);
    }

    // The player where the act starts it, and no terminal solved: the maze
    // alone does not end the act.
    void ExpectTheActsStart()
    {
        ASSERT_NE(PlayerBody(), nullptr);
        const OvVector3 at = PlayerBody()->WorldMatrix().GetTranslation();
        EXPECT_LT(std::hypot(at.x - kDemoPlayerPosition[0], at.z - kDemoPlayerPosition[2]), 0.1f)
            << "the player is not at the act's start: " << at.x << " " << at.z;
        ASSERT_NE(MiniGameScript(), nullptr);
        ASSERT_TRUE(SolveTerminal("ASSEMBLE"));
        Frame();
        EXPECT_EQ(m_pAdventure->m_bActEnding, 0u) << "the circuit of the earlier play is still solved";
    }

    // The second run: Continue on the act menu resumes act 2 at its start.
    void ContinueIntoActTwo()
    {
        m_pAdventure->LoadProfiles();
        EXPECT_EQ(ReadSavedStage(SavePath()).m_iAct, 2);
        StartTheDemoEpisode(OV_ACT_CONTINUE);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(m_pAdventure->m_iEpisode, 1);
        EXPECT_EQ(m_pAdventure->m_iAct, 2);
        ExpectTheActsStart();
    }

    // Act 1's checkpoint saved as an older build saved it (no "reached" in the
    // stage) while the profile reached act 2; then Continue.
    void ContinueOverAnOlderSaveOfAnEndedAct()
    {
        MakeTheProfile();
        StartTheDemoEpisode(0);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(SolveTerminal("CIRCUIT"));
        EndActAsThePauseScreenDoes();
        std::string text;
        {
            std::ifstream in(SavePath());
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        const std::string older = std::regex_replace(text, std::regex("<reached[^>]*>[^<]*</reached>"), "");
        ASSERT_NE(older, text) << "the save names no reached act";
        std::ofstream(SavePath(), std::ios::binary) << older;
        m_pAdventure->SetEpisodeProgress(m_pAdventure->GetCurrentProfile(), 1, 2);
        StartTheDemoEpisode(OV_ACT_CONTINUE);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(m_pAdventure->m_iAct, 2);
        EXPECT_EQ(ReadSavedStage(SavePath()).m_iAct, 2);
        ExpectTheActsStart();
    }

    // Act 1's checkpoint saved, the act quit, act 1 chosen again (the act menu's
    // YES); then a death.
    void StartActOneAfreshAndDie()
    {
        MakeTheProfile();
        StartTheDemoEpisode(0);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(SolveTerminal("CIRCUIT"));
        ASSERT_TRUE(ReadSavedStage(SavePath()).m_bCheckpoint);
        EndActAsThePauseScreenDoes();
        StartTheDemoEpisode(0);
        if (HasFatalFailure())
            return;
        // Act 1's start is no save at all, as before a first play.
        EXPECT_FALSE(fs::exists(SavePath())) << "the old checkpoint is still saved";
        OpenInput();
        if (HasFatalFailure())
            return;
        Walk(60);
        m_pAdventure->OnPlayerDeath();
        ASSERT_EQ(m_pAdventure->m_bPlayerDead, 1u);
        for (int i = 0; i < 900 && (m_pAdventure->m_bPlayerDead || m_pAdventure->m_iActLoadState != 0); ++i)
        {
            Frame();
            OvLuaScriptManager::Get()->Update();
        }
        ASSERT_EQ(m_pAdventure->m_bPlayerDead, 0u) << "the death was never retried";
        for (int i = 0; i < 30; ++i)
            Frame();
        ExpectTheActsStart();
    }

    // Act 1 under the default profile; once the intro has added the objective,
    // I opens the wheel as a player opens it.
    void OpenTheWheelOnceTheObjectiveShows()
    {
        OvAdventureGame_ObjectivesManager* pObjectives = OpenObjectives();
        ASSERT_NE(pObjectives, nullptr);
        // The wheel's package loads through the UI tools.
        OpenDrawing();
        OpenUiPackages();
        if (HasFatalFailure())
            return;
        StartTheDemoEpisode(0);
        if (HasFatalFailure())
            return;
        OpenInput();
        if (HasFatalFailure())
            return;
        for (int i = 0; i < 7 * 60 && pObjectives->m_GlobalObjectives.IsEmpty(); ++i)
            Frame();
        ASSERT_EQ(pObjectives->m_GlobalObjectives.GetCount(), 1u) << "the intro added no objective";
        const Objective& rObjective = pObjectives->m_GlobalObjectives[0];
        ASSERT_EQ(rObjective.m_SubObjectives.GetCount(), uint32_t(kDemoSubObjectiveCount));
        EXPECT_EQ(rObjective.m_SubObjectives[1].m_uiState, uint32_t(OV_OBJECTIVE_ACTIVE));
        ASSERT_NE(PlayerInventory(), nullptr);
        // The first press makes the player the wheel's actor; its manager then
        // reads the wheel's package (the loader served meanwhile, as the
        // program's loader thread serves it), and the next press opens it.
        OvAdventureGame_InventoryManager* pWheels = OvAdventureGame_InventoryManager::Get();
        ASSERT_NE(pWheels, nullptr);
        auto* pFiles = dynamic_cast<OvFileManager*>(OvFileManager::s_pInstance);
        ASSERT_NE(pFiles, nullptr);
        const auto press = [&] {
            Key(true, 'i');
            Frame();
            Key(false, 'i');
            for (int j = 0; j < 10; ++j)
                Frame();
        };
        press();
        ASSERT_EQ(pWheels->GetActiveActor(), m_pAdventure->GetPlayerActorNode()) << "I did not reach the wheel";
        {
            std::atomic<bool> bStop{false};
            std::thread loader([pFiles, &bStop] {
                while (!bStop.load())
                    if (!pFiles->ServeOneJob())
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
            for (int i = 0; i < 400 && !PlayerInventory()->m_bLoaded; ++i)
            {
                m_pUiTools->GetToolNode()->RunJobPass();
                pWheels->Update();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            bStop = true;
            loader.join();
        }
        ASSERT_TRUE(PlayerInventory()->m_bLoaded) << "the wheel's package did not load";
        if (!PlayerInventory()->m_bSceneShown)
            press();
        ASSERT_TRUE(PlayerInventory()->m_bSceneShown) << "I never opened the wheel";
        Frame();
        EXPECT_EQ(pObjectives->m_GlobalObjectives[0].m_SubObjectives[1].m_uiState, uint32_t(OV_OBJECTIVE_COMPLETE))
            << "opening the wheel met nothing";
        EXPECT_EQ(pObjectives->m_GlobalObjectives[0].m_SubObjectives[0].m_uiState, uint32_t(OV_OBJECTIVE_ACTIVE));
    }

    bool m_bStarted = false;
    OvAdventureGame_CollectablesManager* m_pCollectables = nullptr;

private:
    // Made before the fixture's set-up finds them, gone after its tear-down.
    OvNewSingleton<OvAdventureGameManager> m_Adventure{&g_pAdventureGameManagerSlot};
    OvNewSingleton<OvAdventureGame_CollectablesManager> m_Collectables{&g_pCollectablesManagerSlot};
};

// The profiles folder of a test's runs, removed at its end.
struct OvDemoProfilesFolder
{
    OvDemoProfilesFolder() { fs::remove_all(m_Path); }
    ~OvDemoProfilesFolder() { fs::remove_all(m_Path); }
    fs::path m_Path = fs::temp_directory_path() / ("ovdemo-restart-" + std::to_string(getpid()));
};
}  // namespace

// A checkpoint reached, the program ended and started again, Continue: the
// player stands where the checkpoint was taken, with the item held there, not
// where it went after it, and the terminal solved before it stays solved.
TEST(OvDemoActsRestartTest, ContinueAfterARestartPutsThePlayerAtTheCheckpointWithItsItemsAndSolvedTerminals)
{
    const OvDemoProfilesFolder folder;
    const fs::path& profiles = folder.m_Path;
    OvVector3 checkpoint;
    {
        OvDemoProgramRun run(profiles);
        if (!run.m_bStarted)
            return;
        run.PlayToTheCheckpoint(&checkpoint);
    }
    if (testing::Test::HasFatalFailure())
        return;
    OvDemoProgramRun run(profiles);
    if (!run.m_bStarted)
        return;
    run.ContinueAndCheck(checkpoint);
}

// A card taken stays taken: with the default profile (the act started directly)
// and with a named one, the card taken, the act quit and the program ended, the
// next run loads the act without the card's holder and counts the card collected.
TEST(OvDemoActsRestartTest, ACardTakenStaysTakenAfterARestartWithTheDefaultAndANamedProfile)
{
    const OvDemoProfilesFolder folder;
    for (const char* pcProfile : {"", "Ria"})
    {
        SCOPED_TRACE(*pcProfile ? pcProfile : "the default profile");
        std::string card, holder;
        {
            OvDemoProgramRun run(folder.m_Path);
            if (!run.m_bStarted)
                return;
            run.TakeTheCard(pcProfile, &card, &holder);
        }
        if (testing::Test::HasFatalFailure())
            return;
        OvDemoProgramRun run(folder.m_Path);
        if (!run.m_bStarted)
            return;
        run.FindTheCardTaken(pcProfile, card, holder);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

// Act 1 played to its end (its circuit's checkpoint taken on the way), the
// program ended and started again, Continue: act 2 from its start, not act 1's
// checkpoint.
TEST(OvDemoActsRestartTest, ContinueAfterTheActsEndResumesTheNextActFromItsStart)
{
    const OvDemoProfilesFolder folder;
    {
        OvDemoProgramRun run(folder.m_Path);
        if (!run.m_bStarted)
            return;
        run.PlayActOneToItsEnd();
    }
    if (testing::Test::HasFatalFailure())
        return;
    OvDemoProgramRun run(folder.m_Path);
    if (!run.m_bStarted)
        return;
    run.ContinueIntoActTwo();
}

// A save of an older build holds act 1's checkpoint while the profile reached
// act 2: Continue starts act 2 from its start, and the save follows it.
TEST(OvDemoActsRestartTest, AnOlderSaveOfAnEndedActGivesWayToTheActReached)
{
    const OvDemoProfilesFolder folder;
    OvDemoProgramRun run(folder.m_Path);
    if (run.m_bStarted)
        run.ContinueOverAnOlderSaveOfAnEndedAct();
}

// Act 1 chosen again on the act menu (YES to the overwrite question) over a
// save holding its checkpoint: the save is gone, and a death
// brings the player back there, with the circuit unsolved.
TEST(OvDemoActsRestartTest, StartingAnActAfreshDropsTheCheckpointAndADeathReturnsToTheActsStart)
{
    const OvDemoProfilesFolder folder;
    OvDemoProgramRun run(folder.m_Path);
    if (run.m_bStarted)
        run.StartActOneAfreshAndDie();
}

// "Look inside." brings the letterbox in for its look and takes it away again,
// the cut-scene over.
TEST_F(OvDemoActsTest, ALookInsideEndsItsLetterbox)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The examine script names the decision manager's global, which the script
    // state declares for the managers listed when it opens, as the game lists them.
    OvAdventureGame_DecisionManager* pDecisions = OvAdventureGame_DecisionManager::Get();
    ASSERT_NE(pDecisions, nullptr);
    ListLast(pDecisions);
    OpenScripts();
    if (HasFatalFailure())
        return;
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    // The intro's own letterbox comes and goes first.
    for (int i = 0; i < 7 * 60; ++i)
        Frame();

    auto* pExamine = dynamic_cast<OvSgLuaScriptNode*>(InstanceOf(kDemoExamineScriptName));
    ASSERT_NE(pExamine, nullptr);
    OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get();
    ASSERT_NE(pOverlay, nullptr);
    ASSERT_TRUE(pExamine->CallScriptFunction("LookInside", 1));
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(m_pAdventure->m_bInCutScene, 1u) << "the look brought no cut-scene";
    for (int i = 0; i < int((kDemoLookInsideSeconds + 1.0f) * 60.0f); ++i)
        Frame();
    EXPECT_EQ(m_pAdventure->m_bInCutScene, 0u) << "the look never ended";
    EXPECT_EQ(pOverlay->m_Overlays.m_bLetterBoxRequested, 0) << "the letterbox stays after the look";
}

// The wheel opened with I ticks "Open the item wheel", the card's step still to go.
TEST(OvDemoActsWheelTest, OpeningTheWheelMeetsItsSubObjective)
{
    const OvDemoProfilesFolder folder;
    OvDemoProgramRun run(folder.m_Path);
    if (run.m_bStarted)
        run.OpenTheWheelOnceTheObjectiveShows();
}

// The examine prompt at the yellow box: the player stands before it (the
// prompt shows), walks back 3 m and stops; the prompt is gone, at four and at
// sixty frames a second.
TEST_F(OvDemoActsTest, TheExaminePromptLeavesWhenThePlayerWalksOutOfItsReach)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    OvAdventureGame_InteractablesManager* pInteractables = OvAdventureGame_InteractablesManager::Get();
    OvAdventureGame_HudManager* pHud = OvAdventureGame_HudManager::Get();
    ASSERT_NE(pInteractables, nullptr);
    ASSERT_NE(pHud, nullptr);
    ListLast(pInteractables);
    ASSERT_EQ(pInteractables->CreateRuntimeData(), 1);
    ASSERT_EQ(pInteractables->Open(), 1);
    ListLast(pHud);
    ASSERT_EQ(pHud->CreateRuntimeData(), 1);
    ASSERT_EQ(pHud->Open(), 1);
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    OpenInput();
    if (HasFatalFailure())
        return;
    // The intro's cut-scene has the controls until its bars go.
    for (int i = 0; i < 7 * 60; ++i)
        Frame();
    auto* pActor = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    auto* pBody = dynamic_cast<OvSgTransformNode*>(InstanceOf(kDemoPlayerName));
    ASSERT_NE(pActor, nullptr);
    ASSERT_NE(pBody, nullptr);
    const OvVector3 box(kDemoExamineBoxPosition[0], kDemoFloorHeight, kDemoExamineBoxPosition[2]);
    for (const int iRate : {60, 4})
    {
        SCOPED_TRACE(std::to_string(iRate) + " frames a second");
        m_fFrameSeconds = 1.0f / float(iRate);
        const int iSecond = iRate;
        OvMatrix44 start;
        start.SetTranslation(OvVector3(kDemoPlayerPosition[0], kDemoFloorHeight, kDemoPlayerPosition[2]));
        PlaceActor(pActor, start);
        for (int i = 0; i < 2 * iSecond && !pHud->IsInteractIconShown(); ++i)
            Frame();
        ASSERT_TRUE(pHud->IsInteractIconShown()) << "no prompt before the box";
        Key(true, 's');
        for (int i = 0; i < 10 * iSecond && (pBody->WorldMatrix().GetTranslation() - box).Length() < 3.0f; ++i)
            Frame();
        Key(false, 's');
        for (int i = 0; i < iSecond; ++i)
            Frame();
        ASSERT_GE((pBody->WorldMatrix().GetTranslation() - box).Length(), 3.0f) << "the player did not walk away";
        EXPECT_EQ(pActor->m_pFocusObject, nullptr) << "the box is still in focus";
        EXPECT_FALSE(pHud->IsInteractIconShown()) << "the prompt stays";
    }
    m_fFrameSeconds = 1.0f / 60.0f;
}
