#pragma once
// OvDefSfxFountain ('OXFT') and OvSgSfxFountain ('OXFt'): a closed,
// fountain-shaped sheet. Around its local Y axis the instance launches
// NumStrips ballistic arcs (gravity 10 units/s^2) at equal azimuths, each
// sampled at NumPoints points from StartTime until it falls to the ground
// plane; the bands between neighbouring arcs, the last back to the first, are
// one triangle mesh. The launch elevation and speed of the arcs follow a ring
// of control values that drift randomly (the engine generator) between the
// configured limits. The instance draws nothing itself: it builds its own
// runtime entity (an OvDefRuntimeEntityNode with an OvResEntity) and an
// instance of it as its child, and rewrites and uploads the mesh every frame.
//
// Ownership: nodes of the sfx manager. The definition holds counted references
// to its material and its colour ramp; the instance holds counted references to
// the entity definition, its resource and its instance; the strip and control
// arrays are sized when the strips are built, never per frame.
// Thread: main thread. Errors: none are reported; a fountain of fewer than two
// points or one strip builds no entity.
#include <cstdint>
#include <vector>

#include "core/OvDefTransformNode.h"
#include "core/OvSgTransformNode.h"
#include "core/OvString.h"
#include "core/OvfRGBA.h"

class OvDefMaterialNode;
class OvDefRampMultiPointVector4;
class OvDefRuntimeEntityNode;
class OvResEntity;
class OvSgNode;

// The most vertices a fountain's mesh holds (16-bit indices); the strip count
// is reduced to fit.
inline constexpr uint32_t OV_FOUNTAIN_MAX_VERTICES = 65534;
inline constexpr float OV_FOUNTAIN_GRAVITY = 10.0f;

class OvDefSfxFountain : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefSfxFountain)

public:
    ~OvDefSfxFountain() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
    // Picks the colour ramp among the children again; marks the reset pending.
    int Reset(OvMessage* pMessage) override;
    // A colour ramp becomes the ramp; a material becomes the material and its
    // name (or "NoName") StrMaterialUid.
    void AttachNode(OvNodeBase* pNode) override;

    // The linked material, else the one StrMaterialUid names (case ignored),
    // looked up once: a name that finds nothing is emptied. Null when none.
    OvDefMaterialNode* GetMaterial();
    // A ramp of 4-vectors whose name holds "colour" or "color" (any case)
    // becomes the colour ramp.
    void PickColourRamp(OvNodeBase* pNode);

    OvDefMaterialNode* m_pMaterial = nullptr;               // counted
    OvString StrMaterialUid;
    OvDefRampMultiPointVector4* m_pColourRamp = nullptr;     // counted; kept, not drawn
    OvfRGBA Col{1.0f, 1.0f, 1.0f, 1.0f};
    float m_fThickness = 1.0f;       // kept for the editor
    uint32_t m_uiAlphaMode = 0;      // kept for the editor
    uint32_t m_uiScaleMode = 0;      // kept for the editor
    uint32_t NumPoints = 16;
    uint32_t GroundRelaitve = 0;
    float GroundY = 0.0f;            // world height of the ground plane
    uint32_t NumStrips = 6;
    float StripWidthMin = 0.62831855f;   // kept for the editor
    float StripWidthMax = 0.62831855f;   // kept for the editor
    float ElevMin = 40.0f;           // degrees
    float ElevMax = 50.0f;           // degrees
    float VelMin = 1.0f;             // units per second
    float VelMax = 1.0f;
    float RandMul = 0.1f;            // control drift per second
    float ScalerU = 1.0f;
    float ScalerV = 1.0f;
    float StartTime = 0.0f;          // seconds of flight at the first point
    uint32_t m_uiControlCount = 6;
    float SpeedU = 0.0f;             // texture scroll per second
    float SpeedV = 0.0f;
};

class OvSgSfxFountain : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgSfxFountain)

public:
    // One arc.
    struct Strip
    {
        uint32_t m_uiPointCount = 0;
        float m_fAzimuth = 0.0f;     // degrees
        float m_fElevation = 0.0f;   // degrees
        float m_fSpeed = 0.0f;
        float m_fHeight = 0.0f;      // drop from the launch point to the ground
        std::vector<OvVector3> m_Points;    // local frame, w 0
        std::vector<OvVector3> m_Normals;
        float m_fStartTime = 0.0f;
    };

    ~OvSgSfxFountain() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    void DeleteRuntimeData() override;
    // The transform node's set-up, then BuildStrips.
    int CreateRuntimeData() override;
    // Releases the runtime data; the next update traversal rebuilds it.
    int Reset(OvMessage* pMessage) override;
    void DebugRender() override {}
    void Render() override {}
    // Drifts the controls, computes the arcs, writes and uploads the mesh.
    void Update() override;
    void PostResetUpdate() override { BuildStrips(); }

    OvDefSfxFountain* GetFountainDefinition() const;
    // Sizes the strips and controls (new random controls) and makes the entity
    // and its instance when missing.
    void BuildStrips();
    // The fountain's own runtime entity for the definition's counts, with one
    // reference for the caller; null without a definition or a mesh to build.
    OvDefRuntimeEntityNode* CreateEntity();
    // Writes the mesh into the entity's streams and uploads it.
    void BuildGeometry();
    void ReleaseRuntimeData();
    // Elevation and launch speed of every strip from the controls.
    void InterpolateControls();
    // The strip count the mesh is built for: NumStrips reduced to fit 65,534 vertices.
    static uint32_t UsableStrips(uint32_t uiStrips, uint32_t uiPoints);

    std::vector<Strip> m_Strips;
    OvDefRuntimeEntityNode* m_pEntityDef = nullptr;   // counted
    OvResEntity* m_pResource = nullptr;               // counted
    OvSgNode* m_pEntityInstance = nullptr;            // counted; a child of the fountain
    std::vector<float> m_ElevationControls;           // each 0..1
    std::vector<float> m_SpeedControls;               // each 0..1
    float m_fScrollU = 0.0f;
    float m_fScrollV = 0.0f;
    uint32_t m_uiBuiltPoints = 0;                     // the entity's counts
    uint32_t m_uiBuiltStrips = 0;
};
