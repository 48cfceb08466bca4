#pragma once
// OvSgProjectorNode ('OPSN'): a placed projector. It owns a camera describing the
// projection and a texture matrix mapping world positions into the projected
// texture (the stage-0 texture of its mesh's first material; the mesh itself is
// never drawn). Its first Update in a scene registers it with the scene (a
// client) for good; every frame the scene then runs RegisterForFrame on it, and
// after the post-update managers the window manager runs UpdateFrustum.
//
// Ownership: counted references to the camera, the scene, the texture and the
// material; the scene's client list holds one reference to the projector, given
// back when it leaves the tree. Thread: main thread. Errors: none; a projector
// without a mesh has no texture and adds no passes.
#include <cstdint>

#include "core/OvMatrix44.h"
#include "render/OvSgEntityNode.h"

class OvDefMaterialNode;
class OvDefTextureNode;
class OvSgCameraNode;
class OvSgSceneNode;

class OvSgProjectorNode : public OvSgEntityNode
{
    OV_DECLARE_NODE_CLASS(OvSgProjectorNode)

public:
    OvSgProjectorNode() = default;
    // Releases material, texture, scene and camera.
    ~OvSgProjectorNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // The camera "OvSgCamera_<last name element>", the mesh's colours made opaque
    // white, the material and texture taken, the identity texture matrix. 1.
    int CreateRuntimeData() override;
    // Drops the camera, then the entity's release.
    void DeleteRuntimeData() override;
    // A projector submits nothing of its own.
    void Render() override {}
    // Registration with the current scene, once.
    void Update() override;
    // The scene's per-frame call: into the per-frame list when near enough, and
    // into the frustum-update queue.
    void OnSceneUpdate() override { RegisterForFrame(); }
    void RegisterForFrame();
    // Camera view, projection and the texture matrix from the placement.
    void UpdateFrustum();
    // Unregisters from the scene and clears ActiveRender.
    void OnRemovingFromTree() override;

    OvSgCameraNode* GetCamera() const { return m_pCamera; }
    OvDefTextureNode* GetTexture() const { return m_pTexture; }
    OvDefMaterialNode* GetMaterial() const { return m_pMaterial; }
    OvSgSceneNode* GetScene() const { return m_pScene; }

    // --- Fields, in the engine's order ----------------------------------------------
    OvSgCameraNode* m_pCamera = nullptr;       // counted
    OvSgSceneNode* m_pScene = nullptr;         // counted
    OvDefTextureNode* m_pTexture = nullptr;    // counted
    OvDefMaterialNode* m_pMaterial = nullptr;  // counted
    OvMatrix44 m_TextureMatrix;
    // Registered in this scene update: the scene's own per-frame call that
    // follows is skipped, so the projector counts once in its first frame.
    bool m_bJustRegistered = false;
    // Set once UpdateFrustum has built the texture matrix: before that the matrix
    // projects nothing meaningful, and the projector adds no passes.
    bool m_bHasTextureMatrix = false;
};
