#pragma once
// OvGadgetManager ("OvGadgetManager", 'OGTM', category "Utils"): owns the engine's
// built-in editor gadgets. At start-up it builds the reference grid definition
// "GadTools_Grid" (disabled) and the controller definition "GadTools_Controller"
// (enabled) and lists both; cube and label definitions come from loaded data
// through their class records, which name this manager.
//
// Ownership: the class record owns the singleton; the manager holds one
// reference on each of its two definitions (and lists them). Thread: main thread.
// Errors: a material name the material manager does not know leaves the mesh
// packet without a material; nothing is reported.
#include <cstdint>

#include "core/OvManagerBase.h"

class OvDefControllerNode;
class OvDefGridNode;

class OvGadgetManager : public OvManagerBase
{
public:
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvGadgetManager* Get();

    OvGadgetManager();
    // Releases both definitions.
    ~OvGadgetManager() override;

    // Category "Utils"; the class record's first record word becomes 0.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvGadgetManager* CreateNew() override { return new OvGadgetManager; }
    // Lets the grid, then the controller definition go; then the manager base's.
    void DeleteRuntimeData() override;
    int CreateRuntimeData() override { return Init(); }
    void DebugRender() override {}
    void Render() override {}
    void Update() override {}
    int Open() override { return 1; }

    // Builds and lists the grid (disabled) and the controller definition; 1.
    int Init();

    OvDefGridNode* GetGridDefinition() const { return m_pGrid; }
    OvDefControllerNode* GetControllerDefinition() const { return m_pController; }

private:
    OvDefGridNode* m_pGrid = nullptr;              // counted
    OvDefControllerNode* m_pController = nullptr;  // counted
};
