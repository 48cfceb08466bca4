#pragma once
// OvDefSfxLensFlare ('OXLF'), its elements OvDefSfxFlare ('OXFL') and the
// instance OvSgSfxLensFlare ('OXLf'), placed under a light. Update finds the
// flare's source (the light, or 120 units along a directional light's Z axis)
// and tests by a ray from the default camera whether collision geometry hides
// it; Render projects the source into the 1000 x 1000 screen and draws every
// element as a textured, coloured quad on the line from the light's screen
// point through the centre, all in one triangle strip on list code 9 (after
// post-processing, without depth test). How far the light is from the view
// axis fades, shrinks and spreads the elements; its colour tints them.
//
// Ownership: nodes of the sfx manager. The definition caches its material with
// a counted reference; the occluder body is a plain pointer set by a caller.
// Thread: main thread. Errors: none are reported; a missing light, camera,
// material or physics manager leaves the flare undrawn or unchanged.
#include <cstdint>

#include "core/OvDefNode.h"
#include "core/OvSgNode.h"
#include "core/OvString.h"
#include "core/OvVector3.h"
#include "core/OvfRGBA.h"

class OvCollisionObject;
class OvDefMaterialNode;

// The most elements one flare draws: a strip of 2998 vertices, what a fresh
// prim block takes.
inline constexpr uint32_t OV_LENS_FLARE_MAX_ELEMENTS = 500;
// "RenderList_PostPostProc": drawn in the 1000 x 1000 screen space.
inline constexpr uint32_t OV_LENS_FLARE_LIST = 9;
// How far a directional light's flare source lies along its Z axis.
inline constexpr float OV_LENS_FLARE_DIRECTIONAL_DISTANCE = 120.0f;

class OvDefSfxLensFlare : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefSfxLensFlare)

public:
    ~OvDefSfxLensFlare() override;
    // The attributes and the "Add Flare" menu entry.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
    // Empties "MaterialUid" and drops the cached material.
    void DeleteRuntimeData() override;
    int CreateRuntimeData() override { return 1; }
    // Drops the cached material (looked up again at the next draw).
    int Reset(OvMessage* pMessage) override;

    // The cached material, else the one "MaterialUid" names (case ignored),
    // cached when found; null when none.
    OvDefMaterialNode* GetMaterial();
    // The element children (class OvDefSfxFlare only), in child order.
    uint32_t CountElements() const;

    uint32_t OriginFlare = 1;
    float IntensityScaleMultiplier = 1.0f;   // kept for the editor
    float OriginFlareMinScale = 0.0f;        // kept for the editor
    float OriginFlareMaxScale = 100.0f;      // kept for the editor
    float AngleStretchMultiplier = 1.0f;
    float AngleAlphaMultiplier = 1.0f;
    float AngleScaleMultiplier = 1.0f;
    OvString MaterialUid;
    OvDefMaterialNode* m_pMaterial = nullptr;   // counted
    uint32_t DirLightInf = 1;
};

class OvDefSfxFlare : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefSfxFlare)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;

    OvfRGBA Colour{1.0f, 1.0f, 1.0f, 1.0f};
    float Scale = 1.0f;              // half size, screen units
    float VerticalScaleMult = 1.0f;
    float UVLeft = 0.0f;
    float UVTop = 0.0f;
    float UVRight = 1.0f;
    float UVBottom = 1.0f;
    float Position = 0.0f;           // 0 centre, -1 the light, 1 its mirror
    uint32_t AngleScale = 0;
    uint32_t VerticalStretch = 0;
    uint32_t ScreenJustify = 0;
    uint32_t IntensityScale = 0;
    float MinScale = 0.0f;
};

class OvSgSfxLensFlare : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvSgSfxLensFlare)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    void Render() override;
    void Draw(void* pDisplayListEntry) override {}
    // Places the source and runs the occlusion test.
    void Update() override;

    void SetOccluderBody(OvCollisionObject* pBody) { m_pOccluderBody = pBody; }
    OvCollisionObject* GetOccluderBody() const { return m_pOccluderBody; }
    OvDefSfxLensFlare* GetFlareDefinition() const;

    float FlareScaleMultiplier = 1.0f;
    float OriginFlareScaleMultiplier = 1.0f;   // kept for the editor
    uint32_t bOcclude = 1;
    OvVector3 m_vSourcePos;
    uint32_t m_bVisible = 1;
    OvCollisionObject* m_pOccluderBody = nullptr;   // not counted
};
