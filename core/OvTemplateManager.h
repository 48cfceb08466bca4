#pragma once
// OvTemplateManager: the manager of the template classes (the plain and transform
// template definitions, their normal-mode instances and the template chunk
// header). It lists their definitions (appended at the end of its list) and
// instances and receives their last release; it joins no frame phase and keeps
// its name when closed. Its menu offers the two "Add Template ..." entries.
//
// Ownership: made by its class record at start-up (static singleton), stored in
// s_pInstance, the manager slot of every template class record.
// Thread: as the manager base. Errors: as the manager base.
#include "core/OvManagerBase.h"

class OvMenu;

class OvTemplateManager : public OvManagerBase
{
public:
    // "OvTemplateManager", 'OTEM', 192 bytes, parent OvManagerBase, manager singleton.
    static OV_RTTI s_Rtti;
    // The manager slot of the template classes: the singleton once built.
    static OvNodeBase* s_pInstance;
    // The singleton, or null before the class records are built.
    static OvTemplateManager* Get();

    OvTemplateManager();
    ~OvTemplateManager() override;

    // No attributes; the template icon, class flags 1 and 0, the two menu entries
    // and category "Core".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvNodeBase* CreateNew() override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }

    int Open() override { return 1; }
    // Keeps the name.
    void Close() override {}

    // Adds "Add Template Node" (parameter 'OTED') and "Add Template Transform
    // Node" (parameter 'OTET') under the menu's root, each flag 1, kind 1, id 1.
    static void AddTemplateMenuEntries(OvMenu* pMenu);
};
