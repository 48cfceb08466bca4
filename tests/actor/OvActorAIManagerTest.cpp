// The per-actor AI object: the sensor test by range, field of view, attenuation
// and fill; line of sight in a real collision world; the sensing pass with its
// filters and drain; alert-level and player-detection events; the script
// setters with their messages; the follow distance, the move-state query, the
// sensor fan and the reset.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actor/OvActorAIManager.h"
#include "physics/OvCollShapeBox.h"
#include "physics/OvCollShapeCylinder.h"
#include "physics/OvCollShapeMesh.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvCollisionObject.h"
#include "physics/OvPhysicsManager.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvScriptGameServices.h"

#include "OvActorScriptDoubles.h"
#include "OvActorTestGame.h"

#include "OvActorTestFixture.h"
#include "OvNavTestMesh.h"

namespace
{
// Places an actor at the origin and targets around it, then checks what its AI object senses,
// remembers and reports. A sensor record pairs the parameters from the actor definition with the
// detected actor and a fill value; the sensing pass walks the game's actor list and updates these
// records, and alert and detection events go out through the script double. The fixture installs
// its game and services as globals before a test and removes them afterwards, because they are its
// own members. Sight tests add real collision objects to the physics world.
constexpr float kDeg = 0.017453292f;

// Keeps the values of the latest draw call, with each call overwriting the one before, so a test
// reads them right after drawing.
class WedgeRecorder : public OvActorSectorDrawSink
{
public:
    void DrawSector(const OvMatrix44&, const uint32_t* puiColours, float fHeight, float fRadius, float fAngle,
                    uint32_t uiSegments) override
    {
        // The colours are copied, one per segment, because the caller's array need not live longer
        // than the call.
        m_Colours.assign(puiColours, puiColours + uiSegments);
        m_fHeight = fHeight;
        m_fRadius = fRadius;
        m_fAngle = fAngle;
    }
    std::vector<uint32_t> m_Colours;
    float m_fHeight = 0.0f;
    float m_fRadius = 0.0f;
    float m_fAngle = 0.0f;
};

class OvActorAITest : public OvActorTest
{
protected:
    OvActorAITest()
    {
        OvCollisionCache::Install();
        // Both globals receive pointers to members of this fixture, so the destructor has to clear
        // them before those members go away.
        OvGetScriptGameServices().m_pAdventureGame = &m_Game;
        OvSetActorGameServices(&m_Services);
        Dialogue();
        m_pActor->BindSensorParams();
        m_pActor->SetName("Kesra");
        m_pModel->m_uiBaseFlags |= Bnf_Enabled;
        // With the owner at the origin, a target's coordinates give its distance and angle
        // directly: (0, 0, 5) is 5 m straight ahead.
        Place(OvVector3());
        // The owner heads the actor list, and Target appends behind it, so a sensing pass also
        // meets the owner itself.
        m_Game.m_pFirst = m_pActor;
    }
    ~OvActorAITest() override
    {
        // Objects leave the world before they are deleted, or the world would be left with
        // dangling pointers. Without a physics manager there is no world to remove them from.
        if (OvPhysicsManager* pPhysics = OvPhysicsManager::GetCurrent())
            for (OvCollisionObject* pObject : m_Objects)
                pPhysics->m_World.RemoveObject(pObject);
        for (OvCollisionObject* pObject : m_Objects)
            delete pObject;
        OvGetScriptGameServices().m_pAdventureGame = nullptr;
        OvSetActorGameServices(nullptr);
    }
    // Another actor with its own model at the position, appended to the actor list.
    OvSgActorNode* Target(const OvVector3& position, uint32_t uiRelationship = 1)
    {
        OvSgActorNode* pActor = Keep(new OvSgActorNode);
        pActor->SetDefinition(m_pDef);
        auto* pModel = Keep(new OvSgTransformNode);
        pModel->m_uiBaseFlags |= Bnf_Enabled;
        OvMatrix44& rLocal = *pModel->GetLocalMatrixForWrite();
        // Row 3 of the matrix holds the translation; the world matrices are refreshed afterwards,
        // so the target is in place before the first test reads it.
        rLocal.m[3][0] = position.x;
        rLocal.m[3][1] = position.y;
        rLocal.m[3][2] = position.z;
        pModel->RefreshWorldMatricesTree(1, 0);
        pActor->SetTransformNode(pModel);
        pActor->BuildStateMachines();
        pActor->BindSensorParams();
        // The tests treat 1, the default, as a foe of the player, 0 as a friend and 2 as neutral.
        pActor->m_uiRelationshipToHumanPlayer = uiRelationship;
        // Walks the links rather than the nodes, so the same assignment works for an empty list
        // and for appending after the last actor.
        OvSgNode** ppLink = &m_Game.m_pFirst;
        while (*ppLink)
            ppLink = &(*ppLink)->m_pNextInstance;
        *ppLink = pActor;
        return pActor;
    }
    OvActorAIManager& AI() { return m_pActor->m_AIManager; }
    // These parameters sit in the definition, which the targets share with the owner, so a change
    // here applies to each actor using that definition.
    OvActorSensorParams& Params(uint32_t uiSensor) { return m_pDef->m_aSensors[uiSensor]; }
    OvSensorRecord& Record(uint32_t uiSensor) { return AI().m_aSensors[uiSensor]; }
    // Adds a collision object to the physics world for the rest of the test.
    OvCollisionObject* AddObject(OvCollShape* pShape, const OvVector3& position, uint32_t uiGroup)
    {
        auto* pObject = new OvCollisionObject;
        pShape->SetCollisionGroup(uiGroup);
        pObject->SetShape(pShape);
        OvMatrix44 m;
        m.SetRow(3, position);
        // The transform is set before the object is added, so it enters the world at its final
        // position.
        pObject->SetTransform(m, true);
        OvPhysicsManager::GetCurrent()->m_World.AddObject(pObject);
        m_Objects.push_back(pObject);
        return pObject;
    }
    // A 2 m wide, 1 m high wall across z 2 of the given surface flags.
    void WallAcross(uint32_t uiFlags)
    {
        OvPackCollMeshInput input;
        input.m_Name = "SightWall";
        input.m_Materials = {{"Wall", uiFlags, 0}};
        input.m_Triangles = {OvNavTri({-1, 0, 2}, {-1, 1, 2}, {1, 1, 2}, 0),
                             OvNavTri({-1, 0, 2}, {1, 1, 2}, {1, 0, 2}, 0)};
        m_Wall.Build(input);
        // The shape gets a bare pointer to a mesh held by m_Wall. That member outlives the
        // collision objects, because the fixture's destructor deletes them before its members are
        // destroyed.
        AddObject(new OvCollShapeMesh(m_Wall.m_pMesh.get()), OvVector3(), 1);
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> lines;
        // Without a script manager the list stays empty, and a comparison of before and after
        // would then pass without testing anything; callers check for the manager first.
        if (const OvLuaScriptManager* pScripts = OvLuaScriptManager::Get())
            for (int i = 0; i < OV_SCRIPT_MESSAGE_LINES; ++i)
                lines.push_back(pScripts->GetMessageLine(i).GetCString());
        return lines;
    }

    FakeAdventureGame m_Game;
    RecordingGameServices m_Services;
    std::vector<OvCollisionObject*> m_Objects;
    OvNavTestMesh m_Wall;
};
}  // namespace

TEST_F(OvActorAITest, TheSensorTestChecksRangeViewAndFillsByDistance)
{
    OvSgActorNode* pNear = Target(OvVector3(0, 0, 5));
    struct Case
    {
        const char* pcName;
        OvVector3 position;
        float fFovX;
        float fFovY;
        uint32_t bAttenuate;
        bool bPasses;
        // The rate is scaled by the attenuation, so 0 can go with a passing test: a target at the
        // very edge is detected but does not fill the record.
        float fRate;   // value gained in one 1/60 s frame (before a jump to full)
    };
    const float kFrame = 1.0f / 60.0f;
    // The range is inclusive and the angles count from the centre line: FovX 60 allows 30 degrees
    // to each side, so 31 fails, and FovY 20 allows 10, so 11 fails. The passing targets are far
    // away on purpose. At 19 m of 20 the jump to full needs 2 x (19/20)^2 = 1.805 s, so one frame
    // shows the plain rate.
    const Case cases[] = {
        {"at the range", OvVector3(0, 0, 20), 60, 20, 0, true, kFrame},
        {"past the range", OvVector3(0, 0, 20.01f), 60, 20, 0, false, 0},
        {"outside FovX", OvVector3(20 * sinf(31 * kDeg), 0, 20 * cosf(31 * kDeg)), 60, 20, 0, false, 0},
        {"outside FovY", OvVector3(0, 20 * sinf(11 * kDeg), 20 * cosf(11 * kDeg)), 60, 20, 0, false, 0},
        {"360 skips the angles", OvVector3(0, 15, -10), 360, 0, 1, true, kFrame},
        {"attenuated centre", OvVector3(0, 0, 19), 60, 20, 1, true, kFrame},
        {"attenuated quarter off", OvVector3(19 * sinf(14.9f * kDeg), 0, 19 * cosf(14.9f * kDeg)), 60, 20, 1, true,
         0.8f * kFrame},
        {"attenuated edge", OvVector3(19 * sinf(29.9f * kDeg), 0, 19 * cosf(29.9f * kDeg)), 60, 20, 1, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        Params(0) = OvActorSensorParams{20, c.fFovX, c.fFovY, 2, 4, c.bAttenuate, 0};
        // A fresh record for each case: a nearer actor left from an earlier case would make a
        // farther target fail before its range and angles matter.
        Record(0) = OvSensorRecord{nullptr, &Params(0), 0.0f};
        OvSgActorNode* pTarget = Target(c.position);
        EXPECT_EQ(AI().TestSensor(Record(0), m_pActor, pTarget), c.bPasses);
        EXPECT_NEAR(Record(0).m_fValue, c.fRate, 1e-6f);
        EXPECT_EQ(Record(0).m_pDetected, c.bPasses ? pTarget : nullptr);
    }

    // Nearest wins: an equal distance replaces, a farther one fails before the ray.
    Params(0) = OvActorSensorParams{20, 60, 20, 2, 4, 0, 0};
    Record(0) = OvSensorRecord{pNear, &Params(0), 0.0f};
    OvSgActorNode* pSame = Target(OvVector3(0, 0, 5));
    EXPECT_TRUE(AI().TestSensor(Record(0), m_pActor, pSame));
    EXPECT_EQ(Record(0).m_pDetected, pSame);
    // A marker value that a ray cast would overwrite; finding it unchanged shows that the distance
    // check came first.
    AI().m_SightRay.m_iHit = 77;
    EXPECT_FALSE(AI().TestSensor(Record(0), m_pActor, Target(OvVector3(0, 0, 6))));
    EXPECT_EQ(AI().m_SightRay.m_iHit, 77) << "no ray cast";

    // 5 m of 20 m with WarmUp 2 fills at once when 2 x (5/20)^2 = 0.125 s is reached.
    Record(0) = OvSensorRecord{nullptr, &Params(0), 0.0f};
    // Seven frames give 7/60 = 0.117 s, still below 0.125, and eight give 0.133 s, so the value
    // jumps to the full WarmUp of 2 in frame 8 and not before.
    for (int iFrame = 1; iFrame <= 8; ++iFrame)
    {
        Record(0).m_pDetected = nullptr;
        ASSERT_TRUE(AI().TestSensor(Record(0), m_pActor, pNear));
        EXPECT_EQ(Record(0).m_fValue == 2.0f, iFrame == 8) << iFrame;
    }
}

TEST_F(OvActorAITest, LineOfSightIsBlockedOnlyBySightWallsAndGroupOneObjects)
{
    OvSgActorNode* pTarget = Target(OvVector3(0, 0, 4));
    EXPECT_TRUE(AI().HasLineOfSight(m_pActor, pTarget));
    // Group-2 actor bodies at both ends never block.
    AddObject(new OvCollShapeCylinder(0.3f, 0.9f), OvVector3(0, 0.9f, 0), 2);
    AddObject(new OvCollShapeCylinder(0.3f, 0.9f), OvVector3(0, 0.9f, 4), 2);
    EXPECT_TRUE(AI().HasLineOfSight(m_pActor, pTarget));
    // The wall is in group 1 like the box that does block sight in another test, so here the
    // surface flags of the mesh decide.
    WallAcross(0x1u);
    EXPECT_TRUE(AI().HasLineOfSight(m_pActor, pTarget)) << "not a sight wall";
}

TEST_F(OvActorAITest, ASightWallBlocksAtCalmEyeHeightButNotFromAlertOne)
{
    OvSgActorNode* pTarget = Target(OvVector3(0, 0, 4));
    WallAcross(0x10000u);
    EXPECT_FALSE(AI().HasLineOfSight(m_pActor, pTarget)) << "lifted 0.5: through the 1 m wall";
    // The alert level raises the height of the sight line, so the same 1 m wall hides the target
    // from a calm actor and not from an alerted one.
    AI().m_uiAlertLevel = 1;
    EXPECT_TRUE(AI().HasLineOfSight(m_pActor, pTarget)) << "lifted 1.5: over it";
}

TEST_F(OvActorAITest, AGroupOneBoxBetweenBlocksTheSight)
{
    OvSgActorNode* pTarget = Target(OvVector3(0, 0, 4));
    // The centre of the box lies on the calm sight line, 0.5 above the ground and halfway to the
    // target.
    AddObject(new OvCollShapeBox(OvVector3(0.5f, 0.5f, 0.5f)), OvVector3(0, 0.5f, 2), 1);
    EXPECT_FALSE(AI().HasLineOfSight(m_pActor, pTarget));
}

TEST_F(OvActorAITest, SensingFiltersTargetsAndDrainsWhatItNoLongerSenses)
{
    OvSgActorNode* pFoe = Target(OvVector3(0, 0, 5));
    AI().SenseFoes();
    EXPECT_EQ(Record(OV_SENSOR_SIGHT_WARNING).m_pDetected, pFoe);
    EXPECT_EQ(Record(OV_SENSOR_SIGHT_DANGER).m_pDetected, pFoe);
    EXPECT_EQ(Record(OV_SENSOR_HEARING_WARNING).m_pDetected, nullptr) << "sight accounted for it";

    // Each filter rejects the only target.
    struct Case
    {
        const char* pcName;
        // A plain function pointer is enough because none of the lambdas captures anything.
        void (*pfnSpoil)(OvSgActorNode*, OvSgTransformNode*);
    };
    const Case cases[] = {
        {"disabled transform", [](OvSgActorNode*, OvSgTransformNode* pModel) { pModel->m_uiBaseFlags &= ~Bnf_Enabled; }},
        {"no transform", [](OvSgActorNode* p, OvSgTransformNode*) { p->SetTransformNode(nullptr); }},
        {"invisible", [](OvSgActorNode* p, OvSgTransformNode*) { p->m_fInvisibility = 1e-6f; }},
        {"friend", [](OvSgActorNode* p, OvSgTransformNode*) { p->m_uiRelationshipToHumanPlayer = 0; }},
        {"dead", [](OvSgActorNode*, OvSgTransformNode*) {}},   // set up below
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        // Cuts the list back to the owner alone, so the target made next is the one actor that can
        // be detected and earlier targets cannot make the case pass or fail.
        m_Game.m_pFirst = m_pActor;
        m_pActor->m_pNextInstance = nullptr;
        OvSgActorNode* pTarget = Target(OvVector3(0, 0, 5));
        OvSgTransformNode* pModel = pTarget->GetTransformNode();
        c.pfnSpoil(pTarget, pModel);
        if (std::string(c.pcName) == "dead")
        {
            // Register a stand-in state at the DEAD id and put it on top.
            auto* pDead = new OvActorState_Action_RESTING;
            // The sensing pass recognises a dead actor by the id of its top behaviour, so any
            // state class will do. The id must be set before RegisterState, which files the state
            // under it.
            pDead->m_iId = OV_ACTOR_BEHAVIOUR_DEAD;
            OvSgActorNode* pFresh = Target(OvVector3(0, 0, 5));
            pFresh->m_BehaviourMachine.RegisterState(pDead);
            ASSERT_EQ(pFresh->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_DEAD, 2), 1);
            // The list is linked anew as owner and pFresh, leaving out pTarget, which is alive and
            // would be detected.
            m_Game.m_pFirst = m_pActor;
            m_pActor->m_pNextInstance = pFresh;
            pFresh->m_pNextInstance = nullptr;
        }
        // The record still holds the foe from the first pass, so null also shows that the pass
        // clears old detections before it looks for new ones.
        AI().SenseFoes();
        EXPECT_EQ(Record(OV_SENSOR_SIGHT_WARNING).m_pDetected, nullptr);
    }

    // The drain: WarmUp / CoolDown a second, 1 with CoolDown 0, never below 0.
    m_Game.m_pFirst = m_pActor;
    m_pActor->m_pNextInstance = nullptr;
    m_App.m_fFrameTime = 0.5f;
    // WarmUp / CoolDown is 0.5 a second here, so half a second takes 2.0 down to 1.75.
    Record(OV_SENSOR_SIGHT_WARNING).m_fValue = 2.0f;
    // A CoolDown of 0 cannot be divided by; the drain then uses a rate of 1, which takes 2.0 to
    // 1.5 in the same half second.
    Params(OV_SENSOR_SIGHT_DANGER).CoolDown = 0.0f;
    Record(OV_SENSOR_SIGHT_DANGER).m_fValue = 2.0f;
    // Less than one frame's drain, so the subtraction would go below zero and the clamp has to
    // hold it at 0.
    Record(OV_SENSOR_ATTACK).m_fValue = 0.1f;
    AI().SenseFoes();
    EXPECT_FLOAT_EQ(Record(OV_SENSOR_SIGHT_WARNING).m_fValue, 1.75f);
    EXPECT_FLOAT_EQ(Record(OV_SENSOR_SIGHT_DANGER).m_fValue, 1.5f);
    EXPECT_EQ(Record(OV_SENSOR_ATTACK).m_fValue, 0.0f);
}

TEST_F(OvActorAITest, UnderPlayerControlNothingIsClearedOrDrained)
{
    auto* pControl = new OvActorState_Action_RESTING;
    pControl->m_iId = OV_ACTOR_BEHAVIOUR_HUMANCONTROL;
    m_pActor->m_BehaviourMachine.RegisterState(pControl);
    ASSERT_EQ(m_pActor->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_HUMANCONTROL, 2), 1);
    // At 100 m the actor is far beyond the sensor's range, so the pass cannot detect it again: a
    // record that still names it was left untouched.
    OvSgActorNode* pOld = Target(OvVector3(0, 0, 100));
    Record(0).m_pDetected = pOld;
    Record(0).m_fValue = 1.0f;
    AI().SenseFoes();
    EXPECT_EQ(Record(0).m_pDetected, pOld);
    EXPECT_EQ(Record(0).m_fValue, 1.0f);
}

TEST_F(OvActorAITest, FriendsReachTheHearingSensorsOnlyAsThePlayer)
{
    Params(OV_SENSOR_SIGHT_WARNING).FovX = 10.0f;   // behind: only hearing can find them
    Params(OV_SENSOR_HEARING_DANGER).Distance = 0.0f;
    OvSgActorNode* pFriend = Target(OvVector3(0, 0, -5), 0);
    AI().SenseActors(0);
    EXPECT_EQ(Record(OV_SENSOR_HEARING_WARNING).m_pDetected, nullptr) << "outside stealth areas, sensors passive";
    // The stealth area is read from the sensed actor, not from the one doing the sensing. It is
    // not enough by itself, as the friend is not yet the player.
    pFriend->m_AIManager.StealthArea = 1;
    AI().SenseActors(0);
    EXPECT_EQ(Record(OV_SENSOR_HEARING_WARNING).m_pDetected, nullptr) << "not the player";
    m_Game.m_pPlayer = pFriend;
    AI().SenseActors(0);
    EXPECT_EQ(Record(OV_SENSOR_HEARING_WARNING).m_pDetected, pFriend);
    EXPECT_EQ(Record(OV_SENSOR_HEARING_DANGER).m_pDetected, nullptr) << "range 0 never detects";
    pFriend->m_AIManager.StealthArea = 0;
    // With the friend outside the stealth area again, this tries the other way in, a setting on
    // the sensing actor's own side.
    AI().ActiveSensors = 1;
    AI().SenseActors(0);
    EXPECT_EQ(Record(OV_SENSOR_HEARING_WARNING).m_pDetected, pFriend);
}

TEST_F(OvActorAITest, AlertLevelChangesSendTheirEventWhenSomethingIsDetected)
{
    OvSgActorNode* pFoe = Target(OvVector3(0, 0, 5));
    struct Case
    {
        uint32_t uiOld;
        uint32_t uiNew;
        // The saved behaviour picks the first word of the event name, Patrol or Guard.
        int32_t iSaved;
        bool bDetected;
        const char* pcEvent;
    };
    // The old level and the direction pick the event, not the exact target level: 0 to 2 still
    // sends GreenToAmber, and 2 to 0 sends RedToAmber. An unchanged level sends nothing.
    const Case cases[] = {
        {0, 2, OV_ACTOR_BEHAVIOUR_PATROL, true, "PatrolGreenToAmber"},
        {0, 1, OV_ACTOR_BEHAVIOUR_GUARD, true, "GuardGreenToAmber"},
        {1, 2, OV_ACTOR_BEHAVIOUR_PATROL, true, "PatrolAmberToRed"},
        {1, 0, OV_ACTOR_BEHAVIOUR_GUARD, true, "GuardAmberToGreen"},
        {2, 0, OV_ACTOR_BEHAVIOUR_PATROL, true, "PatrolRedToAmber"},
        {2, 1, OV_ACTOR_BEHAVIOUR_GUARD, true, "GuardRedToAmber"},
        {0, 2, OV_ACTOR_BEHAVIOUR_PATROL, false, nullptr},
        {1, 1, OV_ACTOR_BEHAVIOUR_PATROL, true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.uiOld) + " -> " + std::to_string(c.uiNew));
        m_Script.m_Calls.clear();
        AI().m_uiAlertLevel = c.uiOld;
        m_pActor->SaveGame_Behaviour = c.iSaved;
        // One detecting sensor is enough for the event. Null has to be written too, because the
        // record keeps its value from the previous case.
        Record(OV_SENSOR_HEARING_WARNING).m_pDetected = c.bDetected ? pFoe : nullptr;
        AI().SetAlertLevel(c.uiNew);
        // The level changes even when no event is sent, so detection affects just the message and
        // not the state.
        EXPECT_EQ(AI().m_uiAlertLevel, c.uiNew);
        EXPECT_EQ(m_Script.m_Calls, c.pcEvent ? std::vector<std::string>{c.pcEvent} : std::vector<std::string>{});
    }
}

TEST_F(OvActorAITest, PlayerDetectionMovesTheMeterAndTellsThePlayerInsideStealthAreas)
{
    auto* pControl = new OvActorState_Action_RESTING;
    pControl->m_iId = OV_ACTOR_BEHAVIOUR_HUMANCONTROL;
    m_pActor->m_BehaviourMachine.RegisterState(pControl);
    // Makes the owner the actor under player control, the one whose detection by foes is tracked
    // here.
    m_pActor->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_HUMANCONTROL, 2);
    OvSgActorNode* pFoe = Target(OvVector3(0, 0, 5));

    // A neutral owner does nothing.
    m_pActor->m_uiRelationshipToHumanPlayer = 2;
    AI().StealthMeter = 0.5f;
    AI().UpdatePlayerDetection();
    EXPECT_EQ(AI().StealthMeter, 0.5f);
    m_pActor->m_uiRelationshipToHumanPlayer = 0;

    struct Case
    {
        uint32_t uiLast;
        uint32_t uiFoe;
        const char* pcEvent;
    };
    // The event depends on the remembered level and the foe's present one. Falling from 2 sends
    // LostSightOfEnemy even when the foe goes straight to 0; EnemiesReturnToPatrol is for 1 to 0.
    const Case cases[] = {{0, 1, "DetectedByEnemy"}, {1, 2, "SeenByEnemy"}, {1, 0, "EnemiesReturnToPatrol"},
                          {2, 1, "LostSightOfEnemy"}, {2, 0, "LostSightOfEnemy"}, {1, 1, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.uiLast) + " -> " + std::to_string(c.uiFoe));
        // Each change runs inside a stealth area and then outside. The remembered level is updated
        // both times, but the event goes out just inside, and the time outside grows just outside.
        for (uint32_t bArea : {1u, 0u})
        {
            m_Script.m_Calls.clear();
            AI().StealthArea = bArea;
            // Stealth and the music cues are switched off, so the script event is the one reaction
            // being compared.
            AI().Stealth = 0;
            AI().MusicCuesEnabled = 0;
            AI().LastFoeAlertLevel = c.uiLast;
            pFoe->m_AIManager.m_uiAlertLevel = c.uiFoe;
            AI().TimeOutsideStealthArea = 1.0f;
            AI().UpdatePlayerDetection();
            EXPECT_EQ(AI().LastFoeAlertLevel, c.uiFoe);
            EXPECT_EQ(m_Script.m_Calls,
                      c.pcEvent && bArea ? std::vector<std::string>{c.pcEvent} : std::vector<std::string>{})
                << bArea;
            EXPECT_EQ(AI().TimeOutsideStealthArea > 1.0f, bArea == 0);
        }
    }

    // The meter: 0 while a foe is alerted, then 4 s to refill; Stealth follows it.
    OvMusicTestApplication music;
    // The music application has its own frame time; both are kept equal here and below, so the
    // step is the same whichever one is read.
    music.m_fFrameTime = m_App.m_fFrameTime;
    music.AddTagged("Music_Chase")->m_fDuration = 30.0f;
    music.AddTagged("Music_Enter_Stealth")->m_uiFlags = OV_AUDIO_FLAG_PLAY_LOOPED;
    m_Script.m_Calls.clear();
    AI().StealthArea = 1;
    AI().MusicCuesEnabled = 1;
    AI().Stealth = 1;
    pFoe->m_AIManager.m_uiAlertLevel = 1;
    // Set equal to the foe's level so that this first update sends no event and the script log
    // starts with the foe calming down.
    AI().LastFoeAlertLevel = 1;
    AI().UpdatePlayerDetection();
    EXPECT_EQ(AI().StealthMeter, 0.0f);
    EXPECT_EQ(AI().Stealth, 0u);
    pFoe->m_AIManager.m_uiAlertLevel = 0;
    m_App.m_fFrameTime = music.m_fFrameTime = 0.5f;
    int iFrames = 0;
    // The limit of 20 ends the loop if stealth never returns. The expected count is 8, since eight
    // frames of 0.5 s make the 4 s refill.
    while (!AI().Stealth && iFrames < 20)
    {
        AI().UpdatePlayerDetection();
        ++iFrames;
    }
    EXPECT_EQ(iFrames, 8) << "4 s";
    // The chase cue is queued when stealth is lost and the other when it returns. The 30 comes
    // from the duration set above; the looped cue has -1 in that place.
    EXPECT_EQ(music.m_Audio.m_Calls, (std::vector<std::string>{"Queue Music_Chase q0 m1 0.5 0.5 30 at 0,0,0",
                                                               "Queue Music_Enter_Stealth q0 m1 0.5 0.5 -1 at 0,0,0"}));
    // One event over all the frames: the first update stores the new level, so the later ones see
    // no change.
    EXPECT_EQ(m_Script.m_Calls, (std::vector<std::string>{"EnemiesReturnToPatrol"}));
}

TEST_F(OvActorAITest, ScriptSettersCheckTheirRangesAndQueriesAnswerByState)
{
    // Without the manager Messages gives empty lists and the message checks below would mean
    // nothing, so the test stops here.
    ASSERT_NE(OvLuaScriptManager::Get(), nullptr);
    struct Case
    {
        void (OvActorAIManager::*pfnSet)(float);
        float fValue;
        const char* pcMessage;   // null: accepted
    };
    // The upper limits themselves are accepted while 0 and below are refused. The message prints
    // the float nearest to the value, which is why 100.001 appears as 100.000999.
    const Case cases[] = {
        {&OvActorAIManager::SetFollowDistance, 100.0f, nullptr},
        {&OvActorAIManager::SetFollowDistance, 100.001f, "Distance must be less than or equal to 100, 100.000999 (Kesra)\n"},
        {&OvActorAIManager::SetFollowDistance, 150.0f, "Distance must be less than or equal to 100, 150.000000 (Kesra)\n"},
        {&OvActorAIManager::SetFollowDistance, 0.0f, "Distance must be between larger than zero, 0.000000 (Kesra)\n"},
        {&OvActorAIManager::SetMoveTime, -1.0f, "SetMoveTime: time must be between larger than zero, -1.000000 (Kesra)\n"},
        {&OvActorAIManager::SetMaxSpeed, 10.5f, "Speed must be less than or equal to ten?, 10.500000 (Kesra)\n"},
        {&OvActorAIManager::SetMinSpeed, 0.0f, "Speed must be between larger than zero, 0.000000 (Kesra)\n"},
        {&OvActorAIManager::SetMinSpeed, 2.0f, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fValue);
        const OvActorAIManager before(nullptr);
        const float fFollow = AI().SaveFollowDistance;
        const float fMove = AI().MoveTime;
        const float fMin = AI().CurrentMinSpeed;
        const float fMax = AI().CurrentMaxSpeed;
        const std::vector<std::string> linesBefore = Messages();
        (AI().*c.pfnSet)(c.fValue);
        const std::vector<std::string> linesAfter = Messages();
        if (c.pcMessage)
        {
            EXPECT_NE(std::find(linesAfter.begin(), linesAfter.end(), c.pcMessage), linesAfter.end());
            // A refused value must leave all four settings as they were, not just the one its
            // setter is for.
            EXPECT_EQ(AI().SaveFollowDistance, fFollow);
            EXPECT_EQ(AI().MoveTime, fMove);
            EXPECT_EQ(AI().CurrentMinSpeed, fMin);
            EXPECT_EQ(AI().CurrentMaxSpeed, fMax);
        }
        else
        {
            EXPECT_EQ(linesAfter, linesBefore);
        }
    }
    // Read after the loop, so this shows that the accepted 100 survived the three refused
    // distances that followed it.
    EXPECT_EQ(AI().SaveFollowDistance, 100.0f);
    EXPECT_EQ(AI().CurrentMinSpeed, 2.0f);
    AI().SetMoveTime(3.0f);
    AI().SetMaxSpeed(10.0f);
    EXPECT_EQ(AI().MoveTime, 0.0f);
    EXPECT_EQ(AI().CurrentMaxSpeed, 10.0f);

    // An unnamed owner is "NoName".
    OvActorAIManager orphan(nullptr);
    orphan.SetMoveTime(0.0f);
    const std::vector<std::string> lines = Messages();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "SetMoveTime: time must be between larger than zero, 0.000000 (NoName)\n"),
              lines.end());
}

TEST_F(OvActorAITest, TheFollowDistanceDependsOnTheStealthArea)
{
    AI().SaveFollowDistance = 7.0f;
    struct Case
    {
        uint32_t bArea;
        uint32_t bStealth;
        float fOutside;
        float fDistance;
    };
    // Inside a stealth area the distance is 2 while in stealth and 3 otherwise. Outside, 3 still
    // holds until 10 s have passed; from exactly 10 on, the saved distance of 7 applies.
    const Case cases[] = {{1, 1, 0, 2.0f}, {1, 0, 0, 3.0f}, {0, 0, 9.99f, 3.0f}, {0, 0, 10.0f, 7.0f}};
    for (const Case& c : cases)
    {
        AI().StealthArea = c.bArea;
        AI().Stealth = c.bStealth;
        AI().TimeOutsideStealthArea = c.fOutside;
        EXPECT_EQ(AI().GetFollowDistance(), c.fDistance);
    }
    EXPECT_EQ(AI().GetStepAwayDistance(), 0.75f);
}

TEST_F(OvActorAITest, TheMoveStateQueryNeedsAMoveStateAtDepthZero)
{
    AnimStates({"Idle", "Walk_MOVE"});
    EXPECT_FALSE(AI().IsInMoveAnimState()) << "nothing plays";
    m_pController->PlayState("Walk_MOVE", 0, 1, 1, 1);
    // A frame has to run after PlayState before the new state is looked up among the active ones.
    ControllerFrame();
    OvAnimControllerState* pState = m_pController->GetFirstActiveState();
    ASSERT_NE(pState, nullptr);
    EXPECT_TRUE(AI().IsInMoveAnimState());
    // Even a depth of 0.01 turns the answer to false, so the comparison leaves no tolerance around
    // 0.
    pState->m_fDepth = 0.01f;
    EXPECT_FALSE(AI().IsInMoveAnimState());
    // A new controller drops Walk_MOVE, so the Idle state is judged without it.
    NewController();
    m_pController->PlayState("Idle", 0, 1, 1, 1);
    ControllerFrame();
    EXPECT_FALSE(AI().IsInMoveAnimState());
}

TEST_F(OvActorAITest, TheResetRestoresThePerLevelValues)
{
    auto* pNode = Keep(new OvSgTransformNode);
    // Each field gets a value that differs from the one expected after Reset, since a field
    // already at its reset value would prove nothing.
    AI().ActiveSensors = AI().Stealth = AI().StealthArea = 1;
    AI().m_uiAlertLevel = 2;
    AI().m_aSensors[3].m_fValue = 1.0f;
    AI().StealthMeter = 0.2f;
    AI().MusicCuesEnabled = 0;
    AI().TimeOutsideStealthArea = 3.0f;
    AI().LastFoeAlertLevel = 2;
    AI().MoveTime = AI().MoveNearbyDistance = 4.0f;
    AI().PathFollowFlag = 1;
    AI().FollowDistance = 9.0f;
    AI().FollowerStealth = 0.7f;
    AI().CurrentMinSpeed = 1.0f;
    AI().CurrentMaxSpeed = 2.0f;
    // The loop takes the addresses of the pointer members, so SetNode writes into the fields
    // themselves and not into copies.
    for (OvNodeBase** pp : {&AI().m_pFocusTarget, &AI().m_pAimTarget, &AI().SaveTargetNode, &AI().CurrentSpline,
                            &AI().TargetNode})
        OvActorAIManager::SetNode(*pp, pNode);
    AI().Reset();
    // The sum checks four unsigned fields at once; with values this small it is 0 just when each
    // of them is 0.
    EXPECT_EQ(AI().ActiveSensors + AI().Stealth + AI().StealthArea + AI().m_uiAlertLevel, 0u);
    EXPECT_EQ(AI().m_aSensors[3].m_fValue, 0.0f);
    EXPECT_EQ(AI().StealthMeter, 1.0f);
    EXPECT_EQ(AI().MusicCuesEnabled, 1u);
    // 60 s is well past the 10 s limit of the follow distance, so after a reset the saved distance
    // applies at once outside a stealth area.
    EXPECT_EQ(AI().TimeOutsideStealthArea, 60.0f);
    EXPECT_EQ(AI().LastFoeAlertLevel, 0u);
    EXPECT_EQ(AI().MoveTime + AI().MoveNearbyDistance, 0.0f);
    EXPECT_EQ(AI().PathFollowFlag, 0u);
    // The reset copies FollowDistance into SaveFollowDistance, which is the value the follow
    // distance query uses later.
    EXPECT_EQ(AI().SaveFollowDistance, 9.0f);
    EXPECT_EQ(AI().FollowerStealth, 0.7f) << "left as it is";
    EXPECT_EQ(AI().CurrentMinSpeed, 0.0f);
    EXPECT_EQ(AI().CurrentMaxSpeed, 6.0f);
    EXPECT_EQ(AI().m_pFocusTarget, nullptr);
    EXPECT_EQ(AI().SaveTargetNode, nullptr);
    EXPECT_EQ(AI().TargetNode, pNode) << "not in the reset list";
    // A new object starts with 0, so the 0.7 above was kept by Reset and is not a default.
    EXPECT_EQ(OvActorAIManager(nullptr).FollowerStealth, 0.0f);
}

TEST_F(OvActorAITest, TheSensorFanSpansFovXAndShadesByAttenuation)
{
    WedgeRecorder wedges;
    // The previous sink is kept and put back at the end, because the recorder is a local and the
    // global pointer would otherwise outlive it.
    OvActorSectorDrawSink* pOld = OvSetActorSectorDraw(&wedges);
    const uint32_t palette[3] = {1, 2, 3};
    // A height of 0 asks for the height to be worked out from the view angle: 2 x 20 x tan(10
    // degrees), about 7.05, for a range of 20 and a FovY of 20. Any other height, such as the 1.5
    // below, is used as given.
    AI().DrawSensorDebug(Record(0), OvMatrix44(), 0.0f, 5, palette, 3);
    EXPECT_NEAR(wedges.m_fHeight, 2.0f * 20.0f * tanf(10.0f * kDeg), 1e-4f);
    EXPECT_EQ(wedges.m_fRadius, 20.0f);
    EXPECT_EQ(wedges.m_fAngle, 60.0f);
    EXPECT_EQ(wedges.m_Colours, (std::vector<uint32_t>{1, 1, 1, 1, 1}));
    Params(0).AttenuateDetection = 1;
    AI().DrawSensorDebug(Record(0), OvMatrix44(), 1.5f, 5, palette, 3);
    EXPECT_EQ(wedges.m_fHeight, 1.5f);
    // With attenuation the shading runs from the first palette entry at both edges to the last in
    // the middle, so five segments over three colours mirror around the centre. Without it the
    // first colour fills the fan.
    EXPECT_EQ(wedges.m_Colours, (std::vector<uint32_t>{1, 2, 3, 2, 1}));
    OvSetActorSectorDraw(pOld);
}
