#pragma once
// OvPostProcessManager ('OPTM', category "Sfx"): the manager singleton that owns
// the scratch-target pool of OvPostProcessManagerBase. Once every manager has
// opened it asks for the shared category-7 screen copy, so the target exists
// before the first frame.
//
// Ownership: the class record owns the singleton; the pool owns its targets.
// Thread: main thread. Errors: none reported; a failed start-up request leaves
// the entry empty and the next request tries again.
#include "core/OV_RTTI.h"
#include "render/gl/OvPostProcessManagerBase.h"

inline constexpr uint32_t OV_SCREEN_COPY_START_WIDTH = 512;

class OvPostProcessManager : public OvPostProcessManagerBase
{
public:
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvPostProcessManager* Get();

    OvPostProcessManager();
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvPostProcessManager* CreateNew() override { return new OvPostProcessManager; }
    // The class category "Sfx".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The start-up request (7, 512, 0, 0).
    void PostOpen() override;
};
