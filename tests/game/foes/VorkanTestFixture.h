#pragma once
// The Vorkan's scene on top of the kinds' world: one real Vorkan (its own Init)
// under its model with a laser, muzzle and shoot sound beside it, the foe
// tests' player and adventure game, and helpers that set and read the dome
// (focus yaw) and torso (aim yaw) channels. One frame is 0.1 s.
#include <cmath>
#include <string>
#include <vector>

#include "FoeKindTestFixture.h"
#include "game/foes/VorkanActor.h"
#include "game/foes/VorkanActorBehaviours.h"

class VorkanTest : public FoeKindTest<Starwake_SgVorkanActorNode>
{
protected:
    VorkanTest()
    {
        m_pGame->m_fGuardDelay = 0.5f;
        m_pKind->m_Part.m_fPauseTime = 4.0f;
    }
    FoeWeapon& Part() { return m_pKind->m_Part; }
    FoeYawChannel& Dome() { return m_pKind->m_Part.GetFocusYaw(); }
    FoeYawChannel& Torso() { return m_pKind->m_Part.GetAimYaw(); }
    // The channel has arrived at the angle (its ease is over).
    static void At(FoeYawChannel& rYaw, float fAngle)
    {
        rYaw.m_fCurrent = rYaw.m_fTarget = fAngle;
        rYaw.m_fElapsed = rYaw.m_fDuration;
    }
    static void ExpectTurn(const FoeYawChannel& rYaw, float fTarget, float fDuration, const char* pcWhat)
    {
        EXPECT_NEAR(rYaw.m_fTarget, fTarget, 1e-3f) << pcWhat;
        EXPECT_NEAR(rYaw.m_fDuration, fDuration, 1e-4f) << pcWhat;
        EXPECT_TRUE(rYaw.IsMoving()) << pcWhat;
    }
    // The kind's sight-warning sensor at the fraction, seeing the player.
    void Warn(float fFraction) { SenseKind(OV_SENSOR_SIGHT_WARNING, fFraction, fFraction > 0 ? m_pActor : nullptr); }
    void MarkerAt(const OvVector3& p, const OvVector3& forward = OvVector3(0, 0, 1))
    {
        OvSgTransformNode* pMarker = Part().GetTargetMarker();
        const OvVector3 up(0, 1, 0);
        const OvMatrix44 m(up.Cross(forward), up, forward, p);
        pMarker->GetWorldMatrix(0) = m;
        pMarker->GetWorldMatrix(1) = m;
    }
    float YawToMarker() { return m_pKind->GetYawToNode(Part().GetTargetMarker()); }
    uint32_t Alert() const { return m_pKind->m_AIManager.m_uiAlertLevel; }
    // A rigged animator under the Vorkan's model with these joints; the
    // actor's channels bound again from it.
    OvSgAnimatorNode* Rig(const std::vector<std::string>& joints)
    {
        OvSgAnimatorNode* pAnimator = NewRiggedAnimator(joints);
        pAnimator->SetName("OV_ANIMATOR_vorkan_rig");
        m_pKindModel->AddChild(pAnimator);
        m_Scene.push_back(pAnimator);
        m_pKindModel->FindAnimatorNode();
        m_pKind->m_iHeadChannel = m_pKind->m_iNeckChannel = m_pKind->m_iTorsoChannel = -1;
        m_pKind->BindChannels();
        return pAnimator;
    }
};
