#pragma once
// OvRampManager: the manager singleton of every ramp class and of the
// set-attribute nodes; its editor menu creates them. It drives nothing per frame:
// ramp instances update in the scene's update traversal.
//
// Ownership: made by its class record before main and kept in s_pInstance.
// Thread: main thread. Errors: none.
#include "core/OvManagerBase.h"

class OvRampManager : public OvManagerBase
{
    OV_DECLARE_NODE_CLASS(OvRampManager)

public:
    static OvNodeBase* s_pInstance;

    OvRampManager();
    ~OvRampManager() override;

    // Icon, category "Core" and the three sub-menus of ramps and setters.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The manager keeps its lists.
    void DeleteRuntimeData() override {}
    void DebugRender() override {}
    void Render() override {}
    void Update() override {}
    int Open() override { return 1; }
};
