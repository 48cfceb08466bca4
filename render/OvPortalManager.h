#pragma once
// OvPortalManager: the manager singleton of the portal system ('OPOM', open
// priority -600). For now it has its class record and construction; the
// portal walk, linking and camera area tracking are added with the portal work.
//
// Ownership: the class record owns the singleton. Thread: main thread.
// Errors: nothing is reported.
#include "core/OvManagerBase.h"

class OvPortalManager : public OvManagerBase
{
public:
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvPortalManager* Get();

    // Name "OvPortalManager", priority -600.
    OvPortalManager();
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
};
