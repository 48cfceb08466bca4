/*
 * Spawns particles that carry a rotation, an angular velocity and, when the definition names one,
 * a scene instance. SpawnParticle clears the record's turn, attaches the instance, lets the
 * emitter launch the record, then runs the Basic setup and finally InitOrientatedParticle. That
 * order matters, because the last step builds on the orientation the emitter may have written.
 */
#include "fx/classic/OvSgOrientatedParticleNode.h"

#include "core/OV_RTTI.h"
#include "core/OvCRand.h"
#include "fx/OvDefParticleNodeBase.h"
#include "fx/classic/OvDefOrientatedParticleNode.h"
#include "fx/classic/OvParticleContainerOrientated.h"
#include "fx/classic/OvSgParticleEmitterNode.h"
#include "render/OvSgRenderNode.h"

namespace
{
constexpr float DEGREES_TO_RADIANS = 0.017453292f;

float Lerp(float fMin, float fMax, float f)
{
    return fMin + (fMax - fMin) * f;
}
}  // namespace

void OvSgOrientatedParticleNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    OvDeclareParticleClass(s_Rtti, GetRtti(), pRoot);
}

void OvSgOrientatedParticleNode::SpawnParticle(OvSgParticleEmitterNode* pEmitter)
{
    auto* pRecord = static_cast<OvSgOrientatedParticle*>(AllocateSpawnRecord(pEmitter, s_iPoolIndex));
    if (!pRecord)
        return;
    // A record handed out again would otherwise start from its last particle's turn.
    pRecord->m_Orientation = OvQuaternion();
    pRecord->m_AngularVelocity = OvQuaternion();
    auto* pDef = dynamic_cast<OvDefOrientatedParticleNode*>(m_pDefinition);
    OvSgNode* pInstance = nullptr;
    if (pDef)
    {
        pDef->ResolveSpawnDef();
        if (OvDefNode* pSpawnDef = pDef->GetSpawnDef())
            pInstance = pSpawnDef->CreateInstance(0, nullptr, nullptr, 0);
        // An override of 0 picks the default list plus one, so a default of 2 gives 3. The cast of
        // a null instance is null, which skips this.
        if (auto* pRender = dynamic_cast<OvSgRenderNode*>(pInstance))
            pRender->RenderListOverride = pDef->RenderListOverride != 0 ? int32_t(pDef->RenderListOverride)
                                                                         : pDef->m_iDefaultRenderList + 1;
    }
    pRecord->AdoptInstance(pInstance);
    pEmitter->InitOrientatedParticle(pRecord, &pRecord->m_Orientation);
    OvSgBasicParticleNode::InitParticle(pRecord);
    InitOrientatedParticle(pRecord);
}

void OvSgOrientatedParticleNode::InitOrientatedParticle(OvSgOrientatedParticle* pParticle)
{
    const auto* pDef = dynamic_cast<const OvDefOrientatedParticleNode*>(m_pDefinition);
    if (!pParticle || !pDef)
        return;
    // Each draw lies between 0 and 0.999 in steps of 0.001. Three draws serve eight values, so
    // some move together: r1 sets both the axis x and the start angle. With an angle range of 0 to
    // 90 degrees, r1 = 0.5 gives 45.
    const float r1 = float(OvCRand() % 1000) * 0.001f;
    const float r2 = float(OvCRand() % 1000) * 0.001f;
    const float r3 = float(OvCRand() % 1000) * 0.001f;
    const OvVector4& lo = pDef->m_startOriAxisAngMin;
    const OvVector4& hi = pDef->m_startOriAxisAngMax;
    OvQuaternion start;
    start.SetFromAxisAngle(OvVector3(Lerp(lo.x, hi.x, r1), Lerp(lo.y, hi.y, r2), Lerp(lo.z, hi.z, r3)),
                           Lerp(lo.w, hi.w, r1) * DEGREES_TO_RADIANS);
    // Composed rather than assigned, which keeps the turn the emitter wrote.
    pParticle->m_Orientation = OvQuaternionProduct(start, pParticle->m_Orientation);
    const OvVector4& vlo = pDef->AngVelMin;
    const OvVector4& vhi = pDef->AngVelMax;
    pParticle->m_AngularVelocity.SetFromAxisAngle(
        OvVector3(Lerp(vlo.x, vhi.x, r2), Lerp(vlo.y, vhi.y, r3), Lerp(vlo.z, vhi.z, r1)),
        Lerp(vlo.w, vhi.w, r3) * DEGREES_TO_RADIANS);
    if (pParticle->m_pInstance)
        OvParticleContainerOrientated::DriveInstance(*pParticle, false);
}
