// The Skarnthrall's and the Diver's nodes: class set-up and state registration,
// the link of sounds and arcs, reset, footsteps and the head and neck joints.
#include <set>
#include <typeinfo>

#include "SkarnthrallTestFixture.h"
#include "actor/OvActorPhysics.h"
#include "game/foes/FoeNodeSearch.h"

namespace
{
// Dereferencing inside typeid gives the class of the object and not of the pointer. A missing
// state reads "null", so a failed comparison prints a name instead of crashing.
std::string TypeOf(const OvActorStateBase* pState)
{
    return pState ? typeid(*pState).name() : "null";
}

// The classes a kind registers by id; the other ids keep the actor's.
template <class Custom, class Patrol, class Guard, class Pursue, class Attack, class Follow, class Dead>
void ExpectKindStates(OvSgActorNode& rKind)
{
    ActorStateMachine& rActions = rKind.m_ActionMachine;
    ActorStateMachine& rBehaviours = rKind.m_BehaviourMachine;
    // 28 is the id the custom action is registered under, and the same number is left out of the
    // comparison with the plain actor below.
    EXPECT_EQ(TypeOf(rActions.GetPrototype(28)), typeid(Custom).name());
    EXPECT_EQ(TypeOf(rBehaviours.GetPrototype(OV_ACTOR_BEHAVIOUR_DEFAULT)), typeid(FoeActorBehaviour_DEFAULT).name());
    EXPECT_EQ(TypeOf(rBehaviours.GetPrototype(OV_ACTOR_BEHAVIOUR_PATROL)), typeid(Patrol).name());
    EXPECT_EQ(TypeOf(rBehaviours.GetPrototype(OV_ACTOR_BEHAVIOUR_GUARD)), typeid(Guard).name());
    EXPECT_EQ(TypeOf(rBehaviours.GetPrototype(OV_ACTOR_BEHAVIOUR_PURSUE)), typeid(Pursue).name());
    EXPECT_EQ(TypeOf(rBehaviours.GetPrototype(OV_ACTOR_BEHAVIOUR_ATTACK)), typeid(Attack).name());
    EXPECT_EQ(TypeOf(rBehaviours.GetPrototype(OV_ACTOR_BEHAVIOUR_FOLLOW)), typeid(Follow).name());
    EXPECT_EQ(TypeOf(rBehaviours.GetPrototype(OV_ACTOR_BEHAVIOUR_DEAD)), typeid(Dead).name());

    // What a plain actor registers for everything else.
    OvSgActorNode* pPlain = new OvSgActorNode;
    // This reference is the test's own and is given back by the Release at the end.
    pPlain->AddRef();
    // Shares the kind's definition and is set before Init, so a difference in the states can't
    // come from different data.
    pPlain->SetDefinition(rKind.GetDefinition());
    pPlain->Init();
    for (int32_t iId : {OV_ACTOR_BEHAVIOUR_HUMANCONTROL, OV_ACTOR_BEHAVIOUR_WAIT, OV_ACTOR_BEHAVIOUR_MOVE,
                        OV_ACTOR_BEHAVIOUR_MOVE_AWAY, OV_ACTOR_BEHAVIOUR_FACE, OV_ACTOR_BEHAVIOUR_MOVE_NEARBY})
    {
        // Two missing states would both read "null" and pass as equal, so presence is checked on
        // its own.
        EXPECT_NE(rBehaviours.GetPrototype(iId), nullptr) << iId;
        EXPECT_EQ(TypeOf(rBehaviours.GetPrototype(iId)), TypeOf(pPlain->m_BehaviourMachine.GetPrototype(iId))) << iId;
    }
    // There is no check for presence here: an id that the plain actor leaves empty has to be empty
    // in the kind too.
    for (int32_t iId = 0; iId < OV_ACTOR_ACTION_COUNT; ++iId)
    {
        if (iId == 28)
            continue;
        EXPECT_EQ(TypeOf(rActions.GetPrototype(iId)), TypeOf(pPlain->m_ActionMachine.GetPrototype(iId))) << iId;
    }
    // Both machines are torn down while the node still exists, before its last reference goes.
    pPlain->m_BehaviourMachine.Teardown();
    pPlain->m_ActionMachine.Teardown();
    OvNodeBase::Release(pPlain);
}

// Compares the whole list of names, so an extra attribute or another order fails as well as a
// missing one. The four values are then read from the weapon part itself.
void ExpectFourAttributes(OvSgActorNode& rKind, FoeWeapon& rPart)
{
    OvAttribute root;
    rKind.DeclareAttributes(&root, nullptr);
    std::vector<std::string> names;
    for (int32_t i = 0; i < root.GetChildCount(); ++i)
        names.push_back(root.GetChild(i)->m_Name.GetCString());
    EXPECT_EQ(names, (std::vector<std::string>{"Guard_Time", "Guard_Pause", "Patrol_Pause_Time", "Swoosh_Fixed_XZ"}));
    EXPECT_EQ(rPart.Guard_Time, 5.0f);
    EXPECT_EQ(rPart.Guard_Pause, 1u);
    EXPECT_EQ(rPart.Patrol_Pause_Time, 4.0f);
    EXPECT_EQ(rPart.Swoosh_Fixed_XZ, 1u);
    const OvAttribute* pPause = root.FindChild("Patrol_Pause_Time");
    ASSERT_NE(pPause, nullptr);
    EXPECT_EQ(pPause->m_Type.GetMinFloat(), 0.0f);
}
}  // namespace

// Checks the state classes by id, then the attributes, the class ids and the names the states
// report.
TEST_F(SkarnthrallTest, RegistersItsEightStatesOverTheActorsAndItsClasses)
{
    ExpectKindStates<SkarnthrallActorAction_CUSTOM, SkarnthrallActorBehaviour_PATROL, SkarnthrallActorBehaviour_GUARD,
                     SkarnthrallActorBehaviour_PURSUE, SkarnthrallActorBehaviour_ATTACK,
                     SkarnthrallActorBehaviour_FOLLOW, SkarnthrallActorBehaviour_DEAD>(*m_pKind);
    ExpectFourAttributes(*m_pKind, m_pKind->m_Part);
    // The weapon is the part inside the node and not an object of its own, so it lives exactly as
    // long as the node.
    EXPECT_EQ(m_pKind->m_pWeapon, &m_pKind->m_Part);
    EXPECT_EQ(Starwake_SgSkarnthrallActorNode::s_Rtti.GetClassId(), OvMakeClassId("SKTS"));
    EXPECT_EQ(Starwake_DefSkarnthrallActorNode::s_Rtti.GetClassId(), OvMakeClassId("SKTD"));
    EXPECT_TRUE(OV_RTTI::IsKindOf(&Starwake_SgSkarnthrallActorNode::s_Rtti, &OvSgActorNode::s_Rtti));
    EXPECT_TRUE(OV_RTTI::IsKindOf(&Starwake_DefSkarnthrallActorNode::s_Rtti, &OvDefActorNode::s_Rtti));
    const ActorStateMachine& rB = m_pKind->m_BehaviourMachine;
    EXPECT_STREQ(m_pKind->m_ActionMachine.GetPrototype(28)->GetName(), "OvActorAction::CUSTOM_0");
    EXPECT_STREQ(rB.GetPrototype(OV_ACTOR_BEHAVIOUR_GUARD)->GetName(), "OvActorBehaviour::GUARD");
    EXPECT_STREQ(rB.GetPrototype(OV_ACTOR_BEHAVIOUR_FOLLOW)->GetName(), "OvActorBehaviour::FOLLOW");
    EXPECT_STREQ(rB.GetPrototype(OV_ACTOR_BEHAVIOUR_ATTACK)->GetName(), "OvActorBehaviour::ATTACK");
    EXPECT_STREQ(rB.GetPrototype(OV_ACTOR_BEHAVIOUR_DEAD)->GetName(), "OvActorBehaviour::DEAD");
    EXPECT_STREQ(rB.GetPrototype(OV_ACTOR_BEHAVIOUR_PURSUE)->GetName(), "OvActorBehaviour::PURSUE");
}

// Uses the same template as the Skarnthrall, but with the Diver's own classes, so a state left at
// the Skarnthrall's class would fail by name.
TEST_F(DiverTest, RegistersTheDiverStatesInTheSameOrderAndItsClasses)
{
    ExpectKindStates<DiverActorAction_CUSTOM, DiverActorBehaviour_PATROL, DiverActorBehaviour_GUARD,
                     DiverActorBehaviour_PURSUE, DiverActorBehaviour_ATTACK, DiverActorBehaviour_FOLLOW,
                     DiverActorBehaviour_DEAD>(*m_pKind);
    ExpectFourAttributes(*m_pKind, m_pKind->m_Part);
    EXPECT_EQ(Starwake_SgDiverActorNode::s_Rtti.GetClassId(), OvMakeClassId("DIVS"));
    EXPECT_EQ(Starwake_DefDiverActorNode::s_Rtti.GetClassId(), OvMakeClassId("DIVD"));
    EXPECT_TRUE(OV_RTTI::IsKindOf(&Starwake_SgDiverActorNode::s_Rtti, &OvSgActorNode::s_Rtti));
    EXPECT_STREQ(m_pKind->m_BehaviourMachine.GetPrototype(OV_ACTOR_BEHAVIOUR_ATTACK)->GetName(),
                 "OvActorBehaviour::ATTACK");
    // A Diver clone stays a Diver.
    OvActorStateBase* pClone = m_pKind->m_BehaviourMachine.GetPrototype(OV_ACTOR_BEHAVIOUR_PATROL)->Clone();
    EXPECT_EQ(typeid(*pClone), typeid(DiverActorBehaviour_PATROL));
    delete pClone;
}

// Each case builds its arcs, links and compares which of them became left and right. An index of
// -1 means that this side stays empty.
TEST_F(SkarnthrallTest, LinkChoosesTheArcsByTheLastSegmentOfTheirNames)
{
    struct Case
    {
        std::vector<const char*> names;
        int iLeft, iRight;   // index into names, -1 none
    };
    // The last segment starts after the final slash, backslash or bar and is compared without
    // regard to case. "left\\right" holds a single backslash, so its segment is "right" and the
    // arc goes to the right side, while "left/Arc" leaves "Arc" and matches neither.
    const Case aCases[] = {
        {{"FX/LeftArc", "FX/left_b"}, 1, -1},          // two lefts: the last collected
        {{"Arc|RightLeft"}, 0, -1},                    // both words: left
        {{"Arc\\leftright", "Arc/RIGHT"}, 0, 1},
        {{"left/Arc", "left|Spark"}, -1, -1},          // "left" only before the last separator
        {{"left\\right"}, -1, 0},
        {{"/left"}, 0, -1},                            // a leading separator is not looked at
        {{"Arc"}, -1, -1},
    };
    for (const Case& c : aCases)
    {
        std::vector<TestArc*> arcs;
        for (const char* pcName : c.names)
        {
            arcs.push_back(Arc(pcName));
            // Switched on beforehand, because Link turns off the arcs it takes and leaves the
            // others running. That tells the two apart.
            arcs.back()->m_uiBaseFlags |= Bnf_Enabled;
        }
        // Both held arcs are let go first. With both still set, Link would keep them and not look
        // at this case's names.
        FoeHold(m_pKind->m_pLeftArc, static_cast<OvSgNode*>(nullptr));
        FoeHold(m_pKind->m_pRightArc, static_cast<OvSgNode*>(nullptr));
        Link();
        EXPECT_EQ(m_pKind->m_pLeftArc, c.iLeft < 0 ? nullptr : arcs[size_t(c.iLeft)]) << c.names[0];
        EXPECT_EQ(m_pKind->m_pRightArc, c.iRight < 0 ? nullptr : arcs[size_t(c.iRight)]) << c.names[0];
        for (size_t i = 0; i < arcs.size(); ++i)
        {
            // The loop index is never negative, so a side marked -1 matches no arc.
            const bool bBound = int(i) == c.iLeft || int(i) == c.iRight;
            EXPECT_EQ(arcs[i]->IsOn(), !bBound) << c.names[i];
            EXPECT_EQ(arcs[i]->m_pStart, bBound ? m_pKindModel : nullptr) << c.names[i];
        }
        // Taken out of the tree so that the next case's Link finds nothing but its own arcs.
        for (TestArc* pArc : arcs)
            pArc->RemoveFromTree(1, 0);
    }
}

TEST_F(SkarnthrallTest, ASecondLinkWithBothArcsOnlyTurnsThemOffAndRestartsThemAtTheBody)
{
    TestArc* pLeft = Arc("LeftArc");
    TestArc* pRight = Arc("RightArc");
    Link();
    ASSERT_EQ(m_pKind->m_pLeftArc, pLeft);
    // This name would win a new search, as the last left arc collected is the one taken. That it
    // stays unused shows that no search is made.
    TestArc* pNewer = Arc("LeftArc2");
    auto* pBody = Add(m_pKindModel, "OtherBody");
    // Another transform node makes it visible that the start of both arcs is set again and not
    // just kept from the first Link.
    m_pKind->SetTransformNode(pBody);
    pLeft->m_uiBaseFlags |= Bnf_Enabled;
    pRight->m_uiBaseFlags |= Bnf_Enabled;
    Link();
    EXPECT_EQ(m_pKind->m_pLeftArc, pLeft);
    EXPECT_EQ(m_pKind->m_pRightArc, pRight);
    EXPECT_FALSE(pLeft->IsOn());
    EXPECT_FALSE(pRight->IsOn());
    EXPECT_EQ(pLeft->m_pStart, m_pKind->GetTransformNode());
    EXPECT_EQ(pRight->m_pStart, m_pKind->GetTransformNode());
    EXPECT_EQ(pNewer->m_pStart, nullptr);
    m_pKind->SetTransformNode(m_pKindModel);
}

TEST_F(SkarnthrallTest, LinkFindsTheEightSoundsAndResetStopsThemAndTurnsTheArcsOff)
{
    // Filled in the order of the name table, so that index i is also the slot expected in
    // m_apSounds. The prefix before the bar shows that a sound is found by its last segment too.
    std::vector<RecordingSound*> sounds;
    for (const char* pcName : g_apcSkarnthrallSoundNames)
        sounds.push_back(Add<RecordingSound>(m_pKindModel, (std::string("Thrall|") + pcName).c_str()));
    TestArc* pLeft = Arc("ArcLeft");
    Link();
    for (uint32_t i = 0; i < SKARNTHRALL_SOUND_COUNT; ++i)
        EXPECT_EQ(m_pKind->m_apSounds[i], sounds[i]) << i;
    EXPECT_EQ(m_pKind->m_bTurnOnSpotAllowed, 0u);
    EXPECT_EQ(m_pKind->m_Part.m_bBoltsTrackMuzzle, 1u);

    pLeft->m_uiBaseFlags |= Bnf_Enabled;
    // Empties the log, so that the stops counted below come from Reset alone.
    TakeLog();
    EXPECT_EQ(m_pKind->Reset(nullptr), 1);
    const std::vector<std::string> log = TakeLog();
    for (const char* pcName : g_apcSkarnthrallSoundNames)
        EXPECT_EQ(std::count(log.begin(), log.end(), std::string("Stop Thrall|") + pcName), 1) << pcName;
    EXPECT_FALSE(pLeft->IsOn());
    // Reset turns the arc off but keeps the link to it, so no new Link is needed afterwards.
    EXPECT_EQ(m_pKind->m_pLeftArc, pLeft);
}

// The choice is random, so each case gives the set of plods that may sound and how many must,
// instead of a fixed name.
TEST_F(SkarnthrallTest, EachFootDownPlaysOneQuietPlodAtRandom)
{
    std::vector<PlodSound*> plods;
    for (uint32_t i = SKARNTHRALL_SOUND_FIRST_PLOD; i < SKARNTHRALL_SOUND_COUNT; ++i)
        plods.push_back(Add<PlodSound>(m_pKindModel, g_apcSkarnthrallSoundNames[i]));
    Link();
    struct Case
    {
        uint32_t uiSounding;   // bit i: plod i + 1 sounds already
        bool bLeft, bRight;
        uint32_t uiProbes;
        std::set<std::string> allowed;   // plods that may sound
        size_t uiTriggered;
    };
    // In the first case plods 1 and 2 sound already, which leaves 3 and 4 for the one foot that is
    // down. In the last, both feet are down but there are just 7 probes, and nothing is played.
    const Case aCases[] = {
        {0b0011, true, false, 8, {"Plod3", "Plod4"}, 1},
        {0b1111, true, false, 8, {}, 0},
        {0b0111, true, true, 8, {"Plod4"}, 1},   // the right foot finds the left's plod sounding
        {0b0000, true, true, 8, {"Plod1", "Plod2", "Plod3", "Plod4"}, 2},
        {0b0000, false, false, 8, {}, 0},
        {0b0000, true, true, 7, {}, 0},
    };
    for (const Case& c : aCases)
    {
        for (size_t i = 0; i < plods.size(); ++i)
        {
            // The enabled flag is what marks a plod as sounding. It is cleared first, since the
            // case before may have left plods running.
            plods[i]->m_uiBaseFlags &= ~Bnf_Enabled;
            if (c.uiSounding & (1u << i))
                plods[i]->m_uiBaseFlags |= Bnf_Enabled;
        }
        auto& rRays = m_pKind->m_Physics.m_Rays;
        rRays.clear();
        for (uint32_t i = 0; i < c.uiProbes; ++i)
            rRays.push_back(std::make_unique<OvActorProbeRay>());
        // Both foot indices have to be below 7, because the shortest list of the table is written
        // to here as well.
        rRays[OV_PROBE_FOOT_LEFT]->m_bHit = c.bLeft;
        rRays[OV_PROBE_FOOT_RIGHT]->m_bHit = c.bRight;
        TakeLog();
        m_pKind->PlayFootsteps();
        // A set, so the same plod triggered twice counts once. The case that expects 2 therefore
        // also proves that the feet chose different plods.
        std::set<std::string> triggered;
        for (const std::string& entry : TakeLog())
        {
            // rfind from position 0 tests whether the entry starts with this text. An entry of
            // another kind ends the test, as the substring below would be meaningless.
            ASSERT_EQ(entry.rfind("Trigger Skarnthrall_Audio_", 0), 0u) << entry;
            triggered.insert(entry.substr(std::string("Trigger Skarnthrall_Audio_").size()));
        }
        EXPECT_EQ(triggered.size(), c.uiTriggered) << c.uiSounding;
        for (const std::string& name : triggered)
            EXPECT_TRUE(c.allowed.count(name)) << name;
    }
    m_pKind->m_Physics.m_Rays.clear();
}

TEST_F(SkarnthrallTest, LateUpdateTurnsTheHeadByTheFocusAndTheNeckByTheAim)
{
    // No animator yet: the joints are left alone.
    m_pKind->m_iHeadChannel = 2;
    // The channels are indices into the joint names given to the rig below: 1 is "Neck" and 2 is
    // "Head".
    m_pKind->m_iNeckChannel = 1;
    m_pKind->LateUpdate();
    OvSgAnimatorNode* pAnimator = NewRiggedAnimator({"Root", "Neck", "Head", "Jaw"});
    m_pKindModel->AddChild(pAnimator);
    m_Scene.push_back(pAnimator);
    // Opposite angles tell the two sources apart: a head turned by the aim would come out with the
    // wrong sign.
    m_pKind->m_Part.TurnFocusYaw(90.0f, 0.0f);
    m_pKind->m_Part.TurnAimYaw(-90.0f, 0.0f);
    // A leftover offset that must vanish, which it would not if LateUpdate wrote the rotation part
    // alone.
    pAnimator->m_OffsetMatrices[1].SetTranslation(OvVector3(5, 5, 5));
    m_pKind->LateUpdate();
    const OvMatrix44& rHead = pAnimator->m_OffsetMatrices[2];
    const OvMatrix44& rNeck = pAnimator->m_OffsetMatrices[1];
    // At 90 degrees the sine is 1, so these two entries are -1 and 1. The neck, at -90 degrees,
    // has them the other way round.
    EXPECT_NEAR(rHead.m[0][2], -1.0f, 1e-5f);
    EXPECT_NEAR(rHead.m[2][0], 1.0f, 1e-5f);
    EXPECT_NEAR(rNeck.m[0][2], 1.0f, 1e-5f);
    EXPECT_NEAR(rNeck.m[2][0], -1.0f, 1e-5f);
    EXPECT_EQ(rNeck.GetTranslation().LengthSquared(), 0.0f);   // the whole matrix replaced
    // The jaw belongs to neither channel and keeps its identity matrix.
    EXPECT_EQ(pAnimator->m_OffsetMatrices[3].m[0][0], 1.0f);
    // A joint of -1 is skipped.
    m_pKind->m_iNeckChannel = -1;
    // With the aim at 0 a rewritten neck would have 0 in this entry. It still holds the 1 from
    // before, so the joint was left alone.
    m_pKind->m_Part.TurnAimYaw(0.0f, 0.0f);
    m_pKind->LateUpdate();
    EXPECT_NEAR(pAnimator->m_OffsetMatrices[1].m[0][2], 1.0f, 1e-5f);
}

TEST_F(DiverTest, ADiverLinksNoSoundsOrArcsAndPlaysNoFootsteps)
{
    // The sound and the arc bear names that a Skarnthrall would link, so leaving them alone is the
    // Diver's own doing.
    Add<PlodSound>(m_pKindModel, "Skarnthrall_Audio_Plod1");
    TestArc* pLeft = Arc("LeftArc");
    Link();
    EXPECT_EQ(m_pKind->m_bTurnOnSpotAllowed, 0u);
    EXPECT_EQ(pLeft->m_pStart, nullptr);
    auto& rRays = m_pKind->m_Physics.m_Rays;
    // The full set of probes with a foot down, so that the silence can't be put down to a list
    // that is too short.
    for (uint32_t i = 0; i < OV_PROBE_COUNT; ++i)
        rRays.push_back(std::make_unique<OvActorProbeRay>());
    rRays[OV_PROBE_FOOT_LEFT]->m_bHit = 1;
    TakeLog();
    // Goes through the whole Update, since it is there that a footstep would have to be started.
    m_pKind->Update();
    for (const std::string& entry : TakeLog())
        EXPECT_EQ(entry.find("Plod"), std::string::npos) << entry;
    rRays.clear();
}
