#pragma once
// OvSaveDataManager: the save-data manager the engine instantiates
// ("OvSaveDataManager", 'OSDM', default priority -600, category "Core"). On this
// platform its storage operations are those of OvSaveDataManagerBase and store
// nothing: the manager joins the update list when it opens and does nothing else.
//
// Ownership: made by its class record at start-up (static singleton, stored in
// s_pInstance, the global save-data slot); the application caches it too.
// Thread: main thread. Errors: none.
#include "runtime/OvSaveDataManagerBase.h"

class OvSaveDataManager : public OvSaveDataManagerBase
{
public:
    // "OvSaveDataManager", 'OSDM', 240 bytes, parent OvSaveDataManagerBase,
    // manager singleton.
    static OV_RTTI s_Rtti;
    // The global save-data slot: the singleton once built.
    static OvNodeBase* s_pInstance;
    // The singleton, or null before the class records are built or after they are released.
    static OvSaveDataManager* Get();

    // Names the manager "OvSaveDataManager".
    OvSaveDataManager();
    ~OvSaveDataManager() override;

    // No attributes; category "Core".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvNodeBase* CreateNew() override { return new OvSaveDataManager; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }

    // The platform's own query; nothing to answer here.
    virtual int ReservedPlatformQuery() { return 0; }
};
