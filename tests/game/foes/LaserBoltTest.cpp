/*
 * Flies a single bolt through a small physics world frame by frame and checks where it is, how it
 * ends and what it triggers. Launch starts the bolt at the muzzle, Frame updates it and then
 * closes the scene frame, and the flight loops run until IsInFlight turns false, with a cap on
 * frames so that a bolt that keeps flying cannot hang the test. The outcome is read from the
 * bolt's victim and hit fields and from the log of sound and explosion calls. TakeLog empties that
 * log, so it is also called just before a part whose entries are to be compared.
 */
#include <string>
#include <vector>

#include "FoeTestFixture.h"
#include "actor/OvSgActorRigidBodyNode.h"
#include "physics/OvCollShapeBox.h"

namespace
{
class LaserBoltTest : public FoeTest
{
protected:
    LaserBoltTest()
    {
        BuildWeapon();
        // Speed 20 m/s with muzzle tracking on. At a frame time of 0.1 s a step is 2 m, which the
        // distances in the tests below build on.
        m_Bolt.Setup(m_pLaser, m_pMuzzle, 20.0f, 1);
    }
    ~LaserBoltTest() override
    {
        for (OvCollisionObject* pObject : m_Walls)
        {
            // The wall leaves the world before it is deleted; otherwise the world would be left
            // with a dangling pointer.
            OvPhysicsManager::GetCurrent()->m_World.RemoveObject(pObject);
            delete pObject;
        }
    }
    void Frame(OvCollisionObject* pSkip = nullptr)
    {
        m_Bolt.Update(pSkip);
        EndFrame();
    }
    // A static box wall of the group across the z axis at z, 4 m wide and high.
    OvCollisionObject* Wall(float fZ, uint32_t uiGroup = 1)
    {
        // The sizes are half extents: 0.1 makes the wall 0.2 m thick, so a wall at z = 10 is met
        // at its front face, z = 9.9.
        auto* pShape = new OvCollShapeBox(OvVector3(2.0f, 2.0f, 0.1f));
        pShape->SetCollisionGroup(uiGroup);
        auto* pObject = new OvCollisionObject;
        pObject->SetShape(pShape);
        OvMatrix44 place;
        place.SetTranslation(OvVector3(0, 1, fZ));
        pObject->SetTransform(place, true);
        OvPhysicsManager::GetCurrent()->m_World.AddObject(pObject);
        m_Walls.push_back(pObject);
        return pObject;
    }
    // The player actor at the position with its collision body made.
    void ActorWithBody(const OvVector3& position, uint32_t uiRelationship)
    {
        m_pModel->m_uiBaseFlags |= Bnf_Enabled;
        PlaceModel(m_pModel, position);
        EndFrame();
        m_pActor->m_uiRelationshipToHumanPlayer = uiRelationship;
        m_pActor->m_Physics.CreateBody();
        // A failed ASSERT leaves just this helper, not the test that called it, so the caller runs
        // on without a body.
        ASSERT_NE(m_pActor->m_Physics.m_pBody, nullptr);
    }
    // Row 2 carries the stretch along the flight direction, so its length is the bolt's grown
    // length; rows 0 and 1 stay at unit length.
    float ZLength() const { return m_pLaser->m_LocalToWorld.GetRow(2).Length(); }

    LaserBolt m_Bolt;
    std::vector<OvCollisionObject*> m_Walls;
};
}  // namespace

TEST_F(LaserBoltTest, ABoltGrowsAtTheMuzzleForAnEighthSecondOrientedAlongItsDirection)
{
    m_FoeApp.m_fFrameTime = 0.05f;
    m_Bolt.Launch(nullptr);
    EXPECT_FALSE(m_pLaser->m_uiExtFlags & (Bnf_DisableRender | Bnf_DisableUpdate)) << "shown";
    // Launch already counts one frame of age, so the length starts at 4 x 0.05 = 0.2 and grows
    // until it is 1. The age is tested before it advances: the second frame below tests 0.1 and
    // stays, the third tests 0.15 and moves 20 x 0.05 = 1 m.
    EXPECT_NEAR(ZLength(), 4.0f * 0.05f, 1e-6f);
    std::vector<float> z, lengths;
    for (int i = 0; i < 6; ++i)
    {
        Frame();
        z.push_back(m_Bolt.GetPosition().z);
        lengths.push_back(ZLength());
    }
    // Ages 0.1, 0.15 at the muzzle; moving from age 0.15 (above 0.125) on.
    EXPECT_EQ(z[0], 0.0f);
    EXPECT_EQ(z[1], 0.0f);
    EXPECT_NEAR(z[2], 1.0f, 1e-5f);
    EXPECT_NEAR(lengths[0], 0.4f, 1e-5f);
    EXPECT_NEAR(lengths[2], 0.8f, 1e-5f);
    EXPECT_NEAR(lengths[3], 1.0f, 1e-5f) << "full length from 0.25 s on";
    EXPECT_NEAR(lengths[5], 1.0f, 1e-5f);
    // Rows X = d x up, Y = d x X, Z = d for d = +Z.
    const OvMatrix44& m = m_pLaser->m_LocalToWorld;
    EXPECT_EQ(m.GetRow(0).x, -1.0f);
    EXPECT_EQ(m.GetRow(1).y, -1.0f);
    EXPECT_EQ(m.GetRow(2).z, 1.0f);
    EXPECT_EQ(m.GetTranslation().y, 1.0f);
}

TEST_F(LaserBoltTest, WhileYoungATrackingBoltFollowsTheMuzzleAndAnotherKeepsItsLaunchFrame)
{
    for (uint32_t bTrack : {0u, 1u})
    {
        SCOPED_TRACE(bTrack);
        m_Bolt.Setup(m_pLaser, m_pMuzzle, 20.0f, bTrack);
        m_FoeApp.m_fFrameTime = 0.05f;
        PlaceModel(m_pMuzzle, OvVector3(0, 1, 0));
        EndFrame();
        m_Bolt.Launch(nullptr);
        // The muzzle moves and turns after the launch. The bolt's age is then 0.05 s, still below
        // 0.125 s, so the single frame below shows whether it takes over the new place and
        // direction.
        PlaceModel(m_pMuzzle, OvVector3(3, 1, 0), OvVector3(1, 0, 0));
        EndFrame();
        Frame();
        EXPECT_EQ(m_Bolt.GetPosition().x, bTrack ? 3.0f : 0.0f);
        EXPECT_EQ(m_Bolt.m_vDirection.x, bTrack ? 1.0f : 0.0f);
        m_Bolt.Reset();
    }
}

TEST_F(LaserBoltTest, AHomingBoltArrivesWhenItsStepExceedsTheRemainingDistanceEvenBehindAWall)
{
    Wall(3.0f);
    PlaceModel(m_pModel, OvVector3(0, 0, 6.5f));
    EndFrame();
    m_Bolt.Launch(m_pActor);
    std::vector<float> remaining;
    for (int i = 0; i < 10 && m_Bolt.IsInFlight(); ++i)
    {
        // Taken before the frame, so the last entry is the distance the final step had to cover.
        // In 2 m steps the distance falls 6.5, 4.5, 2.5, 0.5, and the next step exceeds 0.5.
        remaining.push_back((OvVector3(0, 1, 6.5f) - m_Bolt.GetPosition()).Length());
        Frame();
    }
    EXPECT_FALSE(m_Bolt.IsInFlight());
    EXPECT_EQ(m_Bolt.m_pVictim, m_pActor) << "through the wall: homing bolts cast no ray";
    // It arrived in the frame whose 2 m step exceeded what was left.
    EXPECT_GT(remaining.back(), 0.0f);
    EXPECT_LT(remaining.back(), 2.0f);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Trigger Bolt_Audio_Hit", "Trigger Bolt_Audio_Miss"}));
}

TEST_F(LaserBoltTest, AHomingBoltWhoseTargetLeftTheGameEndsAsAMissWhereItIs)
{
    auto* pTarget = new OvSgActorNode;
    pTarget->AddRef();
    auto* pModel = NodeAt(OvVector3(0, 0, 8));
    pModel->CommitWorldMatrix();
    pTarget->SetTransformNode(pModel);
    m_Bolt.Launch(pTarget);
    Frame();
    Frame();
    // The test's reference and the bolt's make 2. This release leaves 1, and the bolt takes being
    // the last holder as the sign that its target is gone.
    OvNodeBase::Release(pTarget);   // every other holder lets go
    EXPECT_EQ(pTarget->GetRefCount(), 1) << "only the bolt holds it";
    const OvVector3 where = m_Bolt.GetPosition();
    TakeLog();
    Frame();
    EXPECT_FALSE(m_Bolt.IsInFlight());
    EXPECT_EQ(m_Bolt.m_pVictim, nullptr);
    EXPECT_EQ(m_Bolt.m_pTarget, nullptr);
    // An enabled ricochet sound is copied, as the log shows here; the fifty-metre test disables it
    // and gets a direct trigger instead.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Copy Bolt_Audio_Ricochet", "Reset Explosion", "Link Explosion",
                                                   "Trigger Explosion", "Trigger Bolt_Audio_Miss"}));
    EXPECT_EQ(m_pExplosion->m_LocalToWorld.GetTranslation().z, where.z);
}

TEST_F(LaserBoltTest, AStraightBoltEndsAtFiftyMetresWithRicochetAndExplosionWhereItIs)
{
    m_pRicochet->m_uiBaseFlags &= ~Bnf_Enabled;
    m_Bolt.Launch(nullptr);
    int iFrames = 0;
    while (m_Bolt.IsInFlight() && iFrames++ < 100)
        Frame();
    const float fEnd = m_Bolt.GetPosition().z;
    // In 2 m steps the bolt reaches 50, which is not yet beyond the limit, and ends at 52. The
    // range also admits an end just above 50, should rounding push that step over.
    EXPECT_GT(fEnd, 50.0f);
    EXPECT_LE(fEnd, 52.0f);
    EXPECT_EQ(m_Bolt.m_pVictim, nullptr);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Trigger Bolt_Audio_Ricochet", "Reset Explosion", "Link Explosion",
                                                   "Trigger Explosion", "Trigger Bolt_Audio_Miss"}));
    EXPECT_EQ(m_pRicochet->m_LocalToWorld.GetTranslation().z, fEnd) << "a disabled ricochet is moved and triggered";
    EXPECT_EQ(m_pExplosion->m_LocalToWorld.GetTranslation().z, fEnd);
    EXPECT_TRUE(m_pLaser->m_uiExtFlags & Bnf_DisableRender) << "hidden again";
}

TEST_F(LaserBoltTest, AStraightBoltStopsAtAWallAndOnlyAFriendsBodyMakesAVictim)
{
    Wall(10.0f);
    m_Bolt.Launch(nullptr);
    for (int i = 0; i < 20 && m_Bolt.IsInFlight(); ++i)
        Frame();
    EXPECT_FALSE(m_Bolt.IsInFlight());
    EXPECT_NEAR(m_Bolt.GetPosition().z, 9.9f, 1e-3f) << "placed at the hit point";
    EXPECT_EQ(m_Bolt.m_bHitActorBody, 0);

    // Relationship 0 gives a victim; 1 and 2 stop the bolt too but end in a ricochet. The wall
    // still stands at z = 10, behind the body at 5, so the body is met first.
    for (const auto& [uiRelationship, bVictim] : {std::pair{2u, false}, std::pair{1u, false}, std::pair{0u, true}})
    {
        SCOPED_TRACE(uiRelationship);
        ActorWithBody(OvVector3(0, 0, 5), uiRelationship);
        TakeLog();
        m_Bolt.Launch(nullptr);
        for (int i = 0; i < 20 && m_Bolt.IsInFlight(); ++i)
            Frame();
        EXPECT_EQ(m_Bolt.m_bHitActorBody, 1);
        EXPECT_LT(m_Bolt.GetPosition().z, 5.0f);
        EXPECT_EQ(m_Bolt.m_pVictim, bVictim ? m_pActor : nullptr);
        const std::vector<std::string> log = TakeLog();
        EXPECT_EQ(log.front(), bVictim ? "Trigger Bolt_Audio_Hit" : "Copy Bolt_Audio_Ricochet");
        m_pActor->m_Physics.ReleaseBody();
    }
}

TEST_F(LaserBoltTest, MeshTrianglesStopABoltOnlyWithTheSurfaceFlag0x10000)
{
    for (const auto& [uiFlags, bStops] : {std::pair{0x1u, false}, std::pair{0x10000u, true}})
    {
        SCOPED_TRACE(uiFlags);
        // The lowest flag bit shifts the first wall to z = 7, and the second stands at 6. Both are
        // short of the 8 m bound, while a bolt that passes flies on to the distance limit.
        OvCollisionObject* pWall = AddMesh(OvNavWall(-2.0f, 6.0f + float(uiFlags & 1u), 2.0f,
                                                     6.0f + float(uiFlags & 1u), uiFlags));
        m_Bolt.Launch(nullptr);
        for (int i = 0; i < 40 && m_Bolt.IsInFlight(); ++i)
            Frame();
        EXPECT_EQ(m_Bolt.GetPosition().z < 8.0f, bStops);
        OvPhysicsManager::GetCurrent()->m_World.RemoveObject(pWall);
    }
}

TEST_F(LaserBoltTest, TheOwnersBodyIsSkipped)
{
    // Relationship 0 would make this actor a victim if its body were hit, so a null victim shows
    // that the skip worked.
    ActorWithBody(OvVector3(0, 0, 5), 0);
    m_Bolt.Launch(nullptr);
    for (int i = 0; i < 40 && m_Bolt.IsInFlight(); ++i)
        Frame(m_pActor->m_Physics.m_pBody);
    EXPECT_EQ(m_Bolt.m_pVictim, nullptr);
    EXPECT_GT(m_Bolt.GetPosition().z, 50.0f) << "flew through the skipped body";
    m_pActor->m_Physics.ReleaseBody();
}

TEST_F(LaserBoltTest, ThePassBySoundPlaysOnceWhenTheBoltFliesAwayFromTheCameraOrAtTheEnd)
{
    auto* pCamera = NodeAt(OvVector3(0, 1, 20));
    pCamera->CommitWorldMatrix();
    m_FoeApp.m_pCamera = pCamera;
    m_Bolt.Launch(nullptr);
    std::vector<int> passBy;
    for (int i = 0; i < 40 && m_Bolt.IsInFlight(); ++i)
    {
        Frame();
        for (const std::string& rEntry : TakeLog())
            if (rEntry == "Trigger Bolt_Audio_Miss")
                passBy.push_back(int(m_Bolt.GetPosition().z));
    }
    ASSERT_EQ(passBy.size(), 1u) << "once per flight";
    EXPECT_GE(passBy[0], 20) << "once level with or past the camera";

    m_FoeApp.m_pCamera = nullptr;
    m_Bolt.Launch(nullptr);
    long lCount = 0;
    for (int i = 0; i < 40 && m_Bolt.IsInFlight(); ++i)
    {
        Frame();
        const std::vector<std::string> log = TakeLog();
        // Counted over the whole flight, since TakeLog empties the log in each frame. Without a
        // camera there is nothing to pass, so the one sound comes from the end of the flight.
        lCount += long(std::count(log.begin(), log.end(), "Trigger Bolt_Audio_Miss"));
    }
    EXPECT_EQ(lCount, 1) << "never passed: at the end";
}
