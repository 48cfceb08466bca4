/*
 * Keeps the static records of the script binding classes and builds their tables in a Lua state.
 * During static set-up the initialiser object numbers the nine records and links them at the head
 * of one list. Later RegisterBindingClasses walks that list three times: it creates the tables and
 * stores their registry references, fills the identity tables, then fills the method tables. The
 * references live in the records themselves, so running it on another state replaces the earlier
 * ones.
 */
#include "script/OvLuaBindingClass.h"

#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"

namespace
{
// The head and the counter have constant initial values, so they are ready before a dynamic
// initialiser calls Init.
OvLuaBindingClass* g_pFirstBindingClass = nullptr;
int32_t g_iNextBindingClassIndex = 1;

// Pushes exactly one value in both cases, nil for -2 or the referenced table otherwise, so callers
// can count on their stack offsets.
void PushRef(lua_State* pState, int32_t iRef)
{
    if (iRef == -2)
        lua_pushnil(pState);
    else
        lua_rawgeti(pState, LUA_REGISTRYINDEX, iRef);
}
}  // namespace

// The default member values are constants, so these records are complete before
// g_BindingClassInitialiser runs and no later constructor resets what it writes.
OvLuaBindingClass g_OrvaneObjectBindingClass;
OvLuaBindingClass g_MiniGameBaseBindingClass;
OvLuaBindingClass g_MiniBeaconBindingClass;
OvLuaBindingClass g_MiniNanoBindingClass;
OvLuaBindingClass g_MiniCircuitBindingClass;
OvLuaBindingClass g_MiniAssembleBindingClass;
OvLuaBindingClass g_MiniHackBindingClass;
OvLuaBindingClass g_MiniPanelBindingClass;
OvLuaBindingClass g_MiniLightsBindingClass;

namespace
{
// The nine records in their fixed order, so that their indices are 1 to 9.
// They start without a registration function: the order of static set-up
// between this library and the games' is unspecified, so the games fill their
// records' method tables from a binding registrar of the game order instead.
struct BindingClassInitialiser
{
    BindingClassInitialiser()
    {
        OvLuaBindingClass::Init(&g_OrvaneObjectBindingClass, "Orvane object", nullptr);
        OvLuaBindingClass::Init(&g_MiniGameBaseBindingClass, "OvAdventureGame_MiniGameBase", nullptr);
        OvLuaBindingClass::InitDerived(&g_MiniBeaconBindingClass, "Starwake_MiniBeacon", nullptr,
                                       &g_MiniGameBaseBindingClass);
        OvLuaBindingClass::InitDerived(&g_MiniNanoBindingClass, "Starwake_MiniNano", nullptr,
                                       &g_MiniGameBaseBindingClass);
        OvLuaBindingClass::InitDerived(&g_MiniCircuitBindingClass, "Starwake_MiniCircuit", nullptr,
                                       &g_MiniGameBaseBindingClass);
        OvLuaBindingClass::InitDerived(&g_MiniAssembleBindingClass, "Starwake_MiniAssemble", nullptr,
                                       &g_MiniGameBaseBindingClass);
        OvLuaBindingClass::InitDerived(&g_MiniHackBindingClass, "Starwake_MiniHack", nullptr,
                                       &g_MiniGameBaseBindingClass);
        OvLuaBindingClass::InitDerived(&g_MiniPanelBindingClass, "Starwake_MiniPanel", nullptr,
                                       &g_MiniGameBaseBindingClass);
        OvLuaBindingClass::InitDerived(&g_MiniLightsBindingClass, "Starwake_MiniLights", nullptr,
                                       &g_MiniGameBaseBindingClass);
    }
};
// Constructing this object does the numbering. Afterwards the list runs from Lights (9) at the
// head back to the Orvane object (1).
const BindingClassInitialiser g_BindingClassInitialiser;
}  // namespace

void OvLuaBindingClass::Init(OvLuaBindingClass* pRecord, const char* pcName, OvLuaMethodRegistration pfnRegister)
{
    InitDerived(pRecord, pcName, pfnRegister, nullptr);
}

// Pass a record in just once: linking the current head again would make it its own successor, and
// walks over the list would not end. The name pointer is kept, not copied.
void OvLuaBindingClass::InitDerived(OvLuaBindingClass* pRecord, const char* pcName,
                                    OvLuaMethodRegistration pfnRegister, OvLuaBindingClass* pParent)
{
    pRecord->m_iIndex = g_iNextBindingClassIndex++;
    pRecord->m_pcName = pcName;
    pRecord->m_pParent = pParent;
    pRecord->m_pfnRegisterMethods = pfnRegister;
    pRecord->m_iMethodTableRef = -2;
    pRecord->m_iIdentityTableRef = -2;
    pRecord->m_pNext = g_pFirstBindingClass;
    g_pFirstBindingClass = pRecord;
}

OvLuaBindingClass* OvLuaBindingClass::GetFirst()
{
    return g_pFirstBindingClass;
}

void OvLuaBindingClass::PushIdentityTable(lua_State* pState) const
{
    PushRef(pState, m_iIdentityTableRef);
}

void OvLuaBindingClass::PushMethodTable(lua_State* pState) const
{
    PushRef(pState, m_iMethodTableRef);
}

void RegisterBindingClasses(lua_State* pState)
{
    // All references must exist before the next pass. The list is newest first, so a derived class
    // such as Beacon (3) comes before its parent MiniGameBase (2), whose identity table it needs.
    for (OvLuaBindingClass* pClass = g_pFirstBindingClass; pClass; pClass = pClass->m_pNext)
    {
        lua_newtable(pState);
        pClass->m_iIdentityTableRef = luaL_ref(pState, LUA_REGISTRYINDEX);
        lua_newtable(pState);
        pClass->m_iMethodTableRef = luaL_ref(pState, LUA_REGISTRYINDEX);
    }
    for (OvLuaBindingClass* pClass = g_pFirstBindingClass; pClass; pClass = pClass->m_pNext)
    {
        pClass->PushIdentityTable(pState);
        // Each turn stores an identity table as both key and value in the table below it. Beacon's
        // table ends up with two keys, its own table and that of MiniGameBase; the Orvane object's
        // has one, itself.
        for (OvLuaBindingClass* pUp = pClass; pUp; pUp = pUp->m_pParent)
        {
            pUp->PushIdentityTable(pState);
            lua_pushvalue(pState, -1);
            lua_rawset(pState, -3);
        }
        lua_pop(pState, 1);
    }
    for (OvLuaBindingClass* pClass = g_pFirstBindingClass; pClass; pClass = pClass->m_pNext)
    {
        pClass->PushMethodTable(pState);
        // Ancestors write first and the class itself last, so an own method replaces an inherited
        // one of the same name.
        if (pClass->m_pParent)
            RegisterBindingClassMethods(pClass->m_pParent, pState);
        if (pClass->m_pfnRegisterMethods)
            pClass->m_pfnRegisterMethods(pState);
        // Making the table its own "__index" lets it serve as a metatable whose methods are found
        // in the same table. The copy is consumed by lua_setfield, which leaves the original for
        // the final pop.
        lua_pushvalue(pState, -1);
        lua_setfield(pState, -2, "__index");
        lua_pop(pState, 1);
    }
}

void RegisterBindingClassMethods(OvLuaBindingClass* pRecord, lua_State* pState)
{
    // A null record ends the climb to the root. For Nano the calls unwind as MiniGameBase, then
    // Nano; the registration functions must leave the method table on the stack top for the next
    // one.
    if (!pRecord)
        return;
    RegisterBindingClassMethods(pRecord->m_pParent, pState);
    if (pRecord->m_pfnRegisterMethods)
        pRecord->m_pfnRegisterMethods(pState);
}
