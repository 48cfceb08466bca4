#pragma once
// OvMdlParticleManager ('OVPM'): the manager of the particle systems imported
// from a modelling package (chunk headers, definitions and instances of system,
// emitter, particle shape and field). It keeps the two node lists every manager
// keeps and joins the application's update list at Open; particles are
// simulated by the scene traversal of their nodes, not here.
//
// Ownership: the class record owns the singleton (s_pInstance, the manager slot
// of the thirteen imported-particle records). Thread: main thread only.
// Errors: none.
#include "core/OvManagerBase.h"

class OvMdlParticleManager : public OvManagerBase
{
public:
    static OV_RTTI s_Rtti;
    // The manager slot of every imported-particle record.
    static OvNodeBase* s_pInstance;
    static OvMdlParticleManager* Get();

    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvMdlParticleManager* CreateNew() override { return new OvMdlParticleManager; }

    // Declares nothing.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // Joins the application's update list (which holds a reference); 1.
    int Open() override;
    int CreateRuntimeData() override { return 1; }
    // Nothing: the nodes update themselves.
    void Update() override {}
};
