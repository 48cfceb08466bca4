#pragma once
// OvActorScriptHooks: how the actor's script operations start a script function
// on a script node (its callback, the "lua_dialogue" events), draw the chance
// and the cool-down of ambient dialogue, and find and load a spoken line's files.
// The default forwards to the script node (OvSgLuaScriptNode::CallScriptFunction),
// to the engine's generator (RandomIntRange, RandomFloatRange) and to the file
// manager (FileExists, RequestFileLoad); tests install recorders, fixed draws and
// in-memory files.
//
// Ownership: the installer keeps its object alive while installed and uninstalls
// it before destroying it. Thread: main thread. Errors: a node that is no script
// node runs nothing and answers false.
#include <cstdint>

class OvNodeBase;

class OvActorScriptHooks
{
public:
    virtual ~OvActorScriptHooks() = default;
    // Starts the named function of the script node; true when it was found and
    // started. With bReport a missing function is reported on the message lines.
    virtual bool CallScriptFunction(OvNodeBase* pScript, const char* pcFunction, int bReport);
    virtual int32_t RandomIntRange(int32_t iLow, int32_t iHigh);
    virtual float RandomFloatRange(float fLow, float fHigh);
    // A pack file or the disk holds the path (backslashes allowed).
    virtual bool FileExists(const char* pcPath);
    // Loads a definition file on the caller's thread: a counted reference to its
    // file node, or null.
    virtual OvNodeBase* LoadDefinitionFile(const char* pcPath);
    // The first definition of a loaded file node, or null (no reference).
    virtual OvNodeBase* GetFirstDefinition(OvNodeBase* pFile);
};

// Installs the hooks (nullptr restores the default); returns the ones installed before.
OvActorScriptHooks* OvSetActorScriptHooks(OvActorScriptHooks* pHooks);
// Never null.
OvActorScriptHooks& OvGetActorScriptHooks();
