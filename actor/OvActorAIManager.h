#pragma once
// OvActorAIManager: the per-actor AI object embedded in every actor: six
// sensors that detect other actors and fill up over time, the alert level with
// the script events of its transitions, the player side's stealth meter with its
// events and music cues, and the distances, speeds and target nodes the
// path-following behaviours use, with the range-checked script setters.
//
// Sensing runs when a behaviour asks (GUARD and PATROL every frame); the actor
// runs UpdatePlayerDetection every frame. The actor list and the player's actor
// come from the adventure-game manager through the script game-service registry
// (script/OvScriptGameServices.h); without one nothing is sensed.
//
// Ownership: constructed and destroyed with its actor; the five node fields
// hold counted references; the sensor parameters point into the actor's
// definition. Thread: main thread. Errors: out-of-range script values print a
// message through the script manager and change nothing; a sensor test with a
// missing actor or transform node fails quietly.
#include <cstdint>

#include "physics/OvCollisionRay.h"

class OvMatrix44;
class OvNodeBase;
class OvSgActorNode;
class OvVector3;
struct OvActorSensorParams;

enum OvActorSensor : uint32_t
{
    OV_SENSOR_SIGHT_WARNING = 0,
    OV_SENSOR_SIGHT_DANGER = 1,
    OV_SENSOR_HEARING_WARNING = 2,
    OV_SENSOR_HEARING_DANGER = 3,
    OV_SENSOR_MOTION = 4,
    OV_SENSOR_ATTACK = 5,
    OV_SENSOR_COUNT = 6,
};

struct OvSensorRecord
{
    OvSgActorNode* m_pDetected = nullptr;       // this pass's detected actor (not counted)
    const OvActorSensorParams* m_pParams = nullptr;  // the definition's block
    float m_fValue = 0.0f;                      // s of warm-up; WarmUp is full
};

// The sensor views' fan of coloured wedges. OvActorDebugDraw draws it as the
// debug-draw manager's solid arc and is installed by default; unset, nothing is
// drawn.
class OvActorSectorDrawSink
{
public:
    virtual ~OvActorSectorDrawSink() = default;
    virtual void DrawSector(const OvMatrix44& frame, const uint32_t* puiColours, float fHeight, float fRadius,
                            float fAngleDegrees, uint32_t uiSegments) = 0;
};
OvActorSectorDrawSink* OvSetActorSectorDraw(OvActorSectorDrawSink* pDraw);

class OvActorAIManager
{
public:
    explicit OvActorAIManager(OvSgActorNode* pOwner);
    virtual ~OvActorAIManager();
    OvActorAIManager(const OvActorAIManager&) = delete;
    OvActorAIManager& operator=(const OvActorAIManager&) = delete;

    // One sensing pass over the actors of relationship r (0 Friend, 1 Foe).
    virtual void SenseActors(uint32_t uiRelationship);
    virtual void SenseFoes() { SenseActors(1); }

    bool TestSensor(OvSensorRecord& rRecord, OvSgActorNode* pOwner, OvSgActorNode* pTarget);
    bool HasLineOfSight(OvSgActorNode* pOwner, OvSgActorNode* pTarget);
    // Degrees between the XZ parts of a and b.
    static float GetHorizontalAngle(const OvVector3& a, const OvVector3& b);
    // Degrees between a and a with b's pitch.
    static float GetVerticalAngle(const OvVector3& a, const OvVector3& b);
    void SetAlertLevel(uint32_t uiLevel);
    void UpdatePlayerDetection();
    float GetFollowDistance() const;
    float GetStepAwayDistance() const { return StepAwayDistance; }

    void SetMoveTime(float t);
    void SetFollowDistance(float d);
    void SetMaxSpeed(float s);
    void SetMinSpeed(float s);
    void SetMoveNearbyDistance(float d) { MoveNearbyDistance = d; }
    void SetPathFollowFlag(uint32_t bFlag) { PathFollowFlag = bFlag; }
    // The controller's current state is a "_Move" state standing at depth 0.
    bool IsInMoveAnimState() const;
    // A fan of n wedges over FovX; height 0 derives it from FovY.
    void DrawSensorDebug(const OvSensorRecord& rRecord, const OvMatrix44& frame, float fHeight, uint32_t uiSegments,
                         const uint32_t* puiPalette, uint32_t uiPaletteSize) const;
    // The values the actor's reset restores.
    void Reset();

    // Counted node fields (null releases).
    static void SetNode(OvNodeBase*& rpField, OvNodeBase* pNode);

    OvSgActorNode* m_pOwner;
    OvSensorRecord m_aSensors[OV_SENSOR_COUNT];
    OvCollisionRay m_SightRay;
    uint32_t m_uiAlertLevel = 0;
    uint32_t ActiveSensors = 0;
    uint32_t Stealth = 0;
    uint32_t StealthArea = 0;
    uint32_t MusicCuesEnabled = 1;
    float TimeOutsideStealthArea = 60.0f;   // s
    // Read by the followed actor's logic before anything sets it: start at 0.
    float FollowerStealth = 0.0f;
    float StealthMeter = 1.0f;
    uint32_t LastFoeAlertLevel = 0;
    float FollowDistance = 5.0f;            // m
    float SaveFollowDistance = 5.0f;        // m
    float StealthFollowDistance = 2.0f;     // m
    float DetectedFollowDistance = 3.0f;    // m
    float StepAwayDistance = 0.75f;         // m
    float MoveTime = 0.0f;                  // s
    float MoveNearbyDistance = 0.0f;        // m
    uint32_t PathFollowFlag = 0;
    float CurrentMinSpeed = 0.0f;           // m/s
    float CurrentMaxSpeed = 6.0f;           // m/s
    OvNodeBase* m_pFocusTarget = nullptr;   // "Focus Target", counted
    OvNodeBase* m_pAimTarget = nullptr;     // "Aim Target", counted
    OvNodeBase* TargetNode = nullptr;       // counted
    OvNodeBase* SaveTargetNode = nullptr;   // counted
    OvNodeBase* CurrentSpline = nullptr;    // counted

private:
    void PrintRangeMessage(const char* pcFormat, float fValue) const;
};
