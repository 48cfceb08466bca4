/*
 * Routes script starts, random draws and definition-file access through one replaceable object.
 * The internal pointer refers to either the built-in default or an installed object, so callers
 * can use the getter's reference without a null check.
 */
#include "actor/OvActorScriptHooks.h"

#include "core/OvRandom.h"
#include "runtime/OvDefFileNode.h"
#include "runtime/OvFileManager.h"
#include "script/OvSgLuaScriptNode.h"

namespace
{
OvActorScriptHooks g_DefaultHooks;
OvActorScriptHooks* g_pHooks = &g_DefaultHooks;
}  // namespace

bool OvActorScriptHooks::CallScriptFunction(OvNodeBase* pScript, const char* pcFunction, int bReport)
{
    auto* pNode = dynamic_cast<OvSgLuaScriptNode*>(pScript);
    return pNode && pNode->CallScriptFunction(pcFunction ? pcFunction : "", bReport);
}

int32_t OvActorScriptHooks::RandomIntRange(int32_t iLow, int32_t iHigh)
{
    // The leading :: picks the engine's global function; without it this member would call itself
    // forever.
    return ::RandomIntRange(iLow, iHigh);
}

float OvActorScriptHooks::RandomFloatRange(float fLow, float fHigh)
{
    return ::RandomFloatRange(fLow, fHigh);
}

bool OvActorScriptHooks::FileExists(const char* pcPath)
{
    OvFileManager* pFiles = OvFileManager::Get();
    return pFiles && pFiles->FileExists(pcPath);
}

OvNodeBase* OvActorScriptHooks::LoadDefinitionFile(const char* pcPath)
{
    OvFileManager* pFiles = OvFileManager::Get();
    return pFiles ? pFiles->RequestFileLoad(pcPath, 0, nullptr, nullptr, nullptr) : nullptr;
}

OvNodeBase* OvActorScriptHooks::GetFirstDefinition(OvNodeBase* pFile)
{
    auto* pFileNode = dynamic_cast<OvDefFileNode*>(pFile);
    // A file node with no definitions answers null as well, so index 0 is read only when it
    // exists.
    return pFileNode && pFileNode->GetDefinitionCount() ? pFileNode->GetDefinitionAt(0) : nullptr;
}

OvActorScriptHooks* OvSetActorScriptHooks(OvActorScriptHooks* pHooks)
{
    // The default is reported as null, so passing the answer back later restores exactly what was
    // there.
    OvActorScriptHooks* pPrevious = g_pHooks == &g_DefaultHooks ? nullptr : g_pHooks;
    g_pHooks = pHooks ? pHooks : &g_DefaultHooks;
    return pPrevious;
}

OvActorScriptHooks& OvGetActorScriptHooks()
{
    return *g_pHooks;
}
