#pragma once
// Filling a puzzle game's script method table. The binding-class records own
// their method tables once the script manager has built them; a game's
// registrar (order OV_LUA_BINDINGS_GAME, after that) stores the game's methods
// into its record's table.
//
// Thread: main thread (inside the script state). Errors: none; a record whose
// table was never built gets nothing.
#include "script/OvLuaBindingClass.h"

struct lua_State;

// Runs pfnRegister on the record's method table.
void OvFillMiniGameMethodTable(lua_State* pState, const OvLuaBindingClass& rRecord, OvLuaMethodRegistration pfnRegister);

// The registration routines of the keypad and lights games, each storing its
// methods, getter before setter, into the table at the top of the stack.
void RegisterMiniPanelMethods(lua_State* pState);
void RegisterMiniLightsMethods(lua_State* pState);
