#pragma once
// Shared set-up of the effect picture tests: the picture fixture's window layer
// (64 x 64) with the effects manager's singleton listed among the application's
// managers, the texture manager's built-ins and an empty target pool made in
// this context, the 2D, blit and copy-opaque pairs in the shader cache, and a clock
// whose every frame lasts exactly 1/60 s. Whatever the manager made goes again
// afterwards, with its settings back at their defaults.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "OvPictureTestFixture.h"
#include "OvSfxPixels.h"
#include "render/gl/OvPostProcessManagerBase.h"
#include "render/gl/OvResTexture.h"
#include "render/post/OvSfxManager.h"
#include "tools/pack/OvPackSfxPrograms.h"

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
        WriteCachePrograms({m_pBlits->GetBlitMaterial()->m_Key});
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
