#pragma once
// OvSceneGraphManager: owns the scenes. It makes the two built-in scenes
// ("OvDefaultScene" shown by "OvDefaultWindow", "OverlayScene" shown by
// "OverlayWindow"), hands out new scenes, drives the per-frame scene update in
// list order (newest first) and tells lights, projectors and areas which scene or
// area is being updated or drawn.
//
// Ownership: the class record owns the singleton. The two built-in scene fields
// hold counted references; the updating scene and the two area fields are plain
// pointers set and cleared around one traversal. Thread: main thread.
// Errors: CreateRuntimeData answers 0 when the windows that show the built-in
// scenes do not exist.
#include <cstdint>

#include "core/OvManagerBase.h"
#include "runtime/OvNeighbourInterfaces.h"

class OvSgSceneNode;

class OvSceneGraphManager : public OvManagerBase, public OvSceneGraphManagerInterface
{
public:
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvSceneGraphManager* Get();

    // Name "OvSceneGraphManager", priority -945.
    OvSceneGraphManager();
    ~OvSceneGraphManager() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    void DeleteRuntimeData() override;
    int CreateRuntimeData() override;
    void Update() override {}
    void Render() override {}
    int Open() override;

    // A new scene with default settings, in front of the instance list, with a
    // reference for the caller.
    virtual OvSgSceneNode* CreateScene();
    // Links the node as the first child of the default scene.
    virtual void AddToDefaultScene(OvSgNode* pNode);

    // The frame driver's scene update: every listed scene with Enabled and
    // ActiveUpdate, in list order.
    void UpdateAllScenes();

    // Root 0 is the default scene, root 1 the overlay scene; the index the
    // application attaches to (2) has no scene of its own and answers the
    // default scene. Other indices, and roots not made yet, answer null.
    OvSgNode* GetRootNode(int iIndex) const override;

    OvSgSceneNode* GetDefaultScene() const { return m_pDefaultScene; }
    OvSgSceneNode* GetOverlayScene() const { return m_pOverlayScene; }

    // --- Fields, in the engine's order ------------------------------------------
    OvSgSceneNode* m_pDefaultScene = nullptr;   // counted
    OvSgSceneNode* m_pOverlayScene = nullptr;   // counted
    OvSgSceneNode* m_pUpdatingScene = nullptr;  // plain: set during a scene's update
    OvSgNode* m_pRenderingArea = nullptr;       // plain: set by an area while it draws
    OvSgNode* m_pUpdatingArea = nullptr;        // plain: set by an area while it updates
    // The debug highlight switch (0 or 1): collision meshes draw solid white.
    uint32_t m_uiDebugHighlight = 0;

private:
    void ReleaseScenes();
};
