// The mini-game manager's script methods: the two callbacks, starting a game,
// the seven games (each pushed as its own class, so its own methods answer),
// and the mini-game id.
#include "game/minigames/OvAdventureGame_MiniGameManager.h"
#include "game/minigames/OvMiniGameBindingClasses.h"
#include "script/OvLuaEngineBindings.h"
#include "script/OvLuaNodeMethods.h"
#include "script/OvSgLuaScriptNode.h"

// The game a script starts, or nil to end the current one.
struct OvMiniGameOrNil
{
    // Null stands for a nil argument.
    OvAdventureGame_MiniGameBase* m_pGame = nullptr;
};

// A type of its own lets StartMiniGame take nil while other bindings with a game argument keep the
// plain pointer's check. The specialization has to stand before the registration below, which is
// where the template is first used.
template <>
struct OvLuaDetail::Arg<OvMiniGameOrNil>
{
    using Stored = OvMiniGameOrNil;
    // lua_isnil is false for an argument left out altogether, so StartMiniGame() without one goes
    // through the ordinary game check; only a written nil passes here.
    static void Check(lua_State* L, int i, int k)
    {
        if (!lua_isnil(L, i))
            Arg<OvAdventureGame_MiniGameBase*>::Check(L, i, k);
    }
    // Makes the same nil test as Check, so the pointer conversion never sees a nil.
    static Stored Get(lua_State* L, int i)
    {
        return {lua_isnil(L, i) ? nullptr : Arg<OvAdventureGame_MiniGameBase*>::Get(L, i)};
    }
};

namespace
{
using MiniGameManager = OvAdventureGame_MiniGameManager;

// Only a script node is accepted here, the type that Fire later casts the held node back to before
// calling the function.
void MiniSetCallback(MiniGameManager* pManager, OvSgLuaScriptNode* pScript, const char* pcFunction)
{
    pManager->SetCallback(pScript, pcFunction);
}

void MiniSetFailCallback(MiniGameManager* pManager, OvSgLuaScriptNode* pScript, const char* pcFunction)
{
    pManager->SetFailCallback(pScript, pcFunction);
}

// Never asks for a restart: naming the game that is already current changes nothing, and nil
// arrives as null, the request to end.
void MiniStart(MiniGameManager* pManager, OvMiniGameOrNil game)
{
    pManager->StartMiniGame(game.m_pGame, false);
}

// These read the members directly because the manager's own getters return the base type. The
// manager keeps ownership; scripts get a borrowed pointer.
Starwake_MiniBeacon* MiniBeacon(MiniGameManager* pManager) { return pManager->m_pBeacon.get(); }
Starwake_MiniNano* MiniNano(MiniGameManager* pManager) { return pManager->m_pNano.get(); }
Starwake_MiniCircuit* MiniCircuit(MiniGameManager* pManager) { return pManager->m_pCircuit.get(); }
Starwake_MiniAssemble* MiniAssemble(MiniGameManager* pManager) { return pManager->m_pAssemble.get(); }
Starwake_MiniHack* MiniHacking(MiniGameManager* pManager) { return pManager->m_pHacking.get(); }
Starwake_MiniPanel* MiniPanel(MiniGameManager* pManager) { return pManager->m_pPanel.get(); }
Starwake_MiniLights* MiniLights(MiniGameManager* pManager) { return pManager->m_pLights.get(); }

// A null id is stored as an empty string. GetMiniGameName and SetMiniGameName work on the same
// string, so engine code can change what a script reads back.
void MiniSetId(MiniGameManager* pManager, const char* pcId)
{
    pManager->SetMiniGameID(pcId);
}

OvString MiniGetId(MiniGameManager* pManager)
{
    return pManager->GetMiniGameID();
}

void RegisterMiniGameManagerMethods(lua_State* pState)
{
    // A template argument cannot point at a string literal, so the class name has to be a named
    // constant array.
    constexpr const char* kClass = OV_MINI_GAME_MANAGER_NAME;
    OvLuaRegisterMemberForm<kClass>(pState, "SetCallback", &MiniSetCallback);
    OvLuaRegisterMemberForm<kClass>(pState, "SetFailCallback", &MiniSetFailCallback);
    OvLuaRegisterMemberForm<kClass>(pState, "StartMiniGame", &MiniStart);
    OvLuaRegisterMemberForm<kClass>(pState, "GetBeaconMiniGame", &MiniBeacon);
    OvLuaRegisterMemberForm<kClass>(pState, "GetNanoMiniGame", &MiniNano);
    OvLuaRegisterMemberForm<kClass>(pState, "GetCircuitMiniGame", &MiniCircuit);
    OvLuaRegisterMemberForm<kClass>(pState, "GetAssembleMiniGame", &MiniAssemble);
    OvLuaRegisterMemberForm<kClass>(pState, "GetHackingMiniGame", &MiniHacking);
    OvLuaRegisterMemberForm<kClass>(pState, "GetPanelMiniGame", &MiniPanel);
    OvLuaRegisterMemberForm<kClass>(pState, "GetLightsMiniGame", &MiniLights);
    OvLuaRegisterMemberForm<kClass>(pState, "SetMiniGameID", &MiniSetId);
    OvLuaRegisterMemberForm<kClass>(pState, "GetMiniGameID", &MiniGetId);
}
// Ties the class name to the function above when static objects are constructed. No other code
// here names this object, yet without it the methods would not be registered.
const OvLuaClassMethods g_MiniGameManagerMethods(OV_MINI_GAME_MANAGER_NAME, &RegisterMiniGameManagerMethods);
}  // namespace
