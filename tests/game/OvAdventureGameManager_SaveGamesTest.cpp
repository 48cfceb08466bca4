// The manager's save games: the file it writes (snapshot, managers' groups,
// "Stage"), the numbered checkpoint copies, a failed write, and loading and
// restoring a save in place or through an act load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvAdventureGameTestSupport.h"
#include "OvProfileTestSupport.h"
#include "actor/OvActorIds.h"
#include "core/OvXmlDocument.h"
#include "game/OvGameXmlFiles.h"
#include "game/OvSgSaveNode.h"
#include "render/OvSgAreaNode.h"
#include "core/OvMemoryFile.h"
#include "core/OvTestApplication.h"
#include "game/OvAdventureGameActorHooks.h"
#include "platform/OvPlayerInputOptions.h"

namespace agtest
{
namespace
{
// A manager that records its save slots and answers when its state is loaded.
class RecordingManager : public OvManagerBase
{
public:
    // Adds one group to the shared document; its place among the root's children shows when this
    // manager was asked to save.
    void SaveState(OvXmlDocument* pDocument) override
    {
        OvAttribute* pGroup = pDocument->GetRoot().AddAttribute("Recorder", MakeAttributeType(ATTR_TYPE_NONE), nullptr, -1);
        pGroup->SetText("saved");
    }
    // Only notes whether the group written by SaveState is present in the document being restored.
    void LoadState(OvXmlDocument* pDocument) override { m_bLoaded = pDocument->GetRoot().FindChild("Recorder") != nullptr; }
    // The restore stays open until the managers answer yes here, so a test can hold it open
    // through m_bReady.
    int IsStateLoaded() override { return m_bReady ? 1 : 0; }
    bool m_bLoaded = false;
    // Ready by default, so a restore finishes unless a test clears this.
    bool m_bReady = true;
};
}  // namespace

// Sets up two chained managers: the one under test, which writes and restores the saves, and
// m_Other, which shows that the rest of the chain takes part. Tests build a small node tree with
// Node, write a save with WriteSaveGame, and then read the file back or load it. Nodes stay in
// m_Nodes in the order they were made, and TearDown relies on that order.
class SaveGamesTest : public RealSavesTest
{
protected:
    void SetUp() override
    {
        RealSavesTest::SetUp();
        // The save node class is registered before any test restores entries for it; the tests
        // that restore actors do the same for the actor class.
        m_pManager->AddClass(&OvSgSaveNode::s_Rtti);
        // m_Other is a member of the fixture and not a heap object, hence the static flag.
        m_Other.m_uiExtFlags |= Bnf_Static;
        m_App.m_pFirstManager = m_pManager.get();
        // The chain's order is also the order of the groups in the save: first
        // "AdventureGameManager", then "Recorder".
        m_pManager->m_pNextManager = &m_Other;
    }
    void TearDown() override
    {
        // Newest first, so children leave the tree before the parents they were added to.
        for (auto it = m_Nodes.rbegin(); it != m_Nodes.rend(); ++it)
        {
            (*it)->RemoveFromTree(1, 0);
            // An area node is never put on the manager's list by these tests, so there is nothing
            // to take off.
            if (!dynamic_cast<OvSgAreaNode*>(*it))
                m_pManager->RemoveSgNode(*it);
            // Gives back the reference taken when the node was made.
            OvNodeBase::Release(*it);
        }
        // The links are cut before the base's teardown, so neither the chain nor the application
        // points at a manager that is going away.
        m_pManager->m_pNextManager = nullptr;
        m_App.m_pFirstManager = nullptr;
        RealSavesTest::TearDown();
    }

    // A save node listed in the manager, under a parent when one is given.
    OvSgSaveNode* Node(const char* pcName, OvSgNode* pParent, bool bSaved = false, uint32_t uiFlags = 0)
    {
        auto* pNode = new OvSgSaveNode;
        // The test's own reference, released in TearDown through m_Nodes.
        pNode->AddRef();
        pNode->SetName(pcName);
        pNode->m_uiSaveFlags = uiFlags;
        // Without this bit the node's save flags have no effect, which the "Unsaved" node below
        // makes use of.
        if (bSaved)
            pNode->m_uiBaseFlags |= Bnf_Serialise;
        if (pParent)
            pParent->AddChild(pNode);
        m_pManager->AddSgNode(pNode);
        m_Nodes.push_back(pNode);
        return pNode;
    }
    std::string SavePath(int32_t iEpisode) const
    {
        // A default profile without a name saves under "Default_Profile". There is one file per
        // episode; the act is stored inside it and appears only in the names of checkpoint copies.
        return m_pFiles->Profiles() + "/Default_Profile/SavedGames/Episode" + std::to_string(iEpisode) + ".xml";
    }
    // Callers check the result for null before using it.
    std::unique_ptr<OvXmlDocument> ReadSave(const std::string& path) { return OvReadXmlFile(path.c_str()); }
    static std::vector<std::string> TopNames(const OvXmlDocument& rDocument)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < rDocument.GetRoot().GetChildCount(); ++i)
        {
            const OvAttribute* pChild = rDocument.GetRoot().GetChild(i);
            std::string name = pChild->m_Name.GetCString();
            // Snapshot entries are named after the class, so all save nodes would look alike. The
            // first child holds the node's name, so an entry for "Outer" is listed as "I:Outer",
            // while groups such as "Stage" keep their own name.
            if (name.starts_with("I-") && pChild->GetChildCount() > 0)
                name = "I:" + std::string(pChild->GetChild(0)->m_Text.GetCString());
            names.push_back(name);
        }
        return names;
    }

    RecordingManager m_Other;
    // Holds one reference per node, in order of creation.
    std::vector<OvSgNode*> m_Nodes;
};

TEST_F(SaveGamesTest, ASaveHoldsTheSnapshotTheManagersGroupsAndTheStage)
{
    m_pManager->m_iEpisode = 2;
    m_pManager->m_iAct = 1;
    // The time is saved in whole seconds with the fraction cut off: 61.9 becomes "61", not "62".
    m_pManager->m_fActTime = 61.9f;
    ASSERT_EQ(m_pManager->WriteSaveGame(), 1);
    EXPECT_EQ(m_Services.m_Calls, (std::vector<std::string>{"ShowSaveIcon(1)", "ShowSaveIcon(0)"}));
    auto pSave = ReadSave(SavePath(2));
    ASSERT_NE(pSave, nullptr);
    EXPECT_TRUE(pSave->GetRoot().IsNamed("OrvaneKilnProject"));
    EXPECT_EQ(TopNames(*pSave), (std::vector<std::string>{"AdventureGameManager", "Recorder", "Stage"}));
    const OvAttribute* pGroup = pSave->GetRoot().FindChild("AdventureGameManager");
    // No actor has an inventory or objectives and no music is playing, so the time is the only
    // item.
    ASSERT_EQ(pGroup->GetChildCount(), 1);
    EXPECT_TRUE(pGroup->GetChild(0)->IsNamed("Time"));
    EXPECT_STREQ(pGroup->GetChild(0)->m_Text.GetCString(), "61");
    const OvAttribute* pStage = pSave->GetRoot().FindChild("Stage");
    EXPECT_STREQ(pStage->FindChild("episode")->m_Text.GetCString(), "2");
    EXPECT_STREQ(pStage->FindChild("act")->m_Text.GetCString(), "1");
    EXPECT_TRUE(ProfileFiles::WellFormed(SavePath(2)));
}

TEST_F(SaveGamesTest, SaveNodesMarkTheirParentChildrenAndSiblingsOnce)
{
    // The area is the top of the tree. It gets no snapshot entry itself, as the expected list
    // below shows.
    auto* pArea = new OvSgAreaNode;
    pArea->AddRef();
    pArea->SetName("Area");
    m_Nodes.push_back(pArea);
    OvSgNode* pOuter = Node("Outer", pArea);
    OvSgNode* pParent = Node("Parent", pOuter);
    // The resulting tree is Outer, then Parent, and under Parent the nodes Marker (with Child),
    // SiblingA, SiblingB and Twin.
    OvSgNode* pMarker = Node("Marker", pParent, true, OV_SAVE_CHILDREN | OV_SAVE_SIBLINGS);
    Node("Child", pMarker);
    Node("SiblingA", pParent);
    Node("SiblingB", pParent);
    // A second marker with the same targets adds nothing; one without "Seralise" counts for nothing.
    Node("Twin", pParent, true, OV_SAVE_SIBLINGS);
    // Nothing under this parent is marked for saving, so neither it nor its child may appear in
    // the file.
    OvSgNode* pLone = Node("LoneParent", nullptr);
    Node("Unsaved", pLone, false, OV_SAVE_CHILDREN);

    m_pManager->m_iEpisode = 1;
    m_pManager->m_iAct = 1;
    ASSERT_EQ(m_pManager->WriteSaveGame(), 1);
    auto pSave = ReadSave(SavePath(1));
    ASSERT_NE(pSave, nullptr);
    // Twin is visited first and brings in Outer and Parent from above, then its siblings Marker,
    // SiblingA and SiblingB. Marker comes next and adds only what is not there yet: its child, and
    // Twin as its own sibling. That gives seven entries, each node once.
    std::vector<std::string> names = TopNames(*pSave);
    names.resize(names.size() - 3);   // the managers' groups and the stage
    // The manager's list holds the newest node first, so "Twin" is visited before "Marker".
    EXPECT_EQ(names, (std::vector<std::string>{"I:Outer", "I:Parent", "I:Marker", "I:SiblingA", "I:SiblingB",
                                               "I:Child", "I:Twin"}));
}

TEST_F(SaveGamesTest, InventoriesObjectivesAndMusicAreWrittenOnlyWhenThereAreAny)
{
    auto* pActor = new OvSgActorNode;
    pActor->AddRef();
    pActor->SetName("Rovan");
    m_pManager->AddSgNode(pActor);
    m_Nodes.push_back(pActor);
    // An actor with neither inventory nor objectives; it must leave no empty item in the group.
    auto* pQuiet = new OvSgActorNode;
    pQuiet->AddRef();
    pQuiet->SetName("Quiet");
    m_pManager->AddSgNode(pQuiet);
    m_Nodes.push_back(pQuiet);
    m_Services.m_Inventory["Rovan"] = "Key";
    m_Services.m_Objectives["Rovan"] = "Escape";
    OvDefAudioNode music;
    // The node lives on the stack, so it is flagged static like m_Other.
    music.m_uiExtFlags |= Bnf_Static;
    music.SetName("Theme");
    m_Services.m_pMusic = &music;

    m_pManager->m_iEpisode = 1;
    m_pManager->m_iAct = 2;
    ASSERT_EQ(m_pManager->WriteSaveGame(), 1);
    auto pSave = ReadSave(SavePath(1));
    ASSERT_NE(pSave, nullptr);
    const OvAttribute* pGroup = pSave->GetRoot().FindChild("AdventureGameManager");
    ASSERT_NE(pGroup, nullptr);
    std::vector<std::string> items;
    // Inventories and objectives have children, of which the first is the actor's name; music and
    // time carry their text directly. Both kinds become "item=text".
    for (int32_t i = 0; i < pGroup->GetChildCount(); ++i)
        items.push_back(std::string(pGroup->GetChild(i)->m_Name.GetCString()) + "=" +
                        (pGroup->GetChild(i)->GetChildCount() ? pGroup->GetChild(i)->GetChild(0)->m_Text.GetCString()
                                                              : pGroup->GetChild(i)->m_Text.GetCString()));
    EXPECT_EQ(items, (std::vector<std::string>{"Inventory=Rovan", "Objectives=Rovan", "Music=Theme", "Time=0"}));
    // The services must not keep a pointer to a local variable when the test ends.
    m_Services.m_pMusic = nullptr;
    for (OvSgActorNode* p : {pActor, pQuiet})
        AgForgetActor(p);
}

TEST_F(SaveGamesTest, CheckpointCopiesAreNumberedAndAFailedWriteKeepsThePreviousSave)
{
    // From here on each successful save also leaves a numbered copy.
    m_pManager->StartCheckpointRecording();
    m_pManager->m_iEpisode = 3;
    m_pManager->m_iAct = 2;
    ASSERT_EQ(m_pManager->WriteSaveGame(), 1);
    ASSERT_EQ(m_pManager->WriteSaveGame(), 1);
    // The copy's name is the save's path followed by the act and a counter from 0, so two saves in
    // act 2 give "_2_0" and "_2_1".
    EXPECT_TRUE(ProfileFiles::Exists(SavePath(3) + "_2_0"));
    EXPECT_TRUE(ProfileFiles::Exists(SavePath(3) + "_2_1"));

    const std::string before = ProfileFiles::Read(SavePath(3));
    // Leaves only the calls of the failing write for the check below.
    m_Services.m_Calls.clear();
    {
        FullDisk full;
        EXPECT_EQ(m_pManager->WriteSaveGame(), 0);
    }
    EXPECT_EQ(ProfileFiles::Read(SavePath(3)), before);
    // A failed write makes no copy either; the next in line would have been "_2_2".
    EXPECT_FALSE(ProfileFiles::Exists(SavePath(3) + "_2_2"));
    // The save icon is taken down again even though the write failed.
    EXPECT_EQ(m_Services.m_Calls, (std::vector<std::string>{"ShowSaveIcon(1)", "ShowSaveIcon(0)"}));

    // A named profile's saves go to its own folder.
    ProfileTree tree;
    tree.SetEntry("Name", PROFILE_STRING, "Ann", false);
    m_pManager->AddProfile(tree);
    // Makes Ann current, so the save path is built from her profile instead of the default one.
    m_pManager->m_iProfile = 0;
    ASSERT_EQ(m_pManager->WriteSaveGame(), 1);
    EXPECT_TRUE(m_pManager->SaveGameExists(0, 3));
    EXPECT_TRUE(ProfileFiles::Exists(m_pFiles->Profiles() + "/Ann_Profile/SavedGames/Episode3.xml"));
    m_pManager->m_Profiles.clear();
}

TEST_F(SaveGamesTest, ABadSaveIsRefusedBeforeAnythingChanges)
{
    const struct
    {
        const char* pcText;   // null: no file
        // An empty text marks the files that cannot be read as XML at all, for which there is no
        // document to apply.
        const char* pcError;  // what ApplySaveGame says, "" when it is not reached
    } cases[] = {
        {nullptr, ""},
        {"<OrvaneKilnProject><Stage><episode>1</episode>\n<act x", ""},
        {"<OrvaneKilnProject><Other/></OrvaneKilnProject>", "missing \"Stage\" attribute"},
        {"<OrvaneKilnProject><Stage><episode>one</episode><act>1</act></Stage></OrvaneKilnProject>",
         "invalid \"Stage\" attribute"},
        {"<OrvaneKilnProject><Stage><episode>1</episode></Stage></OrvaneKilnProject>", "invalid \"Stage\" attribute"},
        {"<OrvaneKilnProject><I-OAGM-OSVS><OvNodeName>n</OvNodeName><OvSgNode><BackStage>1</BackStage></OvSgNode>"
         "</I-OAGM-OSVS></OrvaneKilnProject>",
         "invalid \"Stage\" attribute"},
    };
    // Known values, so a refused save that altered the running game would be noticed.
    m_pManager->m_iEpisode = 1;
    m_pManager->m_iAct = 1;
    for (const auto& c : cases)
    {
        // Removing a file that is not there is no error, so this works in the first round too.
        std::filesystem::remove(SavePath(1));
        if (c.pcText)
            ProfileFiles::Write(SavePath(1), c.pcText);
        Clear();
        // Only the file's presence counts here; a damaged save still exists.
        EXPECT_EQ(m_pManager->SaveGameExists(-1, 1), c.pcText != nullptr);
        EXPECT_FALSE(m_pManager->LoadSaveGame(-1, 1));
        // Not even the clock pause is requested, because the save is refused before the load
        // starts.
        EXPECT_TRUE(Calls().empty());
        EXPECT_EQ(m_pManager->m_iEpisode, 1);
        EXPECT_EQ(m_pManager->m_iActLoadState, 0);
        EXPECT_EQ(m_pManager->m_pPendingSave, nullptr);
        if (*c.pcError)
        {
            std::unique_ptr<OvXmlDocument> pDocument = OvReadXmlFile(SavePath(1).c_str());
            OvString error;
            // Called directly because LoadSaveGame reports only success or failure, not the
            // reason.
            EXPECT_FALSE(m_pManager->ApplySaveGame(pDocument, error));
            EXPECT_STREQ(error.GetCString(), c.pcError);
        }
    }
    // The root's own "Stage" is taken over a snapshot attribute whose name holds the word.
    auto pGood = std::make_unique<OvXmlDocument>();
    // "BackStage" comes before the real "Stage" in the document, so a search by part of a name
    // would stop at the wrong one and refuse this good save.
    OvMemoryFile file("<OrvaneKilnProject><I-OAGM-OSVS><OvNodeName>n</OvNodeName><X><BackStage>1</BackStage></X>"
                      "</I-OAGM-OSVS><Stage><episode>1</episode><act>1</act></Stage></OrvaneKilnProject>");
    ASSERT_EQ(pGood->Load(&file), 1);
    OvString error;
    EXPECT_TRUE(m_pManager->ApplySaveGame(pGood, error));
    // An accepted document is kept as the pending save until a frame begins the restore.
    EXPECT_NE(m_pManager->m_pPendingSave, nullptr);
}

TEST_F(SaveGamesTest, ASaveOfTheRunningActRestoresInPlaceAndAnotherLoadsItsAct)
{
    OvSgSaveNode* pHolder = Node("Holder", nullptr);
    pHolder->m_uiBaseFlags |= Bnf_Enabled;
    // Holder is not marked itself; it gets into the save as the parent of this node, which is why
    // its flags can be restored below.
    Node("Marker", pHolder, true);
    m_pManager->m_iEpisode = 1;
    m_pManager->m_iAct = 2;
    m_pManager->m_fActTime = 30.0f;
    ASSERT_EQ(m_pManager->WriteSaveGame(), 1);

    // Another act: its load is asked for.
    m_pManager->m_iAct = 3;
    Clear();
    ASSERT_TRUE(m_pManager->LoadSaveGame(-1, 1));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"LoadEpisodeAct(1,2)", "RequestClockPause()"}));
    // Both stay at -1 while the other act is being loaded, as no act is running then.
    EXPECT_EQ(m_pManager->m_iEpisode, -1);
    EXPECT_EQ(m_pManager->m_iAct, -1);
    // The load state goes from 0 (nothing under way) to 1 (save waiting for a frame) to 2 (restore
    // running) and back to 0.
    EXPECT_EQ(m_pManager->m_iActLoadState, 1);
    ASSERT_NE(m_pManager->m_pPendingSave, nullptr);

    // The running act: restored in place once the frame finds the application idle.
    FinishLoad();
    // Set by hand to match the save again, so the next load finds its act already running.
    m_pManager->m_iEpisode = 1;
    m_pManager->m_iAct = 2;
    Clear();
    ASSERT_TRUE(m_pManager->LoadSaveGame(-1, 1));
    // No LoadEpisodeAct this time: the clock is paused and the restore is left to the next frame.
    EXPECT_EQ(Calls(), std::vector<std::string>{"RequestClockPause()"});
    // The flag and the time are changed after the save was accepted, so the values seen below can
    // only come from the restore.
    pHolder->m_uiBaseFlags &= ~Bnf_Enabled;
    m_pManager->m_fActTime = 0.0f;
    // Keeps the restore open, so that its middle state can be looked at.
    m_Other.m_bReady = false;
    Frame();
    EXPECT_EQ(m_pManager->m_iActLoadState, 2);
    // The document has moved on from the pending save to the running restore.
    EXPECT_EQ(m_pManager->m_pPendingSave, nullptr);
    EXPECT_NE(m_pManager->m_pRestoreState, nullptr);
    EXPECT_NE(pHolder->m_uiBaseFlags & Bnf_Enabled, 0u);
    EXPECT_FLOAT_EQ(m_pManager->m_fActTime, 30.0f);
    EXPECT_TRUE(m_Other.m_bLoaded);
    // The whole chain is told about the restore, not only the manager that started it.
    EXPECT_TRUE(m_Other.IsRestoring());
    EXPECT_TRUE(m_pManager->IsRestoring());
    // Another frame changes nothing as long as one manager is not ready.
    Frame();
    EXPECT_EQ(m_pManager->m_iActLoadState, 2);
    m_Other.m_bReady = true;
    // With every manager ready, one frame ends the restore, drops its document and clears the
    // restoring mark on both managers.
    Frame();
    EXPECT_EQ(m_pManager->m_iActLoadState, 0);
    EXPECT_EQ(m_pManager->m_pRestoreState, nullptr);
    EXPECT_FALSE(m_Other.IsRestoring());
    EXPECT_FALSE(m_pManager->IsRestoring());
}

TEST_F(SaveGamesTest, TheManagersGroupStopsAtAnActorThatIsNotInTheLevel)
{
    auto* pActor = new OvSgActorNode;
    pActor->AddRef();
    pActor->SetName("Rovan");
    m_pManager->AddSgNode(pActor);
    m_Nodes.push_back(pActor);
    OvDefAudioNode* pMusic = new OvDefAudioNode;
    pMusic->AddRef();
    pMusic->SetName("Theme");
    // The music belongs to the other manager, so finding it by name means searching beyond the
    // manager that loads the group.
    m_Other.AddDefNode(pMusic);

    auto document = [](const std::string& items) {
        auto pDocument = std::make_unique<OvXmlDocument>();
        OvMemoryFile file("<OrvaneKilnProject><AdventureGameManager>" + items + "</AdventureGameManager></OrvaneKilnProject>");
        pDocument->Load(&file);
        return pDocument;
    };
    // Items are applied in file order until one names an unknown actor. Time 12, Rovan's key and
    // the music come before "Ghost" and take effect; the time of 99 and Rovan's objective come
    // after it and do not.
    auto pFirst = document("<Time>12</Time><Inventory><ActorName>Rovan</ActorName><Item>Key</Item></Inventory>"
                           "<Music>Theme</Music><Inventory><ActorName>Ghost</ActorName></Inventory><Time>99</Time>"
                           "<Objectives><ActorName>Rovan</ActorName><Item>Late</Item></Objectives>");
    m_pManager->LoadManagerState(pFirst.get());
    EXPECT_FLOAT_EQ(m_pManager->m_fActTime, 12.0f);
    EXPECT_EQ(m_Services.m_Calls, std::vector<std::string>{"Inventory(Rovan,Key)"});
    // Loading only remembers the music; nothing has been queued yet.
    EXPECT_EQ(m_pManager->m_pSavedMusic, pMusic);

    // The saved music plays again after the next reset and link.
    Clear();
    // Queues the remembered node and forgets it, so a later reset does not start it again.
    m_pManager->PostReset();
    EXPECT_EQ(Calls(), std::vector<std::string>{"QueueAudioNode()"});
    EXPECT_EQ(m_pManager->m_pSavedMusic, nullptr);

    // The manager lets go of the music node before the test gives up its own reference.
    m_Other.DeleteRuntimeData();
    OvNodeBase::Release(pMusic);
    AgForgetActor(pActor);
}
}  // namespace agtest

namespace agtest
{
TEST_F(SaveGamesTest, SnapshotEntriesReachTheirNamedNodesAndUnknownOnesAreSkipped)
{
    OvSgSaveNode* pHolder = Node("Holder", nullptr);
    auto pSave = std::make_unique<OvXmlDocument>();
    // The first entry names a node that does not exist, the second an existing node under an
    // unknown class, and the third matches in both. Each carries its own number, so the resulting
    // flags tell which one was applied: 3, not 1 or 2.
    OvMemoryFile file(
        "<OrvaneKilnProject>"
        "<I-OAGM-OSVS><OvNodeName>Ghost</OvNodeName><Flags>1</Flags></I-OAGM-OSVS>"
        "<I-XXXX-YYYY><OvNodeName>Holder</OvNodeName><Flags>2</Flags></I-XXXX-YYYY>"
        "<I-OAGM-OSVS><OvNodeName>Holder</OvNodeName><OvSgSaveNode><Flags>3</Flags></OvSgSaveNode></I-OAGM-OSVS>"
        "</OrvaneKilnProject>");
    ASSERT_EQ(pSave->Load(&file), 1);
    // release() hands the document over; from here on the manager holds it as m_pRestoreState
    // until EndRestore.
    m_pManager->BeginRestore(pSave.release());
    EXPECT_EQ(pHolder->m_uiSaveFlags, 3u);
    EXPECT_TRUE(m_Other.IsRestoring());
    m_pManager->EndRestore();
    EXPECT_FALSE(m_Other.IsRestoring());
    EXPECT_EQ(m_pManager->m_pRestoreState, nullptr);
}
}  // namespace agtest

namespace agtest
{
namespace
{
OvSgActorNode* NewActor(OvAdventureGameManager& rManager, const char* pcName, std::vector<OvSgNode*>& rNodes)
{
    auto* pActor = new OvSgActorNode;
    pActor->AddRef();
    pActor->SetName(pcName);
    // Marks the actor for saving, so that WriteSaveGame gives it an entry.
    pActor->m_uiBaseFlags |= Bnf_Serialise;
    rManager.AddSgNode(pActor);
    rNodes.push_back(pActor);
    return pActor;
}
}  // namespace

// The values the state write puts in a save for the restore come back from it,
// with nothing said about ignored fields.
TEST_F(SaveGamesTest, ACheckpointGivesBackTheActorsSavedStateWithoutAMessage)
{
    m_pManager->AddClass(&OvSgActorNode::s_Rtti);
    OvSgActorNode* pActor = NewActor(*m_pManager, "Rovan", m_Nodes);
    OvSgSaveNode* pPath = Node("Path", nullptr);
    pActor->SaveGame_Behaviour = OV_ACTOR_BEHAVIOUR_GUARD;
    pActor->Current_ActorType = 1;
    pActor->m_Physics.PhysicsResponse = 0;
    // CurrentSpline holds a reference of its own, besides the one in m_Nodes; it is released below
    // before the pointer is cleared.
    pPath->AddRef();
    pActor->m_AIManager.CurrentSpline = pPath;
    m_pManager->m_iEpisode = 1;
    m_pManager->m_iAct = 1;
    ASSERT_EQ(m_pManager->WriteSaveGame(), 1);

    // Every saved field gets a different value, so the checks cannot pass without the restore.
    pActor->SaveGame_Behaviour = OV_ACTOR_BEHAVIOUR_WAIT;
    pActor->Current_ActorType = 0;
    pActor->m_Physics.PhysicsResponse = 1;
    OvNodeBase::Release(pActor->m_AIManager.CurrentSpline);
    pActor->m_AIManager.CurrentSpline = nullptr;

    // Capturing starts only now, so the report holds what the restore says and nothing from the
    // save.
    testing::internal::CaptureStderr();
    m_pManager->BeginRestore(ReadSave(SavePath(1)).release());
    const std::string report = testing::internal::GetCapturedStderr();
    m_pManager->EndRestore();
    EXPECT_EQ(report, "");
    EXPECT_EQ(pActor->SaveGame_Behaviour, int32_t(OV_ACTOR_BEHAVIOUR_GUARD));
    EXPECT_EQ(pActor->Current_ActorType, 1u);
    EXPECT_EQ(pActor->m_Physics.PhysicsResponse, 0u);
    EXPECT_EQ(pActor->m_AIManager.CurrentSpline, pPath);
    // The restored pointer counts as a reference again and has to be given back before the nodes
    // are torn down.
    OvNodeBase::Release(pActor->m_AIManager.CurrentSpline);
    pActor->m_AIManager.CurrentSpline = nullptr;
    AgForgetActor(pActor);
}

// A save decides a node's state bits but never whether it lies in a loaded image
// and so owns its name (FromFile), nor its life state; the field is reported
// once per restore. The saves are shaped as the damaged ones found: FromFile in
// the base flags, an entry twice (once without its parent), cut and misspelt
// closing tags; each goes through the load and the restore of the frame.
TEST_F(SaveGamesTest, ASaveCannotSetTheFlagsTheEngineOwns)
{
    m_pManager->AddClass(&OvSgActorNode::s_Rtti);
    OvSgActorNode* pActor = NewActor(*m_pManager, "Saved6", m_Nodes);
    OvSgSaveNode* pLevel = Node("Saved1", nullptr);   // made by the level: owns its name
    OvSgSaveNode* pOther = Node("Saved2", nullptr);
    // Enabled starts cleared so that the first save can be seen to set it, and FromFile starts
    // cleared so that any trace of it must come from the save.
    pLevel->m_uiBaseFlags &= ~(Bnf_Enabled | Bnf_FromFile);
    pOther->m_uiBaseFlags |= Bnf_Serialise;
    // Kept for comparison, because some of the saves below also try to set the extended flags.
    const uint32_t uiOtherExt = pOther->m_uiExtFlags;
    // Builds one entry for a save node. The extra text lands inside the OvNodeBase group, right
    // after the flags.
    auto entry = [](const char* pcName, const char* pcFlags, const std::string& rest = "") {
        return std::string("<I-OAGM-OSVS> <OvNodeName>") + pcName +
               "</OvNodeName> <OvParent>-OSTn:SaveScene</OvParent> <OvDefNodeName>SaveDef1</OvDefNodeName> "
               "<OvNodeBase> <m_uiBaseFlags>" + pcFlags + " </m_uiBaseFlags>" + rest +
               " </OvNodeBase> <OvSgNode></OvSgNode> <OvSgSaveNode></OvSgSaveNode> </I-OAGM-OSVS>";
    };
    // The literal is split after the stray byte on purpose: a hex escape takes in all hex digits
    // that follow, so the zeros would otherwise become part of it.
    const std::string actor = "<I-OAGM-OARS><OvNodeName>Saved6</OvNodeName><OvParent>-OSTn:SaveScene</OvParent>"
                              "<OvNodeBase><m_uiBaseFlags>40880381 </m_uiBaseFlags></OvNodeBase><OvSgNode></OvSgNode>"
                              "<OvSgActorNode><Current_ActorType>00000000 </Currezt_ActorType><SaveGame_Behaviour>"
                              "0000000a </SaveGame_Behaviour><SaveFollowDistance>5.\xbf" "000000 </SaveFollowDistance>"
                              "</OvSgActorNode></I-OAGM-OARS>";
    // Each save ends with a valid stage, since it would be refused before any entry was looked at
    // otherwise.
    const std::string stage = "<Stage><episode>1</episode><act>1</act></Stage>";
    const struct
    {
        const char* pcName;
        std::string text;
    } saves[] = {
        {"min", "<OrvaneKilnProject>" + entry("Saved1", "40880383") + stage + "</OrvaneKilnProject>"},
        {"fuzzer",
         "<OrvaneKilnProject>" + entry("Saved1", "40880382", "<m_uiExtFlags>6a000fff</m_uiExtFlags>") + actor +
             "<I-OAGM-OARS><OvNodeName>Saved6</OvNodeName><OvNodeBase><m_uiBaseFlags>40880381 </m_uiBaseFlags>"
             "</OvNodeBase></I-OAGM-OARS>" +
             entry("Saved2", "00000002", "<m_uiExtFlags>6a000fff</m_uiExtFlags>") + entry("Saved1", "c0880383") +
             stage + "</OrvaneKilnProject>"},
        {"prop", "<OrvaneKilnProject>" + entry("Saved1", "40880382", "<Flags_Save>00000000 </Flags\xbfSave>") + actor +
                     stage + "</OrvaneKilnProject>"},
        {"trigger volume", "<OrvaneKilnProject>" + entry("Saved1", "40880382") +
                               "<I-OAGM-OSVS><OvNodeName>Saved2</OvNodeNamefNodeName><OvNodeBase><m_uiBaseFlags>"
                               "40880382 </m_uiBaseFlags></OvNodeBase></I-OAGM-OSVS>" +
                               stage + "</OrvaneKilnProject>"},
    };
    // The message gives the file's path, the ignored field and the node's name in brackets.
    const std::string line =
        SavePath(1) + ": \"FromFile\" of OvNodeBase is set by the engine, not by a file: ignored [Saved1]";
    for (const auto& save : saves)
    {
        SCOPED_TRACE(save.pcName);
        ProfileFiles::Write(SavePath(1), save.text);
        // Matches the stage in the saves, so the save belongs to the running act.
        m_pManager->m_iEpisode = 1;
        m_pManager->m_iAct = 1;
        // The saves that contain the actor set WAIT, so GUARD must be gone after their restore.
        pActor->SaveGame_Behaviour = OV_ACTOR_BEHAVIOUR_GUARD;
        testing::internal::CaptureStderr();
        const bool bLoaded = m_pManager->LoadSaveGame(-1, 1);
        m_pManager->m_iEpisode = 1;
        m_pManager->m_iAct = 1;
        // The restore begins in a frame and ends in a frame, so several are run before the result
        // is checked.
        Frames(3);
        const std::string report = testing::internal::GetCapturedStderr();
        // Checked only after the captured output has been fetched, so a failure here does not
        // leave the capture running.
        ASSERT_TRUE(bLoaded);
        EXPECT_EQ(m_pManager->m_pRestoreState, nullptr);
        EXPECT_EQ(pLevel->m_uiBaseFlags & (Bnf_FromFile | Bnf_CreationFromFile), 0u);
        // Only this save has a single entry and no other damage, so the effect of its own bits is
        // checked here alone.
        if (std::string(save.pcName) == "min")
        {
            EXPECT_NE(pLevel->m_uiBaseFlags & Bnf_Enabled, 0u) << "the save's own state bits are applied";
        }
        EXPECT_EQ(pOther->m_uiBaseFlags & Bnf_FromFile, 0u);
        EXPECT_NE(pOther->m_uiBaseFlags & Bnf_Serialise, 0u);
        EXPECT_EQ(pOther->m_uiExtFlags, uiOtherExt);
        EXPECT_NE(report.find(line), std::string::npos) << report;
        // The first and the last find agree only when the line occurs exactly once, although one
        // of the saves has two entries for this node.
        EXPECT_EQ(report.find(line), report.rfind(line)) << report;
        // Searches behind that line, so a second message of the same kind about another node or
        // field would be found.
        EXPECT_EQ(report.find("is set by the engine", report.find(line) + line.size()), std::string::npos) << report;
        // This text occurs only in actor entries, so it picks out the saves that contain the
        // actor.
        if (save.text.find("OARS") != std::string::npos)
        {
            EXPECT_EQ(pActor->SaveGame_Behaviour, int32_t(OV_ACTOR_BEHAVIOUR_WAIT));
        }
        // Back to the starting state for the next save in the table.
        pLevel->m_uiBaseFlags &= ~Bnf_Enabled;
        FinishLoad();
    }

    // A node a loaded image made keeps FromFile: its name is the image's.
    pLevel->m_uiBaseFlags |= Bnf_FromFile;
    auto pSave = std::make_unique<OvXmlDocument>();
    OvMemoryFile file("<OrvaneKilnProject>" + entry("Saved1", "40880381") + "</OrvaneKilnProject>");
    ASSERT_EQ(pSave->Load(&file), 1);
    testing::internal::CaptureStderr();
    m_pManager->BeginRestore(pSave.release());
    const std::string report = testing::internal::GetCapturedStderr();
    m_pManager->EndRestore();
    EXPECT_NE(pLevel->m_uiBaseFlags & Bnf_FromFile, 0u);
    // The document came from memory, so the message starts with "save game" where a file's path
    // would stand.
    EXPECT_NE(report.find("save game: \"FromFile\" of OvNodeBase"), std::string::npos) << report;
    // The flag was set by hand on a node that owns its name, so it is taken away again before the
    // node is released.
    pLevel->m_uiBaseFlags &= ~Bnf_FromFile;
    AgForgetActor(pActor);
}
}  // namespace agtest
