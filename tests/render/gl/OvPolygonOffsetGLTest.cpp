// A shadow-map window executes with the polygon offset (4, 4) switched on and
// leaves it off at (0, 0); other windows leave the offset as it was. Checked on
// the OpenGL context through the OpenGL back-end.
#include <gtest/gtest.h>

#include "OvGLTestContext.h"
#include "core/OvTestApplication.h"
#include "render/OvRenderBackEnd.h"
#include "render/OvWindowDisplayLists.h"
#include "render/gl/OvGLRenderBackEnd.h"
#include "render/gl/OvSgWindowNode.h"

namespace
{
// Runs a window's passes through the OpenGL back-end and compares the polygon offset GL reports at
// two moments. SamplingWindow records it in m_During from inside ExecuteViews, and the test calls
// ReadOffset again once that returns. The fixture installs its own back-end first, and each test
// sets a known offset before executing.
struct OffsetState
{
    float m_fFactor = -1.0f;
    float m_fUnits = -1.0f;
    bool m_bEnabled = false;
};

OffsetState ReadOffset()
{
    OffsetState state;
    OvGL().GetFloatv(GL_POLYGON_OFFSET_FACTOR, &state.m_fFactor);
    OvGL().GetFloatv(GL_POLYGON_OFFSET_UNITS, &state.m_fUnits);
    state.m_bEnabled = OvGL().IsEnabled(GL_POLYGON_OFFSET_FILL) == GL_TRUE;
    return state;
}

// Reads the offset at the end of its passes, while the execution still runs.
class SamplingWindow : public OvSgWindowNode
{
public:
    SamplingWindow() { m_uiExtFlags |= Bnf_Static; }
    void EndExecute() override
    {
        // Sampled before the base call, so nothing the base does at the end can alter what
        // m_During holds.
        m_During = ReadOffset();
        OvSgWindowNode::EndExecute();
    }
    OffsetState m_During;
};
}  // namespace

class PolygonOffsetGLTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override
    {
        m_pSaved = OvGetRenderBackEnd();
        OvSetRenderBackEnd(&m_BackEnd);
    }
    // m_BackEnd dies with the fixture, so a saved pointer equal to its address is replaced by null
    // instead of being left dangling.
    void TearDown() override { OvSetRenderBackEnd(m_pSaved == &m_BackEnd ? nullptr : m_pSaved); }

    OvTestApplication m_App;
    OvGLRenderBackEnd m_BackEnd;
    OvRenderBackEnd* m_pSaved = nullptr;
};

TEST_F(PolygonOffsetGLTest, AShadowMapWindowExecutesWithTheOffsetAndLeavesItOffAtZero)
{
    OV_REQUIRE_GL();
    OvGL().Disable(GL_POLYGON_OFFSET_FILL);
    // Differs from both (4, 4) and (0, 0), so neither check can pass on values left from before.
    OvGL().PolygonOffset(1.0f, 2.0f);

    SamplingWindow window;
    window.SetName("Cascade");
    window.m_uiFlags |= OV_WINDOW_SHADOW_MAP;
    window.ExecuteViews();
    EXPECT_TRUE(window.m_During.m_bEnabled);
    EXPECT_EQ(window.m_During.m_fFactor, 4.0f);
    EXPECT_EQ(window.m_During.m_fUnits, 4.0f);

    const OffsetState after = ReadOffset();
    EXPECT_FALSE(after.m_bEnabled);
    EXPECT_EQ(after.m_fFactor, 0.0f);
    EXPECT_EQ(after.m_fUnits, 0.0f);
    EXPECT_EQ(OvGL().GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PolygonOffsetGLTest, OtherWindowsLeaveTheOffsetAsItWas)
{
    OV_REQUIRE_GL();
    OvGL().Enable(GL_POLYGON_OFFSET_FILL);
    OvGL().PolygonOffset(1.0f, 2.0f);

    SamplingWindow window;
    window.SetName("Plain");
    window.m_uiFlags &= ~OV_WINDOW_SHADOW_MAP;
    window.ExecuteViews();
    // The same three values must hold during the execution and after it.
    for (const OffsetState& state : {window.m_During, ReadOffset()})
    {
        EXPECT_TRUE(state.m_bEnabled);
        EXPECT_EQ(state.m_fFactor, 1.0f);
        EXPECT_EQ(state.m_fUnits, 2.0f);
    }
    // Back to GL's initial state, off at (0, 0), for tests sharing the context.
    OvGL().Disable(GL_POLYGON_OFFSET_FILL);
    OvGL().PolygonOffset(0.0f, 0.0f);
}
