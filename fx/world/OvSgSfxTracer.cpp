/*
 * Draws two kinds of trail behind a moving node. The ribbon keeps a ring of past world positions
 * and joins them to the node's live position; the spline keeps three past positions and bends a
 * Bezier curve through the live position and those three. The shared base sizes the point, edge
 * and colour arrays from the definition, places the points at the node and takes timed samples in
 * Update. Render turns the points into pairs of edge points and hands them to Emit. AllocatePoints
 * has to run before FillPoints, which does nothing while the point and colour counts differ.
 */
#include "fx/world/OvSgSfxTracer.h"

#include <algorithm>
#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvClassId.h"
#include "fx/world/OvFxCurveBand.h"
#include "fx/world/OvSgSfxLightningNode.h"
#include "fx/world/OvWorldFx.h"
#include "render/debug/OvDebugManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/post/OvSfxManager.h"

// The two ids of a tracer differ only in the case of the last letter, upper for the definition and
// lower for the instance. The parent record is the transform node's, not the shared tracer base's.
OV_RTTI OvDefSfxTracer::s_Rtti(OV_CLASS_KIND_NODE, "OvDefSfxTracer", &OvDefTransformNode::s_Rtti,
                               OvMakeClassId("OXTR"), 0, sizeof(OvDefSfxTracer), &OvSfxManager::s_pInstance,
                               &OvNewObject<OvDefSfxTracer>);
OV_RTTI OvSgSfxTracer::s_Rtti(OV_CLASS_KIND_NODE, "OvSgSfxTracer", &OvSgTransformNode::s_Rtti, OvMakeClassId("OXTr"),
                              0, sizeof(OvSgSfxTracer), &OvSfxManager::s_pInstance, &OvNewObject<OvSgSfxTracer>);
OV_RTTI OvDefSfxSplineTracer::s_Rtti(OV_CLASS_KIND_NODE, "OvDefSfxSplineTracer", &OvDefTransformNode::s_Rtti,
                                     OvMakeClassId("OXST"), 0, sizeof(OvDefSfxSplineTracer),
                                     &OvSfxManager::s_pInstance, &OvNewObject<OvDefSfxSplineTracer>);
OV_RTTI OvSgSfxSplineTracer::s_Rtti(OV_CLASS_KIND_NODE, "OvSgSfxSplineTracer", &OvSgTransformNode::s_Rtti,
                                    OvMakeClassId("OXSt"), 0, sizeof(OvSgSfxSplineTracer),
                                    &OvSfxManager::s_pInstance, &OvNewObject<OvSgSfxSplineTracer>);

namespace
{
constexpr uint32_t kDebugColour = 0x80800000u;
constexpr float kCircleRadius = 0.1f;
constexpr uint32_t kCircleSegments = 16;

OvVector4 Point4(const OvVector3& v)
{
    return OvVector4(v.x, v.y, v.z, 1.0f);
}

// A channel times a factor, truncated, its low eight bits kept (no clamping).
uint8_t WrappedProduct(uint8_t ucChannel, float fFactor)
{
    // The product wraps instead of saturating: 200 times 1.5 is 300, which comes out as 44, and
    // 100 times -0.5 is -50, which comes out as 206.
    const double fProduct = std::trunc(double(ucChannel) * double(fFactor));
    // Converting a double outside the int32_t range is undefined, so such products give 0. The
    // negated test also catches NaN, which fails every comparison.
    if (!(std::fabs(fProduct) < 2147483648.0))
        return 0;
    return uint8_t(uint32_t(int32_t(fProduct)) & 0xFFu);
}

// An instance made by a tracer definition: attached, placed, with a reference.
template <class T>
T* MakeTracer(OvDefTransformNode* pDef, uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren,
              int32_t iChannel)
{
    auto* pTracer = new T;
    pDef->Instantiate(pTracer, uiId, pcName, pParent, bWithChildren, 1);
    pDef->InitInstance(pTracer, iChannel);
    // The points copy the node's translation when they are filled, so this has to follow
    // Instantiate and InitInstance; points filled earlier would hold wherever the node was then.
    pTracer->StartAtNode();   // now that the node is placed
    pTracer->AddRef();
    return pTracer;
}
}  // namespace

// --- Definitions --------------------------------------------------------------------------

OvDefSfxTracerBase::~OvDefSfxTracerBase()
{
    // Gives up the material reference even when DeleteRuntimeData never ran; after it has run, the
    // link is already null.
    OvSetCountedLink(m_pMaterial, static_cast<OvDefMaterialNode*>(nullptr));
}

void OvDefSfxTracerBase::DeleteRuntimeData()
{
    OvSetCountedLink(m_pMaterial, static_cast<OvDefMaterialNode*>(nullptr));
    OvDefTransformNode::DeleteRuntimeData();
}

void OvDefSfxTracerBase::AttachNode(OvNodeBase* pNode)
{
    OvFxLinkMaterial(pNode, m_pMaterial, StrMaterialUid);
}

OvDefMaterialNode* OvDefSfxTracerBase::GetMaterial()
{
    return OvFxNamedMaterial(m_pMaterial, StrMaterialUid);
}

// Only the upper end is limited. 0 leads to empty arrays and 1 to a tracer that is never drawn,
// since both Render methods need at least two points.
uint32_t OvDefSfxTracerBase::GetPoints() const
{
    return std::min(NumPoints, OV_TRACER_MAX_POINTS);
}

void OvDefSfxTracerBase::DeclareTracerAttributes(OvAttribute* pRoot)
{
    OvFxDeclare(pRoot, "NumPoints", ATTR_TYPE_U32, &NumPoints);
    OvFxDeclare(pRoot, "Col", 0x512u, &Col);
    // The alpha byte of Col alone: an 8-bit field at bit 24 of its word.
    pRoot->AddAttribute("ColAlpha", MakeAttributeType(0x10005u, 0, 0x7FFFFFFFu), &Col, 8, 24);
    OvFxDeclare(pRoot, "StrMaterialUid", ATTR_TYPE_STRING, &StrMaterialUid);
    OvFxDeclare(pRoot, "m_fThickness", ATTR_TYPE_F32, &m_fThickness);
    OvFxDeclare(pRoot, "m_uiAlphaMode", ATTR_TYPE_U32, &m_uiAlphaMode);
    OvFxDeclare(pRoot, "m_uiScaleMode", ATTR_TYPE_U32, &m_uiScaleMode);
    OvFxDeclare(pRoot, "HistStep", ATTR_TYPE_F32, &HistStep);
}

void OvDefSfxTracer::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // Set before the test of pRoot, so a call without an attribute root still fills in the icons.
    s_Rtti.m_pcIcon = OV_SFX_ICON;
    s_Rtti.m_pcIcon2 = OV_SFX_ICON;
    if (pRoot)
        DeclareTracerAttributes(pRoot);
}

OvSgNode* OvDefSfxTracer::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    return MakeTracer<OvSgSfxTracer>(this, uiId, pcName, pParent, bWithChildren, m_iAnimatorControlChannelIndex);
}

void OvDefSfxSplineTracer::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = OV_SFX_ICON;
    s_Rtti.m_pcIcon2 = OV_SFX_ICON;
    if (!pRoot)
        return;
    DeclareTracerAttributes(pRoot);
    OvFxDeclare(pRoot, "UnitLength", ATTR_TYPE_F32, &UnitLength);
}

OvSgNode* OvDefSfxSplineTracer::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                               int bWithChildren)
{
    return MakeTracer<OvSgSfxSplineTracer>(this, uiId, pcName, pParent, bWithChildren,
                                           m_iAnimatorControlChannelIndex);
}

// --- Shared instance part -----------------------------------------------------------------

OvDefSfxTracerBase* OvSgSfxTracerBase::GetTracerDefinition() const
{
    // Null when there is no definition or it is of another kind, so callers test the result before
    // use.
    return dynamic_cast<OvDefSfxTracerBase*>(GetDefinition());
}

int OvSgSfxTracerBase::CreateRuntimeData()
{
    OvSgTransformNode::CreateRuntimeData();
    AllocatePoints();
    StartAtNode();
    return 1;
}

void OvSgSfxTracerBase::StartAtNode()
{
    if (const OvDefSfxTracerBase* pDef = GetTracerDefinition())
        FillPoints(AlphaScale(*pDef));
}

// Leaves every count at zero, which is the state Update and Render test for: the tracer neither
// samples nor draws until AllocatePoints has run again.
void OvSgSfxTracerBase::FreePoints()
{
    Points().clear();
    Points().shrink_to_fit();
    m_Edges.clear();
    m_Edges.shrink_to_fit();
    m_Colours.clear();
    m_Colours.shrink_to_fit();
}

void OvSgSfxTracerBase::DeleteRuntimeData()
{
    FreePoints();
    OvSgNode::DeleteRuntimeData();
}

int OvSgSfxTracerBase::Reset(OvMessage* pMessage)
{
    FreePoints();
    return OvSgTransformNode::Reset(pMessage);
}

// Collapses the whole trail onto the node and bakes one colour per point. Render does not work the
// alpha out again, so a changed Col or alpha mode shows only after the next fill.
void OvSgSfxTracerBase::FillPoints(float fAlphaScale)
{
    const OvDefSfxTracerBase* pDef = GetTracerDefinition();
    std::vector<OvVector3>& rPoints = Points();
    if (!pDef || m_Colours.size() != rPoints.size())
        return;
    const OvVector3 position = WorldMatrix().GetTranslation();
    const size_t n = rPoints.size();
    for (size_t k = 0; k < n; ++k)
    {
        rPoints[k] = position;
        OvRGBA colour = pDef->Col;
        // The position along the trail starts at 0 and stays below 1: four points use 0, 0.25, 0.5
        // and 0.75.
        colour.a = OvFxProfileAlpha(pDef->m_uiAlphaMode, float(k) / float(n), fAlphaScale, pDef->Col.a);
        m_Colours[k] = colour;
    }
}

// Rebuilds what Reset freed and starts the trail at the node's present position. The definition is
// held by a reference for the duration of the call.
void OvSgSfxTracerBase::PostResetUpdate()
{
    OvDefSfxTracerBase* pDef = GetTracerDefinition();
    if (!pDef)
        return;
    pDef->AddRef();
    if (Points().empty())
        AllocatePoints();
    if (!Points().empty())
        FillPoints(AlphaScale(*pDef));
    OvNodeBase::Release(pDef);
}

void OvSgSfxTracerBase::Update()
{
    OvDefSfxTracerBase* pDef = GetTracerDefinition();
    // The test for empty points also protects TakeSample, whose ring index needs at least one
    // slot. While the clock is frozen the timer stands still too.
    if (!pDef || OvFxClockFrozen() || Points().empty())
        return;
    pDef->AddRef();
    m_fSampleTimer -= OV_TRACER_STEP;
    if (!(m_fSampleTimer > 0.0f))
    {
        TakeSample(WorldMatrix().GetTranslation());
        // Adding HistStep, rather than setting the timer to it, carries the overshoot over: a
        // timer at -0.01 with a HistStep of 0.1 restarts at 0.09. At most one sample is taken per
        // Update, however short HistStep is.
        m_fSampleTimer += pDef->HistStep;
    }
    OvNodeBase::Release(pDef);
}

// Needs 2 * uiPairs points in m_Edges and one colour per pair; both Render methods check the sizes
// before they build the edges.
void OvSgSfxTracerBase::Emit(OvDefSfxTracerBase& rDef, const OvRGBA* pColours, uint32_t uiPairs)
{
    OvDefMaterialNode* pMaterial = rDef.GetMaterial();
    if (!pMaterial)
        pMaterial = OvFxLightningMaterial();
    OvFxSubmitPairStrip(pMaterial, m_Edges.data(), pColours, uiPairs, 1.0f, OV_FX_LIST_DEFAULT_ALPHA,
                        2 * uiPairs - 1);
}

void OvSgSfxTracerBase::DrawPointStrip(const std::vector<OvVector3>& rPoints)
{
    OvDebugManager* pDebug = OvDebugManager::Get();
    if (!pDebug || rPoints.empty())
        return;
    m_DebugStrip.resize(rPoints.size());
    for (size_t i = 0; i < rPoints.size(); ++i)
        m_DebugStrip[i] = Point4(rPoints[i]);
    pDebug->DrawLineStrip(kDebugColour, m_DebugStrip.data(), uint32_t(m_DebugStrip.size()));
}

void OvSgSfxTracerBase::DrawAxisCircles(const OvVector3& centre)
{
    OvDebugManager* pDebug = OvDebugManager::Get();
    if (!pDebug)
        return;
    for (uint32_t uiAxis = 1; uiAxis <= 3; ++uiAxis)
        pDebug->DrawCircle(kDebugColour, Point4(centre), kCircleRadius, kCircleSegments, 0, uiAxis);
}

// --- Ribbon tracer ------------------------------------------------------------------------

OvSgSfxTracer::~OvSgSfxTracer() = default;

void OvSgSfxTracer::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = OV_SFX_ICON;
    s_Rtti.m_pcIcon2 = OV_SFX_ICON;
}

void OvSgSfxTracer::AllocatePoints()
{
    const OvDefSfxTracerBase* pDef = GetTracerDefinition();
    const uint32_t n = pDef ? pDef->GetPoints() : 0;
    m_Ring.resize(n);
    m_Edges.resize(n ? 2 * (size_t(n) + 1) : 0);
    m_Colours.resize(n);
    // A smaller ring may leave the old index past its end.
    if (m_uiNewest >= n)
        m_uiNewest = 0;
}

// Turns an age into a ring index, 0 being the newest sample. With 8 slots and the newest at 6, age
// 3 is (6 + 3) % 8 = 1.
uint32_t OvSgSfxTracer::Slot(uint32_t i) const
{
    const uint32_t n = uint32_t(m_Ring.size());
    return n ? (m_uiNewest + i) % n : 0;
}

void OvSgSfxTracer::TakeSample(const OvVector3& position)
{
    const uint32_t n = uint32_t(m_Ring.size());
    if (m_uiNewest >= n)
        m_uiNewest = 0;
    // The index walks backwards, from 0 round to n - 1, so the slot it reaches holds the oldest
    // sample and is overwritten. No other sample moves, and the colours stay put because they go
    // by age, not by slot.
    m_uiNewest = m_uiNewest ? m_uiNewest - 1 : n - 1;
    m_Ring[m_uiNewest] = position;
}

// The edges are rebuilt on every call because their sideways directions depend on the eye position
// as well as on the samples.
void OvSgSfxTracer::Render()
{
    OvDefSfxTracerBase* pDef = GetTracerDefinition();
    const uint32_t n = uint32_t(m_Ring.size());
    if (!pDef || n < 2 || m_Edges.size() < 2 * size_t(n) || m_Colours.size() != n)
        return;
    pDef->AddRef();
    if (m_uiNewest >= n)
        m_uiNewest = 0;
    auto S = [this](uint32_t i) -> const OvVector3& { return m_Ring[Slot(i)]; };
    const OvVector3 eye = OvFxEyePosition();
    const OvVector3 scale = OvFxRowScale(WorldMatrix());
    const float T = pDef->m_fThickness;
    const uint32_t uiMode = pDef->m_uiScaleMode;

    const OvVector3 head = OvFxEndSide(S(1) - S(0), S(0), eye, scale);
    const float fHead = OvFxPinchesHead(uiMode) ? 0.0f : T;
    // Pair 0 is the live position, which keeps the ribbon attached to the node between samples. It
    // shares side and thickness with pair 1, the newest sample.
    OvFxSetPair(m_Edges.data(), 0, WorldMatrix().GetTranslation(), head, fHead);
    OvFxSetPair(m_Edges.data(), 1, S(0), head, fHead);
    const OvVector3 tail = OvFxEndSide(S(n - 1) - S(n - 2), S(n - 1), eye, scale);
    OvFxSetPair(m_Edges.data(), n - 1, S(n - 1), tail, OvFxPinchesTail(uiMode) ? 0.0f : T);
    const float D = float(n - 1);
    // Sample j goes to pair j + 1, as pair 0 is taken by the live position. With n = 5, D is 4, so
    // sample 1 fills pair 2 with T times the profile at 0.25.
    for (uint32_t j = 1; j + 1 < n; ++j)
        OvFxSetPair(m_Edges.data(), j + 1, S(j), OvFxInnerSide(S(j - 1), S(j), S(j + 1), eye, scale),
                    T * OvFxProfile(uiMode, float(j) / D));
    Emit(*pDef, m_Colours.data(), n);
    OvNodeBase::Release(pDef);
}

void OvSgSfxTracer::DebugRender()
{
    if (m_Ring.empty())
        return;
    DrawPointStrip(m_Ring);
    DrawAxisCircles(m_Ring[Slot(0)]);
}

// --- Spline tracer ------------------------------------------------------------------------

OvSgSfxSplineTracer::~OvSgSfxSplineTracer() = default;

void OvSgSfxSplineTracer::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = OV_SFX_ICON;
    s_Rtti.m_pcIcon2 = OV_SFX_ICON;
    if (!pRoot)
        return;
    OvFxDeclare(pRoot, "ColourMul", ATTR_TYPE_VECTOR4, &ColourMul);
    OvFxDeclare(pRoot, "LengthMultipler", ATTR_TYPE_F32, &LengthMultipler);
}

// The history has to be collapsed along with the curve points, because Render builds the curve
// from the history and would otherwise reach back to old positions.
void OvSgSfxSplineTracer::StartAtNode()
{
    OvSgSfxTracerBase::StartAtNode();
    m_Current = WorldMatrix().GetTranslation();
    for (OvVector3& rSample : m_History)
        rSample = m_Current;
}

void OvSgSfxSplineTracer::AllocatePoints()
{
    const OvDefSfxTracerBase* pDef = GetTracerDefinition();
    const uint32_t n = pDef ? pDef->GetPoints() : 0;
    m_Curve.resize(n);
    m_Edges.resize(2 * size_t(n));
    m_Colours.resize(n);
    m_Drawn.resize(n);
}

void OvSgSfxSplineTracer::FreePoints()
{
    OvSgSfxTracerBase::FreePoints();
    m_Drawn.clear();
    m_Drawn.shrink_to_fit();
}

// Newest first; the shift runs from the oldest end so that no entry is overwritten before it has
// been copied.
void OvSgSfxSplineTracer::TakeSample(const OvVector3& position)
{
    m_History[2] = m_History[1];
    m_History[1] = m_History[0];
    m_History[0] = position;
}

OvRGBA OvSgSfxSplineTracer::DrawnColour(const OvRGBA& colour) const
{
    return OvRGBA(WrappedProduct(colour.r, ColourMul.x), WrappedProduct(colour.g, ColourMul.y),
                  WrappedProduct(colour.b, ColourMul.z), WrappedProduct(colour.a, ColourMul.w));
}

void OvSgSfxSplineTracer::Render()
{
    OvDefSfxTracerBase* pTracerDef = GetTracerDefinition();
    auto* pDef = dynamic_cast<OvDefSfxSplineTracer*>(pTracerDef);
    const uint32_t n = uint32_t(m_Curve.size());
    // Written as a negated comparison so that a NaN multiplier skips drawing, as zero and negative
    // ones do.
    if (!pDef || n == 0 || !(ColourMul.w > 0.0f))
        return;
    // Updated before the size checks, so DebugRender gets the live position even when there are
    // too few points to draw.
    m_Current = WorldMatrix().GetTranslation();
    if (n < 2 || m_Edges.size() != 2 * size_t(n) || m_Colours.size() != n || m_Drawn.size() != n)
        return;
    pDef->AddRef();
    // Curve parameter per point; the check for n < 2 above keeps the divisor from being zero. With
    // LengthMultipler 1, UnitLength 0.5 and 11 points, u is 0.05 and the last point lies at 0.5.
    // Nothing here limits the end to 1.
    const float u = LengthMultipler * pDef->UnitLength / float(n - 1);
    for (uint32_t i = 0; i < n; ++i)
        m_Curve[i] = OvFxBezier(m_Current, m_History[0], m_History[1], m_History[2], u * float(i));
    OvFxBuildBand(m_Curve.data(), n, OvFxEyePosition(), OvFxRowScale(WorldMatrix()), pDef->m_fThickness,
                  pDef->m_uiScaleMode, m_Edges.data());
    // The multiplied colours go into their own array; scaling m_Colours in place would compound
    // ColourMul with every frame.
    for (uint32_t k = 0; k < n; ++k)
        m_Drawn[k] = DrawnColour(m_Colours[k]);
    Emit(*pDef, m_Drawn.data(), n);
    OvNodeBase::Release(pDef);
}

// Shows the curve as the last Render left it, with circles at the live position and the two newest
// samples; the oldest one gets none.
void OvSgSfxSplineTracer::DebugRender()
{
    DrawPointStrip(m_Curve);
    DrawAxisCircles(m_Current);
    DrawAxisCircles(m_History[0]);
    DrawAxisCircles(m_History[1]);
}
