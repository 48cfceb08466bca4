/*
 * Drives a body instance node by hand, without the frame driver, and checks what it does to the
 * bodies it owns. Each frame sets the clock and the node's world matrix and then calls
 * PostTransformUpdate, which carries static bodies along and derives their velocities from the
 * move and the frame time. Dynamic bodies keep their own place. The later tests cover the end of
 * the bodies' lives: their deletion with the node's runtime data, and the attached body that is
 * taken out of the simulation but not deleted.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/OvFrameBufferIndex.h"
#include "physics/OvNavMeshBodyNode.h"
#include "physics/OvSgBodyInstanceNode.h"

#include "physics/OvPhysicsTestFixture.h"

namespace
{
constexpr float kStep = 1.0f / 60.0f;

// Tells when it is deleted.
class CountedBody : public OvSgRigidBodyNode
{
public:
    // Holds a reference to the caller's counter, so the body has to be deleted before that counter
    // goes out of scope.
    explicit CountedBody(int& rDeleted) : m_rDeleted(rDeleted) {}
    ~CountedBody() override { ++m_rDeleted; }
    int& m_rDeleted;
};

// Rows are the axes and row 3 is the translation. SetRow is given three components, so the corner
// element is set separately.
OvMatrix44 RotationY(float fRadians, const OvVector3& at = OvVector3())
{
    OvMatrix44 m;
    const float c = std::cos(fRadians), s = std::sin(fRadians);
    m.SetRow(0, OvVector3(c, 0, -s));
    m.SetRow(1, OvVector3(0, 1, 0));
    m.SetRow(2, OvVector3(s, 0, c));
    m.SetRow(3, at);
    m.m[3][3] = 1.0f;
    return m;
}

class OvBodyInstanceTest : public OvPhysicsTestBase
{
protected:
    OvBodyInstanceTest()
    {
        m_pNode = new OvSgBodyInstanceNode;
        m_pNode->AddRef();
        m_pStatic = new OvSgRigidBodyNode;
        m_pStatic->m_uiCollisionFlags |= OV_COLLISION_STATIC;
        m_pNode->AddBody(m_pStatic);
    }
    // The bodies go first, while the node still lists them, then the node's reference. The flush
    // carries out deletions that were put off, while the application and the physics manager of
    // the base fixture still exist.
    ~OvBodyInstanceTest() override
    {
        m_pNode->DeleteRuntimeData();
        OvNodeBase::Release(m_pNode);
        m_App.FlushAllDeferredDeletions();
    }
    // The node's world matrix of this frame, then the frame driver's call.
    void Frame(const OvMatrix44& world, float fDelta)
    {
        m_Clock.m_fFrameTime = fDelta;
        m_pNode->GetWorldMatrix(FrameBufferIndex.load()) = world;
        m_pNode->PostTransformUpdate();
    }

    OvSgBodyInstanceNode* m_pNode = nullptr;
    OvSgRigidBodyNode* m_pStatic = nullptr;   // owned by the node
};
}  // namespace

TEST_F(OvBodyInstanceTest, AStaticBodyFollowsTheNodeWithTheVelocityOfTheMove)
{
    Frame(OvTestTranslation(0.1f, 0, 0), kStep);
    // 0.1 m in 1/60 s is 6 m/s, measured from the origin where the body started.
    EXPECT_NEAR(m_pStatic->GetLinearVelocity().x, 6.0f, 1e-4f);
    EXPECT_NEAR(m_pStatic->GetLinearVelocity().y, 0.0f, 1e-6f);
    EXPECT_NEAR(m_pStatic->GetWorldMatrix().GetTranslation().x, 0.1f, 1e-7f);
    EXPECT_NEAR(m_pStatic->GetAngularVelocity().Length(), 0.0f, 1e-5f);

    // Standing still from then on: zero velocities in every later frame.
    for (int i = 0; i < 3; ++i)
    {
        Frame(OvTestTranslation(0.1f, 0, 0), kStep);
        EXPECT_EQ(m_pStatic->GetLinearVelocity().x, 0.0f);
        EXPECT_NEAR(m_pStatic->GetAngularVelocity().Length(), 0.0f, 1e-6f);
    }
}

TEST_F(OvBodyInstanceTest, ATurnGivesAngularVelocityAboutItsAxisOnly)
{
    const float a = 0.01f;
    Frame(RotationY(a), kStep);
    const OvVector3 w = m_pStatic->GetAngularVelocity();
    // 0.01 rad in 1/60 s is 0.6 rad/s, allowed to be off by a thousandth. The absolute value
    // leaves the sign of the turn open.
    EXPECT_NEAR(std::fabs(w.y), a / kStep, 1e-3f * a / kStep);
    EXPECT_NEAR(w.x, 0.0f, 1e-4f);
    EXPECT_NEAR(w.z, 0.0f, 1e-4f);

    // A quarter turn about z puts D[1][0] at the limit: z takes +-pi/2, x 0.
    Frame(OvMatrix44(), kStep);
    Frame(OvTestRotationZ(-1.5707964f), kStep);
    const OvVector3 q = m_pStatic->GetAngularVelocity();
    // A quarter turn in one frame is 1.5708 * 60, about 94.2 rad/s.
    EXPECT_NEAR(std::fabs(q.z), 1.5707964f / kStep, 1e-3f);
    EXPECT_EQ(q.x, 0.0f);
}

TEST_F(OvBodyInstanceTest, PausedClockMovesTheBodiesAndKeepsTheirVelocities)
{
    Frame(OvTestTranslation(0.1f, 0, 0), kStep);
    // A frame time of zero gives nothing to divide the move by, so the body is placed at 0.5 and
    // its velocity stays at the 6 m/s of the frame before.
    Frame(OvTestTranslation(0.5f, 0, 0), 0.0f);
    EXPECT_NEAR(m_pStatic->GetWorldMatrix().GetTranslation().x, 0.5f, 1e-7f);
    EXPECT_NEAR(m_pStatic->GetLinearVelocity().x, 6.0f, 1e-4f) << "the velocity of the last timed frame";
}

TEST_F(OvBodyInstanceTest, DynamicBodiesAreLeftAlone)
{
    // Added to the same node but without the static flag, so the node's move to 0.1 must leave it
    // at 2.
    auto* pDynamic = new OvSgRigidBodyNode;
    pDynamic->SetWorldTransform(OvTestTranslation(2, 0, 0));
    m_pNode->AddBody(pDynamic);
    Frame(OvTestTranslation(0.1f, 0, 0), kStep);
    EXPECT_NEAR(pDynamic->GetWorldMatrix().GetTranslation().x, 2.0f, 1e-7f);
    EXPECT_EQ(pDynamic->GetLinearVelocity().x, 0.0f);
}

TEST_F(OvBodyInstanceTest, DeleteRuntimeDataRemovesAndDeletesTheBodiesOnce)
{
    int iDeleted = 0;
    auto* pBody = new CountedBody(iDeleted);
    m_pNode->AddBody(pBody);
    // A null entry is allowed in the list; drawing and deleting both have to step over it.
    m_pNode->AddBody(nullptr);
    m_Physics.AddRigidBody(pBody);
    m_Physics.AddStaticObject(m_pStatic);
    m_pNode->DebugRender();  // passes over the null entry

    m_pNode->DeleteRuntimeData();
    EXPECT_EQ(iDeleted, 1);
    EXPECT_EQ(m_Physics.GetBodies().GetCount(), 0u);
    EXPECT_EQ(m_Physics.GetStaticObjects().GetCount(), 0u);
    EXPECT_EQ(m_pNode->GetBodies().GetCount(), 0u);
    m_pNode->DeleteRuntimeData();
    EXPECT_EQ(iDeleted, 1) << "the second time finds nothing";

    // Without a physics manager the bodies are still deleted.
    m_App.m_apCachedManagers[OvCached_Physics] = nullptr;
    m_pNode->AddBody(new CountedBody(iDeleted));
    m_pNode->DeleteRuntimeData();
    EXPECT_EQ(iDeleted, 2);
    // Put back because the fixture's destructor calls DeleteRuntimeData once more and the base
    // fixture is taken down after it.
    m_App.m_apCachedManagers[OvCached_Physics] = &m_Physics;
}

TEST_F(OvBodyInstanceTest, RemovingFromTheTreeTakesTheAttachedBodyOutOfTheSimulation)
{
    // Owned by the fixture, not by the node's list: leaving the tree removes it from the world,
    // and it can still be asked for its world afterwards.
    auto* pBody = Own(new OvSgRigidBodyNode);
    m_Physics.AddRigidBody(pBody);
    m_pNode->m_pAttachedBody = pBody;
    m_pNode->OnRemovingFromTree();
    EXPECT_EQ(m_Physics.GetBodies().GetCount(), 0u);
    EXPECT_EQ(pBody->GetWorld(), nullptr);
    m_pNode->m_pAttachedBody = nullptr;
    m_pNode->OnRemovingFromTree();  // nothing attached: nothing happens
}

// Set up as the navigation mesh does: static, disabled, out of collision-object
// bit 0, a static object of the manager. It is marked by type bit 1, follows its
// node and is neither woken by the node's velocities nor stepped.
TEST_F(OvBodyInstanceTest, ANavMeshBodyFollowsItsNodeAndStaysDisabled)
{
    auto* pNav = new OvNavMeshBodyNode;
    EXPECT_EQ(pNav->m_uiType & OV_SAP_TYPE_NAV_MESH_BODY, OV_SAP_TYPE_NAV_MESH_BODY);
    EXPECT_EQ(pNav->m_uiType & 0x1u, 0x1u) << "still a broad-phase object";
    pNav->m_uiCollisionFlags |= OV_COLLISION_STATIC;
    pNav->SetActivationState(OV_BODY_DISABLED);
    pNav->m_uiCollisionFlags &= ~0x1u;
    m_pNode->AddBody(pNav);
    m_Physics.AddStaticObject(pNav);

    Frame(OvTestTranslation(0, 2, 0), kStep);
    EXPECT_NEAR(pNav->GetWorldMatrix().GetTranslation().y, 2.0f, 1e-6f);
    // 2 m in 1/60 s is 120 m/s, a speed at which a body that may wake would do so.
    EXPECT_NEAR(pNav->GetLinearVelocity().y, 120.0f, 1e-3f);
    EXPECT_EQ(pNav->GetActivationState(), OV_BODY_DISABLED) << "fast, yet not woken";
    m_Physics.PhysicsStep(kStep);
    EXPECT_EQ(m_Physics.GetActiveBodies().GetCount(), 0u);
    // Had the step moved it by its velocity, it would stand at 4 after another 1/60 s; it stays at
    // 2, where the node put it.
    EXPECT_NEAR(pNav->GetWorldMatrix().GetTranslation().y, 2.0f, 1e-6f);
}
