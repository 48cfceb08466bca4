// The beacon end to end: a script sets the target through the game's setters
// and opens it through the mini-game manager's global; SDL mouse events drag
// the knobs and the slider onto the target; five seconds of lock win, the
// success callback runs once, and every playing frame drew the traces.
#include <cmath>

#include "OvMiniBeaconTestFixture.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvWindowManagerBase.h"
#include "script/LuaBoundObject.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvSgLuaScriptNode.h"
#include "script/lang/lua.h"

namespace
{
constexpr float kPi = 3.14159265f;

const char kScript[] =
    "global script_node\n"
    "global function Won() PropRecord('won') end\n"
    "global function Lost() PropRecord('lost') end\n"
    "global function OpenBeacon()\n"
    "  local m = g_OvAdventureGame_MiniGameManager\n"
    "  local b = m:GetBeaconMiniGame()\n"
    "  b:SetTargetFrequency(0.55) b:SetTargetAmplitude(0.25) b:SetTargetPhaseShift(0.05)\n"
    "  b:SetDangerAmplitude(0.9)\n"
    "  m:SetCallback(script_node, 'Won') m:SetFailCallback(script_node, 'Lost')\n"
    "  m:StartMiniGame(b)\n"
    "end\n";
}  // namespace

class MiniBeaconEndToEndTest : public MiniBeaconHackTest
{
protected:
    void TearDown() override
    {
        for (const char* pcGlobal : {"g_OvAdventureGame_MiniGameManager"})
        {
            lua_pushnil(m_pLua->GetState());
            lua_setglobal(m_pLua->GetState(), pcGlobal);
        }
        m_pLua->CollectGarbage();
        MiniBeaconHackTest::TearDown();
    }
    // A frame, then the manager's render hook as the main window draws, counting
    // the playing frames and those whose traces reached the prim manager.
    void Frame(uint32_t uiCount = 1) override
    {
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            MiniBeaconHackTest::Frame();
            if (!m_pGames || Beacon().m_iState != OvMiniGameState_Playing || !Beacon().m_bTracesVisible)
                continue;
            // The main window is the one being drawn.
            OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
            OvSgWindowNodeBase* pWas = pWindows->GetCurrentWindowNode();
            pWindows->SetCurrentWindow(pWindows->GetDefaultWindow());
            const size_t uiBefore = m_pPrims->m_Strips.size();
            m_pGames->Render();
            pWindows->SetCurrentWindow(pWas);
            ++m_iPlayingFrames;
            m_iDrawnFrames += m_pPrims->m_Strips.size() - uiBefore >= 14;
        }
    }
    // A drag by SDL events: press at the first point, move through the others, release.
    void Drag(const std::vector<std::pair<float, float>>& points)
    {
        SdlMoveToLayout(points.front().first, points.front().second);
        Frame();
        SdlPressLeft(true);
        Frame();
        for (size_t i = 1; i < points.size(); ++i)
        {
            SdlMoveToLayout(points[i].first, points[i].second);
            Frame();
        }
        SdlPressLeft(false);
        Frame();
    }
    // Points round a knob from one angle to another (the game's degrees, 10 a step).
    static std::vector<std::pair<float, float>> Arc(float fX, float fY, float fFrom, float fTo)
    {
        std::vector<std::pair<float, float>> points;
        const float fStep = fTo < fFrom ? -10.0f : 10.0f;
        for (float f = fFrom; fStep < 0.0f ? f >= fTo : f <= fTo; f += fStep)
            points.push_back({fX - std::sin(f * kPi / 180.0f) * 30.0f, fY - std::cos(f * kPi / 180.0f) * 30.0f});
        return points;
    }

    // The script opens the beacon through the manager's global (its intro card up).
    void OpenByScript()
    {
        UseSdlPointer(1280, 720);
        if (!OvWindowManagerBase::Get()->GetDefaultWindow())
            MakeDefaultCamera(OvMatrix44::Identity);
        g_bPointerMode = 1;
        lua_State* pState = m_pLua->GetState();
        LuaPushNode(pState, m_pGames.get());
        lua_setglobal(pState, "g_OvAdventureGame_MiniGameManager");
        OvSgLuaScriptNode* pScript = MakeScript("beacon_terminal", kScript);
        ASSERT_TRUE(pScript->CallScriptFunction("OpenBeacon", 1)) << ::testing::PrintToString(Lines());
    }

    int m_iPlayingFrames = 0;
    int m_iDrawnFrames = 0;
};

TEST_F(MiniBeaconEndToEndTest, AScriptOpensTheBeaconSdlDragsTuneItAndFiveLockedSecondsCallTheSuccessOnce)
{
    OpenByScript();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(m_pGames->GetCurrentGame(), &Beacon());
    EXPECT_EQ(Beacon().GetTargetFrequency(), 0.55f);
    EXPECT_EQ(Beacon().GetDangerAmplitude(), 0.9f);
    CloseCard();
    ASSERT_TRUE(FramesUntil([&] { return Beacon().m_bTracesVisible != 0; }));
    EXPECT_TRUE(Find("MINIGAME_OSC\\OSC")->m_bVisible) << "the package's scene is up";

    // Left knob a quarter turn clockwise (0.25), right knob 170 degrees (0.47),
    // the slider 18 pixels right (0.118, within 0.08 of the shift).
    Drag(Arc(350.0f, 480.0f, 180.0f, 90.0f));
    EXPECT_NEAR(Beacon().m_fPlayerAmplitude, 0.25f, 0.01f);
    Drag(Arc(706.0f, 480.0f, 180.0f, 10.0f));
    EXPECT_NEAR(Beacon().m_fPlayerFrequency, 0.47f, 0.01f);
    const float fSliderX = Beacon().m_ppControls[OV_BEACON_SLIDER]->m_fPosX;
    Drag({{fSliderX, 480.0f}, {fSliderX + 9.0f, 480.0f}, {fSliderX + 18.0f, 480.0f}});
    EXPECT_NEAR(Beacon().m_fPhaseSpeed, 18.0f / (1280.0f * 0.11887f), 0.01f);
    EXPECT_EQ(Beacon().m_iResult, OvMiniGameResult_Running);

    ASSERT_TRUE(FramesUntil([&] { return Beacon().m_fLockTime > 0.0f; }, 600)) << "the phases meet";
    int iLockedFrames = 0;
    ASSERT_TRUE(FramesUntil(
        [&] {
            iLockedFrames += Beacon().m_fLockTime > 0.0f;
            return !g_PropRecords.empty();
        },
        600));
    EXPECT_EQ(g_PropRecords, (std::vector<std::string>{"won"}));
    EXPECT_EQ(Beacon().m_iResult, OvMiniGameResult_Success);
    EXPECT_NEAR(float(iLockedFrames) * m_fStep, 5.0f, 0.1f) << "five seconds of clock in lock";
    EXPECT_GT(std::fabs(Beacon().m_fPlayerFrequency - 0.55f), 0.001f) << "won by the lock's time";
    Frame(60);
    EXPECT_EQ(g_PropRecords, (std::vector<std::string>{"won"})) << "once";
    CloseCard();
    ASSERT_TRUE(FramesUntil([&] { return !m_pGames->IsRunning(); }));
    EXPECT_GT(m_iPlayingFrames, 300);
    EXPECT_EQ(m_iDrawnFrames, m_iPlayingFrames) << "the traces every playing frame";
}

// The slider held down through the win, the pointer then brought onto the
// success card's OK and let go there: the card stays up for a click of its own.
TEST_F(MiniBeaconEndToEndTest, TheSuccessCardStaysUpUnderTheButtonHeldThroughTheWinUntilANewClick)
{
    OpenByScript();
    if (HasFatalFailure())
        return;
    CloseCard();
    ASSERT_TRUE(FramesUntil([&] { return Beacon().m_bTracesVisible != 0; }));
    // The knobs onto the target as above; the slider's drag is not let go.
    Drag(Arc(350.0f, 480.0f, 180.0f, 90.0f));
    Drag(Arc(706.0f, 480.0f, 180.0f, 10.0f));
    const float fSliderX = Beacon().m_ppControls[OV_BEACON_SLIDER]->m_fPosX;
    SdlMoveToLayout(fSliderX, 480.0f);
    Frame();
    SdlPressLeft(true);
    Frame();
    for (float fDX : {9.0f, 18.0f})
    {
        SdlMoveToLayout(fSliderX + fDX, 480.0f);
        Frame();
    }
    ASSERT_TRUE(FramesUntil([&] { return !g_PropRecords.empty(); }, 900)) << "won with the slider held";
    ASSERT_TRUE(FramesUntil([&] { return Overlay().IsPopupOpen(); }, 120)) << "the success card";
    SdlMoveToLayout(913.0f, 475.0f);   // OK
    Frame(180);
    EXPECT_EQ(Overlay().GetPressedResult(), OV_OVERLAY_NONE) << "the button held since the game";
    SdlPressLeft(false);
    Frame(180);
    EXPECT_TRUE(Overlay().IsPopupOpen()) << "its release";
    SdlPressLeft(true);
    Frame();
    SdlPressLeft(false);
    EXPECT_EQ(Overlay().GetPressedResult(), 0) << "a click of its own";
    ASSERT_TRUE(FramesUntil([&] { return !Overlay().IsPopupOpen(); }));
}
