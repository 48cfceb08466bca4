/*
 * Gives scripts their methods on an actor through short free functions that write fields or call
 * operations on the actor, its AI manager or its physics. RegisterActorMethods ties them to script
 * names, and a static object hands that function to the engine bindings. Speech and the waiting
 * animation calls are entered again on every resume: they start their work on the first call and
 * only test for its end on later ones. Speech carries its line id between those calls on the Lua
 * stack, while the animation wait asks the actor afresh each time.
 */
#include "actor/OvActorScriptMethods.h"

#include <cstdint>
#include <strings.h>

#include "actor/OvActorGameServices.h"
#include "actor/OvSgActorNode.h"
#include "anim/OvDefAnimStreamNode.h"
#include "core/OvSgTransformNode.h"
#include "core/OvString.h"
#include "script/OvLuaEngineBindings.h"
#include "script/OvLuaGlobalFunctions.h"
#include "script/OvLuaNodeMethods.h"
#include "script/OvScriptGameServices.h"
#include "script/OvScriptPropServices.h"
#include "script/OvSgLuaScriptNode.h"
#include "script/lang/lua.h"

namespace
{
// These names are arrays with static storage because they serve as template arguments, which a
// string literal cannot do.
constexpr char kActorClass[] = "OvSgActorNode";
constexpr char kInventoryItemClass[] = "OvSgInventoryItemNode";
using InventoryItem = OvLuaNodeOfClass<kInventoryItemClass>;
using Spline = OvLuaNodeOfClass<OV_SCRIPT_SPLINE_CLASS>;

// --- Speech ---------------------------------------------------------------------------------

// Speaks the line, then waits (called again on every resume) while the
// narrative still holds it.
void ActorSay(lua_State* pState, OvSgActorNode* pActor, const char* pcSpeaker, const char* pcText)
{
    if (!lua_isfirstcall(pState))
    {
        // The id is read back from the stack top, where the first call left it. Nothing is pushed
        // on the waiting path, so it is still on top at the next resume; code added here must keep
        // the stack level.
        const auto iLine = int32_t(reinterpret_cast<intptr_t>(lua_touserdata(pState, -1)));
        OvScriptNarrative* pNarrative = OvGetScriptGameServices().m_pNarrative;
        // With no narrative service installed the wait ends at once, so a script cannot hang on a
        // line nobody tracks.
        if (pNarrative && pNarrative->IsLineActive(iLine))
            lua_yield2(pState);
        return;
    }
    // The speaker name only chooses the route, ignoring case: this one value goes to the game
    // services with a computed duration, and any other name goes through the actor's own Say. The
    // name must not be null.
    const bool bSubtitleOnly = strcasecmp(pcSpeaker, "WavInStream") == 0;
    int32_t iLine = -1;
    if (bSubtitleOnly)
    {
        const std::string copy = ActorSpeechWorkingCopy(pcText);
        // The time is 1 plus a sixteenth for each byte of the measured text: "SID_0001 Hello
        // there" is measured as "Hello there", 11 bytes, giving 1.6875. The copy only sets the
        // duration; the full text, id included, is what gets passed on.
        const float fDuration = 1.0f + 0.0625f * float(copy.size());
        iLine = OvGetActorGameServices().SayLine(pcText, fDuration, pActor, true);
    }
    else
    {
        OvString text(pcText);
        iLine = pActor->Say(text, 0.0f, 0.1f, 0.1f);
    }
    // An id of -1 means there is no line to wait for. That case, like asynchronous speech, returns
    // without yielding, so the script runs straight on.
    if (LuaGetSayAsyncFlag() || iLine == -1)
        return;
    // The id itself is stored in the pointer value, widened first to pointer size; it is not an
    // address and must never be dereferenced. It has to be pushed before the yield, because the
    // resumed call looks for it on top.
    lua_pushlightuserdata(pState, reinterpret_cast<void*>(intptr_t(iLine)));
    lua_yield2(pState);
}

// --- Inventory and transform ----------------------------------------------------------------

void ActorAddInventoryItem(OvSgActorNode* pActor, InventoryItem item)
{
    pActor->AddInventoryItem(item.m_pNode);
}
void ActorRemoveInventoryItem(OvSgActorNode* pActor, InventoryItem item)
{
    pActor->RemoveInventoryItem(item.m_pNode);
}
bool ActorIsInventoryItem(OvSgActorNode* pActor, InventoryItem item)
{
    return pActor->IsInventoryItem(item.m_pNode);
}
bool ActorIsUsingInventoryItem(OvSgActorNode* pActor, InventoryItem item)
{
    return pActor->IsUsingInventoryItem(item.m_pNode);
}
OvSgTransformNode* ActorGetTransform(OvSgActorNode* pActor)
{
    return pActor->GetTransformNode();
}

// --- AI values, targets and callback --------------------------------------------------------

void ActorSetMoveNearbyDistance(OvSgActorNode* pActor, float fDistance)
{
    pActor->m_AIManager.SetMoveNearbyDistance(fDistance);
}
void ActorEnableMoveWalls(OvSgActorNode* pActor)
{
    // This sets the AI's path-following flag and leaves physics collision alone; EnableWalls is
    // the method that changes collision.
    pActor->m_AIManager.SetPathFollowFlag(1);
}
void ActorSetMaxSpeed(OvSgActorNode* pActor, float fSpeed)
{
    pActor->m_AIManager.SetMaxSpeed(fSpeed);
}
void ActorSetMinSpeed(OvSgActorNode* pActor, float fSpeed)
{
    pActor->m_AIManager.SetMinSpeed(fSpeed);
}
void ActorSetFollowDistance(OvSgActorNode* pActor, float fDistance)
{
    pActor->m_AIManager.SetFollowDistance(fDistance);
}
void ActorSetAim(OvSgActorNode* pActor, OvNodeBase* pNode)
{
    // SetNode takes the field to change as its first argument, so the same call serves the aim,
    // the focus, the saved target and the spline, with null to clear one.
    OvActorAIManager::SetNode(pActor->m_AIManager.m_pAimTarget, pNode);
}
void ActorSetFocus(OvSgActorNode* pActor, OvNodeBase* pNode)
{
    OvActorAIManager::SetNode(pActor->m_AIManager.m_pFocusTarget, pNode);
}
void ActorClearFocus(OvSgActorNode* pActor)
{
    OvActorAIManager::SetNode(pActor->m_AIManager.m_pFocusTarget, nullptr);
}
void ActorSetTarget(OvSgActorNode* pActor, OvNodeBase* pNode)
{
    pActor->SetTarget(pNode);
}
void ActorSetTargetToDefault(OvSgActorNode* pActor)
{
    // No default target is looked up here: the saved target is simply cleared. Setting a target
    // takes another road, through the actor's own SetTarget.
    OvActorAIManager::SetNode(pActor->m_AIManager.SaveTargetNode, nullptr);
}
void ActorSetCallback(OvSgActorNode* pActor, OvSgLuaScriptNode* pScript, const char* pcFunction)
{
    pActor->SetCallback(pScript, pcFunction);
}
void ActorDisableSensors(OvSgActorNode* pActor)
{
    // Only the switch changes; the target, aim and focus already set are not touched by this call.
    pActor->m_AIManager.ActiveSensors = 0;
}
void ActorEnableSensors(OvSgActorNode* pActor)
{
    pActor->m_AIManager.ActiveSensors = 1;
}

// --- Animation ------------------------------------------------------------------------------

void ActorPlayAnim(lua_State*, OvSgActorNode* pActor, OvDefAnimStreamNode* pAnim, float fSpeed, float fBlendIn)
{
    // The short form has no blend-out argument and passes -1 in its place, as PlayAnimAndWait
    // does.
    pActor->PlayAnim(pAnim, fSpeed, fBlendIn, -1.0f);
}
void ActorPlayAnimBlendOut(lua_State*, OvSgActorNode* pActor, OvDefAnimStreamNode* pAnim, float fSpeed,
                           float fBlendIn, float fBlendOut)
{
    pActor->PlayAnim(pAnim, fSpeed, fBlendIn, fBlendOut);
}
// Plays once, then (called again on every resume) waits until the actor holds
// no stream: a refused play ends the wait at the first resume without one.
void WaitForStream(lua_State* pState, OvSgActorNode* pActor, OvDefAnimStreamNode* pAnim, float fSpeed,
                   float fBlendIn, float fBlendOut)
{
    if (lua_isfirstcall(pState))
    {
        pActor->PlayAnim(pAnim, fSpeed, fBlendIn, fBlendOut);
        // The yield follows whether or not the play was accepted, so the script always gives up
        // control at least once. The outcome is first looked at on the next resume.
        lua_yield2(pState);
        return;
    }
    // The test does not name the animation: if another stream has replaced this one by the time of
    // the resume, the script goes on waiting for that one too. No stack value is needed between
    // calls.
    if (pActor->IsPlayingAnimStream())
        lua_yield2(pState);
}
void ActorPlayAnimAndWait(lua_State* pState, OvSgActorNode* pActor, OvDefAnimStreamNode* pAnim, float fSpeed,
                          float fBlendIn)
{
    WaitForStream(pState, pActor, pAnim, fSpeed, fBlendIn, -1.0f);
}
void ActorPlayAnimAndWaitBlendOut(lua_State* pState, OvSgActorNode* pActor, OvDefAnimStreamNode* pAnim,
                                  float fSpeed, float fBlendIn, float fBlendOut)
{
    WaitForStream(pState, pActor, pAnim, fSpeed, fBlendIn, fBlendOut);
}
void ActorPlayAnimFacial(OvSgActorNode* pActor, OvDefAnimStreamNode* pAnim, float fSpeed, float fBlendIn,
                         float fBlendOut)
{
    pActor->PlayAnimFacial(pAnim, fSpeed, fBlendIn, fBlendOut);
}
void ActorPlayAnimBase(OvSgActorNode* pActor, OvDefAnimStreamNode* pAnim, float fSpeed, float fBlendIn,
                       float fBlendOut)
{
    pActor->PlayAnimBase(pAnim, fSpeed, fBlendIn, fBlendOut);
}

// --- Facing and teleports -------------------------------------------------------------------

void ActorFace(OvSgActorNode* pActor, float fValue, const char*)
{
    // The string argument is ignored but stays in the signature, since the script wrappers check
    // the argument count and existing calls would otherwise be rejected.
    pActor->Face(fValue);
}
void ActorTeleport(OvSgActorNode* pActor, OvSgTransformNode* pNode)
{
    pActor->Teleport(pNode);
}

// --- Physics and movement switches ----------------------------------------------------------

void SetCollision(OvSgActorNode* pActor, uint32_t uiMode)
{
    pActor->m_Physics.SetPhysicsCollision(uiMode);
}
void ActorDisablePhysics(OvSgActorNode* pActor)
{
    SetCollision(pActor, 0);
    pActor->Gravity = 0;
    pActor->StickToFloor = 0;
}
void ActorEnablePhysics(OvSgActorNode* pActor)
{
    // All three switches are forced on, not restored: a DisableGravity made earlier is lost after
    // a DisablePhysics and EnablePhysics pair.
    SetCollision(pActor, 1);
    pActor->Gravity = 1;
    pActor->StickToFloor = 1;
}
void ActorDisableWalls(OvSgActorNode* pActor)
{
    SetCollision(pActor, 0);
}
void ActorEnableWalls(OvSgActorNode* pActor)
{
    SetCollision(pActor, 1);
}
// The stick-to-floor pair writes Gravity too: scripts written against it rely on
// that.
void ActorDisableGravity(OvSgActorNode* pActor)
{
    pActor->Gravity = 0;
}
void ActorEnableGravity(OvSgActorNode* pActor)
{
    pActor->Gravity = 1;
}
void ActorDisableReceiveCollisions(OvSgActorNode* pActor)
{
    // This flag is separate from the collision mode; neither the physics pair nor the walls pair
    // changes it.
    pActor->m_Physics.RecieveActorCollision = 0;
}
void ActorEnableReceiveCollisions(OvSgActorNode* pActor)
{
    pActor->m_Physics.RecieveActorCollision = 1;
}
void ActorDisableTeeter(OvSgActorNode* pActor)
{
    pActor->m_bTeeterEnabled = 0;
}
void ActorEnableTeeter(OvSgActorNode* pActor)
{
    pActor->m_bTeeterEnabled = 1;
}

// --- Stealth, splines, weapon ---------------------------------------------------------------

bool ActorIsStealth(lua_State*, OvSgActorNode* pActor)
{
    // Only the exact value 1 counts as stealth; any other value, non-zero ones included, answers
    // false.
    return pActor->m_AIManager.StealthArea == 1;
}
void ActorSetSpline(OvSgActorNode* pActor, Spline spline)
{
    OvActorAIManager::SetNode(pActor->m_AIManager.CurrentSpline, spline.m_pNode);
}
void ActorSetSplineToDefault(OvSgActorNode* pActor)
{
    // As with the target, going back to the default means holding no spline of its own: the field
    // is set to null.
    OvActorAIManager::SetNode(pActor->m_AIManager.CurrentSpline, nullptr);
}
void ActorFire(OvSgActorNode* pActor)
{
    pActor->Fire();
}

// --- Turning, traversal, idle ---------------------------------------------------------------

void ActorEnableTurnAnims(OvSgActorNode* pActor)
{
    pActor->m_bTurnOnSpotAllowed = 1;
}
void ActorDisableTurnAnims(OvSgActorNode* pActor)
{
    pActor->m_bTurnOnSpotAllowed = 0;
}
void ActorDisableAutoTraverse(OvSgActorNode* pActor)
{
    pActor->AutoTraverseActionsEnabled = 0;
}
void ActorEnableAutoTraverse(OvSgActorNode* pActor)
{
    pActor->AutoTraverseActionsEnabled = 1;
}
bool ActorIsStandingIdle(lua_State*, OvSgActorNode* pActor)
{
    return pActor->m_AIManager.IsInMoveAnimState();
}

// Constructing this object is what makes the table known before main. Nothing refers to it by
// name, so deleting it as unused would take the actor methods away from scripts.
const OvLuaClassMethods g_ActorMethods(kActorClass, &RegisterActorMethods);
}  // namespace

// Works on its own copy and leaves the caller's text unchanged; null gives an empty string. For
// "SID_0001 Hello" the marker is found at 0, nine characters go and "Hello" remains.
std::string ActorSpeechWorkingCopy(const char* pcText)
{
    std::string copy = pcText ? pcText : "";
    bool bHit = false;
    // Adding 4 to the index, instead of subtracting it from the unsigned size, keeps texts shorter
    // than four characters from wrapping around; they skip the loop.
    for (size_t i = 0; i + 4 <= copy.size(); ++i)
    {
        if (strncasecmp(copy.c_str() + i, "SID_", 4) == 0)
        {
            bHit = true;
            break;
        }
    }
    // Text without the marker comes back as it was, leading blanks included, so those blanks still
    // count towards the duration.
    if (!bHit)
        return copy;
    // The cut is always the first nine characters, wherever the marker was found: "Go SID_0001
    // now" becomes "01 now". A text of eight or fewer, such as "SID_12", keeps its marker, and one
    // of exactly nine becomes empty.
    if (copy.size() > 8)
        copy.erase(0, 9);
    size_t uiBlank = 0;
    // The signed cast makes bytes from 0x80 up negative on every platform, so they are skipped
    // along with blanks and control characters. A line whose first letter after the id is a
    // multi-byte UTF-8 character is therefore measured without that letter.
    while (uiBlank < copy.size() && static_cast<signed char>(copy[uiBlank]) <= 32)
        ++uiBlank;
    copy.erase(0, uiBlank);
    return copy;
}

// Three kinds of registration are mixed here. Functions given to OvLuaRegisterFunction take the
// Lua state first, which the waiting ones need in order to yield; member forms take the actor
// first; OvLuaRegisterMethod binds a member function of the actor directly. A new function's
// signature must fit the call that registers it.
void RegisterActorMethods(lua_State* pState)
{
    OvLuaRegisterFunction(pState, "say", &ActorSay);
    OvLuaRegisterMemberForm<kActorClass>(pState, "AddInventoryItem", &ActorAddInventoryItem);
    OvLuaRegisterMemberForm<kActorClass>(pState, "RemoveInventoryItem", &ActorRemoveInventoryItem);
    OvLuaRegisterMemberForm<kActorClass>(pState, "IsInventoryItem", &ActorIsInventoryItem);
    OvLuaRegisterMemberForm<kActorClass>(pState, "IsUsingInventoryItem", &ActorIsUsingInventoryItem);
    OvLuaRegisterMemberForm<kActorClass>(pState, "GetTransform", &ActorGetTransform);
    OvLuaRegisterMethod(pState, "SetMoveTime", &OvSgActorNode::SetMoveTime);
    OvLuaRegisterMemberForm<kActorClass>(pState, "SetMoveNearbyDistance", &ActorSetMoveNearbyDistance);
    OvLuaRegisterMemberForm<kActorClass>(pState, "EnableMoveWalls", &ActorEnableMoveWalls);
    OvLuaRegisterMemberForm<kActorClass>(pState, "SetMaxSpeed", &ActorSetMaxSpeed);
    OvLuaRegisterMemberForm<kActorClass>(pState, "SetMinSpeed", &ActorSetMinSpeed);
    OvLuaRegisterMemberForm<kActorClass>(pState, "SetFollowDistance", &ActorSetFollowDistance);
    OvLuaRegisterMemberForm<kActorClass>(pState, "SetAim", &ActorSetAim);
    OvLuaRegisterMemberForm<kActorClass>(pState, "SetFocus", &ActorSetFocus);
    OvLuaRegisterMemberForm<kActorClass>(pState, "ClearFocus", &ActorClearFocus);
    OvLuaRegisterMemberForm<kActorClass>(pState, "SetTarget", &ActorSetTarget);
    OvLuaRegisterMemberForm<kActorClass>(pState, "SetTargetToDefault", &ActorSetTargetToDefault);
    OvLuaRegisterMemberForm<kActorClass>(pState, "SetCallback", &ActorSetCallback);
    OvLuaRegisterMethod(pState, "SetBehaviour", &OvSgActorNode::SetBehaviour);
    // Scripts receive the behaviour's name here, not a number or an object.
    OvLuaRegisterMethod(pState, "GetBehaviour", &OvSgActorNode::GetBehaviourName);
    OvLuaRegisterMemberForm<kActorClass>(pState, "DisableSensors", &ActorDisableSensors);
    OvLuaRegisterMemberForm<kActorClass>(pState, "EnableSensors", &ActorEnableSensors);
    OvLuaRegisterFunction(pState, "PlayAnim", &ActorPlayAnim);
    OvLuaRegisterFunction(pState, "PlayAnimBlendOut", &ActorPlayAnimBlendOut);
    OvLuaRegisterFunction(pState, "PlayAnimAndWait", &ActorPlayAnimAndWait);
    OvLuaRegisterFunction(pState, "PlayAnimAndWaitBlendOut", &ActorPlayAnimAndWaitBlendOut);
    OvLuaRegisterMemberForm<kActorClass>(pState, "PlayAnimFacial", &ActorPlayAnimFacial);
    OvLuaRegisterMemberForm<kActorClass>(pState, "PlayAnimBase", &ActorPlayAnimBase);
    OvLuaRegisterMethod(pState, "DisableAnimLoop", &OvSgActorNode::DisableAnimLoop);
    OvLuaRegisterMethod(pState, "StopAnim", &OvSgActorNode::StopAnim);
    OvLuaRegisterMethod(pState, "StopAnimFacial", &OvSgActorNode::StopAnimFacial);
    OvLuaRegisterMethod(pState, "StopAnimBase", &OvSgActorNode::StopAnimBase);
    OvLuaRegisterMemberForm<kActorClass>(pState, "Face", &ActorFace);
    OvLuaRegisterMemberForm<kActorClass>(pState, "Teleport", &ActorTeleport);
    OvLuaRegisterMethod(pState, "TeleportToOrigin", &OvSgActorNode::TeleportToOrigin);
    OvLuaRegisterMemberForm<kActorClass>(pState, "DisablePhysics", &ActorDisablePhysics);
    OvLuaRegisterMemberForm<kActorClass>(pState, "EnablePhysics", &ActorEnablePhysics);
    OvLuaRegisterMemberForm<kActorClass>(pState, "DisableWalls", &ActorDisableWalls);
    OvLuaRegisterMemberForm<kActorClass>(pState, "EnableWalls", &ActorEnableWalls);
    OvLuaRegisterMemberForm<kActorClass>(pState, "DisableGravity", &ActorDisableGravity);
    OvLuaRegisterMemberForm<kActorClass>(pState, "EnableGravity", &ActorEnableGravity);
    OvLuaRegisterMemberForm<kActorClass>(pState, "DisableReceiveCollisions", &ActorDisableReceiveCollisions);
    OvLuaRegisterMemberForm<kActorClass>(pState, "EnableReceiveCollisions", &ActorEnableReceiveCollisions);
    OvLuaRegisterMemberForm<kActorClass>(pState, "DisableTeeter", &ActorDisableTeeter);
    OvLuaRegisterMemberForm<kActorClass>(pState, "EnableTeeter", &ActorEnableTeeter);
    // These two names share the gravity functions, so they write Gravity and leave the
    // StickToFloor field alone. Among these methods only the physics pair writes that field.
    OvLuaRegisterMemberForm<kActorClass>(pState, "DisableStickToFloor", &ActorDisableGravity);
    OvLuaRegisterMemberForm<kActorClass>(pState, "EnableStickToFloor", &ActorEnableGravity);
    OvLuaRegisterMethod(pState, "DisableStealth", &OvSgActorNode::DisableStealth);
    OvLuaRegisterMethod(pState, "EnableStealth", &OvSgActorNode::EnableStealth);
    OvLuaRegisterMethod(pState, "DisableStealthMusic", &OvSgActorNode::DisableStealthMusic);
    OvLuaRegisterFunction(pState, "IsStealth", &ActorIsStealth);
    OvLuaRegisterMethod(pState, "IsDetected", &OvSgActorNode::IsDetected);
    OvLuaRegisterMemberForm<kActorClass>(pState, "SetSpline", &ActorSetSpline);
    OvLuaRegisterMemberForm<kActorClass>(pState, "SetSplineToDefault", &ActorSetSplineToDefault);
    OvLuaRegisterMemberForm<kActorClass>(pState, "Fire", &ActorFire);
    // The script name differs from the member it runs: Die calls Kill.
    OvLuaRegisterMethod(pState, "Die", &OvSgActorNode::Kill);
    OvLuaRegisterMethod(pState, "StartInvisibilityFading", &OvSgActorNode::StartInvisibilityFading);
    OvLuaRegisterMethod(pState, "StopInvisibilityFading", &OvSgActorNode::StopInvisibilityFading);
    OvLuaRegisterMethod(pState, "SetGlowColour", &OvSgActorNode::SetGlowColour);
    OvLuaRegisterMethod(pState, "FadeGlowUp", &OvSgActorNode::FadeGlowUp);
    OvLuaRegisterMethod(pState, "FadeGlowDown", &OvSgActorNode::FadeGlowDown);
    OvLuaRegisterMemberForm<kActorClass>(pState, "EnableTurnAnims", &ActorEnableTurnAnims);
    OvLuaRegisterMemberForm<kActorClass>(pState, "DisableTurnAnims", &ActorDisableTurnAnims);
    OvLuaRegisterMethod(pState, "SetPatrolPauseTime", &OvSgActorNode::SetPatrolPauseTime);
    OvLuaRegisterMemberForm<kActorClass>(pState, "DisableAutoTraverse", &ActorDisableAutoTraverse);
    OvLuaRegisterMemberForm<kActorClass>(pState, "EnableAutoTraverse", &ActorEnableAutoTraverse);
    OvLuaRegisterFunction(pState, "IsStandingIdle", &ActorIsStandingIdle);
}
