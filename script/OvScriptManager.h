#pragma once
// OvScriptManager: the language-neutral script manager. It owns the two script
// base classes (OvDefScriptNode, OvSgScriptNode) and runs nothing itself; the
// Lua manager (OvLuaScriptManager) derives from OvManagerBase directly and owns
// the Lua classes.
//
// Ownership: made by its class record at start-up (static singleton) and kept in
// s_pInstance, the manager slot of the base classes. Thread: main thread.
// Errors: none; Open always succeeds.
#include "core/OvManagerBase.h"

class OvScriptManager : public OvManagerBase
{
public:
    // "OvScriptManager", 'OSPM', 192 bytes, parent OvManagerBase, manager singleton.
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    // The singleton, or null before the class records are built.
    static OvScriptManager* Get();

    OvScriptManager();
    ~OvScriptManager() override;

    // Icon "Icons/OvScriptNode.bmp" and editor group "AI"; no attribute.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvNodeBase* CreateNew() override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    void Render() override {}
    void Update() override {}
    int Open() override { return 1; }
};
