// The gamma correction's capture and the motion blur's feedback under Xvfb
// through the real window layer (64 x 64), read back from their targets.
#include <gtest/gtest.h>

#include <string>

#include "OvSfxPictureFixture.h"
#include "OvSfxPixels.h"
#include "render/gl/OvPostProcessManagerBase.h"
#include "render/post/OvSgGammaCorrection.h"
#include "render/post/OvSgMotionBlur.h"
#include "tools/pack/OvPackSfxPrograms.h"

class OvSfxFramePictureTest : public OvSfxPictureFixture
{
protected:
    void TearDown() override
    {
        for (OvNodeBase* pNode : m_Effects)
            OvNodeBase::Release(pNode);
        m_Effects.clear();
        OvSfxPictureFixture::TearDown();
    }
    template <class T>
    T* Effect()
    {
        auto* p = new T;
        p->AddRef();
        m_Effects.push_back(p);
        return p;
    }
    std::vector<OvNodeBase*> m_Effects;
};

TEST_F(OvSfxFramePictureTest, GammaCaptureReadsBackTheLuminanceOfAUniformFrame)
{
    OvSgGammaCorrection* pGamma = Effect<OvSgGammaCorrection>();
    ASSERT_EQ(pGamma->CreateRuntimeData(), 1);
    ASSERT_NE(pGamma->m_pMaterial, nullptr);
    // The capture's key, with the luminance program in the cache for it.
    OvShaderKey key = pGamma->m_pMaterial->m_Key;
    key.m_auiWords[0] = (key.m_auiWords[0] & ~0x7Fu) | 0x0Bu;
    EXPECT_EQ(key, MakePictureKey(OvSfxLuminanceProgram().m_auiKey));
    std::string error;
    ASSERT_TRUE(WriteShaderCacheFiles("Data/ShaderCache", key.m_auiWords, OvGetShaderCacheQualityLevel(), 0,
                                      OvSfxLuminanceProgram().m_pcVertex, OvSfxLuminanceProgram().m_pcFragment,
                                      &error))
        << error;
    LoadShaderCache();

    OvSgGammaCorrection::CycleStep() = 0;
    FillHalves(m_pBackBuffer, OvRGBA(200, 100, 50, 255), OvRGBA(200, 100, 50, 255));
    OvWindowManager::SetRenderTargetOfLayer(nullptr, 0, 1);
    pGamma->Draw(nullptr);
    EXPECT_EQ(OvSgGammaCorrection::CycleStep(), 1u);
    OvPostProcessManagerBase* pPool = OvPostProcessManagerBase::Current();
    ASSERT_NE(pPool, nullptr);
    OvDefRenderTargetTextureNode* pLuminance = pPool->GetScreenMultipleRenderTarget(5, 64, 0, 0);
    ASSERT_NE(pLuminance, nullptr);
    const int iExpected = int(0.3f * 200 + 0.59f * 100 + 0.11f * 50);   // 124.5
    const Pixels picture = ReadTarget(pLuminance);
    ASSERT_EQ(picture.m_Bytes.size(), 64u * 64u * 4u);
    for (int32_t y = 0; y < 64; y += 9)
        for (int32_t x = 0; x < 64; x += 9)
        {
            const Rgba c = picture.At(x, y);
            ASSERT_LE(std::abs(c.r - iExpected), 1) << x << "," << y << " " << c;
            ASSERT_EQ(c.r, c.g);
            ASSERT_EQ(c.r, c.b);
        }
    // The texture's own read-back feeds the analysis: every sample in one bin.
    OvResTexture* pResource = pLuminance->GetResource();
    ASSERT_NE(pResource, nullptr);
    const OvTextureLock lock = pResource->Lock();
    ASSERT_FALSE(lock.IsEmpty());
    EXPECT_EQ(lock.m_uiPitch, 256u);
    pResource->Unlock();
    ASSERT_TRUE(pGamma->AnalyseHistogram());
    float fLargest = 0.0f;
    for (float f : pGamma->m_afHistogram)
        fLargest = std::max(fLargest, f);
    EXPECT_FLOAT_EQ(fLargest, 1.0f);
    EXPECT_NEAR(pGamma->m_fMeasuredMean, float(iExpected) / 255.0f, 1.5f / 255.0f);
}

TEST_F(OvSfxFramePictureTest, MotionBlurFeedbackKeepsTheHistoryBlendedAtTheFactor)
{
    OvSgMotionBlur* pBlur = Effect<OvSgMotionBlur>();
    pBlur->BlurFactor = 0.5f;
    OvSgMotionBlur::JitterToggle() = 0;
    const OvRGBA white(255, 255, 255, 255);
    // Frame 1: the square at the lower left; frame 2: at the lower right.
    FillRect(m_pBackBuffer, OvRGBA(0, 0, 0, 255), white, 4, 4, 16, 16);
    OvWindowManager::SetRenderTargetOfLayer(nullptr, 0, 1);
    pBlur->Draw(nullptr);
    FillRect(m_pBackBuffer, OvRGBA(0, 0, 0, 255), white, 40, 4, 16, 16);
    OvWindowManager::SetRenderTargetOfLayer(nullptr, 0, 1);
    pBlur->Draw(nullptr);

    OvPostProcessManagerBase* pPool = OvPostProcessManagerBase::Current();
    ASSERT_NE(pPool, nullptr);
    OvDefRenderTargetTextureNode* pHistory = pPool->GetScreenMultipleRenderTarget(2, 64, 64, 0);
    ASSERT_NE(pHistory, nullptr);
    const Pixels history = ReadTarget(pHistory);
    const Pixels frame = ReadTarget(m_pBackBuffer);
    // Where only the old square was: 127/255 of it; where only the new one: the rest.
    // The history lands where it was taken, the right way up.
    const Rgba old = history.At(12, 12);
    const Rgba now = history.At(48, 12);
    EXPECT_LE(std::abs(old.r - 127), 2) << old;
    EXPECT_LE(std::abs(now.r - 128), 2) << now;
    EXPECT_EQ(history.At(12, 52).r, 0);
    EXPECT_EQ(history.At(30, 12).r, 0);
    EXPECT_LE(std::abs(frame.At(12, 12).g - 127), 2) << frame.At(12, 12);
}
