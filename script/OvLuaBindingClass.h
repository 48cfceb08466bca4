#pragma once
// OvLuaBindingClass: a binding class, the static record that says what kind of
// object a script userdata (LuaBoundObject) stands for. Every engine node is of
// the one class "Orvane object"; the mini-game objects have eight classes of
// their own, all derived from OvAdventureGame_MiniGameBase. Each record owns, in
// the script state, an identity table (keys: its own identity table and those of
// all its ancestors; the environment of every userdata of the class, compared
// by the checks) and a method table (the methods of its ancestors from the root
// down, then its own; "__index" is the table itself).
//
// Ownership: the records are static and never removed; they are linked into one
// process-wide list, newest first, by Init / InitDerived during static
// initialisation. Their table references belong to the script state that
// RegisterBindingClasses ran on; -2 before that.
// Thread: main thread (the list is written only during static initialisation).
// Errors: none; a record without a method registration function has no own
// methods.
#include <cstdint>

struct lua_State;

// Stores a class's own methods into the table on the top of the stack.
using OvLuaMethodRegistration = void (*)(lua_State* pState);

class OvLuaBindingClass
{
public:
    // Initialises a record without parent: index from the process-wide counter
    // (1 for the first record), both references -2, pushed at the list head.
    static void Init(OvLuaBindingClass* pRecord, const char* pcName, OvLuaMethodRegistration pfnRegister);
    // The same with a parent record.
    static void InitDerived(OvLuaBindingClass* pRecord, const char* pcName, OvLuaMethodRegistration pfnRegister,
                            OvLuaBindingClass* pParent);
    // The head of the list (the record initialised last).
    static OvLuaBindingClass* GetFirst();

    // Pushes the identity (method) table of the class; nil before registration.
    void PushIdentityTable(lua_State* pState) const;
    void PushMethodTable(lua_State* pState) const;

    // --- Fields, in the engine's order -------------------------------------
    int32_t m_iIndex = 0;
    const char* m_pcName = nullptr;                 // what error messages print
    OvLuaBindingClass* m_pParent = nullptr;
    // Null: no own methods. The layer that owns the class's objects may set it
    // before the script manager opens.
    OvLuaMethodRegistration m_pfnRegisterMethods = nullptr;
    int32_t m_iMethodTableRef = -2;                 // registry reference; -2 none
    int32_t m_iIdentityTableRef = -2;               // registry reference; -2 none
    OvLuaBindingClass* m_pNext = nullptr;
};

// The nine binding classes, initialised (and numbered 1 to 9) in this order.
extern OvLuaBindingClass g_OrvaneObjectBindingClass;     // "Orvane object": every engine node
extern OvLuaBindingClass g_MiniGameBaseBindingClass;     // "OvAdventureGame_MiniGameBase"
extern OvLuaBindingClass g_MiniBeaconBindingClass;       // "Starwake_MiniBeacon"
extern OvLuaBindingClass g_MiniNanoBindingClass;         // "Starwake_MiniNano"
extern OvLuaBindingClass g_MiniCircuitBindingClass;      // "Starwake_MiniCircuit"
extern OvLuaBindingClass g_MiniAssembleBindingClass;     // "Starwake_MiniAssemble"
extern OvLuaBindingClass g_MiniHackBindingClass;         // "Starwake_MiniHack"
extern OvLuaBindingClass g_MiniPanelBindingClass;        // "Starwake_MiniPanel"
extern OvLuaBindingClass g_MiniLightsBindingClass;       // "Starwake_MiniLights"

// Builds the identity and method tables of every record on the list in the
// state (all references first, then the identity tables, then the methods).
// The script manager's opening calls it once per state, before the libraries.
void RegisterBindingClasses(lua_State* pState);
// Runs the method registrations of the record's ancestors from the root down,
// then its own, each on the table at the top of the stack.
void RegisterBindingClassMethods(OvLuaBindingClass* pRecord, lua_State* pState);
