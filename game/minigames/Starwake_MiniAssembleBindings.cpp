// The assembly game's script methods: mode, section and wall flags, items,
// holes, the reset and the current maze, on the "Starwake_MiniAssemble" binding
// class. Ring, section and wall indices and the item and hole counts are
// checked: a bad one raises a script error naming the method and the index and
// changes nothing.
#include <cstdio>

#include "game/minigames/OvMiniGameBindingClasses.h"
#include "game/minigames/Starwake_MiniAssemble.h"
#include "script/OvLuaBindingRegistrar.h"
#include "script/lang/lauxlib.h"

namespace
{
// Raises the script error; the message is formatted here, as the script
// layer's formatter knows no unsigned numbers.
template <class... A>
[[noreturn]] void Raise(lua_State* L, const char* pcFormat, A... args)
{
    char acMessage[160];
    std::snprintf(acMessage, sizeof(acMessage), pcFormat, args...);
    luaL_error(L, "%s", acMessage);
    __builtin_unreachable();
}

enum class Part
{
    Section,
    Wall
};

// The element a script addresses; raises for a bad ring or index.
Starwake_MazeElement& ElementAt(lua_State* L, Starwake_MiniAssemble& rGame, const char* pcMethod, Part part,
                                uint32_t uiRing, uint32_t uiIndex)
{
    if (uiRing >= uint32_t(STARWAKE_MAZE_RINGS))
        Raise(L, "%s: ring %u is out of range (0 to %d)", pcMethod, uiRing, STARWAKE_MAZE_RINGS - 1);
    Starwake_MazeRing& ring = rGame.Board().m_aRings[uiRing];
    std::vector<Starwake_MazeElement>& elements = part == Part::Section ? ring.m_Sections : ring.m_Walls;
    if (uiIndex >= elements.size())
        Raise(L, "%s: %s %u is out of range (ring %u has %d)", pcMethod,
                   part == Part::Section ? "section" : "wall", uiIndex, uiRing, int32_t(elements.size()));
    return elements[uiIndex];
}
}  // namespace

int32_t Starwake_MiniAssemble::ScriptGetSectionActive(lua_State* L, uint32_t uiRing, uint32_t uiSection)
{
    return ElementAt(L, *this, "GetSectionActive", Part::Section, uiRing, uiSection).m_bSolid;
}

void Starwake_MiniAssemble::ScriptSetSectionActive(lua_State* L, uint32_t uiRing, uint32_t uiSection, uint32_t uiValue)
{
    ElementAt(L, *this, "SetSectionActive", Part::Section, uiRing, uiSection).m_bSolid = int32_t(uiValue);
}

int32_t Starwake_MiniAssemble::ScriptGetWallActive(lua_State* L, uint32_t uiRing, uint32_t uiWall)
{
    return ElementAt(L, *this, "GetWallActive", Part::Wall, uiRing, uiWall).m_bSolid;
}

void Starwake_MiniAssemble::ScriptSetWallActive(lua_State* L, uint32_t uiRing, uint32_t uiWall, uint32_t uiValue)
{
    ElementAt(L, *this, "SetWallActive", Part::Wall, uiRing, uiWall).m_bSolid = int32_t(uiValue);
}

void Starwake_MiniAssemble::ScriptAddItem(lua_State* L, float fX, float fY, float fRadius, uint32_t uiKind)
{
    Board();
    if (!AddItem(fX, fY, fRadius, int32_t(uiKind)))
        Raise(L, "AddItem: item %d is out of range (at most %d items)", int32_t(m_Items.size()),
                   STARWAKE_ASSEMBLY_MAX_ITEMS);
}

void Starwake_MiniAssemble::ScriptAddHole(lua_State* L, float fX, float fY, float fRadius)
{
    Board();
    if (!AddHole(fX, fY, fRadius))
        Raise(L, "AddHole: hole %d is out of range (at most %d holes)", int32_t(m_Holes.size()),
                   STARWAKE_ASSEMBLY_MAX_HOLES);
}

// Stores the methods into the method table on the top of the stack, getter
// before setter.
void RegisterMiniAssembleMethods(lua_State* pState)
{
    using G = Starwake_MiniAssemble;
    OvLuaRegisterMethod(pState, "GetMode", &G::ScriptGetMode);
    OvLuaRegisterMethod(pState, "SetMode", &G::ScriptSetMode);
    OvLuaRegisterMethod(pState, "GetSectionActive", &G::ScriptGetSectionActive);
    OvLuaRegisterMethod(pState, "SetSectionActive", &G::ScriptSetSectionActive);
    OvLuaRegisterMethod(pState, "GetWallActive", &G::ScriptGetWallActive);
    OvLuaRegisterMethod(pState, "SetWallActive", &G::ScriptSetWallActive);
    OvLuaRegisterMethod(pState, "AddItem", &G::ScriptAddItem);
    OvLuaRegisterMethod(pState, "AddHole", &G::ScriptAddHole);
    OvLuaRegisterMethod(pState, "ResetConditions", &G::ScriptResetConditions);
    OvLuaRegisterMethod(pState, "GetCurrentMaze", &G::ScriptGetCurrentMaze);
    OvLuaRegisterMethod(pState, "SetCurrentMaze", &G::ScriptSetCurrentMaze);
}

namespace
{
void RegisterAssembleBindings(lua_State* pState, int*)
{
    g_MiniAssembleBindingClass.PushMethodTable(pState);
    if (lua_istable(pState, -1))
        RegisterMiniAssembleMethods(pState);
    lua_pop(pState, 1);
}
const OvLuaBindingRegistrar g_AssembleBindings(OV_LUA_BINDINGS_GAME, "assembly mini-game", &RegisterAssembleBindings);
}  // namespace
