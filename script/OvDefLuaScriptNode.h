#pragma once
// OvDefLuaScriptNode: a script definition of the Lua language. It names a script
// file (normalised to end in ".lua") and keeps the compiled main chunk of that
// file, as a registry reference of the script manager's state, for all its
// instances. The file is compiled once, when the first instance needs it
// (OvLuaScriptManager::EnsureDefinitionCompiled); a failed compile keeps its
// error text and is not tried again until CompileText.
//
// Ownership: reference counted; listed by OvLuaScriptManager. The chunk
// reference lives in the manager's state and is dropped when the state closes.
// Thread: main thread. Errors: compile and file errors become the error text and
// compile state 2; nothing is printed.
#include <cstdint>

#include "script/OvDefScriptNode.h"

enum : int32_t
{
    OV_SCRIPT_NOT_COMPILED = 0,
    OV_SCRIPT_COMPILED = 1,
    OV_SCRIPT_COMPILE_FAILED = 2,
};

class OvDefLuaScriptNode : public OvDefScriptNode
{
    OV_DECLARE_NODE_CLASS(OvDefLuaScriptNode)

public:
    OvDefLuaScriptNode();
    ~OvDefLuaScriptNode() override;

    // Icon and "PassUnhandledMessagesToChildren" (a flag).
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int CreateRuntimeData() override { return 1; }
    // Sets reset pending; returns 1.
    int Reset(OvMessage* pMessage) override;
    void DebugRender() override {}
    void Render() override {}
    // Normalises the file name, then the definition's own handling.
    void OnAttributesChanged(int iReason) override;
    // A new Lua instance listed with its manager, with one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    int32_t GetCompileState() override { return m_iCompileState; }
    int CompileText(const char* pcText) override;
    OvString GetErrorText() override { return m_ErrorText; }

    // The stored form of a script file name: unchanged when empty or when it holds
    // ".lua" in any case; otherwise cut at its first '.' and ".lua" appended.
    static OvString NormaliseScriptFilename(const OvString& name);

    int m_iChunkRef;                         // compiled main function; -2 while none
    OvString m_ErrorText;                    // empty while there is no error
    int32_t m_iCompileState = OV_SCRIPT_NOT_COMPILED;
    uint32_t m_uiPassUnhandledMessages = 0;  // "PassUnhandledMessagesToChildren"
};
