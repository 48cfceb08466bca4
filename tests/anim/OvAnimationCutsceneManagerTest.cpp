#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "anim/OvAnimationManager.h"
#include "anim/OvDefAnimStreamNode.h"
#include "render/OvAreaManager.h"
#include "world/OvSceneGraphManager.h"
#include "world/OvSgSceneNode.h"

#include "OvCutSceneTestKit.h"

using ::testing::ElementsAre;
using ::testing::Pair;

TEST(OvCutSceneTextTest, ContainsAndSplitFollowTheirRules)
{
    struct Case
    {
        const char* pcText;
        const char* pcPart;
        bool bContains;
    };
    const Case contains[] = {{"Hero_Anim_Walk", "_anim_", true}, {"abc", "", false}, {"", "a", false},
                             {"xOV_AREA", "ov_area_", false}, {"ab", "abc", false}, {"AbC", "c", true}};
    for (const Case& c : contains)
        EXPECT_EQ(OvCutSceneContains(c.pcText, c.pcPart), c.bContains) << c.pcText << " / " << c.pcPart;

    struct Split
    {
        const char* pcText;
        const char* pcPattern;
        const char* pcBefore;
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
        std::string text = c.pcText;
        EXPECT_EQ(OvCutSceneSplitAtFirst(text, c.pcPattern), c.pcAfter) << c.pcText;
        EXPECT_EQ(text, c.pcBefore) << c.pcText;
    }
    EXPECT_EQ(OvCutSceneAreaKey("Box_OV_AREA_Kitchen|Lid"), "OV_AREA_Kitchen");
    EXPECT_EQ(OvCutSceneAreaKey("box_ov_area_kitchen"), "OV_AREA_box_ov_area_kitchen");
    EXPECT_EQ(OvCutSceneLeafName("Root|Group/OV_FORCEEXPORT_Box"), "OV_FORCEEXPORT_Box");
    EXPECT_EQ(OvCutSceneLeafName("|Box"), "|Box");
}

TEST_F(OvCutSceneTest, AMissingFileStartsNothing)
{
    ASSERT_NE(m_pManager, nullptr);
    OvClockManager* pClock = OvClockManager::Get();
    ASSERT_NE(pClock, nullptr);
    pClock->m_fFrameTime = 0.25f;
    const std::string name = (m_Folder / "missing.Epc").string();
    EXPECT_EQ(m_pManager->StartCutScene(name.c_str(), nullptr), 0);
    EXPECT_EQ(pClock->m_fFrameTime, 0.25f);
    EXPECT_EQ(OvAnimationManager::Get()->m_bCutScene, 0);
    EXPECT_EQ(m_pManager->FindCutScene(name.c_str()), nullptr);
}

TEST_F(OvCutSceneTest, DurationIsTheLongestStreamAndLoadsHappenOnce)
{
    OvDefAnimatorNode* pRig = ListedRig("Hero");
    Animator(pRig);
    OvDefAnimationCutSceneNode* pCutScene =
        Load({Stream("Hero_Anim_A", 4.0f), Stream("Hero_Anim_B", 6.5f), Stream("Hero_Anim_C", 6.5f)});
    ASSERT_NE(pCutScene, nullptr);
    EXPECT_FLOAT_EQ(pCutScene->GetDuration(), 6.5f);
    ASSERT_EQ(pCutScene->GetItemCount(), 3u);
    EXPECT_EQ(pCutScene->GetItem(1)->m_Def->GetName(), std::string("Hero_Anim_B"));

    // A second load (another case, another root) reads nothing and keeps the first build.
    std::string upper = m_Name;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    OvSgNode* pRoot = Keep(new OvSgTransformNode);
    EXPECT_TRUE(m_pManager->LoadCutScene(upper.c_str(), pRoot));
    EXPECT_EQ(Find(upper), pCutScene);
    EXPECT_EQ(pCutScene->m_Root, nullptr);
    EXPECT_EQ(pCutScene->GetItem(0)->m_Target, pRig->GetInstance(0));

    EXPECT_FLOAT_EQ(Load({Node(OvPackCutSceneKind::Rig, "OnlyARig")})->GetDuration(), 0.0f);
}
