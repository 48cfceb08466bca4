// The keypad game's script methods: the sequence length and the number of
// sequences, getter before setter.
#include "game/minigames/OvMiniGameBindingClasses.h"
#include "game/minigames/OvMiniGameMethodTable.h"
#include "game/minigames/Starwake_MiniPanel.h"
#include "script/OvLuaBindingRegistrar.h"
#include "script/lang/lua.h"

void RegisterMiniPanelMethods(lua_State* pState)
{
    // Scripts call these methods by the quoted names, so a C++ rename leaves scripts working while
    // a changed string breaks them. The setters store the number as given.
    OvLuaRegisterMethod(pState, "GetSequenceLength", &Starwake_MiniPanel::GetSequenceLength);
    OvLuaRegisterMethod(pState, "SetSequenceLength", &Starwake_MiniPanel::SetSequenceLength);
    OvLuaRegisterMethod(pState, "GetNumSequences", &Starwake_MiniPanel::GetNumSequences);
    OvLuaRegisterMethod(pState, "SetNumSequences", &Starwake_MiniPanel::SetNumSequences);
}

namespace
{
void RegisterPanelTable(lua_State* pState, int*)
{
    OvFillMiniGameMethodTable(pState, g_MiniPanelBindingClass, &RegisterMiniPanelMethods);
}

// The object exists for its constructor, which runs at static initialisation and passes
// RegisterPanelTable on as a callback.
const OvLuaBindingRegistrar s_PanelMethods(OV_LUA_BINDINGS_GAME, "Starwake_MiniPanel", &RegisterPanelTable);
}  // namespace
