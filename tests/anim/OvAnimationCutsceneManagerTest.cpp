/*
 * Builds small cut-scenes from node lists, loads or starts them through the cut-scene manager, and
 * checks the items that come out: which nodes make one, what each targets, where it is placed and
 * how long the whole lasts. Targets are found by name while loading, so a test sets up its rigs,
 * animators, areas and default scene before it calls Load. The text helpers that cut those names
 * apart are checked on their own first, because the placement tests build on their rules. The last
 * test goes through the text form that yields the same node lists.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "anim/OvAnimationManager.h"
#include "anim/OvDefAnimStreamNode.h"
#include "render/OvAreaManager.h"
#include "world/OvSceneGraphManager.h"
#include "world/OvSgSceneNode.h"

#include "OvCutSceneTestKit.h"

using ::testing::ElementsAre;
using ::testing::Pair;

// The matching rules pinned here decide which area, animator or export tag a node name leads to,
// so a change shows up in the placement tests below as well.
TEST(OvCutSceneTextTest, ContainsAndSplitFollowTheirRules)
{
    struct Case
    {
        const char* pcText;
        const char* pcPart;
        bool bContains;
    };
    // An empty part counts as not contained, unlike with strstr. Case is ignored in both
    // directions, and "xOV_AREA" fails only for want of the closing underscore.
    const Case contains[] = {{"Hero_Anim_Walk", "_anim_", true}, {"abc", "", false}, {"", "a", false},
                             {"xOV_AREA", "ov_area_", false}, {"ab", "abc", false}, {"AbC", "c", true}};
    for (const Case& c : contains)
        EXPECT_EQ(OvCutSceneContains(c.pcText, c.pcPart), c.bContains) << c.pcText << " / " << c.pcPart;

    struct Split
    {
        const char* pcText;
        const char* pcPattern;
        // What the text is cut down to in place. Without a match the text stays whole.
        const char* pcBefore;
        // What the call returns: the rest behind the first match, or the whole text when nothing
        // matches, so "Hero" split at "::" gives "Hero" on both sides.
        const char* pcAfter;
    };
    // The first character is compared exactly, the rest ignoring case.
    const Split splits[] = {{"Hero_Anim_Walk", "_Anim_", "Hero", "Walk"},
                            {"Hero_ANIM_Walk", "_Anim_", "Hero", "Walk"},
                            {"Scene::Hero", "::", "Scene", "Hero"},
                            {"Hero", "::", "Hero", "Hero"},
                            {"xov_area_Kitchen", "OV_AREA_", "xov_area_Kitchen", "xov_area_Kitchen"},
                            {"a|b|c", "|", "a", "b|c"}};
    for (const Split& c : splits)
    {
        // A copy, since the split shortens its argument; the second check reads what the call left
        // in it.
        std::string text = c.pcText;
        EXPECT_EQ(OvCutSceneSplitAtFirst(text, c.pcPattern), c.pcAfter) << c.pcText;
        EXPECT_EQ(text, c.pcBefore) << c.pcText;
    }
    // The key keeps its tag and ends before the '|', so "Lid" is not part of it.
    EXPECT_EQ(OvCutSceneAreaKey("Box_OV_AREA_Kitchen|Lid"), "OV_AREA_Kitchen");
    // The lower-case tag is not split off because its first character differs from 'O'. The whole
    // name then counts as the area's name and gets the tag put in front.
    EXPECT_EQ(OvCutSceneAreaKey("box_ov_area_kitchen"), "OV_AREA_box_ov_area_kitchen");
    // Both '|' and '/' separate path parts; the leaf is what follows the last of them.
    EXPECT_EQ(OvCutSceneLeafName("Root|Group/OV_FORCEEXPORT_Box"), "OV_FORCEEXPORT_Box");
    // A separator in first position does not cut, so the name comes back whole.
    EXPECT_EQ(OvCutSceneLeafName("|Box"), "|Box");
}

TEST_F(OvCutSceneTest, AMissingFileStartsNothing)
{
    ASSERT_NE(m_pManager, nullptr);
    OvClockManager* pClock = OvClockManager::Get();
    ASSERT_NE(pClock, nullptr);
    // A recognisable value: a start that fails must leave the clock's frame time as it was.
    pClock->m_fFrameTime = 0.25f;
    const std::string name = (m_Folder / "missing.Epc").string();
    EXPECT_EQ(m_pManager->StartCutScene(name.c_str(), nullptr), 0);
    EXPECT_EQ(pClock->m_fFrameTime, 0.25f);
    EXPECT_EQ(OvAnimationManager::Get()->m_bCutScene, 0);
    EXPECT_EQ(m_pManager->FindCutScene(name.c_str()), nullptr);

    // A file that is there but does not load leaves nothing to find.
    const std::string bad = (m_Folder / "bad.Epc").string();
    // The file can be opened, so this failure comes from reading its content and not from a
    // missing path.
    std::FILE* pFile = std::fopen(bad.c_str(), "wb");
    ASSERT_NE(pFile, nullptr);
    std::fputs("not an image", pFile);
    std::fclose(pFile);
    EXPECT_FALSE(m_pManager->LoadCutScene(bad.c_str(), nullptr));
    EXPECT_EQ(m_pManager->StartCutScene(bad.c_str(), nullptr), 0);
    // Deferred work runs before the lookup, so the check sees the state after the failed load has
    // been cleaned up.
    m_App.FlushDeferred();
    EXPECT_EQ(m_pManager->FindCutScene(bad.c_str()), nullptr);
    EXPECT_EQ(OvAnimationManager::Get()->m_bCutScene, 0);

    EXPECT_EQ(m_pManager->Open(), 1);
    EXPECT_STREQ(OvAnimationCutsceneManager::s_Rtti.m_pcIcon, "Icons/OvAnimatorNode.bmp");
    EXPECT_EQ(OvAnimationCutsceneManager::s_Rtti.m_iClassFlagA, 30);
}

// The two longest streams tie at 6.5, and the last one does not add to the first: the duration is
// a maximum, not a sum or an end-to-end time.
TEST_F(OvCutSceneTest, DurationIsTheLongestStreamAndLoadsHappenOnce)
{
    OvDefAnimatorNode* pRig = ListedRig("Hero");
    Animator(pRig);
    OvDefAnimationCutSceneNode* pCutScene =
        Load({Stream("Hero_Anim_A", 4.0f), Stream("Hero_Anim_B", 6.5f), Stream("Hero_Anim_C", 6.5f)});
    ASSERT_NE(pCutScene, nullptr);
    EXPECT_FLOAT_EQ(pCutScene->GetDuration(), 6.5f);
    ASSERT_EQ(pCutScene->GetItemCount(), 3u);
    // Items keep the order of the nodes in the file.
    EXPECT_EQ(pCutScene->GetItem(1)->m_Def->GetName(), std::string("Hero_Anim_B"));

    // A second load (another case, another root) reads nothing and keeps the first build.
    std::string upper = m_Name;
    // toupper is undefined for negative values, which a plain char can hold, hence the cast.
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    OvSgNode* pRoot = Keep(new OvSgTransformNode);
    // True means that the cut-scene is available, not that anything was read.
    EXPECT_TRUE(m_pManager->LoadCutScene(upper.c_str(), pRoot));
    EXPECT_EQ(Find(upper), pCutScene);
    // The root handed to the second load is dropped; the first load came without one.
    EXPECT_EQ(pCutScene->m_Root, nullptr);
    EXPECT_EQ(pCutScene->GetItem(0)->m_Target, pRig->GetInstance(0));

    // With no stream in the file there is nothing to measure, so the duration is zero and not an
    // error.
    EXPECT_FLOAT_EQ(Load({Node(OvPackCutSceneKind::Rig, "OnlyARig")})->GetDuration(), 0.0f);
}

TEST_F(OvCutSceneTest, StreamsOfKnownTagsMakeNoItemAndItemStreamsStopLooping)
{
    Animator(ListedRig("Hero"));
    // Longer than the other stream on purpose: the duration of 8 shows that a stream without an
    // item still counts.
    OvPackCutSceneNode known = Stream("Hero_Anim_Known", 8.0f);
    known.m_bHasTag = true;
    known.m_Tag = "hero";  // the rig's name, in another case
    OvPackCutSceneNode looped = Stream("Hero_Anim_Looped", 1.0f);
    looped.m_uiStreamFlags = 1;
    OvDefAnimationCutSceneNode* pCutScene = Load({known, looped});
    ASSERT_NE(pCutScene, nullptr);
    EXPECT_FLOAT_EQ(pCutScene->GetDuration(), 8.0f);
    ASSERT_EQ(pCutScene->GetItemCount(), 1u);
    auto* pStream = dynamic_cast<OvDefAnimStreamNode*>(pCutScene->GetItem(0)->m_Def);
    // The file asks for looping, but the definition behind an item comes out with it switched off.
    ASSERT_NE(pStream, nullptr);
    EXPECT_FALSE(pStream->IsPlayLooped());
}

// Where exported nodes and stream items go, by their names and the root.
TEST_F(OvCutSceneTest, ExportedNodesAndStreamPlacementsFollowTheAreaTags)
{
    OvAreaManager* pAreas = OvAreaManager::Get();
    OvSceneGraphManager* pScenes = OvSceneGraphManager::Get();
    ASSERT_NE(pAreas, nullptr);
    ASSERT_NE(pScenes, nullptr);
    // An area definition "Level|OV_AREA_Kitchen" with one instance, and one without.
    auto* pAreaDef = new OvDefNode;
    pAreaDef->AddRef();
    m_Defs.push_back(pAreaDef);
    // The area's name only has to contain the key, in any case: the key "OV_AREA_Kitchen" finds
    // "Level|ov_area_kitchen_main".
    pAreaDef->SetName("Level|ov_area_kitchen_main");
    pAreas->AddDefNode(pAreaDef);
    OvSgNode* pArea = Keep(new OvSgTransformNode);
    pAreaDef->AddInstance(pArea);
    // A failed ASSERT returns from the test at once. The destructor takes the instance off the
    // definition's list on that path too.
    struct Unlist
    {
        OvDefNode* pDef;
        OvSgNode* pInstance;
        ~Unlist() { pDef->RemoveInstance(pInstance); }
    } unlist{pAreaDef, pArea};
    auto* pEmptyDef = new OvDefNode;
    pEmptyDef->AddRef();
    m_Defs.push_back(pEmptyDef);
    pEmptyDef->SetName("OV_AREA_Cellar");
    pAreas->AddDefNode(pEmptyDef);
    auto* pScene = Keep(new OvSgSceneNode);
    OvSetCountedLink(pScenes->m_pDefaultScene, pScene);
    // Clears the manager's counted link to the test's scene however the test ends. Declared after
    // the other guard, it runs before it.
    struct Restore
    {
        OvSceneGraphManager* pScenes;
        ~Restore() { OvSetCountedLink(pScenes->m_pDefaultScene, static_cast<OvSgSceneNode*>(nullptr)); }
    } restore{pScenes};
    // Needed for the "none" case: with a Hero animator present, the missing item can only be due
    // to the tagged parent.
    Animator(ListedRig("Hero"));

    struct Case
    {
        std::string name;
        int32_t iParent;       // -1, or 0 for the tagged group
        const char* pcWhere;   // "area", "scene", "none" (no item)
    };
    const std::vector<Case> cases = {
        {"Lid|Box_OV_FORCEEXPORT_OV_AREA_Kitchen", -1, "area"},
        {"OV_FORCEEXPORT_Box_OV_AREA_Cellar", -1, "scene"},    // area without instance
        {"OV_FORCEEXPORT_box_ov_area_kitchen", -1, "scene"},   // lower case: not split
        {"Child_OV_FORCEEXPORT_Lamp", 0, "scene"},             // its own leaf is tagged
        {"Hero_Anim_Skipped", 0, "none"},                      // below a tagged parent, leaf untagged
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Written as node 0 in each round, so that a case with parent 0 hangs below a node that is
        // itself tagged for export.
        OvPackCutSceneNode group = Node(OvPackCutSceneKind::Generic, "Group|OV_FORCEEXPORT_Props");
        OvPackCutSceneNode node = Node(OvPackCutSceneKind::Generic, c.name, c.iParent < 0 ? -1 : 0);
        // A name with "_Anim_" has to be written as a stream to test the stream rule; its parent
        // is the group again.
        if (c.name.find("_Anim_") != std::string::npos)
            node = Stream(c.name, 1.0f, 0);
        OvDefAnimationCutSceneNode* pCutScene = Load({group, node});
        ASSERT_NE(pCutScene, nullptr);
        OvCutSceneItem* pItem = nullptr;
        // The group can make an item too, so the case's item is looked for by name and not by
        // index.
        for (uint32_t i = 0; i < pCutScene->GetItemCount(); ++i)
        {
            if (pCutScene->GetItem(i)->m_Def->GetName() == c.name)
                pItem = pCutScene->GetItem(i);
        }
        if (std::string(c.pcWhere) == "none")
        {
            EXPECT_EQ(pItem, nullptr);
            continue;
        }
        ASSERT_NE(pItem, nullptr);
        EXPECT_EQ(pItem->m_Target, std::string(c.pcWhere) == "area" ? pArea : pScene);
        // An exported node is hung under its target. Placement is used by stream items, as the
        // checks below show.
        EXPECT_EQ(pItem->m_Placement, nullptr);
    }

    // A root overrides every area; a stream item takes the root, or the area, as placement.
    OvSgNode* pRoot = Keep(new OvSgTransformNode);
    // The name asks for the kitchen, which does have an instance, yet the root wins.
    OvDefAnimationCutSceneNode* pRooted =
        Load({Node(OvPackCutSceneKind::Generic, "OV_FORCEEXPORT_OV_AREA_Kitchen"), Stream("Hero_Anim_Walk", 1.0f)},
             pRoot);
    ASSERT_EQ(pRooted->GetItemCount(), 2u);
    EXPECT_EQ(pRooted->GetItem(0)->m_Target, pRoot);
    EXPECT_EQ(pRooted->GetItem(1)->m_Placement, pRoot);
    // The area tag may follow "_Anim_": the part before it still finds Hero, and the tag supplies
    // the placement. The second stream has neither root nor area and so gets none.
    OvDefAnimationCutSceneNode* pAreaOnly =
        Load({Stream("Hero_Anim_Walk_OV_AREA_Kitchen", 1.0f), Stream("Hero_Anim_Run", 1.0f)});
    ASSERT_EQ(pAreaOnly->GetItemCount(), 2u);
    EXPECT_EQ(pAreaOnly->GetItem(0)->m_Placement, pArea);
    EXPECT_EQ(pAreaOnly->GetItem(1)->m_Placement, nullptr);
}

// Which animator instance a stream plays on, by the keys in the names.
TEST_F(OvCutSceneTest, StreamsFindTheirAnimatorByKey)
{
    OvDefAnimatorNode* pGuard = ListedRig("Scene|Guard_OV_ANIMATOR_Bob");
    OvSgAnimatorNode* pFirst = Animator(pGuard);
    pFirst->SetName("Guard_First");
    OvSgAnimatorNode* pBob = Animator(pGuard);
    // Only the part before ':' is compared, here "Bob_0".
    pBob->SetName("Bob_0:Shape");
    OvSgAnimatorNode* pLater = Animator(pGuard);
    pLater->SetName("OV_ANIMATOR_Bob:Other");
    OvDefAnimatorNode* pLone = Rig({"Root"}, {-1});  // not listed: found by its instance's name
    OvSgAnimatorNode* pLoneInstance = Animator(pLone);
    // The path before '|' does not count either, so the key "Extra_07" matches this leaf.
    pLoneInstance->SetName("Crowd|Extra_07");

    struct Case
    {
        const char* pcStream;
        OvSgAnimatorNode* pExpected;
    };
    // The first stream comes down to its key by losing the take before "::", the path before '|'
    // and everything from "_Anim_" on.
    const Case cases[] = {
        // Key "Guard_OV_ANIMATOR_Bob": W = "Bob"; "Bob_0" and "OV_ANIMATOR_Bob" match, the later wins.
        {"Take1::Scene|Guard_OV_ANIMATOR_Bob_Anim_Walk", pLater},
        // Key "Guard": W = "Guard"; no instance name matches, the first instance stays.
        {"Guard_Anim_Idle", pFirst},
        {"Extra_07_Anim_Cheer", pLoneInstance},
        {"Nobody_Anim_Sleep", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcStream);
        OvDefAnimationCutSceneNode* pCutScene = Load({Stream(c.pcStream, 1.0f)});
        ASSERT_NE(pCutScene, nullptr);
        // A stream without an animator is dropped, but the cut-scene still loads.
        if (!c.pExpected)
        {
            EXPECT_EQ(pCutScene->GetItemCount(), 0u);
            continue;
        }
        ASSERT_EQ(pCutScene->GetItemCount(), 1u);
        EXPECT_EQ(pCutScene->GetItem(0)->m_Target, c.pExpected);
    }
}

TEST_F(OvCutSceneTest, SpeechIsIgnoredByTheNarrativeAndAnimatorsMakeOneItem)
{
    ASSERT_NE(m_pNarrative, nullptr);
    OvDefAnimationCutSceneNode* pCutScene =
        Load({Node(OvPackCutSceneKind::Rig, "Take::Pilot"), Node(OvPackCutSceneKind::Camera, "Cam", 0),
              Audio("Line1", "Data\\Speech\\SID_1234.wav", 0), Audio("Line2", "Data/Speech/Hello.aiff", 0)});
    ASSERT_NE(pCutScene, nullptr);
    ASSERT_EQ(pCutScene->GetItemCount(), 1u);
    EXPECT_EQ(pCutScene->GetItem(0)->m_Def->GetName(), std::string("Take::Pilot"));
    // The number is read from the file name, "SID_1234.wav" giving 1234. A name without one still
    // sends a message, with 0.
    EXPECT_THAT(Messages(), ElementsAre(Pair("AddSidToIgnore", 1234u), Pair("AddSidToIgnore", 0u)));
    // The lookup hands out a reference of its own, which the release below gives back.
    OvDefNode* pLine = m_pNarrative->FindDefNodeByName("Line1");
    ASSERT_NE(pLine, nullptr);
    EXPECT_EQ(static_cast<TestAudioDef*>(pLine)->Category, 3u);
    OvNodeBase::Release(pLine);

    // The level already holds an instantiated animator of that name: no item.
    Animator(ListedRig("Level|Pilot"));
    EXPECT_EQ(Load({Node(OvPackCutSceneKind::Rig, "Take2::Pilot"), Node(OvPackCutSceneKind::Camera, "Cam2", 0)})
                  ->GetItemCount(),
              0u);
}

TEST_F(OvCutSceneTest, TheTextFormWritesAWholeCutScene)
{
    std::vector<OvPackCutSceneNode> nodes;
    std::vector<std::string> movies;
    std::string error;
    // A trailing 0 is a parent, given as a node index from 0. The comment line takes no index, so
    // 0 is the rig although it stands on the second line; for the stream the number is its
    // duration.
    ASSERT_TRUE(OvPackParseCutScene("# take one\n"
                                    "rig Take::Pilot\n"
                                    "camera PilotCam 0\n"
                                    "audio Line1 Data\\Speech\\SID_77.wav 0\n"
                                    "stream Pilot_Anim_Fly 3.5\n"
                                    "movie Intro\n",
                                    nodes, movies, error))
        << error;
    // Six lines give four nodes: the comment makes none, and the movie goes into its own list.
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(movies, std::vector<std::string>{"Intro"});
    OvDefAnimationCutSceneNode* pCutScene = Load(nodes);
    ASSERT_NE(pCutScene, nullptr);
    EXPECT_FLOAT_EQ(pCutScene->GetDuration(), 3.5f);
    EXPECT_THAT(Messages(), ElementsAre(Pair("AddSidToIgnore", 77u)));

    struct Bad
    {
        const char* pcText;
        const char* pcError;
    };
    // Messages count lines from 1, parents count nodes from 0. In the second text "S" is node 1
    // and names itself as parent; only 0 would be an earlier node.
    const Bad bad[] = {{"stream S\n", "line 1: a stream needs a duration"},
                       {"rig R\nrig S 1\n", "line 2: the parent is not an earlier line's index"},
                       {"light L\n", "line 1: unknown kind"}};
    for (const Bad& b : bad)
    {
        nodes.clear();
        EXPECT_FALSE(OvPackParseCutScene(b.pcText, nodes, movies, error));
        EXPECT_EQ(error, b.pcError);
    }
}
