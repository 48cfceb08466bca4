#pragma once
// OvAIManager ('OAIM', category "AI"): the manager of the AI category. It has no
// nodes and does no work; its Open joins no list. It exists so that the category
// has a manager with an icon.
//
// Ownership: the class record owns the one manager. Thread: main thread.
// Errors: none.
#include "core/OvManagerBase.h"

class OvAIManager : public OvManagerBase
{
public:
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;

    OvAIManager();
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvAIManager* CreateNew() override { return new OvAIManager; }
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    void Render() override {}
    void Update() override {}
    int Open() override { return 1; }
};
