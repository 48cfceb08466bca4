#include "script/OvLuaWrapper.h"

#include <cstdio>

#include "script/OvLuaScriptManager.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lstate.h"

void OvLuaSignatureCode(char* pcOut, size_t uiSize, bool bMember, bool bConst, bool bVoid, int iParams, bool bState)
{
    std::snprintf(pcOut, uiSize, "thk%c%c%c%d%c", bMember ? 't' : 'f', bConst ? 't' : 'f', bVoid ? 't' : 'f',
                  iParams, bState ? 't' : 'f');
}

void OvLuaRaiseArgCount(lua_State* pState, int iExpected, bool bMember, bool bConst, bool bVoid, int iParams,
                        bool bState)
{
    char acCode[32];
    OvLuaSignatureCode(acCode, sizeof(acCode), bMember, bConst, bVoid, iParams, bState);
    luaL_error(pState, "wrong number of args for function -- expecting %d ([%s]", iExpected, acCode);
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

void OvLuaPushVector(lua_State* pState, const OvVector3& v)
{
    lua_createtable(pState, 3, 0);
    lua_pushnumber(pState, v.x);
    lua_rawseti(pState, -2, 1);
    lua_pushnumber(pState, v.y);
    lua_rawseti(pState, -2, 2);
    lua_pushnumber(pState, v.z);
    lua_rawseti(pState, -2, 3);
    OvLuaScriptManager* pManager = OvLuaScriptManager::Get();
    const int iRef = pManager ? *pManager->GetVectorMetatableRefSlot() : OV_SCRIPT_NO_REF;
    if (iRef != OV_SCRIPT_NO_REF)
    {
        lua_rawgeti(pState, LUA_REGISTRYINDEX, iRef);
        if (lua_type(pState, -1) == LUA_TTABLE)
            lua_setmetatable(pState, -2);
        else
            lua_pop(pState, 1);
    }
}

OvVector3 OvLuaReadVector(lua_State* pState, int iIndex)
{
    iIndex = lua_absindex(pState, iIndex);
    float af[3];
    for (int i = 0; i < 3; ++i)
    {
        lua_rawgeti(pState, iIndex, i + 1);
        af[i] = float(lua_tonumber(pState, -1));
        lua_pop(pState, 1);
    }
    return OvVector3(af[0], af[1], af[2]);
}
