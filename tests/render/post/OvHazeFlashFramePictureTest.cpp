// The heat haze and the screen flash end to end under Xvfb (64 x 64, the
// window manager's frame, 1/60 s frames): a scene of vertical stripes is kept
// by the executor in its category-7 screen copy, which the haze draws back
// through the prim manager's list 25 with each row moved sideways; the flash
// covers the frame it was triggered in.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "OvSfxPictureFixture.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvMaterialManager.h"
#include "render/post/OvSgSfxHeatHaze.h"
#include "render/post/OvSgSfxScreenFlash.h"

namespace
{
const Rgb kGrey{162, 162, 162};
constexpr float kDepth = 10.0f;
// Four white stripes (upper half) and blue (lower half) on the window's grey,
// 8 pixels wide and 8 apart; the two colours tell a picture drawn upside down.
constexpr int kStripes = 4;
constexpr float kPixel = 2.0f * kDepth * 0.57735027f / float(kPictureSize);   // world units per pixel at 60 degrees
const Rgb kUpper{255, 255, 255};
const Rgb kLower{0, 0, 255};

// The column (in pixels, fractional) where the first stripe's left edge lies in
// a row: where the red channel crosses half-way between grey and the stripe, or
// where blue overtakes the other channels' mean.
float LeftEdge(const Frame& frame, int32_t iRowFromTop)
{
    auto Level = [&](int32_t x) {
        const Rgb c = frame.AtFromTop(x, iRowFromTop);
        // 0 on the grey, 1 on a stripe, for either stripe colour.
        return iRowFromTop < kPictureSize / 2 ? float(c.r - kGrey.r) / float(kUpper.r - kGrey.r)
                                               : float(kGrey.r - c.r) / float(kGrey.r - kLower.r);
    };
    for (int32_t x = 0; x + 1 < kPictureSize; ++x)
    {
        const float a = Level(x), b = Level(x + 1);
        if (a < 0.5f && b >= 0.5f)
            return float(x) + 0.5f + (0.5f - a) / (b - a);   // pixel centres at x + 0.5
    }
    return -1.0f;
}
}  // namespace

class OvHazeFlashFramePictureTest : public OvSfxPictureFixture
{
protected:
    // The built-in materials and an opened prim manager, whose batches the
    // window's frame flushes into its lists.
    void SetUp() override
    {
        OvSfxPictureFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_pMaterials = OvMaterialManager::Get();
        ASSERT_NE(m_pMaterials, nullptr);
        ASSERT_EQ(m_pMaterials->Open(), 1);
        ASSERT_EQ(m_pMaterials->CreateRuntimeData(), 1);
        m_pSavedPrims = OvPrimManager::s_pInstance;
        m_pPrims = new OvPrimManager;
        m_pPrims->m_uiExtFlags |= Bnf_Static;
        OvPrimManager::s_pInstance = m_pPrims;
        ASSERT_EQ(m_pPrims->Open(), 1);
        ASSERT_EQ(m_pPrims->CreateRuntimeData(), 1);
    }
    void TearDown() override
    {
        for (OvNodeBase* pNode : m_Effects)
            OvNodeBase::Release(pNode);
        m_Effects.clear();
        if (m_pPrims)
        {
            m_pApp->m_EndFrameList.Empty();
            m_pPrims->DeleteRuntimeData();
            m_pPrims->Close();
            delete m_pPrims;
            OvPrimManager::s_pInstance = m_pSavedPrims;
        }
        if (m_pMaterials)
        {
            m_pMaterials->DeleteMaterials();
            OvGetShaderManager().Clear();
        }
        OvSfxPictureFixture::TearDown();
    }
    void LoadStripes()
    {
        OvLevelImageBuilder level;
        level.m_Textures = {{"Haze_Tex_White", 4, 4, false, OvRGBA(255, 255, 255, 255)}};
        level.m_Materials = {OvLevelMaterial{"Haze_Mat", 0, false, true}};
        const float hw = 4.0f * kPixel;    // half a stripe's width
        const float hh = 16.0f * kPixel;   // half of half the window's height
        const float afCorners[4][3] = {{hw, hh, 0.0f}, {-hw, hh, 0.0f}, {-hw, -hh, 0.0f}, {hw, -hh, 0.0f}};
        for (int i = 0; i < kStripes; ++i)
            for (int half = 0; half < 2; ++half)
            {
                const Rgb c = half == 0 ? kUpper : kLower;
                OvLevelMesh stripe = OvLevelMesh::Quad("Haze_Stripe" + std::to_string(2 * i + half), afCorners,
                                                       OvRGBA(uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255), 0);
                // +x lands on the window's left: stripe i's centre at pixel 12 + 16 i.
                stripe.m_afPosition[0] = (32.0f - (12.0f + 16.0f * float(i))) * kPixel;
                stripe.m_afPosition[1] = half == 0 ? hh : -hh;
                stripe.m_afPosition[2] = kDepth;
                level.m_Meshes.push_back(stripe);
            }
        WriteCachePrograms({m_pBlits->GetBlitMaterial()->m_Key, MakePictureKey(kPictureEntityKey)});
        LoadLevel(level, "Haze");
        // The executor keeps its screen copy for the default window only: the
        // scene is shown there, with the spawned window's camera and grey.
        OvSgWindowNodeBase* pDefault = m_pWindows->GetDefaultWindow();
        ASSERT_NE(pDefault, nullptr);
        m_pWindow->m_uiBaseFlags &= ~Bnf_Enabled;
        pDefault->m_uiBaseFlags |= Bnf_Enabled;
        pDefault->ClearColour = m_pWindow->ClearColour;
        pDefault->SetActiveCamera(m_pCameras->GetDefaultCamera());
        pDefault->AddScene(m_pScene);
    }
    // The clock counts these frames itself: the fixture's extra count would
    // put two frames between the copy's use and its refresh.
    void RunClockFrames(int iCount)
    {
        for (int i = 0; i < iCount; ++i)
            m_pWindows->RenderAllWindows();
    }
    template <class Def, class Sg>
    Sg* Place(Def** ppDef)
    {
        auto* pDef = new Def;
        pDef->AddRef();
        pDef->SetName("Def");
        m_Effects.push_back(pDef);
        auto* pNode = dynamic_cast<Sg*>(pDef->CreateInstance(0, "Effect", m_pScene, 1));
        EXPECT_NE(pNode, nullptr);
        if (pNode)
        {
            m_Effects.push_back(pNode);
            pNode->m_uiBaseFlags &= ~Bnf_ResetPending;
        }
        *ppDef = pDef;
        return pNode;
    }
    std::vector<OvNodeBase*> m_Effects;
    OvMaterialManager* m_pMaterials = nullptr;
    OvPrimManager* m_pPrims = nullptr;
    OvNodeBase* m_pSavedPrims = nullptr;
};

TEST_F(OvHazeFlashFramePictureTest, HazeShiftsTheStripesRowByRowAndFlashCoversItsFrame)
{
    LoadStripes();
    RunClockFrames(3);
    const Frame plain = ReadBackBufferTarget();
    EXPECT_TRUE(NearRgb(plain.AtFromTop(12, 8), kUpper)) << plain.AtFromTop(12, 8);
    EXPECT_TRUE(NearRgb(plain.AtFromTop(12, 56), kLower)) << plain.AtFromTop(12, 56);
    EXPECT_TRUE(NearRgb(plain.AtFromTop(20, 30), kGrey)) << plain.AtFromTop(20, 30);

    OvDefSfxHeatHaze* pHazeDef = nullptr;
    OvSgSfxHeatHaze* pHaze = Place<OvDefSfxHeatHaze, OvSgSfxHeatHaze>(&pHazeDef);
    ASSERT_NE(pHaze, nullptr);
    ASSERT_NE(pHaze->m_pMaterial, nullptr);
    // A still wave: at every frame the shape of t = 0.
    pHaze->SetWaveA(0.0f, 0.05f, 0.0f, 1.0f);
    pHaze->SetWaveB(0.0f, 0.0f, 0.0f, 1.0f);
    // The pair filed for a bare window layer, and the prim manager's window quad.
    const OvSfxProgramPair& program = OvSfxHeatHazePrograms().back();
    const uint32_t auiQuad[8] = {0x5000108u, 0, 0, 0, 0, 0x100000u, 0, 0x1101u};
    std::string error;
    ASSERT_TRUE(WriteShaderCacheFiles("Data/ShaderCache", program.m_auiKey, OvGetShaderCacheQualityLevel(), 0,
                                      program.m_pcVertex, program.m_pcFragment, &error))
        << error;
    ASSERT_TRUE(WriteShaderCacheFiles("Data/ShaderCache", auiQuad, OvGetShaderCacheQualityLevel(), 0,
                                      program.m_pcVertex, kTest2DFragmentProgram, &error))
        << error;
    LoadShaderCache();

    // From the first frame on the haze draws the frame, never an empty copy.
    for (int iFrame = 0; iFrame < 4; ++iFrame)
    {
        SCOPED_TRACE(iFrame);
        RunClockFrames(1);
        const Frame frame = ReadBackBufferTarget();
        EXPECT_TRUE(NearRgb(frame.AtFromTop(20, 30), kGrey)) << frame.AtFromTop(20, 30);
        EXPECT_TRUE(NearRgb(frame.AtFromTop(28, 8), kUpper)) << frame.AtFromTop(28, 8);
        EXPECT_TRUE(NearRgb(frame.AtFromTop(28, 56), kLower)) << frame.AtFromTop(28, 56);
    }
    const Frame hazy = ReadBackBufferTarget();
    // Row line i lies at 3.2 i pixels from the top; between lines the shift runs linearly.
    for (int i = 0; i <= 20; ++i)
    {
        SCOPED_TRACE(i);
        const int32_t iRow = std::min<int32_t>(int32_t(std::lround(3.2f * float(i))), kPictureSize - 1);
        const float fLine = (float(iRow) + 0.5f) / 3.2f;
        const int iBelow = std::min(int(fLine), 19);
        const float fT = fLine - float(iBelow);
        const float fShift = (1.0f - fT) * 0.05f * std::sin(float(iBelow) / 20.0f) +
                             fT * 0.05f * std::sin(float(iBelow + 1) / 20.0f);
        const float fPlain = LeftEdge(plain, iRow);
        const float fHazy = LeftEdge(hazy, iRow);
        ASSERT_GT(fPlain, 0.0f);
        // The copy is read further right, so the picture moves left.
        EXPECT_NEAR(fPlain - fHazy, fShift * float(kPictureSize), 1.0f) << fPlain << " -> " << fHazy;
    }

    // The flash: red over the whole frame of the trigger, gone once its second has passed.
    OvDefSfxScreenFlash* pFlashDef = nullptr;
    OvSgSfxScreenFlash* pFlash = Place<OvDefSfxScreenFlash, OvSgSfxScreenFlash>(&pFlashDef);
    ASSERT_NE(pFlash, nullptr);
    pFlashDef->FlashLength = 1.0f;
    pFlashDef->Colour = OvfRGBA(1.0f, 0.0f, 0.0f, 1.0f);
    pFlash->Trigger(nullptr);
    // The trigger frame's lists are presented at the next frame.
    RunClockFrames(1);
    EXPECT_FLOAT_EQ(pFlash->m_fAlpha, 1.0f);
    RunClockFrames(1);
    const Frame flash = ReadBackBufferTarget();
    for (int32_t y : {2, 30, 56})
        for (int32_t x : {2, 12, 20, 60})
            EXPECT_TRUE(NearRgb(flash.AtFromTop(x, y), Rgb{255, 0, 0})) << x << "," << y << " " << flash.AtFromTop(x, y);
    RunClockFrames(61);
    const Frame after = ReadBackBufferTarget();
    for (int i = 0; i <= 20; ++i)
    {
        const int32_t iRow = std::min<int32_t>(int32_t(std::lround(3.2f * float(i))), kPictureSize - 1);
        EXPECT_NEAR(LeftEdge(after, iRow), LeftEdge(hazy, iRow), 0.05f) << i;
        EXPECT_TRUE(NearRgb(after.AtFromTop(20, iRow), kGrey)) << i << " " << after.AtFromTop(20, iRow);
    }
}
