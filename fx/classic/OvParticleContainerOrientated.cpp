/*
 * Keeps particles that have a full orientation, drawn either as a turned quad or by a scene node
 * they carry. Each update runs the Basic life step, turns the orientation by the angular velocity
 * and passes the resulting frame and colour to the carried instance; BuildGeometry then renders
 * that instance or writes the quad. A record holds a counted reference on its instance, so
 * copying, replacing and removing records all go through the link functions here.
 */
#include "fx/classic/OvParticleContainerOrientated.h"

#include <cmath>

#include "core/OvDefNode.h"
#include "core/OvMatrix44.h"
#include "core/OvSgTransformNode.h"
#include "core/OvVector4.h"
#include "fx/OvParticleDrawing.h"
#include "fx/OvSgParticleSystemNode.h"
#include "fx/classic/OvDefOrientatedParticleNode.h"
#include "render/OvSgRenderNode.h"
#include "render/debug/OvDebugManager.h"

namespace
{
// Squared lengths below this are not normalised.
constexpr float NEAR_ZERO_SQUARED = 1.4210855e-14f;
// One over 255, so a colour byte of 255 becomes 1 and 128 about 0.502.
constexpr float BYTE_TO_UNIT = 0.003921569f;
constexpr uint32_t CROSS_COLOUR = 0x40FFFF00u;
constexpr uint32_t AXIS_COLOUR = 0xFFFF0000u;

const OvDefOrientatedParticleNode* DefinitionOf(const OvSgParticleBase& r)
{
    return r.m_pOwner ? dynamic_cast<const OvDefOrientatedParticleNode*>(r.m_pOwner->m_pDefinition) : nullptr;
}

void NormaliseIfLong(OvQuaternion& q)
{
    const float f = q.Dot(q);
    // Dividing by a length near zero would blow the components up, so such a quaternion is left as
    // it is.
    if (f >= NEAR_ZERO_SQUARED)
    {
        const float fInv = 1.0f / std::sqrt(f);
        q = OvQuaternion(q.x * fInv, q.y * fInv, q.z * fInv, q.w * fInv);
    }
}

OvVector4 Point(const OvVector3& v)
{
    OvVector4 p;
    p.x = v.x;
    p.y = v.y;
    p.z = v.z;
    return p;
}

// M(q) with its translation row the record's position.
// The instance's ColourMul from the record's colour, for a render-node spawn definition.
void TintInstance(const OvSgOrientatedParticle& r)
{
    const OvDefOrientatedParticleNode* pDef = DefinitionOf(r);
    auto* pRender = dynamic_cast<OvSgRenderNode*>(r.m_pInstance);
    if (!pRender || !pDef || !pDef->SpawnDefIsRenderNode())
        return;
    // The colour is packed with alpha in the top byte, then red, green and blue: 0x80FF0000 gives
    // a multiplier of about (1, 0, 0, 0.502).
    const uint32_t c = r.m_uiColour;
    OvVector4& rMul = pRender->m_State.m_Colours.ColourMul;
    rMul.x = float((c >> 16) & 0xFFu) * BYTE_TO_UNIT;
    rMul.y = float((c >> 8) & 0xFFu) * BYTE_TO_UNIT;
    rMul.z = float(c & 0xFFu) * BYTE_TO_UNIT;
    rMul.w = float(c >> 24) * BYTE_TO_UNIT;
}

OvMatrix44 RecordFrame(const OvSgOrientatedParticle& r)
{
    OvMatrix44 m = r.m_Orientation.ToMatrix44();
    m.m[3][0] = r.m_Position.x;
    m.m[3][1] = r.m_Position.y;
    m.m[3][2] = r.m_Position.z;
    return m;
}
}  // namespace

// The product a times b depends on the order of its arguments; Spin relies on the orientation
// being the left one.
OvQuaternion OvQuaternionProduct(const OvQuaternion& a, const OvQuaternion& b)
{
    return OvQuaternion(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                        a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z));
}

OvSgOrientatedParticle& OvSgOrientatedParticle::operator=(const OvSgOrientatedParticle& o)
{
    if (this == &o)
        return *this;
    // The base part is copied first, and the instance goes through SetInstance because a plain
    // pointer copy would leave two records sharing one counted reference.
    static_cast<OvSgBasicParticle&>(*this) = o;
    m_Orientation = o.m_Orientation;
    m_AngularVelocity = o.m_AngularVelocity;
    SetInstance(o.m_pInstance);
    return *this;
}

// Takes over a reference the caller already holds, so none is added, unlike SetInstance. The link
// is changed before the old instance is released, so code run by that release already sees the new
// one.
void OvSgOrientatedParticle::AdoptInstance(OvSgNode* pInstance)
{
    OvNodeBase* pOld = m_pInstance;
    m_pInstance = pInstance;
    if (pOld != pInstance)
        OvNodeBase::Release(pOld);
}

void OvSgOrientatedParticle::SetInstance(OvSgNode* pInstance)
{
    OvSetCountedLink(m_pInstance, pInstance);
}

void OvParticleContainerOrientated::UpdateAll(OvSgParticleSystemNode* pSystem)
{
    UpdateRecords(
        pSystem, [pSystem](OvSgOrientatedParticle& r) { UpdateLiving(r, pSystem); },
        [pSystem](OvSgOrientatedParticle& r) {
            // The orientation stays; the colour still follows.
            OvParticleContainerBasic::UpdateDyingParticle(&r, pSystem);
            // Only the tint is passed on. DriveInstance is not called, so this pool leaves the
            // instance's world matrix as the last living update wrote it.
            TintInstance(r);
        },
        [](OvSgOrientatedParticle& r) { r.SetInstance(nullptr); });
}

// The Basic step comes first so that the instance receives this update's position, scale and
// colour. pSystem must not be null, as its time step is read without a check.
void OvParticleContainerOrientated::UpdateLiving(OvSgOrientatedParticle& r, OvSgParticleSystemNode* pSystem)
{
    OvParticleContainerBasic::UpdateParticleLife(&r, pSystem);
    // The turn is a fraction of the angular velocity quaternion: a time step of 0.02 with a
    // rotation speed of 5 moves a tenth of the way to it.
    Spin(r, pSystem->GetTimeStep() * r.m_fRotationSpeed);
    if (r.m_pInstance)
        DriveInstance(r, true);
}

void OvParticleContainerOrientated::Spin(OvSgOrientatedParticle& r, float t)
{
    const OvQuaternion& a = r.m_AngularVelocity;
    // An all-zero quaternion stands for no spin and gives no direction to turn towards.
    if (a.Dot(a) == 0.0f)
        return;
    // From the identity towards a by t, the short way, normalised unless near zero.
    OvQuaternion step;
    step.Nlerp(a, t);
    r.m_Orientation = OvQuaternionProduct(r.m_Orientation, step);
    // Rounding errors would add up over many updates and distort the matrix made from the
    // orientation, so the length is brought back to 1 each time.
    NormaliseIfLong(r.m_Orientation);
}

void OvParticleContainerOrientated::DriveInstance(OvSgOrientatedParticle& r, bool bColour)
{
    if (auto* pTransform = dynamic_cast<OvSgTransformNode*>(r.m_pInstance))
    {
        pTransform->m_uiExtFlags |= Bnf_WorldChanged;
        OvMatrix44 m = r.m_Orientation.ToMatrix44();
        const float afScale[3] = {r.m_Scale.x, r.m_Scale.y, r.m_Scale.z};
        // Each row is one axis of the particle, so a scale of (2, 1, 1) doubles row 0 only and
        // stretches along the particle's own x axis whatever way it is turned. The position goes
        // into row 3 afterwards and is not scaled.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m.m[i][j] *= afScale[i];
        m.m[3][0] = r.m_Position.x;
        m.m[3][1] = r.m_Position.y;
        m.m[3][2] = r.m_Position.z;
        pTransform->WorldMatrix() = m;
        pTransform->CommitWorldMatrix();
    }
    if (bColour)
        TintInstance(r);
}

void OvParticleContainerOrientated::BuildGeometry()
{
    OvParticleCameraAxes axes;
    if (m_uiCount == 0 || !m_ppRecords || !OvBeginParticleGeometry(axes))
        return;
    for (uint32_t i = 0; i < m_uiCount; ++i)
    {
        const OvSgOrientatedParticle& r = *m_ppRecords[i];
        // A carried instance draws the particle, hidden or not.
        if (r.m_pInstance)
        {
            r.m_pInstance->Render();
            continue;
        }
        OvParticleQuad quad;
        if (!OvPrepareParticleQuad(r, m_pOwner, quad))
            continue;
        const OvMatrix44 M = r.m_Orientation.ToMatrix44();
        // A and B reach from the centre to the edges, so a scale of 0.5 gives a quad one unit
        // wide.
        const OvVector3 A = OvVector3(M.m[0][0], M.m[0][1], M.m[0][2]) * r.m_Scale.x;
        const OvVector3 B = OvVector3(M.m[1][0], M.m[1][1], M.m[1][2]) * r.m_Scale.y;
        // P - A - B (ub, va), P + A - B (ua, va), P - A + B (ub, vb), P + A + B (ua, vb):
        // the shared quad order with both axes and the rectangle turned round.
        const float* uv = r.m_afUV;
        // Swapping the two UV corners makes up for negating both axes below: {0, 0, 1, 1} becomes
        // {1, 1, 0, 0}, and each corner keeps its texture point. Negating both axes is a half turn
        // within the plane, so the winding does not change.
        const float afUV[4] = {uv[2], uv[3], uv[0], uv[1]};
        OvWriteParticleQuad(quad, OvVector3() - A, OvVector3() - B, afUV);
    }
}

void OvParticleContainerOrientated::DebugDraw()
{
    OvDebugManager* pDebug = OvDebugManager::Get();
    if (!pDebug)
        return;
    for (uint32_t i = 0; i < m_uiCount; ++i)
    {
        const OvSgOrientatedParticle& r = *m_ppRecords[i];
        // This frame holds rotation and position but no scale, so the cross has the same size for
        // every particle.
        pDebug->SetTransform(RecordFrame(r));
        pDebug->DrawCross(CROSS_COLOUR, OvVector4(), 1.0f);
        pDebug->ResetTransform();
        const OvQuaternion& q = r.m_Orientation;
        // The line follows the vector part of the orientation, whose length is the sine of half
        // the angle: about 0.707 for a quarter turn and nothing for the identity.
        pDebug->DrawLine(AXIS_COLOUR, Point(r.m_Position), Point(r.m_Position + OvVector3(q.x, q.y, q.z)));
    }
}

void OvParticleContainerOrientated::FreeParticle(uint32_t uiIndex)
{
    // The instance is let go while the index still names this record; after the pool's own removal
    // it may not. An index past the end skips this step.
    if (uiIndex < m_uiCount)
        m_ppRecords[uiIndex]->SetInstance(nullptr);
    OvParticlePool::FreeParticle(uiIndex);
}

void OvParticleContainerOrientated::RemoveOwner(const OvSgNode* pOwner)
{
    // All links of this owner are cleared in a pass that removes nothing, so the indices stay
    // valid; the pool then takes the records out.
    for (uint32_t i = 0; i < m_uiCount; ++i)
    {
        if (m_ppRecords[i]->m_pOwner == pOwner)
            m_ppRecords[i]->SetInstance(nullptr);
    }
    OvParticlePool::RemoveOwner(pOwner);
}
