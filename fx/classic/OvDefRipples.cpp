/*
 * Simulates and draws expanding flat ripples from two nodes: a definition with the settings and
 * the cached material, and an instance with the position and radius arrays. CreateRuntimeData
 * seeds the generator and MakeRipples sizes the arrays; Update then scatters, grows and restarts
 * the ripples, and Render picks the visible ones and writes their quads. The instance looks its
 * definition up on each call, so a new Speed or ScaleX takes effect at the next Update, while a
 * new NumParticles waits until MakeRipples runs again. m_uiPlace links the steps: while it is not
 * 0, Render draws nothing, and Update clears it after scattering.
 */
#include "fx/classic/OvDefRipples.h"

#include <algorithm>

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvMatrix44.h"
#include "core/OvVector4.h"
#include "fx/OvDefParticleNodeBase.h"
#include "fx/OvParticleStrip.h"
#include "render/debug/OvDebugManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "world/OvSgCameraNode.h"

namespace
{
constexpr uint32_t DEBUG_COLOUR = 0xFF80FF80u;   // red 128, green 255, blue 128
constexpr float SQUARE_HALF = 5.0f;              // metres: half the spawn square's side
}  // namespace

OvDefRipples::~OvDefRipples()
{
    ReleaseMaterial();
}

void OvDefRipples::ReleaseMaterial()
{
    // The member is cleared before the reference is given back, so a second call, such as the
    // destructor's after DeleteRuntimeData, finds no material to release twice.
    OvDefMaterialNode* pMaterial = m_pMaterial;
    m_pMaterial = nullptr;
    OvNodeBase::Release(pMaterial);
}

void OvDefRipples::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!OvDeclareParticleClass(s_Rtti, GetRtti(), pRoot))
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("NumParticles", ATTR_TYPE_U32, &NumParticles);
    decl.Add("FalloffDistance", ATTR_TYPE_F32, &FalloffDistance);
    decl.Add("ScaleX", ATTR_TYPE_F32, &ScaleX);
    decl.Add("Speed", ATTR_TYPE_F32, &Speed);
    decl.Add("MaterialDefUid", ATTR_TYPE_STRING, &MaterialDefUid);
    // Both colour attributes point into one array: ColourRGB at its start and ColourA at its
    // fourth float, so the four floats must stay together in this order.
    decl.Add("ColourRGB", ATTR_TYPE_FRGBA, m_afColour);
    decl.Add("ColourA", ATTR_TYPE_F32, &m_afColour[3]);
}

void OvDefRipples::DeleteRuntimeData()
{
    ReleaseMaterial();
    OvDefTransformNode::DeleteRuntimeData();
}

int OvDefRipples::Reset(OvMessage* pMessage)
{
    // The cached material has to go first, or GetMaterial would return it again instead of looking
    // MaterialDefUid up.
    ReleaseMaterial();
    // Only the caching is wanted here, so the caller's reference that GetMaterial hands out is
    // released at once.
    OvNodeBase::Release(GetMaterial());
    m_uiBaseFlags |= Bnf_ResetPending;
    return 1;
}

void OvDefRipples::AttachNode(OvNodeBase* pNode)
{
    if (!pNode || !pNode->IsKindOf(&OvDefMaterialNode::s_Rtti))
        return;
    // The new reference is taken before the old one is dropped: if pNode is already the cached
    // material, releasing first could destroy it.
    pNode->AddRef();
    ReleaseMaterial();
    m_pMaterial = static_cast<OvDefMaterialNode*>(pNode);
    MaterialDefUid = pNode->GetNameOrDefault();
}

OvSgNode* OvDefRipples::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    auto* pInstance = new OvSgRipples;
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pInstance, m_iAnimatorControlChannelIndex);
    // This reference is the caller's own, apart from whatever links Instantiate has made.
    pInstance->AddRef();
    return pInstance;
}

OvDefMaterialNode* OvDefRipples::GetMaterial()
{
    return OvCachedParticleEffectMaterial(m_pMaterial, MaterialDefUid, nullptr, false);
}

// --- Instance -----------------------------------------------------------------------------------

OvDefRipples* OvSgRipples::GetRipplesDef() const
{
    return dynamic_cast<OvDefRipples*>(m_pDefinition);
}

void OvSgRipples::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!OvDeclareParticleClass(s_Rtti, GetRtti(), pRoot))
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("NumPointsMultiplier", ATTR_TYPE_F32, &NumPointsMultiplier);
}

void OvSgRipples::DeleteRuntimeData()
{
    // With no positions left, Render returns early and the loops in Update do nothing until
    // MakeRipples fills the arrays again.
    m_Positions = {};
    m_Radii = {};
    m_Visible = {};
    OvSgTransformNode::DeleteRuntimeData();
}

// Maps each fraction to a coordinate from -5 up to 5: 0.75 gives (0.75 - 0.5) * 2 * 5 = 2.5. The
// result is stored in world space, so a ripple already started stays where it is when the node
// moves, and only later ones follow the node.
OvVector3 OvSgRipples::RandomSpawnPosition()
{
    const float x = (m_Random.Fraction() - 0.5f) * 2.0f * SQUARE_HALF;
    const float z = (m_Random.Fraction() - 0.5f) * 2.0f * SQUARE_HALF;
    return TransformPoint(OvVector3(x, 0.0f, z), WorldMatrix());
}

float OvSgRipples::NewRadius()
{
    const OvDefRipples* pDef = GetRipplesDef();
    return m_Random.Fraction() * (pDef ? pDef->ScaleX : 0.0f);
}

void OvSgRipples::MakeRipples()
{
    const OvDefRipples* pDef = GetRipplesDef();
    // The count is fixed here for all three arrays; 100 particles with a multiplier of 0.5 ask for
    // 50. Without a definition it is 0 and nothing is drawn.
    const uint32_t n = pDef ? OvParticleEffectCount(pDef->NumParticles, NumPointsMultiplier, GetNameOrDefault()) : 0;
    m_Positions.assign(n, OvVector3());
    m_Radii.assign(n, 0.0f);
    m_Visible.clear();
    // Render adds each index at most once, so this capacity spares it from allocating while it
    // draws.
    m_Visible.reserve(n);
    for (uint32_t i = 0; i < n; ++i)
    {
        m_Positions[i] = RandomSpawnPosition();
        m_Radii[i] = NewRadius();
    }
}

int OvSgRipples::CreateRuntimeData()
{
    m_Random.Seed(OvParticleEffectSeed());
    MakeRipples();
    return OvSgTransformNode::CreateRuntimeData();
}

// The generator is not seeded again, so a reset carries on its sequence and scatters the ripples
// differently from the first time.
int OvSgRipples::Reset(OvMessage* pMessage)
{
    MakeRipples();
    m_uiPlace = 1;
    return OvSgTransformNode::Reset(pMessage);
}

void OvSgRipples::Update()
{
    const OvDefRipples* pDef = GetRipplesDef();
    if (!pDef)
        return;
    // The scatter is repeated here so that the ripples start from the node's world matrix as it is
    // at this update, not as it was when the arrays were made.
    if (m_uiPlace == 1)
    {
        for (size_t i = 0; i < m_Positions.size(); ++i)
        {
            m_Positions[i] = RandomSpawnPosition();
            m_Radii[i] = NewRadius();
        }
        m_uiPlace = 0;
    }
    const float fGrow = GetDeltaTime() * pDef->Speed;
    for (size_t i = m_Radii.size(); i-- > 0;)
    {
        // Waiting and growing are the same step: a negative radius climbs towards 0 at Speed and
        // the ripple shows once it is above 0. With ScaleX 1 and Speed 0.5, a radius restarted at
        // -0.25 waits half a second and then grows for two.
        m_Radii[i] += fGrow;
        if (m_Radii[i] > pDef->ScaleX)
        {
            m_Positions[i] = RandomSpawnPosition();
            m_Radii[i] = -NewRadius();
        }
    }
}

void OvSgRipples::Render()
{
    OvDefRipples* pDef = GetRipplesDef();
    // A ScaleX of 0 is refused here because the fade below divides by it.
    if (!pDef || m_Positions.empty() || m_uiPlace != 0 || pDef->ScaleX == 0.0f)
        return;
    OvSgCameraNode* pCamera = OvParticleEffectCamera();
    if (!pCamera)
        return;
    const OvVector3 C = pCamera->WorldMatrix().GetTranslation();
    OvDefMaterialNode* pMaterial = pDef->GetMaterial();
    if (!pMaterial)
        pMaterial = OvDefaultParticleEffectMaterial();
    OvNodeBase::Release(pMaterial);   // the definition or the material manager keeps it
    if (!pMaterial)
        return;
    const float* c = pDef->m_afColour;
    const uint32_t uiRGB =
        OvParticleEffectByte(c[0]) << 16 | OvParticleEffectByte(c[1]) << 8 | OvParticleEffectByte(c[2]);
    // Squared distances are compared to avoid a square root per ripple: a FalloffDistance of 10 is
    // tested as 100, and a ripple exactly at that distance is still drawn.
    const float fFalloffSquared = pDef->FalloffDistance * pDef->FalloffDistance;
    m_Visible.clear();
    for (uint32_t i = 0; i < m_Positions.size(); ++i)
    {
        if (m_Radii[i] > 0.0f && (m_Positions[i] - C).LengthSquared() <= fFalloffSquared)
            m_Visible.push_back(i);
    }
    OvDrawParticleStrips(pMaterial, OV_PARTICLE_EFFECT_RENDER_LIST, uint32_t(m_Visible.size()),
                         [&](uint32_t i, OvParticleStripQuad& rQuad) {
                             // The strip writer counts visible quads, so its index must go through
                             // m_Visible to reach the ripple's own position and radius.
                             const uint32_t k = m_Visible[i];
                             const float r = m_Radii[k];
                             // The share of its life the ripple has spent, held to 1 in case
                             // ScaleX was lowered since the last Update. With ScaleX 2, a radius
                             // of 0.5 gives 0.25, which leaves three quarters of ColourA.
                             const float t = std::min(r / pDef->ScaleX, 1.0f);
                             // Brighter than 1 saturates rather than wrapping round the byte.
                             const uint32_t uiAlpha = OvParticleEffectByte(c[3] * (1.0f - t));
                             rQuad.PlaceUnit(m_Positions[k], OvVector3(r, 0.0f, 0.0f), OvVector3(0.0f, 0.0f, r),
                                             uiAlpha << 24 | uiRGB);
                         });
}

void OvSgRipples::DebugRender()
{
    OvDebugManager* pDebug = OvDebugManager::Get();
    if (!pDebug)
        return;
    const float h = SQUARE_HALF;
    // The same matrix places new ripples, so the outline shows where the next ones can start; it
    // is reset afterwards so that later debug drawing is not moved by it.
    pDebug->SetTransform(WorldMatrix());
    pDebug->DrawQuadOutline(DEBUG_COLOUR, OvVector4(-h, 0.0f, -h, 1.0f), OvVector4(h, 0.0f, -h, 1.0f),
                            OvVector4(h, 0.0f, h, 1.0f), OvVector4(-h, 0.0f, h, 1.0f));
    pDebug->DrawLine(DEBUG_COLOUR, OvVector4(0.0f, 0.0f, h, 1.0f), OvVector4(0.0f, 0.0f, -h, 1.0f));
    pDebug->DrawLine(DEBUG_COLOUR, OvVector4(h, 0.0f, 0.0f, 1.0f), OvVector4(-h, 0.0f, 0.0f, 1.0f));
    pDebug->ResetTransform();
}
