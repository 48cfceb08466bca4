// The prim manager end to end: the real window layer opens a 64 x 64 window, a
// test node in the scene submits through the prim manager while the window
// renders, and the back-buffer target is read back.
//
// The default camera stands at the origin looking down +z with 60 degree fields
// of view; a point (x, y, z) lands at pixel 32 + 32 (-x, -y) / (z tan 30).
//   The window quad: the virtual screen (0..W, 0..H) over the whole window,
//   opaque green, whatever transform the prim manager holds (the test sets one
//   that would put it beyond the frustum's edges if it went through the
//   camera); it lies in the middle of the depth range.
//   The triangle: (-2, -2), (2, -2), (0, 2) scaled by 0.15 at z 1.5 (a
//   transform; nearer than the quad's depth), red; its centre (0, -0.1, 1.5)
//   lands at pixel (32, 35.7).
// Both are drawn on list 10 with "Ov_Material_Debug_3D", in submission order.
//
// The debug-draw manager's pictures: a DrawRect in 2D units placed by the same
// transform as the window quad, with "Null White" on the 2D material's stage as
// the overlay's font would stand there; and the box x, y -10..10, z 20..40 drawn
// by DrawDebugBox through the core line sink: its far face's top and bottom
// edges (y = -+10 at z 40) cross the middle column at pixel rows 32 -+ 13.9.
#include <gtest/gtest.h>

#include "OvDebugPictureTestFixture.h"
#include "core/OvBoundingBox.h"

namespace
{
const Rgb kGreen{0, 255, 0};
const Rgb kRed{255, 0, 0};
}  // namespace

TEST_F(PrimPictureTest, WhatANodeSubmitsWhileTheWindowRendersReachesThePicture)
{
    m_pNode->m_Submit = [this] {
        SubmitGreenQuad();
        SubmitRedTriangle();
    };
    RunFrames(3);
    const Frame frame = ReadBackBufferTarget();
    EXPECT_TRUE(NearRgb(frame.At(32, 36), kRed)) << frame.At(32, 36);
    for (const auto& probe : {std::pair<int, int>{3, 3}, {60, 60}, {3, 60}, {60, 3}})
        EXPECT_TRUE(NearRgb(frame.At(probe.first, probe.second), kGreen)) << probe.first << ", " << probe.second
                                                                         << ": " << frame.At(probe.first, probe.second);
}

TEST_F(PrimPictureTest, WhatIsSubmittedBeforeTheWindowRendersIsNotDrawn)
{
    for (int i = 0; i < 3; ++i)
    {
        SubmitGreenQuad();
        RunFrames(1);
    }
    const Frame frame = ReadBackBufferTarget();
    EXPECT_TRUE(NearRgb(frame.At(32, 32), kPictureClearGrey)) << frame.At(32, 32);
}

TEST_F(DebugPictureTest, ARectanglesFillShowsInside)
{
    m_pNode->m_Submit = [this] {
        m_pDraw->SetTransform(ScaleAndMove(0.03f, -15.0f, -15.0f, 20.0f));
        const float afCorner[2] = {100.0f, 100.0f};
        m_pDraw->DrawRect(afCorner, 800.0f, 800.0f, 0xFF0000FFu, 0xFFFFFFFFu);
        m_pDraw->ResetTransform();
    };
    RunFrames(3);
    const Frame frame = ReadBackBufferTarget();
    EXPECT_TRUE(NearRgb(frame.At(32, 32), Rgb{0, 0, 255})) << frame.At(32, 32);
}

TEST_F(DebugPictureTest, ADebugBoxReachesTheScreenThroughTheLineSink)
{
    m_pNode->m_Submit = [] {
        DrawDebugBox(OvBoundingBox(OvVector3(-10.0f, -10.0f, 20.0f), OvVector3(10.0f, 10.0f, 40.0f)), 0xFFFFFF00u,
                     1.0f);
    };
    RunFrames(3);
    const Frame frame = ReadBackBufferTarget();
    // The far face's top and bottom edges cross the middle column.
    const Rgb yellow{255, 255, 0};
    bool bTop = false;
    bool bBottom = false;
    for (int32_t iY = 16; iY <= 20; ++iY)
        bTop = bTop || NearRgb(frame.At(32, iY), yellow);
    for (int32_t iY = 44; iY <= 48; ++iY)
        bBottom = bBottom || NearRgb(frame.At(32, iY), yellow);
    EXPECT_TRUE(bTop);
    EXPECT_TRUE(bBottom);
    EXPECT_TRUE(NearRgb(frame.At(32, 32), kPictureClearGrey)) << frame.At(32, 32);
}
