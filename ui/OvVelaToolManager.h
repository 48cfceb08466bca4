#pragma once
// OvVelaToolManager ('OSUM'): the engine manager of the UI layout runtime. It
// gives screens the UI SceneManager, owns the global custom-texture table (searched
// after a package's own) and the layout view, and at start-up makes the one
// OvVelaToolNode ("VelaTool_Renderer") under "OverlayScene". Open priority -920,
// after the scene graph manager.
//
// Ownership: the class record owns the singleton; it holds one reference to the
// tool node from CreateRuntimeData to DeleteRuntimeData. Thread: main thread.
// Errors: none; without "OverlayScene" the node is made without a parent.
#include "core/OvManagerBase.h"
#include "ui/CLayoutView.h"
#include "ui/CustomTextureManager.h"

class OvVelaToolNode;
class SceneManager;

class OvVelaToolManager : public OvManagerBase
{
public:
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvVelaToolManager* Get();
    // The manager's global table, or null when there is no manager.
    static const CustomTextureTable* FindGlobalTextures();

    OvVelaToolManager();
    ~OvVelaToolManager() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    OvNodeBase* CreateNew() override { return new OvVelaToolManager; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // Makes the tool node, hangs it under "OverlayScene", names it and starts
    // the layout view; 1.
    int CreateRuntimeData() override;
    // Takes the tool node out of the tree and lets it go.
    void DeleteRuntimeData() override;
    int Open() override { return 1; }
    void Close() override;
    void Update() override {}
    void Render() override {}

    static SceneManager& GetSceneManager();
    CustomTextureTable& GetGlobalTextures() { return m_GlobalTextures; }
    CLayoutView& GetLayoutView() { return m_LayoutView; }
    OvVelaToolNode* GetToolNode() const { return m_pToolNode; }

    CustomTextureTable m_GlobalTextures;   // grow step 1024, closed at Close
    CLayoutView m_LayoutView;
    OvVelaToolNode* m_pToolNode = nullptr; // counted
};
