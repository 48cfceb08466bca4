#pragma once
// Projection painting: brushes projected from a camera are painted into the
// textures of a model at run time, as a slide projector would paint onto an
// object if the paint stuck. The node keeps a list of stages; a stage owns a
// render texture that stands in for one texture of the model (the paint
// texture), a private scene holding one instance of the model, a camera (the
// projector) and a projection material whose program draws the model in texture
// space. Painting adds the brush to exactly the texels the camera sees;
// clearing fills the paint texture with one colour. Every pass goes through a
// pooled off-screen window handed to the window manager's main window; the node
// draws nothing into the scene it lives in.
//
// Ownership: the node owns its stage records and holds one counted reference on
// everything a stage makes or is given (materials, textures, camera, scene,
// projected instance), and on each queued request's camera and ring material.
// ReleaseStages drops them all (DeleteRuntimeData, destruction). The material
// ring is class-level, shared by every node, and released at program exit
// after every node. A stage's projected instance draws with the stage's
// projection material as its override material, which holds no reference: the
// stage keeps that material counted while it is set there.
// Thread: main thread only (game code, the update and render traversals).
// Errors: missing arguments answer none or -1 and build nothing; a pass without
// a brush texture is skipped silently.
#include <cstdint>
#include <vector>

#include "core/OvDefNode.h"
#include "core/OvPtrArray.h"
#include "core/OvRGBA.h"
#include "core/OvSgNode.h"

class OvDefEntityNode;
class OvDefMaterialNode;
class OvDefTextureNode;
class OvSgCameraNode;
class OvSgSceneNode;

// One painted texture.
struct OvProjectionPaintStage
{
    uint32_t m_uiStageNumber = 0;                    // material stage painted (AddStagesFromMaterial), else 0
    OvDefMaterialNode* m_pProjectionMaterial = nullptr;   // counted
    OvDefTextureNode* m_pPaintTexture = nullptr;     // counted; the render texture painted into
    OvDefTextureNode* m_pBrushTexture = nullptr;     // counted; none: never painted
    OvSgCameraNode* m_pCamera = nullptr;             // counted; the projector
    uint32_t m_uiStageType = 0;                      // stage-0 type of the material when painting
    OvSgNode* m_pProjectedInstance = nullptr;        // counted
    OvSgSceneNode* m_pScene = nullptr;               // counted
    OvPtrArray m_SceneList;                          // scene roots a paint pass draws (the scene)
    uint32_t m_uiPaintPending = 0;                   // 1: paint at the next Render
    OvRGBA m_ClearColour;                            // 0x00000000 for a new stage
    float m_afBrushColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};        // r, g, b, a
    float m_afBrushScaleOffset[4] = {1.0f, 1.0f, 0.0f, 0.0f};   // scale u, v, offset u, v
    uint32_t m_uiClearPending = 0;                   // 1: clear at the next Render
    float m_fRotation = 0.0f;                        // radians, about the projection axis
    uint32_t m_uiFacingFalloff = 1;                  // 1: no paint on surfaces turned away
};

// One QueuePaint call.
struct ProjectionPaintRequest
{
    int32_t m_iStage = -1;                        // -1 once released
    OvSgCameraNode* m_pCamera = nullptr;          // counted, or none
    OvDefMaterialNode* m_pMaterial = nullptr;     // counted ring material
};

// Texture-stage types the stages use.
inline constexpr uint32_t OV_PP_STAGE_TYPE_DEFAULT = 2;
inline constexpr uint32_t OV_PP_STAGE_TYPE_FILTERED = 15;
// The projection-paint entry of the screen-effect program table.
inline constexpr uint32_t OV_SFX_PROGRAM_PROJECTION_PAINT = 9;
// Render target, render target with forced filtering, with no alpha.
inline constexpr uint32_t OV_PP_FORMAT_RENDER_TARGET = 0x2000u;
inline constexpr uint32_t OV_PP_FORMAT_FILTERED = 0x4000u;
inline constexpr uint32_t OV_PP_FORMAT_NO_ALPHA = 0x80000u;
// Materials the ring holds once no request is waiting.
inline constexpr uint32_t OV_PP_RING_SIZE = 40;
// The command of a CALLBACK message that clears every stage.
inline constexpr uint16_t OV_PP_CMD_CLEAR_ALL = 256;

// The leaf of a node or texture name: the part after the last '|', '\' or '/'
// (a separator in the first character does not count; a trailing one gives an
// empty leaf); "NoName" for no name.
const char* OvProjectionPaintLeafName(const char* pcName);

class OvDefProjectionPaintNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefProjectionPaintNode)

public:
    // Icons only: the definition holds no data.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int CreateRuntimeData() override;
    // The instance with its arrays empty, attached with Instantiate; one
    // reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvSgProjectionPaintNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvSgProjectionPaintNode)

public:
    OvSgProjectionPaintNode() = default;
    ~OvSgProjectionPaintNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // ReleaseStages, then the scene-node part.
    void DeleteRuntimeData() override;
    // DebugRender of every stage's camera.
    void DebugRender() override;
    // Clears, own paints, then the queued requests, each as a pooled window
    // submitted to the main window in that order.
    void Render() override;
    void Draw(void*) override {}
    // Drops the requests once Render has drawn them.
    void Update() override;
    // 1, no flag changes.
    int Trigger(OvMessage* pMessage) override;
    // A CALLBACK command 256 clears every stage at the next Render; every
    // message then goes on to the scene node's handling.
    void HandleMessage(OvMessage* pMessage) override;

    // --- Stages --------------------------------------------------------------------------
    // One stage per set mask bit below M's stage count; answers the display
    // material (one reference for the caller), or none when D or M is missing or
    // the mask is 0. Width and height 0 or less take the source texture's size.
    virtual OvDefMaterialNode* AddStagesFromMaterial(OvDefEntityNode* pDefinition, OvDefMaterialNode* pMaterial,
                                                     uint32_t uiMask, int32_t iWidth, int32_t iHeight,
                                                     uint32_t uiFormat);
    virtual uint32_t GetStageCount() const { return m_Stages.GetCount(); }
    // The stage record, or none past the count.
    virtual OvProjectionPaintStage* GetStage(uint32_t uiIndex) const;
    // A stage painting a new instance of D into a new paint texture; its index,
    // or -1 without D.
    virtual int32_t AddStageForDefinition(OvDefEntityNode* pDefinition, uint16_t uiWidth, uint16_t uiHeight);
    // A stage painting instance I into texture T (both counted by the stage);
    // its index, or -1 when either is missing.
    virtual int32_t AddStageForInstance(OvSgNode* pInstance, OvDefTextureNode* pTexture);

    // --- Passes ------------------------------------------------------------------------------
    // Marks the stage for a clear at the next Render; nothing past the count.
    virtual void RequestStageClear(uint32_t uiIndex);
    // Queues a paint of the stage through C (its own camera without one) with a
    // ring material carrying this request's brush settings; answers that
    // material (one reference for the caller), or none past the count or for a
    // stage without a brush texture.
    virtual OvDefMaterialNode* QueuePaint(uint32_t uiIndex, OvSgCameraNode* pCamera);

    // Brush texture, stage type, constants and state of M for painting stage i
    // through camera C.
    void SetStageMaterialConstants(uint32_t uiIndex, OvDefMaterialNode* pMaterial, OvSgCameraNode* pCamera);
    // The two passes, each one pooled window submitted to the main window.
    void ClearStage(uint32_t uiIndex);
    void PaintStage(uint32_t uiIndex, OvSgCameraNode* pCamera, OvDefMaterialNode* pMaterial);
    // Everything the stages and requests hold, and the display definition.
    void ReleaseStages();

    // --- Queries ------------------------------------------------------------------------------
    const std::vector<ProjectionPaintRequest>& GetRequests() const { return m_Requests; }
    uint32_t AreRequestsDrawn() const { return m_uiRequestsDrawn; }
    OvDefEntityNode* GetDisplayDefinition() const { return m_pDisplayDefinition; }

    // The class-level ring: count, capacity, cursor, material i (no reference).
    static uint32_t GetRingCount();
    static uint32_t GetRingCapacity();
    static uint32_t GetRingCursor();
    static OvDefMaterialNode* GetRingMaterial(uint32_t uiIndex);
    // Drops every ring material and frees the ring (registered to run at exit).
    static void ReleaseRing();

private:
    OvProjectionPaintStage* NewStage();
    // Camera, paint texture and names of a new stage.
    void InitStageRenderTexture(OvProjectionPaintStage& rStage, OvDefTextureNode* pSource, uint32_t uiKind,
                                int32_t iWidth, int32_t iHeight, uint32_t uiFormat);
    void CreateStageMaterial(OvProjectionPaintStage& rStage);
    // A new scene named pcName made the stage's only scene root.
    void MakeStageScene(OvProjectionPaintStage& rStage, const char* pcName);
    // Identity placement and the override material on the projected instance.
    void PlaceInstance(OvProjectionPaintStage& rStage);
    void DropRequests();

    OvDefEntityNode* m_pDisplayDefinition = nullptr;   // counted
    OvPtrArray m_Stages;                                // OvProjectionPaintStage*, owned
    std::vector<ProjectionPaintRequest> m_Requests;
    uint32_t m_uiRequestsDrawn = 0;
};
