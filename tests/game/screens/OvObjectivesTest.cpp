// The objectives: the roll-up, hint queries and IDs of the global list, the
// scripts' functions, checkpoints and per-actor groups, and the act's ".EMO"
// file read into the defined list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "OvInventoryTestFixture.h"
#include "core/OvAttribute.h"
#include "core/OvMemoryFile.h"
#include "core/OvStringIdHash.h"
#include "core/OvXmlDocument.h"
#include "game/OvAdventureGameScreens.h"
#include "game/OvTypedAttributes.h"
#include "game/screens/OvAdventureGame_ObjectivesManager.h"

namespace
{
// Checks the objectives code in two settings: list operations on a bare manager, and the same
// manager placed in the inventory world with an act file on disk. Records are built in memory, as
// saved attributes or as definition text, and results are compared field by field down through
// their sub-objectives. In the world, set-up writes and loads the act file first, so the defined
// list starts with two records and the global list fills as objectives are added by ID. Tests that
// load, save or reset through the game need an application in place while they run, which the
// fixture's wrappers supply around a callback.
Objective Obj(const char* pcId, uint32_t uiState, std::vector<const char*> hints = {},
              std::vector<Objective> subs = {})
{
    Objective record;
    record.m_Id = pcId;
    record.m_uiState = uiState;
    record.m_uiTitle = StringIdHash(pcId);
    for (const char* pcHint : hints)
        record.m_Hints.push_back(OvString(pcHint));
    for (const Objective& rSub : subs)
        record.m_SubObjectives.Append(rSub);
    return record;
}

// Reads one level and does not descend: a parent over complete and failed subs gives {COMPLETE,
// FAILED}. To see the next level down, a caller passes the sub-objective itself.
std::vector<uint32_t> SubStates(const Objective& rRecord)
{
    std::vector<uint32_t> states;
    for (uint32_t i = 0; i < rRecord.m_SubObjectives.GetCount(); ++i)
        states.push_back(rRecord.m_SubObjectives[i].m_uiState);
    return states;
}

// The same records, fields and nesting.
void ExpectSame(const ObjectiveList& rA, const ObjectiveList& rB, const std::string& where = "")
{
    // The loop below indexes both lists by rA's count, so unequal counts have to stop here. The
    // assertion leaves this call alone; a caller further up the recursion carries on with its next
    // record.
    ASSERT_EQ(rA.GetCount(), rB.GetCount()) << where;
    for (uint32_t i = 0; i < rA.GetCount(); ++i)
    {
        // The path grows with the recursion, so a mismatch three levels down is reported as
        // "/A/A1/A11".
        const std::string at = where + "/" + rA[i].m_Id.GetCString();
        EXPECT_STREQ(rA[i].m_Id.GetCString(), rB[i].m_Id.GetCString()) << at;
        EXPECT_EQ(rA[i].m_uiState, rB[i].m_uiState) << at;
        EXPECT_EQ(rA[i].m_uiTitle, rB[i].m_uiTitle) << at;
        // The cursor is part of sameness, so this suits lists that were assigned, saved or
        // restored. A record added through AddUnique starts again at 0 and would differ from a
        // used original.
        EXPECT_EQ(rA[i].m_uiHintCursor, rB[i].m_uiHintCursor) << at;
        ASSERT_EQ(rA[i].m_Hints.size(), rB[i].m_Hints.size()) << at;
        for (size_t h = 0; h < rA[i].m_Hints.size(); ++h)
            EXPECT_STREQ(rA[i].m_Hints[h].GetCString(), rB[i].m_Hints[h].GetCString()) << at;
        ExpectSame(rA[i].m_SubObjectives, rB[i].m_SubObjectives, at);
    }
}

// Counts levels of nesting, not records: an empty list gives 0, a flat list 1, and a record with
// one childless sub-objective 2. The deepest branch decides.
uint32_t Depth(const ObjectiveList& rList)
{
    uint32_t uiDeepest = 0;
    for (uint32_t i = 0; i < rList.GetCount(); ++i)
        uiDeepest = std::max(uiDeepest, 1 + Depth(rList[i].m_SubObjectives));
    return uiDeepest;
}

// A manager that is no singleton: the pure list operations.
struct LooseManager
{
    // The pointer is declared below but is already filled here, because default member
    // initialisers run before the constructor's body.
    LooseManager() { p->m_uiExtFlags |= Bnf_Static; }
    std::unique_ptr<OvAdventureGame_ObjectivesManager> p = std::make_unique<OvAdventureGame_ObjectivesManager>();
    OvAdventureGame_ObjectivesManager* operator->() { return p.get(); }
};
}  // namespace

// Sets the state of an ID that no record has, so a change to the parent can come from the roll-up
// alone. The stored states of the subs are then compared with the input at two levels, since the
// roll-up may count a nested sub as complete without writing that into it.
TEST(ObjectiveListTest, TheRollUpDecidesActiveParentsFromTheirSubObjectivesAndStoresNoSubState)
{
    // Short names keep the table below readable. The fixed uint32_t type matches the state
    // parameter of the record builder.
    enum : uint32_t { S = OV_OBJECTIVE_SECRET, L = OV_OBJECTIVE_LOCKED, A = OV_OBJECTIVE_ACTIVE,
                      C = OV_OBJECTIVE_COMPLETE, F = OV_OBJECTIVE_FAILED };
    struct Case
    {
        const char* m_pcWhat;
        Objective m_Parent;
        uint32_t m_uiAfter;
    };
    // The first two rows show that the scan goes in order: an active sub stops it before the
    // failure behind it is reached, while a complete one lets it go on to the failure. In the
    // nested row "a" is stored as active, yet a1 and a2 are complete, so it counts as complete and
    // P becomes complete.
    const std::vector<Case> cases = {
        {"active then failed: the first undecided ends it", Obj("P", A, {}, {Obj("a", A), Obj("b", F)}), A},
        {"complete then failed", Obj("P", A, {}, {Obj("a", C), Obj("b", F)}), F},
        {"all complete", Obj("P", A, {}, {Obj("a", C), Obj("b", C)}), C},
        {"a nested sub whose children all complete counts as complete",
         Obj("P", A, {}, {Obj("a", A, {}, {Obj("a1", C), Obj("a2", C)}), Obj("b", C)}), C},
        {"no sub-objectives", Obj("P", A), A},
        {"locked parent", Obj("P", L, {}, {Obj("a", C)}), L},
        {"secret parent", Obj("P", S, {}, {Obj("a", C)}), S},
    };
    for (const Case& c : cases)
    {
        LooseManager manager;
        manager->m_GlobalObjectives.Append(c.m_Parent);
        manager->SetGlobalObjectiveState(OvString("NOBODY"), C);   // an unknown ID still rolls up
        const Objective& rAfter = manager->m_GlobalObjectives[0];
        EXPECT_EQ(rAfter.m_uiState, c.m_uiAfter) << c.m_pcWhat;
        EXPECT_EQ(SubStates(rAfter), SubStates(c.m_Parent)) << c.m_pcWhat << ": stored sub-states kept";
        // Looks one level further down. A parent without sub-objectives is compared through its
        // own empty list instead, because index 0 does not exist there.
        EXPECT_EQ(SubStates(rAfter.m_SubObjectives.IsEmpty() ? rAfter : rAfter.m_SubObjectives[0]),
                  SubStates(c.m_Parent.m_SubObjectives.IsEmpty() ? c.m_Parent : c.m_Parent.m_SubObjectives[0]))
            << c.m_pcWhat;
    }
}

TEST(ObjectiveListTest, NamingASubObjectiveInAnyCaseSetsItAndRollsItsParentUp)
{
    LooseManager manager;
    manager->m_GlobalObjectives.Append(
        Obj("FIND", OV_OBJECTIVE_ACTIVE, {}, {Obj("KEY", OV_OBJECTIVE_COMPLETE), Obj("DOOR", OV_OBJECTIVE_ACTIVE)}));
    // Has no sub-objectives, so the roll-up has nothing to decide it by and its state must stay
    // active.
    manager->m_GlobalObjectives.Append(Obj("LATER", OV_OBJECTIVE_ACTIVE));
    // With DOOR complete, the scan finds KEY and DOOR both complete, and FIND goes from active to
    // complete in the same call.
    manager->SetGlobalObjectiveState(OvString("door"), OV_OBJECTIVE_COMPLETE);
    EXPECT_EQ(manager->m_GlobalObjectives[0].m_uiState, uint32_t(OV_OBJECTIVE_COMPLETE));
    EXPECT_EQ(manager->m_GlobalObjectives[0].m_SubObjectives[1].m_uiState, uint32_t(OV_OBJECTIVE_COMPLETE));
    EXPECT_EQ(manager->m_GlobalObjectives[1].m_uiState, uint32_t(OV_OBJECTIVE_ACTIVE)) << "only named ones change";

    // Any value is stored as given, including a step back.
    manager->SetGlobalObjectiveState(OvString("Find"), OV_OBJECTIVE_LOCKED);
    // Both subs are still complete, yet the parent stays locked, because the roll-up decides
    // active parents and this one no longer is.
    EXPECT_EQ(manager->m_GlobalObjectives[0].m_uiState, uint32_t(OV_OBJECTIVE_LOCKED));
}

// The index counts active records that have hints, from the last added record backwards, with a
// parent ahead of its subs. Here that gives B, C, A: X is locked, and Z is complete, which also
// hides its active sub ZZ.
TEST(ObjectiveListTest, QueriesWalkTheNewestFirstAndCycleEachRecordsHints)
{
    LooseManager manager;
    manager->m_GlobalObjectives.Append(Obj("A", OV_OBJECTIVE_ACTIVE, {"a1", "a2"}));
    manager->m_GlobalObjectives.Append(
        Obj("B", OV_OBJECTIVE_ACTIVE, {"b1"}, {Obj("C", OV_OBJECTIVE_ACTIVE, {"c1"}), Obj("X", OV_OBJECTIVE_LOCKED, {"x"})}));
    manager->m_GlobalObjectives.Append(Obj("Z", OV_OBJECTIVE_COMPLETE, {"z"}, {Obj("ZZ", OV_OBJECTIVE_ACTIVE, {"zz"})}));
    ASSERT_EQ(manager->GetNumberOfQueryableObjectives(), 3);
    EXPECT_STREQ(manager->QueryObjective(0).GetCString(), "b1");
    EXPECT_STREQ(manager->QueryObjective(1).GetCString(), "c1");
    std::vector<std::string> hints;
    // Asks for the same index three times. Each answer moves that record's cursor on, so two hints
    // come out as a1, a2 and then a1 again.
    for (int i = 0; i < 3; ++i)
        hints.push_back(manager->QueryObjective(2).GetCString());
    EXPECT_EQ(hints, (std::vector<std::string>{"a1", "a2", "a1"}));
    // Valid indices are 0 to 2. The first one past the end and the largest unsigned value, which
    // is -1 when read as signed, both give an empty string.
    EXPECT_STREQ(manager->QueryObjective(3).GetCString(), "");
    EXPECT_STREQ(manager->QueryObjective(0xFFFFFFFFu).GetCString(), "");

    // A record without hints is skipped, its active sub-objectives are not.
    LooseManager bare;
    bare->m_GlobalObjectives.Append(Obj("D", OV_OBJECTIVE_ACTIVE, {}, {Obj("E", OV_OBJECTIVE_ACTIVE, {"e1"})}));
    ASSERT_EQ(bare->GetNumberOfQueryableObjectives(), 1);
    EXPECT_STREQ(bare->QueryObjective(0).GetCString(), "e1");
}

TEST(ObjectiveListTest, ListsFindIdsWithoutCaseAddOnceAndGrowByHalf)
{
    ObjectiveList list;
    list.AddUnique(Obj("OBJ_A", OV_OBJECTIVE_ACTIVE, {}, {Obj("Sub_B", OV_OBJECTIVE_LOCKED)}));
    Objective again = Obj("obj_a", OV_OBJECTIVE_FAILED);
    list.AddUnique(again);
    ASSERT_EQ(list.GetCount(), 1u);
    // Compares addresses: the search returns the stored record itself, not a copy, so a caller can
    // change it through the pointer.
    EXPECT_EQ(list.FindObjective(OvString("obj_a"), false), &list[0]);
    EXPECT_EQ(list.FindObjective(OvString("SUB_B"), false), nullptr) << "top level only";
    EXPECT_EQ(list.FindObjective(OvString("SUB_B"), true), &list[0].m_SubObjectives[0]);

    // Copies start their hint cursor at 0 and own their sub-objectives.
    Objective used = Obj("USED", OV_OBJECTIVE_ACTIVE, {"h1", "h2"}, {Obj("S", OV_OBJECTIVE_ACTIVE)});
    used.m_uiHintCursor = 1;
    list.AddUnique(used);
    EXPECT_EQ(list[1].m_uiHintCursor, 0u);
    // Changing the original after the add shows that the stored record has its own sub-objectives
    // and does not share them.
    used.m_SubObjectives[0].m_uiState = OV_OBJECTIVE_FAILED;
    EXPECT_EQ(list[1].m_SubObjectives[0].m_uiState, uint32_t(OV_OBJECTIVE_ACTIVE));
    ObjectiveList copy;
    // A record already in the target proves that Assign replaces the contents; appending would
    // leave OLD in front and a count too high.
    copy.AddUnique(Obj("OLD", OV_OBJECTIVE_ACTIVE));
    copy.Assign(list);
    ExpectSame(copy, list);

    ObjectiveList growing;
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 8; ++i)
    {
        growing.Append(Obj(std::to_string(i).c_str(), 0));
        capacities.push_back(growing.GetCapacity());
    }
    // The figures follow capacity + capacity / 2 + 1 in whole numbers: 0 gives 1, 1 gives 2, 2
    // gives 4, 4 gives 7 and 7 gives 11. Storage grows when an append finds it full, which is why
    // 4 and 7 repeat.
    EXPECT_EQ(capacities, (std::vector<uint32_t>{1, 2, 4, 4, 7, 7, 7, 11}));
    growing.DestroyRecords();
    EXPECT_TRUE(growing.IsEmpty());
    EXPECT_EQ(growing.GetCapacity(), 11u) << "storage kept";
}

TEST(ObjectiveListTest, ASavedListReadsBackExactlyAndSkipsRecordsWithoutTheirEntries)
{
    ObjectiveList list;
    // Three levels, two hints on one record and a state of 7 are in the list so that nesting, hint
    // order and the raw state value all have to survive the round trip.
    list.Append(Obj("A", OV_OBJECTIVE_ACTIVE, {"a1", "a2"},
                    {Obj("A1", OV_OBJECTIVE_COMPLETE, {"x"}, {Obj("A11", OV_OBJECTIVE_FAILED)}), Obj("A2", 7)}));
    list.Append(Obj("B", OV_OBJECTIVE_LOCKED));
    list[0].m_uiHintCursor = 1;
    // The record has a single hint, so 5 lies beyond its hints. The comparison below expects the
    // number back as it was, not brought into range.
    list[0].m_SubObjectives[0].m_uiHintCursor = 5;

    OvXmlDocument document;
    list.Save(&document.GetRoot());
    ObjectiveList read;
    read.Load(&document.GetRoot());
    ExpectSame(read, list);
    ASSERT_EQ(document.GetRoot().GetChildCount(), 2);
    // B has neither hints nor sub-objectives, which makes it the record to check for entries that
    // are written even when there is nothing in them.
    OvAttribute* pB = document.GetRoot().GetChild(1);
    for (const char* pcChild : {"Tag", "VelaHash", "State", "Count", "Hints", "SubObjectives"})
        EXPECT_NE(pB->FindChild(pcChild), nullptr) << pcChild << " written, also when empty";

    // A record missing "Count" and a group of another name add nothing.
    document.GetRoot().GetChild(0)->FindChild("Count")->SetName("Counter");
    const char* pcOther = "x";
    WriteAttributes(&document.GetRoot(), {{"ActorName", "s", &pcOther}});
    // The list still holds A and B from the first load. A count of 1 afterwards shows both that
    // loading replaces the old contents and that the damaged A was skipped without losing B after
    // it.
    read.Load(&document.GetRoot());
    ASSERT_EQ(read.GetCount(), 1u);
    EXPECT_STREQ(read[0].m_Id.GetCString(), "B");
}

TEST(ObjectiveListTest, NestingPastSixteenLevelsIsDroppedFromSavesAndFiles)
{
    // A crafted save 200 levels deep.
    OvXmlDocument document;
    OvAttribute* pGroup = &document.GetRoot();
    for (int i = 0; i < 200; ++i)
    {
        // Saves a flat record into the innermost group and then steps into the "SubObjectives" of
        // the group just written. The nesting is therefore made by hand, 200 levels deep, without
        // a list of that depth ever existing.
        Obj(("L" + std::to_string(i)).c_str(), OV_OBJECTIVE_ACTIVE).Save(pGroup);
        pGroup = pGroup->GetChild(pGroup->GetChildCount() - 1)->FindChild("SubObjectives");
    }
    ObjectiveList read;
    // The capture has to surround the load, since the message about dropped levels is read from
    // the error stream.
    testing::internal::CaptureStderr();
    read.Load(&document.GetRoot());
    const std::string log = testing::internal::GetCapturedStderr();
    // Equality matters here: the outer levels are kept up to the limit and the rest is cut off,
    // instead of the whole record being refused.
    EXPECT_EQ(Depth(read), OV_OBJECTIVE_MAX_DEPTH);
    EXPECT_NE(log.find("deeper than 16"), std::string::npos) << log;

    // The same nesting in an objectives definition.
    std::string text;
    // Opens 200 nested elements, and the second loop closes as many, so the text is well-formed
    // and parsing succeeds. What is cut is then down to the definition reader.
    for (int i = 0; i < 200; ++i)
        text += "<Objective><ID>L" + std::to_string(i) + "</ID><SubObjectives>";
    for (int i = 0; i < 200; ++i)
        text += "</SubObjectives></Objective>";
    OvXmlDocument definition;
    OvMemoryFile file(text);
    ASSERT_TRUE(definition.Load(&file));
    bool bTruncated = false;
    ObjectiveList defined;
    // The outermost record counts as level 1. Adding the single result to a list lets the depth be
    // measured in the same way as for the save.
    defined.AddUnique(Objective::ReadDefinition(&definition.GetRoot(), 1, bTruncated));
    EXPECT_TRUE(bTruncated);
    EXPECT_EQ(Depth(defined), OV_OBJECTIVE_MAX_DEPTH);
}

// --- In the game: overlay, scripts, checkpoints and files ----------------------------------------

class ObjectivesTest : public InventoryTest
{
protected:
    // The order matters: the manager must be in its slot and open, and the act file on disk,
    // before the load. Passing -1 for episode and act means the current ones, which the inventory
    // world has set to episode 1, act 1.
    void SetUp() override
    {
        InventoryTest::SetUp();
        m_pObjectives = std::make_unique<OvAdventureGame_ObjectivesManager>();
        m_pObjectives->m_uiExtFlags |= Bnf_Static;
        m_pSavedObjectivesSlot = g_pObjectivesManagerSlot;
        g_pObjectivesManagerSlot = m_pObjectives.get();
        m_pObjectives->CreateRuntimeData();
        m_pObjectives->Open();
        WriteEmo(kActPath, Definitions());
        ASSERT_TRUE(Load(-1, -1));
    }
    void TearDown() override
    {
        m_pObjectives.reset();
        g_pObjectivesManagerSlot = m_pSavedObjectivesSlot;
        // Both folders are removed because tests write episode 0 files under Prototype as well as
        // the act's own file under Episode_1.
        std::filesystem::remove_all("Data/Prototype/VelaTool/Objectives");
        std::filesystem::remove_all("Data/Episode_1/VelaTool/Objectives");
        InventoryTest::TearDown();
    }

    // Must match the path that the manager builds for episode 1, act 1; otherwise the load in
    // set-up finds no file.
    static constexpr const char* kActPath = "Data/Episode_1/VelaTool/Objectives/Episode1_Act1.EMO";
    // The first record has a hint and a locked sub-objective. The second has neither a default
    // state nor hints, so it does not count in hint queries even after a script makes it active.
    static std::string Definitions()
    {
        return "<Objective><ID>OBJ_FIND_KEY</ID><TitleHash>OBJ_FIND_KEY</TitleHash><DefaultState>ACTIVE</DefaultState>"
               "<Hints><H>Look under the mat</H></Hints>"
               "<SubObjectives><Objective><ID>OBJ_MAT</ID><DefaultState>LOCKED</DefaultState></Objective>"
               "</SubObjectives></Objective>"
               "<Objective><ID>OBJ_OTHER</ID><TitleHash>OBJ_OTHER</TitleHash></Objective>";
    }
    // Replacing the head and tail lets a test write a file with a wrong or missing outer structure
    // around the same kind of body.
    static void WriteEmo(const char* pcPath, const std::string& objectives,
                         const std::string& head = "<ObjectivesEditor><Objectives>",
                         const std::string& tail = "</Objectives></ObjectivesEditor>")
    {
        std::filesystem::create_directories(std::filesystem::path(pcPath).parent_path());
        // The stream is a temporary that closes at the end of the statement, so the whole file is
        // on disk before a load opens it.
        std::ofstream(pcPath) << "<?xml version=\"1.0\"?>" << head << objectives << tail;
    }
    // The load runs inside a callback, so its result is carried out through a local. Without a
    // target the records go to the manager's defined list.
    bool Load(int32_t iEpisode, int32_t iAct, ObjectiveList* pTarget = nullptr)
    {
        bool bLoaded = false;
        WithFiles([&] { bLoaded = m_pObjectives->LoadObjectives(iEpisode, iAct, pTarget); });
        return bLoaded;
    }

    // Runs fn with an application listing the adventure-game and objectives managers.
    template <typename F>
    void WithManagers(F&& fn)
    {
        OvApp app;
        app.m_apCachedManagers[OvCached_File] = &m_Files;
        app.m_pFirstManager = m_pGame;
        m_pGame->m_pNextManager = m_pObjectives.get();
        fn();
        // The managers belong to the fixture and outlive this local application, so the links are
        // undone before it is destroyed. A failed assertion inside the callback only returns from
        // the callback, and these lines still run.
        m_pGame->m_pNextManager = nullptr;
        app.m_pFirstManager = nullptr;
        app.m_apCachedManagers[OvCached_File] = nullptr;
    }

    std::unique_ptr<OvAdventureGame_ObjectivesManager> m_pObjectives;
    OvNodeBase* m_pSavedObjectivesSlot = nullptr;
};

TEST_F(ObjectivesTest, AddingADefinedObjectiveShowsItsTitleEveryTimeAndAnUndefinedOneNothing)
{
    m_pObjectives->AddGlobalObjective(OvString("obj_find_key"));
    ASSERT_EQ(m_pObjectives->m_GlobalObjectives.GetCount(), 1u);
    EXPECT_EQ(Overlay().m_bObjectiveShown, 1);
    EXPECT_STREQ(TextOf("POPUP\\STRING_OBJECTIVES"), "Find the key");
    EXPECT_EQ(m_pObjectives->m_GlobalObjectives[0].m_SubObjectives.GetCount(), 1u);

    // Cleared by hand, because otherwise the flag from the first add would still be 1 and the
    // second notice could not be told apart from it.
    Overlay().m_bObjectiveShown = 0;
    m_pObjectives->AddGlobalObjective(OvString("OBJ_FIND_KEY"));
    EXPECT_EQ(m_pObjectives->m_GlobalObjectives.GetCount(), 1u) << "kept once";
    EXPECT_EQ(Overlay().m_bObjectiveShown, 1) << "the notice is asked for again";

    Overlay().m_bObjectiveShown = 0;
    m_pObjectives->AddGlobalObjective(OvString("OBJ_MAT"));   // a sub-objective, not a top-level definition
    m_pObjectives->AddGlobalObjective(OvString("NOT_IN_THIS_ACT"));
    EXPECT_EQ(m_pObjectives->m_GlobalObjectives.GetCount(), 1u);
    EXPECT_EQ(Overlay().m_bObjectiveShown, 0);
}

TEST_F(ObjectivesTest, ScriptGlobalFunctionsReachTheManager)
{
    // The record list is global, so entries from earlier scripts have to go before the exact
    // comparison below.
    g_PropRecords.clear();
    MakeScript("objectives_script",
               "AddGlobalObjective(\"OBJ_OTHER\")\n"
               "AddGlobalObjective(\"obj_find_key\")\n"
               "SetGlobalObjectiveState(\"OBJ_OTHER\", 2)\n"
               "UseGlobalObjectives(false)\n"
               "PropRecord(\"count \" .. GetNumberOfQueryableObjectives())\n"
               "PropRecord(\"hint \" .. QueryObjective(0))\n");
    // The script's state 2 is the active state. The count is still 1 because OBJ_OTHER has no
    // hints and OBJ_MAT is locked, and switching the global flag off does not stop these queries
    // from reading the global list.
    ASSERT_EQ(m_pObjectives->m_GlobalObjectives.GetCount(), 2u);
    EXPECT_EQ(m_pObjectives->m_GlobalObjectives[0].m_uiState, uint32_t(OV_OBJECTIVE_ACTIVE));
    EXPECT_EQ(m_pObjectives->m_bUseGlobalObjectives, 0);
    EXPECT_EQ(g_PropRecords, (std::vector<std::string>{"count 1", "hint Look under the mat"}));
    EXPECT_STREQ(TextOf("POPUP\\STRING_OBJECTIVES"), "Find the key") << "the last add's title";
}

TEST_F(ObjectivesTest, ACheckpointRestoresTheGlobalListAndEachActorsOwnList)
{
    m_pObjectives->AddGlobalObjective(OvString("OBJ_FIND_KEY"));
    m_pObjectives->AddGlobalObjective(OvString("OBJ_OTHER"));
    // A second hint gives the cursor a place to stand: the query below returns the first hint and
    // leaves the cursor at 1, a value that a restore starting from zero would lose.
    m_pObjectives->m_GlobalObjectives[0].m_Hints.push_back(OvString("second"));
    m_pObjectives->QueryObjective(0);
    // Moves a nested state away from its defined value of locked, so reading the definitions again
    // could not pass for a restore.
    m_pObjectives->SetGlobalObjectiveState(OvString("OBJ_MAT"), OV_OBJECTIVE_ACTIVE);
    const ObjectiveList saved = m_pObjectives->m_GlobalObjectives;
    ASSERT_EQ(saved[0].m_uiHintCursor, 1u);

    OvSgActorNode* pHero = MakeCarrier("hero", nullptr);
    OvSgActorNode* pIdle = MakeCarrier("idle", nullptr);
    auto* pHeroList = dynamic_cast<ObjectiveList*>(pHero->m_Objectives.get());
    ASSERT_NE(pHeroList, nullptr) << "the screen factory makes each actor's list";
    pHeroList->Append(Obj("MINE", OV_OBJECTIVE_ACTIVE, {"m"}));
    // The actor's list is copied by value, since the original is emptied before the restore and
    // compared with this copy after it.
    const ObjectiveList heroSaved = *pHeroList;

    // Taken and restored by the adventure-game manager, both managers listed as the game lists them.
    auto* pDocument = new OvXmlDocument;
    WithManagers([&] { m_pGame->TakeCheckpoint(*pDocument); });
    OvAttribute* pGame = pDocument->GetRoot().FindChild("AdventureGameManager");
    ASSERT_NE(pGame, nullptr);
    ASSERT_NE(pDocument->GetRoot().FindChild("AdventureGame_ObjectivesManager"), nullptr);
    int32_t iGroups = 0;
    for (int32_t i = 0; i < pGame->GetChildCount(); ++i)
        iGroups += pGame->GetChild(i)->IsNamed("Objectives");
    EXPECT_EQ(iGroups, 1) << "the empty list writes no group";

    // Runs without the wrapper, so the act file cannot be read and the defined list ends up empty
    // too. What appears in the global list later can then come from the checkpoint alone.
    m_pObjectives->Reset(nullptr);
    EXPECT_TRUE(m_pObjectives->m_GlobalObjectives.IsEmpty());
    EXPECT_EQ(m_pObjectives->m_DefinedObjectives.GetCount(), 0u) << "reset read outside the file application";
    pHeroList->DestroyRecords();
    WithManagers([&] {
        m_pGame->RestoreCheckpoint(pDocument);   // the manager owns it now
        m_pGame->EndRestore();
    });
    ExpectSame(m_pObjectives->m_GlobalObjectives, saved);
    ExpectSame(*pHeroList, heroSaved);
    EXPECT_TRUE(pIdle->m_Objectives->IsEmpty());
}

TEST_F(ObjectivesTest, TheActsFileIsReadIntoTheDefinedListOrTheTarget)
{
    struct Case
    {
        const char* m_pcWhat;
        std::string m_Head, m_Body, m_Tail;
        bool m_bLoaded;
        std::vector<std::string> m_Ids;
    };
    const std::string kHead = "<ObjectivesEditor><Objectives>", kTail = "</Objectives></ObjectivesEditor>";
    const std::vector<Case> cases = {
        {"a root named Objectives", "<Objectives>", "<Objective><ID>A</ID></Objective>", "</Objectives>", false, {}},
        {"a deeper Objectives element", "<ObjectivesEditor><Doc><Meta/><Objectives>",
         "<Objective><ID>A</ID></Objective>", "</Objectives></Doc></ObjectivesEditor>", true, {"A"}},
        {"IDs differing in case keep the first", kHead,
         "<Objective><ID>Key</ID><DefaultState>LOCKED</DefaultState></Objective><Objective><ID>KEY</ID></Objective>"
         "<Note/>",
         kTail, true, {"Key"}},
        {"no Objective children", kHead, "<Other/>", kTail, true, {}},
        {"no Objectives element", "<ObjectivesEditor>", "<Objective><ID>A</ID></Objective>", "</ObjectivesEditor>",
         false, {}},
        {"not XML", "", "<<<", "", false, {}},
    };
    for (const Case& c : cases)
    {
        WriteEmo("Data/Prototype/VelaTool/Objectives/Episode0_Act1.EMO", c.m_Body, c.m_Head, c.m_Tail);
        ObjectiveList target;
        // This leftover must be gone in every row, including those where the load fails, so the
        // target is emptied whatever the outcome.
        target.Append(Obj("STALE", 0));
        EXPECT_EQ(Load(0, 1, &target), c.m_bLoaded) << c.m_pcWhat;
        std::vector<std::string> ids;
        for (uint32_t i = 0; i < target.GetCount(); ++i)
            ids.push_back(target[i].m_Id.GetCString());
        EXPECT_EQ(ids, c.m_Ids) << c.m_pcWhat;
    }
    EXPECT_EQ(m_pObjectives->m_DefinedObjectives.GetCount(), 2u) << "targets other than the defined list";

    // The record's fields: repeatable children, exact state words, title 0 without "TitleHash".
    WriteEmo("Data/Prototype/VelaTool/Objectives/Episode0_Act1.EMO",
             "<Objective><ID>first</ID><ID>SECOND</ID><DefaultState>active</DefaultState><Hints><a>h1</a></Hints>"
             "<Hints><b>h2</b></Hints><SubObjectives><x><ID>S1</ID><DefaultState>COMPLETE</DefaultState></x>"
             "</SubObjectives><SubObjectives><y><ID>S2</ID><TitleHash>T</TitleHash></y></SubObjectives></Objective>");
    ObjectiveList target;
    ASSERT_TRUE(Load(0, 1, &target));
    ASSERT_EQ(target.GetCount(), 1u);
    const Objective& r = target[0];
    // With two ID children the later one wins, whereas hints and sub-objectives from repeated
    // groups are gathered in file order.
    EXPECT_STREQ(r.m_Id.GetCString(), "SECOND");
    // The file says "active" in lower case. State words are matched exactly, so the word is not
    // recognised and the record is secret.
    EXPECT_EQ(r.m_uiState, uint32_t(OV_OBJECTIVE_SECRET));
    EXPECT_EQ(r.m_uiTitle, 0u);
    ASSERT_EQ(r.m_Hints.size(), 2u);
    EXPECT_STREQ(r.m_Hints[1].GetCString(), "h2");
    ASSERT_EQ(r.m_SubObjectives.GetCount(), 2u);
    EXPECT_EQ(r.m_SubObjectives[0].m_uiState, uint32_t(OV_OBJECTIVE_COMPLETE));
    EXPECT_EQ(r.m_SubObjectives[1].m_uiTitle, StringIdHash("T"));

    EXPECT_STREQ(OvAdventureGame_ObjectivesManager::ObjectivesPath(0, 1).GetCString(),
                 "Data/Prototype/VelaTool/Objectives/Episode0_Act1.EMO");
    EXPECT_STREQ(OvAdventureGame_ObjectivesManager::ObjectivesPath(2, 3).GetCString(),
                 "Data/Episode_2/VelaTool/Objectives/Episode2_Act3.EMO");
}

TEST_F(ObjectivesTest, AMissingFileOrNoCurrentActLeavesTheListsAsTheyMustBe)
{
    ASSERT_EQ(m_pObjectives->m_DefinedObjectives.GetCount(), 2u);
    // With the file gone the load fails after the defined list has been emptied, so adding a
    // formerly defined objective finds nothing to copy.
    std::filesystem::remove(kActPath);
    EXPECT_FALSE(Load(-1, -1));
    EXPECT_TRUE(m_pObjectives->m_DefinedObjectives.IsEmpty()) << "emptied before the file was looked for";
    m_pObjectives->AddGlobalObjective(OvString("OBJ_FIND_KEY"));
    EXPECT_TRUE(m_pObjectives->m_GlobalObjectives.IsEmpty());

    // A marker record: the two loads below must return before the step that empties the list, once
    // for a missing episode and once for a missing act.
    m_pObjectives->m_DefinedObjectives.Append(Obj("KEPT", 0));
    m_pGame->m_iEpisode = -1;
    EXPECT_FALSE(Load(-1, -1));
    m_pGame->m_iEpisode = 1;
    m_pGame->m_iAct = -1;
    EXPECT_FALSE(Load(-1, -1));
    EXPECT_EQ(m_pObjectives->m_DefinedObjectives.GetCount(), 1u) << "untouched without a current act";
}

TEST_F(ObjectivesTest, ResettingTheGameManagersEmptiesTheGlobalListAndReadsTheActAgain)
{
    m_pObjectives->AddGlobalObjective(OvString("OBJ_FIND_KEY"));
    // Emptied first, so that the two records found at the end can only come from a new read of the
    // act file.
    m_pObjectives->m_DefinedObjectives.DestroyRecords();
    ASSERT_FALSE(m_pObjectives->m_GlobalObjectives.IsEmpty());
    OvAdventureGameScreens screens;
    WithManagers([&] { screens.ResetScreenManager(OvGameScreen_Objectives); });
    EXPECT_TRUE(m_pObjectives->m_GlobalObjectives.IsEmpty());
    EXPECT_EQ(m_pObjectives->m_DefinedObjectives.GetCount(), 2u);
}
