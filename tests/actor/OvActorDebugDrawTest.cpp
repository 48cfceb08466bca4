// The actor folder's debug drawing reaches the debug-draw manager through the
// adapter every slot holds by default: two-colour lines, crosses, the holes'
// circles and the sensor views' fans of wedges as the manager's solid arc.
#include <gtest/gtest.h>

#include "actor/OvActorDebugDraw.h"
#include "core/OvVector3.h"

#include "render/debug/OvRecordingDebugManager.h"

namespace
{
OvVector4 P(float x, float y, float z)
{
    return OvVector4(x, y, z, 1.0f);
}

TEST(OvActorDebugDrawTest, EverySlotHoldsTheAdapterWhichForwardsToTheManager)
{
    OvActorDebugDraw& rDraw = OvActorDebugDraw::Shared();
    ASSERT_EQ(OvGetActorDebugDraw(), &rDraw);
    ASSERT_EQ(OvGetNavDebugDraw(), &rDraw);
    OvActorSectorDrawSink* pSector = OvSetActorSectorDraw(nullptr);
    OvSetActorSectorDraw(pSector);
    ASSERT_EQ(pSector, &rDraw);

    OvRecordingDebugManager debug;
    OvGetActorDebugDraw()->DrawLineTwoColour(0xFFFF0000u, 0xFF0000FFu, OvVector3(1, 0, 0), OvVector3(0, 1, 0));
    OvGetActorDebugDraw()->DrawCross(0xFF00FF00u, OvVector3(1, 2, 3), 0.25f);
    OvGetNavDebugDraw()->DrawCircle(OvVector3(0, 1, 0), 1.5f, 0xFFFFFFFFu, 32, 2);
    ASSERT_EQ(debug.m_Calls.size(), 3u);
    EXPECT_EQ(debug.m_Calls[0].m_Name, "DrawLineTwoColour");
    EXPECT_EQ(debug.m_Calls[0].m_Colours, (std::vector<uint32_t>{0xFFFF0000u, 0xFF0000FFu}));
    EXPECT_EQ(debug.m_Calls[0].m_Points, (std::vector<OvVector4>{P(1, 0, 0), P(0, 1, 0)}));
    EXPECT_EQ(debug.m_Calls[1].m_Name, "DrawCross");
    EXPECT_EQ(debug.m_Calls[1].m_Points[0], P(1, 2, 3));
    EXPECT_EQ(debug.m_Calls[1].m_Values[0], 0.25f);
    // The hole's circle about Y: a closed strip at the centre's height and radius.
    EXPECT_EQ(debug.m_Calls[2].m_Name, "DrawLineStrip");
    ASSERT_EQ(debug.m_Calls[2].m_Points.size(), 33u);
    for (const OvVector4& p : debug.m_Calls[2].m_Points)
    {
        EXPECT_NEAR(p.y, 1.0f, 1e-5f);
        EXPECT_NEAR(p.x * p.x + p.z * p.z, 2.25f, 1e-4f);
    }
}

TEST(OvActorDebugDrawTest, ASensorFanIsAFlatArcAboutTheUpAxisCentredOnTheForwardAxis)
{
    OvRecordingDebugManager debug;
    OvMatrix44 frame;
    frame.m[3][0] = 5.0f;
    const uint32_t auiColours[3] = {0x40FF0000u, 0x40FFFF00u, 0x40FF0000u};
    OvActorDebugDraw::Shared().DrawSector(frame, auiColours, 1.25f, 8.0f, 60.0f, 3);
    ASSERT_EQ(debug.m_Calls.size(), 1u);
    const OvRecordingDebugManager::Call& rArc = debug.m_Calls[0];
    EXPECT_EQ(rArc.m_Name, "DrawSolidArc");
    EXPECT_EQ(rArc.m_Matrix.m[3][0], 5.0f);
    // Offset 0, radii 8, both depths the height, 3 segments, axis 2, not screen
    // constant, from -30 to +30 degrees; one colour per wedge.
    EXPECT_EQ(rArc.m_Values, (std::vector<float>{0.0f, 8.0f, 8.0f, 1.25f, 1.25f, 3.0f, 2.0f, 0.0f, -30.0f, 30.0f}));
    EXPECT_EQ(std::vector<uint32_t>(rArc.m_Colours.begin() + 1, rArc.m_Colours.end()),
              (std::vector<uint32_t>(auiColours, auiColours + 3)));

    OvActorDebugDraw::Shared().DrawSector(frame, auiColours, 1.0f, 8.0f, 60.0f, 0);
    EXPECT_EQ(debug.m_Calls.size(), 1u);   // no wedges: nothing
}
}  // namespace
