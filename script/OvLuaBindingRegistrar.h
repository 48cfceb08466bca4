#pragma once
// OvLuaBindingRegistrar: how further bindings join the script state, after the
// engine's own assembly (OvLuaEngineBindings.h: global functions, vectors,
// class tables, "g_" globals). A layer that binds something beyond the class
// tables defines a static registrar with a registration function; the script
// manager's opening runs every registrar's function once on the new state, in
// ascending order and then by name, while the collector is stopped.
//
// A registration function receives the state and the address of the manager's
// vector metatable reference (for the vector bindings to fill). It declares
// class method tables and push functions through the script manager
// (SetClassMethodTable, SetClassPushFunction) and stores functions with the
// wrappers (OvLuaWrapper.h).
//
// Ownership: registrars are static objects that link themselves into one list
// at construction and unlink at destruction. Thread: the list is written during
// static initialisation and read on the main thread. Errors: none.
#include <cstdint>

struct lua_State;

using OvLuaBindingRegisterFunction = void (*)(lua_State* pState, int* piVectorMetatableRef);

// Orders used by the bindings of this folder; other layers register after them.
inline constexpr int32_t OV_LUA_BINDINGS_CORE = 0;      // push functions, node method tables
inline constexpr int32_t OV_LUA_BINDINGS_GLOBALS = 100;  // global functions and vectors
inline constexpr int32_t OV_LUA_BINDINGS_GAME = 1000;    // classes of higher layers

class OvLuaBindingRegistrar
{
public:
    OvLuaBindingRegistrar(int32_t iOrder, const char* pcName, OvLuaBindingRegisterFunction pfnRegister);
    ~OvLuaBindingRegistrar();
    OvLuaBindingRegistrar(const OvLuaBindingRegistrar&) = delete;
    OvLuaBindingRegistrar& operator=(const OvLuaBindingRegistrar&) = delete;

    // Runs every registrar's function, lowest order first, then by name.
    static void RegisterAll(lua_State* pState, int* piVectorMetatableRef);

    int32_t m_iOrder;
    const char* m_pcName;
    OvLuaBindingRegisterFunction m_pfnRegister;
    OvLuaBindingRegistrar* m_pNext = nullptr;
};
