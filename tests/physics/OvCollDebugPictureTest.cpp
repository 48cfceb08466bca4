// A collision box's debug view end to end: the shape draws through the physics
// debug-draw interface as installed by default, which hands the box to the
// debug-draw manager's DrawSolidBox; the read-back picture shows it. The box,
// 2 units on a side, stands 10 units in front of the default camera, so its
// centre lands on the middle of the 64 x 64 picture.
#include <gtest/gtest.h>

#include "physics/OvCollShapeBox.h"
#include "physics/OvPhysicsDebugDrawSink.h"
#include "render/debug/OvDebugPictureTestFixture.h"

TEST_F(DebugPictureTest, ACollisionBoxsDebugViewIsDrawnAsASolidBox)
{
    ASSERT_NE(OvGetPhysicsDebugDraw(), nullptr);
    const OvCollShapeBox box(OvVector3(1.0f, 1.0f, 1.0f));
    m_pNode->m_Submit = [&box] {
        const uint32_t uiColour = 0xFFFF8000u;
        box.DebugDraw(ScaleAndMove(1.0f, 0.0f, 0.0f, 10.0f), &uiColour);
    };
    RunFrames(3);
    const Frame frame = ReadBackBufferTarget();
    const Rgb centre = frame.At(32, 32);
    EXPECT_FALSE(NearRgb(centre, kPictureClearGrey)) << centre;
    EXPECT_TRUE(NearRgb(frame.At(2, 2), kPictureClearGrey)) << frame.At(2, 2);
}
