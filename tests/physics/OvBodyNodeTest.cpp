// Collision object and body node base defaults: the flags word, the activation
// state and the handle, the services through which the object reaches the rest of physics, the
// body's answers, SetWorldTransform's placement with the inverse 3x3 block and its
// world inverse inertia, and the mass notification.
#include "physics/OvSgBodyNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/OvMatrix44.h"
#include "core/OvNodeBase.h"
#include "core/OvSgTransformNode.h"

namespace
{
// A body that records SetMass and, at the moment SyncWorldTransform comes, the
// placement the body then holds.
class RecordingBody : public OvSgBodyNode
{
public:
    void SetMass(float fMass) override
    {
        m_MassCalls.push_back(fMass);
        OvSgBodyNode::SetMass(fMass);
    }
    void SyncWorldTransform() override
    {
        ++m_iUpdateCalls;
        m_vPositionAtUpdate = m_Placement.m_vPosition;
        m_InvInertiaWorldAtUpdate = m_InvInertiaWorld;
        OvSgBodyNode::SyncWorldTransform();
    }

    std::vector<float> m_MassCalls;
    int m_iUpdateCalls = 0;
    OvVector3 m_vPositionAtUpdate;
    OvMatrix33 m_InvInertiaWorldAtUpdate;
};

// What the physics library would answer for a body's shape: a fixed offset, no
// inertia, and the matrix stored. A body counts as having a shape when its
// shape override points at the dummy (never dereferenced by the body).
class FakeShapeServices : public OvBodyShapeServices
{
public:
    FakeShapeServices() { m_pPrevious = OvSgBodyNode::SetShapeServices(this); }
    ~FakeShapeServices() override { OvSgBodyNode::SetShapeServices(m_pPrevious); }
    OvVector3 GetShapeLocalOffset(const OvCollisionObject&) const override { return m_vOffset; }
    bool GetShapeLocalInertia(const OvCollisionObject&, float, OvVector3&) const override { return false; }
    void SetTransform(OvCollisionObject& object, const OvMatrix44& matrix) const override
    {
        object.m_WorldMatrix = matrix;
    }
    void GiveShape(OvSgBodyNode& body) { body.SetShapeOverride(reinterpret_cast<OvCollShape*>(m_acDummy)); }

    OvVector3 m_vOffset;
    const OvBodyShapeServices* m_pPrevious = nullptr;
    alignas(16) unsigned char m_acDummy[64] = {};
};

void ExpectVector(const OvVector3& v, float fX, float fY, float fZ)
{
    EXPECT_NEAR(v.x, fX, 1e-5f);
    EXPECT_NEAR(v.y, fY, 1e-5f);
    EXPECT_NEAR(v.z, fZ, 1e-5f);
}

// Rotation of fDegrees about Z in row form, scaled by fScale, translated by t.
OvMatrix44 RotationZ(float fDegrees, float fScale, const OvVector3& t)
{
    const float fRad = fDegrees * 3.14159265358979f / 180.0f;
    const float c = std::cos(fRad) * fScale;
    const float s = std::sin(fRad) * fScale;
    return OvMatrix44(OvVector3(c, s, 0.0f), OvVector3(-s, c, 0.0f), OvVector3(0.0f, 0.0f, fScale), t);
}
}  // namespace

TEST(OvCollisionObjectTest, NewObjectIsAnEnabledCollisionMemberInNoWorld)
{
    OvCollisionObject object;
    EXPECT_EQ(object.m_uiCollisionFlags, 0x15u);
    EXPECT_EQ(object.GetActivationState(), 2u);
    EXPECT_TRUE(object.IsBroadPhaseEnabled());
    EXPECT_FALSE(object.IsStatic());
    EXPECT_EQ(object.GetHandle(), -1);
    EXPECT_EQ(object.GetWorld(), nullptr);
    EXPECT_EQ(object.m_uiDeactivation, 0u);
    EXPECT_TRUE(object.IsCollisionObject());
    EXPECT_FALSE(object.IsRay());
    EXPECT_EQ(object.m_DebugColour.GetWord(), 0xFF808080u);
}

TEST(OvCollisionObjectTest, ActivationStateIsReadFromBitsThreeToSeven)
{
    struct Case
    {
        uint32_t uiFlags;
        uint32_t uiState;
        bool bInactive;
    };
    const Case cases[] = {
        {0x0u, 0, true},
        {0x2u | 0x4u, 0, true},               // static and enabled bits are not the state
        {1u << 3, 1, false},
        {4u << 3, 4, true},
        {(5u << 3) | 0x7u, 5, false},
        {(31u << 3) | 0xFFFFFF07u, 31, false}, // bits above 7 are not the state either
    };
    for (const Case& c : cases)
    {
        OvCollisionObject object;
        object.m_uiCollisionFlags = c.uiFlags;
        EXPECT_EQ(object.GetActivationState(), c.uiState) << std::hex << c.uiFlags;
        EXPECT_EQ(object.IsInactive(), c.bInactive) << std::hex << c.uiFlags;
    }
}

TEST(OvCollisionObjectTest, ChangedActivationStateZeroesTheDeactivationWordAndKeepsTheHandle)
{
    struct Case
    {
        uint32_t uiCurrent;
        uint32_t uiNew;
        uint32_t uiStored;
        bool bWordKept;
    };
    const Case cases[] = {
        {3, 3, 3, true},
        {3, 4, 4, false},
        {0, 31, 31, false},
        {3, 35, 3, true},    // 35 & 31 is the current state
        {2, 32, 0, false},
    };
    for (const Case& c : cases)
    {
        OvCollisionObject object;
        object.m_uiCollisionFlags = 0xFFFFFF07u | (c.uiCurrent << 3);
        object.m_uiDeactivation = 77;
        object.m_iHandle = 12;
        EXPECT_EQ(object.SetActivationState(c.uiNew), c.uiStored) << c.uiNew;
        EXPECT_EQ(object.GetActivationState(), c.uiStored);
        EXPECT_EQ(object.m_uiCollisionFlags & ~OV_COLLISION_ACTIVATION_MASK, 0xFFFFFF07u) << "other bits kept";
        EXPECT_EQ(object.m_uiDeactivation, c.bWordKept ? 77u : 0u) << c.uiCurrent << " -> " << c.uiNew;
        EXPECT_EQ(object.m_iHandle, 12) << "a handle word of 0 would name another object's handle";
        object.m_iHandle = -1;
    }
}

namespace
{
// Records what the collision object asks of the rest of physics.
class RecordingServices : public OvCollisionObjectServices
{
public:
    uint32_t AllocateObjectId() override { return m_uiNextId++; }
    void FreeObjectId(uint32_t uiId) override { m_Log.push_back("free " + std::to_string(uiId)); }
    void DeleteShape(OvCollShape*) override { m_Log.push_back("delete shape"); }
    void SetInBroadPhase(OvCollisionObject*, bool bOn) override { m_Log.push_back(bOn ? "attach" : "detach"); }
    void DrawBoundsAndShape(const OvCollisionObject*, bool bBox, const uint32_t* puiColour) override
    {
        m_Log.push_back(std::string("draw ") + (bBox ? "box " : "") + (puiColour ? std::to_string(*puiColour) : "own"));
    }
    uint32_t m_uiNextId = 40;
    std::vector<std::string> m_Log;
};
}  // namespace

TEST(OvCollisionObjectTest, BroadPhaseAndDrawingGoThroughTheInstalledServices)
{
    // Without services the flag still follows and nothing else happens.
    {
        OvCollisionObject object;
        object.SetBroadPhaseEnabled(false);
        EXPECT_FALSE(object.IsBroadPhaseEnabled());
        object.DebugDraw(true, nullptr);
    }
    RecordingServices services;
    OvCollisionObjectServices* pPrevious = SetCollisionObjectServices(&services);
    {
        OvCollisionObject object;
        EXPECT_EQ(object.GetObjectId(), 40u);
        object.SetBroadPhaseEnabled(true);  // already enabled: nothing
        object.SetBroadPhaseEnabled(false);
        object.SetBroadPhaseEnabled(false);
        object.SetBroadPhaseEnabled(true);
        object.DebugDraw(true, nullptr);    // no shape: nothing drawn
        // Never dereferenced by the body: it only asks whether a shape is set.
        alignas(16) unsigned char acShape[64] = {};
        object.SetShapeOverride(reinterpret_cast<OvCollShape*>(acShape));
        const uint32_t uiColour = 7;
        object.DebugDraw(true, nullptr);
        object.DebugDraw(false, &uiColour);
        object.SetShapeOverride(nullptr);
    }
    const std::vector<std::string> expected = {"detach", "attach", "draw box own", "draw 7", "free 40", "detach"};
    EXPECT_EQ(services.m_Log, expected);
    SetCollisionObjectServices(pPrevious);
}

TEST(OvSgBodyNodeTest, DefaultAnswersOfObjectAndBody)
{
    OvCollisionObject object;
    EXPECT_EQ(object.GetBodyNode(), nullptr);
    EXPECT_EQ(std::as_const(object).GetBodyNode(), nullptr);
    EXPECT_FALSE(object.IsWorldListener());

    RecordingBody body;
    OvCollisionObject& asObject = body;
    EXPECT_EQ(asObject.GetBodyNode(), &body);
    EXPECT_EQ(std::as_const(asObject).GetBodyNode(), &body);
    const OvRecordable& asRecordable = body;
    EXPECT_EQ(asRecordable.GetWord(), 0);

    OvSgTransformNode node;
    body.SetLinkedNode(&node);
    EXPECT_EQ(body.GetLinkedNode(), &node);
    EXPECT_EQ(node.GetRefCount(), 0) << "the link holds no reference";
    body.SetLinkedNode(nullptr);
}

TEST(OvSgBodyNodeTest, ShapeChangeRecomputesMassPropertiesWithTheCurrentMass)
{
    RecordingBody body;
    body.m_fMass = 7.5f;
    OvCollisionObject& asObject = body;
    asObject.OnShapeChanged();
    ASSERT_EQ(body.m_MassCalls.size(), 1u);
    EXPECT_EQ(body.m_MassCalls[0], 7.5f);
    EXPECT_EQ(body.GetInverseMass(), 1.0f / 7.5f);
}

TEST(OvSgBodyNodeTest, SetWorldTransformPlacesTheCentreAndTurnsTheInertiaIntoWorldSpace)
{
    FakeShapeServices services;
    services.m_vOffset = OvVector3(1.0f, 0.0f, 0.0f);
    RecordingBody body;
    services.GiveShape(body);
    body.m_iUpdateCalls = 0;
    body.m_InvInertiaLocal = OvMatrix33(OvVector3(1, 0, 0), OvVector3(0, 2, 0), OvVector3(0, 0, 3));
    // 30 degrees about Z with scale 2: the offset maps to row 0, (2 cos 30, 1, 0).
    const OvMatrix44 matrix = RotationZ(30.0f, 2.0f, OvVector3(10.0f, 20.0f, 30.0f));
    body.SetWorldTransform(matrix);

    const float c = std::cos(3.14159265358979f / 6.0f);
    ExpectVector(body.m_Placement.m_vPosition, 10.0f + 2.0f * c, 21.0f, 30.0f);
    EXPECT_EQ(body.m_Placement.m_vPosition.w, 0.0f);
    for (int iRow = 0; iRow < 3; ++iRow)
    {
        for (int iCol = 0; iCol < 4; ++iCol)
            EXPECT_EQ(body.m_Placement.m_Rotation.m[iRow][iCol], matrix.m[iRow][iCol]) << iRow << "," << iCol;
    }
    // transpose(R) x diag(1, 2, 3) x R, worked by hand: sum of Ib_k * r_k r_k^T.
    const float expected[3][3] = {{5.0f, -1.7320508f, 0.0f}, {-1.7320508f, 7.0f, 0.0f}, {0.0f, 0.0f, 12.0f}};
    for (int iRow = 0; iRow < 3; ++iRow)
    {
        for (int iCol = 0; iCol < 3; ++iCol)
            EXPECT_NEAR(body.m_InvInertiaWorld.m[iRow][iCol], expected[iRow][iCol], 1e-5f) << iRow << "," << iCol;
    }
    // The collision object is told last, with the finished placement.
    EXPECT_EQ(body.m_iUpdateCalls, 1);
    ExpectVector(body.m_vPositionAtUpdate, body.m_Placement.m_vPosition.x, body.m_Placement.m_vPosition.y, body.m_Placement.m_vPosition.z);
    EXPECT_NEAR(body.m_InvInertiaWorldAtUpdate.m[0][1], expected[0][1], 1e-5f);
}

TEST(OvSgBodyNodeTest, StaticBodyTakesThePlacementButKeepsItsWorldInertia)
{
    RecordingBody body;
    body.m_iUpdateCalls = 0;
    body.m_uiCollisionFlags = OV_COLLISION_STATIC;
    body.m_InvInertiaLocal = OvMatrix33(OvVector3(1, 0, 0), OvVector3(0, 2, 0), OvVector3(0, 0, 3));
    body.m_InvInertiaWorld = OvMatrix33(OvVector3(9, 0, 0), OvVector3(0, 9, 0), OvVector3(0, 0, 9));
    body.SetWorldTransform(RotationZ(30.0f, 1.0f, OvVector3(4.0f, 5.0f, 6.0f)));

    ExpectVector(body.m_Placement.m_vPosition, 4.0f, 5.0f, 6.0f);
    EXPECT_NEAR(body.m_Placement.m_Rotation.m[0][1], 0.5f, 1e-6f);
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(body.m_InvInertiaWorld.m[i][j], i == j ? 9.0f : 0.0f);
    }
    EXPECT_EQ(body.m_iUpdateCalls, 1);
}

// The collision object puts the shape at the offset mapped by the world matrix,
// so the centre must be found the same way: SetWorldTransform then gives the
// collision object exactly the matrix it was handed, rotated, scaled or flat.
TEST(OvSgBodyNodeTest, SetWorldTransformHandsTheSameMatrixToTheCollisionObject)
{
    struct Case
    {
        const char* pcWhat;
        OvMatrix44 matrix;
    };
    const Case cases[] = {
        {"turned", RotationZ(30.0f, 1.0f, OvVector3(4.0f, -5.0f, 6.0f))},
        {"turned and scaled", RotationZ(-120.0f, 2.5f, OvVector3(1.0f, 2.0f, 3.0f))},
        {"flat", OvMatrix44(OvVector3(), OvVector3(), OvVector3(), OvVector3(1.0f, 2.0f, 3.0f))},
        {"tiny", OvMatrix44(OvVector3(1e-15f, 0, 0), OvVector3(0, 1e-15f, 0), OvVector3(0, 0, 1e-15f),
                            OvVector3(1.0f, 2.0f, 3.0f))},
    };
    for (const Case& c : cases)
    {
        FakeShapeServices services;
        services.m_vOffset = OvVector3(0.5f, -1.0f, 2.0f);
        RecordingBody body;
        services.GiveShape(body);
        body.m_iUpdateCalls = 0;
        body.SetWorldTransform(c.matrix);
        EXPECT_EQ(body.m_iUpdateCalls, 1) << c.pcWhat;
        for (int iRow = 0; iRow < 4; ++iRow)
        {
            for (int iCol = 0; iCol < 3; ++iCol)
                EXPECT_NEAR(body.m_WorldMatrix.m[iRow][iCol], c.matrix.m[iRow][iCol], 1e-5f)
                    << c.pcWhat << " " << iRow << "," << iCol;
        }
    }
    // Not-a-number input is carried, not fatal.
    FakeShapeServices services;
    RecordingBody body;
    services.GiveShape(body);
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    body.SetWorldTransform(OvMatrix44(OvVector3(fNaN, 0, 0), OvVector3(0, fNaN, 0), OvVector3(0, 0, fNaN),
                                      OvVector3(1.0f, 2.0f, 3.0f)));
}

TEST(OvSgBodyNodeTest, ShapelessBodySitsAtRowThree)
{
    RecordingBody body;
    body.SetWorldTransform(RotationZ(45.0f, 3.0f, OvVector3(-7.0f, 8.0f, 0.25f)));
    ExpectVector(body.m_Placement.m_vPosition, -7.0f, 8.0f, 0.25f);
}
