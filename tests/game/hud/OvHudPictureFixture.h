#pragma once
// The UI's picture tests with the HUD's world: the UI picture set-up and the
// HUD fixture in the picture's application, the application running. The UI
// is drawn either by the UI tool node's own render step (which lays it out for
// the window's shape, as the game draws it) or by the scene manager directly.
#include <gtest/gtest.h>

#include <functional>

#include "OvHudTestFixture.h"
#include "ui/UiPictureTestBase.h"

class HudPictureFixture : public UiPictureTestBase, public HudFixture
{
protected:
    void SetUpHudPicture(bool bToolNodeDraws)
    {
        UiPictureTestBase::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_pApp->m_iRunState = OV_RUN_STATE_RUNNING;
        SetUpHud(true, false);
        if (bToolNodeDraws)
        {
            GetUiLayoutView().Start();
            m_pNode->m_Submit = [this] { m_Tools.GetToolNode()->Render(); };
        }
        else
            m_pNode->m_Submit = [] { SceneManager::Get().Draw(); };
    }
    void TearDown() override
    {
        if (m_pNode)
            m_pNode->m_Submit = nullptr;
        if (m_pHud)
            TearDownHud();
        if (m_pApp)
            m_pApp->m_iRunState = OV_RUN_STATE_STOPPED;
        UiPictureTestBase::TearDown();
    }
    // One game frame: the UI tick, the caller's updates, the window drawn.
    void UiFrame(const std::function<void()>& rUpdate)
    {
        m_Tools.GetToolNode()->RunJobPass();
        m_Tools.GetToolNode()->AdvanceTime(1.0f / 60.0f);
        rUpdate();
        RunFrames(1);
    }
};
