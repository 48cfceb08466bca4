#pragma once
// Depth of field ('ODOD' / 'ODOI'): blurs the frame by distance from the
// camera. Render queues the node in "RenderList_DOF" while the camera manager
// has a current camera and the window manager a scene depth texture; Draw copies
// the frame into two pooled targets of category 6 (full and half size), blurs
// the half-size copy through a quarter-size target of category 4, and draws one
// full-screen pass with program 12 of the screen-effect table, which mixes the
// sharp and the blurred copy by the scene depth against the focus zone.
//
// Ownership: the instance owns its material by value (three stages whose
// texture references it holds). Thread: main thread. Errors: none reported; a
// missing target, blit manager or window makes Draw do nothing that frame.
#include <cstdint>

#include "core/OvVector4.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/post/OvScreenEffect.h"

class OvSgCameraNode;

// Bit 9 of the entity manager's render-debug word: a depth-of-field node rendered.
inline constexpr uint32_t OV_RENDER_DEBUG_DEPTH_OF_FIELD = 0x200u;
inline constexpr uint32_t OV_SFX_PROGRAM_DEPTH_OF_FIELD = 12;
inline constexpr int32_t OV_DOF_BLUR_PASSES = 5;

// (near plane, focus target, far plane, blurriness) of the program's constant:
// each distance as z / w of (0, 0, d, 1) through the camera's projection, the
// focus zone clamped to the camera's NearZ .. FarZ.
OvVector4 OvDofConstant(const OvSgCameraNode& camera, float fFocalLength, float fFocusWidthNear,
                        float fFocusWidthFar, float fBlurriness);

class OvSgDOF : public OvSgScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvSgDOF)

public:
    // Three empty stages, general program 4, blending and alpha test on, depth
    // write and test off, depth function "Always", blend "Over (SrcModDst)".
    OvSgDOF();
    // "FocusWidthNear", "FocusWidthFar", "FocalLength", "Blurriness" (at least 0).
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Pixel constant 0, submission bank (5, 10, 0, 1); 1.
    int CreateRuntimeData() override;
    void Render() override;
    void Draw(void* pDisplayListEntry) override;

    OvDefMaterialNode& GetMaterial() { return m_Material; }

    // --- Fields, in the engine's order ----------------------------------------------
    OvDefMaterialNode m_Material;
    float FocalLength = 10.0f;       // metres from the camera that stay sharp
    float FocusWidthNear = 5.0f;     // metres in front of it at which the blur is complete
    float FocusWidthFar = 40.0f;     // metres behind it at which the blur is complete
    float Blurriness = 0.0f;         // 0 no visible effect, 1 full
    int32_t m_iBlurPasses = OV_DOF_BLUR_PASSES;
};

class OvDefDOF : public OvDefScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvDefDOF)

public:
    // "Add FilterColour".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;

protected:
    OvSgNode* NewInstance() const override { return new OvSgDOF; }
    // Clears ActiveRender.
    void AfterInstantiate(OvSgNode* pInstance) override;
};
