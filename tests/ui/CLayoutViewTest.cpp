// The layout view: the UI scale and point conversions, textured and Gouraud quads
// against a recording prim sink, and the object rectangle text wraps into.
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/OvTestTextureCreate.h"
#include "UiSceneTestSupport.h"
#include "render/gl/OvDefMaterialNodeBase.h"
#include "runtime/OvTextureCreateInterface.h"
#include "ui/CTextureObject.h"
#include "ui/CustomTextureManager.h"

using namespace uitest;

namespace
{
// StartWithTargetSize sets the scale to 16/9 divided by the target's own aspect ratio, so 1920 x
// 1080 gives 1 and 1024 x 768 gives (16/9) / (4/3) = 4/3. Only x is stretched; the matrix leaves y
// as it is.
TEST(CLayoutViewTest, TheUiScaleStretchesAboutTheCentreLine)
{
    struct Case
    {
        uint32_t m_uiWidth, m_uiHeight;
        float m_fScale;
    };
    for (const Case& c : {Case{1920, 1080, 1.0f}, Case{1024, 768, 4.0f / 3.0f},
                          Case{1680, 1050, (16.0f / 9.0f) / (16.0f / 10.0f)}})
    {
        CLayoutView view;
        view.StartWithTargetSize(c.m_uiWidth, c.m_uiHeight);
        EXPECT_NEAR(view.m_fUiScale, c.m_fScale, 1e-6f) << c.m_uiWidth;
        const float* m = view.m_fScreenMatrix;
        // Element 0 scales x and element 12 shifts it. For x = 640 to stay put the shift has to be
        // 640 - 640 x scale: at 4/3 that is -213.33, and the layout's edges land at -213.33 and
        // 1493.33.
        auto mapX = [&](float x) { return x * m[0] + m[12]; };
        EXPECT_NEAR(mapX(640.0f), 640.0f, 1e-3f);
        EXPECT_NEAR(mapX(0.0f), 640.0f - 640.0f * c.m_fScale, 1e-3f);
        EXPECT_NEAR(mapX(1280.0f), 640.0f + 640.0f * c.m_fScale, 1e-3f);
        EXPECT_EQ(m[5], 1.0f);
        EXPECT_EQ(m[13], 0.0f);
        // The two conversions must undo each other. x is rescaled on the way and gets a tolerance,
        // while y passes through untouched and must come back exactly; at scale 1 even the layout
        // x has to equal the input.
        for (float x : {0.0f, 137.5f, 500.0f, 1000.0f})
        {
            float lx, ly, sx, sy;
            ScreenToLayoutPoint(view, x, 42.0f, lx, ly);
            LayoutToScreenPoint(view, lx, ly, sx, sy);
            EXPECT_NEAR(sx, x, 1e-3f);
            EXPECT_EQ(sy, 42.0f);
            if (c.m_fScale == 1.0f)
            {
                EXPECT_EQ(lx, x);
            }
        }
    }
}

// A view started from the window follows a window that changes shape, its
// stretch made afresh each time; a view given a size keeps it.
TEST(CLayoutViewTest, AStartedViewFollowsTheWindowsSizeAndAGivenSizeStays)
{
    CLayoutView view;
    view.StartWithTargetSize(1280, 720);
    view.m_bFollowsTarget = 1;   // as Start leaves it
    view.FollowTarget(800, 600);
    EXPECT_NEAR(view.m_fUiScale, 4.0f / 3.0f, 1e-6f);
    view.FollowTarget(1280, 720);
    EXPECT_NEAR(view.m_fUiScale, 1.0f, 1e-6f);
    // Back at 16:9 the layout maps onto itself: the 4:3 stretch did not stay.
    EXPECT_NEAR(view.m_fScreenMatrix[0], 1.0f, 1e-6f);
    EXPECT_NEAR(view.m_fScreenMatrix[12], 0.0f, 1e-3f);
    // A size of zero has no aspect ratio to work from, so the view keeps the scale of its last
    // real size, here 1.
    view.FollowTarget(0, 0);
    EXPECT_NEAR(view.m_fUiScale, 1.0f, 1e-6f) << "a window of no size changed the scale";

    CLayoutView given;
    given.StartWithTargetSize(1280, 720);
    // StartWithTargetSize alone does not make a view follow, so this call must change nothing; a
    // following view would go to 4/3 here, as the one above did.
    given.FollowTarget(800, 600);
    EXPECT_NEAR(given.m_fUiScale, 1.0f, 1e-6f);
}

// Loads packages built in memory, draws their objects and reads the resulting batches back from
// m_Sink, with positions turned into layout pixels by Corner.
class UiQuadTest : public UiSceneTest
{
protected:
    void SetUp() override
    {
        UiSceneTest::SetUp();
        RegisterCustomTextureHandler();
        // The layout view is shared between tests and remembers that it has sent its transform.
        // Clearing the flag makes the first draw of each test send it again, which the call list
        // checked below depends on.
        GetUiLayoutView().m_bPrimTransformSet = 0;
    }
    // Corner i of batch b in layout pixels (the 1000-unit space mapped back).
    std::pair<float, float> Corner(size_t b, int i) const
    {
        // Vertices are in a space 1000 units wide and high: 0.78125 is 1000 / 1280 and 1.3888888
        // is 1000 / 720, so a vertex x of 500 comes back as 640 pixels.
        const UiPrimVertex& v = m_Sink.m_Batches[b].m_Vertices[size_t(i)];
        return {v.m_fX / 0.78125f, v.m_fY / 1.3888888f};
    }
    OvTestTextureCreate m_Textures;
};

// The blend mode belongs to the object, while size, position and colour come from the track it
// names, so several objects can share one track.
OvUiObject Txtr(uint32_t uiId, const char* pcTrack, uint32_t uiPriority = 0, uint32_t uiBlend = 0)
{
    OvUiObject o = Object(uiId, "TXTR", pcTrack, uiPriority);
    o.m_uiBlend = uiBlend;
    return o;
}

TEST_F(UiQuadTest, QuadsGoToTheBucketOfTheirPriorityWithTheMaterialOfTheirBlendMode)
{
    OvUiTrack track = Track("T", {Key(0)});
    // Track sizes are fractions of the 1280 x 720 layout: 0.5 x 0.25 gives the 640 x 180 quad
    // measured at the end.
    track.m_fWidth = 0.5f;
    track.m_fHeight = 0.25f;
    Load({track}, {Txtr(1, "T", 9, 0), Txtr(2, "T", 10, 1), Txtr(3, "T", 99, 2), Txtr(4, "T", 100, 0)},
         {Scene(1, {1, 2, 3, 4})});
    ASSERT_TRUE(m_Scenes.ActivateScene(1, true, 0));
    for (uint32_t id : {1u, 2u, 3u, 4u})
        EXPECT_TRUE(Find(id)->Draw());
    ASSERT_EQ(m_Sink.m_Batches.size(), 4u);
    // The identity transform once, before the first primitive.
    EXPECT_EQ(m_Sink.m_Calls,
              (std::vector<std::string>{"identity", "close", "batch", "batch", "batch", "batch"}));
    // The priorities sit on both sides of the limits: 9 goes to bucket 10, 10 and 99 both go to 9,
    // and 100 goes to 7. The selectors follow the blend modes 0, 1, 2 and 0, independently of the
    // priority.
    const uint32_t auiBucket[4] = {10, 9, 9, 7};
    const uint32_t auiSelector[4] = {2, 3, 5, 2};
    for (size_t i = 0; i < 4; ++i)
    {
        const RecordingPrimSink::Batch& batch = m_Sink.m_Batches[i];
        EXPECT_EQ(batch.m_uiBucket, auiBucket[i]) << i;
        const uint32_t a = batch.m_Material.m_uiState;
        EXPECT_EQ((a >> OV_MS_BLEND_FUNC_SHIFT) & 0x1Fu, auiSelector[i]) << i;
        EXPECT_TRUE(a & OV_MS_ALPHA_BLEND);
        EXPECT_TRUE(a & OV_MS_ALPHA_TEST);
        // With the reference of 1 checked next, only pixels whose alpha is above 1 pass the test.
        EXPECT_EQ((a >> OV_MS_ALPHA_FUNC_SHIFT) & 7u, 4u);   // greater
        EXPECT_EQ((batch.m_Material.m_uiState1 >> OV_MS1_ALPHA_REF_SHIFT) & 0xFFu, 1u);
        EXPECT_EQ(a & (OV_MS_DEPTH | OV_MS_DEPTH_WRITE | OV_MS_CULL_MASK), 0u);
        EXPECT_EQ(batch.m_Material.m_pTexture, nullptr);   // no texture id: untextured
        // Both triangles share the diagonal from corner 0 to corner 2, so the corners run round
        // the quad and corner 2 is the one opposite the origin.
        EXPECT_EQ(batch.m_Indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    }
    // A 640 x 180 quad at the origin, shifted half a pixel, all white.
    EXPECT_NEAR(Corner(0, 0).first, -0.5f, 1e-3f);
    EXPECT_NEAR(Corner(0, 2).first, 639.5f, 1e-2f);
    EXPECT_NEAR(Corner(0, 2).second, 179.5f, 1e-2f);
    EXPECT_EQ(m_Sink.m_Batches[0].m_Vertices[0].m_uiColour, 0xFFFFFFFFu);
    // A fifth primitive must not send the transform again: the view's flag has been set since the
    // first draw.
    Find(1)->Draw();
    EXPECT_EQ(std::count(m_Sink.m_Calls.begin(), m_Sink.m_Calls.end(), "identity"), 1);
}

TEST_F(UiQuadTest, InvisibleQuadsAreNotDrawnAndStayDirty)
{
    OvUiKey clear = Key(0);
    clear.m_aucColour[3] = 0;
    OvUiTrack zero = Track("Zero", {Key(0)});
    zero.m_fWidth = 0.0f;
    OvUiKey oneClearCorner = Key(0);
    // One clear corner out of four is enough to keep the whole Gouraud quad from being drawn,
    // though the other three are visible.
    oneClearCorner.m_aucCorners[3][3] = 0;
    OvUiObject group = Object(10, "GROP", "Clear");
    // Object 11 uses the visible track T itself; it is hidden only by the zero alpha of its parent
    // group. It is reached through the group and so is not listed among the scene's roots.
    group.m_Children = {11};
    Load({Track("T", {Key(0)}), Track("Clear", {clear}), zero, Track("G", {oneClearCorner}, 56)},
         {Txtr(1, "Clear"), group, Txtr(11, "T"), Txtr(2, "Zero"), Object(3, "GORD", "G")},
         {Scene(1, {1, 10, 2, 3})});
    ASSERT_TRUE(m_Scenes.ActivateScene(1, true, 0));
    for (uint32_t id : {1u, 11u})
    {
        // Draw returns false for a quad hidden by its alpha and must leave the dirty flag
        // standing, so that the pending change is still picked up when the quad becomes visible.
        Find(id)->m_bDirty = true;
        EXPECT_FALSE(Find(id)->Draw()) << id;
        EXPECT_TRUE(Find(id)->m_bDirty) << id;
    }
    Find(2)->Draw();
    Find(3)->Draw();
    EXPECT_TRUE(m_Sink.m_Batches.empty());
}

TEST_F(UiQuadTest, ARotatedQuadKeepsItsPivotFixed)
{
    OvUiKey turned = Key(0);
    turned.m_fX = 0.25f;
    turned.m_fY = 0.5f;
    turned.m_fRotation = float(M_PI / 2.0);
    OvUiTrack track = Track("T", {turned});
    // The quad is 0.125 x 1280 = 160 by 0.25 x 720 = 180 pixels, with its top-left corner at (320,
    // 360) before turning.
    track.m_fWidth = 0.125f;
    track.m_fHeight = 0.25f;
    OvUiObject quad = Txtr(1, "T");
    quad.m_fPivotX = 0.0625f;   // the quad's centre: 80 and 90 pixels in
    quad.m_fPivotY = 0.125f;
    Load({track}, {quad}, {Scene(1, {1})});
    ASSERT_TRUE(m_Scenes.ActivateScene(1, true, 0));
    ASSERT_TRUE(Find(1)->Draw());
    ASSERT_EQ(m_Sink.m_Batches.size(), 1u);
    // The centre of the corners stays at the pivot (0.25 + 0.0625) x 1280, (0.5 + 0.125) x 720,
    // less the rotated half-pixel shift.
    float fX = 0.0f, fY = 0.0f;
    // The mean of the four corners is the quad's centre whatever the angle, so it shows whether
    // the pivot moved.
    for (int i = 0; i < 4; ++i)
    {
        fX += Corner(0, i).first / 4.0f;
        fY += Corner(0, i).second / 4.0f;
    }
    // The usual shift of (-0.5, -0.5) is turned with the quad: a quarter turn takes (x, y) to (-y,
    // x), which makes it (0.5, -0.5).
    EXPECT_NEAR(fX, 400.0f + 0.5f, 1e-2f);
    EXPECT_NEAR(fY, 450.0f - 0.5f, 1e-2f);
    // Turned a quarter: the top edge runs downwards.
    EXPECT_NEAR(Corner(0, 1).first - Corner(0, 0).first, 0.0f, 1e-2f);
    // The top edge keeps its length of 160 pixels but now lies wholly along y, which grows
    // downwards.
    EXPECT_NEAR(Corner(0, 1).second - Corner(0, 0).second, 160.0f, 1e-2f);
}

TEST_F(UiQuadTest, TexturesResolveWithHalfTexelInsetsAndUnknownIdsChangeNothing)
{
    OvUiPackageWriter writer;
    OvUiPtexDesc ptex;
    // The two images differ in size, so the width read at the end tells which one a reference
    // resolved to.
    ptex.m_Images.push_back(OvUiMakeDds(8, 4, OvUiDdsFormat::Dxt1, 0xFFFFFFFF));
    ptex.m_Images.push_back(OvUiMakeDds(16, 16, OvUiDdsFormat::Dxt5, 0xFFFFFFFF));
    OvUiTextureReference a;
    a.m_Name = "Tex";
    OvUiTextureReference b;
    b.m_Name = "Other";
    b.m_uiImage = 1;
    ptex.m_References = {a, b};
    OvUiAddPtex(writer.m_Base, ptex);
    OvUiObject textured = Txtr(1, "T");
    textured.m_uiTexture = StringIdHash("Tex");
    OvUiObject unknown = Txtr(2, "T");
    unknown.m_uiTexture = StringIdHash("Nowhere");
    OvUiAddKeyFrames(writer.m_Base, {Track("T", {Key(0)})});
    OvUiAddObjects(writer.m_Base, {textured, unknown});
    OvUiAddScenes(writer.m_Base, {Scene(1, {1, 2})});
    Load(writer);
    ASSERT_TRUE(m_Scenes.ActivateScene(1, true, 0));
    auto* pTextured = static_cast<CTextureObject*>(Find(1));
    ASSERT_NE(pTextured->m_pTexture, nullptr);
    // An id that no reference matches leaves the object without a texture. It is still drawn, but
    // untextured and with its UVs at zero.
    EXPECT_EQ(static_cast<CTextureObject*>(Find(2))->m_pTexture, nullptr);

    ASSERT_TRUE(Find(1)->Draw());
    ASSERT_TRUE(Find(2)->Draw());
    ASSERT_EQ(m_Sink.m_Batches.size(), 2u);
    const RecordingPrimSink::Batch& batch = m_Sink.m_Batches[0];
    EXPECT_EQ(batch.m_Material.m_pTexture, pTextured->m_pTexture->m_pTexture);
    // The UVs are pulled in by half a texel on each side: for the 8 x 4 image u runs from 0.0625
    // to 0.9375 and v from 0.125 to 0.875. The corners go top left, top right, bottom right,
    // bottom left.
    const float du = 0.5f / 8.0f, dv = 0.5f / 4.0f;
    const float afU[4] = {du, 1 - du, 1 - du, du}, afV[4] = {dv, dv, 1 - dv, 1 - dv};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(batch.m_Vertices[size_t(i)].m_fU, afU[i]) << i;
        EXPECT_FLOAT_EQ(batch.m_Vertices[size_t(i)].m_fV, afV[i]) << i;
    }
    EXPECT_EQ(m_Sink.m_Batches[1].m_Material.m_pTexture, nullptr);
    EXPECT_EQ(m_Sink.m_Batches[1].m_Vertices[2].m_fU, 0.0f);

    CustomTextureEntry* pOld = pTextured->m_pTexture;
    // The flag is cleared first so that the checks can tell the two calls apart: a failed lookup
    // keeps the old texture and leaves the object unmarked, while a successful one swaps the
    // texture and marks it dirty.
    pTextured->m_bDirty = false;
    EXPECT_FALSE(pTextured->SetTexture(StringIdHash("Nowhere")));
    EXPECT_EQ(pTextured->m_pTexture, pOld);
    EXPECT_FALSE(pTextured->m_bDirty);
    EXPECT_TRUE(pTextured->SetTexture(StringIdHash("Other")));
    EXPECT_NE(pTextured->m_pTexture, pOld);
    EXPECT_EQ(pTextured->m_pTexture->m_uiWidth, 16u);
    EXPECT_TRUE(pTextured->m_bDirty);
}

TEST_F(UiQuadTest, ObjectRectanglesScaleAboutTheirPivots)
{
    // Without an object the rectangle is the whole layout.
    EXPECT_EQ(GetUiLayoutView().GetObjectRect(nullptr).m_iWidth, 1280);
    EXPECT_EQ(GetUiLayoutView().GetObjectRect(nullptr).m_iHeight, 720);
    OvUiKey at = Key(0);
    at.m_fX = 0.25f;
    at.m_fY = 0.5f;
    // The key frame's scale is taken against the layout, not the track's own size. The box is 640
    // wide, and its factor is 1280 x 0.25 / 640 = 0.5, giving 320; scaling the box itself by 0.25
    // would give 160.
    at.m_fScaleX = 0.25f;
    at.m_fScaleY = 0.125f;
    OvUiTrack box = Track("Box", {at});
    box.m_fWidth = 0.5f;
    box.m_fHeight = 0.25f;
    OvUiObject alone = Object(1, "SCIS", "Box");
    OvUiObject inGroup = Object(2, "SCIS", "Box");
    OvUiKey groupAt = Key(0);
    groupAt.m_fX = 0.125f;
    OvUiObject group = Object(10, "GROP", "G");
    group.m_Children = {2};
    Load({box, Track("G", {groupAt})}, {alone, inGroup, group}, {Scene(1, {1, 10})});
    ASSERT_TRUE(m_Scenes.ActivateScene(1, true, 0));
    // Alone: left 320, top 360, scaled about the top-left by (1280 sx / w, 720 sy / h).
    const UiRect rect = GetUiLayoutView().GetObjectRect(Find(1));
    EXPECT_EQ(rect.m_iX, 320);
    EXPECT_EQ(rect.m_iY, 360);
    EXPECT_EQ(rect.m_iWidth, 320);    // 1280 x 0.25
    EXPECT_EQ(rect.m_iHeight, 90);    // 720 x 0.125
    // In a group at x 0.125 with scale 1: moved right by 160.
    const UiRect inner = GetUiLayoutView().GetObjectRect(Find(2));
    // The group's offset adds to the object's own position: 320 + 0.125 x 1280 = 480. The size
    // stays the same because the group does not scale.
    EXPECT_EQ(inner.m_iX, 480);
    EXPECT_EQ(inner.m_iY, 360);
    EXPECT_EQ(inner.m_iWidth, 320);
    EXPECT_EQ(inner.m_iHeight, 90);
}
}  // namespace
