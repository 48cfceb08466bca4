#pragma once
// Shared set-up of the effect picture tests: the picture fixture's window layer
// (64 x 64) with the effects manager's singleton listed among the application's
// managers, the texture manager's built-ins and an empty target pool made in
// this context, the 2D and copy-opaque pairs in the shader cache, and a clock
// whose every frame lasts exactly 1/60 s. Whatever the manager made goes again
// afterwards, with its settings back at their defaults.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "OvPictureTestFixture.h"
#include "render/gl/OvPostProcessManagerBase.h"
#include "render/gl/OvResTexture.h"
#include "render/post/OvSfxManager.h"
#include "tools/pack/OvPackSfxPrograms.h"

struct Rgba
{
    int r, g, b, a;
};
inline std::ostream& operator<<(std::ostream& rOut, const Rgba& c)
{
    return rOut << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
inline bool Near(const Rgba& x, const Rgba& y, int iTolerance = 2)
{
    return std::abs(x.r - y.r) <= iTolerance && std::abs(x.g - y.g) <= iTolerance &&
           std::abs(x.b - y.b) <= iTolerance && std::abs(x.a - y.a) <= iTolerance;
}

// A render target's pixels, rows bottom up.
struct Pixels
{
    int32_t m_iWidth = 0;
    std::vector<uint8_t> m_Bytes;
    Rgba At(int32_t x, int32_t y) const
    {
        const size_t i = (size_t(y) * size_t(m_iWidth) + size_t(x)) * 4;
        return Rgba{m_Bytes[i], m_Bytes[i + 1], m_Bytes[i + 2], m_Bytes[i + 3]};
    }
};

inline Pixels ReadTarget(OvDefRenderTargetTextureNode* pTarget)
{
    Pixels pixels;
    const OvResTexture* pResource = pTarget ? pTarget->GetResource() : nullptr;
    if (!pResource)
        return pixels;
    pTarget->CreateFramebuffer();
    pixels.m_iWidth = pResource->m_uiWidth;
    pixels.m_Bytes.resize(size_t(pResource->m_uiWidth) * pResource->m_uiHeight * 4);
    GLint iBound = 0;
    OvGL().GetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &iBound);
    OvGL().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, pTarget->m_uiFramebuffer);
    OvGL().PixelStorei(GL_PACK_ALIGNMENT, 1);
    OvGL().ReadPixels(0, 0, pResource->m_uiWidth, pResource->m_uiHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                      pixels.m_Bytes.data());
    OvGL().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(iBound));
    return pixels;
}

// Fills the target: the left half one colour, the right half another.
inline void FillHalves(OvDefRenderTargetTextureNode* pTarget, OvRGBA left, OvRGBA right)
{
    const OvResTexture* pResource = pTarget->GetResource();
    pTarget->BeginRender(0);
    pTarget->Clear(1, right);
    OvGL().Enable(GL_SCISSOR_TEST);
    OvGL().Scissor(0, 0, pResource->m_uiWidth / 2, pResource->m_uiHeight);
    pTarget->Clear(1, left);
    OvGL().Disable(GL_SCISSOR_TEST);
    pTarget->EndRender();
}

template <class T>
T* Hold(T* pNode)
{
    if (pNode)
        pNode->AddRef();
    return pNode;
}

class OvSfxPictureFixture : public OvPictureTest
{
protected:
    void SetUp() override
    {
        OvPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_pSfx = OvSfxManager::Get();
        ASSERT_NE(m_pSfx, nullptr);
        ResetManager();
        // The application finds the effect classes through the manager's list.
        m_pLastManager = m_pApp->m_pFirstManager;
        while (m_pLastManager->m_pNextManager)
            m_pLastManager = m_pLastManager->m_pNextManager;
        m_pLastManager->m_pNextManager = m_pSfx;
        m_pTextures = OvTextureManager::Get();
        ASSERT_NE(m_pTextures, nullptr);
        m_pTextures->CreateRuntimeData();
        ReleasePool();
        const OvSfxProgramPair& copy = OvSfxCopyOpaqueProgram();
        std::string error;
        ASSERT_TRUE(WriteShaderCacheFiles("Data/ShaderCache", copy.m_auiKey, OvGetShaderCacheQualityLevel(), 0,
                                          copy.m_pcVertex, copy.m_pcFragment, &error))
            << error;
        m_pClock->SetTimeSource(&SixtiethSteps, &m_iMicroseconds);
        m_pClock->RestartTimer();
        m_pClock->m_fFrameTime = 1.0f / 60.0f;
        m_pBackBuffer = m_pWindows->GetBackBufferTarget();
        ASSERT_NE(m_pBackBuffer, nullptr);
    }
    void TearDown() override
    {
        if (m_pLastManager)
            m_pLastManager->m_pNextManager = nullptr;
        if (m_pSfx)
        {
            ResetManager();
            ReleasePool();
            m_pTextures->DeleteRuntimeData();
            m_pClock->SetTimeSource(nullptr, nullptr);
        }
        OvPictureTest::TearDown();
    }
    // Nothing of an earlier context stays with the manager, and its settings go
    // back to their defaults.
    void ResetManager()
    {
        m_pSfx->DeleteRuntimeData();
        // The manager's part forgets its class list; the application's start lists it.
        for (OV_RTTI* pRecord = OV_RTTI::GetFirstClass(); pRecord; pRecord = OV_RTTI::GetNextClass(pRecord))
            if (pRecord->GetManagerSlot() == &OvSfxManager::s_pInstance)
                pRecord->RegisterWithManager();
        OvNodeBase::Release(m_pSfx->m_pGlowTexture);
        m_pSfx->m_pGlowTexture = nullptr;
        m_pSfx->AccumulateSmoothPasses = 3;
        m_pSfx->AccumulateDecay = OvfRGBA(30.0f, 30.0f, 30.0f, 255.0f);
        m_pSfx->m_uiEnableAccumulation = 1;
        m_pSfx->m_uiEnableBloom = 1;
        m_pSfx->m_uiRecreateAccumulate = m_pSfx->m_uiRecreateBloom = m_pSfx->m_uiRecreateGlow = 0;
        if (m_pWindows)
        {
            m_pWindows->m_uiOutputWidth = 0;
            m_pWindows->m_uiOutputHeight = 0;
        }
    }
    // The bloom, glow, glare and HDR programs in the shader cache (read at the
    // next WriteCachePrograms).
    void WriteGlowPrograms()
    {
        for (const OvSfxProgramPair& pair : OvSfxGlowPrograms())
        {
            std::string error;
            ASSERT_TRUE(WriteShaderCacheFiles("Data/ShaderCache", pair.m_auiKey, OvGetShaderCacheQualityLevel(), 0,
                                              pair.m_pcVertex, pair.m_pcFragment, &error))
                << error;
        }
    }
    static void ReleasePool()
    {
        if (OvPostProcessManagerBase* pPool = OvPostProcessManagerBase::Current())
            pPool->ReleaseScreenTargets();
    }
    // A clock source that moves on 1/60 s at every reading.
    static OvTimeval SixtiethSteps(void* pUser)
    {
        int64_t& riMicroseconds = *static_cast<int64_t*>(pUser);
        riMicroseconds += 16667;
        OvTimeval t;
        t.m_iSeconds = int32_t(riMicroseconds / 1000000);
        t.m_iMicroseconds = int32_t(riMicroseconds % 1000000);
        return t;
    }

    OvSfxManager* m_pSfx = nullptr;
    OvManagerBase* m_pLastManager = nullptr;
    OvTextureManager* m_pTextures = nullptr;
    OvDefRenderTargetTextureNode* m_pBackBuffer = nullptr;
    int64_t m_iMicroseconds = 0;
};
