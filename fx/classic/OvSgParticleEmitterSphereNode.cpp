/*
 * Launches particles from a shell between two radii, cut to a band of latitude and longitude, and
 * draws the two limiting spheres for debugging. The definition supplies the ranges; the instance's
 * factors and offsets, exposed as attributes, are applied anew at each launch. VelocityFromOrigin
 * selects between a random direction in the spawn point's frame and the spawn position itself as
 * the direction.
 */
#include "fx/classic/OvSgParticleEmitterSphereNode.h"

#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvVector4.h"
#include "fx/OvParticleCurves.h"
#include "fx/OvSgBasicParticle.h"
#include "fx/classic/OvDefParticleEmitterSphereNode.h"
#include "render/debug/OvDebugManager.h"

inline constexpr float OV_PARTICLE_TURN = 6.2831855f;
inline constexpr uint32_t OV_SPHERE_EMITTER_SEGMENTS = 16;
inline constexpr uint32_t OV_SPHERE_EMITTER_MARKER_COLOUR = 0x80FFFF80u;   // r 255, g 255, b 128, a 128

void OvSgParticleEmitterSphereNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!OvDeclareEmitterClass(s_Rtti, GetRtti(), pRoot))
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("RadiusMulA", ATTR_TYPE_F32, &RadiusMulA);
    decl.Add("RadiusMulB", ATTR_TYPE_F32, &RadiusMulB);
    decl.Add("LatMinOffset", ATTR_TYPE_F32, &LatMinOffset);
    decl.Add("LatMaxOffset", ATTR_TYPE_F32, &LatMaxOffset);
    decl.Add("LonMinOffset", ATTR_TYPE_F32, &LonMinOffset);
    decl.Add("LonMaxOffset", ATTR_TYPE_F32, &LonMaxOffset);
}

void OvSgParticleEmitterSphereNode::InitParticleMotion(OvSgBasicParticle* pParticle)
{
    const auto* pDef = dynamic_cast<const OvDefParticleEmitterSphereNode*>(m_pDefinition);
    if (!pParticle || !pDef)
        return;
    const OvDefParticleEmitterSphereNode& d = *pDef;
    const float u = OvParticleDraw();
    const float w = OvParticleDraw();   // drawn in spiral mode too
    const float fRadius = OvParticleDrawRange(RadiusMulA * d.RadiusInner, RadiusMulB * d.RadiusOutter);
    // In spiral mode one draw sets both angles, so the directions from the centre follow a single
    // winding curve; otherwise latitude and longitude are independent.
    const float v = d.SpiralMode ? u : w;
    const float fLatLo = d.LatMin + LatMinOffset;
    const float fLatHi = d.LatMax + LatMaxOffset;
    const float fLonLo = d.LonMin + LonMinOffset;
    const float fLonHi = d.LonMax + LonMaxOffset;
    // Latitude limits are fractions of a half turn from the +Y pole, longitude limits fractions of
    // a full turn. With latitude limits 0 and 1, u = 0.5 gives pi/2, the equator.
    const float fLat = (fLatLo + (fLatHi - fLatLo) * u) * OV_PARTICLE_PI;
    const float fLon = (fLonLo + (fLonHi - fLonLo) * v) * OV_PARTICLE_TURN;
    const float sLat = std::sin(fLat), cLat = std::cos(fLat);
    const float sLon = std::sin(fLon), cLon = std::cos(fLon);
    // The outward normal, +Y the pole, longitude 0 at +Z.
    const OvVector3 N(sLon * sLat, cLat, cLon * sLat);
    OvVector3 position = N * fRadius;
    // Drawn x, y, z even when unused.
    const float dx = OvParticleDrawRange(d.DirMin.x, d.DirMax.x);
    const float dy = OvParticleDrawRange(d.DirMin.y, d.DirMax.y);
    const float dz = OvParticleDrawRange(d.DirMin.z, d.DirMax.z);
    OvVector3 dir = position;
    // At latitude pi/2 and longitude 0 the frame's x, y and z are +X, +Z and -Y, so a draw of (0,
    // 1, 0) leaves along +Z.
    if (d.VelocityFromOrigin)
    {
        // y outwards, x along the circle of latitude, z along the meridian towards -Y.
        dir = N * dy + OvVector3(cLon * sLat, 0.0f, -sLon * sLat) * dx + OvVector3(sLon * cLat, -sLat, cLon * cLat) * dz;
    }
    const float fSpeed = OvParticleDrawRange(d.VelMin, d.VelMax) * SpawnVelocityMultiplier;
    const OvVector3 velocity = LaunchVelocity(dir, fSpeed);
    // Subtracted after dir was taken from position, so the offset does not bend the launch
    // direction.
    position -= MotionBackOffset();
    FinishShapedLaunch(pParticle, position, velocity);
}

void OvSgParticleEmitterSphereNode::DebugRender()
{
    const auto* pDef = dynamic_cast<const OvDefParticleEmitterSphereNode*>(m_pDefinition);
    if (!(m_uiBaseFlags & Bnf_Enabled) || !pDef)
        return;
    if (OvDebugManager* pDebug = BeginDebugShapes())
    {
        const OvVector4 o(0.0f, 0.0f, 0.0f, 0.0f);
        // Full spheres are drawn; the latitude and longitude limits do not show here.
        pDebug->DrawSphereRingsRGB(o, RadiusMulA * pDef->RadiusInner, OV_SPHERE_EMITTER_SEGMENTS);
        pDebug->DrawSphereRingsRGB(o, RadiusMulB * pDef->RadiusOutter, OV_SPHERE_EMITTER_SEGMENTS);
    }
    EndDebugShapes();
    DrawMarker(OV_SPHERE_EMITTER_MARKER_COLOUR);
}
