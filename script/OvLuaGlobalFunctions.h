#pragma once
// OvLuaGlobalFunctions: the global functions of the script state through which
// episode scripts find nodes and managers, drive speech set-up, objectives, the
// act flow, waiting, the letterbox and fades, cut-scene mode, the follow
// camera's point-of-interest shots, music, transforms and the interaction modes.
//
// Each global is a native closure over one full userdata that holds the address
// of its target routine; the closure's function is the binding wrapper of the
// target's signature (OvLuaWrapper.h), which checks the argument count and
// kinds before the target runs. "FreeActorCamera" and "StopPOIWait" share one
// target. The vector globals are OvLuaVector's.
//
// Game systems above this folder are reached through OvScriptGameServices; a
// missing system makes its functions do nothing (GetActor raises its error).
//
// Ownership: the globals belong to the script state; nothing here holds node
// references beyond a call (pushed nodes carry their own, LuaPushNode).
// Thread: main thread, inside a script coroutine's resume.
// Errors: the wrappers raise the argument errors; the find functions print
// "... error: unable to find - %s" on the script manager's message lines and
// answer nil; GetActor raises "actor \"%s\" not found." as a script error.
#include <cstdint>

struct lua_State;
class OvSgTransformNode;

// Stores the 69 globals, in their fixed order, in the state's globals table.
// The script manager's opening runs it (through a binding registrar) before any
// script compiles, so strict names accept every one of them.
void RegisterGlobalFunctions(lua_State* pState);

// The speech asynchronous flag of the script state: set by "SayPrep" from its
// second argument ("async", any case), read by the say method; nothing else
// changes it.
int32_t LuaGetSayAsyncFlag();
void LuaSetSayAsyncFlag(int32_t bAsync);

// Cut-scene mode on the adventure-game manager: entering sets its cut-scene
// flag and starts cut-scene mode on every actor of its instance list; leaving
// clears it and ends it on every actor. Either does nothing when the flag
// already has that state or the manager does not exist.
void LuaEnterCutSceneMode();
void LuaLeaveCutSceneMode();

// The engine side of "GetDistanceBetweenTransforms": the distance between the
// translation rows of the two world matrices of the current frame buffer, or
// -1.0 when either node is missing.
float LuaGetDistanceBetweenTransforms(OvSgTransformNode* pA, OvSgTransformNode* pB);
