#pragma once
// OvDefScriptNode: the base of every script definition. It names the script
// file (attribute "ScriptFilename") and adds the compile queries a script
// language answers; the base compiles nothing and creates plain OvSgScriptNode
// instances. OvDefLuaScriptNode derives from it.
//
// Ownership: reference counted like every definition; owned by the manager its
// class record names. Thread: main thread. Errors: the base answers failure (0)
// to CompileText and an empty error text.
#include <cstdint>

#include "core/OvDefNode.h"
#include "core/OvString.h"

class OvDefScriptNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefScriptNode)

public:
    OvDefScriptNode();
    ~OvDefScriptNode() override;

    // Icon and the attribute "ScriptFilename" (file-name string).
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The class header keeps its defaults: returns 1.
    int CreateRuntimeData() override { return 1; }
    void DebugRender() override {}
    void Render() override {}
    // A new OvSgScriptNode listed with its manager, with one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    // 0 not compiled, 1 compiled, 2 compiling failed; the base answers 0.
    virtual int32_t GetCompileState() { return 0; }
    // Compiles the text as the definition's script: 1 on success; the base answers 0.
    virtual int CompileText(const char* pcText) { return 0; }
    // The last compile error; the base answers an empty string.
    virtual OvString GetErrorText() { return OvString(); }

    const OvString& GetScriptFilename() const { return m_ScriptFilename; }
    void SetScriptFilename(const OvString& name) { m_ScriptFilename = name; }

    OvString m_ScriptFilename;   // "ScriptFilename"
};
