#include <gtest/gtest.h>

#include "core/OvSgTransformNode.h"
#include "physics/OvPersistentManifold.h"

#include "physics/OvPhysicsTestFixture.h"

namespace
{
constexpr float kStep = 1.0f / 60.0f;
const OvVector3 kHalf(0.5f, 0.5f, 0.5f);

// A recording body that also logs the step's integration stages, tells at its
// contact hook whether its placement was restored while collision still sees the
// predicted one, and can flag its manifold's points for the hooks instead of the
// solver.
class StageBody : public OvRecordingBody
{
public:
    using OvRecordingBody::OvRecordingBody;
    void ApplyGravity(float fStep) override
    {
        m_rLog.Add(m_Name + " ApplyGravity");
        OvRecordingBody::ApplyGravity(fStep);
    }
    void IntegrateVelocities(float fStep) override
    {
        m_rLog.Add(m_Name + " IntegrateVelocities");
        OvRecordingBody::IntegrateVelocities(fStep);
    }
    void IntegratePosition(float fStep) override
    {
        m_rLog.Add(m_Name + " IntegratePosition");
        OvRecordingBody::IntegratePosition(fStep);
    }
    void SyncWorldTransform() override
    {
        m_rLog.Add(m_Name + " SyncWorldTransform");
        OvRecordingBody::SyncWorldTransform();
    }
    void PreStep(float fStep) override
    {
        OvRecordingBody::PreStep(fStep);
        m_fStartY = GetPosition().y;
    }
    void OnContactManifold(OvContactManifold* pManifold) override
    {
        OvRecordingBody::OnContactManifold(pManifold);
        m_uiPoints = pManifold->m_uiPointCount;
        m_bRestoredAtContacts = GetPosition().y == m_fStartY;
        m_fCollidedY = GetWorldMatrix().GetTranslation().y;
        if (m_bFlagPoints)
            for (uint32_t i = 0; i < pManifold->m_uiPointCount; ++i)
                pManifold->m_aPoints[i].m_uiFlags |= 0x1u;
    }
    void PostStep(float fStep) override
    {
        OvRecordingBody::PostStep(fStep);
        m_bForcesClearedAtPostStep = m_vForce.Length() == 0.0f && m_vTorque.Length() == 0.0f;
        m_fSleepTimerAtPostStep = GetSleepTimer();
    }

    bool m_bFlagPoints = false;
    float m_fStartY = 0.0f;
    uint32_t m_uiPoints = 0;
    bool m_bRestoredAtContacts = false;
    float m_fCollidedY = 0.0f;
    bool m_bForcesClearedAtPostStep = false;
    float m_fSleepTimerAtPostStep = -1.0f;
};

class OvPhysicsStepTest : public OvPhysicsTestBase
{
protected:
    // A static floor box with its top at y 0.
    OvSgRigidBodyNode* StaticFloor(OvSgRigidBodyNode* pBody = nullptr)
    {
        OvSgRigidBodyNode* pFloor = Box(OvVector3(5, 0.5f, 5), OvTestTranslation(0, -0.5f, 0), pBody);
        pFloor->m_uiCollisionFlags |= OV_COLLISION_STATIC;
        m_Physics.AddStaticObject(pFloor);
        return pFloor;
    }
    std::vector<std::string> LinesOf(const std::string& name) const { return m_Log.With(name + " "); }
};
}  // namespace

TEST_F(OvPhysicsStepTest, StagesComeInStepOrderAndForcesAreCleared)
{
    auto* pFloor = Own(new StageBody(m_Log, "floor"));
    StaticFloor(pFloor);
    // Resting 1 cm deep in the floor, and a box falling freely far above.
    auto* pBox = Own(new StageBody(m_Log, "box"));
    Box(kHalf, OvTestTranslation(0, 0.49f, 0), pBox);
    m_Physics.AddRigidBody(pBox);
    auto* pFree = Own(new StageBody(m_Log, "free"));
    Box(kHalf, OvTestTranslation(20, 10, 0), pFree);
    m_Physics.AddRigidBody(pFree);
    m_Log.m_Lines.clear();

    m_Physics.PhysicsStep(kStep);

    // Prediction, (collide, restore), the manifold hook, the solver's
    // preparation, the final integration, PostStep.
    const std::vector<std::string> box = {
        "box PreStep",           "box ApplyGravity",      "box IntegrateVelocities", "box IntegratePosition",
        "box SyncWorldTransform", "box OnContactManifold", "box OnPrepareContacts",   "box IntegratePosition",
        "box SyncWorldTransform", "box PostStep"};
    EXPECT_EQ(LinesOf("box"), box);
    EXPECT_TRUE(pBox->m_bRestoredAtContacts) << "the placement is restored before the manifold hook";
    EXPECT_LT(pBox->m_fCollidedY, 0.49f) << "collision saw the predicted placement";
    EXPECT_TRUE(pBox->m_bForcesClearedAtPostStep);
    EXPECT_FLOAT_EQ(pBox->GetSleepTimer(), pBox->m_fSleepTimerAtPostStep + kStep) << "the sleep pass comes last";
    EXPECT_GT(pBox->GetLinearVelocity().y, 0.0f) << "the position correction pushes it out";
    // Gravity is integrated once per step.
    EXPECT_NEAR(pFree->GetLinearVelocity().y, -9.81f * kStep, 1e-6f);
    EXPECT_NEAR(pFree->GetPosition().y, 10.0f - 9.81f * kStep * kStep, 1e-5f);
    // The static floor is not stepped, yet hears of the manifold once and of its preparation.
    const std::vector<std::string> floor = {"floor OnContactManifold", "floor OnPrepareContacts"};
    EXPECT_EQ(LinesOf("floor"), floor);
    ASSERT_GE(pBox->m_uiPoints, 1u);

    // Flagged points go to both bodies' hooks, once per point before the
    // iterations and once after, and get no impulse.
    pBox->m_bFlagPoints = true;
    const float fVy = pBox->GetLinearVelocity().y;
    m_Log.m_Lines.clear();
    m_Physics.PhysicsStep(kStep);
    const uint32_t n = pBox->m_uiPoints;
    std::vector<std::string> flagged = {"box PreStep", "box ApplyGravity", "box IntegrateVelocities",
                                        "box IntegratePosition", "box SyncWorldTransform", "box OnContactManifold",
                                        "box OnPrepareContacts"};
    flagged.insert(flagged.end(), n, "box FlaggedBefore");
    flagged.insert(flagged.end(), n, "box FlaggedAfter");
    flagged.insert(flagged.end(), {"box IntegratePosition", "box SyncWorldTransform", "box PostStep"});
    EXPECT_EQ(LinesOf("box"), flagged);
    EXPECT_EQ(m_Log.With("floor FlaggedBefore").size(), n);
    EXPECT_EQ(m_Log.With("floor FlaggedAfter").size(), n);
    EXPECT_NEAR(pBox->GetLinearVelocity().y, fVy - 9.81f * kStep, 1e-5f) << "no contact impulse";
}

TEST_F(OvPhysicsStepTest, SleepingAndDisabledBodiesAreNotSteppedButTheSolverMovesThem)
{
    for (uint32_t uiState : {OV_BODY_ASLEEP, OV_BODY_DISABLED})
    {
        SCOPED_TRACE(uiState);
        m_Physics.RemoveAllObjects();
        m_Log.m_Lines.clear();
        StaticFloor();
        auto* pLower = Own(new OvRecordingBody(m_Log, "lower"));
        Box(kHalf, OvTestTranslation(0, 0.5f, 0), pLower);
        pLower->SetActivationState(uiState);
        m_Physics.AddRigidBody(pLower);
        // A falling box already touching the lower one.
        auto* pUpper = Box(kHalf, OvTestTranslation(0, 1.49f, 0));
        pUpper->SetLinearVelocity(OvVector3(0, -5, 0));
        m_Physics.AddRigidBody(pUpper);

        m_Physics.PhysicsStep(kStep);
        EXPECT_TRUE(m_Log.With("lower PreStep").empty());
        EXPECT_TRUE(m_Log.With("lower PostStep").empty());
        EXPECT_GE(m_Log.With("lower OnContactManifold").size(), 1u) << "it hears of its contacts";
        EXPECT_LT(pLower->GetLinearVelocity().y, 0.0f) << "the solver pushed it";
        EXPECT_NEAR(pLower->GetPosition().y, 0.5f, 1e-6f) << "but did not integrate it";

        // A new contact wakes a sleeping body, which is stepped from the next step on;
        // a disabled one is never woken.
        EXPECT_EQ(pLower->GetActivationState(), uiState == OV_BODY_ASLEEP ? OV_BODY_ACTIVE : OV_BODY_DISABLED);
        m_Log.m_Lines.clear();
        m_Physics.PhysicsStep(kStep);
        EXPECT_EQ(m_Log.With("lower PreStep").size(), uiState == OV_BODY_ASLEEP ? 1u : 0u);
    }
}

TEST_F(OvPhysicsStepTest, ABodyWhoseNodeIsDisabledLeavesTheBroadPhase)
{
    auto* pNode = new OvSgTransformNode;
    pNode->AddRef();
    auto* pBody = Own(new OvRecordingBody(m_Log, "body"));
    Box(kHalf, OvTestTranslation(0, 5, 0), pBody);
    pBody->SetLinkedNode(pNode);
    m_Physics.AddRigidBody(pBody);

    m_Physics.PhysicsStep(kStep);
    EXPECT_TRUE(pBody->IsBroadPhaseEnabled());
    EXPECT_EQ(m_Log.With("body PreStep").size(), 1u);
    EXPECT_NEAR(pNode->GetLocalMatrix()->GetTranslation().y, pBody->GetWorldMatrix().GetTranslation().y, 1e-6f)
        << "the linked node follows the body";

    pNode->m_uiBaseFlags &= ~Bnf_Enabled;
    const float fY = pBody->GetPosition().y;
    m_Physics.PhysicsStep(kStep);
    EXPECT_FALSE(pBody->IsBroadPhaseEnabled());
    EXPECT_EQ(pBody->GetHandle(), -1);
    EXPECT_EQ(m_Log.With("body PreStep").size(), 1u) << "not stepped";
    EXPECT_EQ(pBody->GetPosition().y, fY);

    pNode->m_uiBaseFlags |= Bnf_Enabled;
    m_Physics.PhysicsStep(kStep);
    EXPECT_TRUE(pBody->IsBroadPhaseEnabled());
    EXPECT_NE(pBody->GetHandle(), -1);

    m_Physics.RemoveObject(pBody);
    pBody->SetLinkedNode(nullptr);
    OvNodeBase::Release(pNode);
    m_App.FlushAllDeferredDeletions();
}

TEST_F(OvPhysicsStepTest, APendingVelocityMovesOnlyThePlacementCollisionSees)
{
    auto* pBody = Own(new OvRecordingBody(m_Log, "body"));
    Box(kHalf, OvTestTranslation(0, 5, 0), pBody);
    pBody->m_uiBodyFlags &= ~OV_BODY_GRAVITY;
    m_Physics.AddRigidBody(pBody);

    // Nothing in the way: the pending velocity is consumed, the body stays.
    pBody->m_PendingVelocity.m_vLinear = OvVector3(60, 0, 0);
    m_Physics.PhysicsStep(kStep);
    EXPECT_NEAR(pBody->GetPosition().x, 0.0f, 1e-6f);
    EXPECT_EQ(pBody->m_PendingVelocity.m_vLinear.x, 0.0f);
    EXPECT_TRUE(m_Log.With("body OnContactManifold").empty());

    // A wall one metre ahead of the predicted placement's reach without it, inside
    // it with it: collision sees the predicted placement.
    auto* pWall = Box(kHalf, OvTestTranslation(1.6f, 5, 0));
    pWall->m_uiCollisionFlags |= OV_COLLISION_STATIC;
    m_Physics.AddStaticObject(pWall);
    m_Physics.PhysicsStep(kStep);
    EXPECT_TRUE(m_Log.With("body OnContactManifold").empty()) << "at rest the wall is out of reach";
    pBody->m_PendingVelocity.m_vLinear = OvVector3(60, 0, 0);
    m_Physics.PhysicsStep(kStep);
    EXPECT_EQ(m_Log.With("body OnContactManifold").size(), 1u);
    EXPECT_LT(pBody->GetPosition().x, 0.5f) << "the final position is not the predicted one";
}
