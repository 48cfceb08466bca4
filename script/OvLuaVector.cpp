/*
 * Converts between script tables and OvVector3, and supplies the arithmetic that scripts run on
 * vectors. LuaCheckVector takes values in by testing the table's shape before LuaToVector reads
 * it, and LuaPushVector hands results out as new tables, so operands are left unchanged. The
 * operators depend on LuaCreateVectorMetatable having run first, because LuaPushVector finds the
 * metatable through the reference stored there.
 */
#include "script/OvLuaVector.h"

#include <cmath>

#include "script/LuaBoundObject.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvLuaWrapper.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"

namespace
{
// Lengths at or below this normalise to the zero vector (2^-23).
constexpr float kNormalizeEpsilon = 1.1920929e-7f;
}  // namespace

bool LuaIsVector(lua_State* pState, int iIndex)
{
    // The type test is needed because lua_objlen also measures strings, so "abc" would otherwise
    // pass with length 3.
    return lua_type(pState, iIndex) == LUA_TTABLE && lua_objlen(pState, iIndex) == 3;
}

OvVector3 LuaToVector(lua_State* pState, int iIndex)
{
    // A relative index must be fixed before the loop: once lua_rawgeti pushes a component, -1
    // would name that component instead of the table.
    iIndex = lua_absindex(pState, iIndex);
    float af[3];
    for (int i = 0; i < 3; ++i)
    {
        // Raw reads: a vector argument never runs its table's metamethods.
        lua_rawgeti(pState, iIndex, i + 1);
        // lua_tonumber also converts numeric strings, so an entry "2.5" reads as 2.5.
        af[i] = float(lua_tonumber(pState, -1));
        lua_pop(pState, 1);
    }
    return OvVector3(af[0], af[1], af[2]);
}

OvVector3 LuaCheckVector(lua_State* pState, int iIndex, int iArg)
{
    if (!LuaIsVector(pState, iIndex))
        LuaRaiseBindingTypeError(pState, iIndex, iArg, "table of length 3");
    return LuaToVector(pState, iIndex);
}

void LuaPushVector(lua_State* pState, const OvVector3& v, int iMetatableRef)
{
    lua_createtable(pState, 3, 0);
    lua_pushnumber(pState, v.x);
    lua_rawseti(pState, -2, 1);
    lua_pushnumber(pState, v.y);
    lua_rawseti(pState, -2, 2);
    lua_pushnumber(pState, v.z);
    lua_rawseti(pState, -2, 3);
    if (iMetatableRef == OV_SCRIPT_NO_REF)
        return;
    // The vector now sits at -2. Either branch removes the fetched value, leaving just the vector
    // on top.
    lua_rawgeti(pState, LUA_REGISTRYINDEX, iMetatableRef);
    if (lua_type(pState, -1) == LUA_TTABLE)
        lua_setmetatable(pState, -2);
    else
        lua_pop(pState, 1);
}

void LuaPushVector(lua_State* pState, const OvVector3& v)
{
    OvLuaScriptManager* pManager = OvLuaScriptManager::Get();
    LuaPushVector(pState, v, pManager ? *pManager->GetVectorMetatableRefSlot() : OV_SCRIPT_NO_REF);
}

void LuaCreateVectorMetatable(lua_State* pState, int* piRef)
{
    lua_createtable(pState, 0, 5);
    OvLuaRegisterFunction(pState, "__add", &LuaVectorAdd);
    OvLuaRegisterFunction(pState, "__sub", &LuaVectorSub);
    OvLuaRegisterFunction(pState, "__div", &LuaVectorDiv);
    OvLuaRegisterFunction(pState, "__mul", &LuaVectorMul);
    OvLuaRegisterFunction(pState, "__unm", &LuaVectorUnm);
    // The new reference is taken while the old one is still held, so the two differ and the slot
    // never names a released entry.
    const int iOld = *piRef;
    *piRef = luaL_ref(pState, LUA_REGISTRYINDEX);
    if (iOld != OV_SCRIPT_NO_REF)
        luaL_unref(pState, LUA_REGISTRYINDEX, iOld);
}

OvVector3 LuaVectorMake(float fX, float fY, float fZ)
{
    return OvVector3(fX, fY, fZ);
}

OvVector3 LuaVectorNormalize(const OvVector3& v)
{
    const float fLength = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Written as a negated test so that a NaN length also gives the zero vector.
    if (!(fLength > kNormalizeEpsilon))
        return OvVector3(0.0f, 0.0f, 0.0f);
    const float fInv = 1.0f / fLength;
    return OvVector3(v.x * fInv, v.y * fInv, v.z * fInv);
}

float LuaVectorDot(const OvVector3& a, const OvVector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

OvVector3 LuaVectorCross(const OvVector3& a, const OvVector3& b)
{
    // Order matters: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapping them gives (0, 0, -1).
    return OvVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

OvVector3 LuaVectorLerp(const OvVector3& a, const OvVector3& b, float fT)
{
    // With a.x = 1, b.x = 3 and fT = 2, x becomes 1 + 2 * 2 = 5, beyond b.
    return OvVector3(a.x + fT * (b.x - a.x), a.y + fT * (b.y - a.y), a.z + fT * (b.z - a.z));
}

void RegisterVectorFunctions(lua_State* pState)
{
    OvLuaRegisterFunction(pState, "Normalize", &LuaVectorNormalize);
    OvLuaRegisterFunction(pState, "Dot", &LuaVectorDot);
    OvLuaRegisterFunction(pState, "Cross", &LuaVectorCross);
    OvLuaRegisterFunction(pState, "Lerp", &LuaVectorLerp);
    OvLuaRegisterFunction(pState, "vector", &LuaVectorMake);
}

OvVector3 LuaVectorAdd(const OvVector3& a, const OvVector3& b)
{
    return OvVector3(a.x + b.x, a.y + b.y, a.z + b.z);
}

OvVector3 LuaVectorSub(const OvVector3& a, const OvVector3& b)
{
    return OvVector3(a.x - b.x, a.y - b.y, a.z - b.z);
}

OvVector3 LuaVectorMul(lua_State* pState, OvLuaStackIndex a, OvLuaStackIndex b)
{
    // Argument numbers count the state first, as the wrapper's messages do.
    OvVector3 v;
    float f;
    // In 2 * v the number is operand a, so the vector is checked as argument 3; in v * 2 it is
    // argument 2.
    if (lua_isnumber(pState, a.m_iIndex))
    {
        v = LuaCheckVector(pState, b.m_iIndex, 3);
        f = float(lua_tonumber(pState, a.m_iIndex));
    }
    else
    {
        // Reached when a is not a number, so two vectors end here with the error.
        if (!lua_isnumber(pState, b.m_iIndex))
            luaL_error(pState, "can only multiply a vector by a number");
        v = LuaCheckVector(pState, a.m_iIndex, 2);
        f = float(lua_tonumber(pState, b.m_iIndex));
    }
    return OvVector3(v.x * f, v.y * f, v.z * f);
}

OvVector3 LuaVectorDiv(lua_State* pState, const OvVector3& a, float fB)
{
    // Checked after narrowing: a divisor too small for a float is zero here.
    if (fB == 0.0f || std::isnan(fB))
        luaL_error(pState, "cannot divide by zero");
    // One division serves three components: (2, 4, 6) / 4 becomes a product with 0.25, giving
    // (0.5, 1, 1.5). Other divisors may round slightly differently from direct division.
    const float fInv = 1.0f / fB;
    return OvVector3(a.x * fInv, a.y * fInv, a.z * fInv);
}

OvVector3 LuaVectorUnm(const OvVector3& a, const OvVector3&)
{
    return OvVector3(-a.x, -a.y, -a.z);
}
