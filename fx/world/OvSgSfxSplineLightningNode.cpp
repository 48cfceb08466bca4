/*
 * Draws a flickering ribbon along a cubic Bezier whose four control points follow named nodes.
 * SizeArrays fixes the point count and the colour ramp when runtime data is built and on reset.
 * Update then refreshes the control points, times the strike into m_fIntensity and rebuilds
 * m_Curve; Render widens that curve to face the camera and submits it. Both take their count from
 * the arrays, not the definition, so a changed NumSegments or colour shows only after the next
 * SizeArrays.
 */
#include "fx/world/OvSgSfxSplineLightningNode.h"

#include <algorithm>
#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvClassId.h"
#include "fx/OvFxRandom.h"
#include "fx/world/OvFxCurveBand.h"
#include "fx/world/OvSgSfxLightningNode.h"
#include "fx/world/OvWorldFx.h"
#include "render/debug/OvDebugManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/post/OvSfxManager.h"

OV_RTTI OvDefSfxSplineLightningNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefSfxSplineLightningNode",
                                            &OvDefTransformNode::s_Rtti, OvMakeClassId("OXLP"), 0,
                                            sizeof(OvDefSfxSplineLightningNode), &OvSfxManager::s_pInstance,
                                            &OvNewObject<OvDefSfxSplineLightningNode>);
OV_RTTI OvSgSfxSplineLightningNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgSfxSplineLightningNode",
                                           &OvSgTransformNode::s_Rtti, OvMakeClassId("OXLp"), 0,
                                           sizeof(OvSgSfxSplineLightningNode), &OvSfxManager::s_pInstance,
                                           &OvNewObject<OvSgSfxSplineLightningNode>);

namespace
{
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr uint32_t kPolygonColour = 0x80FFFF00u;
constexpr uint32_t kCircleSegments = 16;

OvVector4 Point4(const OvVector3& v)
{
    return OvVector4(v.x, v.y, v.z, 1.0f);
}
}  // namespace

// --- Definition ---------------------------------------------------------------------------

OvDefSfxSplineLightningNode::~OvDefSfxSplineLightningNode()
{
    OvSetCountedLink(m_pMaterial, static_cast<OvDefMaterialNode*>(nullptr));
}

void OvDefSfxSplineLightningNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = OV_SFX_ICON;
    s_Rtti.m_pcIcon2 = OV_SFX_ICON;
    if (!pRoot)
        return;
    OvFxDeclare(pRoot, "NumSegments", ATTR_TYPE_U32, &NumSegments);
    OvFxDeclare(pRoot, "StartColour", 0x20011u, StartColour);
    OvFxDeclare(pRoot, "EndColour", 0x20011u, EndColour);
    OvFxDeclare(pRoot, "StartRGB", 0x10511u, StartColour);
    OvFxDeclare(pRoot, "StartA", 0x10007u, &StartColour[3]);
    OvFxDeclare(pRoot, "EndRGB", 0x10511u, EndColour);
    OvFxDeclare(pRoot, "EndA", 0x10007u, &EndColour[3]);
    OvFxDeclare(pRoot, "Thickness", ATTR_TYPE_F32, &Thickness);
    OvFxDeclare(pRoot, "Pinch", ATTR_TYPE_F32, &Pinch);
    OvFxDeclare(pRoot, "Drift", ATTR_TYPE_F32, &Drift);
    OvFxDeclare(pRoot, "Jitter", ATTR_TYPE_F32, &Jitter);
    OvFxDeclare(pRoot, "StrikeLength", ATTR_TYPE_F32, &StrikeLength);
    OvFxDeclare(pRoot, "StrikeFlashes", ATTR_TYPE_F32, &StrikeFlashes);
    OvFxDeclare(pRoot, "StrikeFade", ATTR_TYPE_U32, &StrikeFade);
    OvFxDeclare(pRoot, "StrikeDelay", ATTR_TYPE_F32, &StrikeDelay);
    OvFxDeclare(pRoot, "StrikeDelayRandom", ATTR_TYPE_F32, &StrikeDelayRandom);
    OvFxDeclareTargets(pRoot, Target);
    OvFxDeclare(pRoot, "StrMaterialUid", ATTR_TYPE_STRING, &StrMaterialUid);
}

OvSgNode* OvDefSfxSplineLightningNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                      int bWithChildren)
{
    auto* pArc = new OvSgSfxSplineLightningNode;
    Instantiate(pArc, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pArc, m_iAnimatorControlChannelIndex);
    // Each instance gets its own copy of the names, which its own attributes can then change;
    // FindTargets reads that copy.
    for (int i = 0; i < 4; ++i)
        pArc->Target[i] = Target[i];
    pArc->AddRef();
    return pArc;
}

void OvDefSfxSplineLightningNode::AttachNode(OvNodeBase* pNode)
{
    OvFxLinkMaterial(pNode, m_pMaterial, StrMaterialUid);
}

OvDefMaterialNode* OvDefSfxSplineLightningNode::GetMaterial()
{
    return OvFxResolveMaterial(m_pMaterial, StrMaterialUid.GetCString());
}

float OvDefSfxSplineLightningNode::DrawPause() const
{
    // The remainder runs from 0 to 999: with StrikeDelay 1, StrikeDelayRandom 2 and a remainder of
    // 250 the pause is 1.5 seconds.
    return StrikeDelay + 0.001f * StrikeDelayRandom * float(OvFxRand() % 1000);
}

uint32_t OvDefSfxSplineLightningNode::GetSegments() const
{
    // A value of 0 becomes 1, which still gives two curve points and keeps the divisions by n - 1
    // valid; 5000 becomes 1498.
    return std::clamp(NumSegments, 1u, OV_SPLINE_LIGHTNING_MAX_SEGMENTS);
}

// --- Instance -----------------------------------------------------------------------------

OvSgSfxSplineLightningNode::~OvSgSfxSplineLightningNode()
{
    ForgetTargets();
}

void OvSgSfxSplineLightningNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = OV_SFX_ICON;
    s_Rtti.m_pcIcon2 = OV_SFX_ICON;
    if (pRoot)
        OvFxDeclareTargets(pRoot, Target);
}

OvDefSfxSplineLightningNode* OvSgSfxSplineLightningNode::GetSplineDefinition() const
{
    return dynamic_cast<OvDefSfxSplineLightningNode*>(GetDefinition());
}

void OvSgSfxSplineLightningNode::SizeArrays()
{
    const OvDefSfxSplineLightningNode* pDef = GetSplineDefinition();
    // One point more than segments. Without a definition 64 segments are assumed and the ramp
    // keeps its default colours.
    const uint32_t n = (pDef ? pDef->GetSegments() : 64u) + 1;
    m_Curve.assign(n, OvVector3());
    m_Ribbon.assign(2 * size_t(n), OvVector3());
    m_Ramp.assign(n, OvRGBA());
    if (!pDef)
        return;
    const float* pfStart = pDef->StartColour;
    const float* pfEnd = pDef->EndColour;
    for (uint32_t i = 0; i < n; ++i)
    {
        const float t = float(i) / float(n - 1);
        // u rises from 0 to 1 at mid-ribbon and falls back: t = 0.25 gives 0.5, t = 0.5 gives 1, t
        // = 0.75 gives 0.5.
        const float u = 1.0f - std::fabs(2.0f * t - 1.0f);
        m_Ramp[i] = OvFxMixColour(pfStart, pfEnd, u);
    }
}

void OvSgSfxSplineLightningNode::ForgetTargets()
{
    OvFxDropTargets(m_apTargets);
}

int OvSgSfxSplineLightningNode::CreateRuntimeData()
{
    OvSgTransformNode::CreateRuntimeData();
    SizeArrays();
    for (OvVector3& rPoint : m_Control)
        rPoint = OvVector3();
    const OvDefSfxSplineLightningNode* pDef = GetSplineDefinition();
    m_fPause = pDef ? pDef->DrawPause() : 0.0f;
    return 1;
}

void OvSgSfxSplineLightningNode::DeleteRuntimeData()
{
    ForgetTargets();
    OvSgTransformNode::DeleteRuntimeData();
}

int OvSgSfxSplineLightningNode::Reset(OvMessage* pMessage)
{
    SizeArrays();
    ForgetTargets();
    return OvSgTransformNode::Reset(pMessage);
}

void OvSgSfxSplineLightningNode::FindTargets()
{
    OvFxFollowTargets(m_apTargets, Target, m_Control);
}

void OvSgSfxSplineLightningNode::Update()
{
    // A frozen clock returns before the random walk as well, so the arc keeps its shape and
    // brightness.
    if (OvFxClockFrozen())
        return;
    OvDefSfxSplineLightningNode* pDef = GetSplineDefinition();
    if (!pDef)
        return;
    FindTargets();

    const float L = pDef->StrikeLength;
    // A negative length means a permanent arc: the timer stands still and the brightness stays
    // full.
    if (L < 0.0f)
    {
        m_fIntensity = 1.0f;
    }
    else
    {
        m_fStrikeTimer += OvFxFrameDelta();
        if (m_fStrikeTimer >= L)
            m_fIntensity = 0.0f;
        // Strike and pause share one timer: with L = 1 and a pause of 0.5 the arc is lit until 1,
        // dark until 1.5, then the timer returns to 0. The update that restarts it leaves the
        // intensity at 0, so a dark frame separates strikes even without a pause.
        if (m_fStrikeTimer >= L + m_fPause)
        {
            if (pDef->m_uiStrikeRepeat == 1)
            {
                m_fStrikeTimer = 0.0f;
                m_fPause = pDef->DrawPause();
            }
            else
            {
                // Without a repeat the timer is pulled back to L each time the pause has run, so
                // for a positive L the arc stays dark and the timer stays bounded.
                m_fStrikeTimer = L;
                m_fIntensity = 0.0f;
            }
        }
        else if (L != 0.0f)
        {
            if (m_fStrikeTimer >= L)
                m_fIntensity = 0.0f;
            else
            {
                // L is positive here. With StrikeFlashes 2 the cosine term is 1 at f = 0, 0 at
                // 0.25 and 1 again at 0.5, where StrikeFade halves it; with StrikeFlashes 0 it
                // stays 1.
                const float f = m_fStrikeTimer / L;
                const float fFade = pDef->StrikeFade ? 1.0f - f : 1.0f;
                m_fIntensity = std::max(0.0f, (std::cos(kTwoPi * f * pDef->StrikeFlashes) + 1.0f) * 0.5f * fFade);
            }
        }
        else
        {
            m_fIntensity = 1.0f;
        }
    }

    const size_t n = m_Curve.size();
    // The arrays are empty until SizeArrays has run, and the step below divides by n - 1.
    if (n < 2)
        return;
    // Turns the direction by a random step and normalises it again, so Jitter sets how sharply
    // neighbouring points differ while Drift sets how far they move. The draws are separate
    // statements because C++ does not fix the order in which constructor arguments are evaluated.
    auto Walk = [pDef](OvVector3& rD) {
        const float z = OvFxRandSigned() * pDef->Jitter;
        const float y = OvFxRandSigned() * pDef->Jitter;
        const float x = OvFxRandSigned() * pDef->Jitter;
        rD += OvVector3(x, y, z);
        rD = OvFxNormalise(rD);
    };
    OvVector3 D;
    Walk(D);
    const float fStep = 1.0f / float(n - 1);
    for (size_t i = 0; i < n; ++i)
    {
        Walk(D);
        const float t = float(i) * fStep;
        // The sine is 0 at t = 0, 0.5 at t = 1/6 and 1 at t = 0.5, so with Drift 2 a unit D moves
        // those points by 0, 1 and 2.
        m_Curve[i] = OvFxBezier(m_Control[0], m_Control[1], m_Control[2], m_Control[3], t) +
                     D * (pDef->Drift * std::sin(kPi * t));
    }
}

void OvSgSfxSplineLightningNode::Render()
{
    OvDefSfxSplineLightningNode* pDef = GetSplineDefinition();
    const size_t n = m_Curve.size();
    if (!pDef || n < 2 || m_Ribbon.size() < 2 * n || m_Ramp.size() < n)
        return;
    const OvVector3 eye = OvFxEyePosition();
    const std::vector<OvVector3>& P = m_Curve;
    const float T = pDef->Thickness;
    // An end point has only one neighbouring segment, so that segment's side vector serves alone,
    // and Pinch does not apply.
    const OvVector3 sFirst = OvFxFacingSide(P[1] - P[0], P[0], eye) * T;
    m_Ribbon[0] = P[0] + sFirst;
    m_Ribbon[1] = P[0] - sFirst;
    const OvVector3 sLast = OvFxFacingSide(P[n - 1] - P[n - 2], P[n - 1], eye) * T;
    m_Ribbon[2 * (n - 1)] = P[n - 1] + sLast;
    m_Ribbon[2 * (n - 1) + 1] = P[n - 1] - sLast;
    for (size_t k = 1; k + 1 < n; ++k)
    {
        // An inner point averages the side vectors of the two segments it joins, so both share one
        // pair of vertices and the ribbon bends without a gap.
        const OvVector3 s1 = OvFxNormalise(OvFxFacingSide(P[k + 1] - P[k], P[k], eye));
        const OvVector3 s2 = OvFxNormalise(OvFxFacingSide(P[k] - P[k - 1], P[k - 1], eye));
        const OvVector3 S = OvFxNormalise((s1 + s2) * 0.5f);
        // h is a half width: with Thickness 1 and Pinch 0.5 it grows from about 1 near the ends to
        // 1.5 in the middle; a negative Pinch narrows the middle.
        const float h = T + pDef->Pinch * std::sin(float(k) * kPi / float(n - 1));
        m_Ribbon[2 * k] = P[k] + S * h;
        m_Ribbon[2 * k + 1] = P[k] - S * h;
    }
    OvFxSubmitPairStrip(pDef->GetMaterial(), m_Ribbon.data(), m_Ramp.data(), uint32_t(n), m_fIntensity,
                        OV_FX_LIST_DEFAULT_ALPHA);
}

void OvSgSfxSplineLightningNode::DebugRender()
{
    OvDebugManager* pDebug = OvDebugManager::Get();
    if (!pDebug)
        return;
    pDebug->SetTransform(WorldMatrix());
    // Larger circles mark the two points the curve passes through, smaller ones the inner control
    // points that only pull it.
    pDebug->DrawSphereRingsRGB(Point4(m_Control[0]), 0.5f, kCircleSegments);
    pDebug->DrawSphereRingsRGB(Point4(m_Control[3]), 0.5f, kCircleSegments);
    pDebug->DrawSphereRingsRGB(Point4(m_Control[1]), 0.2f, kCircleSegments);
    pDebug->DrawSphereRingsRGB(Point4(m_Control[2]), 0.2f, kCircleSegments);
    pDebug->DrawLine(kPolygonColour, Point4(m_Control[0]), Point4(m_Control[1]));
    pDebug->DrawLine(kPolygonColour, Point4(m_Control[1]), Point4(m_Control[2]));
    pDebug->DrawLine(kPolygonColour, Point4(m_Control[2]), Point4(m_Control[3]));
    pDebug->ResetTransform();
}
