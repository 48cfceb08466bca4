// Screens stacked over a running mini-game as a player meets them in the demo
// act: the pause screen, opened with Escape through the keyboard, is drawn over
// the game's panel and takes the input; Return, which opens the collections
// screen in the room, opens nothing while a game is in front.
#include "OvDemoGamesRunTest.h"

#include "game/OvAdventureGameCollectables.h"
#include "game/OvAdventureGameInventory.h"
#include "game/screens/OvAdventureGame_CollectablesManager.h"
#include "game/screens/OvAdventureGame_PauseManager.h"
#include "tools/pack/OvUiMiniGameCards.h"
#include "tools/pack/OvUiPausePackage.h"
#include "ui/UiWindowCapture.h"

namespace
{
constexpr uint32_t kEscape = 27;
constexpr uint32_t kReturn = 13;

// The pause screen's entries in the 1280 x 720 layout, where its panel stands
// behind them: from the first entry's marker to the end of the widest label.
// The pause screen's Collections entry, in the layout.
constexpr float kCollectionsEntry[2] = {271.8f, 215.9f};

constexpr float kEntriesLeft = 177.0f, kEntriesTop = 166.0f, kEntriesRight = 351.0f, kEntriesBottom = 308.0f;

// The panel's colour over whatever it covers (its alpha is 240 of 255): within
// 24 a channel of the colour alone, whatever is under it.
bool IsPausePanel(const Rgb& c)
{
    const int r = int((OV_PAUSE_BACKGROUND_COLOUR >> 16) & 0xFFu);
    const int g = int((OV_PAUSE_BACKGROUND_COLOUR >> 8) & 0xFFu);
    const int b = int(OV_PAUSE_BACKGROUND_COLOUR & 0xFFu);
    return std::abs(c.r - r) <= 10 && std::abs(c.g - g) <= 10 && std::abs(c.b - b) <= 10;
}
}  // namespace

class OvDemoScreenStackTest : public OvDemoGamesRunTest
{
protected:
    // The pause and collections managers listed, opened and reset as the act's
    // start resets them, their packages loaded.
    void OpenPauseAndCollections()
    {
        m_pPause = OvAdventureGame_PauseManager::Get();
        m_pCollections = dynamic_cast<OvAdventureGame_CollectablesManager*>(OvGetAdventureGameCollectables());
        ASSERT_NE(m_pPause, nullptr);
        ASSERT_NE(m_pCollections, nullptr);
        for (OvManagerBase* pManager : {static_cast<OvManagerBase*>(m_pPause), static_cast<OvManagerBase*>(m_pCollections)})
        {
            if (std::find(m_Listed.begin(), m_Listed.end(), pManager) == m_Listed.end())
                ListLast(pManager);
            ASSERT_EQ(pManager->CreateRuntimeData(), 1);
            ASSERT_EQ(pManager->Open(), 1);
            pManager->Reset(nullptr);
        }
        ASSERT_TRUE(FramesUntil([&] { return m_pPause->m_Menu.m_bLoaded && m_pCollections->m_Screen.m_bLoaded; }))
            << "the pause or collections package never loaded";
    }
    // A mini-game frame (the screens' managers are on the update list it runs).
    void ScreensFrame() { MiniGameFrame(); }
    bool FramesUntil(const std::function<bool()>& done, int iLimit = 600)
    {
        for (int i = 0; i < iLimit && !done(); ++i)
            ScreensFrame();
        return done();
    }
    // A key pressed for two frames and let go, as a player taps it.
    void Tap(uint32_t uiKey)
    {
        Key(true, uiKey);
        ScreensFrame();
        ScreensFrame();
        Key(false, uiKey);
        ScreensFrame();
    }
    // The next frame as drawn.
    ::Frame Capture()
    {
        const OvCapturedFrame captured = CaptureFrameOf([this] { ScreensFrame(); });
        ::Frame frame;
        frame.m_Pixels = captured.m_Pixels;
        return frame;
    }
    // The share of the window's pixels behind the pause entries that show the
    // pause panel's colour.
    static float PanelShareBehindTheEntries(const ::Frame& frame)
    {
        const auto pixel = [](float f, float fSize) { return int32_t(f / fSize * float(kPictureSize)); };
        int iPanel = 0, iAll = 0;
        for (int32_t iY = pixel(kEntriesTop, 720.0f); iY <= pixel(kEntriesBottom, 720.0f); ++iY)
            for (int32_t iX = pixel(kEntriesLeft, 1280.0f); iX <= pixel(kEntriesRight, 1280.0f); ++iX)
            {
                ++iAll;
                iPanel += IsPausePanel(frame.AtFromTop(iX, iY)) ? 1 : 0;
            }
        return float(iPanel) / float(iAll);
    }
    // The act with the pause and collections screens open, the player stepped
    // up to the circuit terminal and its board playing: the circuit, or null
    // (with a failure).
    Starwake_MiniCircuit* PlayTheCircuitWithThePauseScreenOpen()
    {
        OvAdventureGame_MiniGameManager* pGames = LoadActWithGames();
        if (!pGames)
            return nullptr;
        OpenPauseAndCollections();
        if (HasFatalFailure() || !StepUpToTerminal("Demo_Terminal_Circuit"))
            return nullptr;
        auto* pCircuit = dynamic_cast<Starwake_MiniCircuit*>(pGames->GetCurrentGame());
        EXPECT_NE(pCircuit, nullptr);
        return pCircuit && PlayWhenLoaded(*pCircuit) ? pCircuit : nullptr;
    }
    bool AnyScreenOverTheGame()
    {
        const OvAdventureGameInventory* pInventory = OvGetAdventureGameInventory();
        return OvIsPauseShown() || m_pCollections->IsCollectionsShown() ||
               (pInventory && pInventory->IsInventoryShown());
    }

    OvAdventureGame_PauseManager* m_pPause = nullptr;
    OvAdventureGame_CollectablesManager* m_pCollections = nullptr;
};

// The circuit board open and playing: Return opens no screen over it and
// leaves it playing; Escape brings the pause screen up drawn over the board's
// panel (the pixels behind its entries are its panel's, where the board's
// panel was before), and Escape again takes it down and gives the board back.
// Once the board is won and the room runs again, the same Return opens the
// collections screen.
TEST_F(OvDemoScreenStackTest, ThePauseScreenIsDrawnOverARunningGameAndReturnOpensNothingOverIt)
{
    Starwake_MiniCircuit* pCircuit = PlayTheCircuitWithThePauseScreenOpen();
    ASSERT_NE(pCircuit, nullptr);
    OvAdventureGame_MiniGameManager* pGames = m_pMiniGames;

    const ::Frame game = Capture();
    ASSERT_FALSE(game.Empty());
    DumpFrame(game, "stack-game");
    EXPECT_LT(PanelShareBehindTheEntries(game), 0.25f) << "the game's panel looks like the pause screen's";

    Tap(kReturn);
    for (int i = 0; i < 30; ++i)
        ScreensFrame();
    EXPECT_FALSE(AnyScreenOverTheGame()) << "Return opened a screen over the game";
    EXPECT_TRUE(pGames->IsRunning());
    EXPECT_EQ(pCircuit->m_iState, OvMiniGameState_Playing);

    Tap(kEscape);
    ASSERT_TRUE(OvIsPauseShown()) << "Escape did not open the pause screen over the game";
    ASSERT_TRUE(FramesUntil([&] { return m_pPause->m_Menu.m_bBusy == 0; })) << "the pause screen never settled";
    const ::Frame paused = Capture();
    DumpFrame(paused, "stack-paused");
    EXPECT_GT(PanelShareBehindTheEntries(paused), 0.75f) << "the game's panel is drawn over the pause screen";
    EXPECT_TRUE(pGames->IsRunning());
    EXPECT_FALSE(m_pCollections->IsCollectionsShown());

    Tap(kEscape);
    ASSERT_TRUE(FramesUntil([&] { return !OvIsPauseShown(); })) << "Escape did not close the pause screen";
    for (int i = 0; i < 10; ++i)
        ScreensFrame();
    const ::Frame back = Capture();
    EXPECT_LT(PanelShareBehindTheEntries(back), 0.25f) << "the pause screen's panel stayed";
    EXPECT_EQ(pCircuit->m_iState, OvMiniGameState_Playing);

    JoinCircuitPairsWithThePointer(*pCircuit);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(BackInTheRoom()) << "the board never ended";
    for (int i = 0; i < 30; ++i)
        ScreensFrame();
    Tap(kReturn);
    EXPECT_TRUE(FramesUntil([&] { return m_pCollections->IsCollectionsShown(); }, 60))
        << "Return in the room does not open the collections screen";
    // Escape, its back button, gives the room back.
    const OvAdventureGame_Collectables& rScreen = m_pCollections->m_Screen;
    ASSERT_TRUE(FramesUntil([&] { return rScreen.m_bActive && !rScreen.m_bBetweenStates; }))
        << "the collections screen never settled";
    Tap(kEscape);
    EXPECT_TRUE(FramesUntil([&] { return !m_pCollections->IsCollectionsShown(); }))
        << "Escape does not close the collections screen opened in the room";
}

// In the room, Escape opens the pause screen and a click on its Collections
// entry brings the collections screen up from it; Escape there takes the
// collections screen down and brings the pause screen back, and Escape again
// gives the room back.
TEST_F(OvDemoScreenStackTest, EscapeOnTheCollectionsScreenOpenedFromThePauseScreenReturnsToThePauseScreen)
{
    ASSERT_NE(LoadActWithGames(), nullptr);
    OpenPauseAndCollections();
    if (HasFatalFailure())
        return;
    const auto settled = [&] { return m_pPause->m_Menu.m_bBusy == 0 && !m_pCollections->m_Screen.m_bBetweenStates; };
    Tap(kEscape);
    ASSERT_TRUE(OvIsPauseShown()) << "Escape did not open the pause screen";
    ASSERT_TRUE(FramesUntil(settled)) << "the pause screen never settled";
    ClickLayout(kCollectionsEntry[0], kCollectionsEntry[1]);
    ASSERT_TRUE(FramesUntil([&] { return m_pCollections->m_Screen.m_bActive && settled(); }))
        << "the Collections entry did not open the collections screen";
    EXPECT_EQ(m_pCollections->GetSource(), OV_COLLECTIONS_FROM_PAUSE);
    EXPECT_FALSE(OvIsPauseShown());

    Tap(kEscape);
    ASSERT_TRUE(FramesUntil([&] { return !m_pCollections->IsCollectionsShown(); }))
        << "Escape did not close the collections screen";
    ASSERT_TRUE(FramesUntil(settled));
    EXPECT_TRUE(OvIsPauseShown()) << "the pause screen did not come back";

    Tap(kEscape);
    ASSERT_TRUE(FramesUntil([&] { return !OvIsPauseShown(); })) << "Escape did not close the pause screen";
    for (int i = 0; i < 10; ++i)
        ScreensFrame();
    EXPECT_FALSE(AnyScreenOverTheGame());
}

// The pause screen over the circuit board repeats the game's instructions, one
// line each, where the objectives stand in the room: each line's words are
// drawn on the panel, and nothing of them beyond its right edge, where the
// board shows as it did before the pause.
class OvDemoPauseLinesTest : public OvDemoScreenStackTest
{
protected:
    // A window large enough to read words in.
    std::unique_ptr<OvApp> MakeApp() override { return std::make_unique<UiSizedPictureApp<Starwake_OvApp>>(640, 360); }
};

TEST_F(OvDemoPauseLinesTest, ThePauseScreensCopyOfAGamesInstructionsStaysInsideItsPanel)
{
    ASSERT_NE(PlayTheCircuitWithThePauseScreenOpen(), nullptr);
    const auto captureWindow = [this] { return CaptureFrameOf([this] { ScreensFrame(); }); };
    const OvCapturedFrame game = captureWindow();
    ASSERT_GT(game.m_uiWidth, 0u);
    Tap(kEscape);
    ASSERT_TRUE(OvIsPauseShown());
    ASSERT_TRUE(FramesUntil([&] { return m_pPause->m_Menu.m_bBusy == 0; })) << "the pause screen never settled";
    for (int i = 0; i < 30; ++i)
        ScreensFrame();
    const OvCapturedFrame paused = captureWindow();
    ASSERT_EQ(paused.m_uiWidth, game.m_uiWidth);
    UiDumpFrame(paused, "pause-over-circuit");

    const auto column = [&](float fLayoutX) { return int(fLayoutX / 1280.0f * float(paused.m_uiWidth)); };
    const auto row = [&](float fLayoutY) { return int(fLayoutY / 720.0f * float(paused.m_uiHeight)); };
    const auto light = [](const UiPixel& p) { return p.r > 170 && p.g > 170 && p.b > 170; };
    const OvMiniGameCardTexts* pCircuit = nullptr;
    for (const OvMiniGameCardTexts& card : OvMiniGameCards())
        if (std::string(card.m_pcName) == "CIRCUIT")
            pCircuit = &card;
    ASSERT_NE(pCircuit, nullptr);
    // The game's line n shows on the panel's line n + 1, 36 layout pixels apart from 420.
    for (size_t i = 0; i < pCircuit->m_Lines.size(); ++i)
    {
        SCOPED_TRACE(pCircuit->m_Lines[i]);
        const float fTop = 420.0f + 36.0f * float(i + 1);
        int iInside = 0, iBeyond = 0;
        for (int y = row(fTop); y < row(fTop + 24.0f); ++y)
        {
            for (int x = column(200.0f); x < column(OV_PAUSE_BACKGROUND_WIDTH) - 1; ++x)
                iInside += light(UiPixelAt(paused, x, y)) ? 1 : 0;
            for (int x = column(OV_PAUSE_BACKGROUND_WIDTH) + 2; x < column(OV_PAUSE_BACKGROUND_WIDTH + 300.0f); ++x)
                iBeyond += light(UiPixelAt(paused, x, y)) && !light(UiPixelAt(game, x, y)) ? 1 : 0;
        }
        EXPECT_GT(iInside, 20) << "the line is not drawn on the panel";
        EXPECT_EQ(iBeyond, 0) << "the line runs past the panel's right edge";
    }
}
