#pragma once
// The planar reflector entity: its definition (OvDefReflectorNode, 'ORDN'), its
// instance (OvSgReflectorNode, 'ORIN') and its chunk header
// (OvDefReflectorHeader, 'ORDH', the projector chunk's 336-byte layout with the
// reflector flags at byte 256). They declare no attributes besides their icon.
// The instance draws nothing itself: its mesh gives the mirror's size, facing
// and the render-target texture that level materials show; when due it queues
// its own off-screen window into the window being rendered, through a camera at
// the mirrored eye. The entity manager's "m_uiEnableReflectors" gates it.
// Windows are reached through OvAreaWindowServices (render/gl implements them).
//
// Ownership: counted nodes listed by the entity manager; the instance holds
// counted references on its window, its three cameras and its texture.
// Thread: main thread (update and render traversals). Errors: none reported;
// without a definition or a mesh nothing renders.
#include <cstdint>

#include "render/OvDefEntityNode.h"
#include "render/OvDefViewHeader.h"
#include "render/OvSgEntityNode.h"

class OvDefReflectorNode : public OvDefEntityNode
{
    OV_DECLARE_NODE_CLASS(OvDefReflectorNode)

public:
    OvDefReflectorNode() = default;
    // Only the icon.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // An OvSgReflectorNode made as every entity instance (fog and scattering
    // copied), with its update mode from bits 2-4 of the flags.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
    OvSgEntityNode* NewInstance() const override;

    // --- Fields, in the engine's order (the four projection values are unused) ---
    float m_fHorizFov = 90.0f;
    float m_fVertFov = 90.0f;
    float m_fNear = 0.01f;
    float m_fFar = 1000.0f;
    uint32_t m_uiReflectorFlags = 0;   // OV_REFLECTOR_* below
};

// The reflector flags: bit 0 refracts (a see-through surface) instead of
// mirroring, bits 2-4 the update mode, bits 5-12 updates per second for mode 3.
inline constexpr uint32_t OV_REFLECTOR_REFRACT = 0x1u;
inline bool OvReflectorRefracts(uint32_t uiFlags) { return (uiFlags & OV_REFLECTOR_REFRACT) != 0; }
inline uint32_t OvReflectorUpdateMode(uint32_t uiFlags) { return (uiFlags >> 2) & 7u; }
inline uint32_t OvReflectorRate(uint32_t uiFlags) { return (uiFlags >> 5) & 0xFFu; }

class OvSgCameraNode;
class OvWindowDisplayLists;

class OvSgReflectorNode : public OvSgEntityNode
{
    OV_DECLARE_NODE_CLASS(OvSgReflectorNode)

public:
    OvSgReflectorNode() = default;
    // Releases the named camera, the window, both reflection cameras and the texture.
    ~OvSgReflectorNode() override;
    // Only the icon.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Init: the mesh's x and y extents, its first normal as the plane normal,
    // white vertex colours re-uploaded, the stage-0 texture, the reflection and
    // spare cameras and the off-screen window "OvRelectorWindow_<name>" drawing
    // into the texture. 0 without a definition.
    int CreateRuntimeData() override;
    // Releases the named camera, the window and both reflection cameras, then the
    // entity's run-time data.
    void DeleteRuntimeData() override;
    // Detaches the named camera and drops its held area, then the transform
    // node's removal.
    int RemoveFromTree(int bRecursive, int bNotify) override;
    // Timer 0, render request 1, the update mode again from the definition's
    // flags, then the transform node's reset.
    int Reset(OvMessage* pMessage) override;
    // With a definition: the entity instance's update, then the render request
    // by update mode at the definition's rate (OvAdvanceViewRequest).
    void Update() override;
    // Draws nothing itself: when due, queues the reflection window into the
    // window being rendered and aims the reflection camera (see the .cpp).
    void Render() override;
    // Sets the reflection camera's lens, projection, mirrored frame, view and
    // view-projection from the active camera and the reflector's world matrix.
    void UpdateReflectionCamera();

    OvWindowDisplayLists* GetWindow() const { return m_pWindow; }
    OvSgCameraNode* GetReflectionCamera() const { return m_pReflectionCamera; }

    // --- Fields, in the engine's order -------------------------------------------
    OvWindowDisplayLists* m_pWindow = nullptr;     // counted (window node)
    OvSgCameraNode* m_pReflectionCamera = nullptr; // counted, "OvReflectorCamera", the window's Active_Camera
    OvSgCameraNode* m_pSpareCamera = nullptr;      // counted, never rendered with
    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
    float m_fHalfWidth = 0.0f;
    float m_fHalfHeight = 0.0f;
    float m_fRefractionRatio = 1.0f;
    float m_afDepthScale[3] = {1.0f, 1.0f, 1.0f};   // per-axis factor of the refracting eye depth
    OvNodeBase* m_pNamedCamera = nullptr;          // counted, named after the definition
    float m_afPlaneNormal[4] = {};                 // mesh space
    OvNodeBase* m_pTexture = nullptr;              // counted render target
    float m_fTimer = 0.0f;              // seconds to the next timed update
    uint32_t m_uiUpdateMode = 0;        // 5 after the single request of mode 1
    uint32_t m_uiRenderRequest = 1;

private:
    void AdvanceRequest(float fFrameDelta);
    void ReleaseViews();
    friend class OvReflectorTestAccess;
};

class OvDefReflectorHeader : public OvDefViewHeader
{
public:
    static OV_RTTI s_Rtti;
    // Class id 'ORDH', the entity chunk's defaults, definitions of class 'ORDN'.
    OvDefReflectorHeader();
    OvDefReflectorHeader* CreateNew() override { return new OvDefReflectorHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvDefEntityNode* NewDefinition() const override { return new OvDefReflectorNode; }
    // The entity definition, plus the four projection values and the reflector flags.
    OvDefNode* CreateDefNode() override;
};
