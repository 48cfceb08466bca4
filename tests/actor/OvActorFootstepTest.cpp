// The foot rays under the rig's "Foot_L" and "Foot_R" channels and the footstep
// messages they send to the "NAV_CHARACTER_EVENTS" channel.
#include <bit>
#include <string>
#include <vector>

#include "OvActorPhysicsTestFixture.h"
#include "core/OvManagerBase.h"
#include "core/OvMessage.h"

namespace
{
// Checks that a foot coming down on the floor sends one message with the right content, and that a
// foot staying down or landing on a bare surface sends none. The fixture lays a two-part floor,
// and a test puts a rig under the model, moves its channels to a height and calls Update to run
// one physics step. Messages reach the recording channel through the application's first manager
// and are copied there into the list that Sent returns. A step is sent on the change from no hit
// to hit, so a test needs an Update with the feet up before the one with the feet down.
struct SentStep
{
    uint32_t uiId, uiKind;
    // The message carries its parameter as a 32-bit word; the recorder reads the same bits as a
    // float.
    float fParam;
    OvNodeBase* pSender;
    // Taken inside HandleMessage, because the extra reference is gone again once the delivery is
    // over.
    int32_t iSenderRefs;
};

class RecordingNavChannel : public OvMessageHandlerBase
{
public:
    RecordingNavChannel() { m_Name = "NAV_CHARACTER_EVENTS"; }
    void HandleMessage(OvMessage* pMessage) override
    {
        m_Sent.push_back({pMessage->GetId(), pMessage->m_uiKind, std::bit_cast<float>(pMessage->m_uiParam),
                          pMessage->m_pSender, pMessage->m_pSender ? pMessage->m_pSender->GetRefCount() : 0});
    }
    std::vector<SentStep> m_Sent;
};

class NavChannelManager : public OvManagerBase
{
public:
    // The list points at the manager's own member, so a copied or moved manager would still refer
    // to the old channel.
    NavChannelManager() { m_MessageHandlers.Append(static_cast<void*>(&m_Channel)); }
    RecordingNavChannel m_Channel;
};

// The test application with the recording channel among its managers' channels.
class FootstepApplication : public OvTestApplication
{
public:
    OvManagerBase* GetFirstManager() const override { return m_pManager; }
    OvManagerBase* m_pManager = nullptr;
};
}  // namespace

class OvActorFootstepTest : public OvActorPhysicsTest
{
protected:
    OvActorFootstepTest()
    {
        m_Steps.m_fFrameTime = 1.0f / 30.0f;
        m_Steps.m_pManager = &m_Manager;
        OvPackCollMeshInput input;
        input.m_Name = "Floor";
        // The 5 comes back as the message's kind in the step message test.
        input.m_Materials = {{"Gravel", 0x80, 5}};
        // Gravel covers z from -3 to 3 and the bare part z from 3 to 6. Both lie at height 0, so a
        // channel's height is also its distance from the floor.
        OvAddFloor(input, -3, -3, 3, 3, 0.0f, 0);
        OvAddFloor(input, -3, 3, 3, 6, 0.0f);   // no material
        AddNavMesh(input);
    }

    // An animator under the model with the named channels, both feet at the height.
    OvSgAnimatorNode* Rig(const std::vector<std::string>& names, float fFootHeight)
    {
        OvSgAnimatorNode* pAnimator = AddAnimator(names);
        SetFeet(pAnimator, fFootHeight);
        return pAnimator;
    }
    static void SetFeet(OvSgAnimatorNode* pAnimator, float fHeight)
    {
        // Both matrix banks get the height, so the result does not depend on which one the physics
        // step reads. Every channel moves, not just the feet.
        for (auto& rBank : pAnimator->m_aModelMatrices)
            for (OvMatrix44& m : rBank)
            {
                m = OvMatrix44::Identity;
                m.m[3][1] = fHeight;
            }
    }
    void Update() { PhysicsUpdate(m_pActor); }
    const std::vector<SentStep>& Sent() const { return m_Manager.m_Channel.m_Sent; }

    // Declared before the application that points to it, so it is destroyed after it.
    NavChannelManager m_Manager;
    FootstepApplication m_Steps;
};

TEST_F(OvActorFootstepTest, FeetAreTheExactlyNamedChannelsLookedForUntilFound)
{
    Update();
    EXPECT_EQ(m_pActor->m_Physics.m_iLeftFootBone, -1) << "no animator yet";
    // The decoys differ by a suffix and by case. The right foot stands before the left, so indices
    // 3 and 4 can only come from the names, not from the order.
    OvSgAnimatorNode* pAnimator = Rig({"Hips", "Foot_L2", "foot_l", "Foot_R", "Foot_L"}, 0.1f);
    Update();
    EXPECT_EQ(m_pActor->m_Physics.m_iLeftFootBone, 4);
    EXPECT_EQ(m_pActor->m_Physics.m_iRightFootBone, 3);
    pAnimator->RemoveFromTree(1, 0);

    // Found indices are kept, so they go back to -1 to make the search run again on the second
    // rig.
    m_pActor->m_Physics.m_iLeftFootBone = m_pActor->m_Physics.m_iRightFootBone = -1;
    Rig({"Foot_L2", "foot_l", "FOOT_R"}, 0.1f);
    Update();
    EXPECT_EQ(m_pActor->m_Physics.m_iLeftFootBone, -1);
    EXPECT_EQ(m_pActor->m_Physics.m_iRightFootBone, -1);
    EXPECT_FALSE(m_pActor->m_Physics.GetRay(OV_PROBE_FOOT_LEFT)->IsSet()) << "no foot, no ray";
}

TEST_F(OvActorFootstepTest, AFootTouchesDownWithinTheFootRayAndSendsOneStepPerTouch)
{
    const struct
    {
        // The ray is 0.16 long: from 0.1 it reaches the floor at 0, from 0.2 it does not.
        float fHeight;
        bool bHit;
    } heights[] = {{0.1f, true}, {0.2f, false}};
    OvSgAnimatorNode* pAnimator = Rig({"Foot_L", "Foot_R"}, 0.1f);
    for (const auto& c : heights)
    {
        SetFeet(pAnimator, c.fHeight);
        Update();
        EXPECT_EQ(m_pActor->m_Physics.GetRay(OV_PROBE_FOOT_LEFT)->m_bHit != 0, c.bHit) << c.fHeight;
        const OvActorProbeRay& rRay = *m_pActor->m_Physics.GetRay(OV_PROBE_FOOT_RIGHT);
        EXPECT_NEAR(rRay.m_vStart.y - rRay.m_vEnd.y, 0.16f, 1e-6f);
    }
    // Down after the miss: one step per foot; staying down: no more.
    const size_t uiBefore = Sent().size();
    SetFeet(pAnimator, 0.1f);
    Update();
    EXPECT_EQ(Sent().size(), uiBefore + 2);
    Update();
    EXPECT_EQ(Sent().size(), uiBefore + 2);
}

TEST_F(OvActorFootstepTest, TheStepMessageCarriesGaitSurfaceVolumeAndTheModel)
{
    const struct
    {
        float fDepth;
        uint32_t bStealth;
        uint32_t uiId;
        // The gait changes between depth 0.69 and 0.7, with 0.7 already giving id 2. Stealth
        // lowers the volume from 1.0 to 0.2.
        float fParam;
    } cases[] = {{0.69f, 0, 1, 1.0f}, {0.7f, 0, 2, 1.0f}, {0.3f, 1, 1, 0.2f}};
    OvSgAnimatorNode* pAnimator = Rig({"Foot_L", "Foot_R"}, 0.5f);
    for (const auto& c : cases)
    {
        // Lifting the feet first makes the later drop a new touch in every case.
        SetFeet(pAnimator, 0.5f);
        Update();
        m_Manager.m_Channel.m_Sent.clear();
        m_pActor->AnimDepth = c.fDepth;
        m_pActor->m_AIManager.Stealth = c.bStealth;
        SetFeet(pAnimator, 0.05f);
        const int32_t iRefs = m_pModel->GetRefCount();
        Update();
        ASSERT_EQ(Sent().size(), 2u) << c.fDepth;
        for (const SentStep& s : Sent())
        {
            EXPECT_EQ(s.uiId, c.uiId);
            EXPECT_EQ(s.uiKind, 5u) << "bits 4-11 of the surface's sound word";
            EXPECT_FLOAT_EQ(s.fParam, c.fParam);
            EXPECT_EQ(s.pSender, m_pModel);
            EXPECT_EQ(s.iSenderRefs, iRefs + 1) << "held while delivered";
        }
        EXPECT_EQ(m_pModel->GetRefCount(), iRefs) << "released after delivery";
    }
}

TEST_F(OvActorFootstepTest, ASurfaceWithoutMaterialSendsNoStep)
{
    OvSgAnimatorNode* pAnimator = Rig({"Foot_L", "Foot_R"}, 0.5f);
    // z 4.5 is in the middle of the bare part, which runs from 3 to 6.
    Place(OvVector3(0, 0, 4.5f));
    Update();
    SetFeet(pAnimator, 0.05f);
    Update();
    // The ray does hit, so the silence comes from the missing material and not from a miss.
    EXPECT_TRUE(m_pActor->m_Physics.GetRay(OV_PROBE_FOOT_LEFT)->m_bHit);
    EXPECT_TRUE(Sent().empty());
}
