/*
 * Wraps engine nodes and mini-game objects in full userdata for scripts and recognises them again
 * by their environment table. Pushing allocates the block, fills it, then attaches a metatable and
 * the binding class's identity table; reading back compares the environment before the memory is
 * treated as a LuaBoundObject. An ordinary node is counted from push to release, while a script
 * instance node is only told about its value. Mini-game values pass through a parallel test that
 * returns a reason instead of a bool.
 */
#include "script/LuaBoundObject.h"

#include "core/OV_RTTI.h"
#include "core/OvClassId.h"
#include "core/OvNodeBase.h"
#include "script/OvLuaBindingClass.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvSgLuaScriptNode.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"

namespace
{
// Compares the exact class id, so a class derived from OvSgLuaScriptNode counts as an ordinary
// node. LuaPushNode and LuaReleaseBoundNode must both decide by this test, or references taken and
// given back would no longer balance.
bool IsScriptInstanceClass(const OvNodeBase* pNode)
{
    return pNode->GetClassRtti()->GetClassId() == OvSgLuaScriptNode::s_Rtti.GetClassId();
}

// The value's environment is the identity table of "Orvane object".
bool IsNodeValue(lua_State* pState, int iIndex)
{
    if (lua_type(pState, iIndex) != LUA_TUSERDATA)
        return false;
    // iIndex is used for the last time here, before anything is pushed, so a relative index such
    // as -1 still names the value. Both pushes are popped again, which lets callers reuse the same
    // index.
    lua_getfenv(pState, iIndex);
    g_OrvaneObjectBindingClass.PushIdentityTable(pState);
    const bool bSame = lua_type(pState, -1) == LUA_TTABLE && lua_rawequal(pState, -1, -2);
    lua_pop(pState, 2);
    return bSame;
}
}  // namespace

void LuaPushNode(lua_State* pState, OvNodeBase* pNode)
{
    if (!pNode)
    {
        lua_pushnil(pState);
        return;
    }
    // The value, its metatable or environment, and the remembered-values table
    // with its key and value are on the stack at once.
    lua_checkstack(pState, 5);
    LuaBoundObject* pObject = static_cast<LuaBoundObject*>(lua_newuserdata(pState, sizeof(LuaBoundObject)));
    pObject->m_iClassIndex = g_OrvaneObjectBindingClass.m_iIndex;
    pObject->m_pObject = pNode;
    if (OvLuaScriptManager* pManager = OvLuaScriptManager::Get())
        pManager->PushClassMetatable(pState, pNode);
    else
        lua_pushnil(pState);
    // Setting the metatable pops it, and the other branch pops whatever was pushed instead, so the
    // userdata is on top again either way.
    if (lua_type(pState, -1) == LUA_TTABLE)
        lua_setmetatable(pState, -2);
    else
        lua_pop(pState, 1);
    // A value left without the identity table would not be recognised by IsNodeValue, whatever its
    // metatable.
    g_OrvaneObjectBindingClass.PushIdentityTable(pState);
    if (lua_type(pState, -1) == LUA_TTABLE)
        lua_setfenv(pState, -2);
    else
        lua_pop(pState, 1);

    if (IsScriptInstanceClass(pNode))
    {
        // No reference (the environment holds the node's own value, and a counted
        // one would keep the node alive for ever); the node forgets the value
        // instead when it dies.
        if (OvSgLuaScriptNode* pInstance = dynamic_cast<OvSgLuaScriptNode*>(pNode))
            pInstance->RememberScriptValue(pState, -1);
        return;
    }
    pNode->AddRef();
}

bool LuaGetBoundNode(lua_State* pState, int iIndex, OvNodeBase** ppNode)
{
    if (!IsNodeValue(pState, iIndex))
        return false;
    const LuaBoundObject* pObject = static_cast<const LuaBoundObject*>(lua_touserdata(pState, iIndex));
    // A script instance node that died leaves values without an object.
    if (!pObject->m_pObject)
        return false;
    // Callers that only want the test may pass null; on failure their variable is left untouched.
    if (ppNode)
        *ppNode = static_cast<OvNodeBase*>(pObject->m_pObject);
    return true;
}

bool LuaCheckBoundNode(lua_State* pState, int iIndex, const OV_RTTI* pRecord, OvNodeBase** ppNode)
{
    OvNodeBase* pNode = nullptr;
    if (!LuaGetBoundNode(pState, iIndex, &pNode))
        return false;
    // The node's class comes first and the wanted base second, so nodes of derived classes pass
    // too.
    if (!OV_RTTI::IsKindOf(pNode->GetClassRtti(), pRecord))
        return false;
    if (ppNode)
        *ppNode = pNode;
    return true;
}

void LuaReleaseBoundNode(lua_State* pState, int iIndex)
{
    OvNodeBase* pNode = nullptr;
    if (!LuaGetBoundNode(pState, iIndex, &pNode))
        return;
    LuaBoundObject* pObject = static_cast<LuaBoundObject*>(lua_touserdata(pState, iIndex));
    // The pointer is cleared before the reference is dropped, since the release may destroy the
    // node and this value must not lead to it by then.
    pObject->m_pObject = nullptr;
    if (!IsScriptInstanceClass(pNode))
        OvNodeBase::Release(pNode);
}

void LuaPushBoundObject(lua_State* pState, OvLuaBindingClass* pClass, void* pObject)
{
    if (!pObject || !pClass)
    {
        lua_pushnil(pState);
        return;
    }
    LuaBoundObject* pValue = static_cast<LuaBoundObject*>(lua_newuserdata(pState, sizeof(LuaBoundObject)));
    pValue->m_iClassIndex = pClass->m_iIndex;
    pValue->m_pObject = pObject;
    pClass->PushMethodTable(pState);
    if (lua_type(pState, -1) == LUA_TTABLE)
        lua_setmetatable(pState, -2);
    else
        lua_pop(pState, 1);
    pClass->PushIdentityTable(pState);
    if (lua_type(pState, -1) == LUA_TTABLE)
        lua_setfenv(pState, -2);
    else
        lua_pop(pState, 1);
}

OvLuaBindingTest LuaTestBoundObject(lua_State* pState, int iIndex, const OvLuaBindingClass* pClass,
                                    void** ppObject)
{
    if (!lua_isuserdata(pState, iIndex))
        return OvLuaBinding_NotUserdata;
    // The pushes below would shift a relative index: -1 would become -3. The absolute form still
    // finds the value when its object is read at the end.
    iIndex = lua_absindex(pState, iIndex);
    lua_getfenv(pState, iIndex);
    pClass->PushIdentityTable(pState);
    bool bPass = lua_type(pState, -1) == LUA_TTABLE && lua_rawequal(pState, -1, -2);
    if (!bPass && lua_type(pState, -2) == LUA_TTABLE && lua_type(pState, -1) == LUA_TTABLE)
    {
        // The identity table on top is the key and is replaced by what the environment holds under
        // it. The stack therefore stays two deep, and the pop below fits both paths.
        lua_rawget(pState, -2);
        bPass = !lua_isnil(pState, -1);
    }
    lua_pop(pState, 2);
    if (!bPass)
        return OvLuaBinding_WrongEnv;
    // A light userdata passes the type test but has no environment, so it never
    // reaches here.
    if (ppObject)
        *ppObject = static_cast<LuaBoundObject*>(lua_touserdata(pState, iIndex))->m_pObject;
    return OvLuaBinding_Ok;
}

void LuaRaiseBindingTypeError(lua_State* pState, int iIndex, int iArg, const char* pcExpected)
{
    // iIndex is the stack position to inspect, while iArg only selects the wording: a string given
    // as argument 2 reads "arg 2 is string but it should be" and the expected name.
    const char* pcType = lua_typename(pState, lua_type(pState, iIndex));
    if (iArg == -1)
        luaL_error(pState, "`this' pointer is %s but it should be %s", pcType, pcExpected);
    else if (iArg == -2)
        luaL_error(pState, "result is %s but it should be %s", pcType, pcExpected);
    else
        luaL_error(pState, "arg %d is %s but it should be %s", iArg, pcType, pcExpected);
    // luaL_error never returns.
    __builtin_unreachable();
}

void NewClassMethodTable(lua_State* pState)
{
    lua_newtable(pState);
    // The copy is consumed by lua_setfield, leaving the table itself on top for the caller.
    lua_pushvalue(pState, -1);
    lua_setfield(pState, -2, "__index");
    lua_pushnil(pState);
    lua_setfield(pState, -2, "__newindex");
}
