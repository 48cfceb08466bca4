// Accumulation end to end under Xvfb (64 x 64, the window manager's frame): a
// square whose material has the "Accumulate" bit, in a scene with an active
// accumulation node, is drawn into the accumulation texture as well; moved
// away, it leaves a trail at its old place that the manager's fade takes 30 of
// 255 from per 1/60 s frame, added to the frame ("Add NoAlpha(SrcPlusDst)")
// over the window's grey.
#include <gtest/gtest.h>

#include <string>

#include "OvSfxPictureFixture.h"
#include "core/OvSgTransformNode.h"
#include "render/post/OvSgAccumulate.h"

namespace
{
const Rgb kGrey{162, 162, 162};
constexpr float kDepth = 10.0f;
constexpr float kHalf = 1.5f;
// The square's places: +x lands on the window's left.
constexpr float kPlaceA = 1.5f;
constexpr float kPlaceB = -3.0f;
// Above the window's middle, so that a composite drawn upside down misses it.
constexpr float kLift = 2.0f;
// Pixels at the middle of each place.
constexpr int32_t kAX = 24;
constexpr int32_t kBX = 48;

bool Within(const Rgb& a, const Rgb& b, int iTolerance)
{
    return std::abs(a.r - b.r) <= iTolerance && std::abs(a.g - b.g) <= iTolerance &&
           std::abs(a.b - b.b) <= iTolerance;
}
}  // namespace

class OvAccumulatePictureTest : public OvSfxPictureFixture
{
protected:
    Rgb At(int32_t iX) { return ReadBackBufferTarget().At(iX, m_iRow); }
    // The middle of the rows (from the bottom) where column kAX shows the square.
    int32_t SquareRow()
    {
        const Frame frame = ReadBackBufferTarget();
        int32_t iLow = -1, iHigh = -1;
        for (int32_t y = 0; y < kPictureSize; ++y)
            if (NearRgb(frame.At(kAX, y), Rgb{0, 90, 0}))
            {
                iLow = iLow < 0 ? y : iLow;
                iHigh = y;
            }
        return iLow < 0 ? -1 : (iLow + iHigh) / 2;
    }
    int32_t m_iRow = 0;
};

TEST_F(OvAccumulatePictureTest, AMovedSquareLeavesATrailThatLosesThirtyPerFrame)
{
    // Smoothing blurs the trail's edges only; off here so that its middle keeps
    // the plain arithmetic.
    m_pSfx->AccumulateSmoothPasses = 0;
    m_pSfx->CreateDefaultMaterials();
    OvLevelImageBuilder level;
    level.m_Textures = {{"Acc_Tex_White", 4, 4, false, OvRGBA(255, 255, 255, 255)}};
    OvLevelMaterial material{"Acc_Mat", 0, false, true};
    material.m_bAccumulate = true;
    level.m_Materials = {material};
    const float h = kHalf;
    const float afCorners[4][3] = {{h, h, 0.0f}, {-h, h, 0.0f}, {-h, -h, 0.0f}, {h, -h, 0.0f}};
    OvLevelMesh square = OvLevelMesh::Quad("Acc_Square", afCorners, OvRGBA(0, 90, 0, 255), 0);
    square.m_afPosition[0] = kPlaceA;
    square.m_afPosition[1] = kLift;
    square.m_afPosition[2] = kDepth;
    level.m_Meshes = {square};
    WriteCachePrograms({m_pBlits->GetBlitMaterial()->m_Key, MakePictureKey(kPictureEntityKey)});
    LoadLevel(level, "Acc");
    ASSERT_FALSE(m_Instances.empty());
    auto* pSquare = dynamic_cast<OvSgTransformNode*>(m_Instances.back());
    ASSERT_NE(pSquare, nullptr);

    // Without an active accumulation node the square is drawn once.
    auto* pAccumulate = new OvSgAccumulate;
    pAccumulate->AddRef();
    pAccumulate->m_uiBaseFlags &= ~(Bnf_ResetPending | Bnf_ActiveRender);
    m_pScene->AddChild(pAccumulate);
    m_Instances.push_back(pAccumulate);
    RunFrames(4);
    m_iRow = SquareRow();
    ASSERT_GT(m_iRow, kPictureSize / 2 + 4) << "the square is not in the upper half";
    EXPECT_TRUE(Within(At(kAX), Rgb{0, 90, 0}, 2)) << At(kAX);

    // Active: the square's own colour and its accumulated copy are added.
    pAccumulate->m_uiBaseFlags |= Bnf_ActiveRender;
    RunFrames(3);
    EXPECT_TRUE(Within(At(kAX), Rgb{0, 180, 0}, 2)) << At(kAX);
    EXPECT_TRUE(Within(At(kBX), kGrey, 2)) << At(kBX);

    // Moved: the frame after next shows it at B; A keeps a fading trail.
    OvMatrix44* pLocal = pSquare->GetLocalMatrixForWrite();
    ASSERT_NE(pLocal, nullptr);
    pLocal->SetTranslation(OvVector3(kPlaceB, kLift, kDepth));
    RunFrames(1);
    EXPECT_TRUE(Within(At(kAX), Rgb{0, 180, 0}, 2)) << "drawn one frame late " << At(kAX);
    const int aiTrail[] = {222, 192, 162, 162};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        RunFrames(1);
        const Rgb a = At(kAX);
        EXPECT_TRUE(Within(a, Rgb{162, aiTrail[i], 162}, 2)) << a;
        EXPECT_TRUE(Within(At(kBX), Rgb{0, 180, 0}, 2)) << At(kBX);
    }
}
