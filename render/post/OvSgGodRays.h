#pragma once
// God rays ('OGOF' / 'OGOf', transform nodes): light shafts streaming from the
// node's world position across the frame. Render queues the node in
// "RenderList_PostDOF"; Draw projects the position through the camera matrix
// of the pass being drawn, samples the pooled 512 x 512 frame copy (category 7,
// refreshed by the executor) 64 times along the line from each pixel towards
// that point with program 23 of the screen-effect table, and adds the result
// with a colour that fades in and out as the point enters and leaves the view.
// The fade is shared by every instance; the light position follows the node
// only while the shadow manager has its first cascade camera. The 64 samples a
// pixel are taken at a quarter of the frame's width and height (into a pooled
// target of the otherwise unused category 3) and that result is added over the
// frame with linear filtering: the shafts are a radial blur of a 512-square
// copy, so a sixteenth of the pixels shows the same picture (within a step or
// two of each channel) at a sixteenth of the cost.
//
// Ownership: the instance holds one reference to its material of the material
// manager (CreateRuntimeData to DeleteRuntimeData). Thread: main thread; the
// fade pair is plain process-wide data touched only there. Errors: none
// reported; without a material, target or blit manager Draw does nothing.
#include <cstdint>

#include "core/OvDefTransformNode.h"
#include "core/OvMatrix44.h"
#include "core/OvRGBA.h"
#include "core/OvSgTransformNode.h"
#include "core/OvVector4.h"

class OvDefMaterialNode;

inline constexpr uint32_t OV_SFX_PROGRAM_GOD_RAYS = 23;
inline constexpr uint32_t OV_GOD_RAYS_SAMPLES = 64;
inline constexpr uint32_t OV_GOD_RAYS_COPY_SIZE = 512;
// Pool category of the reduced target the shafts are drawn into.
inline constexpr uint32_t OV_GOD_RAYS_SHAFTS_CATEGORY = 3;

// The light's place on screen: (u, v) in texture coordinates of the point
// projected through the camera matrix (divided by its z), and the target fade:
// 1 while the point is in front (z >= 0) and u and v lie within -1 .. 2, else 0.
struct OvGodRaysLight
{
    float m_fU = 0.0f;
    float m_fV = 0.0f;
    float m_fTargetFade = 0.0f;
};
OvGodRaysLight OvGodRaysProject(const OvVector4& position, const OvMatrix44& cameraMatrix);
// The quad colour: each channel BlendCol x 255 x fade clamped to 0 .. 255 and
// truncated, alpha 255.
OvRGBA OvGodRaysColour(float fRed, float fGreen, float fBlue, float fFade);

class OvSgGodRays : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgGodRays)

public:
    OvSgGodRays();
    ~OvSgGodRays() override;
    // "Density", "Weight", "Decay", "Exposure", "BlendCol.r", "BlendCol.g", "BlendCol.b".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The node's part; a material of the material manager with one empty stage,
    // blending on, blend "Over NoAlpha", depth write and test off, pixel
    // constants 0 (0.5, 1, 0.8, 1) and 1 (1, 1, 1, 1); 0 when the node's part fails.
    int CreateRuntimeData() override;
    void DeleteRuntimeData() override;
    // Queue 27 unless the window suppresses effects or the god rays switch is 0.
    void Render() override;
    void Draw(void* pDisplayListEntry) override;

    // The fade shared by every instance (current, target); both 1 at start.
    static float s_fCurrentFade;
    static float s_fTargetFade;

    // --- Fields, in the engine's order ----------------------------------------------
    OvDefMaterialNode* m_pMaterial = nullptr;   // counted
    float Density = 0.34f;     // sampled length as a fraction of the way to the light
    float Weight = 1.0f;       // weight of every sample
    float Decay = 0.95f;       // applied to the weight after each sample
    float Exposure = 0.16f;    // scale of the sum
    float m_afBlendCol[4] = {1.0f, 1.0f, 1.0f, 1.0f};   // shaft colour; the fourth is not read
    // Adds the reduced shafts over the frame (program 20, additive); counted.
    OvDefMaterialNode* m_pCompositeMaterial = nullptr;
};

class OvDefGodRays : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefGodRays)

public:
    // The icon fields.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};
