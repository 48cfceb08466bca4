// The actor's collision body and its push-out, through the real physics manager.
#include <algorithm>
#include <cmath>

#include "OvActorPhysicsTestFixture.h"
#include "core/OvFrameBufferIndex.h"
#include "physics/OvCollShapeBox.h"
#include "physics/OvCollShapeCylinder.h"
#include "physics/OvPhysicsDebugDrawSink.h"
#include "physics/OvPhysicsHandler.h"

namespace
{
// Puts an actor's cylinder body against ramps, walls, boxes and other actors and checks how far
// the actor is pushed out of them. EnsureBody() makes the body, a frame moves the actor by its own
// step and corrects its position for the contacts, and SolverNeverMoves() confirms that the
// physics solver is not what moved the body. Tests that run several push cases share one actor, so
// each case releases the body, puts the actor back at the origin and ends the frame before the
// next contact is made. Obstacles are removed between cases for the same reason.
constexpr float kDt = 1.0f / 60.0f;

// A ramp rising along +z through the origin at the angle, facing up.
OvPackCollMeshInput Ramp(float fDegrees, uint32_t uiFlags = 0x80)
{
    const float t = std::tan(fDegrees * 3.14159265f / 180.0f);
    OvPackCollMeshInput input;
    input.m_Name = "Ramp";
    input.m_Materials = {{"Ramp", uiFlags, 0}};
    // Height is z * t, so the surface passes through the actor's origin. At 60 degrees t is 1.73
    // and the far edge at z = 2 is 3.46 m high.
    OvAddQuad(input, {-2, -1 * t, -1}, {-2, 2 * t, 2}, {2, 2 * t, 2}, {2, -1 * t, -1}, 0);
    return input;
}

// A vertical wall at x facing +x (bFacingPlusX) or -x, 2 m high.
OvPackCollMeshInput WallX(float x, bool bFacingPlusX, uint32_t uiFlags)
{
    OvPackCollMeshInput input;
    input.m_Name = "WallX";
    input.m_Materials = {{"Wall", uiFlags, 0}};
    // Swapping the sign of z0 reverses the order of the corners and with it the side the wall
    // faces. From z0 = -2 the first edges give (0, 2, 0) x (0, 2, 4) = (8, 0, 0), which is +x.
    const float z0 = bFacingPlusX ? -2.0f : 2.0f;
    OvAddQuad(input, {x, 0, z0}, {x, 2, z0}, {x, 2, -z0}, {x, 0, -z0}, 0);
    return input;
}

// A vertical wall at z facing -z, 2 m high.
OvPackCollMeshInput WallFacingMinusZ(float z, uint32_t uiFlags)
{
    OvPackCollMeshInput input;
    input.m_Name = "Level|Props|Crate";
    input.m_Materials = {{"Wall", uiFlags, 0}};
    // The corner order sets the facing: (0, 2, 0) x (4, 2, 0) = (0, 0, -8), so the front is turned
    // towards an actor at the origin.
    OvAddQuad(input, {-2, 0, z}, {-2, 2, z}, {2, 2, z}, {2, 0, z}, 0);
    return input;
}
}  // namespace

// Fixes the frame time at 1/60 s and starts the actor at rest. At the 3 m/s used below, one
// frame's own step is 0.05 m, and a push shows as a difference from that.
class OvActorBodyTest : public OvActorPhysicsTest
{
protected:
    OvActorBodyTest()
    {
        m_App.m_fFrameTime = kDt;
        Walker(m_pActor, 0.0f);
    }
    // Moves by its speed along its facing, with no ground following or falling.
    static void Walker(OvSgActorNode* pActor, float fSpeed)
    {
        // With animation motion, gravity and floor following off, a change of height can come from
        // a push alone, and the step along the facing is simply speed times frame time.
        pActor->AnimMotion = 0;
        pActor->Gravity = 0;
        pActor->StickToFloor = 0;
        pActor->CurrentSpeedMps = fSpeed;
    }
    OvSgActorRigidBodyNode* Body() { return m_pActor->m_Physics.m_pBody; }
};

TEST_F(OvActorBodyTest, TheFirstLiveUpdateMakesTheCylinderBodyAndAppendsOneListener)
{
    // The parent's update flag is cleared first to show that EnsureBody() makes nothing under a
    // parent that is not updating.
    m_pLevel->m_uiBaseFlags &= ~Bnf_ActiveUpdate;
    Place(OvVector3(1, 2, 3));
    m_pActor->m_Physics.EnsureBody();
    EXPECT_EQ(Body(), nullptr) << "the parent does not update";
    m_pLevel->m_uiBaseFlags |= Bnf_ActiveUpdate;
    m_pActor->m_Physics.EnsureBody();
    // The second call must find the body already there. A second listener would show up in the
    // count checked below.
    m_pActor->m_Physics.EnsureBody();
    ASSERT_NE(Body(), nullptr);

    OvSgActorRigidBodyNode& rBody = *Body();
    EXPECT_STREQ(rBody.GetName(), "Rovan_ActorCollision");
    EXPECT_EQ(rBody.GetOwner(), m_pActor);
    auto* pShape = dynamic_cast<OvCollShapeCylinder*>(rBody.GetShape());
    ASSERT_NE(pShape, nullptr);
    EXPECT_FLOAT_EQ(pShape->GetRadius(), 0.5f);
    EXPECT_FLOAT_EQ(pShape->GetHalfHeight(), 1.0f);
    EXPECT_EQ(pShape->GetCollisionGroup(), 2u);
    EXPECT_FLOAT_EQ(pShape->GetRestitution(), 0.5f);
    EXPECT_FLOAT_EQ(pShape->GetFriction(), 0.0f);
    EXPECT_FLOAT_EQ(rBody.m_fMass, 1.0f);
    EXPECT_EQ(rBody.GetActivationState(), 3u);
    EXPECT_EQ(rBody.m_uiBodyFlags & 0x7Fu, 0x38u) << "angular axes locked, gravity off";
    const OvVector3 at = rBody.GetPosition();
    EXPECT_FLOAT_EQ(at.x, 1.0f);
    // The actor stands at y = 2 and the cylinder's half height is 1, so the centre at 3 puts the
    // body's foot level with the actor.
    EXPECT_FLOAT_EQ(at.y, 3.0f);
    EXPECT_FLOAT_EQ(at.z, 3.0f);
    EXPECT_TRUE(rBody.IsBroadPhaseEnabled());
    EXPECT_EQ(m_pPhysics->m_Listeners.GetCount(), m_uiListenersBefore + 1);

    m_pDef->m_Physics.RecieveActorCollision = 1;
    // Both switches are cleared so that the value 1 after the release proves a reset.
    // RecieveActorCollision comes back as the 1 just set in the definition.
    m_pActor->m_Physics.PhysicsCollision = m_pActor->m_Physics.PhysicsResponse = 0;
    m_pActor->m_Physics.ReleaseBody();
    EXPECT_EQ(Body(), nullptr);
    EXPECT_EQ(m_pActor->m_Physics.m_pListener, nullptr);
    EXPECT_EQ(m_pPhysics->m_Listeners.GetCount(), m_uiListenersBefore);
    EXPECT_EQ(m_pPhysics->GetBodies().GetCount(), 0u);
    EXPECT_EQ(m_pActor->m_Physics.PhysicsCollision, 1u);
    EXPECT_EQ(m_pActor->m_Physics.PhysicsResponse, 1u);
    EXPECT_EQ(m_pActor->m_Physics.RecieveActorCollision, 1u);
}

namespace
{
// Records the cylinders the collision views draw.
class CylinderRecorder : public OvPhysicsDebugDrawSink
{
public:
    CylinderRecorder() : m_pPrevious(OvSetPhysicsDebugDraw(this)) {}
    ~CylinderRecorder() override { OvSetPhysicsDebugDraw(m_pPrevious); }
    void DrawBox(const OvMatrix44&, float, float, float, int, int, int, int, uint32_t, int, int) override {}
    void DrawSphere(uint32_t, const OvMatrix44&, float, uint32_t) override {}
    void DrawCylinder(uint32_t uiColour, const OvMatrix44& world, float fHalfHeight, float fRadius) override
    {
        m_Cylinders.push_back({uiColour, world.GetTranslation(), fHalfHeight, fRadius});
    }
    bool AddPrims(OvNodeBase*, uint32_t, uint32_t, uint32_t, OvPhysicsPrimStream&, uint32_t) override { return false; }
    void Commit(OvPhysicsPrimStream&, uint32_t, uint32_t, int32_t) override {}
    void SetWorldMatrix(const OvMatrix44&) override {}
    OvVector3 GetCameraViewAxis() override { return OvVector3(0, 0, 1); }
    uint32_t GetHighlightWord() override { return 0; }
    OvNodeBase* TakeTemporaryMaterial(uint32_t**) override { return nullptr; }

    struct Cylinder
    {
        uint32_t uiColour;
        OvVector3 centre;
        float fHalfHeight, fRadius;
    };
    std::vector<Cylinder> m_Cylinders;
    OvPhysicsDebugDrawSink* m_pPrevious;
};
}  // namespace

TEST_F(OvActorBodyTest, TheDebugViewDrawsTheBodyInItsOwnColourOnlyWithDebugPhysics)
{
    CylinderRecorder recorder;
    Place(OvVector3(1, 0, 3));
    // Drawn with the flag clear and then set while no body exists yet, so the overlay has to cope
    // with a null body in both cases.
    m_pActor->DrawDebugOverlay();
    m_pActor->m_uiDebugFlags = 1u << 6;   // DebugPhysics
    m_pActor->DrawDebugOverlay();
    EXPECT_TRUE(recorder.m_Cylinders.empty()) << "no body yet";

    m_pActor->m_Physics.EnsureBody();
    ASSERT_NE(Body(), nullptr);
    // A colour chosen by the test shows that the overlay reads the body's own field.
    Body()->m_DebugColour = OvRGBA(10, 20, 30, 255);
    m_pActor->m_uiDebugFlags = 0;
    m_pActor->DrawDebugOverlay();
    EXPECT_TRUE(recorder.m_Cylinders.empty()) << "DebugPhysics clear";
    m_pActor->m_uiDebugFlags = 1u << 6;
    m_pActor->DrawDebugOverlay();
    ASSERT_EQ(recorder.m_Cylinders.size(), 1u);
    EXPECT_EQ(recorder.m_Cylinders[0].uiColour, OvRGBA(10, 20, 30, 255).GetWord());
    EXPECT_FLOAT_EQ(recorder.m_Cylinders[0].fRadius, 0.5f);
    EXPECT_FLOAT_EQ(recorder.m_Cylinders[0].centre.x, 1.0f);
    EXPECT_FLOAT_EQ(recorder.m_Cylinders[0].centre.z, 3.0f);
}

TEST_F(OvActorBodyTest, TheBodySizeFollowsStealthAndOnlyACylinderChanges)
{
    m_pActor->m_Physics.EnsureBody();
    OvActorPhysics& rPhysics = m_pActor->m_Physics;
    // Both sizes keep the foot 0.1 m above the actor: 1.0 - 0.9 when standing and 0.5 - 0.4 in
    // stealth. The top is centre plus half height, 1.9 m and 0.9 m. Stealth is lower but wider.
    const struct
    {
        bool bStealth;
        float fHeight, fRadius, fHalfHeight, fCentre, fTop;
    } cases[] = {{false, 1.8f, 0.375f, 0.9f, 1.0f, 1.9f}, {true, 0.8f, 0.5f, 0.4f, 0.5f, 0.9f}};
    for (const auto& c : cases)
    {
        rPhysics.SetStealthCollisionSize(c.bStealth);
        const auto* pShape = static_cast<const OvCollShapeCylinder*>(Body()->GetShape());
        EXPECT_FLOAT_EQ(rPhysics.m_fHeight, c.fHeight);
        EXPECT_FLOAT_EQ(pShape->GetRadius(), c.fRadius);
        EXPECT_FLOAT_EQ(pShape->GetHalfHeight(), c.fHalfHeight);
        EXPECT_FLOAT_EQ(rPhysics.m_vBodyOffset.y, c.fCentre);
        EXPECT_FLOAT_EQ(rPhysics.GetBodyTopHeight(), c.fTop);
    }
    // The stealth case ran last, so 0.9 is the value to keep. On a cylinder the next call would
    // have made it 1.9.
    Body()->SetShape(new OvCollShapeBox(OvVector3(1, 1, 1)));
    rPhysics.SetStealthCollisionSize(false);
    EXPECT_FLOAT_EQ(rPhysics.GetBodyTopHeight(), 0.9f) << "a box body keeps the last size";
}

TEST_F(OvActorBodyTest, WalkableSlopesNeverPushWhileSteepFacesAndWallSurfacesPushOut)
{
    const struct
    {
        const char* pcCase;
        OvPackCollMeshInput mesh;
        bool bPush;
    } cases[] = {
        {"40 degree ramp", Ramp(40.0f), false},
        {"60 degree ramp", Ramp(60.0f), true},
        {"flat floor flagged 0x100 above the body's foot", [] {
             OvPackCollMeshInput input;
             input.m_Name = "Floor";
             input.m_Materials = {{"Floor", 0x100, 0}};
             OvAddFloor(input, -2, -2, 2, 2, 0.2f, 0);
             return input;
         }(),
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pcCase);
        m_pActor->m_Physics.ReleaseBody();
        OvNavMeshBodyNode* pMesh = AddNavMesh(c.mesh);
        Place(OvVector3());
        EndFrame();
        Walker(m_pActor, 3.0f);
        Frame();
        uint32_t uiPoints = 0;
        EXPECT_TRUE(SolverNeverMoves(Body(), &uiPoints));
        // Without a contact, an unmoved actor would prove nothing about the slope rule.
        EXPECT_GT(uiPoints, 0u) << "the body touches the surface";
        const OvVector3 p = Position();
        if (c.bPush)
        {
            // A push may send the actor back or up depending on the surface, so either sign is
            // accepted: less than 0.045 m of the 0.05 m step, or a rise of more than 5 mm.
            EXPECT_TRUE(p.z < 0.045f || p.y > 0.005f) << p.y << " " << p.z;
        }
        else
        {
            EXPECT_NEAR(p.z, 0.05f, 1e-4f);
            EXPECT_NEAR(p.y, 0.0f, 1e-4f);
        }
        // The mesh has to leave the world, or the next case would be pushed by both surfaces.
        m_pPhysics->RemoveObject(pMesh);
    }
}

TEST_F(OvActorBodyTest, ActorsPushEachOtherByTheirResponseTypesAlongTheGround)
{
    const struct
    {
        uint32_t uiThis, uiOther, bReceive, bOtherGives;
        float fFactor;
    } cases[] = {{1, 1, 1, 1, 1.0f},   {1, 2, 1, 1, 0.5f}, {2, 1, 1, 1, 0.5f}, {2, 2, 1, 1, 0.125f},
                 {0, 1, 1, 1, 0.0f},   {1, 0, 1, 1, 0.0f}, {1, 1, 0, 1, 0.0f}, {1, 1, 1, 0, 0.0f}};
    // Two standing radii of 0.375 m less the 0.6 m between the centres leave 0.15 m of overlap.
    // Type 1 against 2 therefore moves this actor by 0.075 m.
    const float kOverlap = 2.0f * 0.375f - 0.6f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.uiThis << "/" << c.uiOther << " receive " << c.bReceive << " give "
                                        << c.bOtherGives);
        // The other actor needs a definition of its own, since the response types and the give
        // switch are read from there and have to differ between the two.
        auto* pOtherDef = Keep(new OvDefActorNode);
        OvSgActorNode* pOther = AddActor(pOtherDef, OvVector3(0.6f, 0, 0), "Kesra");
        Walker(pOther, 0.0f);
        m_pActor->m_Physics.ReleaseBody();
        Place(OvVector3());
        EndFrame();
        m_pDef->m_Physics.ActorCollisionResponseType = c.uiThis;
        pOtherDef->m_Physics.ActorCollisionResponseType = c.uiOther;
        pOtherDef->m_Physics.GiveActorCollision = c.bOtherGives;
        m_pActor->m_Physics.RecieveActorCollision = c.bReceive;
        Frame({m_pActor, pOther});
        const OvVector3 p = Position();
        // The smallest push is 0.125 * 0.15 = 0.019 m, still more than the tolerance of 0.01, so a
        // missing push would be noticed.
        EXPECT_NEAR(p.x, -c.fFactor * kOverlap, 0.01f);
        EXPECT_NEAR(p.y, 0.0f, 1e-5f) << "pushes are horizontal";
        EXPECT_TRUE(SolverNeverMoves(Body()));
        // The other actor gives up its body and its place in the scene, so the next case meets one
        // neighbour and not two at the same spot.
        pOther->m_Physics.ReleaseBody();
        pOther->SetTransformNode(nullptr);
    }
}

TEST_F(OvActorBodyTest, OnlyCollisionMeshesMarkedForActorsPush)
{
    // 0x20000 is the bit that counts: 0xF0000 contains it, while 0xD0000 has the other three bits
    // of that group and must not push.
    for (uint32_t uiFlags : {0xF0000u, 0x20000u, 0xD0000u, 0u})
    {
        SCOPED_TRACE(uiFlags);
        m_pActor->m_Physics.ReleaseBody();
        Place(OvVector3());
        EndFrame();
        OvSgBodyNode* pWall = AddCollisionMesh(WallFacingMinusZ(0.2f, 0x80), uiFlags);
        Frame();
        // The wall is 0.2 m ahead and the body's radius is 0.375 m, so a marked mesh moves the
        // actor back by 0.175 m.
        const float fExpected = (uiFlags & 0x20000u) ? -(0.375f - 0.2f) : 0.0f;
        EXPECT_NEAR(Position().z, fExpected, 0.01f);
        EXPECT_NEAR(Position().y, 0.0f, 1e-5f);
        m_pPhysics->RemoveObject(pWall);
    }
}

// A crate the player walks into stops the body along the ground as a wall
// does (a static convex body is still no wall), and the solver moves neither.
TEST_F(OvActorBodyTest, ALooseBodyStopsTheActorAlongTheGroundAndStaysPut)
{
    for (const bool bLoose : {true, false})
    {
        SCOPED_TRACE(bLoose ? "loose" : "static");
        m_pActor->m_Physics.ReleaseBody();
        Place(OvVector3());
        EndFrame();
        auto* pBox = new OvSgRigidBodyNode;
        pBox->SetShape(new OvCollShapeBox(OvVector3(0.5f, 0.5f, 0.5f)));
        pBox->SetMass(5.0f);
        // Without gravity the loose box does not fall during the frame, which would shift the
        // contact and upset the check on its position below.
        pBox->m_fGravityFactor = 0.0f;
        OvMatrix44 at;
        // The body's foot sits 0.1 m over the actor's: the box reaches it from
        // below its middle, 0.2 m in front.
        at.SetTranslation(OvVector3(0, 0.5f, 0.7f));
        at.m[3][3] = 1.0f;
        pBox->SetWorldTransform(at);
        // Shape, mass and place are the same in both cases. Only the way the box joins the world
        // differs, so a different push comes from that.
        if (bLoose)
        {
            m_pPhysics->AddRigidBody(pBox);
        }
        else
        {
            pBox->m_uiCollisionFlags |= OV_COLLISION_STATIC;
            m_pPhysics->AddStaticObject(pBox);
        }
        m_Bodies.push_back(pBox);
        Frame();
        uint32_t uiPoints = 0;
        EXPECT_TRUE(SolverNeverMoves(Body(), &uiPoints));
        // Checked for the static box too: it is touched but does not push, which is different from
        // being missed.
        EXPECT_GT(uiPoints, 0u) << "the body touches the box";
        // The actor's speed is 0, so the movement is the push alone. The near face of the box is
        // at 0.7 - 0.5 = 0.2 m, which gives 0.375 - 0.2 = 0.175 m.
        EXPECT_NEAR(Position().z, bLoose ? -(0.375f - 0.2f) : 0.0f, 0.01f);
        EXPECT_NEAR(Position().x, 0.0f, 1e-3f);
        EXPECT_NEAR(Position().y, 0.0f, 1e-5f) << "pushed along the ground, never up";
        EXPECT_NEAR(pBox->GetPosition().z, 0.7f, 1e-4f) << "the solver left the box";
        m_pPhysics->RemoveObject(pBox);
    }
}

TEST_F(OvActorBodyTest, OppositePushesCancelAndPushesOneWayKeepTheLargest)
{
    // Each wall is 0.3 m away and cuts 0.075 m into the body, and the two pushes are equal and
    // opposite.
    AddNavMesh(WallX(0.3f, false, 0x100));
    OvNavMeshBodyNode* pLeft = AddNavMesh(WallX(-0.3f, true, 0x100));
    Frame();
    EXPECT_NEAR(Position().x, 0.0f, 1e-3f) << "squeezed from both sides";

    m_pPhysics->RemoveObject(pLeft);
    // The wall at 0.3 stays, so two walls now push towards -x, by 0.075 m and 0.125 m. The larger
    // is expected; the sum would be 0.2 m.
    AddNavMesh(WallX(0.25f, false, 0x100));
    m_pActor->m_Physics.ReleaseBody();
    Place(OvVector3());
    EndFrame();
    Frame();
    EXPECT_NEAR(Position().x, -(0.375f - 0.25f), 0.01f) << "the deeper wall alone, not the sum";
}

// As the game runs a frame: the motion before the world pass, the physics
// step after it, and the frame's buffers flipped at its end, so the motion
// reads a world copy that does not hold the last frame's move.
TEST_F(OvActorBodyTest, AWalkPressedAlongAWallNeverMovesFasterThanItsSpeed)
{
    // Scaled to unit length, so the actor's speed stays 3 m/s. Most of it points at the wall and
    // about 0.29 of it runs along it.
    const OvVector3 along = OvVector3(0.3f, 0.0f, 1.0f) * (1.0f / std::sqrt(1.09f));
    // The long frame makes a step of 0.36 m, nearly the body's radius, which tests the push-out
    // with deep contacts.
    for (const float fDt : {1.0f / 60.0f, 0.12f})
    {
        SCOPED_TRACE(fDt);
        m_App.m_fFrameTime = fDt;
        m_pActor->m_Physics.ReleaseBody();
        // Left-over time from the previous case would otherwise count towards the physics steps of
        // this one.
        m_pPhysics->m_fAccumulator = 0.0f;
        OvNavMeshBodyNode* pWall = AddNavMesh(WallFacingMinusZ(1.0f, 0x100));
        Place(OvVector3(), along);
        EndFrame();
        float fMostStep = 0.0f;
        // Two seconds: 1.7 m along the wall, short of its end.
        for (int i = 0; i < int(2.0f / fDt); ++i)
        {
            const OvVector3 before = LocalPosition();
            Walker(m_pActor, 3.0f);
            PhysicsUpdate(m_pActor);
            Motion(m_pActor);
            m_pLevel->RefreshWorldMatricesTree(1, 0);
            PhysicsFrame();
            OvFlipFrameBufferIndex();
            OvVector3 step = LocalPosition() - before;
            // Clears w so that it cannot add to the measured length.
            step.w = 0.0f;
            fMostStep = std::max(fMostStep, step.Length());
            // The body would rest at 1.0 - 0.375 = 0.625. The limit of 0.8 allows some overlap but
            // fails if the actor is working its way through.
            ASSERT_LT(LocalPosition().z, 1.0f - 0.2f) << "frame " << i << ": into the wall";
        }
        // The limit for one frame is 0.05 m at 1/60 s and 0.36 m at 0.12 s, plus 1 percent for
        // rounding. A push added on top of the walk would go over it.
        EXPECT_LE(fMostStep, 3.0f * fDt * 1.01f) << "faster than the walk";
        EXPECT_GT(LocalPosition().x, 0.5f) << "it slides along the wall";
        // Flipping the buffers changed a shared index, so it is reset before the next case places
        // its actor.
        OvResetFrameBufferIndex();
        m_pPhysics->RemoveObject(pWall);
    }
}

TEST_F(OvActorBodyTest, ResponseOffReportsContactsAndPushesNothing)
{
    AddNavMesh(Ramp(60.0f));
    Walker(m_pActor, 3.0f);
    m_pActor->m_Physics.EnsureBody();
    // The 60 degree ramp pushes an actor whose response is on, so the full 0.05 m step below shows
    // that this switch stopped the push while contacts were still reported.
    m_pActor->m_Physics.PhysicsResponse = 0;
    Frame();
    uint32_t uiPoints = 0;
    EXPECT_TRUE(SolverNeverMoves(Body(), &uiPoints));
    EXPECT_GT(uiPoints, 0u);
    EXPECT_NEAR(Position().z, 0.05f, 1e-4f);
}

TEST_F(OvActorBodyTest, ActorsOutsideCollisionGetADisabledBodyAndAreNeverPushed)
{
    AddNavMesh(Ramp(60.0f));
    for (int iCase = 0; iCase < 2; ++iCase)
    {
        SCOPED_TRACE(iCase == 0 ? "in a cut-scene" : "master switch off");
        m_pActor->m_Physics.ReleaseBody();
        // Each case has one reason to be outside collision: the first is in a cut-scene with the
        // master switch on, the second has the switch off and no cut-scene. Both are set before
        // the frame that makes the body.
        m_pActor->InCutscene = iCase == 0 ? 1u : 0u;
        m_pDef->m_Physics.MasterPhysicsCollisionEnabled = iCase == 0 ? 1u : 0u;
        Place(OvVector3());
        EndFrame();
        Walker(m_pActor, 3.0f);
        Frame();
        // The body is still made in both cases; it is kept out of the broad phase and so meets no
        // contacts.
        ASSERT_NE(Body(), nullptr);
        EXPECT_FALSE(Body()->IsBroadPhaseEnabled());
        EXPECT_NEAR(Position().z, 0.05f, 1e-5f) << "moved by its own step, no correction";
    }
}

TEST_F(OvActorBodyTest, TheBodyIsAimedAtTheFramesMoveAndRestsWithoutAFrameDelta)
{
    m_pActor->m_Physics.EnsureBody();
    for (float fDelta : {kDt, 0.0f, -kDt})
    {
        m_App.m_fFrameTime = fDelta;
        m_pActor->m_vFrameDisplacement = OvVector3(0, 0, 0.5f);
        m_pActor->m_Physics.BeginPhysicsFrame();
        m_pActor->m_Physics.PrepareBodyForStep();
        // The velocity is what carries the body over the frame's displacement: 0.5 m in 1/60 s is
        // 30 m/s. A zero or negative delta gives 0, which also avoids a division by zero.
        const float fExpected = fDelta > 0.0f ? 0.5f / fDelta : 0.0f;
        EXPECT_FLOAT_EQ(Body()->GetLinearVelocity().z, fExpected) << fDelta;
        EXPECT_FLOAT_EQ(Body()->GetPosition().y, 1.0f);
    }
}

TEST_F(OvActorBodyTest, SwitchesSyncTheBodyAndSetPositionLeavesItAtTheLastFrame)
{
    OvActorPhysics& rPhysics = m_pActor->m_Physics;
    rPhysics.EnsureBody();
    const uint32_t uiSyncs = rPhysics.m_uiSyncCount;
    // Collision is already on, so the call must return without a sync. The sync count makes that
    // visible where the body's position would not.
    rPhysics.SetPhysicsCollision(1);
    EXPECT_EQ(rPhysics.m_uiSyncCount, uiSyncs) << "unchanged: nothing done";
    rPhysics.SetPhysicsCollision(0);
    EXPECT_EQ(rPhysics.m_uiSyncCount, uiSyncs + 1);
    EXPECT_FALSE(Body()->IsBroadPhaseEnabled());
    rPhysics.SetPhysicsCollision(1);
    EXPECT_TRUE(Body()->IsBroadPhaseEnabled());

    m_pActor->SetPosition(OvVector3(4, 0, 0));
    EXPECT_FLOAT_EQ(Body()->GetPosition().x, 0.0f) << "synced before the move";
    // SyncBodyToActor() takes the actor's place from the last finished frame. The new x = 4
    // reaches the body only once the frame has ended and a sync follows.
    EndFrame();
    rPhysics.SyncBodyToActor();
    EXPECT_FLOAT_EQ(Body()->GetPosition().x, 4.0f);
    EXPECT_FLOAT_EQ(Body()->GetPosition().y, 1.0f);
}

TEST_F(OvActorBodyTest, ResetAndTeardownReleaseTheBodyForTheNextUpdateToRemake)
{
    m_pActor->m_Physics.EnsureBody();
    m_pActor->Reset(nullptr);
    EXPECT_EQ(Body(), nullptr);
    EXPECT_EQ(m_pPhysics->m_Listeners.GetCount(), m_uiListenersBefore);
    // After a reset the body can be made again by the usual call, which gives DeleteRuntimeData()
    // a live body to release.
    m_pActor->m_Physics.EnsureBody();
    ASSERT_NE(Body(), nullptr);
    m_pActor->DeleteRuntimeData();
    EXPECT_EQ(Body(), nullptr);
    EXPECT_EQ(m_pPhysics->GetBodies().GetCount(), 0u);
}
