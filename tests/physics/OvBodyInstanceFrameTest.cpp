// Instanced bodies in real frames of the frame driver: the node's world matrix is
// recomputed after the scene update, its static bodies follow it there, and the
// physics manager's post-update comes after that.
#include <gtest/gtest.h>

#include <vector>

#include "core/OvMatrix44.h"
#include "physics/OvPhysicsListener.h"
#include "physics/OvPhysicsManager.h"
#include "physics/OvSgBodyInstanceNode.h"
#include "physics/OvSgRigidBodyNode.h"

#include "render/gl/OvWindowTestFixture.h"

namespace
{
// Notes where the static body stands, and how fast it goes, when the frame's
// physics begins.
class FrameStartListener : public OvPhysicsListener
{
public:
    explicit FrameStartListener(const OvSgBodyNode& rBody) : m_rBody(rBody) {}
    void OnBeforeFrameStep() override
    {
        m_X.push_back(m_rBody.GetWorldMatrix().GetTranslation().x);
        m_Vx.push_back(m_rBody.GetLinearVelocity().x);
    }
    const OvSgBodyNode& m_rBody;
    std::vector<float> m_X;
    std::vector<float> m_Vx;
};

class OvBodyInstanceFrameTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // The scene update queues moved nodes with the cached window manager.
        m_pManager->SetName("OvWindowManager");
        m_pApp->CacheManagerPointers();
        m_pPhysics = frametest::MakeStatic<OvPhysicsManager>();
        m_pApp->JoinPostUpdateList(m_pPhysics);
    }
    void TearDown() override
    {
        if (m_pScene)
            m_pScene->RemoveFromTree(1, 0);
        m_pApp->m_PostUpdateList.Empty();
        delete m_pPhysics;
        FrameTest::TearDown();
    }
    OvPhysicsManager* m_pPhysics = nullptr;
    OvSgSceneNode* m_pScene = nullptr;
};
}  // namespace

TEST_F(OvBodyInstanceFrameTest, StaticBodiesFollowTheirNodeBeforeTheFramesPhysics)
{
    ASSERT_EQ(m_pApp->GetCachedManager(OvCached_Physics), m_pPhysics) << "the new manager is the cached one";
    AddWindow("A");
    auto* pInstance = Hold(new OvSgBodyInstanceNode);
    pInstance->SetName("Lift_Collision");
    pInstance->m_uiExtFlags |= 0x80u;
    auto* pBody = new OvSgRigidBodyNode;
    pBody->m_uiCollisionFlags |= OV_COLLISION_STATIC;
    pInstance->AddBody(pBody);
    m_pPhysics->AddStaticObject(pBody);
    m_pScene = m_pScenes->CreateScene();
    m_Held.push_back(m_pScene);  // CreateScene's reference
    m_pScene->m_uiBaseFlags &= ~Bnf_ResetPending;
    m_pScene->AddChild(pInstance);

    FrameStartListener listener(*pBody);
    m_pPhysics->m_Listeners.Append(&listener);

    // Moved once, then standing still for three frames.
    OvMatrix44* pLocal = pInstance->GetLocalMatrixForWrite();
    ASSERT_NE(pLocal, nullptr);
    pLocal->SetRow(3, OvVector3(0.1f, 0, 0));
    pLocal->m[3][3] = 1.0f;
    RunFrames(4);

    ASSERT_EQ(listener.m_X.size(), 4u);
    for (size_t i = 0; i < listener.m_X.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(listener.m_X[i], 0.1f, 1e-6f) << "the body stands where the node went before the step";
    }
    EXPECT_GT(listener.m_Vx[0], 0.0f) << "the move's velocity";
    for (size_t i = 1; i < listener.m_Vx.size(); ++i)
        EXPECT_EQ(listener.m_Vx[i], 0.0f) << "still standing, the hook still runs: frame " << i;

    m_pPhysics->m_Listeners.Clear();
    pInstance->DeleteRuntimeData();
    EXPECT_EQ(m_pPhysics->GetStaticObjects().GetCount(), 0u);
}
