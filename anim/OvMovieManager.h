#pragma once
// OvMovieManager ('OMOM', open priority -974, category "Cinema"): owns the movie
// classes. Movie nodes exist so that definition files holding them load,
// instantiate and tear down cleanly; the platform part that would play movies is
// empty on this platform, so no movie ever plays. No per-frame work.
//
// Ownership: the class record owns the singleton (s_pInstance). Thread: main
// thread. Errors: none.
#include "core/OvManagerBase.h"

class OvMovieManager : public OvManagerBase
{
public:
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvMovieManager* Get();

    // Name "OvMovieManager", priority -974.
    OvMovieManager();
    ~OvMovieManager() override;
    // Sets the class category "Cinema"; declares nothing.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // OpenPlatform, then 1.
    int Open() override;
    void Close() override {}
    // The platform's movie system: nothing to open here.
    void OpenPlatform() {}
};
