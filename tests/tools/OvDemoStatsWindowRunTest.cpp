// The overlay's statistics window in the demo's act at the window's real size,
// with the act's letterbox in: the intro script brings the bars in through the
// game's overlay manager, as the program runs it, and the window opened in
// debug mode then stands in the band between the bars, each label on its own
// row under the title bar and each value on a row of its own. Moved over the
// game's own overlay (the bars, the HUD's prompt), the window draws over it.
#include "OvDemoEpisodeRunTest.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "game/hud/OvAdventureGame_HudManager.h"
#include "tools/overlay/OvROSManager.h"
#include "tools/overlay/OvRosMouseWindowNode.h"
#include "tools/overlay/OvRosSgStatsWindowNode.h"
#include "tools/pack/OvUiHudPackage.h"
#include "ui/UiWindowCapture.h"

namespace
{
constexpr int kWidth = 1280, kHeight = 720;
constexpr int kCell = 16;   // an overlay glyph cell in window pixels

bool IsBlack(const UiPixel& p)
{
    return p.r + p.g + p.b <= 12;
}
// The overlay's white text (its glyphs' cores); the meters' grey squares and
// the window's background stay darker.
bool IsText(const UiPixel& p)
{
    return p.r >= 200 && p.g >= 200 && p.b >= 200;
}

// The rows from the top (or the bottom) that are black all across.
int BlackRows(const OvCapturedFrame& frame, bool bFromTop)
{
    int iRows = 0;
    for (; iRows < kHeight / 2; ++iRows)
    {
        const int y = bFromTop ? iRows : kHeight - 1 - iRows;
        for (int x = 0; x < kWidth; x += 4)
            if (!IsBlack(UiPixelAt(frame, x, y)))
                return iRows;
    }
    return iRows;
}

class OvDemoStatsWindowRunTest : public OvDemoEpisodeRunTest
{
protected:
    std::unique_ptr<OvApp> MakeApp() override
    {
        return std::make_unique<UiSizedPictureApp<Starwake_OvApp>>(kWidth, kHeight);
    }
    // The overlay manager's first update asks for its pop-up package and waits
    // for it, as the program's does, while a loader thread serves the queue.
    void LoadOverlayPackage()
    {
        UpdateWhileLoading(*m_pGameOverlay);
        ASSERT_TRUE(m_pGameOverlay->m_Overlays.m_bLoaded) << "the pop-up package did not load";
    }
    // A manager's update that waits for its package while a loader thread
    // serves the file manager's queue.
    void UpdateWhileLoading(OvManagerBase& rManager)
    {
        auto* pFiles = dynamic_cast<OvFileManager*>(OvFileManager::s_pInstance);
        ASSERT_NE(pFiles, nullptr);
        std::atomic<bool> bStop{false};
        std::thread loader([pFiles, &bStop] {
            while (!bStop.load())
                if (!pFiles->ServeOneJob())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        rManager.Update();
        bStop = true;
        loader.join();
    }
    // A frame as the program runs it: the loader's queue served, then the
    // frame, whose update list runs the overlay manager's update.
    void OverlayFrame() { MiniGameFrame(); }
    OvCapturedFrame Capture(const char* pcName)
    {
        OvCapturedFrame frame = CaptureFrameOf([this] { OverlayFrame(); });
        UiDumpFrame(frame, pcName);
        return frame;
    }
    // The act with its bars in, as the intro script brings them: the picture
    // and the bars' heights in rows from the top and the bottom.
    void BringTheBarsIn(OvCapturedFrame& rBars, int& riTopBar, int& riBottomBar)
    {
        // The scripts run, and the game's overlay manager takes their fade and
        // letterbox calls over its pop-up package, as the program opens them.
        OpenScripts();
        if (HasFatalFailure())
            return;
        OpenUiPackages();
        // The UI draws through the prim manager, which the game opens with the others.
        OpenDrawing();
        if (HasFatalFailure())
            return;
        LoadDemoAct();
        if (HasFatalFailure())
            return;
        // The act's intro asks for the bars a second in, through the overlay
        // manager once it is open.
        m_pGameOverlay = OvAdventureGame_OverlayManager::Get();
        ASSERT_NE(m_pGameOverlay, nullptr);
        ListLast(m_pGameOverlay);
        ASSERT_EQ(m_pGameOverlay->CreateRuntimeData(), 1);
        ASSERT_EQ(m_pGameOverlay->Open(), 1);
        LoadOverlayPackage();
        if (HasFatalFailure())
            return;

        // The intro fades back from black after a second, then brings the bars in.
        for (int i = 0; i < 600 && !(m_pGameOverlay->m_Overlays.m_bLetterBoxShown && !m_pGameOverlay->m_Overlays.m_bFadeShown);
             ++i)
            OverlayFrame();
        ASSERT_TRUE(m_pGameOverlay->m_Overlays.m_bLetterBoxShown) << "the intro never brought the bars in";
        // The bars come in over the fade's last frames: frames until both stand.
        for (int i = 0; i < 120 && (riTopBar < 80 || riBottomBar < 80); ++i)
        {
            rBars = Capture("StatsInAct_bars");
            riTopBar = BlackRows(rBars, true);
            riBottomBar = BlackRows(rBars, false);
        }
        ASSERT_EQ(rBars.m_uiWidth, uint32_t(kWidth));
        ASSERT_EQ(rBars.m_uiHeight, uint32_t(kHeight));
        // The bars: black rows across the top and the bottom, the room between.
        EXPECT_NEAR(riTopBar, 90, 4) << "no top bar";
        EXPECT_NEAR(riBottomBar, 90, 4) << "no bottom bar";
        ASSERT_LT(riTopBar, kHeight / 2) << "the picture is black";
    }
    // Debug mode as the player switches it on, without the edit window's own
    // figures.
    OvROSManager* OpenDebugMode()
    {
        OvROSManager* pOverlay = ListOverlay();
        if (!pOverlay || pOverlay->Open() != 1 || pOverlay->CreateRuntimeData() != 1)
            return nullptr;
        pOverlay->SetDebugMode(1);
        if (auto* pEdit = dynamic_cast<OvRosMouseWindowNode*>(pOverlay->m_pEditWindow))
            pEdit->m_bShowStats = 0;
        return pOverlay;
    }
    void TearDown() override
    {
        if (m_pHud)
        {
            m_pHud->m_Hud.Unload();
            m_pHud->Close();
        }
        if (m_pGameOverlay)
        {
            m_pGameOverlay->m_Overlays.Unload();
            m_pGameOverlay->Close();
        }
        OvDemoEpisodeRunTest::TearDown();
    }
    OvAdventureGame_OverlayManager* m_pGameOverlay = nullptr;
    OvAdventureGame_HudManager* m_pHud = nullptr;
};
}  // namespace

TEST_F(OvDemoStatsWindowRunTest, TheStatisticsWindowStandsBetweenTheActsBarsWithLabelsAndValuesOnTheirOwnRows)
{
    OvCapturedFrame bars;
    int iTopBar = 0, iBottomBar = 0;
    BringTheBarsIn(bars, iTopBar, iBottomBar);
    if (HasFatalFailure())
        return;

    // Then the statistics window as key 1 shows it.
    OvROSManager* pOverlay = OpenDebugMode();
    ASSERT_NE(pOverlay, nullptr);
    OvRosSgWindowNode* pStats = pOverlay->m_pStatsWindow;
    ASSERT_NE(pStats, nullptr);
    OverlayFrame();
    const OvCapturedFrame before = Capture("StatsInAct_debug");
    pStats->m_uiBaseFlags |= Bnf_ActiveRender | OV_ROS_FOCUSED;
    OverlayFrame();
    const OvCapturedFrame shown = Capture("StatsInAct_window");
    pStats->m_uiBaseFlags &= ~(Bnf_ActiveRender | OV_ROS_FOCUSED);
    EXPECT_TRUE(m_pGameOverlay->m_Overlays.m_bLetterBoxShown) << "the bars went before the window was read";

    // The window: the rows and columns where many pixels changed.
    std::vector<int> aiRows(kHeight, 0), aiColumns(kWidth, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const UiPixel a = UiPixelAt(before, x, y), b = UiPixelAt(shown, x, y);
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24)
            {
                ++aiRows[size_t(y)];
                ++aiColumns[size_t(x)];
            }
        }
    auto First = [](const std::vector<int>& rCounts) {
        for (size_t i = 0; i < rCounts.size(); ++i)
            if (rCounts[i] >= 60)
                return int(i);
        return -1;
    };
    auto Last = [](const std::vector<int>& rCounts) {
        for (size_t i = rCounts.size(); i-- > 0;)
            if (rCounts[i] >= 60)
                return int(i);
        return -1;
    };
    const int iLeft = First(aiColumns), iRight = Last(aiColumns);
    const int iTop = First(aiRows), iBottom = Last(aiRows);
    ASSERT_GE(iLeft, 0) << "no statistics window";
    ASSERT_GE(iTop, 0) << "no statistics window";
    EXPECT_GE(iTop, iTopBar) << "under the top bar";
    EXPECT_LT(iBottom, kHeight - iBottomBar) << "under the bottom bar";
    EXPECT_GT(iLeft, 0);
    EXPECT_LT(iRight, kWidth - 1);

    // Text pixels of glyph row n of the window, between two columns: bright
    // pixels in short runs (glyph strokes), not the long edges of the bars.
    auto TextIn = [&](int iRow, int iFrom, int iTo) {
        int iCount = 0;
        for (int y = iTop + kCell * iRow; y < iTop + kCell * (iRow + 1) && y < kHeight; ++y)
        {
            int iRun = 0;
            for (int x = iLeft + iFrom; x <= iLeft + iTo && x <= iRight + 1; ++x)
            {
                if (x < iLeft + iTo && x <= iRight && IsText(UiPixelAt(shown, x, y)))
                {
                    ++iRun;
                    continue;
                }
                iCount += iRun <= kCell / 2 ? iRun : 0;
                iRun = 0;
            }
        }
        return iCount;
    };
    const int iLabelEnd = kCell * 10;            // the labels from one cell in, left of the meters
    const int iValueStart = kCell * 21;          // the values from 21.3 cells
    const int iValueEnd = iRight - iLeft + 1 - kCell;   // inside the frame's right edge
    EXPECT_GT(TextIn(0, 0, iValueEnd), 0) << "no title";
    const char* apcLabels[] = {"Resolution:", "Total:", "Fps:", "PolyCount:", "Memory:"};
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(apcLabels[i]);
        // Labels on glyph rows 1, 3, 5, 7 and 9, their values on the row below.
        const int iLabelRow = 1 + 2 * i;
        EXPECT_GT(TextIn(iLabelRow, kCell, iLabelEnd), 4) << "the label is not in its row";
        EXPECT_EQ(TextIn(iLabelRow, iValueStart, iValueEnd), 0) << "a value in the label's row";
        if (i < 4)
        {
            EXPECT_GT(TextIn(iLabelRow + 1, iValueStart, iValueEnd), 20) << "no value under the label";
        }
    }
    CloseOverlay(pOverlay);
}

TEST_F(OvDemoStatsWindowRunTest, TheStatisticsWindowDrawsOverTheGamesOverlayWhereTheyMeet)
{
    // The bars are drawn by the game's overlay, in the window that also holds
    // the HUD; a debug window moved up over the top bar must cover it.
    OvCapturedFrame bars;
    int iTopBar = 0, iBottomBar = 0;
    BringTheBarsIn(bars, iTopBar, iBottomBar);
    if (HasFatalFailure())
        return;
    OvROSManager* pOverlay = OpenDebugMode();
    ASSERT_NE(pOverlay, nullptr);
    OvRosSgWindowNode* pStats = pOverlay->m_pStatsWindow;
    ASSERT_NE(pStats, nullptr);
    const float* pfRect = pStats->GetRect();
    const float afRect[4] = {pfRect[0], pfRect[1], pfRect[2], pfRect[3]};
    pStats->SetRect(afRect[0], 0.0f, afRect[2], afRect[3]);
    pStats->m_uiBaseFlags |= Bnf_ActiveRender | OV_ROS_FOCUSED;
    OverlayFrame();
    const OvCapturedFrame shown = Capture("StatsOverBar_window");
    pStats->m_uiBaseFlags &= ~(Bnf_ActiveRender | OV_ROS_FOCUSED);
    pStats->SetRect(afRect[0], afRect[1], afRect[2], afRect[3]);
    ASSERT_TRUE(m_pGameOverlay->m_Overlays.m_bLetterBoxShown) << "the bars went before the window was read";

    // Inside the window's columns, the top bar's rows show the window's
    // colour; outside them the bar stays black.
    int iCovered = 0, iBlack = 0;
    for (int x = 0; x < kWidth; x += 4)
    {
        const UiPixel p = UiPixelAt(shown, x, iTopBar / 2);
        if (IsBlack(p))
            ++iBlack;
        else
            ++iCovered;
    }
    EXPECT_GT(iCovered, 40) << "the bar is drawn over the window";
    EXPECT_GT(iBlack, 0) << "no bar beside the window";
    CloseOverlay(pOverlay);
}

TEST_F(OvDemoStatsWindowRunTest, TheStatisticsWindowDrawsOverTheHudsInteractPrompt)
{
    OvCapturedFrame bars;
    int iTopBar = 0, iBottomBar = 0;
    BringTheBarsIn(bars, iTopBar, iBottomBar);
    if (HasFatalFailure())
        return;
    // The HUD as the game opens it, its package read at its first update; the
    // examine prompt then as the player's focus on the box asks for it.
    m_pHud = OvAdventureGame_HudManager::Get();
    ASSERT_NE(m_pHud, nullptr);
    ListLast(m_pHud);
    ASSERT_EQ(m_pHud->CreateRuntimeData(), 1);
    ASSERT_EQ(m_pHud->Open(), 1);
    UpdateWhileLoading(*m_pHud);
    ASSERT_TRUE(m_pHud->m_Hud.m_bLoaded) << "the HUD package did not load";
    // The intro keeps the HUD hidden until its bars go.
    for (int i = 0; i < 900 && !(m_pHud->m_Hud.m_bSceneShown && m_pHud->m_HideRequesters.GetCount() == 0); ++i)
        OverlayFrame();
    ASSERT_TRUE(m_pHud->m_Hud.m_bSceneShown && m_pHud->m_HideRequesters.GetCount() == 0) << "the HUD never came in";
    m_pHud->SetInteractType(1);
    m_pHud->ShowInteractIcon(true);

    // The prompt's icon: the HUD's blue at the layout's place, whose units are
    // the window's pixels at this size.
    const float* r = OV_HUD_PROMPT_RECT;
    auto IsPromptBlue = [](const UiPixel& p) {
        return std::abs(p.r - int((OV_HUD_BLUE_COLOUR >> 16) & 0xFF)) <= 12 &&
               std::abs(p.g - int((OV_HUD_BLUE_COLOUR >> 8) & 0xFF)) <= 12 &&
               std::abs(p.b - int(OV_HUD_BLUE_COLOUR & 0xFF)) <= 12;
    };
    auto BlueIn = [&](const OvCapturedFrame& frame) {
        int iBlue = 0;
        if (frame.m_uiWidth != uint32_t(kWidth) || frame.m_uiHeight != uint32_t(kHeight))
            return iBlue;
        for (int y = int(r[1]); y < int(r[1] + r[3]); y += 2)
            for (int x = int(r[0]); x < int(r[0] + r[2]); x += 2)
                iBlue += IsPromptBlue(UiPixelAt(frame, x, y)) ? 1 : 0;
        return iBlue;
    };
    OvCapturedFrame prompt;
    for (int i = 0; i < 60 && BlueIn(prompt) < 1000; ++i)
        prompt = Capture("StatsOverPrompt_prompt");
    ASSERT_GE(BlueIn(prompt), 1000) << "no examine prompt";

    // The statistics window moved over the whole prompt (screen units are
    // thousandths of the window), focused and not.
    OvROSManager* pOverlay = OpenDebugMode();
    ASSERT_NE(pOverlay, nullptr);
    OvRosSgWindowNode* pStats = pOverlay->m_pStatsWindow;
    ASSERT_NE(pStats, nullptr);
    const float* pfRect = pStats->GetRect();
    const float afRect[4] = {pfRect[0], pfRect[1], pfRect[2], pfRect[3]};
    // No smaller than the window keeps itself, with the prompt below its rows,
    // where only its background stands.
    pStats->SetRect(r[0] / kWidth * 1000.0f - 40.0f, r[1] / kHeight * 1000.0f - 360.0f, 600.0f, 560.0f);
    const struct
    {
        uint32_t m_uiFocus;
        int m_iMaxBlue;   // of the icon's middle, where the window's plain background stands
        const char* m_pcName;
    } aCases[] = {
        {OV_ROS_FOCUSED, 100, "StatsOverPrompt_focused"},   // opaque: the window's dark grey
        {0, 180, "StatsOverPrompt_unfocused"},              // half see-through: the prompt dimmed under it
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.m_pcName);
        pStats->m_uiBaseFlags |= Bnf_ActiveRender | c.m_uiFocus;
        OverlayFrame();
        const OvCapturedFrame shown = Capture(c.m_pcName);
        pStats->m_uiBaseFlags &= ~(Bnf_ActiveRender | OV_ROS_FOCUSED);
        EXPECT_TRUE(m_pHud->m_Hud.m_bInteractShown) << "the prompt went before the window was read";
        // No pixel of the prompt keeps its own blue: the window covers it all.
        EXPECT_EQ(BlueIn(shown), 0) << "the prompt is drawn over the window";
        const UiPixel p = UiPixelAt(shown, int(r[0] + r[2] / 2), int(r[1] + r[3] / 2));
        EXPECT_LT(p.b, c.m_iMaxBlue) << "not the window's colour";
    }
    pStats->SetRect(afRect[0], afRect[1], afRect[2], afRect[3]);
    CloseOverlay(pOverlay);
}
