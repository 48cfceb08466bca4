// Video dispositions, display modes and full screen, on SDL's dummy driver with
// a fake display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CocoaGameTestSupport.h"
#include "platform/CocoaGame.h"
#include "platform/CocoaGameDisplayBackend.h"
#include "platform/CocoaGameState.h"

using namespace cocoagame_test;

// Kept outside the unnamed namespace below, because gtest and std::vector look the operator up
// through the type of the values compared. Depth counts as much as size: 1024 x 768 at 16 and at
// 32 bits are two different modes.
bool operator==(const CocoaGameVideoMode& a, const CocoaGameVideoMode& b)
{
    return a.width == b.width && a.height == b.height && a.bitsPerPixel == b.bitsPerPixel;
}

// gtest calls this when a comparison fails, so a mode shows up as 1024x768x32 instead of a dump of
// its bytes.
void PrintTo(const CocoaGameVideoMode& m, std::ostream* pOut)
{
    *pOut << m.width << "x" << m.height << "x" << m.bitsPerPixel;
}

namespace
{
// The layer on the dummy driver with a fake display; logging on, so the debug
// lines can be read.
class CocoaGameVideoTest : public ::testing::Test
{
protected:
    // The fake goes in before anything is started, since CocoaGame_Init builds the mode list from
    // it. Starting the layer is left to each test, so that a test can first change m_Modes or
    // m_Desktop.
    void SetUp() override { CocoaGame_SetDisplayBackend(&m_Display); }
    void TearDown() override
    {
        // Some tests shut the layer down themselves or never get it started, hence the check. The
        // shutdown comes before the backend is taken away, because giving back a switched mode
        // goes through the display.
        if (CocoaGame_IsInitialised())
            CocoaGame_Shutdown();
        // m_Display is a member and dies with the fixture, so the layer must not be left pointing
        // at it.
        CocoaGame_SetDisplayBackend(nullptr);
        CocoaGame_SetLogging(nullptr);
    }
    // Must come after a test's changes to m_Display. A failed ASSERT leaves just this helper; the
    // test that called it runs on.
    void Init()
    {
        // With no flag set, a test can compare the whole of stderr with one error line, as the
        // mode switch test does. Tests that read debug lines pass a flag of their own afterwards,
        // or call CocoaGame_Init directly.
        CocoaGame_SetLogging(nullptr);
        ASSERT_EQ(CocoaGame_Init(), 1);
    }
    // A request with capture and resizing asked for. allowInexactMode and windowLevel are not
    // assigned here: the exact match test relies on the first being 0 in a new config, and tests
    // that need another value set it on the result.
    CocoaGameVideoConfig Config(uint32_t uiDisposition, CocoaGameVideoMode mode)
    {
        CocoaGameVideoConfig config;
        config.disposition = uiDisposition;
        config.mode = mode;
        config.title = "Starwake";
        config.captureDisplays = 1;
        config.resizable = 1;
        return config;
    }
    // Copies the layer's array into a vector, so that one comparison covers length, order and
    // content. A count of 0 gives an empty vector.
    std::vector<CocoaGameVideoMode> ModeList() const
    {
        return std::vector<CocoaGameVideoMode>(g_CocoaGame.pModes, g_CocoaGame.pModes + g_CocoaGame.modeCount);
    }

    // Built with the fixture, so the driver's name is in the environment before any test can start
    // SDL's video.
    ScopedEnv m_Driver{"SDL_VIDEODRIVER", "dummy"};
    FakeDisplay m_Display;
};

TEST_F(CocoaGameVideoTest, TheModeListIsSortedWithoutDuplicates)
{
    // Five modes with one repeated, out of order. 1024 x 768 and 1024 x 600 tie on depth and
    // width, so height must decide, and 1280 x 1024 is the widest yet must come last for its 16
    // bits.
    m_Display.m_Modes = {{800, 600, 32}, {1024, 768, 32}, {1280, 1024, 16}, {1024, 768, 32}, {1024, 600, 32}};
    // Static because the layer is handed its address, and TearDown shuts the layer down after this
    // function's locals are gone.
    static int s_iOn = 1;
    CocoaGame_SetLogging(&s_iOn);
    testing::internal::CaptureStderr();
    // Called directly, since the fixture's Init() would set the logging flag back to null and the
    // lines checked below would be missing.
    ASSERT_EQ(CocoaGame_Init(), 1);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("CocoaGame_BuildModeList: 4 video modes, 1 duplicates removed.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("CocoaGame_Init: initialisation complete.\n"), std::string::npos) << log;
    // More bits first, then wider, then taller.
    EXPECT_EQ(ModeList(), (std::vector<CocoaGameVideoMode>{
                              {1024, 768, 32}, {1024, 600, 32}, {800, 600, 32}, {1280, 1024, 16}}));
    CocoaGameVideoMode desktop;
    CocoaGame_GetDesktopMode(&desktop);
    EXPECT_EQ(desktop, m_Display.m_Desktop);
}

TEST_F(CocoaGameVideoTest, AnEmptyModeListIsKeptEmpty)
{
    m_Display.m_Modes.clear();
    Init();
    EXPECT_TRUE(ModeList().empty());
    CocoaGameVideoConfig config = Config(COCOAGAME_VIDEO_FULL_SCREEN_SET_MODE, {1024, 768, 32});
    // Even with inexact matches allowed the call has to fail, because there is no mode at all to
    // settle for.
    config.allowInexactMode = 1;
    EXPECT_EQ(CocoaGame_InitVideo(&config), 0);
}

TEST_F(CocoaGameVideoTest, AWindowTakesTheRequestedSizeAndTheDesktopsDepth)
{
    // Differs from the request below in width, height and depth, so the result shows where each
    // number came from: 1280 x 720 from the request, 32 bits from the desktop.
    m_Display.m_Desktop = {1920, 1080, 32};
    Init();
    const CocoaGameVideoConfig config = Config(COCOAGAME_VIDEO_WINDOW, {1280, 720, 16});
    ASSERT_EQ(CocoaGame_InitVideo(&config), 1);
    const CocoaGameVideoConfig* pCurrent = CocoaGame_GetVideoConfig();
    EXPECT_EQ(pCurrent->disposition, COCOAGAME_VIDEO_WINDOW);
    EXPECT_EQ(pCurrent->mode, (CocoaGameVideoMode{1280, 720, 32}));
    EXPECT_STREQ(pCurrent->title, "Starwake");
    // A window: nothing captured, drawn into the view, the cursor hidden only there.
    const CocoaGameVideoTraits* pTraits = CocoaGame_GetVideoTraits();
    // Config() asks for capture, but the window disposition overrules it.
    EXPECT_EQ(pTraits->capturesDisplays, 0);
    EXPECT_EQ(pTraits->rendersToView, 1);
    EXPECT_EQ(pTraits->hidesCursor, 0);
    SDL_Window* pWindow = CocoaGame_GetSDLWindow();
    ASSERT_NE(pWindow, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(pWindow), "Starwake");
    const uint32_t uiFlags = SDL_GetWindowFlags(pWindow);
    EXPECT_TRUE(uiFlags & SDL_WINDOW_RESIZABLE);
    EXPECT_TRUE(uiFlags & SDL_WINDOW_SHOWN);
    EXPECT_FALSE(uiFlags & SDL_WINDOW_BORDERLESS);
}

TEST_F(CocoaGameVideoTest, AFixedSizeWindowIsNotResizable)
{
    Init();
    CocoaGameVideoConfig config = Config(COCOAGAME_VIDEO_WINDOW, {640, 480, 32});
    config.resizable = 0;
    // A missing title is accepted, and the stored config keeps it null instead of putting a
    // default in its place.
    config.title = nullptr;
    ASSERT_EQ(CocoaGame_InitVideo(&config), 1);
    EXPECT_FALSE(SDL_GetWindowFlags(CocoaGame_GetSDLWindow()) & SDL_WINDOW_RESIZABLE);
    EXPECT_EQ(CocoaGame_GetVideoConfig()->title, nullptr);
}

TEST_F(CocoaGameVideoTest, FullScreenCoversTheDisplayInItsMode)
{
    Init();
    const CocoaGameVideoConfig config = Config(COCOAGAME_VIDEO_FULL_SCREEN, {800, 600, 32});
    ASSERT_EQ(CocoaGame_InitVideo(&config), 1);
    EXPECT_EQ(CocoaGame_GetVideoConfig()->disposition, COCOAGAME_VIDEO_FULL_SCREEN);
    // The requested 800 x 600 plays no part.
    EXPECT_EQ(CocoaGame_GetVideoConfig()->mode, m_Display.m_Desktop);
    EXPECT_EQ(CocoaGame_GetVideoConfig()->captureDisplays, 1);
    EXPECT_EQ(CocoaGame_GetVideoTraits()->capturesDisplays, 1);
    EXPECT_EQ(CocoaGame_GetVideoTraits()->hidesCursor, 1);
    // SDL_WINDOW_FULLSCREEN_DESKTOP has more than one bit and shares one with
    // SDL_WINDOW_FULLSCREEN. A plain non-zero test would also accept a real mode switch, so the
    // masked value is compared with the whole constant.
    EXPECT_TRUE((SDL_GetWindowFlags(CocoaGame_GetSDLWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                SDL_WINDOW_FULLSCREEN_DESKTOP);
}

TEST_F(CocoaGameVideoTest, AModeSwitchNeedsAnExactMatchUnlessInexactIsAllowed)
{
    // The one mode on offer has the requested size but 16 bits instead of 32, so depth alone makes
    // the match inexact.
    m_Display.m_Modes = {{1024, 768, 16}};
    Init();
    CocoaGameVideoConfig config = Config(COCOAGAME_VIDEO_FULL_SCREEN_SET_MODE, {1024, 768, 32});
    testing::internal::CaptureStderr();
    EXPECT_EQ(CocoaGame_InitVideo(&config), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "CocoaGame_InitVideoFullScreenSetMode: unable to find match for mode.\n");
    // The failure must come before anything is touched: no disposition recorded, no window made,
    // the display never switched.
    EXPECT_EQ(CocoaGame_GetVideoConfig()->disposition, COCOAGAME_VIDEO_NONE);
    EXPECT_EQ(CocoaGame_GetSDLWindow(), nullptr);
    EXPECT_EQ(m_Display.m_iSwitches, 0);

    // The same request again with one field changed. That it now works also shows that the failed
    // call left the layer usable.
    config.allowInexactMode = 1;
    ASSERT_EQ(CocoaGame_InitVideo(&config), 1);
    EXPECT_EQ(CocoaGame_GetVideoConfig()->disposition, COCOAGAME_VIDEO_FULL_SCREEN_SET_MODE);
    EXPECT_EQ(CocoaGame_GetVideoConfig()->mode, (CocoaGameVideoMode{1024, 768, 16}));
    EXPECT_EQ(m_Display.m_bSwitched, 1);
    // Shutting the video down gives the display its mode back.
    CocoaGame_ShutdownVideo();
    EXPECT_EQ(m_Display.m_bSwitched, 0);
}

TEST_F(CocoaGameVideoTest, TheBestModeIsExactElseTheSmallestThatHoldsTheRequest)
{
    // 1280 x 1024 is listed at both depths and 1024 x 768 at 16 bits alone, so the cases below can
    // tell a choice by depth from a choice by size.
    m_Display.m_Modes = {{1600, 1200, 32}, {1280, 1024, 16}, {1280, 1024, 32}, {1024, 768, 16}, {640, 480, 32}};
    Init();
    const struct
    {
        // For 1024 x 768 x 32, the 32-bit modes are 1600 x 1200, 1280 x 1024 and 640 x 480. The
        // last is too small and the first larger than needed, which leaves 1280 x 1024. For 1000 x
        // 700 x 16, both 16-bit modes hold the request and the smaller one wins.
        CocoaGameVideoMode request;
        CocoaGameVideoMode best;
        int bExact;
    } aCases[] = {
        {{1280, 1024, 16}, {1280, 1024, 16}, 1},
        {{1024, 768, 32}, {1280, 1024, 32}, 0},    // the requested depth before a smaller mode
        {{1000, 700, 16}, {1024, 768, 16}, 0},
        {{2000, 2000, 32}, {1600, 1200, 32}, 0},   // nothing holds it: the largest
    };
    for (const auto& c : aCases)
    {
        CocoaGameVideoMode best;
        // Starts at a value no case expects, so a call that forgets to write the flag fails.
        int bExact = -1;
        ASSERT_EQ(CocoaGame_FindBestMode(c.request, &best, &bExact), 1);
        EXPECT_EQ(best, c.best);
        EXPECT_EQ(bExact, c.bExact);
    }
}

TEST_F(CocoaGameVideoTest, AFullScreenWindowIsBorderlessOverTheDisplay)
{
    Init();
    const struct
    {
        uint32_t uiLevel;
        bool bOnTop;
    } aLevels[] = {{COCOAGAME_WINDOW_LEVEL_NORMAL, false},
                   {COCOAGAME_WINDOW_LEVEL_FLOATING, true},
                   {COCOAGAME_WINDOW_LEVEL_SCREEN_SAVER, true}};
    // No shutdown is needed between rounds, since CocoaGame_InitVideo first takes down the
    // disposition that is up.
    for (const auto& level : aLevels)
    {
        CocoaGameVideoConfig config = Config(COCOAGAME_VIDEO_FULL_SCREEN_WINDOW, {800, 600, 32});
        config.windowLevel = level.uiLevel;
        ASSERT_EQ(CocoaGame_InitVideo(&config), 1);
        EXPECT_EQ(CocoaGame_GetVideoConfig()->disposition, COCOAGAME_VIDEO_FULL_SCREEN_WINDOW);
        // As with plain full screen, the requested 800 x 600 gives way to the size of the display.
        EXPECT_EQ(CocoaGame_GetVideoConfig()->mode, (CocoaGameVideoMode{1024, 768, 32}));
        const uint32_t uiFlags = SDL_GetWindowFlags(CocoaGame_GetSDLWindow());
        EXPECT_TRUE(uiFlags & SDL_WINDOW_BORDERLESS);
        // The conversion to bool matters: the masked flag is a high bit, not 1, and would never
        // equal true as a number.
        EXPECT_EQ(bool(uiFlags & SDL_WINDOW_ALWAYS_ON_TOP), level.bOnTop) << level.uiLevel;
    }
}

TEST_F(CocoaGameVideoTest, InitVideoShutsTheDispositionUpDownFirst)
{
    Init();
    const CocoaGameVideoConfig config = Config(COCOAGAME_VIDEO_WINDOW, {640, 480, 32});
    ASSERT_EQ(CocoaGame_InitVideo(&config), 1);
    // Remembered before the second call, as the id is the one way left to ask SDL about the old
    // window afterwards.
    const uint32_t uiFirst = GameWindowId();
    static int s_iOn = 1;
    CocoaGame_SetLogging(&s_iOn);
    testing::internal::CaptureStderr();
    ASSERT_EQ(CocoaGame_InitVideo(&config), 1);
    const std::string log = testing::internal::GetCapturedStderr();
    const size_t uiDestroy = log.find("CocoaGame_ShutdownVideo: destroying window...\n");
    const size_t uiCreate = log.find("CocoaGame_CreateWindowAndView: creating window...\n");
    ASSERT_NE(uiDestroy, std::string::npos) << log;
    ASSERT_NE(uiCreate, std::string::npos) << log;
    // The end state looks the same whichever step came first, so the order is read from the
    // positions of the two lines in the log.
    EXPECT_LT(uiDestroy, uiCreate);
    EXPECT_EQ(SDL_GetWindowFromID(uiFirst), nullptr);
    EXPECT_NE(GameWindowId(), 0u);
}

TEST_F(CocoaGameVideoTest, ShutdownGivesEverythingBack)
{
    Init();
    // Full screen is used here because it captures the display, which gives the shutdown displays
    // to release as well as a window to destroy.
    const CocoaGameVideoConfig config = Config(COCOAGAME_VIDEO_FULL_SCREEN, {800, 600, 32});
    ASSERT_EQ(CocoaGame_InitVideo(&config), 1);
    // Hidden beforehand, so that the check after the shutdown shows the state being reset and not
    // merely left alone.
    CocoaGame_SetCursorVisible(0);
    EXPECT_EQ(CocoaGame_IsCursorHidden(), 1);
    static int s_iOn = 1;
    CocoaGame_SetLogging(&s_iOn);
    testing::internal::CaptureStderr();
    CocoaGame_Shutdown();
    const std::string log = testing::internal::GetCapturedStderr();
    // One search string for all three lines, so they must follow each other directly and in this
    // order: displays, menu bar, window.
    EXPECT_NE(log.find("CocoaGame_ShutdownVideo: releasing displays...\n"
                       "CocoaGame_ShutdownVideo: restoring menu bar...\n"
                       "CocoaGame_ShutdownVideo: destroying window...\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("CocoaGame_Shutdown: shutdown complete.\n"), std::string::npos) << log;
    EXPECT_EQ(CocoaGame_IsInitialised(), 0);
    EXPECT_EQ(CocoaGame_IsCursorHidden(), 0);
    EXPECT_EQ(CocoaGame_GetSDLWindow(), nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    CocoaGame_SetCursorVisible(1);
}

TEST_F(CocoaGameVideoTest, WithoutADisplayTheLayerSaysSoInOneLineAndDoesNotStart)
{
    struct Case
    {
        const char* pcDriver;
        const char* pcDisplay;
        const char* pcLine;   // the start of the one line
    };
    // The first case names a driver SDL does not have, so DISPLAY does not help. The other two
    // leave the driver unset and differ in DISPLAY, which is missing or names a display that
    // cannot be opened.
    const Case cases[] = {
        {"no-such-driver", ":0", "CocoaGame_Init: unable to initialise video: "},
        {nullptr, nullptr, "CocoaGame_Init: no display (DISPLAY is not set): "},
        // SDL would fall back to its screenless driver and the game run on blind.
        {nullptr, ":987", "CocoaGame_Init: no display (DISPLAY \":987\" cannot be opened): "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcLine);
        // Overrides the fixture's dummy driver, with which the start would succeed. The three
        // settings end with each round, so the Init() after the loop finds the dummy driver again.
        ScopedEnv driver("SDL_VIDEODRIVER", c.pcDriver);
        ScopedEnv display("DISPLAY", c.pcDisplay);
        // Without this, SDL could start on the Wayland session of the machine running the tests,
        // and the failure would not happen.
        ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
        testing::internal::CaptureStderr();
        EXPECT_EQ(CocoaGame_Init(), 0);
        const std::string log = testing::internal::GetCapturedStderr();
        // Other libraries may have their say before it; the layer's line is the last.
        const size_t uiLine = log.rfind("CocoaGame_Init: ");
        ASSERT_NE(uiLine, std::string::npos) << log;
        const std::string line = log.substr(uiLine);
        // A search from the back that may start no later than position 0 can match just at the
        // front, which makes this a test for a prefix. What follows it varies with the driver.
        EXPECT_EQ(line.rfind(c.pcLine, 0), 0u) << line;
        EXPECT_NE(line.find("DISPLAY"), std::string::npos) << line;
        EXPECT_NE(line.find("xvfb-run"), std::string::npos) << line;
        // The first line break must be the last character, so the message is exactly one line.
        // With no line break at all, find returns npos and the check fails too.
        EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
        EXPECT_EQ(CocoaGame_HasNoDisplay(), 1);
        EXPECT_EQ(CocoaGame_IsInitialised(), 0);
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    }
    // A start that finds its display clears the mark.
    Init();
    EXPECT_EQ(CocoaGame_HasNoDisplay(), 0);
}

TEST_F(CocoaGameVideoTest, AnInvalidDispositionIsAProgrammerError)
{
    // EXPECT_DEATH runs this in a child process. The layer is therefore started inside it, and the
    // parent's fixture has nothing to shut down.
    auto run = [] {
        CocoaGame_Init();
        // Left as constructed: the test relies on a new config having a disposition that is not
        // above COCOAGAME_VIDEO_NONE.
        CocoaGameVideoConfig config;
        CocoaGame_InitVideo(&config);
    };
    // The text is a regular expression matched against the child's stderr, hence the escaped
    // parentheses.
    EXPECT_DEATH(run(),
        "failed assertion `\\(int\\) config->disposition > COCOAGAME_VIDEO_NONE");
}
}  // namespace
