// The Vorkan's actor node: class set-up and state registration, colour
// variants on entities with material-override sets, link, the loop sounds,
// facing the aim target, the climbing-player attack and the late update's
// dome and torso joints.
#include "VorkanTestFixture.h"
#include "core/OvAttribute.h"
#include "render/OvSgEntityNode.h"

namespace
{
// Compares element by element in m[row][column] order with a tolerance of 1e-5, because rotations
// built from sine and cosine seldom match exactly. Taking the array by reference fixes its size at
// 4x4 at compile time. EXPECT lets the loop go on, so one run reports each wrong element with its
// indices.
void ExpectRows(const OvMatrix44& m, const float (&expected)[4][4], const char* pcWhat)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m.m[r][c], expected[r][c], 1e-5f) << pcWhat << " [" << r << "][" << c << "]";
}
}  // namespace

// Builds the material side of the scene by hand: named material nodes, entities with an own
// material set, and a definition for the actor. Drawn and DrawnName then work out which material a
// slot ends up with, so the tests compare visible results and not only the override tables.
class VorkanActorTest : public VorkanTest
{
protected:
    // A named node standing for a material.
    OvSgNode* Material(const char* pcName)
    {
        auto* pMaterial = Keep(new OvSgNode);
        // A null name leaves the node unnamed, so it later reports the default name "NoName". That
        // gives the colour tests a material that no name search can match.
        if (pcName)
            pMaterial->SetName(pcName);
        return pMaterial;
    }
    // An entity below the model whose own materials (set 0) are these, listed
    // in the actor's entity list after the transform node.
    OvSgEntityNode* Entity(const std::vector<OvNodeBase*>& materials)
    {
        auto* pEntity = Add<OvSgEntityNode>(m_pKindModel, "Body");
        OvMaterialOverrideSet own;
        for (OvNodeBase* pMaterial : materials)
        {
            // The entry holds a raw pointer, so a reference is taken for each one stored in the
            // set.
            OvMaterialOverrideEntry entry;
            entry.m_pMaterial = pMaterial;
            pMaterial->AddRef();
            own.push_back(entry);
        }
        pEntity->m_OverrideSets.push_back(std::move(own));
        // One byte per material slot, all zero, so that each slot starts out drawing from set 0.
        pEntity->m_OverrideFlagBytes.assign(materials.size(), 0u);
        // The transform node has to come first in the actor's list. It is added only while the
        // list is empty, so a second Entity call appends just its own entity.
        if (m_pKind->m_Entities.GetCount() == 0)
        {
            // The list stores void pointers, which lose the type. Casting to OvNodeBase first
            // makes the stored address that of the base, so it can be read back as OvNodeBase
            // whatever the layout of the derived class.
            m_pKind->m_Entities.Append(static_cast<void*>(static_cast<OvNodeBase*>(m_pKindModel)));
            m_pKindModel->AddRef();
        }
        m_pKind->m_Entities.Append(static_cast<void*>(static_cast<OvNodeBase*>(pEntity)));
        pEntity->AddRef();
        return pEntity;
    }
    // A Vorkan definition (given to the Vorkan) and the colour materials the
    // application finds by name.
    Starwake_DefVorkanActorNode* VorkanDefinition(const std::vector<const char*>& colourMaterials)
    {
        auto* pDef = Keep(new Starwake_DefVorkanActorNode);
        m_pKind->SetDefinition(pDef);
        for (const char* pcName : colourMaterials)
            m_FoeApp.AddNamedNode(Material(pcName));
        return pDef;
    }
    // The material the entity draws for material slot f.
    static OvNodeBase* Drawn(const OvSgEntityNode* pEntity, size_t f)
    {
        // The flag byte is the index of the set the slot draws from: with byte 1 in slot 3 the
        // material is m_OverrideSets[1][3]. Nothing is range checked, so f must be a valid slot
        // and the chosen set must have an entry for it.
        const uint8_t uiSet = pEntity->m_OverrideFlagBytes[f];
        OvNodeBase* pOverride = pEntity->m_OverrideSets[uiSet][f].m_pMaterial;
        return uiSet == 0 ? pEntity->m_OverrideSets[0][f].m_pMaterial : pOverride;
    }
    // Returns a std::string so that comparisons are by text and not by pointer. A slot with no
    // material gives "(none)", which stays distinct from the "NoName" of a material without a
    // name.
    static std::string DrawnName(const OvSgEntityNode* pEntity, size_t f)
    {
        OvNodeBase* pMaterial = Drawn(pEntity, f);
        return pMaterial ? pMaterial->GetNameOrDefault() : "(none)";
    }
    RecordingSound* Sound(const char* pcName) { return Add<RecordingSound>(m_pKindModel, pcName); }
};

TEST_F(VorkanActorTest, ItsStatesWinTheirIdsAndTheClassesAttributesAndDefaultsAreItsOwn)
{
    ActorStateMachine& rBehaviours = m_pKind->m_BehaviourMachine;
    // The casts test the class of the registered prototype. Looking only at the id would not show
    // whether the Vorkan's state or the base actor's holds it.
    EXPECT_NE(dynamic_cast<FoeActorBehaviour_DEFAULT*>(rBehaviours.GetPrototype(OV_ACTOR_BEHAVIOUR_DEFAULT)), nullptr);
    EXPECT_NE(dynamic_cast<VorkanActorBehaviour_GUARD*>(rBehaviours.GetPrototype(OV_ACTOR_BEHAVIOUR_GUARD)), nullptr);
    EXPECT_NE(dynamic_cast<VorkanActorBehaviour_PATROL*>(rBehaviours.GetPrototype(OV_ACTOR_BEHAVIOUR_PATROL)), nullptr);
    EXPECT_NE(dynamic_cast<VorkanActorBehaviour_PURSUE*>(rBehaviours.GetPrototype(OV_ACTOR_BEHAVIOUR_PURSUE)), nullptr);
    EXPECT_NE(dynamic_cast<VorkanActorBehaviour_ATTACK*>(rBehaviours.GetPrototype(OV_ACTOR_BEHAVIOUR_ATTACK)), nullptr);
    // Every other id keeps the actor's own state.
    for (int32_t iId : {int32_t(OV_ACTOR_BEHAVIOUR_DEAD), int32_t(OV_ACTOR_BEHAVIOUR_WAIT),
                        int32_t(OV_ACTOR_BEHAVIOUR_HUMANCONTROL)})
    {
        const OvActorStateBase* pState = rBehaviours.GetPrototype(iId);
        ASSERT_NE(pState, nullptr) << iId;
        // The text of typeid names differs between compilers, but the usual ones include the class
        // name, so the test looks for the part "Vorkan" and not for a whole name.
        EXPECT_EQ(std::string(typeid(*pState).name()).find("Vorkan"), std::string::npos) << iId;
    }
    EXPECT_NE(m_pKind->m_ActionMachine.GetPrototype(OV_ACTOR_ACTION_MOVING), nullptr);
    EXPECT_EQ(m_pKind->m_bTurnOnSpotAllowed, 0u);
    EXPECT_EQ(m_pKind->m_pWeapon, &m_pKind->m_Part);
    // The states keep the base actor's names although their classes are the Vorkan's, so a lookup
    // or log by name sees the usual behaviour names.
    EXPECT_STREQ(rBehaviours.GetPrototype(OV_ACTOR_BEHAVIOUR_GUARD)->GetName(), "OvActorBehaviour::GUARD");
    EXPECT_STREQ(rBehaviours.GetPrototype(OV_ACTOR_BEHAVIOUR_ATTACK)->GetName(), "OvActorBehaviour::ATTACK");

    EXPECT_EQ(Starwake_SgVorkanActorNode::s_Rtti.GetClassId(), OvMakeClassId("VKDS"));
    EXPECT_EQ(Starwake_DefVorkanActorNode::s_Rtti.GetClassId(), OvMakeClassId("VKDD"));
    EXPECT_TRUE(OV_RTTI::IsKindOf(&Starwake_SgVorkanActorNode::s_Rtti, &OvSgActorNode::s_Rtti));
    EXPECT_TRUE(OV_RTTI::IsKindOf(&Starwake_DefVorkanActorNode::s_Rtti, &OvDefActorNode::s_Rtti));
    OvAttribute root;
    m_pKind->DeclareAttributes(&root, nullptr);
    std::vector<std::string> names;
    for (int32_t i = 0; i < root.GetChildCount(); ++i)
        names.push_back(root.GetChild(i)->m_Name.GetCString());
    // Comparing whole vectors checks the order of declaration as well as the names, so inserting
    // or moving an attribute fails here too.
    EXPECT_EQ(names, (std::vector<std::string>{"Guard_Angle", "Guard_Time", "Guard_Pause", "Patrol_Pause_Time",
                                               "Patrol_Pause_Angle", "Random_Fire", "OnPatrolSpline",
                                               "PatrolSplineTime", "VorkanColour"}));
    // The position of a name in this list is the value stored in VorkanColour. "Orange" at index 1
    // is the variant that the colour test below selects with VorkanColour = 1.
    const OvAttribute* pColour = root.FindChild("VorkanColour");
    ASSERT_EQ(pColour->m_EnumNames.GetCount(), 4);
    EXPECT_STREQ(pColour->m_EnumNames[1].GetCString(), "Orange");
    EXPECT_FLOAT_EQ(root.FindChild("Patrol_Pause_Angle")->m_Type.GetMaxFloat(), 360.0f);
    EXPECT_TRUE(root.FindChild("Random_Fire")->HasFlag(ATTR_NOT_SAVED));

    Starwake_DefVorkanActorNode def;
    EXPECT_FLOAT_EQ(def.CameraFadeOutRadiusInner, 0.6f);
    EXPECT_FLOAT_EQ(def.CameraFadeOutRadiusOutter, 0.85f);
    // Random_Fire is a script's until the next reset.
    m_pKind->Random_Fire = 1;
    m_pKind->Reset(nullptr);
    EXPECT_EQ(m_pKind->Random_Fire, 0u);
}

TEST_F(VorkanActorTest, AColourVariantDrawsTheColourMaterialsOnceAndRedRestoresTheModelsOwn)
{
    VorkanDefinition({"OvMaterial_Uid_Vorkan_Body_Orange", "OvMaterial_Uid_Vorkan_Part_Orange",
                      "OvMaterial_Uid_Vorkan_Body_Red"});
    // The four slots cover the matching rules: a name without a match, a match in other letter
    // case, an unnamed material, and a match at the end of a longer name. Only slots 1 and 3 may
    // change colour.
    OvSgEntityNode* pEntity = Entity({Material("Gun_Metal"), Material("VORKAN_PART_skin"), Material(nullptr),
                                      Material("Shell_Vorkan_Body")});
    // An entity with no matching material, to show that it keeps drawing its own while its
    // neighbour changes.
    OvSgEntityNode* pPlain = Entity({Material("Rock")});
    m_pKind->VorkanColour = 1;
    m_pKind->Reset(nullptr);
    // Set 0 with the model's own materials stays in place and the colour set is appended as set 1.
    // It has an entry for each of the four slots, although only two of them are replaced.
    ASSERT_EQ(pEntity->m_OverrideSets.size(), 2u);
    EXPECT_EQ(pEntity->m_OverrideSets[1].size(), 4u);
    EXPECT_EQ(pEntity->m_OverrideSets[1][0].m_uiWord3, 28u);
    EXPECT_EQ(pEntity->m_OverrideSets[1][0].m_uiWord5, 256u);
    const std::vector<std::string> orange = {"Gun_Metal", "OvMaterial_Uid_Vorkan_Part_Orange", "NoName",
                                             "OvMaterial_Uid_Vorkan_Body_Orange"};
    for (size_t f = 0; f < orange.size(); ++f)
        EXPECT_EQ(DrawnName(pEntity, f), orange[f]) << f;
    EXPECT_EQ(DrawnName(pPlain, 0), "Rock");

    // A second reset appends nothing more.
    m_pKind->Reset(nullptr);
    // The set from the first reset is used again. If each reset appended one, the list would grow
    // with every restart of the level.
    EXPECT_EQ(pEntity->m_OverrideSets.size(), 2u);
    EXPECT_EQ(DrawnName(pEntity, 3), "OvMaterial_Uid_Vorkan_Body_Orange");

    // "Red" is the model's own look, even with a red material in the definition.
    m_pKind->VorkanColour = 0;
    m_pKind->Reset(nullptr);
    // Going back to red does not remove the extra set. The flag bytes return to 0, so the slots
    // draw from set 0 again, and the material pointers in set 1 are cleared.
    EXPECT_EQ(pEntity->m_OverrideSets.size(), 2u);
    for (size_t f = 0; f < 4; ++f)
    {
        EXPECT_EQ(pEntity->m_OverrideFlagBytes[f], 0u) << f;
        EXPECT_EQ(pEntity->m_OverrideSets[1][f].m_pMaterial, nullptr) << f;
    }
    EXPECT_EQ(DrawnName(pEntity, 1), "VORKAN_PART_skin");
    // "Blue" has no materials: nothing changes.
    m_pKind->VorkanColour = 2;
    m_pKind->Reset(nullptr);
    // Slot 3 still shows the model's own material, as the reset to red left it, because the
    // definition was given no blue materials.
    EXPECT_EQ(DrawnName(pEntity, 3), "Shell_Vorkan_Body");
}

TEST_F(VorkanActorTest, ADefinitionWithoutColourMaterialsLeavesEveryEntityAlone)
{
    Starwake_DefVorkanActorNode* pDef = VorkanDefinition({});
    OvSgEntityNode* pEntity = Entity({Material("Vorkan_Body")});
    // Colour 3 is white, as the material registered further down shows. At this point no such
    // material exists, so the reset must not append a set.
    m_pKind->VorkanColour = 3;
    m_pKind->Reset(nullptr);
    EXPECT_EQ(pEntity->m_OverrideSets.size(), 1u);
    EXPECT_EQ(pDef->m_bColourMaterialsFound, 0u);
    // Materials loaded later are found by the definition's reset.
    m_FoeApp.AddNamedNode(Material("OvMaterial_Uid_Vorkan_Body_White"));
    // Registering the node is not enough by itself. The definition has to search again, and the
    // actor has to be reset after that before its entity draws the new material.
    EXPECT_EQ(pDef->Reset(nullptr), 1);
    // The first index is the colour and the second the kind of material. Only the white body
    // material was registered, and it is found at kind 0.
    EXPECT_NE(pDef->GetColourMaterial(3, 0), nullptr);
    EXPECT_NE(pDef->m_uiBaseFlags & Bnf_ResetPending, 0u);
    m_pKind->Reset(nullptr);
    EXPECT_EQ(DrawnName(pEntity, 0), "OvMaterial_Uid_Vorkan_Body_White");
}

TEST_F(VorkanActorTest, LinkFindsTheNineSoundsAndTheGunJointAfterItsPath)
{
    const char* const apcSounds[] = {"Audio_Move_Start",       "Audio_Move_Loop",       "Audio_Move_Stop",
                                     "Audio_Dome_Move_Start",  "Audio_Dome_Move_Loop",  "Audio_Dome_Move_Stop",
                                     "Audio_Torso_Move_Start", "Audio_Torso_Move_Loop", "Audio_Torso_Move_Stop"};
    std::vector<RecordingSound*> sounds;
    for (const char* pcName : apcSounds)
        sounds.push_back(Sound((std::string("Vorkan_") + pcName).c_str()));
    // Joint 1 carries an extra ".1" after the gun's name and must be passed over. Joint 2 has the
    // exact name after a path with both kinds of separator, so the expected index is 2.
    Rig({"Root", "OV_ENTITY_exterminator.1", "rig|arm/OV_ENTITY_exterminator", "OV_ENTITY_Head"});
    Link();
    for (size_t i = 0; i < sounds.size(); ++i)
        EXPECT_EQ(m_pKind->m_apSounds[i], sounds[i]) << apcSounds[i];
    EXPECT_EQ(m_pKind->m_iGunJoint, 2);
    EXPECT_EQ(m_pKind->m_Part.GetBoltCount(), 1u);
    EXPECT_EQ(m_pKind->m_Part.m_bBoltsTrackMuzzle, 1u);
    // Empties the log, so that the counts below cover only what Reset does and nothing from Link.
    TakeLog();
    m_pKind->Reset(nullptr);
    EXPECT_EQ(Count("Stop Vorkan_Audio_Torso_Move_Stop"), 1);
    EXPECT_EQ(Count("Stop Vorkan_Audio_Move_Start"), 1);
}

TEST_F(VorkanActorTest, LoopSoundsStartLoopAndStopByTheirState)
{
    RecordingSound* pStart = Sound("S");
    RecordingSound* pLoop = Sound("L");
    RecordingSound* pStop = Sound("E");
    struct Case
    {
        bool bOn;
        uint32_t uiState;
        // The active flags say whether a sound is in the active list, the enabled flags whether
        // its node has the enabled bit. They are set apart because the update looks at both: in
        // the fifth case an enabled start sound is stopped although it is not active, in the sixth
        // a disabled one is left alone.
        bool bStartActive, bLoopActive, bStopActive, bStartEnabled, bStopEnabled;
        std::vector<std::string> log;
        uint32_t uiNewState;
    };
    const Case aCases[] = {
        {true, 0, false, false, false, false, true, {"Trigger S", "Trigger L", "Stop E"}, 1},
        {true, 0, true, true, false, false, false, {}, 1},
        {true, 1, false, false, false, false, false, {"Trigger L"}, 1},   // the loop ended: again
        {true, 1, true, true, false, false, false, {}, 1},
        {false, 1, false, true, false, true, false, {"Stop S", "Stop L", "Trigger E"}, 0},
        {false, 1, false, true, true, false, false, {"Stop L"}, 0},
        {false, 0, false, true, false, true, true, {}, 0},
    };
    for (size_t i = 0; i < std::size(aCases); ++i)
    {
        const Case& c = aCases[i];
        // Each case sets all the flags again, so no case depends on what the one before it left
        // behind.
        pStart->SetInActiveListWord(c.bStartActive);
        pLoop->SetInActiveListWord(c.bLoopActive);
        pStop->SetInActiveListWord(c.bStopActive);
        // Changes only the enabled bit and leaves the node's other base flags as they were.
        auto enable = [](OvSgNode* p, bool b) {
            p->m_uiBaseFlags = b ? (p->m_uiBaseFlags | Bnf_Enabled) : (p->m_uiBaseFlags & ~Bnf_Enabled);
        };
        enable(pStart, c.bStartEnabled);
        enable(pStop, c.bStopEnabled);
        // A fresh copy for each case, because the update writes the new state back through this
        // argument: 1 while the group is on, 0 once it has been stopped.
        uint32_t uiState = c.uiState;
        TakeLog();
        m_pKind->UpdateLoopSound(pStart, pLoop, pStop, c.bOn, uiState);
        EXPECT_EQ(TakeLog(), c.log) << "case " << i;
        EXPECT_EQ(uiState, c.uiNewState) << "case " << i;
    }
    // A group with a missing sound stays silent.
    uint32_t uiState = 0;
    // With the loop missing, neither of the two present sounds is triggered and the state stays 0,
    // so the group does not count as started.
    m_pKind->UpdateLoopSound(pStart, nullptr, pStop, true, uiState);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(uiState, 0u);
}

TEST_F(VorkanActorTest, TheDomeGroupPlaysWhileTheDomeTurnsAndStopsOnceWhenItSettles)
{
    for (const char* pcName : {"Audio_Dome_Move_Start", "Audio_Dome_Move_Loop", "Audio_Dome_Move_Stop"})
        Sound(pcName);
    Link();
    struct Frame
    {
        // Yaw before and after the frame, in degrees. From 0 to 0.05 in 0.1 s is 0.5 degrees per
        // second, under the limit, so nothing plays. From 0 to 0.5 is 5 degrees per second and
        // starts the group.
        float fPrevious, fCurrent;
        std::vector<std::string> log;
    };
    // 0.1 s frames: 1 degree per second is 0.1 degrees a frame.
    const Frame aFrames[] = {
        {0.0f, 0.05f, {}},
        {0.0f, 0.5f, {"Trigger Audio_Dome_Move_Start", "Trigger Audio_Dome_Move_Loop", "Stop Audio_Dome_Move_Stop"}},
        {0.5f, 1.0f, {"Trigger Audio_Dome_Move_Loop"}},   // recording sounds never enter the active list
        {1.0f, 1.0f, {"Stop Audio_Dome_Move_Start", "Stop Audio_Dome_Move_Loop", "Trigger Audio_Dome_Move_Stop"}},
        {1.0f, 1.0f, {}},
        {-180.0f, 180.0f, {}},   // a full-turn jump is no motion
    };
    // The order of the frames matters, because the group's state carries over. The stop sounds
    // once in the fourth frame, and the fifth is silent since the group is already off.
    for (size_t i = 0; i < std::size(aFrames); ++i)
    {
        // Writing both angles directly sets the turn for this frame without running the dome's own
        // motion. From -180 to 180 is the same heading, so the difference of 360 must count as
        // zero.
        Dome().m_fPrevious = aFrames[i].fPrevious;
        Dome().m_fCurrent = aFrames[i].fCurrent;
        TakeLog();
        m_pKind->Update();
        std::vector<std::string> dome;
        // Update may log other things as well, so only entries that name the dome are compared.
        for (const std::string& entry : FoeLog())
            if (entry.find("Dome") != std::string::npos)
                dome.push_back(entry);
        EXPECT_EQ(dome, aFrames[i].log) << "frame " << i;
    }
}

TEST_F(VorkanActorTest, StandingStillItFacesTheAimTargetAndMovingItDoesNot)
{
    auto* pTarget = Add(m_pFoeModel, "Target");
    PlaceModel(m_pKindModel, OvVector3(5, 0, 5));
    // World matrices are kept for two frames. Filling both puts the target in the same place
    // whichever one is read.
    pTarget->GetWorldMatrix(0).SetTranslation(OvVector3(8, 3, 9));
    pTarget->GetWorldMatrix(1).SetTranslation(OvVector3(8, 3, 9));
    OvActorAIManager::SetNode(m_pKind->m_AIManager.m_pAimTarget, pTarget);
    m_pKind->Update();
    // The offset to the target is (3, 3, 4). Dropping the height leaves (3, 0, 4) with length 5,
    // which gives the direction (0.6, 0, 0.8).
    EXPECT_NEAR(m_pKind->m_vDesiredFacing.x, 0.6f, 1e-5f);
    EXPECT_NEAR(m_pKind->m_vDesiredFacing.y, 0.0f, 1e-6f);
    EXPECT_NEAR(m_pKind->m_vDesiredFacing.z, 0.8f, 1e-5f);
    EXPECT_NEAR(m_pKind->m_vMoveDirection.x, 0.6f, 1e-5f);
    EXPECT_NEAR(m_pKind->m_vMoveDirection.z, 0.8f, 1e-5f);
    EXPECT_FALSE(m_pKind->IsMovingThisFrame());

    // 0.02 m in a 0.1 s frame: 0.2 m/s.
    m_pKind->m_vDesiredFacing = OvVector3(0, 0, 1);
    // Only the current frame's matrix is moved. The other still holds x = 5, and that difference
    // is what counts as motion.
    m_pKindModel->GetWorldMatrix(FrameBufferIndex.load()).SetTranslation(OvVector3(5.02f, 0, 5));
    EXPECT_TRUE(m_pKind->IsMovingThisFrame());
    m_pKind->Update();
    // Turning to the target would have brought z down to about 0.8, so a value of 1 shows that the
    // facing was left alone.
    EXPECT_NEAR(m_pKind->m_vDesiredFacing.z, 1.0f, 1e-6f);
    OvActorAIManager::SetNode(m_pKind->m_AIManager.m_pAimTarget, nullptr);
}

TEST_F(VorkanActorTest, APlayerClimbingInViewOfAnAlertedVorkanIsAttackedAtOnce)
{
    m_pActor->m_ActionMachine.RegisterState(OvTestPlaceholderState(OV_ACTOR_ACTION_CLIMB_1M));
    m_pGame->SetPlayer(m_pActor);
    // The change is only a request until the machine is stepped, so Step has to come before the
    // check of the top state.
    m_pActor->m_ActionMachine.ChangeState(OV_ACTOR_ACTION_CLIMB_1M, 1, 0);
    m_pActor->m_ActionMachine.Step();
    ASSERT_EQ(m_pActor->m_ActionMachine.GetTopId(), OV_ACTOR_ACTION_CLIMB_1M);
    // DEFAULT leaves the alert level as it is.
    for (uint32_t uiAlert : {0u, 1u, 2u})
    {
        // The pass before may have ended in ATTACK, so each one goes back to DEFAULT before its
        // alert level is set.
        KindBehaviourTo(OV_ACTOR_BEHAVIOUR_DEFAULT);
        StepKind();
        ASSERT_EQ(KindBehaviour(), OV_ACTOR_BEHAVIOUR_DEFAULT);
        m_pKind->m_AIManager.SetAlertLevel(uiAlert);
        // Update notices the climbing player and asks for the attack; StepKind then carries out
        // the change. Level 0 must stay in DEFAULT, while levels 1 and 2 both attack.
        m_pKind->Update();
        StepKind();
        EXPECT_EQ(KindBehaviour(), uiAlert ? OV_ACTOR_BEHAVIOUR_ATTACK : OV_ACTOR_BEHAVIOUR_DEFAULT) << uiAlert;
    }
}

TEST_F(VorkanActorTest, LateUpdateTurnsTheHeadJointByTheDomeAndTheNeckByTheTorso)
{
    OvSgAnimatorNode* pAnimator = Rig({"Root", "OV_ENTITY_Neck", "OV_ENTITY_Head"});
    ASSERT_EQ(m_pKind->m_iHeadChannel, 2);
    ASSERT_EQ(m_pKind->m_iNeckChannel, 1);
    // The focus yaw drives the dome and so the head joint, the aim yaw drives the torso and so the
    // neck. Different angles with opposite signs would show up a swap of the two.
    Part().TurnFocusYaw(90.0f, 0.0f);
    Part().TurnAimYaw(-30.0f, 0.0f);
    m_pKind->LateUpdate();
    // The factor turns degrees into radians. For -30 degrees c is about 0.866 and s is -0.5, so
    // the neck's first row is about (0.866, 0, 0.5, 0).
    const float c = std::cos(-30.0f * 0.017453292f), s = std::sin(-30.0f * 0.017453292f);
    // The same layout as the neck's matrix, at 90 degrees: the cosine is 0 and the sine 1.
    const float head[4][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}};
    const float neck[4][4] = {{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}};
    ExpectRows(pAnimator->m_OffsetMatrices[2], head, "head");
    ExpectRows(pAnimator->m_OffsetMatrices[1], neck, "neck");
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    ExpectRows(pAnimator->m_OffsetMatrices[0], identity, "root");
    // Without a head joint the dome writes nothing.
    m_pKind->m_iHeadChannel = -1;
    Part().TurnFocusYaw(0.0f, 0.0f);
    m_pKind->LateUpdate();
    // A dome yaw of 0 would have written an identity matrix here. The 90 degree matrix is still
    // there, so the late update skipped the joint.
    ExpectRows(pAnimator->m_OffsetMatrices[2], head, "head kept");
}

TEST_F(VorkanActorTest, TheActorsChecksByClassNameFindTheVorkanNoFeetAndNoHeadLook)
{
    EXPECT_TRUE(OV_RTTI::IsKindOfByName(&Starwake_SgVorkanActorNode::s_Rtti, "Starwake_SgVorkanActorNode"));
    // The rig does have foot joints, so the -1 expected below cannot come from a lack of them.
    Rig({"Root", "OV_ENTITY_Neck", "OV_ENTITY_Head", "Foot_L", "Foot_R"});
    auto* pTarget = Add(m_pFoeModel, "Target", nullptr, OvVector3(5, 1.5f, 9));
    OvActorAIManager::SetNode(m_pKind->m_AIManager.m_pFocusTarget, pTarget);
    m_pKind->Update();
    EXPECT_EQ(m_pKind->m_Physics.m_iLeftFootBone, -1);
    m_pKind->UpdateHeadLook();
    EXPECT_EQ(m_pKind->m_fHeadIKWeight, 0.0f);
    // The focus target is at z = 9, so a zero here shows that the head look never took up its
    // position.
    EXPECT_EQ(m_pKind->m_vLookAtTarget.z, 0.0f);
    OvActorAIManager::SetNode(m_pKind->m_AIManager.m_pFocusTarget, nullptr);
}
