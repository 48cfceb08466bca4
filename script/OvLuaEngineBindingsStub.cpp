// STUB: only the seven node classes of OvLuaNodeMethods get tables here.
#include "script/OvLuaEngineBindingsStub.h"

#include <cstring>

#include "core/OV_RTTI.h"
#include "script/LuaBoundObject.h"
#include "script/OvLuaBindingRegistrar.h"
#include "script/OvLuaNodeMethods.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvLuaVector.h"
#include "script/OvScriptPropServices.h"

namespace
{
// Pairs a class name with the function that stores that class's own methods into the table on the
// stack top.
struct ClassMethods
{
    const char* m_pcClass;
    void (*m_pfnRegister)(lua_State* pState);
};

// In the order the tables are built.
const ClassMethods g_aClassMethods[] = {
    {OV_SCRIPT_NODE_BASE_CLASS, &RegisterNodeMethods},
    {OV_SCRIPT_SG_NODE_CLASS, &RegisterSgNodeMethods},
    {OV_SCRIPT_PROP_CLASS, &RegisterPropMethods},
    {OV_SCRIPT_PROP_SHARK_CLASS, &RegisterPropSharkMethods},
    {OV_SCRIPT_PROP_VIS_EYE_CLASS, &RegisterPropVisEyeMethods},
    {OV_SCRIPT_TIMELINE_CLASS, &RegisterTimelineMethods},
    {OV_SCRIPT_INTERACTABLE_CLASS, &RegisterInteractableMethods},
};

// An exact, case-sensitive search over the class records; null when the program lacks the class.
const OV_RTTI* FindClassRecord(const char* pcName)
{
    for (const OV_RTTI* pRecord = OV_RTTI::GetFirstClass(); pRecord; pRecord = OV_RTTI::GetNextClass(pRecord))
    {
        if (pRecord->GetName() && std::strcmp(pRecord->GetName(), pcName) == 0)
            return pRecord;
    }
    return nullptr;
}

void RegisterStub(lua_State* pState, int* piVectorMetatableRef)
{
    RegisterEngineBindingsStub(pState, piVectorMetatableRef);
}
// Constructing this object is what hooks the assembly in: RegisterAll finds it in the registrar
// list and runs it before registrars of order 100 or 1000.
const OvLuaBindingRegistrar g_EngineBindingsStub(OV_LUA_BINDINGS_CORE, "OvLuaEngineBindingsStub", &RegisterStub);
}  // namespace

void RegisterClassMethodsStub(lua_State* pState, const OV_RTTI* pRecord)
{
    if (!pRecord || !pRecord->GetName())
        return;
    // At most one function runs per record. A class without an entry adds nothing, and the
    // caller's climb simply goes on to its parent.
    for (const ClassMethods& entry : g_aClassMethods)
    {
        if (std::strcmp(pRecord->GetName(), entry.m_pcClass) == 0)
        {
            entry.m_pfnRegister(pState);
            return;
        }
    }
}

void RegisterEngineBindingsStub(lua_State* pState, int* piVectorMetatableRef)
{
    // Comes before the manager test, so the vector metatable is created even when there is no
    // script manager to take class tables.
    if (piVectorMetatableRef)
        LuaCreateVectorMetatable(pState, piVectorMetatableRef);
    OvLuaScriptManager* pManager = OvLuaScriptManager::Get();
    if (!pManager)
        return;
    for (const ClassMethods& entry : g_aClassMethods)
    {
        const OV_RTTI* pClass = FindClassRecord(entry.m_pcClass);
        if (!pClass)
            continue;
        // The table is created after the record is found, so a skipped class leaves nothing on the
        // stack.
        NewClassMethodTable(pState);
        // For a class that descends from OvNodeBase, RegisterNodeMethods therefore runs after the
        // functions of the classes below it.
        for (const OV_RTTI* pRecord = pClass; pRecord; pRecord = pRecord->GetParent())
            RegisterClassMethodsStub(pState, pRecord);
        pManager->SetClassMethodTable(pState, pClass);
    }
}
