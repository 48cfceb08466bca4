/*
 * Draws a band between moving targets, working in world space throughout. Update refreshes the
 * control points from the targets, then samples positions and colours; Render widens those samples
 * into edges for the current eye position and submits them. Both leave early unless
 * CreateRuntimeData has sized the arrays. Width, colours and material belong to the shared
 * definition, while target names, target references and sampled data belong to each instance.
 */
#include "fx/world/OvSgSfxArcStripNode.h"

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvClassId.h"
#include "fx/world/OvFxCurveBand.h"
#include "fx/world/OvSgSfxLightningNode.h"
#include "fx/world/OvWorldFx.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/post/OvSfxManager.h"

OV_RTTI OvDefSfxArcStripNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefSfxArcStripNode", &OvDefTransformNode::s_Rtti,
                                     OvMakeClassId("OXAS"), 0, sizeof(OvDefSfxArcStripNode),
                                     &OvSfxManager::s_pInstance, &OvNewObject<OvDefSfxArcStripNode>);
OV_RTTI OvSgSfxArcStripNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgSfxArcStripNode", &OvSgTransformNode::s_Rtti,
                                    OvMakeClassId("OXAs"), 0, sizeof(OvSgSfxArcStripNode),
                                    &OvSfxManager::s_pInstance, &OvNewObject<OvSgSfxArcStripNode>);

namespace
{
// Alpha modes 1 to 3 scale the profile by half the byte range.
constexpr float kAlphaScale = 127.5f;
// The band's v runs over the first half of the texture: k / (vertices - 1).
constexpr uint32_t kVDivisor = 2 * OV_ARC_STRIP_POINTS - 1;
}  // namespace

// --- Definition ---------------------------------------------------------------------------

OvDefSfxArcStripNode::~OvDefSfxArcStripNode()
{
    OvSetCountedLink(m_pMaterial, static_cast<OvDefMaterialNode*>(nullptr));
}

void OvDefSfxArcStripNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // Set before the test of pRoot, so a call without a root still gives the class its icons.
    s_Rtti.m_pcIcon = OV_SFX_ICON;
    s_Rtti.m_pcIcon2 = OV_SFX_ICON;
    if (!pRoot)
        return;
    OvFxDeclare(pRoot, "Col", 0x512u, &Col);
    OvFxDeclare(pRoot, "StrMaterialUid", ATTR_TYPE_STRING, &StrMaterialUid);
    OvFxDeclare(pRoot, "m_fThickness", ATTR_TYPE_F32, &m_fThickness);
    OvFxDeclare(pRoot, "m_uiAlphaMode", ATTR_TYPE_U32, &m_uiAlphaMode);
    OvFxDeclare(pRoot, "m_uiScaleMode", ATTR_TYPE_U32, &m_uiScaleMode);
    OvFxDeclareTargets(pRoot, Target);
}

void OvDefSfxArcStripNode::DeleteRuntimeData()
{
    OvSetCountedLink(m_pMaterial, static_cast<OvDefMaterialNode*>(nullptr));
    OvDefTransformNode::DeleteRuntimeData();
}

OvSgNode* OvDefSfxArcStripNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                               int bWithChildren)
{
    auto* pStrip = new OvSgSfxArcStripNode;
    Instantiate(pStrip, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pStrip, m_iAnimatorControlChannelIndex);
    // Update follows the instance's own Target array, so these names must be in place before its
    // first update.
    for (int i = 0; i < 4; ++i)
        pStrip->Target[i] = Target[i];
    // Run after the names are copied: it drops any target already held, so the next Update
    // searches by the new names.
    pStrip->CreateRuntimeData();
    pStrip->AddRef();
    return pStrip;
}

void OvDefSfxArcStripNode::AttachNode(OvNodeBase* pNode)
{
    OvFxLinkMaterial(pNode, m_pMaterial, StrMaterialUid);
}

OvDefMaterialNode* OvDefSfxArcStripNode::GetMaterial()
{
    return OvFxNamedMaterial(m_pMaterial, StrMaterialUid);
}

// --- Instance -----------------------------------------------------------------------------

OvSgSfxArcStripNode::~OvSgSfxArcStripNode()
{
    OvFxDropTargets(m_apTargets);
}

void OvSgSfxArcStripNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = OV_SFX_ICON;
    s_Rtti.m_pcIcon2 = OV_SFX_ICON;
    if (pRoot)
        OvFxDeclareTargets(pRoot, Target);
}

// Null when the definition is missing or of another class; Update and Render test for it.
OvDefSfxArcStripNode* OvSgSfxArcStripNode::GetArcStripDefinition() const
{
    return dynamic_cast<OvDefSfxArcStripNode*>(GetDefinition());
}

int OvSgSfxArcStripNode::CreateRuntimeData()
{
    m_Curve.resize(OV_ARC_STRIP_POINTS);
    m_Edges.resize(2 * OV_ARC_STRIP_POINTS);
    m_Colours.resize(OV_ARC_STRIP_POINTS);
    // With all four points at the origin the curve shrinks to a single point at the node's local
    // position until targets are found.
    for (OvVector3& rPoint : m_Control)
        rPoint = OvVector3();
    OvFxDropTargets(m_apTargets);
    return 1;
}

void OvSgSfxArcStripNode::DeleteRuntimeData()
{
    OvFxDropTargets(m_apTargets);
    // clear alone would keep the memory. With these arrays empty the size tests in Update and
    // Render fail, so nothing is drawn until CreateRuntimeData runs again.
    m_Curve.clear();
    m_Curve.shrink_to_fit();
    m_Edges.clear();
    m_Edges.shrink_to_fit();
}

// The control points are kept, so the band stays where it was until the targets are looked up
// again.
int OvSgSfxArcStripNode::Reset(OvMessage* pMessage)
{
    OvFxDropTargets(m_apTargets);
    return OvSgTransformNode::Reset(pMessage);
}

void OvSgSfxArcStripNode::Update()
{
    // Done ahead of the guard, so the control points follow their targets even when no curve can
    // be built.
    OvFxFollowTargets(m_apTargets, Target, m_Control);
    OvDefSfxArcStripNode* pDef = GetArcStripDefinition();
    if (!pDef || m_Curve.size() != OV_ARC_STRIP_POINTS || m_Colours.size() != OV_ARC_STRIP_POINTS)
        return;
    pDef->AddRef();
    // Added to every sample, which moves the whole band without bending it. At zero shift the band
    // starts exactly on the first target and ends on the last; the middle two only pull the curve.
    const OvVector3 shift = GetLocalMatrix()->GetTranslation();
    const float fStep = 1.0f / float(OV_ARC_STRIP_POINTS - 1);
    for (uint32_t k = 0; k < OV_ARC_STRIP_POINTS; ++k)
    {
        const float t = float(k) * fStep;
        m_Curve[k] = OvFxBezier(m_Control[0], m_Control[1], m_Control[2], m_Control[3], t) + shift;
        // Red, green and blue stay those of Col along the whole band; only alpha depends on t.
        OvRGBA colour = pDef->Col;
        colour.a = OvFxProfileAlpha(pDef->m_uiAlphaMode, t, kAlphaScale, pDef->Col.a);
        m_Colours[k] = colour;
    }
    OvNodeBase::Release(pDef);
}

void OvSgSfxArcStripNode::Render()
{
    OvDefSfxArcStripNode* pDef = GetArcStripDefinition();
    if (!pDef || m_Curve.size() != OV_ARC_STRIP_POINTS || m_Edges.size() != 2 * OV_ARC_STRIP_POINTS ||
        m_Colours.size() != OV_ARC_STRIP_POINTS)
        return;
    // Asked for at each draw, so a named material that appears later replaces the lightning
    // fallback without a reset.
    OvDefMaterialNode* pMaterial = pDef->GetMaterial();
    if (!pMaterial)
        pMaterial = OvFxLightningMaterial();
    // The edges depend on the eye position as well as on the curve, so they are built at draw
    // time; built in Update they could face an outdated camera position.
    OvFxBuildBand(m_Curve.data(), OV_ARC_STRIP_POINTS, OvFxEyePosition(), OvFxRowScale(WorldMatrix()),
                  pDef->m_fThickness, pDef->m_uiScaleMode, m_Edges.data());
    // No transform is set because the edges are already in world space. The last pair has k = 19,
    // so v ends at 19/39, about 0.49.
    OvFxSubmitPairStrip(pMaterial, m_Edges.data(), m_Colours.data(), OV_ARC_STRIP_POINTS, 1.0f,
                        OV_FX_LIST_DEFAULT_ALPHA, kVDivisor);
}
