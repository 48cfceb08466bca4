/*
 * Runs one frame of life for this pool's records and turns the records into quads or joined
 * strips. Living and dying updates follow one path: age the record, apply its curves, grow its
 * scale, then let forces and collisions change the velocity before it moves the position. Both
 * need a definition of the basic kind and stop after ageing without one. Both ways of drawing get
 * a quad's two axes from ComputeHalfAxes, so lock-axis rules belong there.
 */
#include "fx/OvParticleContainerBasic.h"

#include <algorithm>
#include <cmath>

#include "core/OvVector4.h"
#include "fx/OvDefBasicParticleNode.h"
#include "fx/OvDefStaticParticleNode.h"
#include "fx/OvParticleAttributeVolume.h"
#include "fx/OvParticleCollision.h"
#include "fx/OvParticleCurves.h"
#include "fx/OvParticleDrawing.h"
#include "fx/OvParticleForce.h"
#include "fx/OvParticleManager.h"
#include "fx/OvParticleStrip.h"
#include "fx/OvSgBasicParticleNode.h"
#include "fx/OvSgParticleSystemNode.h"
#include "fx/classic/OvSgParticleEmitterNode.h"
#include "render/debug/OvDebugManager.h"
#include "render/gl/OvDefMaterialNode.h"

namespace
{
const OvDefBasicParticleNode* DefinitionOf(const OvSgParticleBase& rRecord)
{
    return rRecord.m_pOwner ? dynamic_cast<const OvDefBasicParticleNode*>(rRecord.m_pOwner->m_pDefinition) : nullptr;
}

// The first entry from last to first whose collision answers non-zero.
template <class T>
bool CollideLastToFirst(const OvPtrArray& rList, OvSgBasicParticle* pRecord)
{
    // Testing before decrementing keeps the unsigned index from wrapping: a count of 3 visits 2,
    // 1, 0, and an empty list is never entered.
    for (uint32_t i = rList.GetCount(); i-- > 0;)
    {
        // The cast is unchecked, so the list must hold nothing but T pointers.
        if (static_cast<T*>(rList.Get(i))->Collide(pRecord))
            return true;
    }
    return false;
}

// One anti-collision hit skips every collision of the same scope, but not those of the other
// scope. The second walk's answer is dropped, so at most one collision per scope deals with the
// particle.
void CollideScope(const OvPtrArray& rAntiCollisions, const OvPtrArray& rCollisions, OvSgBasicParticle* pRecord)
{
    if (!CollideLastToFirst<OvSgParticleAntiCollisionBase>(rAntiCollisions, pRecord))
        CollideLastToFirst<OvSgParticleCollBase>(rCollisions, pRecord);
}

void Spin(OvSgBasicParticle& r, const OvDefBasicParticleNode& d, float dt)
{
    // Rotation speed is in turns per second, and a positive one lowers the angle: 0.5 over 0.1 s
    // gives about -0.314 radians. With RotateWithVelocity and a speed of 2 that becomes -0.628,
    // and a resting particle does not turn.
    float fTurn = -OV_PARTICLE_TWO_PI * r.m_fRotationSpeed * dt;
    if (d.RotateWithVelocity)
        fTurn *= r.m_fSpeed;
    r.m_fRotation += fTurn;
}

void Move(OvSgBasicParticle& r, float dt)
{
    // Acceleration is a relative rate: 0.5 over 0.1 s multiplies the velocity by 1.05. It never
    // sets a resting particle in motion or turns it sideways.
    r.m_Velocity = r.m_Velocity + r.m_Velocity * (dt * r.m_fAcceleration);
}
}  // namespace

void OvParticleContainerBasic::UpdateAll(OvSgParticleSystemNode* pSystem)
{
    UpdateRecords(
        pSystem, [pSystem](OvSgBasicParticle& r) { UpdateParticleLife(&r, pSystem); },
        [pSystem](OvSgBasicParticle& r) { UpdateDyingParticle(&r, pSystem); });
}

void OvParticleContainerBasic::UpdateParticleLife(OvSgBasicParticle* pRecord, OvSgParticleSystemNode* pSystem,
                                                  OvParticleFlipFn pfnFlip)
{
    OvSgBasicParticle& r = *pRecord;
    if (r.m_uiState == OV_PARTICLE_STATE_DEAD)
        return;
    // pSystem must not be null for a record that is not dead, since the time step is read from it.
    const float dt = pSystem->GetTimeStep();
    float t = 0.0f;
    const OvDefBasicParticleNode* pDef = DefinitionOf(r);
    // Ageing stands first in the test so that a record without a usable definition still grows
    // older.
    if (!OvAgeLivingParticle(r, dt, t) || !pDef)
        return;
    const OvDefBasicParticleNode& d = *pDef;
    OvApplyLivingCurves(r, d, t, pfnFlip);
    r.m_Scale = r.m_Scale + d.AddScalePerSecond * dt;
    // Collisions see the position from before this frame's step, with a velocity already changed
    // by the forces but not yet by the acceleration.
    ApplyAffectors(&r, pSystem);
    Move(r, dt);
    // Comparing squares avoids a root for slow particles. Only the stored speed is cut to zero;
    // the velocity stays and still moves the particle. Spin reads this speed, so it has to follow.
    r.m_fSpeed = r.m_Velocity.LengthSquared() < OV_PARTICLE_REST_SPEED_SQUARED ? 0.0f : r.m_Velocity.Length();
    Spin(r, d, dt);
    // One wrap, at the negative end only.
    if (r.m_fRotation < -OV_PARTICLE_TWO_PI)
        r.m_fRotation += OV_PARTICLE_TWO_PI;
    r.m_Position = r.m_Position + r.m_Velocity * dt;
}

void OvParticleContainerBasic::UpdateDyingParticle(OvSgBasicParticle* pRecord, OvSgParticleSystemNode* pSystem)
{
    OvSgBasicParticle& r = *pRecord;
    const float dt = pSystem->GetTimeStep();
    float t = 0.0f;
    const OvDefBasicParticleNode* pDef = DefinitionOf(r);
    if (!OvAgeDyingParticle(r, dt, t) || !pDef)
        return;
    const OvDefBasicParticleNode& d = *pDef;
    OvApplyDyingCurves(r, d, t);
    r.m_Scale = r.m_Scale + d.AddScalePerSecond * dt;
    Spin(r, d, dt);
    // Without dying motion the particle keeps its place and meets no forces or collisions, yet it
    // has already aged, scaled and turned.
    if (!d.m_bDyingMotion)
        return;
    ApplyAffectors(&r, pSystem);
    Move(r, dt);
    r.m_Position = r.m_Position + r.m_Velocity * dt;
}

void OvParticleContainerBasic::ApplyAffectors(OvSgBasicParticle* pRecord, OvSgParticleSystemNode* pSystem)
{
    const OvDefBasicParticleNode* pDef = DefinitionOf(*pRecord);
    if (!pDef)
        return;
    OvParticleManager* pManager = OvParticleManager::Get();
    if (pDef->UseGlobalParticleAffectors && pManager)
    {
        const auto* pOwner = dynamic_cast<const OvSgBasicParticleNode*>(pRecord->m_pOwner);
        // An owner of the basic instance class supplies its own group; otherwise the definition's
        // group counts. The group filters global forces only: local forces and both collision
        // scopes ignore it.
        const int32_t iGroup = pOwner ? pOwner->GetGroupId() : int32_t(pDef->GlobalAffectorGroupId);
        const OvPtrArray& rForces = pManager->m_GlobalForces;
        for (uint32_t i = rForces.GetCount(); i-- > 0;)
        {
            auto* pForce = static_cast<OvSgParticleForceBase*>(rForces.Get(i));
            if (pForce->GetGroupId() == iGroup)
                pForce->Apply(pRecord);
        }
    }
    if (pDef->UseLocalParticleAffectors && pSystem)
    {
        const OvPtrArray& rForces = pSystem->m_LocalForces;
        for (uint32_t i = rForces.GetCount(); i-- > 0;)
            static_cast<OvSgParticleForceBase*>(rForces.Get(i))->Apply(pRecord);
    }
    if (pDef->UseGlobalParticleColls && pManager)
        CollideScope(pManager->m_GlobalAntiCollisions, pManager->m_GlobalCollisions, pRecord);
    if (pDef->UseLocalParticleColls && pSystem)
        CollideScope(pSystem->m_LocalAntiCollisions, pSystem->m_LocalCollisions, pRecord);
}

void OvParticleContainerBasic::ComputeHalfAxes(const OvSgBasicParticle& r, uint32_t uiLockAxis,
                                               const OvParticleCameraAxes& rAxes, const OvVector3& rCentre,
                                               OvVector3& A, OvVector3& B)
{
    const float c = std::cos(r.m_fRotation);
    const float s = std::sin(r.m_fRotation);
    const float sx = r.m_Scale.x;
    const float sy = r.m_Scale.y;
    const float sz = r.m_Scale.z;
    // The camera's right and up axes, turned by the rotation and scaled. At angle 0, A is R * sx
    // and B is U * sy; after a quarter turn A is -U * sx and B is R * sy.
    A = (rAxes.R * c - rAxes.U * s) * sx;
    B = (rAxes.U * c + rAxes.R * s) * sy;
    // Locks 1 and 2 replace one axis and leave the other facing the camera. Locks 3, 4 and 5 lay
    // both in the yz, xz and xy planes and rotate there; at angle 0, lock 5 gives A = (0, sx, 0)
    // and B = (-sy, 0, 0). Unlisted values keep the camera-facing pair.
    switch (uiLockAxis)
    {
    case 1: A = OvVector3(sx, 0.0f, 0.0f); break;
    case 2: B = OvVector3(0.0f, sy, 0.0f); break;
    case 3: A = OvVector3(0.0f, c * sx, s * sx); B = OvVector3(0.0f, s * sy, -c * sy); break;
    case 4: A = OvVector3(s * sx, 0.0f, c * sx); B = OvVector3(-c * sy, 0.0f, s * sy); break;
    case 5: A = OvVector3(s * sx, c * sx, 0.0f); B = OvVector3(-c * sy, s * sy, 0.0f); break;
    case 6:
    {
        const OvVector3& vel = r.m_Velocity;
        // A zero velocity has no direction to stretch along, so the camera-facing axes remain.
        if (vel.x == 0.0f && vel.y == 0.0f && vel.z == 0.0f)
            break;
        OvVector3 V = OvCopyParticleVector(vel);
        const float L = Vector3NormaliseGetLength(V);
        OvVector3 D = rCentre - rAxes.C;
        // S lies across both the line of sight and the motion; T is perpendicular to the line of
        // sight and S. The lengths do not matter until all three are normalised below.
        OvVector3 S = D.Cross(V);
        OvVector3 T = D.Cross(S);
        Vector3NormaliseGetLength(D);
        Vector3NormaliseGetLength(S);
        Vector3NormaliseGetLength(T);
        // k weighs motion across the view against motion along it: a dot product of 0 gives 1, so
        // B is the pure velocity streak; 0.5 gives about 0.707, mixing in 0.293 of T * sz.
        const float k = std::cos(std::fabs(D.Dot(V)) * (OV_PARTICLE_PI * 0.5f));
        // The streak grows with speed but is never shorter than the width: with sy 0.5 and sx 1,
        // speed 4 gives 2, while speed 1 gives 0.5 and is raised to 1.
        const float fStretch = std::max(L * sy, sx);
        A = S * sx;
        B = T * ((1.0f - k) * sz) - V * (k * fStretch);
        break;
    }
    default: break;
    }
}

void OvParticleContainerBasic::BuildGeometry()
{
    OvParticleCameraAxes axes;
    if (!OvBeginParticleGeometry(axes))
        return;
    for (uint32_t i = 0; i < m_uiCount; ++i)
    {
        const OvSgBasicParticle& r = *m_ppRecords[i];
        OvParticleQuad quad;
        if (!OvPrepareParticleQuad(r, m_pOwner, quad))
            continue;
        OvVector3 A;
        OvVector3 B;
        // The lock axis comes from each record's own definition here, unlike in the joined strips.
        ComputeHalfAxes(r, quad.m_pDef->RenderLockAxis, axes, quad.m_Centre, A, B);
        OvWriteParticleQuad(quad, A, B, r.m_afUV);
    }
}

void OvParticleContainerBasic::DebugDraw()
{
    OvDebugManager* pDebug = OvDebugManager::Get();
    if (!pDebug)
        return;
    for (uint32_t i = 0; i < m_uiCount; ++i)
    {
        const OvSgBasicParticle& r = *m_ppRecords[i];
        // The line starts at the stored position, without any system transform.
        const OvVector3 end = r.m_Position + r.m_Velocity * OV_PARTICLE_DEBUG_VELOCITY_SCALE;
        pDebug->DrawLine(0xFFFFFFFFu, OvVector4(r.m_Position.x, r.m_Position.y, r.m_Position.z, 0.0f),
                         OvVector4(end.x, end.y, end.z, 0.0f));
    }
}

void OvParticleContainerBasic::BuildJoinedStrips(uint32_t uiStyle)
{
    OvParticleCameraAxes axes;
    if (m_uiCount == 0 || !m_ppRecords || !OvBeginParticleGeometry(axes))
        return;
    // The first record stands for the whole pool: its definition gives the material, list code and
    // lock axis for every quad.
    auto* pFirstOwner = static_cast<OvSgParticleNodeBase*>(m_ppRecords[0]->m_pOwner);
    auto* pDef = pFirstOwner ? dynamic_cast<OvDefStaticParticleNode*>(pFirstOwner->m_pDefinition) : nullptr;
    if (!pDef)
        return;
    OvDefMaterialNode* pMaterial = pDef->GetMaterial();
    OvNodeBase::Release(pMaterial);   // the definition keeps it
    const uint32_t uiListCode = pDef->GetListCode(pMaterial);
    const uint32_t uiLockAxis = pDef->RenderLockAxis;
    OvSgParticleSystemNode* pSystem = nullptr;
    if (uiStyle & STRIP_SYSTEM_SPACE)
    {
        // A null system means no system space is applied. A pool without an owner falls back on
        // the system of the first record's emitter.
        pSystem = m_pOwner;
        if (!pSystem && pFirstOwner->m_pEmitter)
            pSystem = pFirstOwner->m_pEmitter->m_pSystem;
    }
    // The whole live count, which may reach 65,536.
    OvDrawParticleStrips(pMaterial, uiListCode, m_uiCount, [&](uint32_t i, OvParticleStripQuad& rQuad) {
        const OvSgBasicParticle& r = *m_ppRecords[i];
        const float* uv = r.m_afUV;
        // The rectangle u0, v0, u1, v1 is spread over four corners in the order (u0, v1), (u1,
        // v1), (u0, v0), (u1, v0).
        rQuad.SetUVs({uv[0], uv[3], uv[2], uv[3], uv[0], uv[1], uv[2], uv[1]});
        // The owner is part of this test because the colour below is read through it. With
        // STRIP_HIDDEN_SIZED an undrawn record still gets a quad of its size, at the origin with
        // colour 0; without it only the UVs are set.
        const bool bDrawn = r.m_uiState != OV_PARTICLE_STATE_DEAD && r.IsDrawn() && r.m_pOwner;
        if (!bDrawn && !(uiStyle & STRIP_HIDDEN_SIZED))
            return;
        const OvVector3 P = bDrawn ? OvParticleCentre(r, pSystem) : OvVector3();
        OvVector3 A;
        OvVector3 B;
        ComputeHalfAxes(r, uiLockAxis, axes, P, A, B);
        rQuad.Place(P, A, B, bDrawn ? OvParticleOwnerColour(r) : 0u);
    });
}
