/*
 * Drives the scene manager through packages built in memory: registering scenes, creating their
 * objects, showing, playing between labels, drawing and freeing. The usual path is Load,
 * ActivateScene, ShowScene and then Ticks or Draw; activation comes before showing, because the
 * objects do not exist until then. Results are read from the objects, from the sorted draw lists
 * and from the quads that reached the recording sink, which a test clears before drawing again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "UiSceneTestSupport.h"
#include "tools/pack/OvUiPackageDescription.h"

using namespace uitest;

namespace
{
using SceneManagerTest = UiSceneTest;

OvUiKey Shown(uint32_t uiFrame, const char* pcLabel = nullptr)
{
    return Key(uiFrame, pcLabel);
}
}  // namespace

// Scene 1 has the roots 10 and 20; 10 holds 11 and 12, and 12 holds 13. Activation creates all
// five objects hidden and ShowScene reveals them together, so 13 proves that both steps reach past
// the first level.
TEST_F(SceneManagerTest, ActivationShowingAndDeactivation)
{
    OvUiObject group = Object(10, "GROP", "T");
    group.m_Children = {11, 12};
    OvUiObject inner = Object(12, "GROP", "T");
    inner.m_Children = {13};
    Load({Track("T", {Shown(0, "A"), Shown(4, "B")})},
         {group, Object(11, "GORD", nullptr), inner, Object(13, "HELP", "T"), Object(20, "GORD", nullptr)},
         {Scene(1, {10, 20})});
    // Not yet active: nothing to show, objects unknown.
    m_Scenes.ShowScene(1, true);
    EXPECT_EQ(Find(10), nullptr);
    // An unknown object counts as done, so code waiting for its animation does not wait forever,
    // while playing labels on it reports failure.
    EXPECT_TRUE(m_Scenes.IsObjectAnimationDone(10));
    EXPECT_FALSE(m_Scenes.PlayObjectLabels(10, OvUiId("A"), OvUiId("B"), 0, true));
    EXPECT_TRUE(m_Scenes.EnableScene(1));
    EXPECT_FALSE(m_Scenes.EnableScene(2));
    EXPECT_FALSE(m_Scenes.ActivateScene(2, false, 0));

    ASSERT_TRUE(m_Scenes.ActivateScene(1, false, 0));
    ASSERT_TRUE(m_Scenes.ActivateScene(1, true, 0));   // again: no change
    for (uint32_t id : {10u, 11u, 12u, 13u, 20u})
    {
        ASSERT_NE(Find(id), nullptr) << id;
        EXPECT_FALSE(Find(id)->m_bVisible) << id;
    }
    EXPECT_EQ(Find(13)->m_pParent, Find(12));
    EXPECT_EQ(Find(11)->m_pNextSibling, Find(12));
    EXPECT_EQ(Find(13)->m_pScene, m_Scenes.FindScene(1));
    m_Scenes.ShowScene(1, true);
    for (uint32_t id : {10u, 11u, 12u, 13u, 20u})
        EXPECT_TRUE(Find(id)->m_bVisible) << id;

    // Kind-typed finds answer none for another kind.
    EXPECT_EQ(ObjectManager::Get().FindTextObject(10), nullptr);
    EXPECT_EQ(ObjectManager::Get().FindTextureObject(11), nullptr);

    // Deactivation destroys the objects and drops the arena but keeps the scene's entry, which is
    // why FindScene still answers and a later activation can succeed.
    m_Scenes.DeactivateScene(1);
    EXPECT_EQ(Find(10), nullptr);
    EXPECT_EQ(Find(13), nullptr);
    EXPECT_FALSE(m_Scenes.FindScene(1)->m_bActive);
    EXPECT_EQ(m_Scenes.FindScene(1)->m_pArena, nullptr);
    m_Scenes.DeactivateScene(1);
    ASSERT_TRUE(m_Scenes.ActivateScene(1, false, 0));   // and again; freeing the package deactivates it
}

// Both packages define scene 7. The first keeps it, so activation builds object 1 and not 2, while
// scene 8 of the second package registers normally.
TEST_F(SceneManagerTest, ADuplicateSceneIdKeepsTheFirstAndFreeingFreesOnlyItsOwn)
{
    const std::vector<OvUiTrack> tracks = {Track("T", {Key(0)})};
    UiPackage* pFirst = Load(tracks, {Object(1, "HELP", "T")}, {Scene(7, {1})});
    Load(tracks, {Object(2, "HELP", "T")}, {Scene(7, {2}), Scene(8, {2})});
    ASSERT_NE(m_Scenes.FindScene(7), nullptr);
    EXPECT_EQ(m_Scenes.FindScene(7)->m_pPackage, pFirst);
    ASSERT_TRUE(m_Scenes.ActivateScene(7, false, 0));
    EXPECT_NE(Find(1), nullptr);
    EXPECT_EQ(Find(2), nullptr);
    {
        OvSpinLockGuard guard(ChunkHandlerLock);
        FreeUiPackage(m_Packages[0]);
    }
    EXPECT_EQ(Find(1), nullptr);
    // Scene 7 is gone for good: the second package's refused entry does not step in when the first
    // owner is freed.
    EXPECT_EQ(m_Scenes.FindScene(7), nullptr);
    EXPECT_NE(m_Scenes.FindScene(8), nullptr);
}

TEST_F(SceneManagerTest, ScenesFitTheLayerByTheirMode)
{
    // The layer is 1280 x 720. Modes 0 and 3 scale by 1280 / width here: 640 x 300 doubles to 1280
    // x 600, leaving (720 - 600) / 2 = 60 above. Mode 1 scales by 720 / height: 2000 x 1440 halves
    // to 1000 x 720, with 140 at the left. Mode 2 stretches each axis by itself, 1280 / 1000 and
    // 720 / 900. Modes 0 and 1 clip to the fitted scene, 2 and 3 to the whole layer.
    const struct
    {
        uint32_t m_uiMode;
        float m_fW, m_fH;
        float m_afExpected[8];   // scale x, y, offset x, y, clip left, top, right, bottom
    } cases[] = {
        {0, 1280, 720, {1, 1, 0, 0, 0, 0, 1280, 720}},
        {0, 1280, 600, {1, 1, 0, 60, 0, 60, 1280, 660}},
        {1, 1000, 720, {1, 1, 140, 0, 140, 0, 1140, 720}},
        {2, 640, 360, {2, 2, 0, 0, 0, 0, 1280, 720}},
        {2, 1000, 900, {1.28f, 0.8f, 0, 0, 0, 0, 1280, 720}},
        {3, 640, 300, {2, 2, 0, 60, 0, 0, 1280, 720}},
        {1, 2000, 1440, {0.5f, 0.5f, 140, 0, 140, 0, 1140, 720}},
    };
    std::vector<OvUiScene> scenes;
    for (uint32_t i = 0; i < std::size(cases); ++i)
        scenes.push_back(Scene(100 + i, {}, cases[i].m_uiMode, cases[i].m_fW, cases[i].m_fH));
    // Refused: a zero or non-finite size or a mode above 3; the chunk's others register.
    scenes.push_back(Scene(200, {}, 0, 0.0f, 720.0f));
    scenes.push_back(Scene(201, {}, 4, 1280.0f, 720.0f));
    // A NaN compares false with every number, so testing for a height of zero or less alone would
    // let it through.
    scenes.push_back(Scene(202, {}, 0, 1280.0f, std::nanf("")));
    ::testing::internal::CaptureStderr();
    Load({}, {}, scenes);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("scene 0x000000C8 has size 0 x 720 and fit mode 0; it is not registered"), std::string::npos)
        << err;
    EXPECT_NE(err.find("scene 0x000000C9"), std::string::npos) << err;
    for (uint32_t uiRefused : {200u, 201u, 202u})
        EXPECT_EQ(m_Scenes.FindScene(uiRefused), nullptr);
    for (uint32_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_TRUE(m_Scenes.ActivateScene(100 + i, false, 0));
        const CSceneEntry& s = *m_Scenes.FindScene(100 + i);
        const float actual[8] = {s.m_fFitScaleX, s.m_fFitScaleY, s.m_fFitOffsetX, s.m_fFitOffsetY,
                                 s.m_fClipLeft,  s.m_fClipTop,   s.m_fClipRight,  s.m_fClipBottom};
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR(actual[k], cases[i].m_afExpected[k], 1e-4f) << k;
        EXPECT_EQ(s.m_fSceneWidth, cases[i].m_fW);
    }
}

// Larger depths are drawn first. Object 2 takes its depth from its group, which starts at 0, so
// object 3 at depth 5 leads. Object 4 with priority 301 lands in list 1, which is kept but not
// drawn.
TEST_F(SceneManagerTest, DrawResortsADirtyListZeroAndNeverDrawsListOne)
{
    OvUiKey a = Key(0, "A"), b = Key(10, "B");
    a.m_fDepth = 0.0f;
    b.m_fDepth = 10.0f;
    OvUiObject group = Object(1, "GROP", "Rise");
    group.m_Children = {2};
    Load({Track("Rise", {a, b}), Track("Q", {Key(0)}, 56), Track("Deep", {[] {
                                                                       OvUiKey k = Key(0);
                                                                       k.m_fDepth = 5.0f;
                                                                       return k;
                                                                   }()},
                                                                   56)},
         {group, Object(2, "GORD", "Q", 5), Object(3, "GORD", "Deep", 5), Object(4, "GORD", "Q", 301)},
         {Scene(1, {1, 3, 4})});
    ASSERT_TRUE(m_Scenes.ActivateScene(1, false, 0));
    m_Scenes.ShowScene(1, true);
    EXPECT_EQ(DrawList(0), (std::vector<uint32_t>{3, 2}));
    EXPECT_EQ(DrawList(1), (std::vector<uint32_t>{4}));
    m_Scenes.Draw();
    EXPECT_EQ(DrawnQuads(), (std::vector<uint32_t>{3, 2}));

    // Raising the group's depth by interpolation moves its child ahead at the next draw.
    ASSERT_TRUE(m_Scenes.PlayObjectLabels(1, OvUiId("A"), OvUiId("B"), 0, false));
    // The depth rises from 0 to 10 over 10 frames, so after 6 ticks it is 6, above object 3's 5,
    // and the order flips to 2, 3.
    Ticks(6);
    EXPECT_TRUE(g_abUiDrawDirty[0]);
    EXPECT_TRUE(g_abUiDrawDirty[1]);
    m_Sink.Clear();
    m_Scenes.Draw();
    EXPECT_FALSE(g_abUiDrawDirty[0]);
    EXPECT_EQ(DrawnQuads(), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(DrawList(0), (std::vector<uint32_t>{2, 3}));

    m_Scenes.m_bDrawOff = true;
    m_Sink.Clear();
    m_Scenes.Draw();
    EXPECT_TRUE(m_Sink.m_Batches.empty());
    m_Scenes.m_bDrawOff = false;
}

// Screens stack in the order they open: a raised scene is drawn after every
// scene raised before it (or never), whatever the priorities (a higher one is
// drawn first); a scene raised before its package links takes its place when
// it registers; an object kept on top stands over them all. Ids of their own:
// the raises outlive the test in the manager.
TEST_F(SceneManagerTest, ARaisedSceneIsDrawnOverTheScenesRaisedBeforeItWhateverThePriorities)
{
    const std::vector<OvUiTrack> tracks = {Track("Q", {Key(0)}, 56)};
    // Scene 910's object has priority 90, above the 10 and 20 of scene 900, so by priority it is
    // drawn first and lies underneath. An order that ends with 911 can therefore come only from
    // the raise.
    Load(tracks, {Object(901, "GORD", "Q", 10), Object(902, "GORD", "Q", 20), Object(911, "GORD", "Q", 90)},
         {Scene(900, {901, 902}), Scene(910, {911})});
    for (uint32_t uiScene : {900u, 910u})
    {
        ASSERT_TRUE(m_Scenes.ActivateScene(uiScene, false, 0));
        m_Scenes.ShowScene(uiScene, true);
    }
    const auto drawn = [&] {
        m_Sink.Clear();
        m_Scenes.Draw();
        return DrawnQuads();
    };
    EXPECT_EQ(drawn(), (std::vector<uint32_t>{911, 902, 901})) << "by priority while nothing is raised";
    m_Scenes.RaiseScene(910);
    EXPECT_EQ(drawn(), (std::vector<uint32_t>{902, 901, 911}));
    m_Scenes.RaiseScene(900);
    EXPECT_EQ(drawn(), (std::vector<uint32_t>{911, 902, 901}));
    m_Scenes.RaiseScene(910);
    EXPECT_EQ(drawn(), (std::vector<uint32_t>{902, 901, 911}));

    // Raised before its package has linked: the late scene stands over 900 and
    // 910, raised before it, once it registers and shows.
    m_Scenes.RaiseScene(920);
    // Priority 95 would put 921 first, so its last place shows that the raise made before the load
    // was remembered.
    Load(tracks, {Object(921, "GORD", "Q", 95)}, {Scene(920, {921})});
    ASSERT_TRUE(m_Scenes.ActivateScene(920, false, 0));
    m_Scenes.ShowScene(920, true);
    EXPECT_EQ(drawn(), (std::vector<uint32_t>{902, 901, 911, 921}));

    // An object kept on top (the pointer) is drawn over every screen, those
    // raised after its own too.
    ASSERT_TRUE(m_Scenes.KeepObjectOnTop(901));
    EXPECT_EQ(drawn(), (std::vector<uint32_t>{902, 911, 921, 901}));
    // Raising 910 now reorders only the screens below: 911 moves past 921, and 901 stays last.
    m_Scenes.RaiseScene(910);
    EXPECT_EQ(drawn(), (std::vector<uint32_t>{902, 921, 911, 901}));
    // It goes to the bucket drawn last, over screens of a low priority too.
    for (const RecordingPrimSink::Batch& rBatch : m_Sink.m_Batches)
    {
        ASSERT_NE(rBatch.m_pObject, nullptr);
        const bool bTop = rBatch.m_pObject->m_uiId == 901;
        // The other objects have priorities 20, 90 and 95 but are all expected in the bucket of
        // priority 10; 901 is expected in that of priority 0.
        EXPECT_EQ(rBatch.m_uiBucket, UiBucketOfPriority(bTop ? 0 : 10)) << rBatch.m_pObject->m_uiId;
    }
    EXPECT_FALSE(m_Scenes.KeepObjectOnTop(999));
}

TEST_F(SceneManagerTest, ADescribedPackagePlaysItsScene)
{
    // The raw literal keeps both backslashes, so the parser receives an escaped one. The ordinary
    // literals below hold a single backslash, and the finds succeed only if the parser unescapes
    // names before making ids of them.
    const char* pcText = R"(track name="Fade" stride=56 width=0.25 height=0.5
key frame=0 label="In" alpha=0 corners=0xFF000080
key frame=8 label="Shown" alpha=255 x=0.5 corners=0x00FF00FF
track name="Still"
key frame=0
object name="MENU\\PANEL" kind=GROP track="Still" children="MENU\\BOX,MENU\\MARK"
object name="MENU\\BOX" kind=GORD track="Fade" priority=3
object name="MENU\\MARK" kind=HELP track="Still"
scene name="MENU" fit=1 width=1000 height=720 roots="MENU\\PANEL"
)";
    OvUiPackageWriter writer;
    std::string error;
    ASSERT_TRUE(OvParseUiPackageDescription(pcText, writer, error)) << error;
    Load(writer);
    const uint32_t uiBox = OvUiId("MENU\\BOX");
    ASSERT_TRUE(m_Scenes.ActivateScene(OvUiId("MENU"), false, 0));
    m_Scenes.ShowScene(OvUiId("MENU"), true);
    EXPECT_EQ(m_Scenes.FindScene(OvUiId("MENU"))->m_fFitOffsetX, 140.0f);
    ASSERT_NE(Find(OvUiId("MENU\\MARK")), nullptr);
    ASSERT_TRUE(m_Scenes.PlayObjectLabels(uiBox, OvUiId("In"), OvUiId("Shown"), 0, false));
    Ticks(4);
    auto* pBox = static_cast<CGouraudObject*>(Find(uiBox));
    // Halfway from frame 0 to 8 the change is 127.5, cut to 127: alpha goes 0 + 127 = 127, and the
    // falling corner byte 255 - 127 = 128.
    EXPECT_EQ(pBox->m_State.m_ucAlpha, 127);
    EXPECT_NEAR(pBox->m_State.m_fX, 0.25f, 1e-6f);
    EXPECT_EQ(pBox->m_ExtendedKey.m_aucCorners[2][0], 128);   // 255 -> 0 halfway
    EXPECT_EQ(pBox->m_Track.m_fWidth, 0.25f);
    Ticks(4);
    EXPECT_TRUE(m_Scenes.IsObjectAnimationDone(uiBox));
    m_Scenes.Draw();
    // The group and the HELP object are shown too but produce no quads.
    EXPECT_EQ(DrawnQuads(), (std::vector<uint32_t>{uiBox}));
}
