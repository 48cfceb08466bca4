#pragma once
// OvScriptPropServices: what the node and prop methods of scripts need of
// systems that live outside this folder: the operations of scripted props, the
// shark and vis-eye props, timeline nodes and interactables, and the project
// manager's and light manager's node operations.
//
// Nodes: each of those node classes derives from the matching interface below
// as well as from its node base. The methods test a script's object against
// the class by name (is-kind-of on the class record's parent chain) and reach
// the operations with a dynamic_cast, so a node that offers no interface is
// left alone (and a finder answers nil).
// Managers: the project manager and the light manager install their interface
// in the registry (OvGetScriptPropServices) when they open and take it out when
// they close; a slot left null makes its methods do nothing.
//
// Script callbacks: an object that keeps a script node for a later call (a
// prop's script callback, a shark's charge callback, an interactable's
// callback) holds a counted reference to it, taken when it is set, given back
// when it is replaced, cleared or the object is destroyed; a destroyed script
// node can then never be called.
//
// Ownership: the registry owns nothing; an implementation outlives its slot.
// Thread: main thread only. Errors: none here; the implementations print their
// own messages (ending with the node's name in brackets) and carry on.
#include <cstdint>

class OvNodeBase;
class OvSgLuaScriptNode;
class OvSgNode;
class OvSgTransformNode;

// Class names the methods test script objects against.
inline constexpr char OV_SCRIPT_PROP_CLASS[] = "OvSgPropNode";
inline constexpr char OV_SCRIPT_PROP_SHARK_CLASS[] = "OvSgPropSharkNode";
inline constexpr char OV_SCRIPT_PROP_VIS_EYE_CLASS[] = "OvSgPropVisEyeNode";
inline constexpr char OV_SCRIPT_TIMELINE_CLASS[] = "OvSgTimelineNode";
inline constexpr char OV_SCRIPT_INTERACTABLE_CLASS[] = "OvSgInteractableNode";
inline constexpr char OV_SCRIPT_SPLINE_CLASS[] = "OvSgSplineNode";
inline constexpr char OV_SCRIPT_ANIM_STREAM_DEF_CLASS[] = "OvDefAnimStreamNode";

// Mixed into OvSgPropNode. Times are seconds; interpolation names are "lerp",
// "acc", "sine", "sine_top" and "sine_bottom" (the prop reports others).
class OvScriptPropNodeOps
{
public:
    virtual ~OvScriptPropNodeOps() = default;
    // The render node of the prop's entity, or null (no reference).
    virtual OvSgNode* GetRenderEntity() = 0;
    virtual void Teleport(OvSgTransformNode* pTarget) = 0;
    virtual void TeleportToOrigin() = 0;
    // The script callback: a counted reference to the node (see above) and the
    // function's name.
    virtual void SetCallback(OvSgLuaScriptNode* pScript, const char* pcFunction) = 0;
    virtual void Face(OvSgTransformNode* pTarget, float fTime, const char* pcInterpolation) = 0;
    virtual void Move(OvSgTransformNode* pTarget, float fTime, const char* pcInterpolation) = 0;
    virtual void MoveToOrigin(float fTime, const char* pcInterpolation) = 0;
    virtual void MoveOnPivot(OvSgTransformNode* pTarget, float fTime, const char* pcInterpolation,
                             OvSgTransformNode* pPivot) = 0;
    virtual void MoveToOriginOnPivot(float fTime, const char* pcInterpolation, OvSgTransformNode* pPivot) = 0;
    // pStream is an OvDefAnimStreamNode; fBlend must not be negative.
    virtual void PlayAnim(OvNodeBase* pStream, float fA, float fBlend) = 0;
    virtual void WaterBob(float fAmount) = 0;
    virtual void WaterBobSide(float fAmount) = 0;
    virtual void Bounce(OvSgTransformNode* pTransform, float fSpeed, float fDamping, float fAcceleration) = 0;
    virtual void Spin1(OvSgTransformNode* pAxis, int32_t iRevolutions, float fTime, const char* pcInterpolation) = 0;
    virtual void Spin2(OvSgTransformNode* pAxis, int32_t iRevolutions, float fTime, const char* pcInterpolation) = 0;
    virtual void Fade(float fValue, float fTime, const char* pcInterpolation) = 0;
    virtual void DetachFromCamera() = 0;
    virtual void AttachToCamera() = 0;
};

// Mixed into OvSgPropSharkNode.
class OvScriptPropSharkOps
{
public:
    virtual ~OvScriptPropSharkOps() = default;
    // pSpline is an OvSgSplineNode; the shark keeps a counted reference.
    virtual void SetSpline(OvSgNode* pSpline) = 0;
    // Ignored when the node is not a transform node.
    virtual void Charge(OvSgNode* pTarget) = 0;
    virtual void Reverse() = 0;
    virtual void Swim() = 0;
    // The charge callback: a counted reference to the node and the function's name.
    virtual void SetChargeCallback(OvSgLuaScriptNode* pScript, const char* pcFunction) = 0;
    virtual void TeleportToStartAttackLocation() = 0;
};

// Mixed into OvSgPropVisEyeNode.
class OvScriptPropVisEyeOps
{
public:
    virtual ~OvScriptPropVisEyeOps() = default;
    // Levels 0, 1 and 2; any other value is ignored (a negative script number
    // arrives as a large unsigned one).
    virtual void SetLevel(uint32_t uiLevel) = 0;
    virtual void CutsceneReset() = 0;
};

// Mixed into OvSgTimelineNode.
class OvScriptTimelineOps
{
public:
    virtual ~OvScriptTimelineOps() = default;
    // The pause-at time in seconds; ClearPause sets it to 0.
    virtual void PauseAt(float fTime) = 0;
    virtual void ClearPause() = 0;
};

// Mixed into OvSgInteractableNode.
class OvScriptInteractableOps
{
public:
    virtual ~OvScriptInteractableOps() = default;
    virtual void ScaleDownOff(OvSgTransformNode* pTarget) = 0;
    // A counted reference to the node and the function's name.
    virtual void SetCallback(OvSgLuaScriptNode* pScript, const char* pcFunction) = 0;
};

// OvProjectManager.
class OvScriptProjects
{
public:
    virtual ~OvScriptProjects() = default;
    // The projects holding the node reset every node they list and apply their
    // definition data again.
    virtual void ResetProjectNodes(OvNodeBase* pNode) = 0;
};

// OvLightManager.
class OvScriptLights
{
public:
    virtual ~OvScriptLights() = default;
    // Sets (1) or clears (0) the enabled flag of every light-sample volume
    // definition below the node (an OvDefFileNode).
    virtual void SetPlsVolumesEnabled(OvNodeBase* pNode, int32_t bEnabled) = 0;
};

// The current manager implementations; null where the manager does not exist.
struct OvScriptPropServices
{
    OvScriptProjects* m_pProjects = nullptr;
    OvScriptLights* m_pLights = nullptr;
};

// The process-wide registry.
OvScriptPropServices& OvGetScriptPropServices();
