/*
 * Drives the vine prop by calling its Update directly and checks what it senses, how it grows
 * agitated and when it kills. Two warning spheres, one for relationship 0 (friend) and one for 1
 * (foe), set the level of agitation, while a separate danger box decides who dies during an
 * attack. Streams, sounds and effects are looked up at reset, so they must be in the scene before
 * ResetProp. Because the streams do not advance by themselves, the tests set local time and the
 * playing flag by hand to move an attack along.
 */
#include <gtest/gtest.h>

#include "anim/OvDefAnimStreamNode.h"
#include "anim/OvSgAnimStreamNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "game/OvSgPropVineNode.h"
#include "render/OvSgEntityNode.h"
#include "render/debug/OvRecordingDebugManager.h"

#include "OvPropTestFixture.h"

namespace
{
// The order matters to the tests, which pick entry 1 for low agitation and entry 4 for the attack.
const char* const kStreams[5] = {"OV_ANIMATOR_Vine_Anim_VIN_Idle", "OV_ANIMATOR_Vine_Anim_VIN_Agitated_Low",
                                 "OV_ANIMATOR_Vine_Anim_VIN_Agitated_Mid", "OV_ANIMATOR_Vine_Anim_VIN_Agitated_High",
                                 "OV_ANIMATOR_Vine_Anim_VIN_Attack_01"};

class OvSgPropVineTest : public PropSceneFixture
{
protected:
    // A vine on an entity at the origin facing +Z, with its animator, the five
    // streams (the attack lasts 2 s), the two sounds (one inside a holder node)
    // and the effect, reset. Updates are called directly, so the animator never
    // advances the streams: the tests move them.
    void SetUp() override
    {
        PropSceneFixture::SetUp();
        m_pEntity = MakeEntity("vine_mesh");
        MakeNode<OvSgAnimatorNode>("animator", m_pEntity);
        for (const char* pcName : kStreams)
        {
            auto* pDef = MakeDef<OvDefAnimStreamNode>(pcName);
            pDef->m_fDuration = 2.0f;
            m_App.AddNamedNode(pDef);
        }
        m_pDisturbed = MakeNode<OvSgNode>("VINE01_Vine_Audio_Disturbed_loop", m_pEntity);
        OvSgNode* pHolder = MakeNode<OvSgNode>("sounds", m_pEntity);
        m_pAttackSound = MakeNode<OvSgNode>("Vine_Audio_Attack", pHolder);
        m_pEffects = MakeNode<OvSgNode>("spray", m_pEntity);
        m_pEffects->SetTag("Attack_Effects");
        // Switches the effects off to begin with, so that finding them enabled later proves the
        // attack started them.
        m_pEffects->StopTrigger(nullptr);
        m_pVine = MakeNode<OvSgPropVineNode>("Vine", m_pEntity);
        // Must stay last: the reset searches for everything created above, and a node added later
        // would not be found.
        ResetProp(m_pVine);
    }
    void Step(int iCount = 1)
    {
        for (int i = 0; i < iCount; ++i)
            m_pVine->Update();
    }
    // Gives null when no animation is current, so tests use the result directly only where a
    // stream must exist.
    OvSgAnimStreamNode* Current() const { return dynamic_cast<OvSgAnimStreamNode*>(m_pVine->m_CurrentAnim.Get()); }
    static bool Enabled(const OvNodeBase* pNode) { return (pNode->m_uiBaseFlags & Bnf_Enabled) != 0; }
    // Updates until the state changes (at most 100); answers the new state.
    uint32_t StepToNextState()
    {
        // If the state does not change within 100 updates (10 s), the old state is returned and
        // the caller's comparison fails.
        const uint32_t uiFrom = m_pVine->m_uiState;
        for (int i = 0; i < 100 && m_pVine->m_uiState == uiFrom; ++i)
            Step();
        return m_pVine->m_uiState;
    }

    OvSgEntityNode* m_pEntity = nullptr;
    OvSgPropVineNode* m_pVine = nullptr;
    OvSgNode* m_pDisturbed = nullptr;
    OvSgNode* m_pAttackSound = nullptr;
    OvSgNode* m_pEffects = nullptr;
};
}  // namespace

TEST_F(OvSgPropVineTest, PostResetFindsTheStreamsSoundsAndEffects)
{
    EXPECT_NE(m_pVine->m_IdleAnim.Get(), nullptr);
    EXPECT_NE(m_pVine->m_AttackAnim.Get(), nullptr);
    EXPECT_EQ(m_pVine->m_DisturbedAudioNode.Get(), m_pDisturbed);
    EXPECT_EQ(m_pVine->m_AttackAudioNode.Get(), m_pAttackSound) << "found below a sibling";
    EXPECT_EQ(m_pVine->m_AttackEffectsNode.Get(), m_pEffects) << "the tag compares without regard to case";
}

TEST_F(OvSgPropVineTest, WarningSpheresAreStrictAndIgnoreActorsAboveBelowOrInvisible)
{
    struct Case
    {
        uint32_t uiRelationship;
        OvVector3 position;
        float fInvisibility;
        bool bNear;
    };
    // Friends are sensed less than 10 from the vine: 9.99 counts, while 10 and (6, 0, -8), also 10
    // away, do not. The foe sphere has radius 5 around a point 1.5 ahead, so z = 6.49 is 4.99 away
    // and counts, but z = -3.5 is exactly 5 away and does not. The height must differ by less than
    // 0.5 either way.
    const Case cases[] = {
        {0, {0, 0, 9.99f}, 0.0f, true},  {0, {0, 0, 10.0f}, 0.0f, false}, {0, {6, 0, -8}, 0.0f, false},
        {0, {0, 0.49f, 2}, 0.0f, true},  {0, {0, 0.5f, 2}, 0.0f, false},  {0, {0, -0.5f, 2}, 0.0f, false},
        {0, {0, 0, 2}, 1.0f, false},     {1, {0, 0, 6.49f}, 0.0f, true},  {1, {0, 0, -3.5f}, 0.0f, false},
        {2, {0, 0, 1}, 0.0f, false},
    };
    OvSgActorNode* pActor = MakeActor("walker", 0, OvVector3());
    for (const Case& c : cases)
    {
        Place(pActor->GetTransformNode(), Translation(c.position.x, c.position.y, c.position.z));
        pActor->m_uiRelationshipToHumanPlayer = c.uiRelationship;
        pActor->m_fInvisibility = c.fInvisibility;
        const bool bFriendNear = m_pVine->SenseRelationship(0);
        const bool bFoeNear = m_pVine->SenseRelationship(1);
        EXPECT_EQ(c.uiRelationship == 0 ? bFriendNear : bFoeNear, c.bNear)
            << c.uiRelationship << " at " << c.position.x << ", " << c.position.y << ", " << c.position.z;
        // The other sphere must stay silent. For relationship 2 the two checks together cover both
        // spheres.
        EXPECT_FALSE(c.uiRelationship == 0 ? bFoeNear : bFriendNear);
    }
}

TEST_F(OvSgPropVineTest, TheDangerBoxIsInclusiveAndStaysWhereThePropWasReset)
{
    struct Case
    {
        OvVector3 point;
        bool bIn;
    };
    // The box reaches 0.5 to each side, 0.5 up and down, and from 0 to 3 ahead, with the faces
    // included. The cases sit on a face or 0.01 beyond it.
    const Case cases[] = {{{0, 0, 0}, true},      {{0, 0, 3}, true},     {{0.5f, 0, 1}, true},
                          {{-0.5f, 0.5f, 1}, true}, {{0, 0, -0.01f}, false}, {{0, 0, 3.01f}, false},
                          {{0.51f, 0, 1}, false}, {{0, -0.51f, 1}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(m_pVine->IsInDangerBox(c.point), c.bIn) << c.point.x << ", " << c.point.y << ", " << c.point.z;

    Place(m_pEntity, Translation(0, 0, 100));
    // The friend is 5 from the moved entity but 105 from the place of the reset, so it is sensed
    // only if the sphere has moved along.
    MakeActor("friend", 0, OvVector3(0, 0, 105));
    EXPECT_TRUE(m_pVine->SenseRelationship(0)) << "the spheres follow the entity";
    EXPECT_TRUE(m_pVine->IsInDangerBox(OvVector3(0, 0, 1))) << "the box does not";
    EXPECT_FALSE(m_pVine->IsInDangerBox(OvVector3(0, 0, 101)));
}

TEST_F(OvSgPropVineTest, AFriendNearbyLeadsThroughIdleAndMidToAStrikeAndBack)
{
    Step();
    EXPECT_EQ(m_pVine->m_uiState, VINE_AGITATED_LOW);
    EXPECT_EQ(Current()->GetDefinition()->GetName(), std::string(kStreams[1]));
    // At z = 6 the friend is within the warning radius of 10 but beyond the box, which ends at 3.
    // The vine is provoked with nobody to kill.
    MakeActor("friend", 0, OvVector3(0, 0, 6));
    EXPECT_EQ(StepToNextState(), VINE_IDLE);
    EXPECT_GT(m_pVine->m_fStateTime, 1.0f - 1e-6f) << "Idle_Time: decides in the next update";
    // Idle was entered with its waiting time already used up, so a single update is enough to
    // choose the next level.
    Step();
    EXPECT_EQ(m_pVine->m_uiState, VINE_AGITATED_MID);
    EXPECT_EQ(StepToNextState(), VINE_ATTACK);
    EXPECT_NEAR(m_pVine->m_fStateTime, 0.0f, 1e-6f);
    EXPECT_FALSE(Enabled(m_pDisturbed)) << "the disturbed sound stops";
    EXPECT_TRUE(Enabled(m_pAttackSound));
    EXPECT_TRUE(Enabled(m_pEffects));
    EXPECT_EQ(Current()->GetDefinition()->GetName(), std::string(kStreams[4]));

    Step(3);
    EXPECT_EQ(m_pVine->m_uiState, VINE_ATTACK) << "nobody in the box";
    // With nobody hit, the attack ends by its stream: 1.72 of 2 s is late enough, although the
    // stream is not over.
    Current()->LocalTime = 1.72f;
    Step();
    EXPECT_EQ(m_pVine->m_uiState, VINE_ATTACK_END);
    Current()->m_uiFlags |= OV_STREAM_PLAYING;
    Step(2);
    EXPECT_EQ(m_pVine->m_uiState, VINE_ATTACK_END) << "waits while the attack stream plays";
    Current()->m_uiFlags &= ~OV_STREAM_PLAYING;
    Step();
    EXPECT_EQ(m_pVine->m_uiState, VINE_IDLE);
    EXPECT_TRUE(Enabled(m_pDisturbed));
    EXPECT_TRUE(Enabled(m_pEffects));
    Step(2);
    EXPECT_FALSE(Enabled(m_pEffects)) << "stop-triggered 0.25 s after the attack ended";
    EXPECT_EQ(m_pVine->m_fEffectsTime, 0.0f);
    EXPECT_TRUE(m_Game.m_Calls.empty());
}

TEST_F(OvSgPropVineTest, AFoeNearTheBoxHoldsHighAgitationWithoutAStrike)
{
    // The friend alone would lead to an attack, as in the test before. The foe at z = 2 takes
    // precedence and holds the vine at high agitation, even though it stands inside the box.
    MakeActor("friend", 0, OvVector3(0, 0, 8));
    MakeActor("foe", 1, OvVector3(0, 0, 2));
    Step();
    EXPECT_EQ(StepToNextState(), VINE_IDLE);
    Step();
    EXPECT_EQ(m_pVine->m_uiState, VINE_AGITATED_HIGH);
    // 100 updates are 10 s, long enough for a delayed attack to show.
    Step(100);
    EXPECT_EQ(m_pVine->m_uiState, VINE_AGITATED_HIGH);
}

TEST_F(OvSgPropVineTest, OneFriendDiesPerStrikeAndTheVineStaysStruckUntilReset)
{
    OvSgActorNode* pGhost = MakeActor("ghost", 0, OvVector3(0, 0, 1));
    pGhost->m_fInvisibility = 1.0f;
    MakeActor("foe", 1, OvVector3(0, 0, 1));
    MakeActor("friend", 0, OvVector3(0.2f, 0, 2));
    // Entered directly, because the foe would keep the vine from attacking by itself.
    m_pVine->EnterAttack();
    Step();
    // Invisibility hides an actor from the spheres but not from the box. The foe in the box is
    // spared, and the second friend survives because a strike takes one victim.
    EXPECT_EQ(m_Game.m_Calls, std::vector<std::string>{"Kill ghost venom"}) << "invisible, but in the box";
    EXPECT_EQ(m_pVine->m_uiState, VINE_STRUCK);
    Step(50);
    EXPECT_EQ(m_pVine->m_uiState, VINE_STRUCK);
    EXPECT_EQ(m_Game.m_Calls.size(), 1u);
    ResetProp(m_pVine);
    EXPECT_EQ(m_pVine->m_uiState, VINE_START);
}

TEST_F(OvSgPropVineTest, NothingCountsWhilePausedExceptOnASingleStep)
{
    // The first update leaves the start state with a state time of 0, which gives the paused
    // updates a clean value to hold.
    Step();
    SetPaused(true);
    Step(5);
    EXPECT_EQ(m_pVine->m_fStateTime, 0.0f);
    SetPaused(true, 1);
    Step();
    EXPECT_NEAR(m_pVine->m_fStateTime, 0.1f, 1e-6f);
}

TEST_F(OvSgPropVineTest, WithoutAnAttackStreamOrEffectsTheAttackEndsAtOnce)
{
    m_pEffects->SetTag("other");
    // Without names the streams cannot be found, and the changed tag hides the effects. The reset
    // that follows makes the vine look again and let go of what it had found.
    m_App.ClearNamedNodes();
    ResetProp(m_pVine);
    EXPECT_EQ(m_pVine->m_AttackEffectsNode.Get(), nullptr);
    // The friend stands inside the box, yet no kill is expected at the end: without a stream the
    // attack is over in its first update.
    MakeActor("friend", 0, OvVector3(0, 0, 1));
    m_pVine->EnterAttack();
    EXPECT_EQ(m_pVine->m_CurrentAnim.Get(), nullptr);
    Step();
    EXPECT_EQ(m_pVine->m_uiState, VINE_ATTACK_END);
    Step();
    EXPECT_EQ(m_pVine->m_uiState, VINE_IDLE);
    Step(3);
    EXPECT_EQ(m_pVine->m_fEffectsTime, 0.0f);
    EXPECT_TRUE(m_Game.m_Calls.empty());
}

TEST_F(OvSgPropVineTest, DebugDrawingShowsTheWarningCirclesLifted)
{
    // Has to exist before DebugRender, as it records the draw calls made there.
    OvRecordingDebugManager debug;
    m_pVine->DebugRender();
    std::vector<const OvRecordingDebugManager::Call*> circles;
    for (const auto& call : debug.m_Calls)
    {
        if (call.m_Name == "DrawLineStrip")
            circles.push_back(&call);
    }
    // Stops the test on a wrong count, because the loop below indexes both circles.
    ASSERT_EQ(circles.size(), 2u);
    struct Expected
    {
        uint32_t uiColour;
        OvVector3 centre;
        float fRadius;
    };
    // These are the two warning spheres: radius 10 around the vine and radius 5 around a point 1.5
    // ahead, both raised by 0.1.
    const Expected expected[2] = {{0xFFFF8080u, {0, 0.1f, 0}, 10.0f}, {0xFF80FF80u, {0, 0.1f, 1.5f}, 5.0f}};
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(circles[i]->m_Colours[0], expected[i].uiColour);
        for (const OvVector4& p : circles[i]->m_Points)
        {
            EXPECT_NEAR(p.y, 0.1f, 1e-5f);
            EXPECT_NEAR((OvVector3(p.x, p.y, p.z) - expected[i].centre).Length(), expected[i].fRadius, 1e-3f);
        }
    }
}
