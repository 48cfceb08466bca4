#pragma once
// OvLuaVector: vectors as scripts see them. A script vector is a table whose
// array part holds x, y and z at 1, 2 and 3. Any table of length 3 is accepted
// where a vector is expected (its metatable is not looked at; entries that are
// not numbers read as 0); every vector the engine hands back is a new
// three-slot table carrying the vector metatable, which gives it "+", "-", "*",
// "/" and unary minus. Arithmetic runs in single precision on the converted
// components.
//
// The vector metatable is made once per script state by
// LuaCreateVectorMetatable; the script manager keeps its registry reference
// (OvLuaScriptManager::GetVectorMetatableRefSlot) and results fetch it from
// there.
//
// The Lua... targets below are the engine routines behind the global functions
// "vector", "Normalize", "Dot", "Cross" and "Lerp" and behind the metamethods;
// they are registered through the binding wrappers (OvLuaWrapper.h), which do
// the argument checks.
//
// Ownership: nothing here owns engine objects; tables belong to the state.
// Thread: main thread, inside the script state.
// Errors: a value that is not a table of length 3 where a vector is required
// raises "arg %d is %s but it should be table of length 3"; the metamethods
// raise "can only multiply a vector by a number" and "cannot divide by zero".
// All are script errors raised with luaL_error (they never return).
#include "core/OvVector3.h"

struct lua_State;
struct OvLuaStackIndex;

// --- Reading a vector argument ---------------------------------------------------
// True when the value at the index is a table whose length is 3.
bool LuaIsVector(lua_State* pState, int iIndex);
// x, y, z read raw from 1, 2, 3 and narrowed to single precision; entries that
// are not numbers read as 0; w is 0. The value must be a table.
OvVector3 LuaToVector(lua_State* pState, int iIndex);
// LuaIsVector, else the binding type error naming argument iArg and "table of
// length 3"; then LuaToVector.
OvVector3 LuaCheckVector(lua_State* pState, int iIndex, int iArg);

// --- Producing a vector result ----------------------------------------------------
// Pushes a new table {x, y, z} (three array slots, no hash part) with the vector
// metatable the script manager keeps; without one the table has no metatable.
void LuaPushVector(lua_State* pState, const OvVector3& v);
// The same with the metatable taken from the given registry reference (-2: none).
void LuaPushVector(lua_State* pState, const OvVector3& v, int iMetatableRef);

// --- The vector metatable -----------------------------------------------------------
// Makes the metatable (exactly "__add", "__sub", "__div", "__mul", "__unm", each a
// wrapper closure over its target) and stores a new registry reference to it
// through piRef, giving back the reference held there before.
void LuaCreateVectorMetatable(lua_State* pState, int* piRef);

// --- Targets of the global functions --------------------------------------------------
// "vector" (x, y, z).
OvVector3 LuaVectorMake(float fX, float fY, float fZ);
// "Normalize": v / |v|, or (0, 0, 0) when |v| is not above 2^-23.
OvVector3 LuaVectorNormalize(const OvVector3& v);
// "Dot".
float LuaVectorDot(const OvVector3& a, const OvVector3& b);
// "Cross".
OvVector3 LuaVectorCross(const OvVector3& a, const OvVector3& b);
// "Lerp": a + t (b - a); t is not clamped.
OvVector3 LuaVectorLerp(const OvVector3& a, const OvVector3& b, float fT);

// Stores "Normalize", "Dot", "Cross", "Lerp" and "vector" (in that order) into the
// table at the top of the stack (the globals table), each a wrapper closure.
void RegisterVectorFunctions(lua_State* pState);

// --- Targets of the metamethods (operands in script order) ---------------------------
OvVector3 LuaVectorAdd(const OvVector3& a, const OvVector3& b);
OvVector3 LuaVectorSub(const OvVector3& a, const OvVector3& b);
// A number and a vector in either order; reads both operands itself.
OvVector3 LuaVectorMul(lua_State* pState, OvLuaStackIndex a, OvLuaStackIndex b);
// The vector times the single-precision reciprocal of the number.
OvVector3 LuaVectorDiv(lua_State* pState, const OvVector3& a, float fB);
// Flips each component's sign bit. The runtime passes the operand twice; the
// second is ignored.
OvVector3 LuaVectorUnm(const OvVector3& a, const OvVector3& aAgain);
