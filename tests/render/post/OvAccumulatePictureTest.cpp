// Accumulation end to end under Xvfb (64 x 64, the window manager's frame): a
// square whose material has the "Accumulate" bit, in a scene with an active
// accumulation node, is drawn into the accumulation texture as well; moved
// away, it leaves a trail at its old place that the manager's fade takes 30 of
// 255 from per 1/60 s frame, added to the frame ("Add NoAlpha(SrcPlusDst)")
// over the window's grey.
#include <gtest/gtest.h>

#include <string>

#include "OvPictureTestFixture.h"
#include "core/OvSgTransformNode.h"
#include "render/gl/OvPostProcessManagerBase.h"
#include "render/post/OvSfxManager.h"
#include "render/post/OvSgAccumulate.h"

namespace
{
const Rgb kGrey{162, 162, 162};
constexpr float kDepth = 10.0f;
constexpr float kHalf = 1.5f;
// The square's places: +x lands on the window's left.
constexpr float kPlaceA = 1.5f;
constexpr float kPlaceB = -3.0f;
// Pixels at the middle of each place (rows from the bottom).
constexpr int32_t kAX = 24;
constexpr int32_t kBX = 48;
constexpr int32_t kRow = 32;

// A clock source that moves on 1/60 s at every reading, so each frame lasts
// exactly that.
OvTimeval SixtiethSteps(void* pUser)
{
    int64_t& riMicroseconds = *static_cast<int64_t*>(pUser);
    riMicroseconds += 16667;
    OvTimeval t;
    t.m_iSeconds = int32_t(riMicroseconds / 1000000);
    t.m_iMicroseconds = int32_t(riMicroseconds % 1000000);
    return t;
}

bool Within(const Rgb& a, const Rgb& b, int iTolerance)
{
    return std::abs(a.r - b.r) <= iTolerance && std::abs(a.g - b.g) <= iTolerance &&
           std::abs(a.b - b.b) <= iTolerance;
}
}  // namespace

class OvAccumulatePictureTest : public OvPictureTest
{
protected:
    void SetUp() override
    {
        OvPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_pSfx = OvSfxManager::Get();
        ASSERT_NE(m_pSfx, nullptr);
        OvTextureManager::Get()->CreateRuntimeData();
        if (OvPostProcessManagerBase* pPool = OvPostProcessManagerBase::Current())
            pPool->ReleaseScreenTargets();
        m_pSfx->m_uiEnableAccumulation = 1;
        m_pSfx->AccumulateDecay = OvfRGBA(30.0f, 30.0f, 30.0f, 255.0f);
        m_pSfx->CreateDefaultMaterials();
        m_pClock->SetTimeSource(&SixtiethSteps, &m_iMicroseconds);
        m_pClock->RestartTimer();
        m_pClock->m_fFrameTime = 1.0f / 60.0f;
    }
    void TearDown() override
    {
        if (m_pSfx)
        {
            // Nothing of this context stays with the manager.
            OvNodeBase::Release(m_pSfx->m_pAccumulateTexture);
            m_pSfx->m_pAccumulateTexture = nullptr;
            for (OvDefMaterialNode** pp : {&m_pSfx->m_pLightningMaterial, &m_pSfx->m_pDotMaterial,
                                           &m_pSfx->m_pFadeMaterial, &m_pSfx->m_pAccumulateMaterial})
            {
                OvNodeBase::Release(*pp);
                *pp = nullptr;
            }
            m_pSfx->AccumulateSmoothPasses = 3;
            if (OvPostProcessManagerBase* pPool = OvPostProcessManagerBase::Current())
                pPool->ReleaseScreenTargets();
            OvTextureManager::Get()->DeleteRuntimeData();
        }
        if (m_pClock)
            m_pClock->SetTimeSource(nullptr, nullptr);
        OvPictureTest::TearDown();
    }
    Rgb At(int32_t iX) { return ReadBackBufferTarget().At(iX, kRow); }

    OvSfxManager* m_pSfx = nullptr;
    int64_t m_iMicroseconds = 0;
};

TEST_F(OvAccumulatePictureTest, AMovedSquareLeavesATrailThatLosesThirtyPerFrame)
{
    // Smoothing blurs the trail's edges only; off here so that its middle keeps
    // the plain arithmetic.
    m_pSfx->AccumulateSmoothPasses = 0;
    OvLevelImageBuilder level;
    level.m_Textures = {{"Acc_Tex_White", 4, 4, false, OvRGBA(255, 255, 255, 255)}};
    OvLevelMaterial material{"Acc_Mat", 0, false, true};
    material.m_bAccumulate = true;
    level.m_Materials = {material};
    const float h = kHalf;
    const float afCorners[4][3] = {{h, h, 0.0f}, {-h, h, 0.0f}, {-h, -h, 0.0f}, {h, -h, 0.0f}};
    OvLevelMesh square = OvLevelMesh::Quad("Acc_Square", afCorners, OvRGBA(0, 90, 0, 255), 0);
    square.m_afPosition[0] = kPlaceA;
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
    EXPECT_TRUE(Within(At(kAX), Rgb{0, 90, 0}, 2)) << At(kAX);

    // Active: the square's own colour and its accumulated copy are added.
    pAccumulate->m_uiBaseFlags |= Bnf_ActiveRender;
    RunFrames(3);
    EXPECT_TRUE(Within(At(kAX), Rgb{0, 180, 0}, 2)) << At(kAX);
    EXPECT_TRUE(Within(At(kBX), kGrey, 2)) << At(kBX);

    // Moved: the frame after next shows it at B; A keeps a fading trail.
    OvMatrix44* pLocal = pSquare->GetLocalMatrixForWrite();
    ASSERT_NE(pLocal, nullptr);
    pLocal->SetTranslation(OvVector3(kPlaceB, 0.0f, kDepth));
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
