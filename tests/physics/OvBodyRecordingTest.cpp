// Body recording and playback: the frame array block (count word, 56-byte
// frames), recording velocity plus pending velocity, playback at the ends and in
// between, blending along the shorter arc, and a static body's playback leaving
// its collision object where it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/OvMatrix44.h"
#include "core/OvQuaternion.h"
#include "physics/OvSgBodyNode.h"
#include "physics/OvSgBodyRecFrame.h"
#include "core/OvSgTransformNode.h"

namespace
{
constexpr float PI = 3.14159265358979f;

// Expected matrices go through the same quaternion conversion that reads a recorded orientation
// back, so both sides of a comparison share one rotation convention.
OvMatrix33 Rotation(const OvVector3& axis, float fRadians)
{
    OvQuaternion q;
    q.SetFromAxisAngle(axis, fRadians);
    OvMatrix33 m;
    q.ToRotation(m);
    return m;
}

// Elements are compared within 1e-5 because quaternion conversion and blending round; pcWhat and
// the indices name the element that fails.
void ExpectBlock(const OvMatrix33& actual, const OvMatrix33& expected, const char* pcWhat)
{
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(actual.m[i][j], expected.m[i][j], 1e-5f) << pcWhat << " " << i << "," << j;
    }
}

void ExpectVector(const OvVector3& v, float fX, float fY, float fZ, const char* pcWhat)
{
    EXPECT_NEAR(v.x, fX, 1e-5f) << pcWhat;
    EXPECT_NEAR(v.y, fY, 1e-5f) << pcWhat;
    EXPECT_NEAR(v.z, fZ, 1e-5f) << pcWhat;
}

// The downcast has no run-time check, so it holds only for frames that an OvSgBodyNode created.
OvSgBodyRecFrame* BodyFrame(OvRecordedFrame* pFrame)
{
    return static_cast<OvSgBodyRecFrame*>(pFrame);
}
}  // namespace

TEST(OvBodyRecordingTest, FrameArrayIsOneBlockOfCountAndFiftySixByteFrames)
{
    OvSgBodyNode body;
    // Calls here go through the OvRecordable base, while the later tests use the body's own
    // CreateRecordFrames and DestroyRecordFrames.
    OvRecordable& recordable = body;
    EXPECT_EQ(recordable.GetWord(), 0);
    // Zero is a case of its own: an empty array must still give a non-null pointer with a count
    // word before it.
    for (const uint32_t uiCount : {0u, 1u, 3u})
    {
        OvRecordedFrame* pFrames = recordable.CreateFrames(uiCount);
        ASSERT_NE(pFrames, nullptr) << uiCount;
        const unsigned char* pBytes = reinterpret_cast<const unsigned char*>(pFrames);
        uint32_t uiStored = 0;
        // The count sits in the four bytes just ahead of the returned pointer, so that pointer is
        // not the start of the block. memcpy reads it without an aliasing or alignment problem.
        std::memcpy(&uiStored, pBytes - 4, 4);
        EXPECT_EQ(uiStored, uiCount);
        // Each pass ends by clearing bytes 4 to 55 of its frame, right up to the frame's end. The
        // first four bytes are left alone, and the identity check has to come before the clearing.
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            OvRecordedFrame* pFrame = recordable.GetFrame(pFrames, i);
            // The stride is the derived frame's size, so with three frames the last one starts at
            // byte 112.
            EXPECT_EQ(reinterpret_cast<const unsigned char*>(pFrame), pBytes + 56 * i);
            EXPECT_EQ(pFrame->GetSize(), 56u);
            EXPECT_EQ(BodyFrame(pFrame)->m_Orientation, OvQuaternion()) << "frames start at the identity";
            // The whole frame is writable inside the block (the sanitizer watches).
            std::memset(reinterpret_cast<unsigned char*>(pFrame) + 4, 0, 52);
        }
        // The pointer is passed by reference and cleared, so the caller is not left holding a
        // freed address.
        recordable.DestroyFrames(pFrames);
        EXPECT_EQ(pFrames, nullptr);
    }
    // Destroying a null array is allowed and leaves the pointer null.
    OvRecordedFrame* pNull = nullptr;
    body.DestroyRecordFrames(pNull);
    EXPECT_EQ(pNull, nullptr);
    EXPECT_EQ(sizeof(OvSgBodyRecFrame), 56u);
}

TEST(OvBodyRecordingTest, RecordedFrameHoldsPlacementAndVelocityPlusPending)
{
    OvSgBodyNode body;
    body.m_Placement.m_vPosition = OvVector3(1.0f, 2.0f, 3.0f);
    body.m_Placement.m_Rotation = Rotation(OvVector3(0.0f, 1.0f, 0.0f), 0.7f);
    body.m_Velocity.m_vLinear = OvVector3(1.0f, 2.0f, 3.0f);
    // The sums are exact in floating point, which is why the checks below use equality: 1 + 0.5 =
    // 1.5 and 3 - 3 = 0 for linear x and z, 0.25 + 0.25 = 0.5 for angular y.
    body.m_PendingVelocity.m_vLinear = OvVector3(0.5f, 0.0f, -3.0f);
    body.m_Velocity.m_vAngular = OvVector3(0.0f, 0.25f, 0.0f);
    body.m_PendingVelocity.m_vAngular = OvVector3(0.0f, 0.25f, 1.0f);
    OvRecordedFrame* pFrames = body.CreateRecordFrames(1);
    body.RecordFrame(pFrames);
    const OvSgBodyRecFrame& frame = *BodyFrame(pFrames);
    EXPECT_EQ(frame.m_afPosition[2], 3.0f);
    EXPECT_EQ(frame.m_afLinearVelocity[0], 1.5f);
    EXPECT_EQ(frame.m_afLinearVelocity[2], 0.0f);
    EXPECT_EQ(frame.m_afAngularVelocity[1], 0.5f);
    EXPECT_EQ(frame.m_afAngularVelocity[2], 1.0f);
    // The frame stores a quaternion while the body holds a matrix, so the stored value is
    // converted back before comparing.
    OvMatrix33 back;
    frame.m_Orientation.ToRotation(back);
    ExpectBlock(back, body.GetOrientation(), "orientation");
    body.DestroyRecordFrames(pFrames);
}

TEST(OvBodyRecordingTest, PlaybackReproducesTheEndsAndBlendsBetween)
{
    OvSgBodyNode recorded;
    OvRecordedFrame* pFrames = recorded.CreateRecordFrames(2);
    recorded.m_Placement.m_vPosition = OvVector3(0.0f, 1.0f, 0.0f);
    recorded.m_Velocity.m_vLinear = OvVector3(2.0f, 0.0f, 0.0f);
    // Frame 0 keeps the body's default orientation and angular velocity; the t 0 check below
    // relies on that orientation being the identity.
    recorded.RecordFrame(recorded.GetRecordFrame(pFrames, 0));
    recorded.m_Placement.m_vPosition = OvVector3(4.0f, 3.0f, -2.0f);
    recorded.m_Placement.m_Rotation = Rotation(OvVector3(0.0f, 0.0f, 1.0f), PI / 2.0f);
    recorded.m_Velocity.m_vLinear = OvVector3(0.0f, 6.0f, 0.0f);
    recorded.m_Velocity.m_vAngular = OvVector3(0.0f, 0.0f, 4.0f);
    recorded.RecordFrame(recorded.GetRecordFrame(pFrames, 1));
    const OvRecordedFrame* pA = recorded.GetRecordFrame(pFrames, 0);
    const OvRecordedFrame* pB = recorded.GetRecordFrame(pFrames, 1);

    // Playback goes into a second body, so nothing it shows can be left over from recording.
    OvSgBodyNode body;
    // Three different diagonal values make a turn of the axes visible in the world inertia; equal
    // ones would hide it.
    body.m_InvInertiaLocal = OvMatrix33(OvVector3(1, 0, 0), OvVector3(0, 2, 0), OvVector3(0, 0, 3));
    body.m_PendingVelocity.m_vLinear = OvVector3(9.0f, 0.0f, 0.0f);
    body.SetActivationState(OV_BODY_ASLEEP);

    body.PlaybackFrame(pA, pB, 0.0f);
    ExpectVector(body.GetPosition(), 0.0f, 1.0f, 0.0f, "t 0");
    ExpectBlock(body.GetOrientation(), OvMatrix33(), "t 0");
    ExpectVector(body.GetLinearVelocity(), 2.0f, 0.0f, 0.0f, "t 0");

    body.PlaybackFrame(pA, pB, 1.0f);
    ExpectVector(body.GetPosition(), 4.0f, 3.0f, -2.0f, "t 1");
    ExpectBlock(body.GetOrientation(), recorded.GetOrientation(), "t 1");
    ExpectVector(body.GetAngularVelocity(), 0.0f, 0.0f, 4.0f, "t 1");
    // The collision object and the inertia follow; x and y inertia swap on a quarter turn.
    ExpectVector(body.GetWorldMatrix().GetRow(3), 4.0f, 3.0f, -2.0f, "t 1 world");
    EXPECT_NEAR(body.m_InvInertiaWorld.m[0][0], 2.0f, 1e-5f);
    EXPECT_NEAR(body.m_InvInertiaWorld.m[1][1], 1.0f, 1e-5f);

    // Halfway, position is the mean of (0, 1, 0) and (4, 3, -2), which is (2, 2, -1). Linear
    // velocity is the mean of (2, 0, 0) and (0, 6, 0), which is (1, 3, 0), and the quarter turn
    // becomes an eighth.
    body.PlaybackFrame(pA, pB, 0.5f);
    ExpectVector(body.GetPosition(), 2.0f, 2.0f, -1.0f, "t 0.5");
    ExpectBlock(body.GetOrientation(), Rotation(OvVector3(0.0f, 0.0f, 1.0f), PI / 4.0f), "t 0.5");
    ExpectVector(body.GetLinearVelocity(), 1.0f, 3.0f, 0.0f, "t 0.5");

    // Playback neither consumes pending velocity nor wakes the body.
    EXPECT_EQ(body.m_PendingVelocity.m_vLinear.x, 9.0f);
    EXPECT_EQ(body.GetActivationState(), OV_BODY_ASLEEP);
    recorded.DestroyRecordFrames(pFrames);
}

TEST(OvBodyRecordingTest, OppositeSignQuaternionsBlendAlongTheShorterArc)
{
    OvSgBodyNode body;
    // Frame A is never written, so its orientation stays at the identity that new frames start
    // with.
    OvRecordedFrame* pFrames = body.CreateRecordFrames(2);
    OvSgBodyRecFrame* pA = BodyFrame(body.GetRecordFrame(pFrames, 0));
    OvSgBodyRecFrame* pB = BodyFrame(body.GetRecordFrame(pFrames, 1));
    // B is a quarter turn about z written with the opposite sign: the same rotation.
    OvQuaternion quarter;
    quarter.SetFromAxisAngle(OvVector3(0.0f, 0.0f, 1.0f), PI / 2.0f);
    pB->m_Orientation = -quarter;
    // The dot product is -cos(45 degrees), about -0.707. Without a negative value the blend would
    // have no sign to correct and the test would prove nothing.
    ASSERT_LT(pA->m_Orientation.Dot(pB->m_Orientation), 0.0f);
    // Blending without flipping the sign would take the long way round and give a turn of -135
    // degrees about z instead of 45.
    body.PlaybackFrame(pA, pB, 0.5f);
    ExpectBlock(body.GetOrientation(), Rotation(OvVector3(0.0f, 0.0f, 1.0f), PI / 4.0f), "half way");
    body.PlaybackFrame(pA, pB, 1.0f);
    ExpectBlock(body.GetOrientation(), Rotation(OvVector3(0.0f, 0.0f, 1.0f), PI / 2.0f), "end");
    body.DestroyRecordFrames(pFrames);
}

TEST(OvBodyRecordingTest, StaticPlaybackMovesTheBodyButNotItsCollisionObject)
{
    OvSgTransformNode node;
    OvSgBodyNode body;
    // The collision object starts at (7, 8, 9) without rotation, far from the frame's placement,
    // so keeping the old matrix and following the body give different results.
    body.SetWorldTransform(OvMatrix44(OvVector3(1, 0, 0), OvVector3(0, 1, 0), OvVector3(0, 0, 1),
                                      OvVector3(7.0f, 8.0f, 9.0f)));
    body.m_uiCollisionFlags |= OV_COLLISION_STATIC;
    body.SetLinkedNode(&node);
    // Copied by value, since the comparison after playback needs the old matrix.
    const OvMatrix33 inertiaBefore = body.m_InvInertiaWorld;

    OvRecordedFrame* pFrames = body.CreateRecordFrames(1);
    OvSgBodyRecFrame* pFrame = BodyFrame(pFrames);
    // Just one position component is set; the later check for (-1, 0, 0) relies on new frames
    // starting with the others at zero.
    pFrame->m_afPosition[0] = -1.0f;
    pFrame->m_Orientation.SetFromAxisAngle(OvVector3(1.0f, 0.0f, 0.0f), PI / 2.0f);
    pFrame->m_afLinearVelocity[1] = 5.0f;
    // The same frame serves as both ends, so the result is that frame with no blending to account
    // for.
    body.PlaybackFrame(pFrame, pFrame, 0.0f);

    ExpectVector(body.GetPosition(), -1.0f, 0.0f, 0.0f, "position");
    ExpectBlock(body.GetOrientation(), Rotation(OvVector3(1.0f, 0.0f, 0.0f), PI / 2.0f), "orientation");
    EXPECT_EQ(body.GetLinearVelocity().y, 5.0f);
    ExpectVector(body.GetWorldMatrix().GetRow(3), 7.0f, 8.0f, 9.0f, "world kept");
    // A quarter turn about x would move this row off (0, 1, 0), so it shows that rotation was kept
    // as well as position.
    ExpectVector(body.GetWorldMatrix().GetRow(1), 0.0f, 1.0f, 0.0f, "world kept");
    ExpectVector(node.GetLocalMatrix()->GetRow(3), 7.0f, 8.0f, 9.0f, "node gets the kept matrix");
    ExpectBlock(body.m_InvInertiaWorld, inertiaBefore, "static inertia kept");
    body.DestroyRecordFrames(pFrames);
    // The link is dropped while the node still exists, so the body does not hold a pointer to a
    // local past this point.
    body.SetLinkedNode(nullptr);
}
