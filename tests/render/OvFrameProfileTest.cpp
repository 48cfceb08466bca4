// The frame's measuring mode: what it counts and reports, and that off it does
// nothing (its finishes would slow every frame). Times are never asserted.
#include <gtest/gtest.h>

#include <string>

#include "render/OvFrameProfile.h"

namespace
{
int g_iFinishes = 0;
void CountFinish()
{
    ++g_iFinishes;
}

class OvFrameProfileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_iFinishes = 0;
        OvFrameProfile::SetFinish(&CountFinish);
    }
    void TearDown() override
    {
        OvFrameProfile::SetOn(false);
        OvFrameProfile::SetFinish(nullptr);
    }
};
}  // namespace

TEST_F(OvFrameProfileTest, OffNoScopeWaitsOrCounts)
{
    OvFrameProfile::SetOn(false);
    {
        const OvFrameProfileScope pass("glow pass");
    }
    EXPECT_EQ(g_iFinishes, 0);
    EXPECT_EQ(OvFrameProfile::Report().find("glow pass"), std::string::npos);
}

TEST_F(OvFrameProfileTest, EachPassIsReportedOnceWithTheDrawsAveragedOverTheFrames)
{
    OvFrameProfile::SetOn(true);
    for (int iFrame = 0; iFrame < 2; ++iFrame)
    {
        {
            const OvFrameProfileScope outer("bloom pass");
            OvFrameProfile::CountDraw(2);
            {
                const OvFrameProfileScope inner("glow pass");
                OvFrameProfile::CountDraw(10);
            }
        }
        OvFrameProfile::Leave();   // without an Enter: ignored
        OvFrameProfile::EndFrame();
    }
    // A finish at every mark: two enters, two leaves and the frame's end, twice.
    EXPECT_EQ(g_iFinishes, 10);
    const std::string report = OvFrameProfile::Report();
    for (const char* pcLabel : {"bloom pass", "glow pass", "frame: update and traversal"})
    {
        const size_t uiAt = report.find(pcLabel);
        ASSERT_NE(uiAt, std::string::npos) << pcLabel << "\n" << report;
        EXPECT_EQ(report.find(pcLabel, uiAt + 1), std::string::npos) << pcLabel << " twice\n" << report;
    }
    EXPECT_NE(report.find("Profile: 2 frames"), std::string::npos) << report;
    EXPECT_NE(report.find("2 draw calls and 12 triangles a frame"), std::string::npos) << report;

    // Switching on again starts a new measurement.
    OvFrameProfile::SetOn(true);
    EXPECT_EQ(OvFrameProfile::Report().find("bloom pass"), std::string::npos);
}
