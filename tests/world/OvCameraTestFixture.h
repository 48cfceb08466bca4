#pragma once
// Shared set-up of the camera tests: a clock and a camera manager installed as
// the singletons the cameras read, and helpers that make cameras and give them
// a stand-in animator.
#include <gtest/gtest.h>

#include <memory>

#include "core/OvMatrix44.h"
#include "core/OvTestApplication.h"
#include "runtime/OvClockManager.h"
#include "world/OvCameraManager.h"
#include "world/OvWorldRecords.h"
#include "world/OvSgCameraNode.h"
#include "OvSgAnimatorNodeStandIn.h"

class CameraTest : public ::testing::Test
{
protected:
    // Managed nodes find their list through the is-kind-of matrix.
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }

    void SetUp() override
    {
        m_pSavedClock = OvClockManager::s_pInstance;
        m_pSavedManager = OvCameraManager::s_pInstance;
        m_pClock = std::make_unique<OvClockManager>();
        m_pManager = std::make_unique<OvCameraManager>();
        OvClockManager::s_pInstance = m_pClock.get();
        OvCameraManager::s_pInstance = m_pManager.get();
        OvGetWorldWindow() = OvWorldWindow();
        OvGetRenderContext() = OvRenderContext();
    }

    void TearDown() override
    {
        // Tree links are counted both ways: unlink before letting go.
        for (OvSgAnimatorNodeStandIn* pAnimator : m_Animators)
        {
            pAnimator->RemoveFromTree(1, 0);
            OvNodeBase::Release(pAnimator);
        }
        m_Animators.clear();
        for (OvSgCameraNode* pCamera : m_Cameras)
            OvNodeBase::Release(pCamera);
        m_Cameras.clear();
        m_pManager.reset();
        OvClockManager::s_pInstance = m_pSavedClock;
        OvCameraManager::s_pInstance = m_pSavedManager;
    }

    // An unlisted camera at the given placement, updated once.
    OvSgCameraNode* MakeCamera(const OvMatrix44& local = OvMatrix44())
    {
        OvSgCameraNode* pCamera = new OvSgCameraNode;
        pCamera->AddRef();
        m_Cameras.push_back(pCamera);
        *pCamera->GetLocalMatrixForWrite() = local;
        pCamera->UpdateWorldMatrix();
        return pCamera;
    }

    // A stand-in animator with uiChannels channels (no samples, no player lists),
    // linked as the camera's child, where FindAnimatorNode looks first.
    OvSgAnimatorNodeStandIn* AttachAnimator(OvSgCameraNode* pCamera, uint32_t uiChannels)
    {
        auto* pAnimator = new OvSgAnimatorNodeStandIn;
        pAnimator->AddRef();
        m_Animators.push_back(pAnimator);
        pAnimator->m_uiChannelCount = uiChannels;
        pCamera->AddChild(pAnimator);
        return pAnimator;
    }

    std::unique_ptr<OvClockManager> m_pClock;
    std::unique_ptr<OvCameraManager> m_pManager;
    std::vector<OvSgCameraNode*> m_Cameras;
    std::vector<OvSgAnimatorNodeStandIn*> m_Animators;
    OvNodeBase* m_pSavedClock = nullptr;
    OvNodeBase* m_pSavedManager = nullptr;
};
