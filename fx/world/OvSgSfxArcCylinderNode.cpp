/*
 * Builds and draws an octagonal tube in three stages. CreateRuntimeData sizes the arrays and sets
 * the four control points, Update samples the curve and writes the ring vertices into m_Rows, and
 * Render pairs neighbouring rows into one reused strip buffer, side by side around the tube.
 * Update and Render compare array sizes first, so they do nothing until CreateRuntimeData has run.
 * Shape, colour and material come from the definition on each call, so a change there shows
 * without a rebuild.
 */
#include "fx/world/OvSgSfxArcCylinderNode.h"

#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvClassId.h"
#include "fx/world/OvFxCurveBand.h"
#include "fx/world/OvSgSfxLightningNode.h"
#include "fx/world/OvWorldFx.h"
#include "render/debug/OvDebugManager.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/post/OvSfxManager.h"

// The addresses of the base class entry and of the manager pointer are passed, not their values,
// so this static can be set up before a manager exists.
OV_RTTI OvDefSfxArcCylinderNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefSfxArcCylinderNode", &OvDefRenderNode::s_Rtti,
                                        OvMakeClassId("OXSC"), 0, sizeof(OvDefSfxArcCylinderNode),
                                        &OvSfxManager::s_pInstance, &OvNewObject<OvDefSfxArcCylinderNode>);
OV_RTTI OvSgSfxArcCylinderNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgSfxArcCylinderNode", &OvSgRenderNode::s_Rtti,
                                       OvMakeClassId("OXSc"), 0, sizeof(OvSgSfxArcCylinderNode),
                                       &OvSfxManager::s_pInstance, &OvNewObject<OvSgSfxArcCylinderNode>);

namespace
{
constexpr float kPi = 3.1415927f;
// The ring's diagonal factor (a little over 1 / sqrt 2).
constexpr float kDiagonal = 0.708f;
constexpr uint32_t kCurveColour = 0x80808000u;
constexpr uint32_t kPolygonColour = 0x80008080u;
constexpr uint32_t kStripVertices = 2 * OV_ARC_CYLINDER_POINTS;

// A w of 1 marks a position, which a matrix's translation moves; with 0 it would be a direction.
OvVector4 Point4(const OvVector3& v)
{
    return OvVector4(v.x, v.y, v.z, 1.0f);
}
}  // namespace

// --- Definition ---------------------------------------------------------------------------

void OvDefSfxArcCylinderNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // The icons are set even when pRoot is null; only the attributes need a root.
    s_Rtti.m_pcIcon = OV_SFX_ICON;
    s_Rtti.m_pcIcon2 = OV_SFX_ICON;
    if (!pRoot)
        return;
    OvFxDeclare(pRoot, "Colour", 0x511u, Colour);
    OvFxDeclare(pRoot, "Radius", ATTR_TYPE_F32, &Radius);
    OvFxDeclare(pRoot, "Pinch", ATTR_TYPE_F32, &Pinch);
}

OvSgNode* OvDefSfxArcCylinderNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                  int bWithChildren)
{
    auto* pTube = new OvSgSfxArcCylinderNode;
    CopyRenderValuesInto(pTube);
    Instantiate(pTube, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pTube, m_iAnimatorControlChannelIndex);
    pTube->AddRef();
    return pTube;
}

// The cast gives null for a definition without children too, so that case also ends at the
// default.
OvDefMaterialNode* OvDefSfxArcCylinderNode::GetMaterial() const
{
    // Only a material child is drawn with: a child of another class is not one.
    if (auto* pMaterial = dynamic_cast<OvDefMaterialNode*>(GetFirstChildDef()))
        return pMaterial;
    return OvFxDefaultMaterial();
}

// --- Instance -----------------------------------------------------------------------------

void OvSgSfxArcCylinderNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = OV_SFX_ICON;
    s_Rtti.m_pcIcon2 = OV_SFX_ICON;
}

OvDefSfxArcCylinderNode* OvSgSfxArcCylinderNode::GetCylinderDefinition() const
{
    return dynamic_cast<OvDefSfxArcCylinderNode*>(GetDefinition());
}

int OvSgSfxArcCylinderNode::CreateRuntimeData()
{
    m_Curve.resize(OV_ARC_CYLINDER_POINTS);
    m_Rows.resize(OV_ARC_CYLINDER_SIDES * OV_ARC_CYLINDER_POINTS);
    m_Strip.resize(kStripVertices);
    m_StripColours.resize(kStripVertices);
    m_StripUvs.resize(2 * kStripVertices);
    // Evenly spaced control points at y = 0, 5, 10 and 15 make the Bezier linear in t (y = 15t),
    // so the 20 rings stand at equal distances.
    for (uint32_t i = 0; i < 4; ++i)
        m_Control[i] = OvVector3(0.0f, 5.0f * float(i), 0.0f);
    return 1;
}

void OvSgSfxArcCylinderNode::Update()
{
    OvDefSfxArcCylinderNode* pDef = GetCylinderDefinition();
    const uint32_t n = OV_ARC_CYLINDER_POINTS;
    if (!pDef || m_Curve.size() != n || m_Rows.size() != OV_ARC_CYLINDER_SIDES * n)
        return;
    // Holds the definition while its values are read; the Release at the end balances it, and the
    // early return above comes before it.
    pDef->AddRef();
    const float fStep = 1.0f / float(n - 1);
    for (uint32_t i = 0; i < n; ++i)
        m_Curve[i] = OvFxBezier(m_Control[0], m_Control[1], m_Control[2], m_Control[3], float(i) * fStep);
    // The reference axis for the ring frames. For an identity matrix and a curve along +y, N1
    // becomes (0, 0, -1) and N2 (-1, 0, 0), both square to the curve.
    const OvVector3 axisX = WorldMatrix().GetRow(0);
    OvVector3 N1, N2;
    for (uint32_t i = 0; i < n; ++i)
    {
        // Rings 18 and 19 keep the frame of ring 17, which is why N1 and N2 live outside the loop.
        // The last ring has no next point to take a direction from.
        if (i < n - 2)
        {
            const OvVector3 d = OvFxNormalise(m_Curve[i + 1] - m_Curve[i]);
            N1 = OvFxNormalise(d.Cross(axisX));
            N2 = OvFxNormalise(d.Cross(N1));
        }
        const float t = float(i) * fStep;
        // sin((t + 1) pi) is -sin(pi t), so a positive Pinch narrows the tube. With Radius 2 and
        // Pinch 0.5 the radius is 2 at the ends and close to 1 in the middle. No ring falls
        // exactly on t = 0.5, so a Pinch of 1 leaves about 0.003 x Radius there, not zero.
        const float r = (std::sin((t + 1.0f) * kPi) * pDef->Pinch + 1.0f) * pDef->Radius;
        const float rd = kDiagonal * r;
        // Eight corners in steps of 45 degrees. Render joins row j to row j + 1, so their order
        // around the ring must stay. N1 + N2 has length 1.414, and 1.414 x 0.708 is about 1, which
        // puts the diagonal corners at the same radius as the others.
        const OvVector3 aOffsets[OV_ARC_CYLINDER_SIDES] = {
            N2 * r, (N2 + N1) * rd, N1 * r, (N1 - N2) * rd, N2 * -r, (N1 + N2) * -rd, N1 * -r, (N2 - N1) * rd,
        };
        for (uint32_t j = 0; j < OV_ARC_CYLINDER_SIDES; ++j)
            m_Rows[j * n + i] = m_Curve[i] + aOffsets[j];
    }
    OvNodeBase::Release(pDef);
}

uint32_t OvSgSfxArcCylinderNode::ColourWord() const
{
    const OvDefSfxArcCylinderNode* pDef = GetCylinderDefinition();
    if (!pDef)
        return 0;
    const OvVector4& mul = m_State.m_Colours.ColourMul;
    const OvVector4& add = m_State.m_Colours.ColourAdd;
    // The multiplier acts first, so the added part is not scaled: 0.5 x 0.5 + 0.25 gives 0.5.
    const float afMixed[4] = {pDef->Colour[0] * mul.x + add.x, pDef->Colour[1] * mul.y + add.y,
                              pDef->Colour[2] * mul.z + add.z, pDef->Colour[3] * mul.w + add.w};
    return OvFxColour(afMixed).GetWord();
}

void OvSgSfxArcCylinderNode::Render()
{
    OvDefSfxArcCylinderNode* pDef = GetCylinderDefinition();
    OvPrimManager* pPrims = OvPrimManager::Get();
    const uint32_t n = OV_ARC_CYLINDER_POINTS;
    if (!pDef || !pPrims || m_Rows.size() != OV_ARC_CYLINDER_SIDES * n || m_Strip.size() != kStripVertices)
        return;
    pDef->AddRef();
    OvDefMaterialNode* pMaterial = pDef->GetMaterial();
    const uint32_t uiColour = ColourWord();
    // Filled once before the loop because the eight sides share one colour.
    for (uint32_t& rColour : m_StripColours)
        rColour = uiColour;
    // The rows are in the node's own frame, so the world matrix has to be in force for all eight
    // strips; the reset below keeps it from later primitives.
    pPrims->SetTransform(WorldMatrix());
    const float fV = 1.0f / float(kStripVertices - 1);
    for (uint32_t j = 0; j < OV_ARC_CYLINDER_SIDES; ++j)
    {
        // Side 7 wraps to row 0 and closes the tube. The u coordinate uses j + 1 instead, so it
        // ends at 1.0 there and does not jump back to 0.
        const uint32_t uiNext = (j + 1) % OV_ARC_CYLINDER_SIDES;
        for (uint32_t k = 0; k < n; ++k)
        {
            m_Strip[2 * k] = m_Rows[j * n + k];
            m_Strip[2 * k + 1] = m_Rows[uiNext * n + k];
            // Both vertices of a pair share v, so it runs from 0 to 38/39, just short of 1.
            const float v = float(2 * k) * fV;
            m_StripUvs[4 * k] = 0.125f * float(j);
            m_StripUvs[4 * k + 1] = v;
            m_StripUvs[4 * k + 2] = 0.125f * float(j + 1);
            m_StripUvs[4 * k + 3] = v;
        }
        OvFxSubmitStrip(pMaterial, m_Strip.data(), m_StripColours.data(), m_StripUvs.data(), kStripVertices,
                        OV_FX_LIST_DEFAULT_ALPHA);
    }
    pPrims->ResetTransform();
    OvNodeBase::Release(pDef);
}

void OvSgSfxArcCylinderNode::DebugRender()
{
    OvDebugManager* pDebug = OvDebugManager::Get();
    // No definition is needed here: the curve drawn is the one the last Update left.
    if (!pDebug || m_Curve.size() != OV_ARC_CYLINDER_POINTS)
        return;
    OvVector4 aCurve[OV_ARC_CYLINDER_POINTS];
    for (uint32_t i = 0; i < OV_ARC_CYLINDER_POINTS; ++i)
        aCurve[i] = Point4(m_Curve[i]);
    pDebug->SetTransform(WorldMatrix());
    // Drawn once per curve point: the overlapping half-transparent strips add up to a solid line.
    for (uint32_t i = 0; i < OV_ARC_CYLINDER_POINTS; ++i)
        pDebug->DrawLineStrip(kCurveColour, aCurve, OV_ARC_CYLINDER_POINTS);
    for (uint32_t i = 0; i < 3; ++i)
        pDebug->DrawLine(kPolygonColour, Point4(m_Control[i]), Point4(m_Control[i + 1]));
    pDebug->ResetTransform();
}
