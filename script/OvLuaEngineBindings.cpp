/*
 * Assembles the engine's side of a script state: global functions, vector metatable, class method
 * tables and manager globals. Static OvLuaClassMethods objects link themselves into a list, and
 * RegisterClassTables looks up that list by class name while it climbs the parent records of each
 * bound class. The resulting tables go to the script manager, so without one no class table is
 * built. RegisterEngineBindings runs the parts in order, with the managers pushed last, when the
 * class tables are in place.
 */
#include "script/OvLuaEngineBindings.h"

#include <cstring>
#include <string>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvManagerBase.h"
#include "script/LuaBoundObject.h"
#include "script/OvLuaGlobalFunctions.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvLuaVector.h"
#include "script/OvSgLuaScriptNode.h"
#include "script/lang/lua.h"

namespace
{
OvLuaClassMethods* g_pFirstClassMethods = nullptr;

// Compares names exactly, case included, and skips records without a name. Null means that the
// program has no such class.
const OV_RTTI* FindClassRecord(const char* pcName)
{
    for (const OV_RTTI* pRecord = OV_RTTI::GetFirstClass(); pRecord; pRecord = OV_RTTI::GetNextClass(pRecord))
    {
        if (pRecord->GetName() && std::strcmp(pRecord->GetName(), pcName) == 0)
            return pRecord;
    }
    return nullptr;
}
}  // namespace

// OvChunkHeaderBase must stay first, because RegisterClassTables leaves the table at index 0
// without methods.
const char* const g_apcLuaBoundClasses[] = {
    "OvChunkHeaderBase",
    "OvNodeBase",
    "OvSgNode",
    "OvSgTransformNode",
    "OvSgLuaScriptNode",
    "OvSgActorNode",
    "Starwake_SgVorkanActorNode",
    "OvSgPropNode",
    "OvSgPropSharkNode",
    "OvSgPropVisEyeNode",
    "OvSgTimelineNode",
    "OvSgCameraNode",
    "OvDefAnimStreamNode",
    "OvSgInteractableNode",
    "OvAdventureGame_MiniGameManager",
    "OvAdventureGame_DecisionManager",
    "OvAdventureGame_OverlayManager",
    "OvAdventureGame_CollectablesManager",
    "OvAdventureGame_MenuManager",
};
const size_t g_uiLuaBoundClassCount = sizeof(g_apcLuaBoundClasses) / sizeof(g_apcLuaBoundClasses[0]);

OvLuaClassMethods::OvLuaClassMethods(const char* pcClass, OvLuaClassMethodsFunction pfnRegister)
    : m_pcClass(pcClass ? pcClass : ""), m_pfnRegister(pfnRegister), m_pNext(g_pFirstClassMethods)
{
    g_pFirstClassMethods = this;
}

OvLuaClassMethods::~OvLuaClassMethods()
{
    for (OvLuaClassMethods** ppLink = &g_pFirstClassMethods; *ppLink; ppLink = &(*ppLink)->m_pNext)
    {
        if (*ppLink == this)
        {
            *ppLink = m_pNext;
            break;
        }
    }
}

void RegisterClassMethods(lua_State* pState, const OV_RTTI* pRecord)
{
    if (!pRecord || !pRecord->GetName())
        return;
    for (OvLuaClassMethods* p = g_pFirstClassMethods; p; p = p->m_pNext)
    {
        // An entry without a function is passed over, so another entry for the same class can
        // still match. The first match ends the search; with two entries for a class, the one
        // linked last wins.
        if (p->m_pfnRegister && std::strcmp(p->m_pcClass, pRecord->GetName()) == 0)
        {
            p->m_pfnRegister(pState);
            return;
        }
    }
}

void RegisterClassTables(lua_State* pState)
{
    OvLuaScriptManager* pManager = OvLuaScriptManager::Get();
    if (!pManager)
        return;
    for (size_t i = 0; i < g_uiLuaBoundClassCount; ++i)
    {
        const OV_RTTI* pClass = FindClassRecord(g_apcLuaBoundClasses[i]);
        if (!pClass)
            continue;
        NewClassMethodTable(pState);
        // The chunk header's table stays empty.
        if (i > 0)
        {
            // Copying the parents' methods in makes each table flat: an inherited method is found
            // without a further lookup in a parent's table.
            for (const OV_RTTI* pRecord = pClass; pRecord; pRecord = pRecord->GetParent())
                RegisterClassMethods(pState, pRecord);
        }
        pManager->SetClassMethodTable(pState, pClass);
    }
}

void RegisterManagerGlobals(lua_State* pState)
{
    OvApplicationInterface* pApp = OvGetApplication();
    if (!pApp)
        return;
    for (OvManagerBase* pManager = pApp->GetFirstManager(); pManager; pManager = pManager->m_pNextManager)
    {
        // A manager named "Foo" becomes the global "g_Foo". If two managers share a name, the
        // later one in the list replaces the earlier.
        const std::string name = std::string("g_") + pManager->GetNameOrDefault();
        LuaPushNode(pState, pManager);
        lua_setfield(pState, LUA_GLOBALSINDEX, name.c_str());
    }
}

void RegisterEngineBindings(lua_State* pState, int* piVectorMetatableRef)
{
    RegisterGlobalFunctions(pState);
    // A null slot skips the vector metatable; the rest of the assembly still runs.
    if (piVectorMetatableRef)
        LuaCreateVectorMetatable(pState, piVectorMetatableRef);
    RegisterClassTables(pState);
    if (OvLuaScriptManager* pManager = OvLuaScriptManager::Get())
        pManager->SetClassPushFunction(pState, &OvSgLuaScriptNode::s_Rtti, &OvSgLuaScriptNode::PushOwnMetatable);
    RegisterManagerGlobals(pState);
}
