#pragma once
// Recording fakes of the classes and managers the node and prop methods reach
// outside this folder: test node classes registered under the class names of
// actors, entities, inventory and collectable items, props, the shark and
// vis-eye props, timelines, interactables, splines and animation-stream
// definitions, and the project and light managers' interfaces.
//
// Every operation appends one line to g_PropCalls: the operation's name and its
// arguments (nodes by name, numbers with %g, texts in quotes). The props, the
// shark and the interactable keep their script callbacks in counted slots
// (FakeCountedSlot), as the real classes must.
//
// Ownership: the slots hold one reference each, given back when replaced,
// cleared or destroyed. Thread: the test's thread. Errors: none.
#include <string>
#include <vector>

#include "core/OvSgNode.h"
#include "core/OvSgTransformNode.h"
#include "script/OvScriptPropServices.h"

extern std::vector<std::string> g_PropCalls;

// A node kept by a counted reference.
class FakeCountedSlot
{
public:
    FakeCountedSlot() = default;
    ~FakeCountedSlot() { Set(nullptr); }
    FakeCountedSlot(const FakeCountedSlot&) = delete;
    FakeCountedSlot& operator=(const FakeCountedSlot&) = delete;
    void Set(OvNodeBase* pNode);
    OvNodeBase* Get() const { return m_pNode; }

private:
    OvNodeBase* m_pNode = nullptr;
};

class FakeActorNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(FakeActorNode)
};

class FakeEntityNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(FakeEntityNode)
};

class FakeInventoryItemNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(FakeInventoryItemNode)
};

class FakeCollectableItemNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(FakeCollectableItemNode)
};

class FakeSplineNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(FakeSplineNode)
};

class FakeAnimStreamDefNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(FakeAnimStreamDefNode)
};

class FakePropNode : public OvSgNode, public OvScriptPropNodeOps
{
    OV_DECLARE_NODE_CLASS(FakePropNode)

public:
    OvSgNode* GetRenderEntity() override;
    void Teleport(OvSgTransformNode* pTarget) override;
    void TeleportToOrigin() override;
    void SetCallback(OvSgLuaScriptNode* pScript, const char* pcFunction) override;
    void Face(OvSgTransformNode* pTarget, float fTime, const char* pcInterpolation) override;
    void Move(OvSgTransformNode* pTarget, float fTime, const char* pcInterpolation) override;
    void MoveToOrigin(float fTime, const char* pcInterpolation) override;
    void MoveOnPivot(OvSgTransformNode* pTarget, float fTime, const char* pcInterpolation,
                     OvSgTransformNode* pPivot) override;
    void MoveToOriginOnPivot(float fTime, const char* pcInterpolation, OvSgTransformNode* pPivot) override;
    void PlayAnim(OvNodeBase* pStream, float fA, float fBlend) override;
    void WaterBob(float fAmount) override;
    void WaterBobSide(float fAmount) override;
    void Bounce(OvSgTransformNode* pTransform, float fSpeed, float fDamping, float fAcceleration) override;
    void Spin1(OvSgTransformNode* pAxis, int32_t iRevolutions, float fTime, const char* pcInterpolation) override;
    void Spin2(OvSgTransformNode* pAxis, int32_t iRevolutions, float fTime, const char* pcInterpolation) override;
    void Fade(float fValue, float fTime, const char* pcInterpolation) override;
    void DetachFromCamera() override;
    void AttachToCamera() override;

    OvSgNode* m_pRenderEntity = nullptr;   // what GetRenderEntity answers; no reference
    FakeCountedSlot m_Callback;
    std::string m_CallbackFunction;
};

class FakeSharkNode : public FakePropNode, public OvScriptPropSharkOps
{
    OV_DECLARE_NODE_CLASS(FakeSharkNode)

public:
    void SetSpline(OvSgNode* pSpline) override;
    void Charge(OvSgNode* pTarget) override;
    void Reverse() override;
    void Swim() override;
    void SetChargeCallback(OvSgLuaScriptNode* pScript, const char* pcFunction) override;
    void TeleportToStartAttackLocation() override;

    FakeCountedSlot m_Spline;
    FakeCountedSlot m_ChargeCallback;
    std::string m_ChargeFunction;
};

class FakeVisEyeNode : public FakePropNode, public OvScriptPropVisEyeOps
{
    OV_DECLARE_NODE_CLASS(FakeVisEyeNode)

public:
    // Levels 0 to 2 are taken; others are ignored, as the eye does.
    void SetLevel(uint32_t uiLevel) override;
    void CutsceneReset() override;

    uint32_t m_uiLevel = 0;
};

class FakeTimelineNode : public OvSgTransformNode, public OvScriptTimelineOps
{
    OV_DECLARE_NODE_CLASS(FakeTimelineNode)

public:
    void PauseAt(float fTime) override;
    void ClearPause() override;

    float m_fPauseAt = 0.0f;
};

class FakeInteractableNode : public OvSgNode, public OvScriptInteractableOps
{
    OV_DECLARE_NODE_CLASS(FakeInteractableNode)

public:
    void ScaleDownOff(OvSgTransformNode* pTarget) override;
    void SetCallback(OvSgLuaScriptNode* pScript, const char* pcFunction) override;

    FakeCountedSlot m_Callback;
};

class FakeProjects : public OvScriptProjects
{
public:
    void ResetProjectNodes(OvNodeBase* pNode) override;
};

class FakeLights : public OvScriptLights
{
public:
    void SetPlsVolumesEnabled(OvNodeBase* pNode, int32_t bEnabled) override;
};
