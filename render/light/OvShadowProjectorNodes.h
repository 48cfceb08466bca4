#pragma once
// Shadow projectors: OvDefShadowProjectorNode ('OSHD'), an entity definition with
// two fields of view, near and far; OvDefShadowHeader ('OSHH'), the 240-byte
// chunk that makes one when level data loads; and OvSgShadowProjectorNode, the
// placed quad that carries its own perspective camera and every frame rebuilds
// its projection (far fixed at 500), view and texture matrix. Nothing is drawn
// for it; the shadow manager also makes ten of its own, without a definition.
//
// Ownership: definitions are counted nodes listed by the shadow manager; the
// instance holds counted references to its camera, material and texture.
// Thread: main thread (the chunk's record is read on the loader thread).
// Errors: a short chunk is refused by the loader's record check; a projector
// without both angles positive keeps its previous projection.
#include <cstdint>

#include "core/OvChunkHeaderBase.h"
#include "core/OvMatrix44.h"
#include "render/OvDefEntityNode.h"
#include "render/OvSgEntityNode.h"

class OvDefMaterialNode;
class OvDefTextureNode;
class OvImageBlockView;
class OvImageCheck;
class OvSgCameraNode;
struct OvDefShadowHeaderRecord;

inline constexpr float OV_SHADOW_PROJECTOR_FAR = 500.0f;

class OvDefShadowProjectorNode : public OvDefEntityNode
{
    OV_DECLARE_NODE_CLASS(OvDefShadowProjectorNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // A new OvSgShadowProjectorNode placed by InitInstance, one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    // --- Fields, in the engine's order -------------------------------------------
    float m_fHorizFov = 90.0f;   // degrees
    float m_fVertFov = 90.0f;    // degrees
    float m_fNear = 0.01f;
    float m_fFar = 1000.0f;
};

class OvDefShadowHeader : public OvChunkHeaderBase
{
public:
    static OV_RTTI s_Rtti;
    OvDefShadowHeader();
    OvDefShadowHeader* CreateNew() override { return new OvDefShadowHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // One OvDefShadowProjectorNode from the chunk, listed by the shadow manager.
    OvDefNode* CreateDefNode() override;
    void ReadStoredSettings(const OvDefShadowHeaderRecord& record);

    uint32_t m_uiTransformFlags = 0;
    OvMatrix44 m_LocalToWorld;
    int32_t m_iAnimatorChannel = -1;
    float m_afProjection[4] = {90.0f, 90.0f, 0.01f, 1000.0f};
    OvRenderLodBlock m_Lod;
};

bool OvReadShadowHeaderRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                              OvImageCheck& rCheck);

class OvSgShadowProjectorNode : public OvSgEntityNode
{
public:
    // No class record of its own: it answers the entity's.
    OvSgShadowProjectorNode* CreateNew() override { return new OvSgShadowProjectorNode; }

    // Makes the projector camera.
    OvSgShadowProjectorNode();
    ~OvSgShadowProjectorNode() override;

    // Quad size from the mesh, the second stream's first entry, colours 0-5 white
    // and uploaded again, the material and its stage-0 texture. 1.
    int CreateRuntimeData() override;
    // Drops the camera, then the entity's release.
    void DeleteRuntimeData() override;
    // The camera's lens, the projection, view and texture matrix; submits nothing.
    void Render() override;
    void Update() override {}

    OvSgCameraNode* GetCamera() const { return m_pCamera; }

    // --- Fields, in the engine's order ----------------------------------------------
    OvSgCameraNode* m_pCamera = nullptr;        // counted
    int32_t m_iMode = 0;                        // 1: 22 degrees without a definition
    float m_fQuadWidth = 0.0f;
    float m_fQuadHeight = 0.0f;
    uint32_t m_auiFirstStreamEntry[4] = {0, 0, 0, 0};
    OvMatrix44 m_Projection;
    OvMatrix44 m_ProjectionCopy;
    OvMatrix44 m_ViewCopy;
    OvDefTextureNode* m_pTexture = nullptr;     // counted
    OvDefMaterialNode* m_pMaterial = nullptr;   // counted
    OvMatrix44 m_TextureMatrix;
    OvMatrix44 m_ViewProjection;
};

// The texture bias: a row vector (x, y, z, w) becomes (0.5x + 0.5z, 0.5z - 0.5y, z, w).
OvMatrix44 OvShadowTextureBias();
