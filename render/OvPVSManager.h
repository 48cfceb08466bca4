#pragma once
// OvPVSManager: the manager singleton of the potentially-visible-set volumes
// ('OVPV', open priority -899). Its Enabled base flag switches the gathering of
// entity sections through the sets on. For now it has its class record and
// construction; volumes and the gathering are added with the PVS work.
//
// Ownership: the class record owns the singleton. Thread: main thread.
// Errors: nothing is reported.
#include "core/OvManagerBase.h"

class OvPVSManager : public OvManagerBase
{
public:
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvPVSManager* Get();

    // Name "OvPVSManager", priority -899.
    OvPVSManager();
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }

    bool IsGatheringEnabled() const { return (m_uiBaseFlags & Bnf_Enabled) != 0; }
};
