#pragma once
// OvLuaEngineBindings: how the script state gets everything engine-side that
// scripts see. RegisterEngineBindings builds, in this order: the global
// functions, the vector metatable, the empty table of OvChunkHeaderBase, one
// method table per class of the bound-class list (each filled with the class's
// own methods, then those of every parent record up to the root, so an
// ancestor's method wins a shared name), the script instance nodes' push
// function, and the "g_" global of every manager in the application's list.
//
// The methods of a class come from whichever folder owns the class: it defines
// a static OvLuaClassMethods naming the class and its registration function,
// the same way binding registrars join (OvLuaBindingRegistrar.h). A class of
// the list that the program lacks gets no table; a name registered by nobody
// adds nothing.
//
// Ownership: the tables belong to the state; the script manager keeps their
// references. Registry entries are static objects linked at construction.
// Thread: main thread, while the script manager opens (collector stopped).
// Errors: none; a missing class or manager is skipped.
#include <cstddef>

struct lua_State;
class OV_RTTI;

using OvLuaClassMethodsFunction = void (*)(lua_State* pState);

// One class's method registration (static object).
class OvLuaClassMethods
{
public:
    OvLuaClassMethods(const char* pcClass, OvLuaClassMethodsFunction pfnRegister);
    ~OvLuaClassMethods();
    OvLuaClassMethods(const OvLuaClassMethods&) = delete;
    OvLuaClassMethods& operator=(const OvLuaClassMethods&) = delete;

    const char* m_pcClass;
    OvLuaClassMethodsFunction m_pfnRegister;
    OvLuaClassMethods* m_pNext = nullptr;
};

// The classes that get a table of their own, in the order the tables are
// built (OvChunkHeaderBase first, with no methods).
extern const char* const g_apcLuaBoundClasses[];
extern const size_t g_uiLuaBoundClassCount;

// Adds the methods the record's class declares itself (found by its name) to
// the table on the stack top; other classes add nothing.
void RegisterClassMethods(lua_State* pState, const OV_RTTI* pRecord);
// The whole assembly above; the vector metatable's reference goes to the slot.
void RegisterEngineBindings(lua_State* pState, int* piVectorMetatableRef);
// Two of its parts, for a state whose tables were overwritten: every class
// table (the chunk header's empty one first), and the managers' "g_" globals.
void RegisterClassTables(lua_State* pState);
void RegisterManagerGlobals(lua_State* pState);
