/*
 * Launches particles from an arc around the emitter and draws that arc's circle for debugging. A
 * spawn picks an angle and a centre inside the definition's box, places the particle on the ring,
 * then turns a random direction into the frame of that point before the shared launch code
 * finishes the record. Spawning and debug drawing take the radius from the same product, the
 * definition's Radius times the instance's RadiusMul.
 */
#include "fx/classic/OvSgParticleEmitterRingNode.h"

#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvVector4.h"
#include "fx/OvParticleCurves.h"
#include "fx/OvSgBasicParticle.h"
#include "fx/classic/OvDefParticleEmitterRingNode.h"
#include "render/debug/OvDebugManager.h"

inline constexpr uint32_t OV_RING_EMITTER_SEGMENTS = 16;
inline constexpr uint32_t OV_RING_EMITTER_COLOUR = 0xFF80FF00u;   // r 128, g 255, b 0, a 255

void OvSgParticleEmitterRingNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (OvDeclareEmitterClass(s_Rtti, GetRtti(), pRoot))
        OvAttributeDeclarer{pRoot}.Add("RadiusMul", ATTR_TYPE_F32, &RadiusMul);
}

void OvSgParticleEmitterRingNode::InitParticleMotion(OvSgBasicParticle* pParticle)
{
    const auto* pDef = dynamic_cast<const OvDefParticleEmitterRingNode*>(m_pDefinition);
    if (!pParticle || !pDef)
        return;
    const OvDefParticleEmitterRingNode& d = *pDef;
    // The angle goes to cos and sin as drawn, so the definition's limits are in radians: 0 lies on
    // +X and pi/2 on +Y.
    const float fTheta = OvParticleDrawRange(d.RingStartAngle, d.RingEndAngle);
    const float c = std::cos(fTheta), s = std::sin(fTheta);
    // The ring lies in the emitter's XY plane around a random point of the box.
    const float cz = OvParticleDrawRange(d.PosMin.z, d.PosMax.z);
    const float cy = OvParticleDrawRange(d.PosMin.y, d.PosMax.y);
    const float cx = OvParticleDrawRange(d.PosMin.x, d.PosMax.x);
    const float fRadius = d.Radius * RadiusMul;
    OvVector3 position = OvVector3(cx, cy, cz) + OvVector3(c, s, 0.0f) * fRadius;
    position -= MotionBackOffset();
    const float dz = OvParticleDrawRange(d.DirMin.z, d.DirMax.z);
    const float dy = OvParticleDrawRange(d.DirMin.y, d.DirMax.y);
    // At an angle of pi/2, c is 0 and s is 1, so a draw of (1, 0, 0) becomes (0, 1, 0), straight
    // out from the ring at its +Y point.
    const float dx = OvParticleDrawRange(d.DirMin.x, d.DirMax.x);
    // x away from the centre, y along the ring, z along its axis.
    const OvVector3 dir(dx * c - dy * s, dx * s + dy * c, dz);
    const float fSpeed = OvParticleDrawRange(d.VelMin, d.VelMax) * SpawnVelocityMultiplier;
    FinishShapedLaunch(pParticle, position, LaunchVelocity(dir, fSpeed));
}

void OvSgParticleEmitterRingNode::DebugRender()
{
    const auto* pDef = dynamic_cast<const OvDefParticleEmitterRingNode*>(m_pDefinition);
    if (!(m_uiBaseFlags & Bnf_Enabled) || !pDef)
        return;
    if (OvDebugManager* pDebug = BeginDebugShapes())
    {
        pDebug->DrawSpokedCircleXY(OV_RING_EMITTER_COLOUR, OV_RING_EMITTER_COLOUR, OV_RING_EMITTER_COLOUR,
                                   OvVector4(0.0f, 0.0f, 0.0f, 0.0f), pDef->Radius * RadiusMul, 1.0f, 0,
                                   OV_RING_EMITTER_SEGMENTS);
    }
    EndDebugShapes();
    DrawMarker(0xFFFFFFFFu);
}
