// The methods of scripted props, the shark and vis-eye props, timeline nodes and
// interactables. Each is a member-form method of its class (tested by name);
// its target forwards to the node's operations interface and does nothing for
// a node of the class that offers none.
#include "core/OvSgNode.h"
#include "core/OvSgTransformNode.h"
#include "script/OvLuaEngineBindings.h"
#include "script/OvLuaNodeMethods.h"
#include "script/OvScriptPropServices.h"
#include "script/OvSgLuaScriptNode.h"

namespace
{
using AnimStream = OvLuaNodeOfClass<OV_SCRIPT_ANIM_STREAM_DEF_CLASS>;
using Spline = OvLuaNodeOfClass<OV_SCRIPT_SPLINE_CLASS>;

// The wrapper has already matched the object's class name before a target runs; this is a second,
// separate test for the interface itself. dynamic_cast crosses from the node to an interface that
// OvSgNode does not name, and yields null when the object's real type lacks it, so each target
// tests the result before using it.
OvScriptPropNodeOps* Prop(OvSgNode* pNode)
{
    return dynamic_cast<OvScriptPropNodeOps*>(pNode);
}
// Asks for the shark's own interface, not the general prop one. The two casts are independent: a
// node may answer one and give null for the other.
OvScriptPropSharkOps* Shark(OvSgNode* pNode)
{
    return dynamic_cast<OvScriptPropSharkOps*>(pNode);
}
OvScriptPropVisEyeOps* VisEye(OvSgNode* pNode)
{
    return dynamic_cast<OvScriptPropVisEyeOps*>(pNode);
}
OvScriptTimelineOps* Timeline(OvSgNode* pNode)
{
    return dynamic_cast<OvScriptTimelineOps*>(pNode);
}
// Like the other casts here, this hands out a borrowed pointer into the node, with no reference
// taken, so it is used at once and not stored.
OvScriptInteractableOps* Interactable(OvSgNode* pNode)
{
    return dynamic_cast<OvScriptInteractableOps*>(pNode);
}

// --- Props ---------------------------------------------------------------------------------

OvSgNode* PropGetTransform(OvSgNode* pNode)
{
    OvScriptPropNodeOps* pProp = Prop(pNode);
    // The one target here with a return value, so MemberForm::Run takes its pushing branch and
    // reports one result to the script. The result is pushed for a null pointer too.
    return pProp ? pProp->GetRenderEntity() : nullptr;
}

void PropTeleport(OvSgNode* pNode, OvSgTransformNode* pTarget)
{
    if (OvScriptPropNodeOps* pProp = Prop(pNode))
        pProp->Teleport(pTarget);
}

void PropTeleportToOrigin(OvSgNode* pNode)
{
    if (OvScriptPropNodeOps* pProp = Prop(pNode))
        pProp->TeleportToOrigin();
}

// The function name is passed on as the pointer the argument wrapper supplied. Nothing is copied
// or retained at this level, so how long the script node and name are remembered is decided behind
// the interface.
void PropSetCallback(OvSgNode* pNode, OvSgLuaScriptNode* pScript, const char* pcFunction)
{
    if (OvScriptPropNodeOps* pProp = Prop(pNode))
        pProp->SetCallback(pScript, pcFunction);
}

// The parameter list sets what a script must pass. Here three parameters plus the object make an
// expected count of 4: target at stack position 2, time at 3, interpolation at 4. Checks run from
// the last parameter to the first, so with several bad arguments the interpolation is reported
// before the target.
void PropFace(OvSgNode* pNode, OvSgTransformNode* pTarget, float fTime, const char* pcInterpolation)
{
    if (OvScriptPropNodeOps* pProp = Prop(pNode))
        pProp->Face(pTarget, fTime, pcInterpolation);
}

void PropMove(OvSgNode* pNode, OvSgTransformNode* pTarget, float fTime, const char* pcInterpolation)
{
    if (OvScriptPropNodeOps* pProp = Prop(pNode))
        pProp->Move(pTarget, fTime, pcInterpolation);
}

// There is no target parameter, so the time moves up to stack position 2 and the expected count
// falls to 3.
void PropMoveToOrigin(OvSgNode* pNode, float fTime, const char* pcInterpolation)
{
    if (OvScriptPropNodeOps* pProp = Prop(pNode))
        pProp->MoveToOrigin(fTime, pcInterpolation);
}

// The pivot comes last, at stack position 5, and is therefore the first argument to be checked.
void PropMoveOnPivot(OvSgNode* pNode, OvSgTransformNode* pTarget, float fTime, const char* pcInterpolation,
                     OvSgTransformNode* pPivot)
{
    if (OvScriptPropNodeOps* pProp = Prop(pNode))
        pProp->MoveOnPivot(pTarget, fTime, pcInterpolation, pPivot);
}

void PropMoveToOriginOnPivot(OvSgNode* pNode, float fTime, const char* pcInterpolation, OvSgTransformNode* pPivot)
{
    if (OvScriptPropNodeOps* pProp = Prop(pNode))
        pProp->MoveToOriginOnPivot(fTime, pcInterpolation, pPivot);
}

// The stream's class cannot be included here, so the parameter is matched by class name and
// travels on as a plain OvNodeBase pointer.
void PropPlayAnim(OvSgNode* pNode, AnimStream stream, float fA, float fBlend)
{
    if (OvScriptPropNodeOps* pProp = Prop(pNode))
        pProp->PlayAnim(stream.m_pNode, fA, fBlend);
}

void PropWaterBob(OvSgNode* pNode, float fAmount)
{
    if (OvScriptPropNodeOps* pProp = Prop(pNode))
        pProp->WaterBob(fAmount);
}

void PropWaterBobSide(OvSgNode* pNode, float fAmount)
{
    if (OvScriptPropNodeOps* pProp = Prop(pNode))
        pProp->WaterBobSide(fAmount);
}

// Three floats stand side by side in the order speed, damping, acceleration. Neither the compiler
// nor the argument checks would notice two of them being swapped, so keep this order in step with
// the interface.
void PropBounce(OvSgNode* pNode, OvSgTransformNode* pTransform, float fSpeed, float fDamping, float fAcceleration)
{
    if (OvScriptPropNodeOps* pProp = Prop(pNode))
        pProp->Bounce(pTransform, fSpeed, fDamping, fAcceleration);
}

// Has the same signature as PropSpin2, so exchanging the two in the registration list would still
// compile and only show in the behaviour.
void PropSpin1(OvSgNode* pNode, OvSgTransformNode* pAxis, int32_t iRevolutions, float fTime,
               const char* pcInterpolation)
{
    if (OvScriptPropNodeOps* pProp = Prop(pNode))
        pProp->Spin1(pAxis, iRevolutions, fTime, pcInterpolation);
}

void PropSpin2(OvSgNode* pNode, OvSgTransformNode* pAxis, int32_t iRevolutions, float fTime,
               const char* pcInterpolation)
{
    if (OvScriptPropNodeOps* pProp = Prop(pNode))
        pProp->Spin2(pAxis, iRevolutions, fTime, pcInterpolation);
}

// The value and time are forwarded as given; no range is applied at this level.
void PropFade(OvSgNode* pNode, float fValue, float fTime, const char* pcInterpolation)
{
    if (OvScriptPropNodeOps* pProp = Prop(pNode))
        pProp->Fade(fValue, fTime, pcInterpolation);
}

void PropDetachFromCamera(OvSgNode* pNode)
{
    if (OvScriptPropNodeOps* pProp = Prop(pNode))
        pProp->DetachFromCamera();
}

void PropAttachToCamera(OvSgNode* pNode)
{
    if (OvScriptPropNodeOps* pProp = Prop(pNode))
        pProp->AttachToCamera();
}

// --- Shark ---------------------------------------------------------------------------------

void SharkSetSpline(OvSgNode* pNode, Spline spline)
{
    // The static_cast does not test anything. It relies on the wrapper having accepted the
    // argument as a node of the spline class, and on that class deriving from OvSgNode.
    if (OvScriptPropSharkOps* pShark = Shark(pNode))
        pShark->SetSpline(static_cast<OvSgNode*>(spline.m_pNode));
}

void SharkCharge(OvSgNode* pNode, OvSgTransformNode* pTarget)
{
    if (OvScriptPropSharkOps* pShark = Shark(pNode))
        pShark->Charge(pTarget);
}

void SharkReverse(OvSgNode* pNode)
{
    if (OvScriptPropSharkOps* pShark = Shark(pNode))
        pShark->Reverse();
}

void SharkSwim(OvSgNode* pNode)
{
    if (OvScriptPropSharkOps* pShark = Shark(pNode))
        pShark->Swim();
}

// Registered under a name different from the prop's "SetCallback", so the two can stand in one
// method table without one replacing the other.
void SharkSetChargeCallback(OvSgNode* pNode, OvSgLuaScriptNode* pScript, const char* pcFunction)
{
    if (OvScriptPropSharkOps* pShark = Shark(pNode))
        pShark->SetChargeCallback(pScript, pcFunction);
}

void SharkTeleportToStartAttackLocation(OvSgNode* pNode)
{
    if (OvScriptPropSharkOps* pShark = Shark(pNode))
        pShark->TeleportToStartAttackLocation();
}

// --- Vis-eye, timeline, interactable ----------------------------------------------------------

void VisEyeSetLevel(OvSgNode* pNode, int32_t iLevel)
{
    // The eye compares the level unsigned, so a negative number is out of range.
    if (OvScriptPropVisEyeOps* pEye = VisEye(pNode))
        pEye->SetLevel(uint32_t(iLevel));
}

void VisEyeCutsceneReset(OvSgNode* pNode)
{
    if (OvScriptPropVisEyeOps* pEye = VisEye(pNode))
        pEye->CutsceneReset();
}

void TimelinePauseAt(OvSgNode* pNode, float fTime)
{
    if (OvScriptTimelineOps* pTimeline = Timeline(pNode))
        pTimeline->PauseAt(fTime);
}

void TimelineClearPause(OvSgNode* pNode)
{
    if (OvScriptTimelineOps* pTimeline = Timeline(pNode))
        pTimeline->ClearPause();
}

void InteractableScaleDownOff(OvSgNode* pNode, OvSgTransformNode* pTarget)
{
    if (OvScriptInteractableOps* pInteractable = Interactable(pNode))
        pInteractable->ScaleDownOff(pTarget);
}

// Shares its script name with the prop method but is registered for the interactable class, so the
// wrapper checks the object against that class before this target runs.
void InteractableSetCallback(OvSgNode* pNode, OvSgLuaScriptNode* pScript, const char* pcFunction)
{
    if (OvScriptInteractableOps* pInteractable = Interactable(pNode))
        pInteractable->SetCallback(pScript, pcFunction);
}
}  // namespace

// Needs the method table at the top of the stack. Each call pushes one closure and lua_setfield
// pops it again, so the table is back on top for the next call and the stack ends as it began. The
// argument checks are generated from each target's signature: changing a target's parameters
// changes what scripts must pass, with no edit here.
void RegisterPropMethods(lua_State* pState)
{
    OvLuaRegisterMemberForm<OV_SCRIPT_PROP_CLASS>(pState, "GetTransform", &PropGetTransform);
    OvLuaRegisterMemberForm<OV_SCRIPT_PROP_CLASS>(pState, "Teleport", &PropTeleport);
    OvLuaRegisterMemberForm<OV_SCRIPT_PROP_CLASS>(pState, "TeleportToOrigin", &PropTeleportToOrigin);
    OvLuaRegisterMemberForm<OV_SCRIPT_PROP_CLASS>(pState, "SetCallback", &PropSetCallback);
    OvLuaRegisterMemberForm<OV_SCRIPT_PROP_CLASS>(pState, "Face", &PropFace);
    OvLuaRegisterMemberForm<OV_SCRIPT_PROP_CLASS>(pState, "Move", &PropMove);
    OvLuaRegisterMemberForm<OV_SCRIPT_PROP_CLASS>(pState, "MoveToOrigin", &PropMoveToOrigin);
    OvLuaRegisterMemberForm<OV_SCRIPT_PROP_CLASS>(pState, "MoveOnPivot", &PropMoveOnPivot);
    OvLuaRegisterMemberForm<OV_SCRIPT_PROP_CLASS>(pState, "MoveToOriginOnPivot", &PropMoveToOriginOnPivot);
    OvLuaRegisterMemberForm<OV_SCRIPT_PROP_CLASS>(pState, "PlayAnim", &PropPlayAnim);
    OvLuaRegisterMemberForm<OV_SCRIPT_PROP_CLASS>(pState, "WaterBob", &PropWaterBob);
    OvLuaRegisterMemberForm<OV_SCRIPT_PROP_CLASS>(pState, "WaterBobSide", &PropWaterBobSide);
    OvLuaRegisterMemberForm<OV_SCRIPT_PROP_CLASS>(pState, "Bounce", &PropBounce);
    OvLuaRegisterMemberForm<OV_SCRIPT_PROP_CLASS>(pState, "Spin1", &PropSpin1);
    OvLuaRegisterMemberForm<OV_SCRIPT_PROP_CLASS>(pState, "Spin2", &PropSpin2);
    OvLuaRegisterMemberForm<OV_SCRIPT_PROP_CLASS>(pState, "Fade", &PropFade);
    OvLuaRegisterMemberForm<OV_SCRIPT_PROP_CLASS>(pState, "DetachFromCamera", &PropDetachFromCamera);
    OvLuaRegisterMemberForm<OV_SCRIPT_PROP_CLASS>(pState, "AttachToCamera", &PropAttachToCamera);
}

// The class name given as template argument is the one the object is tested against at call time,
// so it must stay the class whose interface the targets cast to.
void RegisterPropSharkMethods(lua_State* pState)
{
    OvLuaRegisterMemberForm<OV_SCRIPT_PROP_SHARK_CLASS>(pState, "SetSpline", &SharkSetSpline);
    OvLuaRegisterMemberForm<OV_SCRIPT_PROP_SHARK_CLASS>(pState, "Charge", &SharkCharge);
    OvLuaRegisterMemberForm<OV_SCRIPT_PROP_SHARK_CLASS>(pState, "Reverse", &SharkReverse);
    OvLuaRegisterMemberForm<OV_SCRIPT_PROP_SHARK_CLASS>(pState, "Swim", &SharkSwim);
    OvLuaRegisterMemberForm<OV_SCRIPT_PROP_SHARK_CLASS>(pState, "SetChargeCallback", &SharkSetChargeCallback);
    OvLuaRegisterMemberForm<OV_SCRIPT_PROP_SHARK_CLASS>(pState, "TeleportToStartAttackLocation",
                                                        &SharkTeleportToStartAttackLocation);
}

void RegisterPropVisEyeMethods(lua_State* pState)
{
    OvLuaRegisterMemberForm<OV_SCRIPT_PROP_VIS_EYE_CLASS>(pState, "SetLevel", &VisEyeSetLevel);
    OvLuaRegisterMemberForm<OV_SCRIPT_PROP_VIS_EYE_CLASS>(pState, "CutsceneReset", &VisEyeCutsceneReset);
}

void RegisterTimelineMethods(lua_State* pState)
{
    OvLuaRegisterMemberForm<OV_SCRIPT_TIMELINE_CLASS>(pState, "PauseAt", &TimelinePauseAt);
    OvLuaRegisterMemberForm<OV_SCRIPT_TIMELINE_CLASS>(pState, "ClearPause", &TimelineClearPause);
}

void RegisterInteractableMethods(lua_State* pState)
{
    OvLuaRegisterMemberForm<OV_SCRIPT_INTERACTABLE_CLASS>(pState, "ScaleDownOff", &InteractableScaleDownOff);
    OvLuaRegisterMemberForm<OV_SCRIPT_INTERACTABLE_CLASS>(pState, "SetCallback", &InteractableSetCallback);
}

namespace
{
// These objects are constructed during static initialisation, in the order written here. Each ties
// a class name to its Register function; a new group of methods needs an entry here as well as the
// function.
const OvLuaClassMethods g_PropMethods(OV_SCRIPT_PROP_CLASS, &RegisterPropMethods);
const OvLuaClassMethods g_PropSharkMethods(OV_SCRIPT_PROP_SHARK_CLASS, &RegisterPropSharkMethods);
const OvLuaClassMethods g_PropVisEyeMethods(OV_SCRIPT_PROP_VIS_EYE_CLASS, &RegisterPropVisEyeMethods);
const OvLuaClassMethods g_TimelineMethods(OV_SCRIPT_TIMELINE_CLASS, &RegisterTimelineMethods);
const OvLuaClassMethods g_InteractableMethods(OV_SCRIPT_INTERACTABLE_CLASS, &RegisterInteractableMethods);
}  // namespace
