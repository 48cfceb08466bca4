// The actor classes' attributes: their order and groups, type
// words, value names and bounds, and the defaults the data format relies on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "actor/OvActorIds.h"
#include "actor/OvDefActorNode.h"
#include "actor/OvSgActorNode.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvMemoryFile.h"
#include "core/OvXmlDocument.h"

#include "OvActorTestFixture.h"

namespace
{
// Builds the definition class's attribute tree on first use and answers its root. The tree hangs
// on the class's static RTTI and outlives a single test, so whichever test runs first builds it
// and the tests pass alone or in any order. The reference is const because later tests read the
// same tree.
const OvAttribute& DefinitionTree()
{
    OV_RTTI& rRtti = OvDefActorNode::s_Rtti;
    if (!rRtti.IsAttributeTreeBuilt())
        rRtti.BuildClassAttributes(nullptr);
    return rRtti.m_RootAttribute;
}

// Looks a definition attribute up by its exact data name. The table-driven tests assert that the
// result is not null before they read through it, so a renamed attribute stops the test with its
// name in the message.
const OvAttribute* Find(const char* pcName)
{
    return DefinitionTree().FindChild(pcName);
}

TEST(OvDefActorNodeTest, TheAttributesComeInTheirGroupsAndOrder)
{
    std::vector<std::string> names;
    const OvAttribute& rRoot = DefinitionTree();
    for (int32_t i = 0; i < rRoot.GetChildCount(); ++i)
        names.push_back(rRoot.GetChild(i)->m_Name.GetCString());
    // ElementsAre checks the count as well as the order, so an attribute that is added, dropped or
    // moved must be changed here too. Group headers such as "Physics" are children of the root
    // beside the values. The names are matched letter by letter, spellings such as
    // "RecieveActorCollision" and "AccellerationStrength" included: correcting one on either side
    // alone fails the test.
    EXPECT_THAT(names,
                ::testing::ElementsAre(
                    "m_uiRelationshipToHumanPlayer", "m_ActorType", "Sensor_Sight_Warning", "m_fAlertLevel2FovX",
                    "m_fAlertLevel2FovY", "m_fAlertLevel2SightDistance", "m_fAlertLevel2Sight_uiAttenuateDetection",
                    "m_fAlertLevel2Sight_WarmUp", "m_fAlertLevel2Sight_CoolDown", "Sensor_Sight_Danger",
                    "m_fAlertLevel3FovX", "m_fAlertLevel3FovY", "m_fAlertLevel3SightDistance",
                    "m_fAlertLevel3Sight_uiAttenuateDetection", "m_fAlertLevel3Sight_WarmUp",
                    "m_fAlertLevel3Sight_CoolDown", "Sensor_Hearing_Warning", "m_fAlertLevel2HearingDistance",
                    "m_fAlertLevel2Hearing_WarmUp", "m_fAlertLevel2Hearing_CoolDown", "Sensor_Hearing_Danger",
                    "m_fAlertLevel3HearingDistance", "m_fAlertLevel3Hearing_WarmUp",
                    "m_fAlertLevel3Hearing_CoolDown", "Behaviour", "StartUp_Behaviour", "Audio",
                    "m_fRunThresholdForAudioFootDowns", "FootDownDistance", "Motion", "StickToFloorEnabled",
                    "StickToGroundHeight", "StickToGroundLerp", "StickToGroundOffset", "GravityEnabled",
                    "StopAtLedge", "SlowForWalls", "AutoTraverseActionsEnabled", "TurnOnSpotAnimsEnabled",
                    "TurnOnSpotAnimsTheshold", "AnimDepthMode", "AccellerationStrength", "DecellerationStrength",
                    "TurnSpeed", "MaxSpeedMps", "AnimMotionAllowSliding", "LinearAnimDepthSpeedMultiplier",
                    "Physics", "MasterPhysicsCollisionEnabled", "GiveActorCollision", "RecieveActorCollision",
                    "ActorCollisionResponseType", "CameraFade", "CameraFadeOutRadiusInner",
                    "CameraFadeOutRadiusOutter"));
    EXPECT_STREQ(OvDefActorNode::s_Rtti.m_pcIcon, "Icons/OvActorNode.bmp");
}

// Each attribute binds its own field of the prototype: the default read through
// the attribute is the field's, so a wrong binding shows as a wrong value.
TEST(OvDefActorNodeTest, AttributesBindTheirFieldsWithTheirTypeWords)
{
    // The root's value pointer is the prototype instance, and each bound child's value pointer
    // leads to a field inside it. The prototype is shared through the static tree, so a test must
    // not write to it: the defaults checked below are read straight from its fields.
    const OvDefActorNode& rProto = *static_cast<OvDefActorNode*>(DefinitionTree().m_pValue);
    const struct
    {
        const char* pcName;
        uint32_t uiKind;
        float fDefault;
    } aFloats[] = {
        {"m_fAlertLevel2FovX", 0x7, 60.0f},        {"m_fAlertLevel3SightDistance", 0x7, 10.0f},
        {"m_fAlertLevel2HearingDistance", 0x7, 50.0f}, {"m_fAlertLevel3HearingDistance", 0x7, 0.0f},
        {"m_fAlertLevel3Hearing_CoolDown", 0x7, 4.0f}, {"FootDownDistance", 0x7, 0.16f},
        {"StickToGroundLerp", 0x7, 0.25f},         {"MaxSpeedMps", 0x7, 6.0f},
        {"CameraFadeOutRadiusOutter", 0x7, 0.55f},
    };
    for (const auto& c : aFloats)
    {
        const OvAttribute* p = Find(c.pcName);
        ASSERT_NE(p, nullptr) << c.pcName;
        EXPECT_EQ(p->GetKind(), c.uiKind) << c.pcName;
        // The value pointer is untyped, so the cast relies on the kind checked just before. Exact
        // equality holds even for 0.16, because the field and the table go through the same
        // rounding to float and no arithmetic comes between them.
        EXPECT_EQ(*static_cast<const float*>(p->m_pValue), c.fDefault) << c.pcName;
    }
    // The whole type word is compared, not just its low part. The on/off switches in this table
    // carry 0x405, the attributes with value names 0x705 or, for the start behaviour, 0x706. The
    // start behaviour's default of 10 is the index of "WAIT" in its name list.
    const struct
    {
        const char* pcName;
        uint32_t uiKind;
        uint32_t uiDefault;
    } aWords[] = {
        {"m_ActorType", 0x705, 0},       {"m_fAlertLevel3Sight_uiAttenuateDetection", 0x5, 0},
        {"StartUp_Behaviour", 0x706, 10}, {"GravityEnabled", 0x405, 1},
        {"AnimDepthMode", 0x705, 1},     {"MasterPhysicsCollisionEnabled", 0x405, 1},
        {"RecieveActorCollision", 0x405, 0}, {"ActorCollisionResponseType", 0x705, 1},
    };
    for (const auto& c : aWords)
    {
        const OvAttribute* p = Find(c.pcName);
        ASSERT_NE(p, nullptr) << c.pcName;
        EXPECT_EQ(p->GetKind(), c.uiKind) << c.pcName;
        EXPECT_EQ(*static_cast<const uint32_t*>(p->m_pValue), c.uiDefault) << c.pcName;
    }
    // Several switches share the default 1, GravityEnabled among them, so equal values could hide
    // a binding to the wrong switch. Comparing the addresses settles it, and also shows that the
    // binding reaches into the physics object held by the definition.
    EXPECT_EQ(Find("MasterPhysicsCollisionEnabled")->m_pValue, &rProto.m_Physics.MasterPhysicsCollisionEnabled);
    EXPECT_EQ(Find("Physics")->GetKind(), 0x900u);
}

TEST(OvDefActorNodeTest, EnumerationsListTheirValueNames)
{
    const OvAttribute* pStart = Find("StartUp_Behaviour");
    // The count is asserted before the names are indexed, so a list of the wrong length ends the
    // test here. A name's position is the stored value: a name inserted before "WAIT" would move
    // it from 10 to 11 and change what existing data means.
    ASSERT_EQ(pStart->m_EnumNames.GetCount(), OV_ACTOR_BEHAVIOUR_COUNT);
    EXPECT_STREQ(pStart->m_EnumNames[10].GetCString(), "WAIT");
    // The custom behaviours fill ten consecutive places, 15 to 24. Checking both ends catches a
    // name missing or added between them.
    EXPECT_STREQ(pStart->m_EnumNames[15].GetCString(), "CUSTOM_0");
    EXPECT_STREQ(pStart->m_EnumNames[24].GetCString(), "CUSTOM_9");
    EXPECT_EQ(Find("m_uiRelationshipToHumanPlayer")->m_EnumNames.GetCount(), 3);
    EXPECT_STREQ(Find("m_ActorType")->m_EnumNames[1].GetCString(), "NPC");
    EXPECT_STREQ(Find("AnimDepthMode")->m_EnumNames[1].GetCString(), "SPEEDMATCH");
    EXPECT_STREQ(Find("ActorCollisionResponseType")->m_EnumNames[2].GetCString(), "SOFT");
}

// A bare f32 type word takes the type's own bounds; a word with a widget keeps
// the declared 0 and 0x7FFFFFFF.
TEST(OvDefActorNodeTest, ABareFloatTypeWordTakesTheTypesBounds)
{
    const OvAttribute* pMax = Find("MaxSpeedMps");
    // The tolerance of 1e35 is about 0.3 percent of the bound, enough for rounding at this size
    // while still telling the type's own limit from a declared one.
    EXPECT_NEAR(pMax->m_Type.GetMaxFloat(), 3.4e37f, 1e35f);
    EXPECT_NEAR(pMax->m_Type.GetMinFloat(), -3.4e37f, 1e35f);
    const OvAttribute* pFlag = Find("GravityEnabled");
    EXPECT_EQ(pFlag->m_Type.m_Min, 0u);
    EXPECT_EQ(pFlag->m_Type.m_Max, 0x7FFFFFFFu);
}
}  // namespace

namespace
{
// The same build on first use for the instance class, which has its own static RTTI and therefore
// a tree separate from the definition's.
const OvAttribute& InstanceTree()
{
    OV_RTTI& rRtti = OvSgActorNode::s_Rtti;
    if (!rRtti.IsAttributeTreeBuilt())
        rRtti.BuildClassAttributes(nullptr);
    return rRtti.m_RootAttribute;
}

// Collects the names of the root's children that carry the flag, in tree order, so the callers can
// check the order together with the membership.
std::vector<std::string> InstanceNamesWith(uint32_t uiFlag)
{
    std::vector<std::string> names;
    const OvAttribute& rRoot = InstanceTree();
    for (int32_t i = 0; i < rRoot.GetChildCount(); ++i)
        if (rRoot.GetChild(i)->HasFlag(uiFlag))
            names.push_back(rRoot.GetChild(i)->m_Name.GetCString());
    return names;
}

TEST(OvSgActorNodeAttributesTest, TheSavedStateAndScriptLockedListsAreExact)
{
    // Exact lists catch a flag gained by accident as well as one lost. The two flags are
    // independent: Current_ActorType, SaveGame_Behaviour, PhysicsResponse and CurrentSpline carry
    // both and so stand in both lists.
    EXPECT_THAT(InstanceNamesWith(0x400000),
                ::testing::ElementsAre("Gravity", "StickToFloor", "Current_ActorType", "SaveGame_Behaviour",
                                       "PhysicsCollision", "PhysicsResponse", "RecieveActorCollision",
                                       "CurrentSpline", "Stealth", "StealthArea", "FollowerStealth",
                                       "SaveFollowDistance", "SaveTargetNode", "m_fInvisibility",
                                       "m_fInvisibilityTimer", "m_bVisibilityFadeActive", "m_bVisibilityFadeStopping",
                                       "m_fVisibilityFadeVisibleTime", "m_fVisibilityFadeOutTime",
                                       "m_fVisibilityFadeInvisibleTime", "m_fVisibilityFadeInTime",
                                       "m_bVisibilityFadeFadingOut", "ActiveSensors"));
    EXPECT_THAT(InstanceNamesWith(0x40000),
                ::testing::ElementsAre("InCutscene", "CurrentSpeedMps", "AnimDepth", "Current_ActorType",
                                       "m_uiAlertLevel", "SaveGame_Behaviour", "Current_Behaviour",
                                       "PhysicsResponse", "CurrentSpline", "HeadIKBlendMultiplier"));
}

// The saved-state values follow the physics object's "Rays" header, and every
// attribute reads its own field of the prototype.
TEST(OvSgActorNodeAttributesTest, ThePhysicsPartSitsAfterTargetNodeAndFieldsAreBound)
{
    const OvAttribute& rRoot = InstanceTree();
    int32_t iTarget = -1;
    for (int32_t i = 0; i < rRoot.GetChildCount(); ++i)
        if (rRoot.GetChild(i)->IsNamed("TargetNode"))
            iTarget = i;
    // This has to stop the test: with iTarget still at -1 the comparison below would start at
    // child 0 and report a row of misleading mismatches.
    ASSERT_GE(iTarget, 0);
    const char* const apcNext[] = {"PHYSICS-MANAGER", "", "Events", "Motion", "PhysicsCollision",
                                   "PhysicsResponse", "Physics", "RecieveActorCollision", "Rays",
                                   "BlockTestRadius", "WallStartStopDistance", "SlopeStartDistance",
                                   "CurrentSpline"};
    // Positions are counted from TargetNode, so attributes may come or go before it without
    // touching this test, while one slipped in between it and CurrentSpline shifts the rest and
    // fails.
    for (int32_t i = 0; i < int32_t(std::size(apcNext)); ++i)
        EXPECT_STREQ(rRoot.GetChild(iTarget + 1 + i)->m_Name.GetCString(), apcNext[i]);

    const struct
    {
        const char* pcName;
        float fDefault;
    } aFloats[] = {{"MaxSpeedMps", 6.0f},         {"CurrentMaxSpeed", 6.0f},   {"SlideTurnSpeed", 5.0f},
                   {"AnimDepthMinSpeedMpsThreshold", 0.005f}, {"StepAwayDistance", 0.75f},
                   {"SaveFollowDistance", 5.0f},  {"WallStartStopDistance", 1.5f}, {"HeadIKLookAtStrength", 66.0f},
                   {"HeadIKReactTime", 1.0f}};
    for (const auto& c : aFloats)
    {
        const OvAttribute* p = rRoot.FindChild(c.pcName);
        ASSERT_NE(p, nullptr) << c.pcName;
        EXPECT_EQ(*static_cast<const float*>(p->m_pValue), c.fDefault) << c.pcName;
    }
    const OvAttribute* pLook = rRoot.FindChild("CamLookat");
    EXPECT_EQ(static_cast<const OvVector3*>(pLook->m_pValue)->y, 1.75f);
    const OvAttribute* pIK = rRoot.FindChild("DebugIK");
    // The bit index is part of the binding: an attribute bound to a single bit needs its position
    // as well as the address of the word. Moving the bit in its word must move the index with it.
    EXPECT_EQ(pIK->m_iBitIndex, 11);
    EXPECT_EQ(rRoot.FindChild("Start_Behaviour")->m_EnumNames.GetCount(), OV_ACTOR_BEHAVIOUR_COUNT);
    EXPECT_STREQ(rRoot.FindChild("m_uiAlertLevel")->m_EnumNames[1].GetCString(), "2_Investigate_Or_BeCarful_Evade");
}

TEST(OvSgActorNodeAttributesTest, AFlaggedFloatKeepsTheDeclaredBounds)
{
    // The low part is the float's 7, but the extra flag makes the word differ from the bare 0x7,
    // so the type's own limits are not filled in. The bounds are compared as raw words because the
    // bit pattern 0x7FFFFFFF, read as a float, is a NaN and equals nothing.
    const OvAttribute* pTarget = InstanceTree().FindChild("TargetSpeedMps");
    EXPECT_EQ(pTarget->GetKind(), 0x10007u);
    EXPECT_EQ(pTarget->m_Type.m_Min, 0u);
    EXPECT_EQ(pTarget->m_Type.m_Max, 0x7FFFFFFFu);
}
}  // namespace

namespace
{
class OvDefActorNodeCreateTest : public OvActorTest
{
};

// Init's DEFAULT request is replaced by the start behaviour, and the copied
// values come from the definition while the tuning stays there.
TEST_F(OvDefActorNodeCreateTest, ANewInstanceStartsInWaitWithTheDefinitionsValues)
{
    m_pDef->m_vCamLookAt = OvVector3(0.0f, 1.5f, 0.25f);
    // A marker that must not travel: only x, y and z of the look-at point are copied, so the
    // instance's w is expected to be 0 further down.
    m_pDef->m_vCamLookAt.w = 9.0f;
    // Each value set from here on differs from its default (4 against 6 m/s, type 1 against 0,
    // gravity off against on), so an instance that merely kept its own defaults would fail.
    // StickToFloor is left alone and has to arrive as 1.
    m_pDef->MaxSpeedMps = 4.0f;
    m_pDef->m_ActorType = 1;
    m_pDef->m_uiRelationshipToHumanPlayer = 1;
    m_pDef->GravityEnabled = 0;
    m_pDef->SlowForWalls = 0;
    OvSgNode* pNode = m_pDef->CreateInstance(0, "Guard", nullptr, 0);
    auto* pActor = dynamic_cast<OvSgActorNode*>(pNode);
    ASSERT_NE(pActor, nullptr);
    EXPECT_EQ(pActor->GetActorDefinition(), m_pDef);
    EXPECT_EQ(pActor->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_WAIT);
    EXPECT_EQ(pActor->Start_Behaviour, OV_ACTOR_BEHAVIOUR_WAIT);
    EXPECT_EQ(pActor->CamLookat.y, 1.5f);
    EXPECT_EQ(pActor->CamLookat.z, 0.25f);
    EXPECT_EQ(pActor->CamLookat.w, 0.0f);
    EXPECT_EQ(pActor->MaxSpeedMps, 4.0f);
    EXPECT_EQ(pActor->m_ActorType, 1u);
    EXPECT_EQ(pActor->Current_ActorType, 1u);
    EXPECT_EQ(pActor->m_uiRelationshipToHumanPlayer, 1u);
    EXPECT_EQ(pActor->Gravity, 0u);
    EXPECT_EQ(pActor->SlowForWalls, 0u);
    EXPECT_EQ(pActor->StickToFloor, 1u);
    // The load's link (no reset before it) puts the actor in DEFAULT, whose
    // step returns it to the authored start.
    EXPECT_EQ(pActor->SaveGame_Behaviour, OV_ACTOR_BEHAVIOUR_WAIT);
    pActor->PostReset();
    EXPECT_EQ(pActor->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_DEFAULT);
    pActor->UpdateStateMachines();
    EXPECT_EQ(pActor->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_WAIT);
    // The test holds the reference that CreateInstance answered, so it takes the actor out of the
    // tree first and drops that reference last. pActor and pNode are the same object, and neither
    // may be used afterwards.
    pActor->RemoveFromTree(1, 0);
    OvNodeBase::Release(pNode);

    // A definition with nothing authored: a human-controlled friend at 6 m/s,
    // every copied motion switch on, deaf to danger.
    auto* pBareDef = Keep(new OvDefActorNode);
    OvSgNode* pBareNode = pBareDef->CreateInstance(0, "Plain", nullptr, 0);
    auto* pBare = dynamic_cast<OvSgActorNode*>(pBareNode);
    ASSERT_NE(pBare, nullptr);
    EXPECT_EQ(pBare->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_WAIT);
    EXPECT_EQ(pBare->MaxSpeedMps, 6.0f);
    EXPECT_EQ(pBare->m_ActorType, 0u);
    EXPECT_EQ(pBare->m_uiRelationshipToHumanPlayer, 0u);
    for (uint32_t uiSwitch : {pBare->StickToFloor, pBare->Gravity, pBare->AutoTraverseActionsEnabled, pBare->StopAtLedge,
                              pBare->SlowForWalls})
        EXPECT_EQ(uiSwitch, 1u);
    // Read from the definition because the sensor tuning is not copied to the instance. It is the
    // same 0 that the attribute table expects for m_fAlertLevel3HearingDistance.
    EXPECT_EQ(pBareDef->m_aSensors[OV_SENSOR_HEARING_DANGER].Distance, 0.0f);
    pBare->RemoveFromTree(1, 0);
    OvNodeBase::Release(pBareNode);
}
}  // namespace

namespace
{
class OvActorAttributeRoundTripTest : public OvActorTest
{
protected:
    // Writes the node's attributes as XML text and reads the text into another node.
    static std::string RoundTrip(OvNodeBase* pFrom, OvNodeBase* pTo)
    {
        // Only the text links the two nodes: the source fills a tree, the tree is written to
        // memory, a second file is made from that text and parsed, and the target reads the parsed
        // root. A value found in the target beyond its defaults therefore came through the XML.
        // The checks are EXPECTs because a fatal ASSERT cannot be used in a function that returns
        // a value.
        OvAttribute tree;
        tree.SetName("Node");
        pFrom->WriteAttributes(&tree, 0);
        OvMemoryFile file;
        EXPECT_EQ(OvAttribute::WriteXml(&tree, &file), 1);
        OvMemoryFile readBack(file.Text());
        OvXmlDocument document;
        EXPECT_EQ(document.Load(&readBack), 1);
        pTo->ReadAttributes(&document.GetRoot());
        return file.Text();
    }
};

// What a written actor definition and instance carry reads back into fresh
// nodes; the engine's own run-time values do not travel.
TEST_F(OvActorAttributeRoundTripTest, ADefinitionAndAnInstanceReadBackTheirWrittenValues)
{
    // The numbers written here and for the instance, such as 4.5, 1.5 and 8, are exact in binary
    // and short in decimal, so printing and parsing cannot round them and the comparisons can be
    // exact. They also differ from the defaults, which a failed read would leave behind.
    m_pDef->MaxSpeedMps = 4.5f;
    m_pDef->m_ActorType = 1;
    m_pDef->GravityEnabled = 0;
    OvDefActorNode* pDefBack = Keep(new OvDefActorNode);
    const std::string defText = RoundTrip(m_pDef, pDefBack);
    EXPECT_NE(defText.find("<OvDefActorNode>"), std::string::npos) << defText;
    EXPECT_EQ(pDefBack->MaxSpeedMps, 4.5f);
    EXPECT_EQ(pDefBack->m_ActorType, 1u);
    EXPECT_EQ(pDefBack->GravityEnabled, 0u);

    m_pActor->Start_Behaviour = OV_ACTOR_BEHAVIOUR_GUARD;
    m_pActor->MaxSpeedMps = 3.0f;
    m_pActor->HeadIK = 0;
    m_pActor->CamLookat = OvVector3(0.0f, 1.5f, 0.5f);
    m_pActor->m_AIManager.FollowDistance = 8.0f;
    m_pActor->CurrentSpeedMps = 2.0f;   // neither is saved
    OvSgActorNode* pBack = NewActor();
    const std::string text = RoundTrip(m_pActor, pBack);
    EXPECT_NE(text.find("<OvSgActorNode>"), std::string::npos) << text;
    EXPECT_EQ(text.find("<CurrentSpeedMps>"), std::string::npos);
    // The closing bracket matters: without it the search would also match longer names that begin
    // the same way, such as HeadIKReactTime.
    EXPECT_EQ(text.find("<HeadIK>"), std::string::npos);
    EXPECT_EQ(pBack->Start_Behaviour, OV_ACTOR_BEHAVIOUR_GUARD);
    EXPECT_EQ(pBack->MaxSpeedMps, 3.0f);
    // The source had 0, so the 1 is the fresh actor's own default, left alone because the text
    // holds nothing for it.
    EXPECT_EQ(pBack->HeadIK, 1u);
    EXPECT_EQ(pBack->CamLookat.z, 0.5f);
    EXPECT_EQ(pBack->m_AIManager.FollowDistance, 8.0f);

    // The class-section writer counts every attribute as worth writing, so an
    // instance with nothing changed still writes its actor section in full.
    const std::string defaults = RoundTrip(NewActor(), NewActor());
    // Both actors are fresh and MaxSpeedMps still has its default, so a writer that left out
    // unchanged values would fail both checks.
    EXPECT_NE(defaults.find("<OvSgActorNode>"), std::string::npos) << defaults;
    EXPECT_NE(defaults.find("<MaxSpeedMps>"), std::string::npos) << defaults;
}
}  // namespace
