#pragma once
// The overlay's picture-test set-up: the debug picture set-up with the picture's
// window over the whole 1000 x 1000 screen of a 64 x 64 pixel target (so one
// glyph cell is 16 x 16 pixels), cleared black, as the overlay's target, and an
// opened and initialised overlay manager made the singleton and cached.
#include <gtest/gtest.h>

#include "platform/OvInputManager.h"
#include "platform/OvKeyboard.h"
#include "platform/OvMouse.h"
#include "render/debug/OvDebugPictureTestFixture.h"
#include "tools/overlay/OvROSManager.h"
#include "tools/overlay/OvRosMouseWindowNode.h"

class OvROSPictureTest : public DebugPictureTest
{
protected:
    void SetUp() override
    {
        DebugPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_pWindow->SetViewport(0.0f, 0.0f, 1000.0f, 1000.0f);
        m_pWindow->m_PackedClearColour = OvRGBA(0, 0, 0, 255);
        m_pWindow->ClearColour = OvfRGBA(0.0f, 0.0f, 0.0f, 1.0f);
        m_pWindows->SetOverlayTarget(m_pWindow);
        m_pWindows->DefaultTargetWidth = kPictureSize;
        m_pWindows->DefaultTargetHeight = kPictureSize;

        m_pSavedOverlay = OvROSManager::s_pInstance;
        m_pOverlay = new OvROSManager;
        m_pOverlay->m_uiExtFlags |= Bnf_Static;
        OvROSManager::s_pInstance = m_pOverlay;
        ASSERT_EQ(m_pOverlay->Open(), 1);
        ASSERT_EQ(m_pOverlay->CreateRuntimeData(), 1);
        ASSERT_NE(m_pOverlay->m_p2DMaterial, nullptr);
        ASSERT_NE(m_pOverlay->m_pFontTexture, nullptr);
        m_pApp->m_apCachedManagers[OvCached_ROS] = m_pOverlay;
    }

    // Debug mode with the edit window's frame statistics text off, so that only
    // the window under test draws over the picture.
    void DebugModeWithoutStatsText()
    {
        m_pOverlay->SetDebugMode(1);
        auto* pEdit = dynamic_cast<OvRosMouseWindowNode*>(m_pOverlay->m_pEditWindow);
        ASSERT_NE(pEdit, nullptr);
        pEdit->m_bShowStats = 0;
    }

    // The fixture's fake keyboard and mouse in the input manager's first slots,
    // where the overlay's update finds them; the tear-down puts the old ones back.
    void UseFakeInput()
    {
        m_pInput = OvInputManager::Get();
        ASSERT_NE(m_pInput, nullptr);
        m_pSavedKeyboard = m_pInput->m_apKeyboards[0];
        m_pSavedMouse = m_pInput->m_apMice[0];
        m_uiSavedKeyboards = m_pInput->m_uiKeyboardCount;
        m_uiSavedMice = m_pInput->m_uiMouseCount;
        m_pInput->m_apKeyboards[0] = &m_Keyboard;
        m_pInput->m_apMice[0] = &m_Mouse;
        m_pInput->m_uiKeyboardCount = 1;
        m_pInput->m_uiMouseCount = 1;
    }

    void TearDown() override
    {
        if (m_pInput)
        {
            m_pInput->m_apKeyboards[0] = m_pSavedKeyboard;
            m_pInput->m_apMice[0] = m_pSavedMouse;
            m_pInput->m_uiKeyboardCount = m_uiSavedKeyboards;
            m_pInput->m_uiMouseCount = m_uiSavedMice;
            m_pInput = nullptr;
        }
        if (m_pOverlay)
        {
            m_pApp->m_apCachedManagers[OvCached_ROS] = nullptr;
            m_pOverlay->Close();
            m_pOverlay->DeleteRuntimeData();
            m_pApp->m_UpdateList.Empty();
            m_pApp->m_RenderList.Empty();
            m_pApp->m_EndFrameList.Empty();
            delete m_pOverlay;
            OvROSManager::s_pInstance = m_pSavedOverlay;
        }
        if (m_pWindows)
            m_pWindows->SetOverlayTarget(nullptr);
        DebugPictureTest::TearDown();
    }

    OvROSManager* m_pOverlay = nullptr;
    OvNodeBase* m_pSavedOverlay = nullptr;
    OvInputManager* m_pInput = nullptr;
    OvInputDevice* m_pSavedKeyboard = nullptr;
    OvInputDevice* m_pSavedMouse = nullptr;
    uint32_t m_uiSavedKeyboards = 0;
    uint32_t m_uiSavedMice = 0;
    OvBaseKeyboard m_Keyboard;
    OvMouse m_Mouse;
};
