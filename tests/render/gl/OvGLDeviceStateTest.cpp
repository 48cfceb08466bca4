// The OpenGL device layer: staging and merging of program parameters, flushing
// them by register kind, the full-list bound, the viewport, the initial state
// with the default program pair, and the OpenGL version probe.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OvGLTestContext.h"
#include "render/gl/OvDeviceState.h"
#include "render/gl/OvGLEntryPoints.h"
#include "render/gl/OvShaderCache.h"

namespace
{
// The dirty range lists are globals that outlive a test, so they are emptied on both sides of each
// one. The parameter arrays are not cleared here; a test that depends on their contents sets them
// itself.
class DeviceStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VertexProgramDirtyRanges.m_uiCount = 0;
        FragmentProgramDirtyRanges.m_uiCount = 0;
    }
    void TearDown() override
    {
        VertexProgramDirtyRanges.m_uiCount = 0;
        FragmentProgramDirtyRanges.m_uiCount = 0;
    }
    // Builds a ramp with four floats per register, so component k of register i is fBase + 4 * i +
    // k. No two values are equal in the blocks used here, which makes a shifted or swapped
    // register visible.
    static std::vector<float> Registers(uint32_t uiCount, float fBase)
    {
        std::vector<float> values(4 * uiCount);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = fBase + float(i);
        return values;
    }
    // Copies the used part of a list into (first, count) pairs, in list order, so that it can be
    // compared with a literal.
    static std::vector<std::pair<uint32_t, uint32_t>> Ranges(const OvDirtyRangeList& list)
    {
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
        for (uint32_t i = 0; i < list.m_uiCount; ++i)
            ranges.emplace_back(list.m_aRanges[i].m_uiFirst, list.m_aRanges[i].m_uiCount);
        return ranges;
    }
};
}  // namespace

TEST_F(DeviceStateTest, RangesMergeOnlyWhenTheNextStartsWhereTheLastEnds)
{
    const std::vector<float> values = Registers(2, 1.0f);
    // The first range ends at 55 + 2 = 57, where the second begins, so the two become {55, 4}.
    StageVertexProgramParameters(55, 2, values.data());
    StageVertexProgramParameters(57, 2, values.data());
    EXPECT_EQ(Ranges(VertexProgramDirtyRanges), (std::vector<std::pair<uint32_t, uint32_t>>{{55, 4}}));
    // Register 58 is the second of the second block, so its last component is values[7] = 8.
    EXPECT_FLOAT_EQ(VertexProgramParameters[58][3], 8.0f);

    VertexProgramDirtyRanges.m_uiCount = 0;
    // The same blocks in reverse order: 57 + 2 = 59 is not 55, so they stay two entries although
    // they touch. Merging looks just at the end of the last range and does no sorting.
    StageVertexProgramParameters(57, 2, values.data());
    StageVertexProgramParameters(55, 2, values.data());
    EXPECT_EQ(Ranges(VertexProgramDirtyRanges), (std::vector<std::pair<uint32_t, uint32_t>>{{57, 2}, {55, 2}}));

    StageFragmentProgramParameters(3, 1, values.data());
    StageFragmentProgramParameters(4, 2, values.data());
    EXPECT_EQ(Ranges(FragmentProgramDirtyRanges), (std::vector<std::pair<uint32_t, uint32_t>>{{3, 3}}));
}

TEST_F(DeviceStateTest, FlushSendsEachRangeWholeByTheKindOfItsFirstRegister)
{
    OV_REQUIRE_GL();
    // Local parameters belong to the bound program, so the default pair has to be loaded and bound
    // before the flush.
    InitGLState();
    const std::vector<float> envValues = Registers(8, 100.0f);
    const std::vector<float> localValues = Registers(2, 500.0f);
    // Registers 80 to 87 cross the border at 84 between environment and local parameters. The kind
    // is taken from the first register, so all eight go out as environment parameters in one call.
    StageVertexProgramParameters(80, 8, envValues.data());
    StageVertexProgramParameters(90, 1, envValues.data());   // not merged: 88 is not 90
    // Written as 84 + 100 to show the mapping: register 184 arrives as local parameter 100.
    StageVertexProgramParameters(84 + 100, 2, localValues.data());
    StageFragmentProgramParameters(32, 1, localValues.data());
    {
        OvGLRecorder recorder;
        // Passing false leaves the list filled, which the counts after this block rely on.
        FlushVertexProgramParameters(&VertexProgramDirtyRanges, false);
        FlushFragmentProgramParameters(&FragmentProgramDirtyRanges, false);
        const auto env = recorder.Named("glProgramEnvParameters4fvEXT");
        const auto local = recorder.Named("glProgramLocalParameters4fvEXT");
        ASSERT_EQ(env.size(), 2u);
        EXPECT_EQ(env[0].m_Ints, (std::vector<int64_t>{GL_VERTEX_PROGRAM_ARB, 80, 8}));
        EXPECT_EQ(env[0].m_Floats, envValues);
        EXPECT_EQ(env[1].m_Ints, (std::vector<int64_t>{GL_FRAGMENT_PROGRAM_ARB, 32, 1}));
        ASSERT_EQ(local.size(), 2u);
        // Register 90 is past the border, so its local index is 90 - 84 = 6.
        EXPECT_EQ(local[0].m_Ints, (std::vector<int64_t>{GL_VERTEX_PROGRAM_ARB, 6, 1}));
        EXPECT_EQ(local[1].m_Ints, (std::vector<int64_t>{GL_VERTEX_PROGRAM_ARB, 100, 2}));
        EXPECT_EQ(local[1].m_Floats, localValues);
    }
    // Without clearing the lists stay for the next flush.
    EXPECT_EQ(VertexProgramDirtyRanges.m_uiCount, 3u);
    EXPECT_EQ(FragmentProgramDirtyRanges.m_uiCount, 1u);

    // What arrived in OpenGL: environment 87 and local 101 of the bound program.
    float afEnv[4] = {};
    float afLocal[4] = {};
    OvGL().GetProgramEnvParameterfvARB(GL_VERTEX_PROGRAM_ARB, 87, afEnv);
    OvGL().GetProgramLocalParameterfvARB(GL_VERTEX_PROGRAM_ARB, 101, afLocal);
    // Environment 87 is the eighth register of a ramp from 100: 100 + 4 * 7 + 3 = 131. Local 101
    // is the second register of a ramp from 500, so it starts at 504.
    EXPECT_FLOAT_EQ(afEnv[3], 131.0f);
    EXPECT_FLOAT_EQ(afLocal[0], 504.0f);

    FlushVertexProgramParameters(&VertexProgramDirtyRanges, true);
    EXPECT_EQ(VertexProgramDirtyRanges.m_uiCount, 0u);
}

TEST_F(DeviceStateTest, AFullListIsFlushedBeforeItTakesAnotherRangeSoNothingIsLost)
{
    OV_REQUIRE_GL();
    InitGLState();
    const float afValue[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    OvGLRecorder recorder;
    // Every second register: no two ranges merge.
    for (uint32_t i = 0; i < OV_DIRTY_RANGE_CAPACITY; ++i)
        MarkVertexProgramParametersDirty((2 * i) % 84, 1);
    // The list is now exactly full, and that alone must not send anything; the flush waits for a
    // range that has no room. The modulo kept the registers below 84, so each range counts as an
    // environment call.
    EXPECT_EQ(VertexProgramDirtyRanges.m_uiCount, OV_DIRTY_RANGE_CAPACITY);
    EXPECT_TRUE(recorder.Named("glProgramEnvParameters4fvEXT").empty());
    StageVertexProgramParameters(201, 1, afValue);
    // One call for each held range shows that the old entries were sent rather than dropped, and
    // the new range then starts an empty list.
    EXPECT_EQ(recorder.Named("glProgramEnvParameters4fvEXT").size(), size_t(OV_DIRTY_RANGE_CAPACITY));
    ASSERT_EQ(VertexProgramDirtyRanges.m_uiCount, 1u);
    EXPECT_EQ(VertexProgramDirtyRanges.m_aRanges[0].m_uiFirst, 201u);

    // The fragment list fills, is flushed when the next range arrives and then takes the rest,
    // leaving 5. The modulo wraps from 32 to 1, which is not where the last range ended, so
    // nothing merges.
    for (uint32_t i = 0; i < OV_DIRTY_RANGE_CAPACITY + 5; ++i)
        MarkFragmentProgramParametersDirty((2 * i) % 33, 1);
    EXPECT_EQ(FragmentProgramDirtyRanges.m_uiCount, 5u);
}

TEST_F(DeviceStateTest, A3DDrawsClipMatricesGoInWithTheirYColumnNegatedAndNothingElseChanges)
{
    struct Case
    {
        uint32_t m_uiFirst, m_uiCount;
    };
    // Blocks over the whole world x view x projection, over its edges, and over
    // the camera's view x projection with the registers around it.
    for (const Case& c : {Case{1, 4}, Case{0, 3}, Case{3, 4}, Case{44, 6}, Case{10, 4}})
    {
        // Names the block's first register in a failure message, since the cases share the same
        // checks.
        SCOPED_TRACE(c.m_uiFirst);
        const std::vector<float> values = Registers(c.m_uiCount, 1.0f);
        Stage3DVertexProgramParameters(c.m_uiFirst, c.m_uiCount, values.data());
        for (uint32_t i = 0; i < c.m_uiCount; ++i)
        {
            const uint32_t r = c.m_uiFirst + i;
            // The two matrices occupy registers 1 to 4 and 45 to 48. For the block {0, 3},
            // register 0 stays as staged while component 1 of register 1 turns from 6 into -6; in
            // {44, 6} the outer registers 44 and 49 stay as they are.
            const bool bClip = (r >= 1 && r <= 4) || (r >= 45 && r <= 48);
            for (uint32_t k = 0; k < 4; ++k)
            {
                const float fStaged = values[4 * i + k];
                EXPECT_EQ(VertexProgramParameters[r][k], bClip && k == 1 ? -fStaged : fStaged) << r << "." << k;
            }
        }
        EXPECT_EQ(Ranges(VertexProgramDirtyRanges).back(), std::make_pair(c.m_uiFirst, c.m_uiCount));
        // Without this, {0, 3} followed by {3, 4} would merge into {0, 7}, and back() would no
        // longer be the block just staged.
        VertexProgramDirtyRanges.m_uiCount = 0;
    }
}

TEST_F(DeviceStateTest, ViewportTruncatesForOpenGLAndKeepsTheFloats)
{
    OV_REQUIRE_GL();
    OvGLRecorder recorder;
    // The fractions tell truncation from rounding: 0.9 must become 0 and 511.7 must become 511,
    // where rounding would give 1 and 512.
    const float afRect[4] = {0.9f, 0.0f, 511.7f, 256.0f};
    SetViewport(afRect);
    const auto calls = recorder.Named("glViewport");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].m_Ints, (std::vector<int64_t>{0, 0, 511, 256}));
    // Compares bytes, so the stored rectangle must keep its fractions exactly.
    EXPECT_EQ(std::memcmp(GetViewport(), afRect, sizeof(afRect)), 0);
}

TEST_F(DeviceStateTest, InitGLStateLoadsTheDefaultProgramsAndSetsTheInitialState)
{
    OV_REQUIRE_GL();
    OvGLEntryPoints& gl = OvGL();
    // Plants a value in each array to show that initialisation clears them.
    VertexProgramParameters[3][1] = 7.0f;
    FragmentProgramParameters[32][0] = 7.0f;
    // Drains errors left by earlier work, so the GetError check at the end speaks for this test
    // alone.
    while (gl.GetError() != GL_NO_ERROR)
    {
    }
    testing::internal::CaptureStderr();
    std::vector<OvGLCall> calls;
    {
        // The inner scope ends the recording before the state queries below, so calls holds just
        // what InitGLState issued.
        OvGLRecorder recorder;
        InitGLState();
        calls = recorder.Calls();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(VertexProgramParameters[3][1], 0.0f);
    EXPECT_EQ(FragmentProgramParameters[32][0], 0.0f);

    // Searches the copied calls, since the recorder no longer exists at this point.
    auto Find = [&calls](const std::string& name) {
        std::vector<OvGLCall> found;
        for (const OvGLCall& call : calls)
            if (call.m_Name == name)
                found.push_back(call);
        return found;
    };
    const auto env = Find("glProgramEnvParameters4fvEXT");
    const auto local = Find("glProgramLocalParameters4fvEXT");
    ASSERT_EQ(env.size(), 2u);
    // Whole arrays are sent: 84 environment and 172 local registers make up the 256 vertex
    // registers, and the fragment side has 33.
    EXPECT_EQ(env[0].m_Ints, (std::vector<int64_t>{GL_VERTEX_PROGRAM_ARB, 0, 84}));
    EXPECT_EQ(env[1].m_Ints, (std::vector<int64_t>{GL_FRAGMENT_PROGRAM_ARB, 0, 33}));
    ASSERT_EQ(local.size(), 1u);
    EXPECT_EQ(local[0].m_Ints, (std::vector<int64_t>{GL_VERTEX_PROGRAM_ARB, 0, 172}));
    const auto units = Find("glActiveTextureARB");
    // Units 0 to 7 are visited once and unit 0 is selected again at the end, which gives nine
    // calls.
    ASSERT_EQ(units.size(), 9u);
    EXPECT_EQ(units[7].m_Ints[0], GL_TEXTURE7);
    EXPECT_EQ(units[8].m_Ints[0], GL_TEXTURE0);
    std::vector<int64_t> clientArrays;
    for (const OvGLCall& call : Find("glDisableClientState"))
        clientArrays.push_back(call.m_Ints[0]);
    EXPECT_EQ(clientArrays,
              (std::vector<int64_t>{GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY}));

    const auto programs = Find("glProgramStringARB");
    ASSERT_EQ(programs.size(), 2u);
    // The text is compared exactly, including the tabs before each line end.
    EXPECT_EQ(programs[0].m_Text,
              "!!ARBvp1.0\t\t\t\nPARAM env[] = { program.env[0..4] };\t\t\t\nTEMP R0;\t\t\t\n"
              "MUL R0, vertex.position.y, env[2];\t\t\t\nMAD R0, vertex.position.x, env[1], R0;\t\t\t\n"
              "MAD R0, vertex.position.z, env[3], R0;\t\t\t\n"
              "MAD result.position, vertex.position.w, env[4], R0;\t\t\t\n"
              "MOV result.color, vertex.color;\t\t\t\nMOV result.texcoord[0].xy, vertex.texcoord[0];\t\t\t\n"
              "END\t\t\t\n");
    const std::string fragment = "!!ARBfp1.0\t\t\t\nTEMP R0;\t\t\t\nTEX R0, fragment.texcoord[0], texture[0], 2D;\t\t\t\n"
                                 "MUL result.color, fragment.color.primary, R0;\t\t\t\nEND\t\t\t\n";
    // Some drivers need a padded fragment program, so the expected text follows the same driver
    // test.
    EXPECT_EQ(programs[1].m_Text, OvDriverReadsPastShortFragmentPrograms()
                                      ? OvPadFragmentProgram(fragment.data(), uint32_t(fragment.size()))
                                      : fragment);
    for (GLenum eTarget : {GLenum(GL_VERTEX_PROGRAM_ARB), GLenum(GL_FRAGMENT_PROGRAM_ARB)})
    {
        GLint iPosition = 0;
        gl.GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &iPosition);
        // A position of -1 means that the program string loaded last had no error.
        EXPECT_EQ(iPosition, -1);
        GLint iBound = 0;
        gl.GetProgramivARB(eTarget, GL_PROGRAM_BINDING_ARB, &iBound);
        EXPECT_EQ(uint32_t(iBound),
                  eTarget == GL_VERTEX_PROGRAM_ARB ? GetDefaultVertexProgram() : GetDefaultFragmentProgram());
        EXPECT_TRUE(gl.IsEnabled(eTarget));
    }
    EXPECT_FALSE(gl.IsEnabled(GL_LIGHTING));
    EXPECT_TRUE(gl.IsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(gl.IsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(gl.IsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(gl.IsEnabled(GL_TEXTURE_COORD_ARRAY));
    GLint iUnit = 0;
    gl.GetIntegerv(GL_ACTIVE_TEXTURE, &iUnit);
    EXPECT_EQ(iUnit, GL_TEXTURE0);
    EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(DeviceStateTest, ResetGLStateCacheZeroesTheArraysButNotTheListsOrTheViewport)
{
    VertexProgramParameters[200][2] = 3.0f;
    FragmentProgramParameters[0][0] = 3.0f;
    // Gives the vertex list an entry that has to survive the reset.
    MarkVertexProgramParametersDirty(200, 1);
    // Copies the values before the reset, because GetViewport returns a pointer and reading
    // through it later could compare the viewport with itself.
    const float afBefore[4] = {GetViewport()[0], GetViewport()[1], GetViewport()[2], GetViewport()[3]};
    ResetGLStateCache();
    EXPECT_EQ(VertexProgramParameters[200][2], 0.0f);
    EXPECT_EQ(FragmentProgramParameters[0][0], 0.0f);
    EXPECT_EQ(VertexProgramDirtyRanges.m_uiCount, 1u);
    EXPECT_EQ(std::memcmp(GetViewport(), afBefore, sizeof(afBefore)), 0);
}

TEST(OpenGLVersion, TheLeadingNumberIsTruncatedAndTextWithoutOneGivesZero)
{
    struct Case
    {
        const char* pcText;
        int32_t iMajor;
    };
    // Besides version strings, the cases cover null and empty text and number-like text with no
    // usable integer: "inf", "nan" and "1e300", which is far beyond int32_t. All of those must
    // give 0. The message swaps null for a word because a null pointer cannot be streamed as text.
    for (const Case& c : {Case{"4.5 (Compatibility Profile) Mesa 22.3.6", 4}, Case{"2.1 Mesa 7.0", 2}, Case{"1.5", 1},
                          Case{"OpenGL without a number", 0}, Case{"", 0}, Case{nullptr, 0}, Case{"inf", 0},
                          Case{"nan", 0}, Case{"1e300", 0}})
        EXPECT_EQ(ParseOpenGLMajorVersion(c.pcText), c.iMajor) << (c.pcText ? c.pcText : "null");
}

TEST(OpenGLVersion, ThePlatformsProbeContextReportsAtLeastVersionTwo)
{
    OV_REQUIRE_GL();
    EXPECT_GE(GetOpenGLMajorVersion(), 2);
    // Makes the test context current again, so that later tests do not depend on what the probe
    // left behind.
    OvGLTestContext::MakeCurrent();
}

namespace
{
// Acts as a driver that lacks a single entry point: that name gives null and the others are looked
// up normally.
void* LoaderWithoutBatchedParameters(const char* pcName)
{
    if (std::strcmp(pcName, "glProgramEnvParameters4fvEXT") == 0)
        return nullptr;
    return SDL_GL_GetProcAddress(pcName);
}

void* FullLoader(const char* pcName)
{
    return SDL_GL_GetProcAddress(pcName);
}
}  // namespace

TEST(OpenGLStartUp, AMissingEntryPointIsNamedAndAFullDriverPasses)
{
    OV_REQUIRE_GL();
    // OvGLOpen works on the global table the other tests call through, so a copy is kept and put
    // back at the end.
    const OvGLEntryPoints saved = OvGL();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(OvGLOpen(&LoaderWithoutBatchedParameters));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "OpenGL: the driver lacks the entry points glProgramEnvParameters4fvEXT\n");
    EXPECT_FALSE(OvGLIsLoaded());
    testing::internal::CaptureStderr();
    // Opening again after a failure must work in the same process, with no leftover complaint
    // about the missing name.
    EXPECT_TRUE(OvGLOpen(&FullLoader));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(OvGLIsLoaded());
    OvGL() = saved;
}
