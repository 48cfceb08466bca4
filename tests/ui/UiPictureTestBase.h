#pragma once
// The picture set-up of the UI: the prim picture test's window and node, the UI
// chunk handlers, package textures made through the texture manager's create
// interface, and the layout view covering the whole window (1280 x 720, UI
// scale 1). The node's submissions are dropped before the window goes.
#include <gtest/gtest.h>

#include "render/debug/OvDebugPictureTestFixture.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvTextureManager.h"
#include "runtime/OvTextureCreateInterface.h"
#include "ui/CLayoutView.h"
#include "ui/CustomTextureManager.h"
#include "ui/UiPackage.h"

class UiPictureTestBase : public PrimPictureTest
{
protected:
    void SetUp() override
    {
        PrimPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterDefaultChunkHandlers();
        RegisterCustomTextureHandler();
        m_pSavedCreate = OvGetTextureCreateInterface();
        m_iSavedSizeLevel = OvTextureSizeLevel();
        OvTextureSizeLevel() = 3;
        ASSERT_EQ(OvTextureManager::Get()->Open(), 1);
        GetUiLayoutView().StartWithTargetSize(1280, 720);
        GetUiLayoutView().m_bPrimTransformSet = 0;
        m_bUiStarted = true;
    }
    void TearDown() override
    {
        if (m_pNode)
            m_pNode->m_Submit = nullptr;
        if (m_bUiStarted)
        {
            OvSetTextureCreateInterface(m_pSavedCreate);
            OvTextureSizeLevel() = m_iSavedSizeLevel;
        }
        PrimPictureTest::TearDown();
    }

    OvTextureCreateInterface* m_pSavedCreate = nullptr;
    int m_iSavedSizeLevel = 0;
    bool m_bUiStarted = false;
};
