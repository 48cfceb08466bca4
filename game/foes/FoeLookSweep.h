#pragma once
// FoeLookSweep: the two swoosh trails that show where a foe looks and how
// alarmed it is. They swing, mirrored, across the horizontal field of view of
// the foe's sight-warning sensor about the up axis at the base node, each as
// long as the sensor's range or cut at the first obstacle, and fade towards
// the target colour the foe part sets (green, amber, red; alpha 0 to hide).
// The swooshes are driven through FoeSwooshDriver (FoeEffects.h).
//
// Ownership: a member of the foe part; the four node fields are counted
// references; the ray is owned. Thread: main thread (the foe part's late
// update). Errors: none; without a look or base node the sweep keeps no
// swooshes and does nothing, with one swoosh that one sweeps alone.
#include <cstdint>

#include "core/OvVector3.h"
#include "core/OvVector4.h"
#include "physics/OvCollisionRay.h"

class OvCollisionObject;
class OvSgNode;

class FoeLookSweep
{
public:
    FoeLookSweep() { Reset(); }
    ~FoeLookSweep();
    FoeLookSweep(const FoeLookSweep&) = delete;
    FoeLookSweep& operator=(const FoeLookSweep&) = delete;

    // A random phase, rising, the nodes let go, colour and target (0, 1, 0, 0).
    void Reset();
    // Takes the four nodes and the sensor's FOV X (degrees) and distance (m);
    // without a look or base node both swooshes are let go.
    void SetNodes(OvSgNode* pSwooshA, OvSgNode* pSwooshB, OvSgNode* pLook, OvSgNode* pBase, float fFovX,
                  float fDistance);
    // One frame: swing, fade, then place, colour and cut each swoosh.
    void Update(OvCollisionObject* pSkip, const OvVector3& up);
    void UpdateSwoosh(OvSgNode* pSwoosh, float fSide, OvCollisionObject* pSkip, const OvVector3& up);
    void OrientSwoosh(OvSgNode* pSwoosh, float fSide, const OvVector3& up);

    bool HasSwoosh() const { return m_pSwooshA || m_pSwooshB; }
    void SetTargetColour(const OvVector3& rgb) { m_vTargetColour = OvVector4(rgb.x, rgb.y, rgb.z, m_vTargetColour.w); }
    void SetTargetAlpha(float fAlpha) { m_vTargetColour.w = fAlpha; }

    float m_fPhase = 0.0f;                // radians, -pi/2 .. pi/2
    uint32_t m_bRising = 1;
    OvSgNode* m_pSwooshA = nullptr;       // counted
    OvSgNode* m_pSwooshB = nullptr;       // counted
    OvSgNode* m_pLook = nullptr;          // counted: its Z axis is the direction of view
    OvSgNode* m_pBase = nullptr;          // counted: where both swooshes start
    float m_fFovX = 0.0f;                 // degrees
    float m_fDistance = 0.0f;             // m
    OvVector4 m_vColour;                  // r, g, b, a shown
    OvVector4 m_vTargetColour;            // r, g, b, a faded towards
    OvCollisionRay m_Ray;
};
