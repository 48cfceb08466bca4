// Head look: the clamp cone (worked out here from the angles), the release
// fade, the weight's rate, the look-point spring against its formula, entity
// targets, the focus object, the override on the head channel and the eye.
#include <gtest/gtest.h>

#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvBoundingBox.h"
#include "core/OvFrameBufferIndex.h"
#include "render/OvSgEntityNode.h"

#include "OvActorFrameTestFixture.h"

// Defines the class record of the foe kind declared in the frame fixture, then tests how an actor
// turns its head towards what it looks at. The fixture gives the actor a torso and a head channel
// with no rotation, so forward is +Z and expected angles can be written down directly. A test
// chooses a focus, sets the frame time and calls UpdateHeadLook, which moves the look point and
// the weight and writes the override on the head channel. The look point, its velocity and the
// weight live on the actor and carry over between calls, so cases that need a known start reset
// them first.
OV_RTTI Starwake_SgVorkanActorNode::s_Rtti(OV_CLASS_KIND_NODE, "Starwake_SgVorkanActorNode", &OvSgActorNode::s_Rtti,
                                           OvMakeClassId("OVKT"), 0, 0, nullptr,
                                           &OvNewObject<Starwake_SgVorkanActorNode>);

namespace
{
constexpr float kRadians = 0.017453292f;
const OvVector3 kHead(0.0f, 1.7f, 0.0f);

// A level unit direction turned from +Z towards +X: 0 degrees gives (0, 0, 1) and 90 gives (1, 0,
// 0).
OvVector3 Yawed(float fDegrees)
{
    return OvVector3(std::sin(fDegrees * kRadians), 0.0f, std::cos(fDegrees * kRadians));
}

float AngleBetween(const OvVector3& a, const OvVector3& b)
{
    // Rounding can push the cosine of two nearly parallel vectors just past 1, where acos gives
    // not-a-number; the clamp prevents that. Neither vector may have length zero.
    return std::acos(std::clamp(a.Dot(b) / (a.Length() * b.Length()), -1.0f, 1.0f)) / kRadians;
}

class OvActorHeadLookTest : public OvActorFrameTest
{
protected:
    OvActorHeadLookTest()
    {
        // One update changes the weight by 0.25 at this frame time, for example from 0.5 to 0.75.
        m_App.m_fFrameTime = 0.25f;
        Place(OvVector3());
        AddAnimator({"Root", "Torso", "Head"});
        m_pModel->UpdateWorldMatricesTree(0);
        SetChannel(1, OvMatrix44(OvVector3(1, 0, 0), OvVector3(0, 1, 0), OvVector3(0, 0, 1), OvVector3(0, 1, 0)));
        SetChannel(2, OvMatrix44(OvVector3(1, 0, 0), OvVector3(0, 1, 0), OvVector3(0, 0, 1), kHead));
        // The indices follow the order of the names given to AddAnimator: Torso is 1 and Head is
        // 2.
        m_pActor->m_iTorsoChannel = 1;
        m_pActor->m_iHeadChannel = 2;
    }
    // A placed node in both frame copies.
    OvSgTransformNode* Target(const OvVector3& position)
    {
        auto* pNode = Keep(new OvSgTransformNode);
        // Written to both copies, so the position is the same whichever one the update reads.
        for (uint32_t b : {0u, 1u})
            pNode->GetWorldMatrix(b).SetTranslation(position);
        return pNode;
    }
    void Focus(OvNodeBase* pNode) { OvActorAIManager::SetNode(m_pActor->m_AIManager.m_pFocusTarget, pNode); }
    OvSgEntityNode* Entity(const OvVector3& vMin, const OvVector3& vMax)
    {
        auto* pEntity = Keep(new OvSgEntityNode);
        // The box is all the shape this entity gets; the tests take its expected centre from these
        // corners.
        pEntity->AddSectionBox(OvBoundingBox(vMin, vMax));
        return pEntity;
    }
    const OvAnimChannelOverride& HeadOverride() const { return m_pAnimator->m_Overrides.at(2); }
};
}  // namespace

TEST_F(OvActorHeadLookTest, TheLookDirectionIsClampedToTheConeNarrowerWhenLookingDown)
{
    const OvMatrix44 head = m_pActor->GetChannelWorldMatrix(2);
    const OvMatrix44 torso = m_pActor->GetChannelWorldMatrix(1);
    struct Case
    {
        // The cone is 35 degrees wide to the side, so 20 passes and 60 and 180 are cut to 35. The
        // last direction points 30 degrees down and about 57 degrees (1 radian) to the side, and
        // its limit is only half as large, 17.5.
        OvVector3 direction;   // from the head to the look point
        float fTurn;           // degrees the result turns from the torso's forward
    } cases[] = {{Yawed(20.0f), 20.0f},
                 {Yawed(60.0f), 35.0f},
                 {Yawed(180.0f), 35.0f},
                 {OvVector3(0.8660254f * std::sin(1.0f), -0.5f, 0.8660254f * std::cos(1.0f)), 17.5f}};
    for (const Case& c : cases)
    {
        OvVector3 d = c.direction;
        d.Normalise();
        m_pActor->m_vLookAtTarget = kHead + d * 3.0f;
        const OvVector3 result = m_pActor->ClampLookDirection(head, torso, m_pActor->m_fHeadIKMaxAngle);
        EXPECT_NEAR(result.Length(), 1.0f, 1e-5f);
        EXPECT_NEAR(AngleBetween(result, OvVector3(0, 0, 1)), c.fTurn, 1e-3f) << c.fTurn;
        // It turns towards the target: the result lies between the forward and d.
        if (c.direction.z > 0.0f)
        {
            // The two angles add up to the whole only if the result lies on the direct arc between
            // forward and target, as 35 + 25 = 60 does. The target straight behind is left out,
            // since no single arc leads there.
            EXPECT_NEAR(AngleBetween(result, OvVector3(0, 0, 1)) + AngleBetween(result, d),
                        AngleBetween(d, OvVector3(0, 0, 1)), 1e-3f);
        }
    }
    // The behind case turns about the up axis.
    m_pActor->m_vLookAtTarget = kHead + OvVector3(0, 0, -3);
    // Forward and backward are opposite, so they define no turning axis of their own. A result
    // with y 0 has stayed level.
    EXPECT_NEAR(m_pActor->ClampLookDirection(head, torso, m_pActor->m_fHeadIKMaxAngle).y, 0.0f, 1e-6f);
}

TEST_F(OvActorHeadLookTest, TheWeightRisesInFrontAndFadesBeyondTheReleaseAngle)
{
    struct Case
    {
        // The release angle is wider than the clamp cone: at 60 and 84 degrees the head is held at
        // its limit while the weight still rises, and by 90 it falls.
        float fDegrees, fWeight;   // target direction, weight after one step from 0.5
    } cases[] = {{60.0f, 0.75f}, {84.0f, 0.75f}, {90.0f, 0.25f}, {150.0f, 0.25f}};
    for (const Case& c : cases)
    {
        Focus(Target(kHead + Yawed(c.fDegrees) * 4.0f));
        // Starting halfway leaves room for a step up or down without reaching 0 or 1.
        m_pActor->m_fHeadIKWeight = 0.5f;
        m_pActor->UpdateHeadLook();
        EXPECT_FLOAT_EQ(m_pActor->m_fHeadIKWeight, c.fWeight) << c.fDegrees;
    }

    // Straight ahead: 1.0 after HeadIKReactTime; with nothing to look at it falls.
    Focus(Target(kHead + OvVector3(0, 0, 5)));
    m_pActor->m_fHeadIKWeight = 0.0f;
    // Four steps of 0.25 add up to exactly 1.0 in floating point, so the check below can be exact.
    for (int i = 0; i < 4; ++i)
        m_pActor->UpdateHeadLook();
    EXPECT_EQ(m_pActor->m_fHeadIKWeight, 1.0f);
    EXPECT_FLOAT_EQ(HeadOverride().m_fRotationWeight, 1.0f);
    // Only the head's rotation is overridden; its position stays with the animation.
    EXPECT_EQ(HeadOverride().m_fTranslationWeight, 0.0f);
    Focus(nullptr);
    m_pActor->HeadIKBlendMultiplier = 0.5f;
    m_pActor->UpdateHeadLook();
    EXPECT_FLOAT_EQ(m_pActor->m_fHeadIKWeight, 0.75f);
    // The multiplier scales what the channel receives, 0.75 * 0.5 = 0.375, while the actor's own
    // weight stays at 0.75.
    EXPECT_FLOAT_EQ(HeadOverride().m_fRotationWeight, 0.375f);
}

TEST_F(OvActorHeadLookTest, TheLookPointFollowsACriticallyDampedSpring)
{
    const OvVector3 wanted = kHead + OvVector3(0, 0, 5);
    Focus(Target(wanted));
    struct Case
    {
        // The stiffness is 66, so the critical damping is 2 * sqrt(66) = 16.248. A step is at most
        // 1 / damping, about 0.0615 s: 1/30 is used whole, but 0.1 is cut.
        float dt, fStep;
    } cases[] = {{1.0f / 30.0f, 1.0f / 30.0f}, {0.1f, 1.0f / 16.248077f}};
    for (const Case& c : cases)
    {
        m_App.m_fFrameTime = c.dt;
        // From rest the damping has nothing to act on, so the first step depends on stiffness and
        // time alone.
        m_pActor->m_vLookAtTarget = m_pActor->m_vLookAtVelocity = OvVector3();
        m_pActor->UpdateHeadLook();
        EXPECT_NEAR(m_pActor->m_fLookAtDamping, 16.248077f, 1e-4f);
        const OvVector3 velocity = wanted * (66.0f * c.fStep);
        EXPECT_NEAR(m_pActor->m_vLookAtVelocity.z, velocity.z, 1e-4f) << c.dt;
        // The position moves with the velocity just computed, not the old one. At 1/30 s, z gets
        // velocity 5 * 66 / 30 = 11 and moves 11 / 30 = 0.367.
        EXPECT_NEAR(m_pActor->m_vLookAtTarget.z, velocity.z * c.fStep, 1e-5f) << c.dt;
        EXPECT_NEAR(m_pActor->m_vLookAtTarget.y, velocity.y * c.fStep, 1e-5f) << c.dt;
    }
}

TEST_F(OvActorHeadLookTest, EntitiesAreLookedAtLevelUnlessTheirCentreIsAboveTheHead)
{
    struct Case
    {
        OvVector3 vMin, vMax;
        // The second centre is 2.3 above the head and 5 ahead, a distance of 5.5036, so the unit
        // step is 2.3 / 5.5036 = 0.41791 up and 0.90850 forward.
        float fWantedY;   // of the unit step from the head towards the entity
    } cases[] = {{{-0.5f, 0.0f, 4.5f}, {0.5f, 3.0f, 5.5f}, 1.7f},       // centre 1.5, top 3: level
                 {{-0.5f, 3.0f, 4.5f}, {0.5f, 5.0f, 5.5f}, 1.7f + 0.41791f}};   // centre 4: up
    for (const Case& c : cases)
    {
        Focus(Entity(c.vMin, c.vMax));
        m_pActor->m_vLookAtTarget = m_pActor->m_vLookAtVelocity = OvVector3();
        // With critical damping on, the update would work out its own damping and replace the 0
        // set below.
        m_pActor->m_bLookAtCriticallyDamped = 0;
        m_pActor->m_fLookAtDamping = 0.0f;
        m_pActor->HeadIKLookAtStrength = 1.0f;
        m_App.m_fFrameTime = 1.0f;
        m_pActor->UpdateHeadLook();
        // With k 1, damping 0 and dt 1 from rest, the target lands on the wanted point.
        EXPECT_NEAR(m_pActor->m_vLookAtTarget.y, c.fWantedY, 1e-4f);
        EXPECT_NEAR(m_pActor->m_vLookAtTarget.z, c.fWantedY == 1.7f ? 1.0f : 0.90850f, 1e-4f);
    }
}

TEST_F(OvActorHeadLookTest, WithoutATorsoChannelNothingIsAppliedYetTheLookMoves)
{
    m_pActor->m_iTorsoChannel = -1;
    m_pAnimator->ClearChannelMatrix(2);
    Focus(Target(kHead + OvVector3(0, 0, 5)));
    m_pActor->UpdateHeadLook();
    EXPECT_EQ(HeadOverride().m_fRotationWeight, 0.0f);
    // The weight and the look point go on as usual; only the channel override is held back.
    EXPECT_GT(m_pActor->m_fHeadIKWeight, 0.0f);
    EXPECT_GT(m_pActor->m_vLookAtTarget.z, 0.0f);
}

TEST_F(OvActorHeadLookTest, VorkanKindsGetNoOverrideAndTheFocusObjectIsLookedAtWithItsOffset)
{
    auto* pVorkan = Keep(new Starwake_SgVorkanActorNode);
    // It shares the model node with the test's actor, so an override from it would show on the
    // same head channel.
    pVorkan->SetTransformNode(m_pModel);
    pVorkan->m_iHeadChannel = 2;
    pVorkan->m_iTorsoChannel = 1;
    OvActorAIManager::SetNode(pVorkan->m_AIManager.m_pFocusTarget, Target(kHead + OvVector3(0, 0, 5)));
    pVorkan->UpdateHeadLook();
    // The weight and the look point stay at zero too, so the whole head look is skipped, not just
    // the override.
    EXPECT_EQ(pVorkan->m_fHeadIKWeight, 0.0f);
    EXPECT_EQ(pVorkan->m_vLookAtTarget.z, 0.0f);
    EXPECT_EQ(HeadOverride().m_fRotationWeight, 0.0f);
    OvActorAIManager::SetNode(pVorkan->m_AIManager.m_pFocusTarget, nullptr);

    // No Focus Target: the focus object's renderable, raised by its LookAtOffset.
    m_pActor->m_iHeadChannel = -1;
    m_Services.m_LookAtOffset = OvVector3(0.0f, 0.5f, 0.0f);
    auto* pObject = Keep(new OvSgNode);
    m_pActor->SetFocusObject(pObject);
    OvActorAIManager::SetNode(m_pActor->m_pFocusRenderable, Entity(OvVector3(1, 0, 3), OvVector3(3, 2, 5)));
    m_pActor->UpdateHeadLook();
    // The box centre (2, 1, 4) raised by the offset of 0.5. One spring step covers only part of
    // the way, so the direction is compared and not the position.
    const OvVector3 wanted(2.0f, 1.5f, 4.0f);
    const OvVector3 target = m_pActor->m_vLookAtTarget;
    EXPECT_NEAR(AngleBetween(target, wanted), 0.0f, 1e-2f);
    OvActorAIManager::SetNode(m_pActor->m_pFocusRenderable, nullptr);
    m_pActor->SetFocusObject(nullptr);
}

TEST_F(OvActorHeadLookTest, TheEyeIsTheHeadChannelInTheWorldOrTheActorWithoutOne)
{
    Place(OvVector3(3.0f, 0.0f, 0.0f));
    m_pModel->UpdateWorldMatricesTree(0);
    EXPECT_NEAR(m_pActor->GetLookBoneMatrix().GetTranslation().x, 3.0f, 1e-6f);
    EXPECT_NEAR(m_pActor->GetLookBoneMatrix().GetTranslation().y, 1.7f, 1e-6f);
    // The channel is relative to last frame's parent matrix.
    m_pModel->WorldMatrix().SetTranslation(OvVector3(9.0f, 0.0f, 0.0f));
    // Moving the current matrix to x 9 leaves the eye at 3. Without a head channel the actor's
    // current matrix is used instead, and the last check sees 9.
    EXPECT_NEAR(m_pActor->GetLookBoneMatrix().GetTranslation().x, 3.0f, 1e-6f);
    EXPECT_NEAR(m_pActor->GetHeadForwardPoint().z, 1.0f, 1e-6f);
    EXPECT_NEAR(m_pActor->GetHeadForwardPoint().y, 1.7f, 1e-6f);
    // The rig has channels 0 to 2 only.
    m_pActor->m_iHeadChannel = 7;
    EXPECT_EQ(m_pActor->GetLookBoneMatrix().GetTranslation().y, 0.0f) << "outside the channels: the identity";
    m_pActor->m_iHeadChannel = -1;
    EXPECT_EQ(m_pActor->GetLookBoneMatrix().GetTranslation().x, 9.0f);
}
