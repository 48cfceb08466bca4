// The OpenGL context on the X server of the test run (Mesa): attributes, the
// multisample retry, attachment and resizing, presenting, and the strings query.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CocoaGameTestSupport.h"
#include "platform/CocoaGame.h"
#include "platform/CocoaGameContextBackend.h"

using namespace cocoagame_test;

namespace
{
// SDL's back end that records each attempt's attributes, can refuse visuals with
// more samples than it allows (or every visual), and answers the samples it
// accepted. Accepted multisample requests reach SDL without multisampling, so
// the test does not depend on the visuals of the X server.
class RecordingContextBackend : public CocoaGameContextBackend
{
public:
    // Logs the attempt before deciding, so refused requests are in m_Attempts too. A null answer
    // stands for a driver without such a visual and makes CocoaGame_InitGL come back with a
    // smaller request. With m_iMaxSamples at 2, a request for 4 samples is refused and one for 2
    // goes on to SDL.
    SDL_Window* CreateWindow(const CocoaGameWindowSpec& spec, const CocoaGameGLAttribute* pAttributes,
                             int32_t iCount) override
    {
        m_Attempts.emplace_back(pAttributes, pAttributes + iCount);
        const int32_t iSamples = Value(m_Attempts.back(), SDL_GL_MULTISAMPLESAMPLES, 0);
        if (m_bRefuseAll || iSamples > m_iMaxSamples)
            return nullptr;
        // Kept because the real window is made without multisampling, so SDL could not report this
        // count later; GetAttribute answers from here.
        m_iAccepted = iSamples;
        std::vector<CocoaGameGLAttribute> plain;
        for (const CocoaGameGLAttribute& a : m_Attempts.back())
        {
            if (a.attribute != SDL_GL_MULTISAMPLEBUFFERS && a.attribute != SDL_GL_MULTISAMPLESAMPLES)
                plain.push_back(a);
        }
        ++m_iWindows;
        return CocoaGame_GetSdlContextBackend()->CreateWindow(spec, plain.data(), int32_t(plain.size()));
    }
    void* CreateContext(SDL_Window* pWindow) override
    {
        // Counted before the call, so an attempt that SDL fails is counted as well.
        ++m_iContexts;
        return CocoaGame_GetSdlContextBackend()->CreateContext(pWindow);
    }
    void DeleteContext(void* pContext) override { CocoaGame_GetSdlContextBackend()->DeleteContext(pContext); }
    int GetAttribute(int32_t iAttribute, int32_t* piValue) override
    {
        // Only the sample count is answered from the record; asking SDL would give the count of
        // the plain window rather than the one accepted.
        if (iAttribute == SDL_GL_MULTISAMPLESAMPLES)
        {
            *piValue = m_iAccepted;
            return 1;
        }
        return CocoaGame_GetSdlContextBackend()->GetAttribute(iAttribute, piValue);
    }

    // Gives the value of the first entry for the attribute, or iMissing when there is none.
    // Passing -1 as iMissing tells an attribute that was left out from one that was requested as
    // 0.
    static int32_t Value(const std::vector<CocoaGameGLAttribute>& attempt, int32_t iAttribute, int32_t iMissing)
    {
        for (const CocoaGameGLAttribute& a : attempt)
        {
            if (a.attribute == iAttribute)
                return a.value;
        }
        return iMissing;
    }
    // An attempt without the sample attribute shows up as 0, so a retry from 3 samples down to
    // none reads {3, 2, 0}.
    std::vector<int32_t> SamplesOfAttempts() const
    {
        std::vector<int32_t> samples;
        for (const auto& attempt : m_Attempts)
            samples.push_back(Value(attempt, SDL_GL_MULTISAMPLESAMPLES, 0));
        return samples;
    }

    // One entry for each CreateWindow call, oldest first. It grows until a test clears it.
    std::vector<std::vector<CocoaGameGLAttribute>> m_Attempts;
    // The default lies above every count these tests ask for, so nothing is refused unless a test
    // lowers it.
    int32_t m_iMaxSamples = 64;
    int32_t m_iAccepted = 0;
    bool m_bRefuseAll = false;
    int m_iWindows = 0;
    // Lets a test see whether a call made a context of its own or used the existing one.
    int m_iContexts = 0;
};

// Starts the layer with a 320 x 240 window on the recording back end and leaves CocoaGame_InitGL
// to each test, which can first set what the back end refuses. The back end is a member, so each
// test begins with empty records.
class CocoaGameGLTest : public ::testing::Test
{
protected:
    // The back end goes in before the layer starts, so that window and context requests pass
    // through it. A skip here leaves the layer down, yet TearDown still runs.
    void SetUp() override
    {
        if (!HasXDisplay())
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        CocoaGame_SetContextBackend(&m_Backend);
        CocoaGame_SetLogging(nullptr);
        ASSERT_EQ(CocoaGame_Init(), 1);
        CocoaGameVideoConfig config;
        config.disposition = COCOAGAME_VIDEO_WINDOW;
        config.mode = CocoaGameVideoMode{320, 240, 32};
        config.title = "gl";
        config.resizable = 1;
        ASSERT_EQ(CocoaGame_InitVideo(&config), 1);
    }
    void TearDown() override
    {
        // The layer may be down already, after a skip or when the test shut it down itself.
        // Shutdown comes before the back end is taken out, so the context can still be released
        // through it.
        if (CocoaGame_IsInitialised())
            CocoaGame_Shutdown();
        // The layer holds a pointer to m_Backend, which dies with the fixture, so it has to be
        // dropped here.
        CocoaGame_SetContextBackend(nullptr);
        CocoaGame_SetLogging(nullptr);
    }
    static CocoaGameGLConfig WindowManagerConfig(int32_t iSamples = 0)
    {
        CocoaGameGLConfig config;
        config.colourBits = 24;
        config.samples = iSamples;
        config.swapInterval = 1;
        return config;
    }

    RecordingContextBackend m_Backend;
};

TEST_F(CocoaGameGLTest, TheWindowManagersRequestIsACompatibilityContextWithoutDepthOrMultisampling)
{
    const CocoaGameGLConfig config = WindowManagerConfig();
    ASSERT_EQ(CocoaGame_InitGL(&config), 1);
    ASSERT_EQ(m_Backend.m_Attempts.size(), 1u);
    const auto& attempt = m_Backend.m_Attempts[0];
    // The missing value of -1 matters in these checks: depth must be requested explicitly as 0,
    // while both multisample attributes must be absent. The 24 colour bits arrive as 8 for red.
    EXPECT_EQ(RecordingContextBackend::Value(attempt, SDL_GL_CONTEXT_PROFILE_MASK, -1),
              SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    EXPECT_EQ(RecordingContextBackend::Value(attempt, SDL_GL_RED_SIZE, -1), 8);
    EXPECT_EQ(RecordingContextBackend::Value(attempt, SDL_GL_DEPTH_SIZE, -1), 0);
    EXPECT_EQ(RecordingContextBackend::Value(attempt, SDL_GL_DOUBLEBUFFER, -1), 1);
    EXPECT_EQ(RecordingContextBackend::Value(attempt, SDL_GL_MULTISAMPLEBUFFERS, -1), -1);
    EXPECT_EQ(RecordingContextBackend::Value(attempt, SDL_GL_MULTISAMPLESAMPLES, -1), -1);

    ASSERT_NE(CocoaGame_GetGLContext(), nullptr);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), CocoaGame_GetGLContext());
    EXPECT_TRUE(SDL_GetWindowFlags(CocoaGame_GetSDLWindow()) & SDL_WINDOW_OPENGL);
    const CocoaGameGLConfig* pReadBack = CocoaGame_GetGLConfig();
    EXPECT_EQ(pReadBack->colourBits, 24);
    EXPECT_EQ(pReadBack->samples, 0);
    CocoaGameGLStrings* pStrings = CocoaGame_QueryDefaultGLStrings();
    ASSERT_NE(pStrings, nullptr);
    EXPECT_NE(std::string(pStrings->version).find("Compatibility"), std::string::npos) << pStrings->version;
    CocoaGame_FreeGLStrings(pStrings);

    // A frame: begin answers that the window can be seen, end presents.
    EXPECT_EQ(CocoaGame_BeginRender(), 1);
    CocoaGame_EndRender();
}

TEST_F(CocoaGameGLTest, FewerSamplesAreTriedUntilTheDriverAccepts)
{
    // Starting from 4, the requests for 4 and 3 are refused and 2 is accepted, so the list ends
    // there. The configuration read back must then hold the accepted 2, not the requested 4.
    m_Backend.m_iMaxSamples = 2;
    const CocoaGameGLConfig config = WindowManagerConfig(4);
    ASSERT_EQ(CocoaGame_InitGL(&config), 1);
    EXPECT_EQ(m_Backend.SamplesOfAttempts(), (std::vector<int32_t>{4, 3, 2}));
    EXPECT_EQ(RecordingContextBackend::Value(m_Backend.m_Attempts.back(), SDL_GL_MULTISAMPLEBUFFERS, 0), 1);
    EXPECT_EQ(CocoaGame_GetGLConfig()->samples, 2);
}

TEST_F(CocoaGameGLTest, WithoutMultisamplingTheLastAttemptHasNoMultisampleAttributes)
{
    m_Backend.m_iMaxSamples = 0;
    const CocoaGameGLConfig config = WindowManagerConfig(3);
    ASSERT_EQ(CocoaGame_InitGL(&config), 1);
    // A count of 1 is never tried: after 2 comes the request without multisampling. The 0 in this
    // list could also be an explicit zero, so the next check shows that the buffers attribute is
    // truly absent.
    EXPECT_EQ(m_Backend.SamplesOfAttempts(), (std::vector<int32_t>{3, 2, 0}));
    EXPECT_EQ(RecordingContextBackend::Value(m_Backend.m_Attempts.back(), SDL_GL_MULTISAMPLEBUFFERS, -1), -1);
}

TEST_F(CocoaGameGLTest, SamplesOfOneOrLessAskForNoMultisampling)
{
    for (int32_t iSamples : {1, 0, -3})
    {
        // Attempts pile up across the rounds; without this the check for a single attempt would
        // fail in the second round.
        m_Backend.m_Attempts.clear();
        const CocoaGameGLConfig config = WindowManagerConfig(iSamples);
        ASSERT_EQ(CocoaGame_InitGL(&config), 1) << iSamples;
        ASSERT_EQ(m_Backend.m_Attempts.size(), 1u) << iSamples;
        EXPECT_EQ(RecordingContextBackend::Value(m_Backend.m_Attempts[0], SDL_GL_MULTISAMPLEBUFFERS, -1), -1);
        // Each round needs a window without a context, so the video part is closed and opened
        // again while the layer itself keeps running.
        CocoaGame_ShutdownVideo();
        CocoaGameVideoConfig video;
        video.disposition = COCOAGAME_VIDEO_WINDOW;
        video.mode = CocoaGameVideoMode{320, 240, 32};
        ASSERT_EQ(CocoaGame_InitVideo(&video), 1);
    }
}

TEST_F(CocoaGameGLTest, WhenEveryAttemptFailsInitGLAnswers0)
{
    m_Backend.m_bRefuseAll = true;
    const CocoaGameGLConfig config = WindowManagerConfig(2);
    testing::internal::CaptureStderr();
    EXPECT_EQ(CocoaGame_InitGL(&config), 0);
    // An exact comparison: the message comes once for the whole call, not once for each of the two
    // attempts (2 samples, then none).
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CocoaGame_CreateOpenGLContext: unable to create GL context.\n");
    EXPECT_EQ(m_Backend.m_Attempts.size(), 2u);
    EXPECT_EQ(CocoaGame_GetGLContext(), nullptr);
    // What the window manager then does.
    CocoaGame_Shutdown();
    EXPECT_EQ(CocoaGame_IsInitialised(), 0);
}

TEST_F(CocoaGameGLTest, ResizingChangesTheModeAtTheNextBeginAndReattachesOnce)
{
    const CocoaGameGLConfig config = WindowManagerConfig();
    ASSERT_EQ(CocoaGame_InitGL(&config), 1);
    // The first frame and the drain get start-up work out of the way, so that the log captured
    // below holds only what the resize causes.
    ASSERT_EQ(CocoaGame_BeginRender(), 1);
    Drain();
    // Static because the layer keeps the pointer after the test body ends: TearDown shuts the
    // layer down before it resets the logging.
    static int s_iOn = 1;
    CocoaGame_SetLogging(&s_iOn);

    SDL_SetWindowSize(CocoaGame_GetSDLWindow(), 400, 300);
    testing::internal::CaptureStderr();
    CocoaGame_BeginRender();
    EXPECT_EQ(CocoaGame_GetVideoConfig()->mode.width, 400);
    EXPECT_EQ(CocoaGame_GetVideoConfig()->mode.height, 300);
    // The window system's own size event, read later, asks for nothing more.
    Drain();
    CocoaGame_BeginRender();
    CocoaGame_EndRender();
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string line = "CocoaGame_UpdateOpenGLContext: updating OpenGL context (windowed).\n";
    size_t uiCount = 0;
    // Counts each occurrence of the line by searching on from one character past the last hit. Two
    // frames were begun, but only the first may reattach the context.
    for (size_t uiAt = log.find(line); uiAt != std::string::npos; uiAt = log.find(line, uiAt + 1))
        ++uiCount;
    EXPECT_EQ(uiCount, 1u) << log;
}

TEST_F(CocoaGameGLTest, TheStringsQueryUsesTheEnginesContextWhenThereIsOne)
{
    // None yet: a hidden temporary context, gone afterwards.
    CocoaGameGLStrings* pTemporary = CocoaGame_QueryDefaultGLStrings();
    ASSERT_NE(pTemporary, nullptr);
    // The fixture has not called CocoaGame_InitGL, so this one context is the query's own, and
    // none may be current afterwards.
    EXPECT_EQ(m_Backend.m_iContexts, 1);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    const std::string extensions = pTemporary->extensions;
    for (const char* pcExtension : {"GL_ARB_vertex_program", "GL_ARB_fragment_program", "GL_ARB_framebuffer_object"})
        EXPECT_NE(extensions.find(pcExtension), std::string::npos) << pcExtension;
    EXPECT_STRNE(pTemporary->vendor, "");
    EXPECT_STRNE(pTemporary->renderer, "");

    const CocoaGameGLConfig config = WindowManagerConfig();
    ASSERT_EQ(CocoaGame_InitGL(&config), 1);
    // Taken after CocoaGame_InitGL, which makes a context itself; any increase from here on would
    // come from the query.
    const int iContexts = m_Backend.m_iContexts;
    CocoaGameGLStrings* pEngine = CocoaGame_QueryDefaultGLStrings();
    ASSERT_NE(pEngine, nullptr);
    EXPECT_EQ(m_Backend.m_iContexts, iContexts);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), CocoaGame_GetGLContext());
    EXPECT_STREQ(pEngine->renderer, pTemporary->renderer);
    // Freed only now because the renderer comparison above still reads the first result. Each
    // query result is released separately.
    CocoaGame_FreeGLStrings(pTemporary);
    CocoaGame_FreeGLStrings(pEngine);
}

// Uses no fixture, since CocoaGameGLTest would start the layer and install its own back end.
TEST(CocoaGameGLStrings, TheQueryWorksBeforeTheLayerStarts)
{
    if (!HasXDisplay())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ASSERT_EQ(CocoaGame_IsInitialised(), 0);
    CocoaGameGLStrings* pStrings = CocoaGame_QueryDefaultGLStrings();
    ASSERT_NE(pStrings, nullptr);
    EXPECT_NE(std::string(pStrings->version), "");
    CocoaGame_FreeGLStrings(pStrings);
    // The query has to start SDL's video part to make its context, and must stop it again when
    // nobody else had started it.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}
}  // namespace
