#pragma once
// The two tracers: camera-facing ribbons trailing behind a moving node.
// - OvDefSfxTracer ('OXTR', "Add Tracer") / OvSgSfxTracer ('OXTr'): a ring of
//   the node's past world positions, one sample per update at most, drawn as one
//   strip from the node's position now back through the samples (the oldest
//   left out).
// - OvDefSfxSplineTracer ('OXST', "Add Spline Tracer") / OvSgSfxSplineTracer
//   ('OXSt'): only the three newest samples, drawn along the cubic Bezier from
//   the node's position through them, with a colour and a length multiplier.
// Sampling steps a fixed 1/60 s per update, so it follows updates, not the
// clock, and stops while the clock is paused. Point colours are set when the
// runtime data is made and by the post-reset update.
//
// Ownership: nodes of the sfx manager. A definition holds a counted reference
// to its cached material, released by its DeleteRuntimeData and destructor; a
// name that finds nothing is looked up again every frame. Instances own their
// arrays, sized from NumPoints (held to at most OV_TRACER_MAX_POINTS so a strip
// fits one prim block) when the runtime data is made and after a reset, never
// per frame. Thread: main thread. Errors: none are reported.
#include <cstdint>
#include <vector>

#include "core/OvDefTransformNode.h"
#include "core/OvRGBA.h"
#include "core/OvSgTransformNode.h"
#include "core/OvString.h"
#include "core/OvVector4.h"

class OvDefMaterialNode;

// 2 x 1498 = 2996 strip vertices: the most one prim block takes.
inline constexpr uint32_t OV_TRACER_MAX_POINTS = 1498;
// The fixed sampling step of one update, seconds.
inline constexpr float OV_TRACER_STEP = 0.016666668f;

// The settings both tracer definitions share, and their material.
class OvDefSfxTracerBase : public OvDefTransformNode
{
public:
    ~OvDefSfxTracerBase() override;
    // Releases the cached material, then the definition's part.
    void DeleteRuntimeData() override;
    // A material definition becomes the cached material and its name (or
    // "NoName") StrMaterialUid; any other node is ignored.
    void AttachNode(OvNodeBase* pNode) override;
    // The cached material, else the one StrMaterialUid names (then cached); null
    // while there is none.
    OvDefMaterialNode* GetMaterial();
    // NumPoints as the arrays use it: at most OV_TRACER_MAX_POINTS.
    uint32_t GetPoints() const;

    OvDefMaterialNode* m_pMaterial = nullptr;   // counted
    OvString StrMaterialUid;
    OvRGBA Col{255, 255, 255, 255};
    float m_fThickness = 1.0f;       // half width, world units before the node's scale
    uint32_t m_uiAlphaMode = 0;
    uint32_t m_uiScaleMode = 0;
    float HistStep = 0.0f;           // seconds between samples
    uint32_t NumPoints = 16;

protected:
    // The eight shared attributes, in their order.
    void DeclareTracerAttributes(OvAttribute* pRoot);
};

class OvDefSfxTracer : public OvDefSfxTracerBase
{
    OV_DECLARE_NODE_CLASS(OvDefSfxTracer)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvDefSfxSplineTracer : public OvDefSfxTracerBase
{
    OV_DECLARE_NODE_CLASS(OvDefSfxSplineTracer)

public:
    OvDefSfxSplineTracer() { Col = OvRGBA(128, 128, 128, 128); }
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    float UnitLength = 1.0f;         // factor on the curve parameter
};

// What both tracer instances share: the edges, point colours, sample timer,
// sampling, post-reset fill and the strip's emission.
class OvSgSfxTracerBase : public OvSgTransformNode
{
public:
    // The transform node's runtime data, then the arrays sized and filled at the
    // node's world position; 1.
    int CreateRuntimeData() override;
    // Frees the arrays, then the scene node's part.
    void DeleteRuntimeData() override;
    // Frees the arrays, then the transform node's reset (reset pending).
    int Reset(OvMessage* pMessage) override;
    // Sizes the arrays again when they are empty and refills points and colours.
    void PostResetUpdate() override;
    // Subtracts the fixed step; when the timer is no longer above 0 takes one
    // sample and adds HistStep. Nothing while the clock is frozen or the points
    // are empty.
    void Update() override;

    OvDefSfxTracerBase* GetTracerDefinition() const;
    // Every point (and the spline tracer's history) at the node's world
    // position, colours from Col: the defined start of the samples.
    virtual void StartAtNode();
    // Sizes the arrays from the definition's points (blocks only grow).
    virtual void AllocatePoints() = 0;
    // Point k of the sample ring or curve.
    virtual std::vector<OvVector3>& Points() = 0;

    std::vector<OvVector3> m_Edges;   // interleaved: first edge 2k, second edge 2k + 1
    std::vector<OvRGBA> m_Colours;
    float m_fSampleTimer = 0.0f;      // seconds

protected:
    // Every point at the node's world position; colours from Col by the alpha
    // mode with the scale fAlphaScale.
    void FillPoints(float fAlphaScale);
    // The alpha scale of the post-reset fill.
    virtual float AlphaScale(const OvDefSfxTracerBase& rDef) const = 0;
    virtual void TakeSample(const OvVector3& position) = 0;
    virtual void FreePoints();
    // The strip of uiPairs pairs from m_Edges in pColours, v up to (N - 1) / (2N - 1).
    void Emit(OvDefSfxTracerBase& rDef, const OvRGBA* pColours, uint32_t uiPairs);
    // Circles of radius 0.1 about the three axes.
    static void DrawAxisCircles(const OvVector3& centre);
    // The debug line strip through the points, in storage order.
    void DrawPointStrip(const std::vector<OvVector3>& rPoints);

    std::vector<OvVector4> m_DebugStrip;   // the debug view's points; grows only
};

class OvSgSfxTracer : public OvSgSfxTracerBase
{
    OV_DECLARE_NODE_CLASS(OvSgSfxTracer)

public:
    ~OvSgSfxTracer() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    void DebugRender() override;
    void Render() override;
    void AllocatePoints() override;
    std::vector<OvVector3>& Points() override { return m_Ring; }
    // Ring slot of the i-th newest sample (0 the newest).
    uint32_t Slot(uint32_t i) const;

    std::vector<OvVector3> m_Ring;
    uint32_t m_uiNewest = 1;   // ring slot of the newest sample; back to 0 when out of range

protected:
    float AlphaScale(const OvDefSfxTracerBase&) const override { return 128.0f; }
    void TakeSample(const OvVector3& position) override;
};

class OvSgSfxSplineTracer : public OvSgSfxTracerBase
{
    OV_DECLARE_NODE_CLASS(OvSgSfxSplineTracer)

public:
    ~OvSgSfxSplineTracer() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    void StartAtNode() override;
    void DebugRender() override;
    void Render() override;
    void AllocatePoints() override;
    std::vector<OvVector3>& Points() override { return m_Curve; }
    // The colour drawn for a point: each channel times ColourMul, low 8 bits kept.
    OvRGBA DrawnColour(const OvRGBA& colour) const;

    std::vector<OvVector3> m_Curve;
    OvVector3 m_Current;          // the node's world position at the last render
    OvVector3 m_History[3];       // H0 newest, H1, H2 oldest
    std::vector<OvRGBA> m_Drawn;  // the colours of the last strip
    OvVector4 ColourMul{1.0f, 1.0f, 1.0f, 1.0f};
    float LengthMultipler = 1.0f;

protected:
    float AlphaScale(const OvDefSfxTracerBase& rDef) const override { return float(rDef.Col.a); }
    void TakeSample(const OvVector3& position) override;
    void FreePoints() override;
};
