/*
 * Exposes an actor definition's tuning values as named attributes and makes actors from them.
 * DeclareAttributes ties each attribute to the address of a member, so the attribute tree refers
 * to the definition's own storage and must not outlive it. CreateInstance attaches a new actor
 * first and then has ApplyToInstance copy over the values an actor keeps for itself. Those are
 * copies: changing them on the definition later leaves existing actors alone until ApplyToInstance
 * runs on them again.
 */
#include "actor/OvDefActorNode.h"

#include <cstddef>
#include <string>

#include "actor/OvActorAttributeDecl.h"
#include "actor/OvActorIds.h"
#include "actor/OvSgActorNode.h"
#include "core/OV_RTTI.h"
#include "core/OvDefNodeRecord.h"
#include "platform/OvPlayerInputOptions.h"

// The manager is given as the address of its slot, not as its current value, so this record can be
// built during static initialisation, before a manager exists.
OV_RTTI OvDefActorNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefActorNode", &OvDefNode::s_Rtti, OvMakeClassId("OARD"), 0,
                               OV_DEF_NODE_STORED_SIZE, &g_pAdventureGameManagerSlot,
                               &OvNewObject<OvDefActorNode>);

namespace
{
// Grouping rests on call order alone: headers and values all go to the same root, so a value
// belongs to the last group added before it. Moving a line below another AddGroup moves it to that
// group.
void AddGroup(OvAttribute* pRoot, const char* pcName) { OvActorAddGroup(pRoot, pcName); }
void AddFloat(OvAttribute* pRoot, const char* pcName, float* pField) { OvActorAddAttribute(pRoot, pcName, 0x7, pField); }
// Switches are whole 32-bit words, so a new one must be a uint32_t member; the address of a bool
// would not fit this signature.
void AddFlag(OvAttribute* pRoot, const char* pcName, uint32_t* pField)
{
    OvActorAddAttribute(pRoot, pcName, 0x405, pField);
}
}  // namespace

void OvDefActorPhysics::DeclareAttributes(OvAttribute* pRoot)
{
    AddGroup(pRoot, "Physics");
    AddFlag(pRoot, "MasterPhysicsCollisionEnabled", &MasterPhysicsCollisionEnabled);
    AddFlag(pRoot, "GiveActorCollision", &GiveActorCollision);
    AddFlag(pRoot, "RecieveActorCollision", &RecieveActorCollision);
    // The count must match both the name table and the values the field can take, here 0 to 2.
    OvActorAddEnum(pRoot, "ActorCollisionResponseType", 0x705, &ActorCollisionResponseType,
            g_apcActorCollisionResponseNames, 3);
}

void OvDefActorNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* /*pMenu*/)
{
    // These are written to the class record, which all actor definitions share; each call stores
    // the same literals, so repeating it changes nothing.
    s_Rtti.m_pcIcon = "Icons/OvActorNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvActorNode.bmp";
    OvActorAddEnum(pRoot, "m_uiRelationshipToHumanPlayer", 0x705, &m_uiRelationshipToHumanPlayer,
            g_apcActorRelationshipNames, 3);
    OvActorAddEnum(pRoot, "m_ActorType", 0x705, &m_ActorType, g_apcActorTypeNames, 2);

    // The two sight sensors share one layout under their alert level's prefix.
    static const struct
    {
        const char* pcGroup;
        const char* pcLevel;
    } s_aSight[2] = {{"Sensor_Sight_Warning", "2"}, {"Sensor_Sight_Danger", "3"}};
    for (int i = 0; i < 2; ++i)
    {
        // Sensor i pairs with row i of the table: i = 0 gives "m_fAlertLevel2FovX" bound to
        // m_aSensors[0], and i = 1 gives "m_fAlertLevel3FovX" bound to m_aSensors[1]. Reordering
        // either array would attach the names to the wrong sensor.
        OvActorSensorParams& r = m_aSensors[i];
        const std::string level = std::string("m_fAlertLevel") + s_aSight[i].pcLevel;
        AddGroup(pRoot, s_aSight[i].pcGroup);
        // The joined name is a temporary that dies at the end of the statement, so its text can't
        // be relied on after the call returns.
        AddFloat(pRoot, (level + "FovX").c_str(), &r.FovX);
        AddFloat(pRoot, (level + "FovY").c_str(), &r.FovY);
        AddFloat(pRoot, (level + "SightDistance").c_str(), &r.Distance);
        OvActorAddAttribute(pRoot, (level + "Sight_uiAttenuateDetection").c_str(), 0x5, &r.AttenuateDetection);
        AddFloat(pRoot, (level + "Sight_WarmUp").c_str(), &r.WarmUp);
        AddFloat(pRoot, (level + "Sight_CoolDown").c_str(), &r.CoolDown);
    }
    static const char* const s_apcHearingGroups[2] = {"Sensor_Hearing_Warning", "Sensor_Hearing_Danger"};
    for (int i = 0; i < 2; ++i)
    {
        // The hearing sensors follow the two sight sensors, so i = 0 reaches index 2 and i = 1
        // index 3. No field-of-view attributes are declared for them, which leaves FovX at its
        // default of 360, the value that turns the angle tests off.
        OvActorSensorParams& r = m_aSensors[2 + i];
        const std::string level = i == 0 ? "m_fAlertLevel2" : "m_fAlertLevel3";
        AddGroup(pRoot, s_apcHearingGroups[i]);
        AddFloat(pRoot, (level + "HearingDistance").c_str(), &r.Distance);
        AddFloat(pRoot, (level + "Hearing_WarmUp").c_str(), &r.WarmUp);
        AddFloat(pRoot, (level + "Hearing_CoolDown").c_str(), &r.CoolDown);
    }

    AddGroup(pRoot, "Behaviour");
    // The start behaviour is the one signed enum field in this class, and the one declared with
    // 0x706; the unsigned ones pass 0x705.
    OvActorAddEnum(pRoot, "StartUp_Behaviour", 0x706, &StartUp_Behaviour, g_apcActorBehaviourNames,
            OV_ACTOR_BEHAVIOUR_COUNT);
    AddGroup(pRoot, "Audio");
    AddFloat(pRoot, "m_fRunThresholdForAudioFootDowns", &m_fRunThresholdForAudioFootDowns);
    AddFloat(pRoot, "FootDownDistance", &FootDownDistance);

    AddGroup(pRoot, "Motion");
    AddFlag(pRoot, "StickToFloorEnabled", &StickToFloorEnabled);
    AddFloat(pRoot, "StickToGroundHeight", &StickToGroundHeight);
    AddFloat(pRoot, "StickToGroundLerp", &StickToGroundLerp);
    AddFloat(pRoot, "StickToGroundOffset", &StickToGroundOffset);
    AddFlag(pRoot, "GravityEnabled", &GravityEnabled);
    AddFlag(pRoot, "StopAtLedge", &StopAtLedge);
    AddFlag(pRoot, "SlowForWalls", &SlowForWalls);
    AddFlag(pRoot, "AutoTraverseActionsEnabled", &AutoTraverseActionsEnabled);
    AddFlag(pRoot, "TurnOnSpotAnimsEnabled", &TurnOnSpotAnimsEnabled);
    AddFloat(pRoot, "TurnOnSpotAnimsTheshold", &TurnOnSpotAnimsTheshold);
    OvActorAddEnum(pRoot, "AnimDepthMode", 0x705, &AnimDepthMode, g_apcActorAnimDepthModeNames, 3);
    AddFloat(pRoot, "AccellerationStrength", &AccellerationStrength);
    AddFloat(pRoot, "DecellerationStrength", &DecellerationStrength);
    AddFloat(pRoot, "TurnSpeed", &TurnSpeed);
    AddFloat(pRoot, "MaxSpeedMps", &MaxSpeedMps);
    OvActorAddAttribute(pRoot, "AnimMotionAllowSliding", 0x5, &AnimMotionAllowSliding);
    AddFloat(pRoot, "LinearAnimDepthSpeedMultiplier", &LinearAnimDepthSpeedMultiplier);
    // Adds its own "Physics" header to the same root, so any Motion value has to be declared above
    // this call. The CameraFade header below ends the physics group in turn.
    m_Physics.DeclareAttributes(pRoot);

    AddGroup(pRoot, "CameraFade");
    AddFloat(pRoot, "CameraFadeOutRadiusInner", &CameraFadeOutRadiusInner);
    AddFloat(pRoot, "CameraFadeOutRadiusOutter", &CameraFadeOutRadiusOutter);
}

OvSgNode* OvDefActorNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    OvSgActorNode* pInstance = new OvSgActorNode;
    // Taken before the actor is attached, so that a reference added and dropped during Instantiate
    // can't bring the count to zero. It is also the reference handed to the caller.
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    // Must follow Instantiate, whose Init leaves the actor in DEFAULT; applied earlier, the
    // authored start behaviour would be replaced.
    ApplyToInstance(pInstance);
    return pInstance;
}

void OvDefActorNode::ApplyToInstance(OvSgActorNode* pInstance) const
{
    if (!pInstance)
        return;
    pInstance->CamLookat = OvVector3(m_vCamLookAt.x, m_vCamLookAt.y, m_vCamLookAt.z);
    pInstance->m_uiRelationshipToHumanPlayer = m_uiRelationshipToHumanPlayer;
    pInstance->m_ActorType = m_ActorType;
    // The authored type and the current type start out equal; both have to be set here, since
    // neither is derived from the other.
    pInstance->Current_ActorType = m_ActorType;
    pInstance->Start_Behaviour = StartUp_Behaviour;
    // Link, which the load runs before any reset, leaves the actor in DEFAULT,
    // which returns to this: the authored start, as a reset would set it.
    pInstance->SaveGame_Behaviour = StartUp_Behaviour;
    pInstance->MaxSpeedMps = MaxSpeedMps;
    // Reads Start_Behaviour back from the instance, so it has to stay below the assignment above.
    // With the definition's default of 10 the actor goes to WAIT.
    pInstance->m_BehaviourMachine.ChangeState(pInstance->Start_Behaviour, 1, 0);
    // The switches from here on are per-actor copies, so changing one on an actor leaves the
    // definition and its other actors as they were.
    pInstance->StickToFloor = StickToFloorEnabled;
    pInstance->Gravity = GravityEnabled;
    pInstance->AutoTraverseActionsEnabled = AutoTraverseActionsEnabled;
    pInstance->StopAtLedge = StopAtLedge;
    pInstance->SlowForWalls = SlowForWalls;
}
