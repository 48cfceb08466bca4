// The menu window (measuring, sizing, hover bar, label colours) and the output
// window (background and frame only, its line store).
#include <gtest/gtest.h>

#include <cmath>

#include "core/OvMessage.h"
#include "platform/OvMouse.h"
#include "tests/tools/overlay/OvRosWindowsTestFixture.h"
#include "tools/overlay/OvROSGlyphTrimTable.h"
#include "tools/overlay/OvRosMenuWindowNode.h"
#include "tools/overlay/OvRosSgOutputWindowNode.h"

namespace
{
constexpr float kCell = 16.0f;
}

class OvRosMenuTest : public OvRosWindowsTest
{
protected:
    void SetUp() override
    {
        OvRosWindowsTest::SetUp();
        if (HasFatalFailure())
            return;
        m_pMenu = new OvRosMenuWindowNode;
        m_pMenu->AddRef();
        m_pMenu->m_uiBaseFlags |= Bnf_Enabled;
        m_pMenu->SetRect(0.0f, 0.0f, 150.0f, 200.0f);
        m_pMouse = new OvMouse;
        m_pMouse->m_fX = -100.0f;
        m_pMouse->m_fY = -100.0f;
        m_pOverlay->SetInputDevices(nullptr, m_pMouse);
    }
    void TearDown() override
    {
        if (m_pOverlay)
            m_pOverlay->SetInputDevices(nullptr, nullptr);
        delete m_pMouse;
        OvNodeBase::Release(m_pMenu);
        OvRosWindowsTest::TearDown();
    }
    OvMenuEntry* Add(const char* pcLabel, uint32_t uiFlag = 0, uint32_t uiId = 0)
    {
        return AddMenuEntry(m_pMenu->m_Menu.GetRoot(), pcLabel, uiFlag, 0, uiId, 0, 0);
    }
    OvRosMenuWindowNode* m_pMenu = nullptr;
    OvMouse* m_pMouse = nullptr;
};

TEST_F(OvRosMenuTest, TheRootIsEntry0AndAnEmptyMenuIs32By32Pixels)
{
    EXPECT_EQ(m_pMenu->m_Menu.GetEntryCount(), 1);
    EXPECT_EQ(m_pMenu->m_Menu.GetEntry(0), m_pMenu->m_Menu.GetRoot());
    EXPECT_EQ(m_pMenu->m_Menu.m_uiWord, 0u);
    m_pMenu->SetRect(40.0f, 60.0f, 150.0f, 200.0f);
    m_pMenu->DrawContents();
    EXPECT_EQ(m_pMenu->GetRect()[0], 40.0f);
    EXPECT_EQ(m_pMenu->GetRect()[1], 60.0f);
    EXPECT_EQ(m_pMenu->GetRect()[2], 32.0f);
    EXPECT_EQ(m_pMenu->GetRect()[3], 32.0f);
    // At a 500 x 250 pixel target the same pixels take twice and four times the units.
    m_pWindows->DefaultTargetWidth = 500;
    m_pWindows->DefaultTargetHeight = 250;
    m_pMenu->DrawContents();
    EXPECT_EQ(m_pMenu->GetRect()[2], 64.0f);
    EXPECT_EQ(m_pMenu->GetRect()[3], 128.0f);
}

TEST_F(OvRosMenuTest, LabelsAreMeasuredFromTheTrimTableWithoutControlBytes)
{
    // Twelve bytes whose reductions sum to 60: five i's (12 each) and seven frame
    // glyphs (none).
    const char* pcLabel = "iiiii\x81\x81\x81\x81\x81\x81\x81";
    EXPECT_EQ(OvRosMenuWindowNode::MeasureLabel(pcLabel), 12 * 16 - 60);
    EXPECT_EQ(OvRosMenuWindowNode::MeasureLabel("a b"), 2 * 16 - 2 * OvROSGlyphTrimTable['a' - 32] + 8);
    EXPECT_EQ(OvRosMenuWindowNode::MeasureLabel("a\tb"), OvRosMenuWindowNode::MeasureLabel("ab"));
    EXPECT_EQ(OvRosMenuWindowNode::MeasureLabel(""), 0);

    Add(pcLabel);
    m_pMenu->DrawContents();
    EXPECT_EQ(m_pMenu->GetRect()[2], 164.0f);
    EXPECT_EQ(m_pMenu->GetRect()[3], 48.0f);
    // A tab is measured without it: "ab\t" is no wider than "ab".
    Add("ab\t");
    m_pMenu->DrawContents();
    EXPECT_EQ(m_pMenu->GetRect()[2], 164.0f);
    EXPECT_EQ(m_pMenu->GetRect()[3], 64.0f);
}

TEST_F(OvRosMenuTest, TheLineUnderThePointerGetsTheBarAndStateEntriesPrintLightBlue)
{
    Add("Plain");
    Add("Checked", 0, 1);   // command word 2: the state bit
    m_pMenu->SetRect(100.0f, 0.0f, 150.0f, 200.0f);
    m_pMenu->DrawContents();   // sizes the window: 32 + width by 64
    const float fW = m_pMenu->GetRect()[2];
    const float fH = m_pMenu->GetRect()[3];
    ASSERT_EQ(fH, 64.0f);
    EXPECT_TRUE(m_pShapes->m_Bars.empty());
    const std::vector<OvRecordedText> plain = TextsOf("Plain");
    const std::vector<OvRecordedText> checked = TextsOf("Checked");
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(plain[0].m_uiColour, 0xFFFFFFFFu);
    EXPECT_EQ(checked[0].m_uiColour, 0xFF80C8FFu);
    EXPECT_EQ(plain[0].m_fX, kCell);
    EXPECT_EQ(plain[0].m_fY, kCell);
    EXPECT_EQ(checked[0].m_fY, 2.0f * kCell);
    EXPECT_EQ(checked[0].m_iMax, -1);

    // Local y = (1000 / 64) x screen y; line 1 spans local 32 to 48.
    const auto pointAtLocal = [&](float fLocalY) {
        m_pMouse->m_fX = 100.0f + fW * 0.5f;
        m_pMouse->m_fY = fLocalY * fH / 1000.0f;
    };
    pointAtLocal(40.0f);
    Forget();
    m_pMenu->DrawContents();
    ASSERT_EQ(m_pShapes->m_Bars.size(), 1u);
    const OvRecordedShape& rBar = m_pShapes->m_Bars[0];
    EXPECT_EQ(rBar.m_afAt[0], 0.0f);
    EXPECT_EQ(rBar.m_afAt[1], 2.0f * kCell);
    EXPECT_EQ(rBar.m_afAt[2], 8.0f * kCell);   // (7 + 1) whole cells
    EXPECT_EQ(rBar.m_afAt[3], kCell);
    EXPECT_EQ(rBar.m_uiColour0, 0xFFD0FFD0u);
    EXPECT_EQ(rBar.m_uiColour1, 0xFFD0B0D0u);

    // Exactly on the boundary between the two lines: neither. The screen point
    // that converts to local y 32 exactly, found among the floats near it.
    pointAtLocal(32.0f);
    float afLocal[2] = {0.0f, 0.0f};
    for (int i = 0; i < 64; ++i)
    {
        const float afScreen[2] = {m_pMouse->m_fX, m_pMouse->m_fY};
        m_pMenu->ScreenToWindow(afScreen, afLocal);
        if (afLocal[1] == 32.0f)
            break;
        m_pMouse->m_fY = std::nextafter(m_pMouse->m_fY, afLocal[1] < 32.0f ? 1000.0f : 0.0f);
    }
    ASSERT_EQ(afLocal[1], 32.0f);
    Forget();
    m_pMenu->DrawContents();
    EXPECT_TRUE(m_pShapes->m_Bars.empty());
}

TEST_F(OvRosMenuTest, ADisabledMenuWindowDrawsNothing)
{
    Add("Entry");
    m_pMenu->m_uiBaseFlags &= ~Bnf_Enabled;
    m_pMenu->DrawContents();
    EXPECT_TRUE(m_pRecorder->m_Strips.empty());
    EXPECT_TRUE(m_pTexts->m_Texts.empty());
    EXPECT_EQ(m_pMenu->GetRect()[2], 150.0f);
}

TEST_F(OvRosMenuTest, DestroyingTheWindowFreesItsEntries)
{
    const int32_t iBefore = OvMenuEntry::GetLiveCount();
    auto* pMenu = new OvRosMenuWindowNode;
    OvMenuEntry* pParent = AddMenuEntry(pMenu->m_Menu.GetRoot(), "Parent", 0, 0, 0, 0, 0);
    AddMenuEntry(pParent, "Child", 0, 0, 0, 0, 0);
    EXPECT_EQ(pMenu->m_Menu.GetEntryCount(), 3);
    EXPECT_EQ(pParent->m_iId, 1);
    delete pMenu;
    EXPECT_EQ(OvMenuEntry::GetLiveCount(), iBefore);
}

// --- Output window ----------------------------------------------------------------------------

TEST_F(OvRosWindowsTest, TheOutputWindowDrawsBackgroundAndFrameOnlyAndFreesItsLines)
{
    auto* pOutput = new OvRosSgOutputWindowNode;
    pOutput->AddRef();
    pOutput->SetName("OvROS: Output");
    for (uint32_t i = 0; i < OV_ROS_OUTPUT_LINES; ++i)
        pOutput->m_aLines[i] = "a line that lives on the heap for the leak check";
    pOutput->m_uiBaseFlags |= OV_ROS_FOCUSED;
    pOutput->Update();
    pOutput->DrawContents();
    // The title is the only text; no bars, lines or textured quads.
    ASSERT_EQ(m_pTexts->m_Texts.size(), 1u);
    EXPECT_EQ(m_pTexts->m_Texts[0].m_Text, "OvROS: Output");
    EXPECT_TRUE(m_pShapes->m_Bars.empty());
    EXPECT_TRUE(m_pShapes->m_Lines.empty());
    EXPECT_TRUE(m_pShapes->m_Quads.empty());
    // The background block fills the window below the title row.
    const std::vector<Quad> quads = Quads();
    ASSERT_FALSE(quads.empty());
    EXPECT_EQ(quads[0].y0, kCell);
    EXPECT_EQ(quads[0].x1, 1000.0f);
    EXPECT_EQ(pOutput->m_auiHeader[0], 0u);
    EXPECT_EQ(pOutput->m_auiTrailer[3], 0u);
    OvNodeBase::Release(pOutput);
}
