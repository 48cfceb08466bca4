#pragma once
// LuaBoundObject: the full userdata through which scripts hold an engine object
// (an engine node or a mini-game object), and the operations that push and
// recognise such values.
//
// A value's environment table is the identity table of its binding class
// (OvLuaBindingClass); only that decides what the value is. A node value's
// metatable is chosen by the node's engine class (the script manager's
// per-class push functions and method tables); a mini-game value's is its
// binding class's method table.
//
// Ownership: a node value of any class other than OvSgLuaScriptNode ('OSLS')
// owns one node reference, taken by LuaPushNode and given back by
// LuaReleaseBoundNode (the node methods' "__gc"). Values of script instance
// nodes and of mini-game objects own nothing; a script instance node clears the
// object pointer of every value pushed for it when it is destroyed, so such a
// value then reads as no node.
// Thread: main thread, inside the script state.
// Errors: the tests answer false and leave reporting to the caller;
// LuaRaiseBindingTypeError raises a script error and never returns.
#include <cstdint>

struct lua_State;
class OV_RTTI;
class OvLuaBindingClass;
class OvNodeBase;

struct LuaBoundObject
{
    int32_t m_iClassIndex;   // index of the binding class; not used by any check
    void* m_pObject;         // the engine node or mini-game object; null once the node died
};
static_assert(sizeof(LuaBoundObject) == 16);

// Results of the binding-class test of a mini-game value.
enum OvLuaBindingTest : int32_t
{
    OvLuaBinding_Ok = 0,
    OvLuaBinding_NotUserdata,   // "[not userdata]"
    OvLuaBinding_WrongEnv,      // "[wrong env]"
};

// Pushes the node as a LuaBoundObject of "Orvane object", or nil for null.
// Always exactly one value. Takes one node reference unless the class id is 'OSLS'.
void LuaPushNode(lua_State* pState, OvNodeBase* pNode);
// True and the node when the value at the index is a live node value.
bool LuaGetBoundNode(lua_State* pState, int iIndex, OvNodeBase** ppNode);
// LuaGetBoundNode, and the node's class is a kind of pRecord.
bool LuaCheckBoundNode(lua_State* pState, int iIndex, const OV_RTTI* pRecord, OvNodeBase** ppNode);
// Gives back the reference a node value owns (nothing for 'OSLS' nodes and for
// values that are no longer a node) and clears its object pointer, so that a
// second call does nothing. For the node methods' "__gc".
void LuaReleaseBoundNode(lua_State* pState, int iIndex);

// Pushes a mini-game object as a value of the binding class (nil for null):
// metatable the class's method table, environment its identity table.
void LuaPushBoundObject(lua_State* pState, OvLuaBindingClass* pClass, void* pObject);
// The binding-class test: the value is a userdata whose environment is the
// class's identity table or holds it as a key. The object pointer is stored on
// success.
OvLuaBindingTest LuaTestBoundObject(lua_State* pState, int iIndex, const OvLuaBindingClass* pClass,
                                    void** ppObject);

// Raises "arg %d is %s but it should be %s" (the object, -1: "`this' pointer is
// %s but it should be %s"; a result, -2: "result is %s but it should be %s")
// with the type name of the value at the index, prefixed with the calling
// script position.
[[noreturn]] void LuaRaiseBindingTypeError(lua_State* pState, int iIndex, int iArg, const char* pcExpected);

// Pushes a new method table t with t.__index = t and no "__newindex".
void NewClassMethodTable(lua_State* pState);
