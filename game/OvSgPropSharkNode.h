#pragma once
// OvDefPropSharkNode ('OP2D') and OvSgPropSharkNode ('OP2S'): a prop for a large
// swimming creature. It swims along a spline, turning at a limited rate, always
// moving along its own forward (Z) axis; on a script's order it charges at a
// target: a short curved path to the charge distance in front of the target,
// slowing along it, then an accelerating lunge onto the target (the script's
// charge callback fires as the lunge starts), a retreat and the return to its
// spline. It bobs gently all the time.
//
// Ownership: a counted prop node. The spline, the charge target and the charge
// callback node are counted references; the path is a member. Thread: main
// thread. Errors: none reported of its own; the tween reports of the prop apply.
#include <cstdint>

#include "actor/ActorPath.h"
#include "game/OvSgPropNode.h"

enum : int32_t
{
    SHARK_STATE_START = 0,
    SHARK_STATE_WAIT_SPLINE = 1,
    SHARK_STATE_SWIM = 2,
    SHARK_STATE_CHARGE = 3,
    SHARK_STATE_STRIKE = 4,
    SHARK_STATE_RETURN = 5,
};

class OvDefPropSharkNode : public OvDefPropNode
{
    OV_DECLARE_NODE_CLASS(OvDefPropSharkNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvSgPropSharkNode : public OvSgPropNode, public OvScriptPropSharkOps
{
    OV_DECLARE_NODE_CLASS(OvSgPropSharkNode)

public:
    OvSgPropSharkNode();
    ~OvSgPropSharkNode() override;

    // "Spline", "Speed", "ChargingSpeed", "Turn_Speed", "Charge_Distance",
    // "Charge_Time"; the icon.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Path cleared, start state, no target, spline dropped; then the prop's reset.
    int Reset(OvMessage* pMessage) override;
    // The prop's post-reset, then the constant bob and sway of 0.1.
    void PostReset() override;
    // The path's debug drawing.
    void DebugRender() override;
    // Draws nothing and leaves the render flags alone.
    void Render() override {}
    // The state's step while time runs, then the prop's update.
    void Update() override;
    void OnAttributesChanged(int iReason) override { OvSgNode::OnAttributesChanged(0); }

    // --- Script orders ------------------------------------------------------------------
    void SetSpline(OvSgNode* pSpline) override;
    void Charge(OvSgNode* pTarget) override;
    void Reverse() override;
    void Swim() override;
    void SetChargeCallback(OvSgLuaScriptNode* pScript, const char* pcFunction) override;
    void TeleportToStartAttackLocation() override;
    // Clears the prop's callback and the charge callback.
    void ClearCallbacks() override;

    // --- Steps ------------------------------------------------------------------------------
    // One swimming step at fSpeed towards the path's steering point.
    void SwimStep(float fSpeed, float fDelta);
    // The frame F turned from the rest matrix's rotation by at most Turn_Speed x delta degrees.
    void TurnTowards(OvMatrix44& rFrame, float fDelta) const;
    void FireChargeCallback() { OvFirePropCallback(m_ChargeCallbackScript, m_ChargeCallbackFunction); }
    // The spline is set and is a spline node.
    OvSgSplineNode* GetValidSpline() const;
    OvSgTransformNode* GetChargeTarget() const;

    // --- Fields, in the engine's order ---------------------------------------------------
    int32_t m_iSharkState = SHARK_STATE_START;
    OvNodeBase* m_pSpline = nullptr;          // counted: "Spline"
    OvScriptNodeRef m_ChargeTarget;           // the node charged at
    ActorPath m_Path;
    float m_fSpeed = 10.0f;                   // units per second
    float m_fTurnSpeed = 45.0f;               // degrees per second
    float m_fChargingSpeed = 14.0f;
    float m_fChargeDistance = 50.0f;
    float m_fChargeTime = 0.5f;               // seconds of the lunge
    OvScriptNodeRef m_ChargeCallbackScript;
    OvString m_ChargeCallbackFunction;

private:
    void DropSpline();
    void StepState(float fDelta);
    void Lunge(const OvMatrix44& target);
};
