#pragma once
// OvFolderManager ('OFLM'): owns folder definitions and instances, which group
// nodes in the scene tree. It has no behaviour of its own.
//
// Ownership: a manager singleton owned by its class record. Thread: main thread.
// Errors: none.
#include "core/OvManagerBase.h"

class OvFolderManager : public OvManagerBase
{
public:
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;

    OvFolderManager();
    ~OvFolderManager() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    void Render() override {}
    void Update() override {}
    int Open() override { return 1; }
};
