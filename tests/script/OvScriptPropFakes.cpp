/*
 * Implements prop-related test nodes and manager interfaces that do no game work but turn each
 * operation into a line of text in g_PropCalls. The node classes are registered under the names
 * the engine's classes carry, so a lookup by class name lands on them. A call goes through Record,
 * which formats and appends; callback setters, the shark's spline, the eye's level and the
 * timeline's pause also store state a test can read back. The list is shared by all the fakes and
 * is not emptied here, so lines from different objects stay in call order until a test clears it.
 */
#include "OvScriptPropFakes.h"

#include <cstdio>

#include "core/OV_RTTI.h"
#include "core/OvSgManager.h"
#include "script/OvSgLuaScriptNode.h"

std::vector<std::string> g_PropCalls;

// Defines the static class record of a fake: its registered name, the link to its parent's record,
// its id and the function that creates it. Only the parent's address is taken, so the order in
// which the records are constructed does not matter for that link.
#define FAKE_RECORD(Class, Name, Parent, Id)                                                                    \
    OV_RTTI Class::s_Rtti(OV_CLASS_KIND_NODE, Name, &Parent::s_Rtti, OvMakeClassId(Id), 0, 240,                  \
                          &OvSgManager::s_pInstance, &OvNewObject<Class>)

FAKE_RECORD(FakeActorNode, "OvSgActorNode", OvSgNode, "OQAC");
FAKE_RECORD(FakeEntityNode, "OvSgEntityNode", OvSgTransformNode, "OQEN");
FAKE_RECORD(FakeInventoryItemNode, "OvSgInventoryItemNode", OvSgNode, "OQII");
FAKE_RECORD(FakeCollectableItemNode, "OvSgCollectableItemNode", OvSgNode, "OQCI");
FAKE_RECORD(FakeSplineNode, "OvSgSplineNode", OvSgNode, "OQSP");
FAKE_RECORD(FakeAnimStreamDefNode, "OvDefAnimStreamNode", OvSgNode, "OQAS");
FAKE_RECORD(FakePropNode, "OvSgPropNode", OvSgNode, "OQPR");
// The parent is FakePropNode, not OvSgNode, so the class chain leads from the shark through the
// prop class, matching the C++ inheritance.
FAKE_RECORD(FakeSharkNode, "OvSgPropSharkNode", FakePropNode, "OQSH");
FAKE_RECORD(FakeVisEyeNode, "OvSgPropVisEyeNode", FakePropNode, "OQVE");
FAKE_RECORD(FakeTimelineNode, "OvSgTimelineNode", OvSgTransformNode, "OQTL");
FAKE_RECORD(FakeInteractableNode, "OvSgInteractableNode", OvSgNode, "OQIN");

namespace
{
// Gives a missing node a printable name, so that the result can go straight to a %s.
const char* NameOf(const OvNodeBase* pNode)
{
    return pNode ? pNode->GetNameOrDefault() : "null";
}

// The arguments go through C varargs: each must match its format letter, and text must be a const
// char*, not a std::string. Floats arrive as doubles, which %g expects. A line longer than 255
// characters is cut, not overrun.
template <class... Args>
void Record(const char* pcFormat, Args... args)
{
    char acLine[256];
    std::snprintf(acLine, sizeof(acLine), pcFormat, args...);
    g_PropCalls.push_back(acLine);
}
}  // namespace

// The new node gains its reference before the old one loses its own. If the slot is set again to a
// node that only it holds, the count goes 1, 2, 1; releasing first would destroy the node. Null
// empties the slot, which is how the destructor uses it.
void FakeCountedSlot::Set(OvNodeBase* pNode)
{
    if (pNode)
        pNode->AddRef();
    OvNodeBase* pOld = m_pNode;
    m_pNode = pNode;
    OvNodeBase::Release(pOld);
}

OvSgNode* FakePropNode::GetRenderEntity()
{
    Record("GetRenderEntity");
    return m_pRenderEntity;
}

void FakePropNode::Teleport(OvSgTransformNode* pTarget)
{
    Record("Teleport %s", NameOf(pTarget));
}

void FakePropNode::TeleportToOrigin()
{
    Record("TeleportToOrigin");
}

// The slot keeps the script node alive until the callback is replaced, and the function name is
// copied, so the caller's text need not outlive the call.
void FakePropNode::SetCallback(OvSgLuaScriptNode* pScript, const char* pcFunction)
{
    Record("SetCallback %s '%s'", NameOf(static_cast<OvNodeBase*>(pScript)), pcFunction);
    m_Callback.Set(static_cast<OvNodeBase*>(pScript));
    m_CallbackFunction = pcFunction ? pcFunction : "";
}

void FakePropNode::Face(OvSgTransformNode* pTarget, float fTime, const char* pcInterpolation)
{
    Record("Face %s %g '%s'", NameOf(pTarget), fTime, pcInterpolation);
}

void FakePropNode::Move(OvSgTransformNode* pTarget, float fTime, const char* pcInterpolation)
{
    Record("Move %s %g '%s'", NameOf(pTarget), fTime, pcInterpolation);
}

void FakePropNode::MoveToOrigin(float fTime, const char* pcInterpolation)
{
    Record("MoveToOrigin %g '%s'", fTime, pcInterpolation);
}

// The pivot is recorded last, after the quoted interpolation, in the order of the parameters.
void FakePropNode::MoveOnPivot(OvSgTransformNode* pTarget, float fTime, const char* pcInterpolation,
                               OvSgTransformNode* pPivot)
{
    Record("MoveOnPivot %s %g '%s' %s", NameOf(pTarget), fTime, pcInterpolation, NameOf(pPivot));
}

void FakePropNode::MoveToOriginOnPivot(float fTime, const char* pcInterpolation, OvSgTransformNode* pPivot)
{
    Record("MoveToOriginOnPivot %g '%s' %s", fTime, pcInterpolation, NameOf(pPivot));
}

void FakePropNode::PlayAnim(OvNodeBase* pStream, float fA, float fBlend)
{
    Record("PlayAnim %s %g %g", NameOf(pStream), fA, fBlend);
}

void FakePropNode::WaterBob(float fAmount)
{
    Record("WaterBob %g", fAmount);
}

void FakePropNode::WaterBobSide(float fAmount)
{
    Record("WaterBobSide %g", fAmount);
}

void FakePropNode::Bounce(OvSgTransformNode* pTransform, float fSpeed, float fDamping, float fAcceleration)
{
    Record("Bounce %s %g %g %g", NameOf(pTransform), fSpeed, fDamping, fAcceleration);
}

void FakePropNode::Spin1(OvSgTransformNode* pAxis, int32_t iRevolutions, float fTime, const char* pcInterpolation)
{
    Record("Spin1 %s %d %g '%s'", NameOf(pAxis), iRevolutions, fTime, pcInterpolation);
}

// Takes the same arguments as Spin1, so only the name in the line tells the two apart.
void FakePropNode::Spin2(OvSgTransformNode* pAxis, int32_t iRevolutions, float fTime, const char* pcInterpolation)
{
    Record("Spin2 %s %d %g '%s'", NameOf(pAxis), iRevolutions, fTime, pcInterpolation);
}

void FakePropNode::Fade(float fValue, float fTime, const char* pcInterpolation)
{
    Record("Fade %g %g '%s'", fValue, fTime, pcInterpolation);
}

void FakePropNode::DetachFromCamera()
{
    Record("DetachFromCamera");
}

void FakePropNode::AttachToCamera()
{
    Record("AttachToCamera");
}

void FakeSharkNode::SetSpline(OvSgNode* pSpline)
{
    Record("SetSpline %s", NameOf(pSpline));
    m_Spline.Set(pSpline);
}

// Charging does not run the stored charge callback; a test that wants it run must do so itself.
void FakeSharkNode::Charge(OvSgNode* pTarget)
{
    Record("Charge %s", NameOf(pTarget));
}

void FakeSharkNode::Reverse()
{
    Record("Reverse");
}

void FakeSharkNode::Swim()
{
    Record("Swim");
}

// Kept apart from the prop's own m_Callback, so one shark can hold both callbacks at once.
void FakeSharkNode::SetChargeCallback(OvSgLuaScriptNode* pScript, const char* pcFunction)
{
    Record("SetChargeCallback %s '%s'", NameOf(static_cast<OvNodeBase*>(pScript)), pcFunction);
    m_ChargeCallback.Set(static_cast<OvNodeBase*>(pScript));
    m_ChargeFunction = pcFunction ? pcFunction : "";
}

void FakeSharkNode::TeleportToStartAttackLocation()
{
    Record("TeleportToStartAttackLocation");
}

void FakeVisEyeNode::SetLevel(uint32_t uiLevel)
{
    // Recorded before the range check, so a refused level still shows: SetLevel(3) adds "SetLevel
    // 3" and leaves m_uiLevel as it was.
    Record("SetLevel %u", uiLevel);
    if (uiLevel <= 2)
        m_uiLevel = uiLevel;
}

void FakeVisEyeNode::CutsceneReset()
{
    Record("CutsceneReset");
}

void FakeTimelineNode::PauseAt(float fTime)
{
    Record("PauseAt %g", fTime);
    m_fPauseAt = fTime;
}

void FakeTimelineNode::ClearPause()
{
    Record("ClearPause");
    // Zero is also the starting value, so after PauseAt(0) the field looks the same as after
    // ClearPause; only the recorded lines differ.
    m_fPauseAt = 0.0f;
}

void FakeInteractableNode::ScaleDownOff(OvSgTransformNode* pTarget)
{
    Record("ScaleDownOff %s", NameOf(pTarget));
}

void FakeInteractableNode::SetCallback(OvSgLuaScriptNode* pScript, const char* pcFunction)
{
    // The prefix separates this line from the one a prop writes for its own SetCallback. The
    // function name is kept only in this line, not in a field.
    Record("Interactable SetCallback %s '%s'", NameOf(static_cast<OvNodeBase*>(pScript)), pcFunction);
    m_Callback.Set(static_cast<OvNodeBase*>(pScript));
}

void FakeProjects::ResetProjectNodes(OvNodeBase* pNode)
{
    Record("ResetProjectNodes %s", NameOf(pNode));
}

void FakeLights::SetPlsVolumesEnabled(OvNodeBase* pNode, int32_t bEnabled)
{
    // The flag is printed as the number passed, so a value other than 0 or 1 would be visible.
    Record("SetPlsVolumesEnabled %s %d", NameOf(pNode), bEnabled);
}
