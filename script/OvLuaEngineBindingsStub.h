#pragma once
// OvLuaEngineBindingsStub: STUB of the engine bindings' table assembly, until
// the full assembly of every class table and the "g_" manager globals exists.
// It installs the vector metatable (its registry reference kept by the script
// manager) and builds the method tables of the seven classes whose methods are
// in OvLuaNodeMethods: OvNodeBase, OvSgNode, OvSgPropNode, OvSgPropSharkNode,
// OvSgPropVisEyeNode, OvSgTimelineNode and OvSgInteractableNode. A class's table
// gets the methods of the class, then of its parent record and so on up to the
// root (so an ancestor's method wins a shared name); a class without a record
// in this program gets no table.
//
// It runs once for every opened state, through a binding registrar.
// Ownership: the tables belong to the state; the script manager keeps their
// references. Thread: main thread, while the script manager opens.
// Errors: none; a missing class or manager is skipped.
struct lua_State;
class OV_RTTI;

// The stub's registration: the vector metatable, then the class tables.
void RegisterEngineBindingsStub(lua_State* pState, int* piVectorMetatableRef);
// Adds the methods the class of that record declares itself (by its name) to the
// table at the top of the stack; other classes add nothing.
void RegisterClassMethodsStub(lua_State* pState, const OV_RTTI* pRecord);
