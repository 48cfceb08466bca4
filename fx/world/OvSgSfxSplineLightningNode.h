#pragma once
// OvDefSfxSplineLightningNode ('OXLP') and OvSgSfxSplineLightningNode ('OXLp'):
// an electric arc drawn as a camera-facing ribbon along the cubic Bezier through
// the world positions of four named nodes. Every update pushes the curve
// sideways by a fresh random walk (Drift x sin(pi t), so the ends stay put) and
// times strikes of StrikeLength seconds with pauses between them; the colour
// runs StartColour, EndColour, StartColour along the ribbon. The ribbon is
// submitted to list code 3 every render, at intensity 0 with zero colours.
//
// NumSegments is held to 1..OV_SPLINE_LIGHTNING_MAX_SEGMENTS wherever it sizes
// or walks the arrays, so the ribbon always fits one prim block.
//
// Ownership: nodes of the sfx manager. The definition holds a counted material
// reference; the instance holds counted references to the targets it found,
// dropped by DeleteRuntimeData and Reset, and looks a target up again once its
// node has gone. Thread: main thread. Errors: none are reported; an unfound
// target keeps its control point where it was.
#include <cstdint>
#include <vector>

#include "core/OvDefTransformNode.h"
#include "core/OvRGBA.h"
#include "core/OvSgTransformNode.h"
#include "core/OvString.h"

class OvDefMaterialNode;

// 2 x (1498 + 1) = 2998 ribbon vertices: the most one prim block takes.
inline constexpr uint32_t OV_SPLINE_LIGHTNING_MAX_SEGMENTS = 1498;

class OvDefSfxSplineLightningNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefSfxSplineLightningNode)

public:
    ~OvDefSfxSplineLightningNode() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
    void AttachNode(OvNodeBase* pNode) override;
    OvDefMaterialNode* GetMaterial();
    // NumSegments as the arrays use it.
    uint32_t GetSegments() const;
    // StrikeDelay plus up to 0.999 x StrikeDelayRandom.
    float DrawPause() const;

    uint32_t NumSegments = 64;
    float StartColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float EndColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float Thickness = 1.0f;
    float Pinch = 0.0f;
    float Drift = 1.0f;
    float Jitter = 1.0f;
    float StrikeLength = 1.0f;
    float StrikeFlashes = 0.0f;
    uint32_t StrikeFade = 0;
    float StrikeDelay = 0.0f;
    float StrikeDelayRandom = 0.0f;
    OvString Target[4];
    OvString StrMaterialUid;                    // the material to draw with; empty: the default lightning material
    OvDefMaterialNode* m_pMaterial = nullptr;   // counted
    uint32_t m_uiStrikeRepeat = 1;              // no attribute reaches it
};

class OvSgSfxSplineLightningNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgSfxSplineLightningNode)

public:
    ~OvSgSfxSplineLightningNode() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Sizes the arrays, fills the colour ramp, control points at the origin, the first pause.
    int CreateRuntimeData() override;
    // Drops the targets, then the transform node's part.
    void DeleteRuntimeData() override;
    // Sizes the arrays and the ramp again, forgets the targets, then the transform node's reset.
    int Reset(OvMessage* pMessage) override;
    // The control polygon and circles round the control points.
    void DebugRender() override;
    void Render() override;
    void Update() override;

    OvDefSfxSplineLightningNode* GetSplineDefinition() const;
    void SizeArrays();
    void ForgetTargets();
    void FindTargets();

    OvString Target[4];
    std::vector<OvVector3> m_Curve;
    std::vector<OvVector3> m_Ribbon;
    std::vector<OvRGBA> m_Ramp;
    float m_fStrikeTimer = 0.0f;   // seconds
    float m_fIntensity = 1.0f;
    OvVector3 m_Control[4];
    float m_fPause = 0.0f;         // seconds
    OvSgTransformNode* m_apTargets[4] = {};   // counted
};
