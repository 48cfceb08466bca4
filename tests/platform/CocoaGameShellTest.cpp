// The shell: start order, the installation check, the frame loop, the exit
// sequence and the alerts. Each test runs the shell in a child process (it ends
// the process) and reads its exit status and error output.
#include <SDL.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "CocoaGameTestSupport.h"
#include "core/OvManagerBase.h"
#include "platform/CocoaGame.h"
#include "platform/CocoaGameApplication.h"
#include "platform/CocoaGameUpdater.h"
#include "platform/MacAppDelegate.h"
#include "platform/StarwakeAppDelegate.h"
#include "runtime/OvApp.h"
#include "runtime/OvPlatformGlue.h"

using namespace cocoagame_test;
namespace fs = std::filesystem;

namespace
{
char g_acProgram[] = "starwake";
char g_acWindowed[] = "-windowed";
char* g_apcArguments[] = {g_acProgram, g_acWindowed, nullptr};

void Say(const char* pcFormat, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    std::vfprintf(stderr, pcFormat, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// A manager that stands for the adventure-game manager at exit.
class AdventureStandIn : public OvManagerBase
{
public:
    void Close() override { Say("adventure closed, layer running=%d", CocoaGame_IsInitialised()); }
};

// An application whose start opens the layer, a window and a context (what the
// window manager does), and whose frames report what the shell set up. On frame
// 2 the window's close button is pressed.
class ShellApp : public OvApp
{
public:
    int Start() override
    {
        char acFolder[1024] = {};
        Say("start cwd=%s windowed=%d", getcwd(acFolder, sizeof(acFolder)) ? acFolder : "?", int(m_bWindowed));
        if (m_bFailStart)
        {
            // What a manager that cannot open leads to: the layer is shut down again.
            InitPlatform();
            ShutdownPlatform();
            return 0;
        }
        if (InitPlatform() != 1)
            return 0;
        CocoaGameVideoConfig video;
        video.disposition = COCOAGAME_VIDEO_WINDOW;
        video.mode = CocoaGameVideoMode{320, 240, 32};
        CocoaGameGLConfig gl;
        gl.colourBits = 24;
        if (!CocoaGame_InitVideo(&video) || !CocoaGame_InitGL(&gl))
            return 0;
        m_iRunState = OV_RUN_STATE_RUNNING;
        return 1;
    }
    int RunFrame() override
    {
        if (m_iRunState != OV_RUN_STATE_RUNNING)
        {
            Say("stopped, run state %d, window open=%d", int(m_iRunState), CocoaGame_GetSDLWindow() != nullptr);
            return 0;
        }
        ++m_iFrames;
        Say("frame %d quitOnEscape=%d", m_iFrames, CocoaGame_GetQuitOnEscape());
        if (m_iFrames == 2)
        {
            SDL_Event close{};
            close.window.type = SDL_WINDOWEVENT;
            close.window.event = SDL_WINDOWEVENT_CLOSE;
            close.window.windowID = SDL_GetWindowID(CocoaGame_GetSDLWindow());
            SDL_PushEvent(&close);
        }
        PumpPlatformEvents(this);
        CocoaGame_EndRender();
        return 1;
    }
    OvManagerBase* FindManager(const char* pcClassName) override
    {
        if (m_pAdventure && std::string(pcClassName) == "OvAdventureGameManager")
            return m_pAdventure;
        return OvApp::FindManager(pcClassName);
    }

    bool m_bFailStart = false;
    OvManagerBase* m_pAdventure = nullptr;
    int m_iFrames = 0;
};

// Reports the update check and posts its end a little later from a thread of its
// own, as an update framework does.
class LateUpdater : public CocoaGameUpdater
{
public:
    void CheckForUpdatesInBackground() override
    {
        Say("update check started");
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            Say("update check finished");
            CocoaGameApplication::Shared().PostNotification(COCOAGAME_UPDATE_DRIVER_FINISHED);
        }).detach();
    }
};

// A data folder with a stamp of the given time (none when negative).
class DataFolder
{
public:
    explicit DataFolder(long long iStampTime)
    {
        char acTemplate[] = "/tmp/starwake-data-XXXXXX";
        m_Root = mkdtemp(acTemplate);
        const fs::path stamp = m_Root / STARWAKE_INSTALLATION_STAMP;
        fs::create_directories(stamp.parent_path());
        if (iStampTime < 0)
            return;
        std::ofstream(stamp) << "stamp";
        timeval times[2] = {{time_t(iStampTime), 0}, {time_t(iStampTime), 0}};
        utimes(stamp.c_str(), times);
    }
    ~DataFolder() { fs::remove_all(m_Root); }
    std::string Path() const { return m_Root.string(); }

private:
    fs::path m_Root;
};

// Runs the program's main in this (child) process with the data folder.
[[noreturn]] void RunShell(ShellApp& rApp, const DataFolder& rData)
{
    setenv(STARWAKE_DATA_FOLDER_VARIABLE, rData.Path().c_str(), 1);
    PlatformMain(2, g_apcArguments);
    std::_Exit(99);
}

TEST(CocoaGameShellTest, AStampNotLaterThanTheReleaseIsRefused)
{
    const struct
    {
        long long iTime;
        const char* pcName;
    } aRefused[] = {{-1, "missing"}, {0, "1970"}, {STARWAKE_INSTALLATION_TIME, "exactly the release"}};
    for (const auto& stamp : aRefused)
    {
        DataFolder data(stamp.iTime);
        auto run = [&] {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            ShellApp app;
            RunShell(app, data);
        };
        // One line names the folder looked in and the variable that overrides it.
        EXPECT_EXIT(run(), ::testing::ExitedWithCode(1),
            "^No current data installation in " + data.Path() +
                "/ [^\n]*Set STARWAKE_DATA_FOLDER to the folder that holds Data/[^\n]*\n"
                "An installation error has occurred.\nPlease re-install the game using the current versions of the "
                "installers from the ORV website.\n$")
            << stamp.pcName;
    }
}

TEST(CocoaGameShellTest, AStampASecondLaterIsAccepted)
{
    DataFolder data(STARWAKE_INSTALLATION_TIME + 1);
    // The start is reached (and fails here: no display for the dummy driver's GL).
    auto run = [&] {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ShellApp app;
        RunShell(app, data);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "start cwd=");
}

TEST(CocoaGameShellTest, AFailedStartShowsAnAlertAndLeavesTheLayerAlone)
{
    DataFolder data(STARWAKE_INSTALLATION_TIME + 60);
    auto run = [&] {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ShellApp app;
        app.m_bFailStart = true;
        RunShell(app, data);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(1),
        "start cwd=.*\nThe game could not start.\nStart-up failed: the display, the OpenGL context or a part of the "
        "engine could not be opened.\n$");
}

TEST(CocoaGameShellTest, TheEngineStartsAfterTheUpdateCheckAndRunsUntilTheWindowCloses)
{
    if (!HasXDisplay())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    DataFolder data(STARWAKE_INSTALLATION_TIME + 3600);
    const std::string folder = fs::canonical(data.Path()).string();
    auto run = [&] {
        LateUpdater updater;
        CocoaGameUpdater::SetShared(&updater);
        AdventureStandIn adventure;
        ShellApp app;
        app.m_pAdventure = &adventure;
        RunShell(app, data);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0),
        "^update check started\n"
        "update check finished\n"
        "start cwd=" + folder + " windowed=1\n"
        // (whatever the GL driver may print while the context is made)
        ".*frame 1 quitOnEscape=0\n"
        "frame 2 quitOnEscape=0\n"
        "stopped, run state 1, window open=1\n"
        "adventure closed, layer running=0\n$");
}

TEST(CocoaGameShellTest, WithoutDataBesideTheProgramTheDirectoryStays)
{
    // The data folder holds no "Data": the working directory keeps its own stamp.
    DataFolder cwd(STARWAKE_INSTALLATION_TIME + 5);
    DataFolder empty(-1);
    fs::remove_all(fs::path(empty.Path()) / "Data");
    const std::string folder = fs::canonical(cwd.Path()).string();
    auto run = [&] {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (chdir(cwd.Path().c_str()) != 0)
            std::_Exit(98);
        ShellApp app;
        app.m_bFailStart = true;
        RunShell(app, empty);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "start cwd=" + folder + " ");
}

TEST(CocoaGameShellTest, TheInformationAlertComesAfterTheLayerIsDown)
{
    auto run = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        CocoaGame_SetLogging(nullptr);
        CocoaGame_Init();
        CocoaGameVideoConfig video;
        video.disposition = COCOAGAME_VIDEO_WINDOW;
        video.mode = CocoaGameVideoMode{320, 240, 32};
        CocoaGame_InitVideo(&video);
        CocoaGame_SetAlertFunction([](const char* pcTitle, const char* pcText) {
            Say("alert \"%s\" \"%s\" layer running=%d", pcTitle, pcText, CocoaGame_IsInitialised());
        });
        ShowInformationAlertAndExit("Build ID: NONE");
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "^alert \"Information\" \"Build ID: NONE\" layer running=0\n$");
}

TEST(CocoaGameAlert, WithoutAUsableDisplayTheAlertGoesToTheErrorStream)
{
    for (const char* pcDriver : {"dummy", "offscreen"})
    {
        ScopedEnv driver("SDL_VIDEODRIVER", pcDriver);
        testing::internal::CaptureStderr();
        CocoaGame_ShowAlert("Title", "Some text.");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Title\nSome text.\n") << pcDriver;
    }
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    testing::internal::CaptureStderr();
    CocoaGame_ShowAlert("Title", nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Title\n\n");
}
}  // namespace
