/*
 * Lends a record's method table to a registration routine at the stack top, then pops it.
 */
#include "game/minigames/OvMiniGameMethodTable.h"

#include "script/lang/lua.h"

void OvFillMiniGameMethodTable(lua_State* pState, const OvLuaBindingClass& rRecord, OvLuaMethodRegistration pfnRegister)
{
    rRecord.PushMethodTable(pState);
    if (lua_type(pState, -1) == LUA_TTABLE)
        pfnRegister(pState);
    lua_pop(pState, 1);
}
