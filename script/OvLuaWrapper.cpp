/*
 * Formats the script-call errors and signature codes for the wrapper templates, and forwards the
 * yield test and vector conversions, so the header needs neither the Lua state's layout nor the
 * vector code.
 */
#include "script/OvLuaWrapper.h"

#include <cstdio>

#include "script/OvLuaScriptManager.h"
#include "script/OvLuaVector.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lstate.h"

void OvLuaSignatureCode(char* pcOut, size_t uiSize, bool bMember, bool bConst, bool bVoid, int iParams, bool bState)
{
    // A const member with two parameters, a result and no state gives "thkttf2f"; the longest code
    // is 18 characters, so the caller's 32 bytes suffice.
    std::snprintf(pcOut, uiSize, "thk%c%c%c%d%c", bMember ? 't' : 'f', bConst ? 't' : 'f', bVoid ? 't' : 'f',
                  iParams, bState ? 't' : 'f');
}

void OvLuaRaiseArgCount(lua_State* pState, int iExpected, bool bMember, bool bConst, bool bVoid, int iParams,
                        bool bState)
{
    char acCode[32];
    OvLuaSignatureCode(acCode, sizeof(acCode), bMember, bConst, bVoid, iParams, bState);
    luaL_error(pState, "wrong number of args for function -- expecting %d ([%s]", iExpected, acCode);
    // luaL_error leaves by a non-local jump, so control never gets here, as [[noreturn]] promises.
    __builtin_unreachable();
}

void OvLuaRaiseNotA(lua_State* pState, int iArg, const char* pcClass, const char* pcSuffix)
{
    luaL_error(pState, "arg %d is not a %s%s", iArg, pcClass, pcSuffix);
    __builtin_unreachable();
}

bool OvLuaYieldRequested(lua_State* pState)
{
    return pState->yieldrequest != 0;
}

// The vector rules live with the vector metatable; wrappers use the same ones.
void OvLuaPushVector(lua_State* pState, const OvVector3& v)
{
    LuaPushVector(pState, v);
}

OvVector3 OvLuaReadVector(lua_State* pState, int iIndex)
{
    return LuaToVector(pState, iIndex);
}
