/*
 * Simulates and draws falling rain around a node, with the definition supplying look and speed and
 * the instance owning the drops. MakeDrops fills the drop list and starts a settling count; Update
 * scatters the drops while that count runs, then moves them and recycles those that land. Render
 * waits for the count to reach zero, picks the drops near the camera and draws them as strips.
 * Both sides read the node's world matrix afresh, so the volume follows the node.
 */
#include "fx/classic/OvDefRain.h"

#include <cmath>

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
constexpr uint32_t DEBUG_COLOUR = 0xFF80FF00u;   // red 128, green 255, blue 0
}  // namespace

OvDefRain::~OvDefRain()
{
    OvNodeBase::Release(m_pMaterial);
    m_pMaterial = nullptr;
}

void OvDefRain::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!OvDeclareParticleClass(s_Rtti, GetRtti(), pRoot))
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("NumParticles", ATTR_TYPE_U32, &NumParticles);
    decl.Add("FalloffDistance", ATTR_TYPE_F32, &FalloffDistance);
    decl.Add("ScaleX", ATTR_TYPE_F32, &ScaleX);
    decl.Add("ScaleY", ATTR_TYPE_F32, &ScaleY);
    decl.Add("Speed", ATTR_TYPE_F32, &Speed);
    decl.Add("ColourRGB", ATTR_TYPE_FRGBA, m_afColour);
    // Alpha is the fourth float of the same array that "ColourRGB" points to.
    decl.Add("ColourA", ATTR_TYPE_F32, &m_afColour[3]);
    decl.Add("MaterialUIDName", ATTR_TYPE_STRING, &MaterialUIDName);
}

OvSgNode* OvDefRain::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    auto* pInstance = new OvSgRain;
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pInstance, m_iAnimatorControlChannelIndex);
    pInstance->AddRef();
    return pInstance;
}

OvDefMaterialNode* OvDefRain::GetMaterial()
{
    // The lookup fills m_pMaterial, and in this class only the destructor clears it, so a
    // MaterialUIDName changed after the first successful call is not looked up again.
    return OvCachedParticleEffectMaterial(m_pMaterial, MaterialUIDName, GetAssociatedNode(), true);
}

// --- Instance -----------------------------------------------------------------------------------

OvDefRain* OvSgRain::GetRainDef() const
{
    // Null when the definition is missing or of another class; the callers test for it.
    return dynamic_cast<OvDefRain*>(m_pDefinition);
}

void OvSgRain::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!OvDeclareParticleClass(s_Rtti, GetRtti(), pRoot))
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("GroundHeight", ATTR_TYPE_F32, &GroundHeight);
    decl.Add("NumPointsMultiplier", ATTR_TYPE_F32, &NumPointsMultiplier);
}

void OvSgRain::DeleteRuntimeData()
{
    m_Drops = {};
    m_Visible = {};
    OvSgTransformNode::DeleteRuntimeData();
}

void OvSgRain::PlaceDrop(OvVector3& rDrop)
{
    // Only the diagonal and the translation are read, so the volume stays aligned with the world
    // axes. With an x scale of 2, a draw of 0.25 puts the drop at 10 * 2 * -0.25 = -5 from the
    // node.
    const OvMatrix44& W = WorldMatrix();
    const float x = 10.0f * W.m[0][0] * (m_Random.Fraction() - 0.5f) + W.m[3][0];
    // With the ground at 0, the node at 20 and a y scale of 1, a draw of 0.5 gives a height of 10.
    const float y = m_Random.Fraction() * W.m[1][1] * (W.m[3][1] - GroundHeight) + GroundHeight;
    const float z = 10.0f * W.m[2][2] * (m_Random.Fraction() - 0.5f) + W.m[3][2];
    rDrop = OvVector3(x, y, z);
}

void OvSgRain::MakeDrops()
{
    const OvDefRain* pDef = GetRainDef();
    // Without a rain definition the count is 0, which leaves the list empty and Render idle.
    const uint32_t n = pDef ? OvParticleEffectCount(pDef->NumParticles, NumPointsMultiplier, GetNameOrDefault()) : 0;
    m_Drops.assign(n, OvVector3());
    m_Visible.clear();
    // Render adds at most one index per drop, so this room is enough and it need not allocate
    // while drawing.
    m_Visible.reserve(n);
    for (OvVector3& rDrop : m_Drops)
        PlaceDrop(rDrop);
    m_uiSettle = OV_RAIN_SETTLE_FRAMES;
}

int OvSgRain::CreateRuntimeData()
{
    // The seed has to be set before MakeDrops, which already draws random numbers.
    m_Random.Seed(OvParticleEffectSeed());
    MakeDrops();
    return OvSgTransformNode::CreateRuntimeData();
}

int OvSgRain::Reset(OvMessage* pMessage)
{
    MakeDrops();
    return OvSgTransformNode::Reset(pMessage);
}

void OvSgRain::Update()
{
    const OvDefRain* pDef = GetRainDef();
    if (!pDef)
        return;
    // Each settling frame scatters with the node's current matrix. The count goes 3, 2, 1, 0, so
    // the third Update ends settling and a Render after it may draw.
    if (m_uiSettle != 0)
    {
        for (OvVector3& rDrop : m_Drops)
            PlaceDrop(rDrop);
        --m_uiSettle;
    }
    const float fFall = GetDeltaTime() * pDef->Speed;
    const OvMatrix44& W = WorldMatrix();
    // The same height PlaceDrop reaches with a draw of 1: ground 0, node at 20 and y scale 1.5
    // give 30.
    const float fTop = GroundHeight + W.m[1][1] * (W.m[3][1] - GroundHeight);
    for (size_t i = m_Drops.size(); i-- > 0;)
    {
        OvVector3& rDrop = m_Drops[i];
        rDrop.y -= fFall;
        // NaN compares false with everything, so without its own test such a drop would never be
        // recycled.
        if (rDrop.y < GroundHeight || std::isnan(rDrop.y))
        {
            const float x = 10.0f * W.m[0][0] * (m_Random.Fraction() - 0.5f) + W.m[3][0];
            // The random part is not scaled; it staggers drops that land in the same frame so that
            // they do not fall as one flat sheet.
            const float y = fTop + m_Random.Fraction();
            const float z = 10.0f * W.m[2][2] * (m_Random.Fraction() - 0.5f) + W.m[3][2];
            rDrop = OvVector3(x, y, z);
        }
    }
}

void OvSgRain::Render()
{
    OvDefRain* pDef = GetRainDef();
    if (!pDef || m_Drops.empty() || m_uiSettle != 0)
        return;
    OvSgCameraNode* pCamera = OvParticleEffectCamera();
    if (!pCamera)
        return;
    const OvMatrix44& camera = pCamera->WorldMatrix();
    const OvVector3 C = camera.GetTranslation();
    const OvVector3 R(camera.m[0][0], camera.m[0][1], camera.m[0][2]);
    OvDefMaterialNode* pMaterial = pDef->GetMaterial();
    // GetMaterial adds a reference on every call, so it is returned here each frame to keep the
    // count from growing.
    OvNodeBase::Release(pMaterial);   // the definition keeps it
    if (!pMaterial)
        return;
    const float* c = pDef->m_afColour;
    // Alpha takes the top byte, then red, green and blue: bytes A 255, R 128, G 64 and B 0 pack to
    // 0xFF804000.
    const uint32_t uiColour = OvParticleEffectByte(c[3]) << 24 | OvParticleEffectByte(c[0]) << 16 |
                              OvParticleEffectByte(c[1]) << 8 | OvParticleEffectByte(c[2]);
    // Comparing squares saves a square root per drop. At a distance of 10 the limit is 100, and a
    // drop offset by (6, 0, 8) is exactly on it and still drawn.
    const float fFalloffSquared = pDef->FalloffDistance * pDef->FalloffDistance;
    m_Visible.clear();
    for (uint32_t i = 0; i < m_Drops.size(); ++i)
    {
        if ((m_Drops[i] - C).LengthSquared() <= fFalloffSquared)
            m_Visible.push_back(i);
    }
    // The width follows the camera's right axis but the height is fixed to world Y, so streaks
    // stay upright when the camera looks up or down.
    const OvVector3 S = R * pDef->ScaleX;
    const OvVector3 U(0.0f, pDef->ScaleY, 0.0f);
    OvDrawParticleStrips(pMaterial, OV_PARTICLE_EFFECT_RENDER_LIST, uint32_t(m_Visible.size()),
                         [&](uint32_t i, OvParticleStripQuad& rQuad) {
                             // The strip index counts visible drops, so it must go through
                             // m_Visible to reach the drop.
                             rQuad.PlaceUnit(m_Drops[m_Visible[i]], S, U, uiColour);
                         });
}

void OvSgRain::DebugRender()
{
    OvDebugManager* pDebug = OvDebugManager::Get();
    if (!pDebug)
        return;
    const OvMatrix44& W = WorldMatrix();
    OvMatrix44 box;
    // Half of the 10 unit square: with an x scale of 2 the edges lie at 5 * 2 = 10 on either side,
    // matching PlaceDrop.
    box.m[0][0] = 5.0f;
    box.m[2][2] = 5.0f;
    box.m[3][0] = W.m[3][0];
    box.m[3][2] = W.m[3][2];
    pDebug->SetTransform(box);
    for (const float sx : {-1.0f, 1.0f})
    {
        for (const float sz : {-1.0f, 1.0f})
        {
            const float x = sx * W.m[0][0];
            const float z = sz * W.m[2][2];
            pDebug->DrawLine(DEBUG_COLOUR, OvVector4(x, GroundHeight, z, 1.0f), OvVector4(x, W.m[3][1], z, 1.0f));
        }
    }
    // Without this, later debug lines would still be drawn with the rain's transform.
    pDebug->ResetTransform();
}
