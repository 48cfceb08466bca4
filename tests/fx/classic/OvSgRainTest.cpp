// Rain and ripples: the drops' volume, fall and wrap; the ripples' growth, wait
// and fade; their strips read back from the primitive manager (blocks of 500,
// the hard falloff cut, the world-aligned quads, the settling frames), the
// windows they stay out of, the material fallbacks, the capped counts, their
// debug outlines, and the generator of their own that leaves the shared one alone.
#include <cmath>
#include <memory>

#include "../OvClassicParticleTestSupport.h"
#include "OvEmitterTestSupport.h"
#include "fx/classic/OvDefRain.h"
#include "fx/classic/OvDefRipples.h"
#include "render/debug/OvDebugTestFixture.h"
#include "render/debug/OvRecordingDebugManager.h"
#include "render/gl/OvMaterialManagerBase.h"
#include "render/gl/OvSgWindowNodeBase.h"

using namespace fxtest;

namespace
{
// The recording manager, with the quad outline as one call.
class OutlineRecorder : public OvRecordingDebugManager
{
public:
    void DrawQuadOutline(uint32_t uiColour, const OvVector4& a, const OvVector4& b, const OvVector4& c,
                         const OvVector4& d, OvDefMaterialNode**) override
    {
        // The four corners are kept together under one name, so a test can check the order of
        // calls without knowing how an outline is split into lines.
        m_Calls.push_back(Call{"DrawQuadOutline", {uiColour}, {a, b, c, d}, {}, OvMatrix44()});
    }
};

class EffectTest : public OvDebugTest
{
protected:
    void SetUp() override
    {
        OvDebugTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so this one has to
        // stop by itself before using what was not set up.
        if (HasFatalFailure())
            return;
        m_pScene = std::make_unique<Scene>([this] { m_pApp->FlushAllDeferredDeletions(); });
        m_pRainDef = m_pScene->Def<OvDefRain>("RainDef");
        m_pRainDef->MaterialUIDName = "Ov_Material_Debug_3D";
        m_pRippleDef = m_pScene->Def<OvDefRipples>("RippleDef");
        m_pRippleDef->MaterialDefUid = "Ov_Material_Debug_3D";
        UseCamera();
        // The test clock at the head of the manager list gives the nodes their frame time.
        m_Clock.m_Clock.m_pNextManager = m_pApp->m_pFirstManager;
        m_pApp->m_pFirstManager = &m_Clock.m_Clock;
        // The application keeps pointers to its managers, so they are looked up again after the
        // list changes, here and in TearDown.
        m_pApp->CacheManagerPointers();
        m_Clock.m_Clock.m_fFrameTime = 0.5f;
        Clear();
    }
    void TearDown() override
    {
        // The scene goes first, since its callback still needs the application. The clock is then
        // unlinked and the pointers are cached again, because the clock is a member of the fixture
        // and must not stay in the list after it.
        m_pScene.reset();
        m_pApp->m_pFirstManager = m_Clock.m_Clock.m_pNextManager;
        m_Clock.m_Clock.m_pNextManager = nullptr;
        m_pApp->CacheManagerPointers();
        OvDebugTest::TearDown();
    }
    // Makes a node and writes its place into both buffered world matrices, so a test sees the same
    // position whichever buffer is current.
    template <class T>
    T* Make(OvDefNode* pDef, const OvVector3& at, const char* pcName)
    {
        T* pNode = m_pScene->Make<T>(pDef, pcName);
        for (uint32_t b = 0; b < 2; ++b)
        {
            pNode->GetWorldMatrix(b) = OvMatrix44();
            pNode->GetWorldMatrix(b).m[3][0] = at.x;
            pNode->GetWorldMatrix(b).m[3][1] = at.y;
            pNode->GetWorldMatrix(b).m[3][2] = at.z;
        }
        return pNode;
    }
    OvSgRain* Rain(const OvVector3& at = OvVector3(0, 20, 0))
    {
        auto* pRain = Make<OvSgRain>(m_pRainDef, at, "Rain");
        // Runtime data is made after the node has its place, so that whatever depends on the world
        // matrix starts from the right position.
        pRain->CreateRuntimeData();
        return pRain;
    }
    OvSgRipples* Ripples(const OvVector3& at = OvVector3(0, 0, 0))
    {
        auto* pRipples = Make<OvSgRipples>(m_pRippleDef, at, "Ripples");
        pRipples->CreateRuntimeData();
        return pRipples;
    }
    // Earlier submissions are cleared first, so the result holds what this one Render submitted
    // and an empty vector means the node drew nothing.
    std::vector<Drawn> Render(OvSgNode* pNode)
    {
        Clear();
        pNode->Render();
        return Submitted();
    }

    TestClock m_Clock;
    std::unique_ptr<Scene> m_pScene;
    OvDefRain* m_pRainDef = nullptr;
    OvDefRipples* m_pRippleDef = nullptr;
};
}  // namespace

// --- Rain ---------------------------------------------------------------------------------------

TEST_F(EffectTest, DropsFillTheVolumeFallAtSpeedAndWrapAboveTheTop)
{
    m_pRainDef->NumParticles = 400;
    m_pRainDef->Speed = 2.0f;
    OvSgRain* pRain = Rain();
    ASSERT_EQ(pRain->m_Drops.size(), 400u);
    // All three updates are used up by settling, so the drops are still freshly scattered when
    // their ranges are checked.
    for (int f = 0; f < 3; ++f)
        pRain->Update();   // the settling frames scatter anew, then the fall starts
    for (const OvVector3& d : pRain->m_Drops)
    {
        EXPECT_TRUE(d.x >= -5.0f && d.x < 5.0f) << d.x;
        EXPECT_TRUE(d.z >= -5.0f && d.z < 5.0f) << d.z;
        EXPECT_TRUE(d.y >= -1.0f && d.y < 21.0f) << d.y;
    }
    // 2 m/s at 0.5 s frames: 1 m a frame.
    pRain->m_Drops[0] = OvVector3(1, 10, 1);
    // One metre of fall would take this drop to -0.5, so it has to wrap within the same update.
    pRain->m_Drops[1] = OvVector3(2, 0.5f, 2);
    pRain->Update();
    EXPECT_FLOAT_EQ(pRain->m_Drops[0].y, 9.0f);
    EXPECT_EQ(pRain->m_Drops[0].x, 1.0f);
    EXPECT_TRUE(pRain->m_Drops[1].y >= 20.0f && pRain->m_Drops[1].y < 21.0f) << "back above the top";
    EXPECT_TRUE(pRain->m_Drops[1].x >= -5.0f && pRain->m_Drops[1].x < 5.0f);
    pRain->m_uiBaseFlags |= Bnf_Paused;
    pRain->Update();
    EXPECT_FLOAT_EQ(pRain->m_Drops[0].y, 9.0f) << "nothing falls while paused";
}

TEST_F(EffectTest, VisibleDropsDrawInBlocksOf500InList3)
{
    m_pRainDef->NumParticles = 1300;
    m_pRainDef->FalloffDistance = 5.0f;
    m_pRainDef->ScaleX = 0.5f;
    m_pRainDef->ScaleY = 2.0f;
    m_pRainDef->m_afColour[0] = 0.5f;
    m_pRainDef->m_afColour[3] = 2.0f;
    OvSgRain* pRain = Rain();
    // Ends the settling at once. No Update runs in this test, so the positions written below are
    // the ones drawn.
    pRain->m_uiSettle = 0;
    for (uint32_t i = 0; i < 1300; ++i)
        pRain->m_Drops[i] = i < 1200 ? OvVector3(0, 0, 5) : OvVector3(0, 0, 5.01f);
    // (3, 0, 4) is exactly 5 from the camera at the origin, so the limit itself still counts as
    // visible. The last 100 drops, at 5.01, are cut.
    pRain->m_Drops[0] = OvVector3(3, 0, 4);   // exactly FalloffDistance away: drawn
    const std::vector<Drawn> drawn = Render(pRain);
    ASSERT_EQ(drawn.size(), 3u);
    // Each drop has four vertices and two more that join it to the next in the strip; the last
    // drop of a block needs no join. So 500 * 6 - 2 = 2998, and the remaining 200 drops give 1198.
    const uint32_t auiVertices[3] = {2998, 2998, 1198};
    for (uint32_t k = 0; k < 3; ++k)
    {
        EXPECT_EQ(drawn[k].Vertices(), auiVertices[k]);
        EXPECT_EQ(drawn[k].Primitives(), auiVertices[k] - 2);
        EXPECT_EQ(drawn[k].List(), 3u);
        EXPECT_EQ(drawn[k].Material(), m_pDebug);
    }
    // The first drop's streak: B, A, D, C facing the camera's right axis, then C again.
    const OvVector3 p(3, 0, 4), S(0.5f, 0, 0), U(0, 2, 0);
    const OvVector3 aExpected[5] = {p + S + U, p - S + U, p + S - U, p - S - U, p - S - U};
    const float afUV[5][2] = {{1, 1}, {0, 1}, {1, 0}, {0, 0}, {0, 0}};
    for (uint32_t v = 0; v < 5; ++v)
    {
        SCOPED_TRACE(v);
        ExpectVectorNear(drawn[0].Position(v), aExpected[v]);
        EXPECT_EQ(drawn[0].Uv(v)[0], afUV[v][0]);
        EXPECT_EQ(drawn[0].Uv(v)[1], afUV[v][1]);
        // Red 0.5 * 255 is 127.5 and is cut to 127, or 7F. An alpha of 2 would be 510 and is held
        // at FF.
        EXPECT_EQ(drawn[0].Colour(v), 0xFF7FFFFFu) << "alpha saturates, red truncates";
    }
    EXPECT_EQ(pRain->m_Visible.size(), 1200u);
}

TEST_F(EffectTest, RainDrawsNothingWhileSettlingOrInAuxiliaryWindows)
{
    OvSgRain* pRain = Rain(OvVector3(0, 2, 5));
    for (int f = 0; f < 3; ++f)
    {
        // Each frame is rendered before its Update, so the three passes cover the whole settling
        // time and the render after the loop is the first with drops.
        EXPECT_TRUE(Render(pRain).empty()) << "frame " << f;
        pRain->Update();
    }
    EXPECT_FALSE(Render(pRain).empty()) << "drawn once the three scatters are done";
    EXPECT_EQ(pRain->Reset(nullptr), 1);
    EXPECT_EQ(pRain->m_uiSettle, OV_RAIN_SETTLE_FRAMES);
    EXPECT_TRUE(Render(pRain).empty()) << "a reset settles again";
    // Without this the settling after the reset would hide the rain and the window flags would not
    // be tested at all.
    pRain->m_uiSettle = 0;
    for (uint32_t uiFlag : {OV_WINDOW_SHADOW_MAP, OV_WINDOW_REFLECTOR_RENDER, OV_WINDOW_RENDER_TARGET_RENDER})
    {
        m_pWindow->SetFlags(uiFlag, uiFlag);
        EXPECT_TRUE(Render(pRain).empty()) << uiFlag;
        // The flag is cleared again so that each kind of window is tested alone.
        m_pWindow->SetFlags(0, uiFlag);
    }
    m_pCameras->SetActiveCamera(nullptr);
    EXPECT_TRUE(Render(pRain).empty()) << "no camera";
}

TEST_F(EffectTest, MaterialFallbacksAndTheCappedCount)
{
    // An unknown name falls back to the default material for rain, and for
    // ripples at render time only.
    OvMaterialManager* pMaterials = m_pMaterials;
    OvDefMaterialNode* pDefault = NamedMaterial("Default");
    OvDefMaterialNode* pSaved = pMaterials->GetDefaultMaterial();
    // The default material is replaced for this test and put back further down, since it belongs
    // to the material manager and not to the scene.
    pMaterials->m_apBuiltIn[OV_MATERIAL_DEFAULT] = pDefault;
    m_pRainDef->MaterialUIDName = "Nowhere";
    m_pRippleDef->MaterialDefUid = "Nowhere";
    OvDefMaterialNode* pFound = m_pRainDef->GetMaterial();
    EXPECT_EQ(pFound, pDefault);
    // GetMaterial gives the caller a reference, which is released here; the definition keeps its
    // own.
    OvNodeBase::Release(pFound);
    EXPECT_EQ(m_pRippleDef->GetMaterial(), nullptr);
    OvSgRipples* pRipples = Ripples(OvVector3(0, 0, 5));
    // Ripples draw nothing before their first Update, so without it the material could not be
    // checked.
    pRipples->Update();
    std::vector<Drawn> drawn = Render(pRipples);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn[0].Material(), pDefault);
    // Without any material nothing is drawn.
    pMaterials->m_apBuiltIn[OV_MATERIAL_DEFAULT] = nullptr;
    EXPECT_TRUE(Render(pRipples).empty());
    // The rain definition keeps the material it once found, so the missing default would go
    // unnoticed. Clearing the pointer by hand means its reference has to be released by hand as
    // well.
    m_pRainDef->m_pMaterial = nullptr;   // as if never found
    OvNodeBase::Release(pDefault);       // the reference the cache held
    OvSgRain* pRain = Rain(OvVector3(0, 2, 5));
    pRain->m_uiSettle = 0;
    EXPECT_TRUE(Render(pRain).empty());
    pMaterials->m_apBuiltIn[OV_MATERIAL_DEFAULT] = pSaved;

    // NumParticles x NumPointsMultiplier from data is cut to the cap and reported.
    m_pRainDef->NumParticles = 4000000000u;
    // The product is 8e9, beyond the range of 32 bits, so the cap must be applied before it
    // becomes an integer count; otherwise the size could wrap to some other number.
    pRain->NumPointsMultiplier = 2.0f;
    testing::internal::CaptureStderr();
    pRain->Reset(nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(pRain->m_Drops.size(), OV_PARTICLE_EFFECT_MAX_COUNT);
    EXPECT_NE(err.find("[Rain]"), std::string::npos) << err;
    // A negative product counts as no drops at all, not as a huge unsigned number.
    pRain->NumPointsMultiplier = -1.0f;
    pRain->Reset(nullptr);
    EXPECT_TRUE(pRain->m_Drops.empty());
}

TEST_F(EffectTest, RainAndRipplesLeaveTheSharedSequenceAlone)
{
    // The shared sequence after the same draws, with and without the effects made.
    auto draws = [] {
        std::srand(42);
        std::vector<int> out;
        for (int i = 0; i < 8; ++i)
            out.push_back(OvCRand());
        return out;
    };
    const std::vector<int> alone = draws();
    // The generator is seeded again before the effects are made, so a single draw by them would
    // shift the eight numbers that follow.
    std::srand(42);
    std::vector<int> withRain;
    Rain();
    // The Update is included because ripples take their places there and not at creation.
    Ripples()->Update();
    for (int i = 0; i < 8; ++i)
        withRain.push_back(OvCRand());
    EXPECT_EQ(withRain, alone);
}

// --- Ripples ------------------------------------------------------------------------------------

TEST_F(EffectTest, RipplesGrowFadeAndWaitWithNegativeRadii)
{
    m_pRippleDef->NumParticles = 50;
    OvSgRipples* pRipples = Ripples(OvVector3(0, 0, 5));
    EXPECT_TRUE(Render(pRipples).empty()) << "nothing before the first Update";
    // With a frame time of 0 the first Update places the ripples without letting them grow.
    m_Clock.m_Clock.m_fFrameTime = 0.0f;
    pRipples->Update();
    EXPECT_EQ(pRipples->m_uiPlace, 0u);
    // Speed 1, ScaleX 1, 0.25 s frames: a radius past 1 waits in (-1, 0].
    m_Clock.m_Clock.m_fFrameTime = 0.25f;
    // 0.9 + 0.25 is 1.15, past the full radius of 1, so the ripple ends and gets a new radius at
    // or below 0, which is its waiting time.
    pRipples->m_Radii[0] = 0.9f;
    pRipples->Update();
    EXPECT_LE(pRipples->m_Radii[0], 0.0f);
    EXPECT_GT(pRipples->m_Radii[0], -1.0f);
    int iFrames = 0;
    // The limit of 10 keeps the test from hanging if a ripple should not grow.
    while (pRipples->m_Radii[0] <= 0.0f && iFrames < 10)
    {
        pRipples->Update();
        ++iFrames;
    }
    // Starting above -1 and gaining 0.25 an update, the radius is past 0 after four updates at the
    // latest.
    EXPECT_LE(iFrames, 4) << "hidden for at most a second";

    // Radius 0.5 of ScaleX 1 with ColourA 1: alpha 127; radius 0 is not drawn;
    // ColourA above 1 saturates rather than wrapping.
    struct Case
    {
        float fRadius, fColourA;
        int32_t iAlpha;   // -1: not drawn
    };
    // Alpha is (1 - radius / ScaleX) * ColourA * 255. Radius 0.5 gives 127.5, cut to 127; with
    // ColourA 3 it is 382 and held at 255. Radius 0.999 rounds down to 0 and is still drawn.
    const Case aCases[] = {{0.5f, 1.0f, 127}, {0.0f, 1.0f, -1}, {0.5f, 3.0f, 255}, {0.999f, 1.0f, 0}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.fRadius);
        m_pRippleDef->m_afColour[3] = c.fColourA;
        // Negative radii hide all the other ripples, so one quad of four vertices is left to read
        // back.
        std::fill(pRipples->m_Radii.begin(), pRipples->m_Radii.end(), -1.0f);
        pRipples->m_Radii[0] = c.fRadius;
        // Its place is drawn at random round the node: put it at the camera,
        // where the falloff surely reaches.
        pRipples->m_Positions[0] = OvParticleEffectCamera()->WorldMatrix().GetTranslation();
        const std::vector<Drawn> drawn = Render(pRipples);
        if (c.iAlpha < 0)
        {
            EXPECT_TRUE(drawn.empty());
            continue;
        }
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].Vertices(), 4u);
        EXPECT_EQ(Alpha(drawn[0].Colour(0)), uint32_t(c.iAlpha));
        EXPECT_EQ(drawn[0].List(), 3u);
    }
}

TEST_F(EffectTest, RipplesTurnWithTheNodeButTheirQuadsStayWorldAligned)
{
    m_pRippleDef->NumParticles = 30;
    // Wide enough to reach the ripples round x = 20, so the falloff hides none of them in the
    // first part.
    m_pRippleDef->FalloffDistance = 100.0f;
    OvSgRipples* pRipples = Ripples(OvVector3(20, 0, 0));
    // 90 degrees about Y and 3 times as long along local X: the square runs along world Z.
    for (uint32_t b = 0; b < 2; ++b)
    {
        OvMatrix44& W = pRipples->GetWorldMatrix(b);
        // Local X now points along world -Z with length 3, and local Z along world X with length
        // 1.
        W.m[0][0] = 0.0f, W.m[0][2] = -3.0f;
        W.m[2][0] = 1.0f, W.m[2][2] = 0.0f;
    }
    pRipples->Update();
    bool bLong = false;
    for (const OvVector3& p : pRipples->m_Positions)
    {
        EXPECT_TRUE(p.x >= 15.0f && p.x < 25.0f) << p.x;
        // Local x runs from -5 up to but not including 5. Times -3 that is 15 down to just above
        // -15, so the open end of the range is at the bottom here, unlike in x.
        EXPECT_TRUE(p.z > -15.0f && p.z <= 15.0f) << p.z;
        bLong = bLong || std::fabs(p.z) > 5.0f;
        EXPECT_EQ(p.y, 0.0f);
    }
    EXPECT_TRUE(bLong) << "the local X side reaches along world Z";
    std::fill(pRipples->m_Radii.begin(), pRipples->m_Radii.end(), 0.5f);
    const Drawn d = Render(pRipples).at(0);
    const OvVector3 p = pRipples->m_Positions[0];
    // The corners lie 0.5 along world X and Z. A quad built from the node's axes would be three
    // times as long in z.
    const OvVector3 aExpected[4] = {p + OvVector3(0.5f, 0, 0.5f), p + OvVector3(-0.5f, 0, 0.5f),
                                    p + OvVector3(0.5f, 0, -0.5f), p + OvVector3(-0.5f, 0, -0.5f)};
    for (uint32_t v = 0; v < 4; ++v)
        ExpectVectorNear(d.Position(v), aExpected[v]);
    // A ripple exactly FalloffDistance away is drawn; one farther is not.
    m_pRippleDef->FalloffDistance = 5.0f;
    std::fill(pRipples->m_Radii.begin(), pRipples->m_Radii.end(), -1.0f);
    pRipples->m_Radii[0] = pRipples->m_Radii[1] = 0.5f;
    pRipples->m_Positions[0] = OvVector3(3, 0, 4);
    // The distance is about 5.008, just over the limit, so the four vertices counted below belong
    // to the first ripple alone.
    pRipples->m_Positions[1] = OvVector3(3, 0, 4.01f);
    EXPECT_EQ(Render(pRipples).at(0).Vertices(), 4u);
    // A reset hides them until the next Update.
    pRipples->Reset(nullptr);
    EXPECT_TRUE(Render(pRipples).empty());
}

TEST_F(EffectTest, AttachNodeAndTheDebugOutlines)
{
    OvDefMaterialNode* pWater = NamedMaterial("Water");
    m_pRippleDef->AttachNode(m_pRainDef);
    // The rain definition is refused without clearing what was there: the name set in SetUp
    // remains.
    EXPECT_EQ(m_pRippleDef->MaterialDefUid, OvString("Ov_Material_Debug_3D")) << "not a material: nothing";
    m_pRippleDef->AttachNode(pWater);
    EXPECT_EQ(m_pRippleDef->MaterialDefUid, OvString("Water"));
    // AttachNode stored just the name, so GetMaterial has to find the node by it.
    OvDefMaterialNode* pFound = m_pRippleDef->GetMaterial();
    EXPECT_EQ(pFound, pWater);
    OvNodeBase::Release(pFound);

    OutlineRecorder debug;
    OvSgRain* pRain = Rain(OvVector3(1, 20, 2));
    pRain->GroundHeight = 3.0f;
    pRain->DebugRender();
    ASSERT_EQ(debug.m_Calls.size(), 6u);
    EXPECT_EQ(debug.m_Calls[0].m_Name, "SetTransform");
    EXPECT_EQ(debug.m_Calls[0].m_Matrix.m[0][0], 5.0f);
    EXPECT_EQ(debug.m_Calls[0].m_Matrix.m[3][0], 1.0f);
    // The transform carries the half side 5 and the node's x, but its height is 0 and not 20, so
    // the y values of the lines are world heights.
    EXPECT_EQ(debug.m_Calls[0].m_Matrix.m[3][1], 0.0f);
    for (uint32_t i = 1; i <= 4; ++i)
    {
        EXPECT_EQ(debug.m_Calls[i].m_Name, "DrawLine");
        EXPECT_EQ(debug.m_Calls[i].m_Colours[0], 0xFF80FF00u);
        // The four lines are the upright edges of the rain volume, from GroundHeight up to the
        // node.
        EXPECT_EQ(debug.m_Calls[i].m_Points[0].y, 3.0f);
        EXPECT_EQ(debug.m_Calls[i].m_Points[1].y, 20.0f);
    }
    EXPECT_EQ(debug.m_Calls[5].m_Name, "ResetTransform");

    // Drops the rain's calls so that the indices below count from the ripples' first call.
    debug.m_Calls.clear();
    Ripples(OvVector3(0, 1, 0))->DebugRender();
    std::vector<std::string> names;
    for (const auto& c : debug.m_Calls)
        names.push_back(c.m_Name);
    EXPECT_EQ(names, (std::vector<std::string>{"SetTransform", "DrawQuadOutline", "DrawLine", "DrawLine",
                                               "ResetTransform"}));
    EXPECT_EQ(debug.m_Calls[1].m_Colours[0], 0xFF80FF80u);
    // The corner itself holds the half side of 5, whereas the rain outline has it in the matrix.
    EXPECT_EQ(debug.m_Calls[1].m_Points[2].x, 5.0f);
}
