#pragma once
// LaserBolt: one shot of a foe part's weapon (FoeWeapon keeps a pool of 20).
// A visible laser node grows out of the muzzle for a quarter second, stays at
// the muzzle for the first eighth, then flies: homing on a target actor (it
// always arrives, no ray test) or straight ahead with one ray cast per step,
// ending on a hit, at 50 m, or on arrival. A straight flight that hits a
// friend's body, or a homing arrival, leaves a victim for the foe part to kill;
// otherwise the bolt ends with a ricochet sound and an explosion where it is.
//
// The bolt writes world coordinates into the laser node's local matrix (rows
// X = d x up, Y = d x X, Z = d, translation p) and reads its position back
// from there; the laser node's parent transform is not taken into account.
//
// Ownership: every node field is a counted reference, the homing target too,
// so a target destroyed or taken out of the scene in flight is never touched:
// the flight then ends as a miss where the bolt is. The victim is a plain
// pointer read by the foe part in the step that set it. The ray is owned.
// Thread: main thread, inside the foe part's update. Errors: none; missing
// nodes leave their effect out, a record without a usable laser never flies.
#include <cstdint>

#include "core/OvVector3.h"
#include "physics/OvCollisionRay.h"

class OvCollisionObject;
class OvSgActorNode;
class OvSgNode;
class OvSgTransformNode;

class LaserBolt
{
public:
    LaserBolt() = default;
    ~LaserBolt();
    LaserBolt(const LaserBolt&) = delete;
    LaserBolt& operator=(const LaserBolt&) = delete;

    // Binds the record to a laser and a muzzle node (shadows off for a render
    // node), finds the laser's sounds and explosion, then Reset.
    void Setup(OvSgNode* pLaser, OvSgNode* pMuzzle, float fSpeed, uint32_t bTrackMuzzle);
    // Not in flight, not active; the laser hidden (DisableRender, DisableUpdate).
    void Reset();
    // Starts a flight at the target (null: straight); nothing while in flight
    // or without a transform laser and muzzle.
    void Launch(OvSgActorNode* pTarget);
    // One frame of flight; answers whether the bolt is still in flight.
    uint32_t Update(OvCollisionObject* pSkip);
    // Ages the bolt; while younger than 0.25 s its length is 4 x age of full.
    void GrowIn();
    // Plays the pass-by sound once per flight when the bolt flies away from the camera.
    void CheckPassBy();
    void StepHoming();
    void StepStraight(OvCollisionObject* pSkip);
    // Range test and ray cast of one step; true when the flight ends.
    bool TestStep(const OvVector3& position, const OvVector3& step, OvCollisionObject* pSkip);
    // Writes the laser's local matrix at the position along the direction.
    void Orient(const OvVector3& position);
    // The bolt's position: the laser's local translation.
    OvVector3 GetPosition() const;

    bool IsActive() const { return m_bActive != 0; }
    bool IsInFlight() const { return m_bInFlight != 0; }
    OvSgTransformNode* GetLaser() const;

    float m_fAge = 0.0f;                    // s since launch; advanced only below 0.25
    OvSgNode* m_pLaser = nullptr;           // counted
    OvSgNode* m_pMuzzle = nullptr;          // counted
    OvSgActorNode* m_pTarget = nullptr;     // counted; null for a straight bolt
    float m_fSpeed = 20.0f;                 // m/s
    uint32_t m_bTrackMuzzle = 0;
    float m_fRange = 50.0f;                 // m
    OvVector3 m_vLaunchPosition;
    OvVector3 m_vDirection;
    uint8_t m_bInFlight = 0;
    uint8_t m_bHitActorBody = 0;            // the last ray hit an object of collision group 2
    uint8_t m_bActive = 0;
    OvCollisionRay m_Ray;
    OvSgActorNode* m_pVictim = nullptr;     // not counted: read in the step that set it
    uint32_t m_bPassByPlayed = 0;
    OvSgNode* m_pRicochetSound = nullptr;   // counted
    OvSgNode* m_pHitSound = nullptr;        // counted
    OvSgNode* m_pPassBySound = nullptr;     // counted
    OvSgNode* m_pExplosion = nullptr;       // counted

private:
    // The end of a flight: hit sound for a victim, else ricochet and
    // explosion where the bolt is; the pass-by sound if still due; Reset.
    void EndFlight();
    bool MuzzleFrame(OvVector3& rPosition, OvVector3& rAxis) const;
};

// Updates and commits the world matrix of the node and its subtree, and of its
// following siblings with theirs when it is a first child.
void RefreshWorldMatrices(OvSgNode* pNode);
