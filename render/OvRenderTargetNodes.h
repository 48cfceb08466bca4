#pragma once
// The render-target entity: its definition (OvDefRenderTargetNode, 'OTDN'), its
// instance (OvSgRenderTargetNode, no class record of its own) and its chunk
// header (OvDefRenderTargetHeader, 'OTDH', 336 bytes: the projector chunk's
// layout with the update word at 256). They declare no attributes. The
// instance owns a camera that follows it and an off-screen window that draws
// the current window's scenes from that camera into the stage-0 texture of its
// mesh's material, never, once, every frame or at a rate, and only while that
// texture is on screen. Windows are reached through OvAreaWindowServices.
//
// Ownership: counted definitions and instances listed by the entity manager; the
// header belongs to its image. The instance holds counted references on its
// texture, camera and window. Thread: main thread. Errors: none reported; a
// mesh-less entity has no texture and never renders.
#include <cstdint>

#include "render/OvDefEntityNode.h"
#include "render/OvDefViewHeader.h"
#include "render/OvSgEntityNode.h"

class OvDefRenderTargetNode : public OvDefEntityNode
{
    OV_DECLARE_NODE_CLASS(OvDefRenderTargetNode)

public:
    OvDefRenderTargetNode() = default;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // An OvSgRenderTargetNode made as every entity instance (fog and scattering
    // copied), then with its update mode, rate and ext flag from the update word.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
    OvSgEntityNode* NewInstance() const override;

    // --- Fields, in the engine's order -------------------------------------------
    float m_fFirstAngle = 90.0f;    // degrees; the camera's "VertFov"
    float m_fSecondAngle = 90.0f;   // degrees; the camera's "HorizFov"
    float m_fNear = 0.01f;
    float m_fFar = 1000.0f;
    uint32_t m_uiUpdateWord = 0;    // bits 0-2 update mode, bits 3-10 renders per second
};

// Ext flag set on render-target definitions and instances made from a chunk.
inline constexpr uint32_t OV_RENDER_TARGET_EXT_FLAG = 0x4000u;
inline uint32_t OvRenderTargetUpdateMode(uint32_t uiWord) { return uiWord & 7u; }
inline uint32_t OvRenderTargetRate(uint32_t uiWord) { return (uiWord >> 3) & 0xFFu; }

class OvSgCameraNode;
class OvWindowDisplayLists;

// The instance of a render-target entity; it keeps the entity instance's class
// record.
class OvSgRenderTargetNode : public OvSgEntityNode
{
public:
    OvSgRenderTargetNode() = default;
    // Releases the window, the camera and the texture.
    ~OvSgRenderTargetNode() override;
    // The quad's size and first stream entry (four-vertex meshes), white vertex
    // colours re-uploaded, the stage-0 texture, then the camera
    // "CameraForRenderTarget_<name>" with the definition's lens and the window
    // that renders into the texture, each made once. 1.
    int CreateRuntimeData() override;
    // Releases the window and the camera, then the entity's run-time data.
    void DeleteRuntimeData() override;
    // Replaces the camera (counted); the window, when made, shows it.
    virtual void SetCamera(OvSgCameraNode* pCamera);
    // Timer 0, render pending 1, the update mode again from the definition, then
    // the entity instance's reset.
    int Reset(OvMessage* pMessage) override;
    // The entity instance's update, then the render request by update mode: 0
    // clears it; 1 sets it and switches to mode 5; 2 sets it; 3 sets it and adds
    // 1/rate to the timer when the timer has run out, then counts the frame time
    // off the timer; other modes leave it. Then, unless the camera is fixed, the
    // camera takes the entity's world matrix with orthonormal axes.
    void Update() override;
    // Draws nothing itself: when a render is pending and the texture is on
    // screen, queues the window (white clear, the current window's scenes, the
    // entity's fog and scattering) into the window being rendered.
    void Render() override;

    OvWindowDisplayLists* GetWindow() const { return m_pWindow; }
    OvSgCameraNode* GetCamera() const { return m_pCamera; }

    // --- Fields, in the engine's order -------------------------------------------
    uint8_t m_uiRate = 30;            // renders per second in mode 3
    uint8_t m_uiCameraFixed = 0;      // bit 0: the camera does not follow the entity
    float m_fQuadWidth = 0.0f;
    float m_fQuadHeight = 0.0f;
    uint32_t m_auiFirstStreamEntry[4] = {};
    OvNodeBase* m_pTexture = nullptr;  // counted, rendered into
    float m_fTimer = 0.0f;            // seconds to the next render in mode 3
    uint32_t m_uiUpdateMode = 0;      // 5 after a mode-1 request
    uint32_t m_uiRenderPending = 1;
    OvSgCameraNode* m_pCamera = nullptr;        // counted
    OvWindowDisplayLists* m_pWindow = nullptr;  // counted (window node)

private:
    void AdvanceRequest(float fFrameDelta);
    void FollowEntity();
    friend class OvRenderTargetTestAccess;
};

class OvDefRenderTargetHeader : public OvDefViewHeader
{
public:
    static OV_RTTI s_Rtti;
    // Class id 'OTDH', the entity chunk's defaults, definitions of class 'OTDN'.
    OvDefRenderTargetHeader();
    OvDefRenderTargetHeader* CreateNew() override { return new OvDefRenderTargetHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvDefEntityNode* NewDefinition() const override { return new OvDefRenderTargetNode; }
    // The entity definition, plus the angles, near, far, the update word and ext
    // flag OV_RENDER_TARGET_EXT_FLAG.
    OvDefNode* CreateDefNode() override;
};
