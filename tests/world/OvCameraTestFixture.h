#pragma once
// Shared set-up of the camera tests: a clock and a camera manager installed as
// the singletons the cameras read, and helpers that make cameras.
#include <gtest/gtest.h>

#include <memory>

#include "core/OvMatrix44.h"
#include "core/OvTestApplication.h"
#include "runtime/OvClockManager.h"
#include "world/OvCameraManager.h"
#include "world/OvCameraStandIns.h"
#include "world/OvSgCameraNode.h"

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
        OvGetWindowStandIn() = OvWindowStandIn();
        OvGetRenderContextStandIn() = OvRenderContextStandIn();
    }

    void TearDown() override
    {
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

    std::unique_ptr<OvClockManager> m_pClock;
    std::unique_ptr<OvCameraManager> m_pManager;
    std::vector<OvSgCameraNode*> m_Cameras;
    OvNodeBase* m_pSavedClock = nullptr;
    OvNodeBase* m_pSavedManager = nullptr;
};
