/*
 * Flies a point along a cubic Bezier curve and lets a spawned instance ride on it, a ribbon trail
 * behind it, or both. Trigger starts a flight, which looks up what the definition names and may
 * take the control points from nodes. Update advances m_fT from 0 to 1, moves the carried instance
 * and samples the trail, which Render draws from those samples. Passing the end runs EndFlight,
 * which may retire the carried instance and spawn another at CPD, to be removed later by a timer
 * in Update. The definition holds the settings and the looked-up nodes, while the flight state
 * belongs to the instance.
 */
#include "fx/world/OvSgFollowSplineNode.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "core/OvClassId.h"
#include "fx/OvFxRandom.h"
#include "fx/world/OvFxCurveBand.h"
#include "fx/world/OvSgSfxLightningNode.h"
#include "fx/world/OvWorldFx.h"
#include "render/debug/OvDebugManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/post/OvSfxManager.h"

OV_RTTI OvDefFollowSplineNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefFollowSplineNode", &OvDefTransformNode::s_Rtti,
                                      OvMakeClassId("OXFS"), 0, sizeof(OvDefFollowSplineNode),
                                      &OvSfxManager::s_pInstance, &OvNewObject<OvDefFollowSplineNode>);
OV_RTTI OvSgFollowSplineNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgFollowSplineNode", &OvSgTransformNode::s_Rtti,
                                     OvMakeClassId("OXFs"), 0, sizeof(OvSgFollowSplineNode),
                                     &OvSfxManager::s_pInstance, &OvNewObject<OvSgFollowSplineNode>);

namespace
{
constexpr double kZeroSquared = 1.4210855e-14;
constexpr uint32_t kPolygonColour = 0x80400080u;
constexpr uint32_t kCurveColour = 0x80804000u;
constexpr uint32_t kCurvePoints = 20;
// One nineteenth, so that 20 points span the curve from 0 to 1.
constexpr float kCurveStep = 0.05263158f;
const char* const kLetters = "ABCD";
// The v of the tracer's vertex pairs: the cap, then the five points.
constexpr float kPairV[6] = {0.0f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f};

OvVector4 Point4(const OvVector3& v)
{
    return OvVector4(v.x, v.y, v.z, 1.0f);
}

// A chord's length; a squared length below the float epsilon squared counts as 0.
float ChordLength(const OvVector3& v)
{
    const float fSquared = v.LengthSquared();
    return double(fSquared) < kZeroSquared ? 0.0f : std::sqrt(fSquared);
}

// The cubic Bezier weights of the four control points, which add up to 1: s = 0.5 gives 0.125,
// 0.375, 0.375 and 0.125.
void Bernstein(float s, float* pfWeights)
{
    const float r = 1.0f - s;
    pfWeights[0] = r * r * r;
    pfWeights[1] = 3.0f * s * r * r;
    pfWeights[2] = 3.0f * s * s * r;
    pfWeights[3] = s * s * s;
}

// A node looked up by name and held when it is a kind of T (reference counted).
template <class T, class TFound>
void HoldFound(T*& rpHeld, TFound* pFound)
{
    // The link takes its own reference before the lookup's is released below; a node of another
    // class leaves rpHeld as it was.
    if (auto* pKind = dynamic_cast<T*>(pFound))
        OvSetCountedLink(rpHeld, pKind);
    OvNodeBase::Release(pFound);
}

template <class T>
void Drop(T*& rpHeld)
{
    OvSetCountedLink(rpHeld, static_cast<T*>(nullptr));
}
}  // namespace

// --- Definition ---------------------------------------------------------------------------

OvDefFollowSplineNode::~OvDefFollowSplineNode()
{
    ReleaseReferences();
    Drop(m_pTracerMaterial);
}

void OvDefFollowSplineNode::ReleaseReferences()
{
    for (OvSgTransformNode*& rpNode : m_apControlNodes)
        Drop(rpNode);
    Drop(m_pSpawnDef);
    Drop(m_pEndSpawnDef);
}

void OvDefFollowSplineNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = OV_SFX_ICON;
    s_Rtti.m_pcIcon2 = OV_SFX_ICON;
    if (!pRoot)
        return;
    // Binds one bit of m_uiFlags, found by shifting 1 up to the mask: 0x8 gives bit 3. The mask
    // must have exactly one bit set, or the search finds no match.
    auto Flag = [pRoot, this](const char* pcName, uint32_t uiMask) {
        int32_t iBit = 0;
        while ((1u << iBit) != uiMask)
            ++iBit;
        pRoot->AddAttribute(pcName, MakeAttributeType(0x10405u, 0, 0x7FFFFFFFu), &m_uiFlags, 1, iBit);
    };
    OvFxDeclare(pRoot, "m_uiFlags", 0x20005u, &m_uiFlags);
    OvFxDeclare(pRoot, "TracerCol", 0x20012u, &TracerCol);
    Flag("SpeedCompensation", OV_FS_SPEED_COMPENSATION);
    Flag("Tracer", OV_FS_TRACER);
    OvFxDeclare(pRoot, "TracerThickness", ATTR_TYPE_F32, &TracerThickness);
    OvFxDeclare(pRoot, "TracerLength", ATTR_TYPE_F32, &TracerLength);
    OvFxDeclare(pRoot, "TracerColRGB", 0x10512u, &TracerCol);
    // The alpha byte of TracerCol alone: an 8-bit field at bit 24 of its word.
    pRoot->AddAttribute("TracerColA", MakeAttributeType(0x10005u, 0, 0x7FFFFFFFu), &TracerCol, 8, 24);
    OvFxDeclare(pRoot, "TracerMaterial", ATTR_TYPE_STRING, &TracerMaterial);
    Flag("SpawnInst", OV_FS_SPAWN_INST);
    OvFxDeclare(pRoot, "SpawnDefUid", ATTR_TYPE_STRING, &SpawnDefUid);
    Flag("OrientSpawnOnCurve", OV_FS_ORIENT_SPAWN_ON_CURVE);
    Flag("DisableSpawnedAtEnd", OV_FS_DISABLE_SPAWNED_AT_END);
    Flag("CleanupSpawnedAtEnd", OV_FS_CLEANUP_SPAWNED_AT_END);
    Flag("EndSpawnInst", OV_FS_END_SPAWN_INST);
    OvFxDeclare(pRoot, "EndSpawnDefUid", ATTR_TYPE_STRING, &EndSpawnDefUid);
    Flag("EndSpawnCleanup", OV_FS_END_SPAWN_CLEANUP);
    OvFxDeclare(pRoot, "EndSpawnCleanupWait", ATTR_TYPE_F32, &EndSpawnCleanupWait);
    for (int i = 0; i < 4; ++i)
        OvFxDeclare(pRoot, (std::string("CPUid") + kLetters[i]).c_str(), ATTR_TYPE_STRING, &CPUid[i]);
    for (int i = 0; i < 4; ++i)
        OvFxDeclare(pRoot, (std::string("CPRandRadius") + kLetters[i]).c_str(), ATTR_TYPE_F32, &CPRandRadius[i]);
    OvFxDeclare(pRoot, "FlightTime", ATTR_TYPE_F32, &FlightTime);
}

OvSgNode* OvDefFollowSplineNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                int bWithChildren)
{
    auto* pFlight = new OvSgFollowSplineNode;
    Instantiate(pFlight, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pFlight, m_iAnimatorControlChannelIndex);
    // The caller gets a counted reference and has to drop it.
    pFlight->AddRef();
    return pFlight;
}

void OvDefFollowSplineNode::DeleteRuntimeData()
{
    for (int i = 0; i < 4; ++i)
    {
        // The names are emptied along with the links, so a later ResolveReferences finds no node
        // to look up. The tracer material and its name stay.
        CPUid[i] = "";
        CPRandRadius[i] = 0.0f;
    }
    SpawnDefUid = "";
    EndSpawnDefUid = "";
    ReleaseReferences();
}

void OvDefFollowSplineNode::ResolveReferences()
{
    OvApplicationInterface* pApp = OvGetApplication();
    // Only empty links are looked up: a node missing now is tried again at the next flight, while
    // a changed name has no effect until the held node is dropped.
    for (int i = 0; i < 4; ++i)
        if (!m_apControlNodes[i] && !CPUid[i].IsEmpty() && pApp)
            HoldFound(m_apControlNodes[i], pApp->FindNodeByName(CPUid[i].GetCString()));
    if (!m_pSpawnDef && !SpawnDefUid.IsEmpty())
        HoldFound(m_pSpawnDef, OvFindDefNodeByName(SpawnDefUid.GetCString()));
    OvFxNamedMaterial(m_pTracerMaterial, TracerMaterial);
    if (!m_pEndSpawnDef && !EndSpawnDefUid.IsEmpty())
        HoldFound(m_pEndSpawnDef, OvFindDefNodeByName(EndSpawnDefUid.GetCString()));
}

OvDefMaterialNode* OvDefFollowSplineNode::GetTracerMaterial()
{
    if (OvDefMaterialNode* pMaterial = OvFxNamedMaterial(m_pTracerMaterial, TracerMaterial))
        return pMaterial;
    return OvFxDefaultMaterial();
}

// --- Instance -----------------------------------------------------------------------------

OvSgFollowSplineNode::~OvSgFollowSplineNode()
{
    RemoveInstance(m_pCarried);
    RemoveInstance(m_pEndSpawned);
}

void OvSgFollowSplineNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = OV_SFX_ICON;
    s_Rtti.m_pcIcon2 = OV_SFX_ICON;
    if (!pRoot)
        return;
    OvFxDeclare(pRoot, "IgnoreDefControlPoints", 0x405u, &IgnoreDefControlPoints);
    OvFxDeclare(pRoot, "CPA", ATTR_TYPE_VECTOR3, &CPA);
    OvFxDeclare(pRoot, "CPB", ATTR_TYPE_VECTOR3, &CPB);
    OvFxDeclare(pRoot, "CPC", ATTR_TYPE_VECTOR3, &CPC);
    OvFxDeclare(pRoot, "CPD", ATTR_TYPE_VECTOR3, &CPD);
}

OvDefFollowSplineNode* OvSgFollowSplineNode::GetFollowDefinition() const
{
    return dynamic_cast<OvDefFollowSplineNode*>(GetDefinition());
}

void OvSgFollowSplineNode::RemoveInstance(OvSgNode*& rpNode)
{
    if (!rpNode)
        return;
    // Our reference keeps the node alive while it leaves the tree, so it is dropped last.
    rpNode->RemoveFromTree(1, 1);
    Drop(rpNode);
}

void OvSgFollowSplineNode::DeleteRuntimeData()
{
    RemoveInstance(m_pCarried);
    RemoveInstance(m_pEndSpawned);
    OvSgTransformNode::DeleteRuntimeData();
}

int OvSgFollowSplineNode::Reset(OvMessage* pMessage)
{
    OvSgTransformNode::Reset(pMessage);
    // Stops a flight without EndFlight: the carried instance stays, nothing is spawned, and a
    // cleanup timer still above 0 goes on counting in Update.
    m_fT = 0.0f;
    m_bFlying = 0;
    return 1;
}

int OvSgFollowSplineNode::Trigger(OvMessage* pMessage)
{
    m_uiBaseFlags |= Bnf_TriggerMask;
    m_uiBaseFlags &= ~Bnf_Paused;
    // A trigger during a flight sets the flags but doesn't restart it.
    if (!m_bFlying)
        StartFlight();
    return 1;
}

OvVector3 OvSgFollowSplineNode::EvaluateCurve(float s) const
{
    return OvFxBezier(CPA, CPB, CPC, CPD, s);
}

OvVector3 OvSgFollowSplineNode::WithOffset(const OvVector3& position, float R)
{
    float afOffset[3];
    for (float& rfOffset : afOffset)
        rfOffset = float(OvFxRand() % 2000 - 100) * R * 0.001f;
    return position + OvVector3(afOffset[0], afOffset[1], afOffset[2]);
}

void OvSgFollowSplineNode::StartFlight()
{
    OvDefFollowSplineNode* pDef = GetFollowDefinition();
    if (!pDef)
        return;
    pDef->AddRef();
    pDef->ResolveReferences();
    OvSgNode* pParent = GetParent();
    // An instance kept from an earlier flight is used again instead of spawning a second one.
    if (pDef->HasFlag(OV_FS_SPAWN_INST) && pDef->m_pSpawnDef && !m_pCarried && pParent)
    {
        // The definition's reference becomes ours.
        m_pCarried = pDef->m_pSpawnDef->CreateInstance(0, nullptr, nullptr, 1);
        if (m_pCarried)
            pParent->AddChildFirst(m_pCarried);
    }
    // Undoes the disabling that EndFlight may have done to a kept instance.
    if (m_pCarried)
        m_pCarried->m_uiBaseFlags |= Bnf_Enabled;

    if (pDef->HasFlag(OV_FS_TRACER))
    {
        OvVector3* apPoints[4] = {&CPA, &CPB, &CPC, &CPD};
        // Child i gives point i, then the definition's named node i overrides it unless
        // IgnoreDefControlPoints is set; with neither, the point keeps its value. The positions
        // are read once here, so nodes that move later don't bend the curve.
        OvSgNode* pChild = GetFirstChild();
        for (int i = 0; i < 4; ++i)
        {
            // A child of another class still uses up its index.
            auto* pTransform = dynamic_cast<OvSgTransformNode*>(pChild);
            if (pTransform && (pTransform->m_uiExtFlags & Bnf_TransformNode))
                *apPoints[i] = WithOffset(pTransform->WorldMatrix().GetTranslation(), pDef->CPRandRadius[i]);
            if (!IgnoreDefControlPoints && pDef->m_apControlNodes[i])
                *apPoints[i] =
                    WithOffset(pDef->m_apControlNodes[i]->WorldMatrix().GetTranslation(), pDef->CPRandRadius[i]);
            if (pChild)
                pChild = pChild->GetNextSibling();
        }
        // Gathers the trail at the start, so no points of the last flight are drawn before the
        // first update.
        for (OvVector3& rPoint : m_aTracer)
            rPoint = CPA;
    }
    // No time, or none that is a number, flies the whole curve in the first update.
    m_fRate = pDef->FlightTime > 0.0f ? 1.0f / pDef->FlightTime : std::numeric_limits<float>::infinity();
    m_fT = 0.0f;
    m_bFlying = 1;
    OvNodeBase::Release(pDef);
}

float OvSgFollowSplineNode::SpeedFactor(float t) const
{
    const float r = 1.0f - t;
    return r * r * ChordLength(CPD - CPC) + t * t * ChordLength(CPB - CPA) + 2.0f * t * r * ChordLength(CPC - CPB);
}

void OvSgFollowSplineNode::EndFlight(OvDefFollowSplineNode& rDef)
{
    // Set back to 1 because Update evaluates the curve again after this call, which then lands on
    // CPD.
    m_fT = 1.0f;
    m_bFlying = 0;
    if (m_pCarried)
    {
        if (rDef.HasFlag(OV_FS_DISABLE_SPAWNED_AT_END))
            m_pCarried->m_uiBaseFlags &= ~Bnf_Enabled;
        if (rDef.HasFlag(OV_FS_CLEANUP_SPAWNED_AT_END))
            RemoveInstance(m_pCarried);
    }
    // Counts down in Update only while no flight is running, so a new flight holds it and the end
    // of that flight starts it afresh.
    m_fCleanupTimer = rDef.EndSpawnCleanupWait;
    OvSgNode* pParent = GetParent();
    if (!rDef.HasFlag(OV_FS_END_SPAWN_INST) || !rDef.m_pEndSpawnDef || !pParent)
        return;
    OvSgNode* pNew = rDef.m_pEndSpawnDef->CreateInstance(0, nullptr, pParent, 1);
    // An earlier end-spawned instance still waiting stays in the scene.
    Drop(m_pEndSpawned);
    m_pEndSpawned = pNew;   // the definition's reference becomes ours
    OvSgTransformNode* pPlaced = pNew ? pNew->GetTransformNode() : nullptr;
    if (!pPlaced)
        return;
    pPlaced->GetLocalMatrixForWrite()->SetTranslation(CPD);
    pPlaced->m_uiExtFlags |= Bnf_WorldChanged;
    pPlaced->WorldMatrix().SetTranslation(CPD);
    pPlaced->UpdateWorldMatrix();
    pPlaced->UpdateWorldMatricesTree(0);
}

void OvSgFollowSplineNode::OrientCarried(OvDefFollowSplineNode& rDef, OvSgTransformNode& rCarried,
                                         const OvVector3& P)
{
    // The up direction blends the named nodes' Y axes: without all four there is none.
    for (const OvSgTransformNode* pNode : rDef.m_apControlNodes)
        if (!pNode)
            return;
    // The direction is the chord from a point 0.01 earlier on the curve: at m_fT = 0.5 it runs
    // from 0.49 to 0.5.
    const float s = std::max(m_fT - 0.01f, 0.0f);
    const OvVector3 dir = OvFxNormalise(P - EvaluateCurve(s));
    float afWeights[4];
    Bernstein(s, afWeights);
    OvVector3 up;
    for (int j = 0; j < 4; ++j)
        up += rDef.m_apControlNodes[j]->WorldMatrix().GetRow(1) * afWeights[j];
    up = OvFxNormalise(up);
    // Two cross products replace the blended up by one at right angles to the flight direction,
    // since the blend may lean along it.
    const OvVector3 side = up.Cross(dir);
    const OvVector3 newUp = dir.Cross(side);
    OvMatrix44& rLocal = *rCarried.GetLocalMatrixForWrite();
    // This wipes the translation Update has just written, so row 3 has to be set again.
    rLocal = OvMatrix44();
    rLocal.SetRow(0, side);
    rLocal.SetRow(1, newUp);
    rLocal.SetRow(2, dir);
    rLocal.SetRow(3, P);
}

void OvSgFollowSplineNode::Update()
{
    if (OvFxClockFrozen())
        return;
    OvDefFollowSplineNode* pDef = GetFollowDefinition();
    if (!pDef)
        return;
    pDef->AddRef();
    const float dt = GetDeltaTime();
    if (!m_bFlying)
    {
        // Between flights just the timer runs. A wait of 0.5 with frames of 0.2 leaves 0.3, 0.1
        // and -0.1, so the instance goes on the third; a wait of 0 or less never starts the count
        // and the instance stays.
        if (m_fCleanupTimer > 0.0f)
        {
            m_fCleanupTimer -= dt;
            if (m_fCleanupTimer <= 0.0f && pDef->HasFlag(OV_FS_END_SPAWN_CLEANUP))
                RemoveInstance(m_pEndSpawned);
        }
        OvNodeBase::Release(pDef);
        return;
    }
    // An infinite rate isn't multiplied, as a zero dt would make the product NaN and the flight
    // would never end; 2 is simply past the end.
    if (std::isinf(m_fRate))
    {
        m_fT = 2.0f;
    }
    else
    {
        float fStep = dt * m_fRate;
        if (pDef->HasFlag(OV_FS_SPEED_COMPENSATION))
            fStep *= SpeedFactor(m_fT);
        m_fT += fStep;
    }
    // EndFlight may remove the carried instance, so m_pCarried is read only after it. A kept one
    // is still moved to the end point in this update.
    if (m_fT > 1.0f)
        EndFlight(*pDef);

    const OvVector3 P = EvaluateCurve(m_fT);
    OvSgTransformNode* pCarried = m_pCarried ? m_pCarried->GetTransformNode() : nullptr;
    if (pDef->HasFlag(OV_FS_SPAWN_INST) && pCarried)
    {
        pCarried->GetLocalMatrixForWrite()->SetTranslation(P);
        if (pDef->HasFlag(OV_FS_ORIENT_SPAWN_ON_CURVE) && !IgnoreDefControlPoints)
            OrientCarried(*pDef, *pCarried, P);
    }
    // The samples lie a quarter of TracerLength apart in curve parameter, not in distance: m_fT =
    // 0.6 and a length of 0.4 give 0.6, 0.5, 0.4, 0.3 and 0.2. Near the start they bunch up at 0.
    if (pDef->HasFlag(OV_FS_TRACER))
        for (uint32_t k = 0; k < OV_FS_TRACER_POINTS; ++k)
            m_aTracer[k] = EvaluateCurve(std::max(m_fT - 0.25f * float(k) * pDef->TracerLength, 0.0f));
    OvNodeBase::Release(pDef);
}

void OvSgFollowSplineNode::Render()
{
    OvDefFollowSplineNode* pDef = GetFollowDefinition();
    if (!pDef || !pDef->HasFlag(OV_FS_TRACER) || !m_bFlying || OvFxDrawingAuxiliary())
        return;
    const OvVector3 eye = OvFxEyePosition();
    const float T = pDef->TracerThickness;
    const OvVector3* P = m_aTracer;
    OvVector3 s[OV_FS_TRACER_POINTS];
    OvVector3 g0;
    for (uint32_t k = 0; k < OV_FS_TRACER_POINTS; ++k)
    {
        const OvVector3 v = OvFxNormalise(P[k] - eye);
        // Each point looks toward the next older one; the last has none and takes the direction of
        // the segment before it.
        const OvVector3 g = OvFxNormalise(k + 1 < OV_FS_TRACER_POINTS ? P[k + 1] - P[k] : P[4] - P[3]);
        // The head's side keeps its length, so the ribbon narrows where it points at the eye.
        s[k] = k ? OvFxNormalise(g.Cross(v)) : g.Cross(v);
        if (k == 0)
            g0 = g;
    }
    // g0 points back along the trail, so subtracting it puts the cap pair ahead of the head: 0.1
    // ahead for a thickness of 0.2. The thickness is applied to either side, which makes the
    // ribbon up to 0.4 wide.
    m_aRibbon[0] = P[0] - g0 * (0.5f * T) - s[0] * T;
    m_aRibbon[1] = P[0] - g0 * (0.5f * T) + s[0] * T;
    for (uint32_t k = 0; k < OV_FS_TRACER_POINTS; ++k)
    {
        m_aRibbon[2 * k + 2] = P[k] - s[k] * T;
        m_aRibbon[2 * k + 3] = P[k] + s[k] * T;
    }
    uint32_t auiColours[OV_FS_TRACER_VERTICES];
    for (uint32_t j = 0; j < OV_FS_TRACER_VERTICES; ++j)
    {
        // Even vertices lie on one edge and odd ones on the other; vertex 5 has u = 1 and, from
        // pair 2, v = 0.625.
        m_afRibbonUv[2 * j] = float(j & 1u);
        m_afRibbonUv[2 * j + 1] = kPairV[j / 2];
        auiColours[j] = pDef->TracerCol.GetWord();
    }
    OvFxSubmitStrip(pDef->GetTracerMaterial(), m_aRibbon, auiColours, m_afRibbonUv, OV_FS_TRACER_VERTICES,
                    OV_FX_LIST_DEFAULT_ALPHA);
}

void OvSgFollowSplineNode::DebugRender()
{
    OvDebugManager* pDebug = OvDebugManager::Get();
    if (!pDebug)
        return;
    // Drawn from the current control points, whether or not a flight is running.
    const OvVector4 aPolygon[4] = {Point4(CPA), Point4(CPB), Point4(CPC), Point4(CPD)};
    for (int i = 0; i < 4; ++i)
        pDebug->DrawLineStrip(kPolygonColour, aPolygon, 4);
    OvVector4 aCurve[kCurvePoints];
    float s = 0.0f;
    for (uint32_t k = 0; k < kCurvePoints; ++k, s += kCurveStep)
        aCurve[k] = Point4(EvaluateCurve(s));
    pDebug->DrawLineStrip(kCurveColour, aCurve, kCurvePoints);
}
