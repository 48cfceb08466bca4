// The actor instance's attribute declaration (and its physics object's part).
#include "actor/OvActorAttributeDecl.h"
#include "actor/OvActorIds.h"
#include "actor/OvActorPhysics.h"
#include "actor/OvSgActorNode.h"
#include "core/OV_RTTI.h"

// Hands the actor's tunable and saved values to an attribute tree: headers and named entries go
// onto pRoot in call order, and an entry is given the address of the member it stands for. The
// node's method lists its own values and those of its AI manager, and partway through calls the
// physics object's method with the same root. Grouping therefore depends on order alone, since an
// entry belongs to the last header added before it. Moving a line across a header changes where it
// is shown.
void OvActorPhysics::DeclareAttributes(OvAttribute* pRoot)
{
    OvActorAddGroup(pRoot, "PHYSICS-MANAGER");
    OvActorAddGroup(pRoot, "");
    OvActorAddGroup(pRoot, "Events");
    OvActorAddGroup(pRoot, "Motion");
    OvActorAddAttribute(pRoot, "PhysicsCollision", 0x410405, &PhysicsCollision);
    OvActorAddAttribute(pRoot, "PhysicsResponse", 0x450405, &PhysicsResponse);
    OvActorAddGroup(pRoot, "Physics");
    OvActorAddAttribute(pRoot, "RecieveActorCollision", 0x410405, &RecieveActorCollision);
    OvActorAddGroup(pRoot, "Rays");
    OvActorAddAttribute(pRoot, "BlockTestRadius", 0x10007, &BlockTestRadius);
    OvActorAddAttribute(pRoot, "WallStartStopDistance", 0x10007, &WallStartStopDistance);
    OvActorAddAttribute(pRoot, "SlopeStartDistance", 0x10007, &SlopeStartDistance);
}

// Fills pRoot for one actor instance. The addresses passed lie inside this node, its AI manager
// and its physics object, so entries made for one actor do not serve another. The menu argument is
// not used.
void OvSgActorNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* /*pMenu*/)
{
    // The icons go into the static RTTI record, which the whole class shares. Repeating this for a
    // further actor writes the same two literals again.
    s_Rtti.m_pcIcon = "Icons/OvActorNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvActorNode.bmp";
    OvActorAddGroup(pRoot, "Debug Flags");
    // Rows pair an attribute name with a bit number, not a mask: DebugPhysics has 6, which is mask
    // 0x40. Bits 4 and 5 have no row, so the numbers must be written out and cannot be taken from
    // the row's position.
    static const struct
    {
        const char* pcName;
        int32_t iBit;
    } s_aDebug[] = {{"DebugSightAlertWarning", 0}, {"DebugSightAlertDanger", 1}, {"DebugHearingAlertWarning", 2},
                    {"DebugHearingAlertDanger", 3}, {"DebugPhysics", 6}, {"DebugState", 7}, {"DebugRays", 8},
                    {"DebugSpeed", 9}, {"DebugAnimMotion", 10}, {"DebugIK", 11}};
    // The ten entries share the address of m_uiDebugFlags, so the bit number is what tells them
    // apart. Two rows with the same bit would switch the same flag.
    for (const auto& r : s_aDebug)
        OvActorAddAttribute(pRoot, r.pcName, 0x10405, &m_uiDebugFlags, r.iBit);
    // The last argument is the number of names offered from the table and has to agree with it.
    // HandleMessage sets this value to 1 when a cut-scene starts and to 0 when it ends.
    OvActorAddEnum(pRoot, "InCutscene", 0x50705, &InCutscene, g_apcActorCutSceneNames, 3);
    OvActorAddGroup(pRoot, "Events");

    OvActorAddGroup(pRoot, "MainFlags");
    OvActorAddAttribute(pRoot, "AnimMotion", 0x10405, &AnimMotion);
    OvActorAddAttribute(pRoot, "Gravity", 0x410405, &Gravity);
    OvActorAddAttribute(pRoot, "StickToFloor", 0x410405, &StickToFloor);
    OvActorAddAttribute(pRoot, "AutoTraverseActionsEnabled", 0x10405, &AutoTraverseActionsEnabled);
    OvActorAddAttribute(pRoot, "StopAtLedge", 0x10405, &StopAtLedge);
    OvActorAddAttribute(pRoot, "SlowForWalls", 0x10405, &SlowForWalls);

    OvActorAddGroup(pRoot, "Movement");
    OvActorAddAttribute(pRoot, "MaxSpeedMps", 0x7, &MaxSpeedMps);
    OvActorAddAttribute(pRoot, "CurrentSpeedMps", 0x50007, &CurrentSpeedMps);
    OvActorAddAttribute(pRoot, "TargetSpeedMps", 0x10007, &TargetSpeedMps);
    // The two speed limits live in the AI manager, though they are shown among the node's own
    // movement values.
    OvActorAddAttribute(pRoot, "CurrentMinSpeed", 0x10007, &m_AIManager.CurrentMinSpeed);
    OvActorAddAttribute(pRoot, "CurrentMaxSpeed", 0x10007, &m_AIManager.CurrentMaxSpeed);
    OvActorAddAttribute(pRoot, "AnimDepth", 0x50007, &AnimDepth);
    OvActorAddAttribute(pRoot, "AnimDepthMinSpeedMpsThreshold", 0x10007, &AnimDepthMinSpeedMpsThreshold);
    OvActorAddAttribute(pRoot, "SlideTurnSpeed", 0x7, &SlideTurnSpeed);
    OvActorAddGroup(pRoot, "Rays");

    OvActorAddGroup(pRoot, "Actor");
    OvActorAddAttribute(pRoot, "CamLookat", 0xf, &CamLookat);
    OvActorAddEnum(pRoot, "m_uiControlMethod", 0x705, &m_uiControlMethod, g_apcActorControlMethodNames, 2);
    // Value 0 is the friend case that Kill tests for, so the order of the names matters to code as
    // well as to display.
    OvActorAddEnum(pRoot, "m_uiRelationshipToHumanPlayer", 0x705, &m_uiRelationshipToHumanPlayer,
                   g_apcActorRelationshipNames, 3);
    OvActorAddEnum(pRoot, "m_ActorType", 0x705, &m_ActorType, g_apcActorTypeNames, 2);
    // Shares its name table with m_ActorType but is a separate member. PlayMusicCue tests this
    // one, not m_ActorType.
    OvActorAddEnum(pRoot, "Current_ActorType", 0x450705, &Current_ActorType, g_apcActorTypeNames, 2);
    // IsDetected counts any value other than 0 as an alerted actor.
    OvActorAddEnum(pRoot, "m_uiAlertLevel", 0x50705, &m_AIManager.m_uiAlertLevel, g_apcActorAlertLevelNames, 3);
    OvActorAddAttribute(pRoot, "Invisibility", 0x7, &Invisibility);
    OvActorAddAttribute(pRoot, "ReturnToOriginOnLoad", 0x405, &ReturnToOriginOnLoad);

    OvActorAddGroup(pRoot, "Behaviour");
    // Start, saved and current behaviour use one name table and one count, so a new behaviour id
    // needs its name in the table and a matching count for all three.
    OvActorAddEnum(pRoot, "Start_Behaviour", 0x706, &Start_Behaviour, g_apcActorBehaviourNames,
                   OV_ACTOR_BEHAVIOUR_COUNT);
    // SetBehaviour and PlayAnim write this next to their state change, so it holds the last
    // behaviour they set.
    OvActorAddEnum(pRoot, "SaveGame_Behaviour", 0x450706, &SaveGame_Behaviour, g_apcActorBehaviourNames,
                   OV_ACTOR_BEHAVIOUR_COUNT);
    OvActorAddEnum(pRoot, "Current_Behaviour", 0x50706, &Current_Behaviour, g_apcActorBehaviourNames,
                   OV_ACTOR_BEHAVIOUR_COUNT);

    OvActorAIManager& rAI = m_AIManager;
    OvActorAddGroup(pRoot, "Behaviour_Follow");
    OvActorAddAttribute(pRoot, "StepAwayDistance", 0x7, &rAI.StepAwayDistance);
    OvActorAddAttribute(pRoot, "FollowDistance", 0x7, &rAI.FollowDistance);
    OvActorAddAttribute(pRoot, "StealthFollowDistance", 0x7, &rAI.StealthFollowDistance);
    OvActorAddAttribute(pRoot, "DetectedFollowDistance", 0x7, &rAI.DetectedFollowDistance);
    // SetBehaviour falls back to this node when SaveTargetNode is null.
    OvActorAddAttribute(pRoot, "TargetNode", 0x16, &rAI.TargetNode);
    // The physics object adds headers of its own and leaves its last one open. A header added at
    // the end of its method would regroup the entries that follow here.
    m_Physics.DeclareAttributes(pRoot);

    // Saved-state values, shown under the physics object's "Rays" header.
    OvActorAddAttribute(pRoot, "CurrentSpline", 0x470016, &rAI.CurrentSpline);
    OvActorAddAttribute(pRoot, "Stealth", 0x430405, &rAI.Stealth);
    OvActorAddAttribute(pRoot, "StealthArea", 0x430405, &rAI.StealthArea);
    OvActorAddAttribute(pRoot, "FollowerStealth", 0x430007, &rAI.FollowerStealth);
    OvActorAddAttribute(pRoot, "SaveFollowDistance", 0x430007, &rAI.SaveFollowDistance);
    // SetTarget stores its choice here, and SetBehaviour prefers it to TargetNode.
    OvActorAddAttribute(pRoot, "SaveTargetNode", 0x430016, &rAI.SaveTargetNode);
    // A different member from Invisibility above, so the two names must not be merged.
    OvActorAddAttribute(pRoot, "m_fInvisibility", 0x430007, &m_fInvisibility);
    OvActorAddAttribute(pRoot, "m_fInvisibilityTimer", 0x430007, &m_fInvisibilityTimer);
    OvActorAddAttribute(pRoot, "m_bVisibilityFadeActive", 0x430005, &m_bVisibilityFadeActive);
    OvActorAddAttribute(pRoot, "m_bVisibilityFadeStopping", 0x430005, &m_bVisibilityFadeStopping);
    OvActorAddAttribute(pRoot, "m_fVisibilityFadeVisibleTime", 0x430007, &m_fVisibilityFadeVisibleTime);
    OvActorAddAttribute(pRoot, "m_fVisibilityFadeOutTime", 0x430007, &m_fVisibilityFadeOutTime);
    OvActorAddAttribute(pRoot, "m_fVisibilityFadeInvisibleTime", 0x430007, &m_fVisibilityFadeInvisibleTime);
    OvActorAddAttribute(pRoot, "m_fVisibilityFadeInTime", 0x430007, &m_fVisibilityFadeInTime);
    OvActorAddAttribute(pRoot, "m_bVisibilityFadeFadingOut", 0x430005, &m_bVisibilityFadeFadingOut);
    OvActorAddAttribute(pRoot, "ActiveSensors", 0x430005, &rAI.ActiveSensors);
    OvActorAddGroup(pRoot, "TargetAttributes");

    OvActorAddGroup(pRoot, "Targets");
    // The string is the entry's name and need not match the member, here m_pFocusTarget. Renaming
    // the member leaves the entry's name as it is.
    OvActorAddAttribute(pRoot, "Focus Target", 0x10016, &rAI.m_pFocusTarget);
    OvActorAddAttribute(pRoot, "Aim Target", 0x10016, &rAI.m_pAimTarget);
    OvActorAddAttribute(pRoot, "HeadIK", 0x10405, &HeadIK);
    OvActorAddAttribute(pRoot, "HeadIKReactTime", 0x10007, &HeadIKReactTime);
    OvActorAddAttribute(pRoot, "HeadIKLookAtStrength", 0x10007, &HeadIKLookAtStrength);
    OvActorAddAttribute(pRoot, "HeadIKBlendMultiplier", 0x50007, &HeadIKBlendMultiplier);
}
