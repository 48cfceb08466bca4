// The nano game's script methods ("Starwake_MiniNano"): conditions, the
// catalysts and setup rings by index, the environment and the presets. Every
// index is checked against its array before anything is written, and a game
// without its arrays is initialised first.
#include <cstdio>
#include <cstdlib>

#include "game/minigames/OvMiniGameBindingClasses.h"
#include "game/minigames/Starwake_MiniNano.h"
#include "script/OvLuaBindingRegistrar.h"
#include "script/lang/lauxlib.h"

// Conditions store (A, B, C, operator 1, operator 2) from the script's (A, op1, B[, op2, C]).
void Starwake_MiniNano::ScriptAddSingleCondition(int32_t p, int32_t q, int32_t r)
{
    // The script's order is (A, operator, B), so AddSingleCondition(2, 3, 5) stores {2, 5, 0, 3,
    // 0}: count of colour 2 greater than count of colour 5. The third colour has no effect,
    // because operator 2 is 0 and 0 always holds.
    AddCondition({uint32_t(p), uint32_t(r), 0, uint32_t(q), 0});
}

void Starwake_MiniNano::ScriptAddDoubleCondition(int32_t p, int32_t q, int32_t r, int32_t s, int32_t t)
{
    // AddDoubleCondition(1, 5, 2, 6, 3) stores {1, 2, 3, 5, 6}: count(1) < count(2) and count(2)
    // <= count(3). Colour B takes part in both comparisons. The numbers are stored as given,
    // without a range check.
    AddCondition({uint32_t(p), uint32_t(r), uint32_t(t), uint32_t(q), uint32_t(s)});
}

namespace
{
// Raises "<method>: <what> <index> is outside 0 to <last>". The script error
// does not return; nothing here holds an object with a destructor.
[[noreturn]] void RaiseIndex(lua_State* L, const char* pcMethod, const char* pcWhat, uint32_t uiIndex, uint32_t uiCount)
{
    char acMessage[160];
    // The last valid index is uiCount - 1, so catalyst 8 of 8 reads "catalyst 8 is outside 0 to
    // 7". A count of 0 would wrap around; the callers pass fixed non-zero counts. An overlong text
    // is cut to the buffer and still terminated.
    std::snprintf(acMessage, sizeof(acMessage), "%s: %s %u is outside 0 to %u", pcMethod, pcWhat, uiIndex, uiCount - 1);
    // The finished text goes through "%s" so that a percent sign in it is not read as a format.
    luaL_error(L, "%s", acMessage);
    // luaL_error is declared to return int, so this line keeps the [[noreturn]] promise for the
    // compiler.
    std::abort();
}
}  // namespace

NanoCatalyst& Starwake_MiniNano::ScriptCatalyst(lua_State* L, const char* pcMethod, uint32_t uiCatalyst)
{
    // The index is checked before EnsureInitialised, so a wrong one raises its error without
    // creating the arrays as a side effect.
    if (uiCatalyst >= NANO_CATALYST_COUNT)
        RaiseIndex(L, pcMethod, "catalyst", uiCatalyst, NANO_CATALYST_COUNT);
    EnsureInitialised();
    return m_pCatalysts[uiCatalyst];
}

NanoMoleculeRing& Starwake_MiniNano::ScriptRing(lua_State* L, const char* pcMethod, uint32_t uiTarget)
{
    if (uiTarget >= NANO_RING_COUNT)
        RaiseIndex(L, pcMethod, "target", uiTarget, NANO_RING_COUNT);
    EnsureInitialised();
    // Scripts get the setup ring, not the live one. What they change here reaches play when Start
    // builds a new attempt from the setup rings.
    return m_pSetupRings[uiTarget];
}

NanoMolecule& Starwake_MiniNano::ScriptCell(lua_State* L, const char* pcMethod, uint32_t uiTarget, uint32_t uiCell)
{
    // The cell is checked before the ring, so target 2 with cell 12 reports the cell. ScriptRing
    // then checks the target and creates the arrays if needed.
    if (uiCell >= NANO_MOLECULE_COUNT)
        RaiseIndex(L, pcMethod, "cell", uiCell, NANO_MOLECULE_COUNT);
    return ScriptRing(L, pcMethod, uiTarget).m_pMolecules[uiCell];
}

int32_t Starwake_MiniNano::ScriptGetCatalystColour(lua_State* L, uint32_t uiCatalyst)
{
    return int32_t(ScriptCatalyst(L, "GetCatalystColour", uiCatalyst).m_uiColour);
}

void Starwake_MiniNano::ScriptSetCatalystColour(lua_State* L, uint32_t uiCatalyst, uint32_t uiColour)
{
    // Catalysts have no separate setup copy, unlike the rings, so this writes the array the game
    // itself uses. The colour is stored as given; the script must keep it within 0..6.
    ScriptCatalyst(L, "SetCatalystColour", uiCatalyst).m_uiColour = uiColour;
}

int32_t Starwake_MiniNano::ScriptGetCatalystActive(lua_State* L, uint32_t uiCatalyst)
{
    return int32_t(ScriptCatalyst(L, "GetCatalystActive", uiCatalyst).m_uiActive);
}

void Starwake_MiniNano::ScriptSetCatalystActive(lua_State* L, uint32_t uiCatalyst, uint32_t uiFlag)
{
    ScriptCatalyst(L, "SetCatalystActive", uiCatalyst).m_uiActive = uiFlag;
}

int32_t Starwake_MiniNano::ScriptGetTargetColour(lua_State* L, uint32_t uiTarget, uint32_t uiCell)
{
    return int32_t(ScriptCell(L, "GetTargetColour", uiTarget, uiCell).m_uiColour);
}

void Starwake_MiniNano::ScriptSetTargetColour(lua_State* L, uint32_t uiTarget, uint32_t uiCell, uint32_t uiColour)
{
    ScriptCell(L, "SetTargetColour", uiTarget, uiCell).m_uiColour = uiColour;
}

// Answers the ring's own flag: scripts have always read it here; the cell is only checked.
int32_t Starwake_MiniNano::ScriptGetTargetActive(lua_State* L, uint32_t uiTarget, uint32_t uiCell)
{
    ScriptCell(L, "GetTargetActive", uiTarget, uiCell);
    // ScriptCell has already checked uiTarget and created the arrays, so the ring can be indexed
    // directly.
    return int32_t(m_pSetupRings[uiTarget].m_uiActive);
}

void Starwake_MiniNano::ScriptSetTargetActive(lua_State* L, uint32_t uiTarget, uint32_t uiCell, uint32_t uiFlag)
{
    // This writes the slot's flag, while GetTargetActive answers the ring's, so a script cannot
    // read this value back through that method.
    ScriptCell(L, "SetTargetActive", uiTarget, uiCell).m_uiActive = uiFlag;
}

int32_t Starwake_MiniNano::ScriptGetTargetVolatile(lua_State* L, uint32_t uiTarget, uint32_t uiCell)
{
    return int32_t(ScriptCell(L, "GetTargetVolatile", uiTarget, uiCell).m_uiVolatile);
}

void Starwake_MiniNano::ScriptSetTargetVolatile(lua_State* L, uint32_t uiTarget, uint32_t uiCell, uint32_t uiFlag)
{
    ScriptCell(L, "SetTargetVolatile", uiTarget, uiCell).m_uiVolatile = uiFlag;
}

float Starwake_MiniNano::ScriptGetTargetSpeed(lua_State* L, uint32_t uiTarget)
{
    return ScriptRing(L, "GetTargetSpeed", uiTarget).m_fSpeed;
}

void Starwake_MiniNano::ScriptSetTargetSpeed(lua_State* L, uint32_t uiTarget, float fSpeed)
{
    // Degrees per frame; a negative speed turns the ring the other way.
    ScriptRing(L, "SetTargetSpeed", uiTarget).m_fSpeed = fSpeed;
}

void RegisterMiniNanoMethods(lua_State* L)
{
    using N = Starwake_MiniNano;
    // RegisterNanoTable calls this with the method table on top of the stack. The strings are the
    // names scripts call, so changing one breaks the scripts that use it. Methods that can raise
    // an index error take the lua_State first; the others take only the script's arguments.
    OvLuaRegisterMethod(L, "AddSingleCondition", &N::ScriptAddSingleCondition);
    OvLuaRegisterMethod(L, "AddDoubleCondition", &N::ScriptAddDoubleCondition);
    OvLuaRegisterMethod(L, "ResetConditions", &N::ScriptResetConditions);
    OvLuaRegisterMethod(L, "GetCatalystColour", &N::ScriptGetCatalystColour);
    OvLuaRegisterMethod(L, "SetCatalystColour", &N::ScriptSetCatalystColour);
    OvLuaRegisterMethod(L, "GetCatalystActive", &N::ScriptGetCatalystActive);
    OvLuaRegisterMethod(L, "SetCatalystActive", &N::ScriptSetCatalystActive);
    OvLuaRegisterMethod(L, "GetTargetColour", &N::ScriptGetTargetColour);
    OvLuaRegisterMethod(L, "SetTargetColour", &N::ScriptSetTargetColour);
    OvLuaRegisterMethod(L, "GetTargetActive", &N::ScriptGetTargetActive);
    OvLuaRegisterMethod(L, "SetTargetActive", &N::ScriptSetTargetActive);
    OvLuaRegisterMethod(L, "GetTargetVolatile", &N::ScriptGetTargetVolatile);
    OvLuaRegisterMethod(L, "SetTargetVolatile", &N::ScriptSetTargetVolatile);
    OvLuaRegisterMethod(L, "GetTargetSpeed", &N::ScriptGetTargetSpeed);
    OvLuaRegisterMethod(L, "SetTargetSpeed", &N::ScriptSetTargetSpeed);
    OvLuaRegisterMethod(L, "GetEnvironment", &N::ScriptGetEnvironment);
    OvLuaRegisterMethod(L, "SetEnvironment", &N::ScriptSetEnvironment);
    OvLuaRegisterMethod(L, "Easy", &N::Easy);
    OvLuaRegisterMethod(L, "Medium", &N::Medium);
    OvLuaRegisterMethod(L, "Hard", &N::Hard);
    OvLuaRegisterMethod(L, "Tutorial", &N::Tutorial);
}

// A linker can leave an object out of a static library when nothing refers to it, and
// s_NanoRegistrar would then never be constructed. A call to this empty function is such a
// reference.
void OvLinkMiniNanoBindings() {}

namespace
{
void RegisterNanoTable(lua_State* L, int*)
{
    g_MiniNanoBindingClass.PushMethodTable(L);
    // Without a table there is nothing to fill, so registration is skipped. The pop below runs
    // either way and leaves the stack as it was found.
    if (lua_istable(L, -1))
        RegisterMiniNanoMethods(L);
    lua_pop(L, 1);
}

const OvLuaBindingRegistrar s_NanoRegistrar(OV_LUA_BINDINGS_GAME, "Starwake_MiniNano", &RegisterNanoTable);
}  // namespace
