// The texture browser: navigation, the grid, the single view with its status
// line, texel coordinates, cube maps and the alpha-blend flag.
#include <gtest/gtest.h>

#include "platform/OvKeyboard.h"
#include "platform/OvMouse.h"
#include "render/gl/OvDefMaterialNodeBase.h"
#include "render/gl/OvResTextureRecord.h"
#include "tests/tools/overlay/OvRosWindowsTestFixture.h"
#include "tools/overlay/OvRosSgTextureWindowNode.h"

namespace
{
constexpr uint32_t kArgb8888 = 1;   // the format id, no flags
}

class OvRosTextureTest : public OvRosWindowsTest
{
protected:
    void SetUp() override
    {
        OvRosWindowsTest::SetUp();
        if (HasFatalFailure())
            return;
        m_pBrowser = new OvRosSgTextureWindowNode;
        m_pBrowser->AddRef();
        m_pBrowser->SetRect(100.0f, 100.0f, 550.0f, 800.0f);
        m_pMouse = new OvMouse;
    }
    void TearDown() override
    {
        if (m_pOverlay)
            m_pOverlay->SetInputDevices(nullptr, nullptr);
        delete m_pMouse;
        OvNodeBase::Release(m_pBrowser);
        OvRosWindowsTest::TearDown();
    }
    std::string Status() const
    {
        // The status text is the white one after the status bar glyphs.
        for (const OvRecordedText& rText : m_pTexts->m_Texts)
            if (rText.m_iMax == 1000)
                return rText.m_Text;
        return "<none>";
    }
    OvRosSgTextureWindowNode* m_pBrowser = nullptr;
    OvMouse* m_pMouse = nullptr;
};

TEST_F(OvRosTextureTest, AnEmptyListShowsAllTexturesAndSecondaryClicksStayOnTheGrid)
{
    m_pBrowser->DrawContents();
    EXPECT_TRUE(m_pShapes->m_Quads.empty());
    EXPECT_EQ(Status(), "All Textures");
    m_pBrowser->OnSecondaryClick(m_pMouse);
    EXPECT_EQ(m_pBrowser->m_iSelection, -1);
    // A selection past the end returns to the grid on the next draw.
    m_pBrowser->m_iSelection = 0;
    m_pBrowser->DrawContents();
    EXPECT_EQ(m_pBrowser->m_iSelection, -1);
    // The window tint: one untextured quad over the window, translucent grey.
    ASSERT_FALSE(m_pRecorder->m_Strips.empty());
    EXPECT_EQ(m_pRecorder->m_Strips[0].m_Colours[0], 0x40404040u);
}

TEST_F(OvRosTextureTest, ButtonsAndTheWheelStepThroughTheList)
{
    MakeTexture("A", 8, 8, kArgb8888);
    MakeTexture("B", 8, 8, kArgb8888);
    MakeTexture("C", 8, 8, kArgb8888);
    m_pBrowser->m_iSelection = 0;
    for (int32_t iExpected : {-1, 2, 1})
    {
        m_pBrowser->OnSecondaryClick(m_pMouse);
        EXPECT_EQ(m_pBrowser->m_iSelection, iExpected);
    }
    // A press on the title bar starts a move and keeps the selection; a press in
    // the content advances it.
    m_pMouse->m_fX = 300.0f;
    m_pMouse->m_fY = 105.0f;
    m_pBrowser->OnMouseDown(m_pMouse);
    EXPECT_EQ(m_pBrowser->m_uiDragFlags, uint32_t(OV_ROS_DRAG_MOVE));
    EXPECT_EQ(m_pBrowser->m_iSelection, 1);
    m_pBrowser->OnMouseUp(m_pMouse);
    m_pMouse->m_fY = 400.0f;
    m_pBrowser->OnMouseDown(m_pMouse);
    EXPECT_EQ(m_pBrowser->m_iSelection, 2);
    m_pBrowser->OnMouseUp(m_pMouse);
    // The wheel: a step down opens the next one, a step up changes nothing.
    m_pBrowser->m_iSelection = -1;
    m_pBrowser->Scroll(-1.0f);
    EXPECT_EQ(m_pBrowser->m_iSelection, 0);
    m_pBrowser->Scroll(1.0f);
    EXPECT_EQ(m_pBrowser->m_iSelection, 0);
    m_pBrowser->Scroll(-2.7f);
    EXPECT_EQ(m_pBrowser->m_iSelection, 2);
    // The middle button returns to the grid; past the last texture the next draw does too.
    m_pBrowser->OnTertiaryClick(m_pMouse);
    EXPECT_EQ(m_pBrowser->m_iSelection, -1);
    m_pBrowser->m_iSelection = 3;
    m_pBrowser->DrawContents();
    EXPECT_EQ(m_pBrowser->m_iSelection, -1);
    EXPECT_EQ(m_pShapes->m_Quads.size(), 3u);
    EXPECT_EQ(Status(), "All Textures");
}

TEST_F(OvRosTextureTest, TheGridHoldsTenThumbnailsARowAtW1000AndSkipsCubeMapsAndBareNodes)
{
    MakeTexture("Cube", 8, 8, OV_TF_CUBE_MAP);
    MakeTexture("Bare", 0, 0, 0, false);
    for (int i = 0; i < 11; ++i)
        MakeTexture("T", 8, 8, kArgb8888);
    m_pBrowser->DrawContents();
    ASSERT_EQ(m_pShapes->m_Quads.size(), 11u);
    for (int i = 0; i < 10; ++i)
    {
        const OvRecordedShape& rQuad = m_pShapes->m_Quads[size_t(i)];
        EXPECT_EQ(rQuad.m_afAt[0], 15.0f + 98.0f * float(i));
        EXPECT_EQ(rQuad.m_afAt[1], 33.0f);
        EXPECT_EQ(rQuad.m_afAt[2], 88.0f);
        EXPECT_EQ(rQuad.m_afAt[3], 88.0f);
        EXPECT_EQ(rQuad.m_pTexture, m_MadeTextures[size_t(i) + 2]);
        EXPECT_EQ(rQuad.m_uiColour0, 0xFFFFFFFFu);
    }
    EXPECT_EQ(m_pShapes->m_Quads[9].m_afAt[0], 897.0f);
    EXPECT_EQ(m_pShapes->m_Quads[10].m_afAt[0], 15.0f);
    EXPECT_EQ(m_pShapes->m_Quads[10].m_afAt[1], 126.0f);
    // Each thumbnail has a copy of the browser's material, blended by default.
    EXPECT_NE(m_pShapes->m_Quads[0].m_pMaterial, m_pText);
    EXPECT_NE(m_pShapes->m_Quads[0].m_uiState & OV_MS_ALPHA_BLEND, 0u);
    EXPECT_EQ(Status(), "All Textures");
}

TEST_F(OvRosTextureTest, TheSingleViewShowsNameSizeAndFormatAndTexelCoordinatesReachTheSize)
{
    MakeTexture("Rock", 256, 128, kArgb8888);
    MakeTexture("Screen", 640, 480, OV_ROS_TEXEL_COORDINATES | kArgb8888);
    MakeTexture("Sky", 32, 32, OV_TF_CUBE_MAP);
    MakeTexture("Bare", 0, 0, 0, false);
    m_pBrowser->m_iSelection = 0;
    m_pBrowser->m_uiAlphaBlend = 0;
    m_pBrowser->DrawContents();
    EXPECT_EQ(Status(), "Rock(256x128)OvTF_ARGB8888");
    ASSERT_EQ(m_pShapes->m_Quads.size(), 1u);
    const OvRecordedShape& rView = m_pShapes->m_Quads[0];
    EXPECT_EQ(rView.m_afAt[0], 15.0f);
    EXPECT_EQ(rView.m_afAt[1], 30.0f);
    EXPECT_EQ(rView.m_afAt[2], 970.0f);
    EXPECT_EQ(rView.m_afAt[3], 940.0f);
    EXPECT_EQ(rView.m_afUv[2], 1.0f);
    EXPECT_EQ(rView.m_afUv[3], 1.0f);
    EXPECT_EQ(rView.m_uiState & OV_MS_ALPHA_BLEND, 0u);

    Forget();
    m_pBrowser->m_iSelection = 1;
    m_pBrowser->DrawContents();
    ASSERT_EQ(m_pShapes->m_Quads.size(), 1u);
    // The coordinates written into the prim streams run to (640, 480).
    float fMaxU = 0.0f;
    float fMaxV = 0.0f;
    for (const OvRecordedStrip& rStrip : m_pRecorder->m_Strips)
        if (rStrip.m_pMaterial == m_pShapes->m_Quads[0].m_pMaterial)
            for (size_t i = 0; i + 1 < rStrip.m_Uvs.size(); i += 2)
            {
                fMaxU = std::max(fMaxU, rStrip.m_Uvs[i]);
                fMaxV = std::max(fMaxV, rStrip.m_Uvs[i + 1]);
            }
    EXPECT_EQ(fMaxU, 640.0f);
    EXPECT_EQ(fMaxV, 480.0f);

    // A cube map: not drawn, its name, size and format still shown.
    Forget();
    m_pBrowser->m_iSelection = 2;
    m_pBrowser->DrawContents();
    EXPECT_TRUE(m_pShapes->m_Quads.empty());
    EXPECT_EQ(Status().rfind("Sky(32x32)", 0), 0u) << Status();
    // A node without a resource: nothing drawn, an empty status line.
    Forget();
    m_pBrowser->m_iSelection = 3;
    m_pBrowser->DrawContents();
    EXPECT_TRUE(m_pShapes->m_Quads.empty());
    EXPECT_EQ(Status(), "");
}

TEST_F(OvRosTextureTest, SelectTextureFindsThePositionOrFallsBackToTheGrid)
{
    MakeTexture("A", 8, 8, kArgb8888);
    OvDefTextureNode* pSecond = MakeTexture("B", 8, 8, kArgb8888);
    m_pBrowser->SelectTexture(pSecond);
    EXPECT_EQ(m_pBrowser->m_iSelection, 1);
    auto* pStranger = new OvDefTextureNode;
    pStranger->AddRef();
    m_pBrowser->SelectTexture(pStranger);
    EXPECT_EQ(m_pBrowser->m_iSelection, -1);
    OvNodeBase::Release(pStranger);
    // The overlay manager forwards both requests to its browser.
    m_pOverlay->m_pTextureWindow = m_pBrowser;
    m_pOverlay->SelectTexture(pSecond);
    EXPECT_EQ(m_pBrowser->m_iSelection, 1);
    m_pOverlay->SetTextureAlphaBlend(0);
    EXPECT_EQ(m_pBrowser->m_uiAlphaBlend, 0u);
    m_pOverlay->m_pTextureWindow = nullptr;
}

TEST_F(OvRosTextureTest, TheAKeyTogglesBlendingOnlyWhileAWindowIsHeld)
{
    OvBaseKeyboard keyboard;
    m_pOverlay->SetInputDevices(&keyboard, m_pMouse);
    keyboard.m_auiReleased[OV_ROS_KEY_A] = 1;
    m_pBrowser->Update();
    EXPECT_EQ(m_pBrowser->m_uiAlphaBlend, 1u);
    m_pOverlay->m_pCapturedWindow = m_pBrowser;
    m_pBrowser->Update();
    EXPECT_EQ(m_pBrowser->m_uiAlphaBlend, 0u);
    m_pBrowser->Update();
    EXPECT_EQ(m_pBrowser->m_uiAlphaBlend, 1u);
    keyboard.m_auiReleased[OV_ROS_KEY_A] = 0;
    m_pBrowser->Update();
    EXPECT_EQ(m_pBrowser->m_uiAlphaBlend, 1u);
    m_pOverlay->m_pCapturedWindow = nullptr;
}
