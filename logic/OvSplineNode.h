#pragma once
// The spline classes: OvSplineManager (owner of the spline and way-point nodes),
// OvDefSplineNode / OvSgSplineNode (a path through the node's way-point children)
// and OvDefSplineElementNode / OvSgSplineElementNode (a way point: a transform
// node with a camera lens and a time period). A spline node builds twelve curves
// from its enabled way-point children: the four curve kinds through their
// positions, through the points one unit along their Z axes (where they face) and
// one unit along their Y axes (their up); SplineType chooses which kind is
// sampled. A spline node also works as a plain member of another object (actor
// paths fill its "Smoothed" curve themselves).
//
// Ownership: reference counted; listed by the spline manager. The curves own
// their points and hold a counted reference on the way point added last.
// Thread: main thread; the node's spin-lock word guards the curves (Rebuild, the
// samples and the debug drawing take it; a word holding neither 0 nor 1 counts as
// free); GetLength, ParamToDistance and IsClosed read without it.
// Errors: nothing is reported; a SplineType outside 0-3 gives invalid samples,
// length 0 and no debug curve.
#include <atomic>
#include <cstdint>

#include "core/OvDefTransformNode.h"
#include "core/OvManagerBase.h"
#include "core/OvSgTransformNode.h"
#include "logic/OvSplineBase.h"

// The key code the debug overlay sends to the selected node (Return, or the game
// pad's button), which adds or moves way points at the debug camera.
inline constexpr int32_t OV_EDITOR_KEY_PLACE = 40;

// Seconds since the program started, for the way-point key's debounce: a steady
// clock; tests install their own (null restores the default).
using OvWallClockFunction = double (*)();
OvWallClockFunction OvSetSplineWallClock(OvWallClockFunction pfnClock);
double OvSplineWallClock();

enum : uint32_t
{
    OV_SPLINE_LINEAR = 0,
    OV_SPLINE_ROUNDED = 1,
    OV_SPLINE_SMOOTHED = 2,
    OV_SPLINE_TIME_STEPPED = 3,
};

class OvSplineManager : public OvManagerBase
{
    OV_DECLARE_NODE_CLASS(OvSplineManager)

public:
    static OvNodeBase* s_pInstance;
    OvSplineManager();
    ~OvSplineManager() override;
    // Icon and category "Gfx".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    void Update() override {}
    void Render() override {}
};

class OvDefSplineNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefSplineNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int CreateRuntimeData() override { return 1; }
    void Render() override {}
    void DebugRender() override {}
    // A new OvSgSplineNode with one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvDefSplineElementNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefSplineElementNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int CreateRuntimeData() override { return 1; }
    void Render() override {}
    void DebugRender() override {}
    // A new OvSgSplineElementNode with one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvSgSplineNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgSplineNode)

public:
    OvSgSplineNode();
    ~OvSgSplineNode() override;

    // "SplineType", "ClosedSpline", "DebugSampleStepTotal", "m_fTime"; the icon.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Sets Enabled, ActiveRender and ActiveUpdate; returns 1.
    int CreateRuntimeData() override;
    // Local time 0, then the transform node's reset.
    int Reset(OvMessage* pMessage) override;
    // The transform node's text, then the selected curve in its kind's colour.
    void DebugRender() override;
    void Render() override {}
    // Rebuilds in the first update after each reset.
    void Update() override;
    // The transform node's handling, then Rebuild.
    void OnAttributesChanged(int iReason) override;
    // Empties the curves: their points hold the way points, which hold this
    // node as their saved parent, so a route kept built out of the tree would
    // keep itself, its way points and its parents alive. Rebuilt after the
    // next reset, or by whoever finds the route empty.
    void OnRemovingFromTree() override;
    // Code 40: a new last way point at the debug camera (at most one per 0.25 s).
    void OnEditorKey(int32_t iKey) override;

    // All twelve curves from the enabled way-point children.
    void Rebuild();
    // The selected kind's curve of the positions, facing and up sets at t.
    OvSplineSample Sample(float t, uint32_t uiFlags);
    OvSplineSample SampleFacing(float t, uint32_t uiFlags);
    OvSplineSample SampleUp(float t, uint32_t uiFlags);
    // The selected positions curve's total (metres, or seconds); 0 for an unknown kind.
    float GetLength() const;
    float ParamToDistance(float t) const { return t * GetLength(); }
    bool IsClosed() const { return ClosedSpline != 0; }

    // Curve k (an OV_SPLINE_* kind) of set 0 (positions), 1 (facing) or 2 (up).
    OvSplineBase& GetCurve(int iSet, uint32_t uiKind) { return *m_aapCurves[iSet][uiKind]; }
    // The lock word (0 free, 1 taken; anything else counts as free).
    std::atomic<uint32_t>& LockWord() { return m_uiLock; }

    uint32_t SplineType = OV_SPLINE_SMOOTHED;
    uint32_t ClosedSpline = 0;
    uint32_t DebugSampleStepTotal = 0;
    // Seconds since the program started; far in the past, so the first key press
    // always places a way point (the clock starts at 0 on its first reading).
    double m_dLastInsertTime = -1.0e9;

private:
    OvSplineSample SampleSet(int iSet, float t, uint32_t uiFlags);
    void Lock();
    void Unlock() { m_uiLock.store(0, std::memory_order_release); }

    OvSplineBase m_aLinear[3];
    OvSpline_RNS m_aRounded[3];
    OvSpline_SNS m_aSmoothed[3];
    OvSpline_TNS m_aTimeStepped[3];
    OvSplineBase* m_aapCurves[3][4];
    std::atomic<uint32_t> m_uiLock{0};
};

class OvSgSplineElementNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgSplineElementNode)

public:
    // The seven lens and timing attributes; the icon.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int CreateRuntimeData() override { return 1; }
    // Local time 0, then the transform node's reset.
    int Reset(OvMessage* pMessage) override;
    // The axes of the local matrix at size 0.2.
    void DebugRender() override;
    void Render() override {}
    void Update() override {}
    // The transform node's handling, then the parent spline's Rebuild.
    void OnAttributesChanged(int iReason) override;
    // Code 40: moves the way point to the debug camera.
    void OnEditorKey(int32_t iKey) override;

    float m_fFovX = 60.0f;           // degrees
    float m_fFovY = 60.0f;           // degrees
    float m_fFocalDistance = 500.0f;
    float m_fNearZ = 0.1f;
    float m_fFarZ = 1000.0f;
    float m_fTimePeriod = 1.0f;      // seconds
    float m_fTimeMul = 1.0f;
};
