/*
 * Supplies the oriented-quad pool for 3D particles and draws their axes as debug lines. Drawing
 * walks the container's pools, reads position, colour and axis streams row by row, and applies the
 * system's world matrix around a pool's lines when the definition keeps particles in system space.
 */
#include "fx/vparticle/OvVParticleTypeContainer3D.h"

#include <algorithm>

#include "core/OvFrameBufferIndex.h"
#include "core/OvVector4.h"
#include "fx/vparticle/OvDefVParticleSystemNode.h"
#include "fx/vparticle/OvSgVParticleSystemNode.h"
#include "fx/vparticle/OvVParticlePool3D.h"
#include "render/debug/OvDebugManager.h"

namespace
{
constexpr uint32_t MAX_DEBUG_PARTICLES = 200;   // a pool
constexpr uint32_t AXIS_END_COLOURS[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
}  // namespace

OvVParticlePoolBase* OvVParticleTypeContainer3D::CreatePool()
{
    return new OvVParticlePool3D;
}

void OvVParticleTypeContainer3D::DebugDraw()
{
    OvDebugManager* pDebug = OvDebugManager::Get();
    if (!pDebug)
        return;
    const auto* pDef =
        m_pSystem ? dynamic_cast<const OvDefVParticleSystemNode*>(m_pSystem->GetDefinition()) : nullptr;
    // True only if the definition was reached through m_pSystem, which is why the matrix call
    // below needs no null test of its own.
    const bool bSystemSpace = pDef && pDef->SystemSpace != 0;
    for (uint32_t i = 0; i < GetPoolCount(); ++i)
    {
        OvVParticlePoolStandard* pPool = GetStandardPool(i);
        // Rows are packed, so the first n are live: 350 particles give n = 200 and 600 lines.
        const uint32_t n = std::min(pPool->GetCount(), MAX_DEBUG_PARTICLES);
        const OvVParticleRow* pPos = pPool->GetStream(OV_VSTREAM_POSITION);
        const OvVParticleRow* pColour = pPool->GetStream(OV_VSTREAM_COLOUR);
        const OvVParticleRow* apAxes[3] = {pPool->GetStream(OV_VSTREAM_AXIS_1), pPool->GetStream(OV_VSTREAM_AXIS_2),
                                           pPool->GetStream(OV_VSTREAM_AXIS_3)};
        // Skipping happens before the transform is set, so each SetTransform is matched by the
        // reset after the loop.
        if (n == 0 || !pPos || !pColour || !apAxes[0] || !apAxes[1] || !apAxes[2])
            continue;
        if (bSystemSpace)
            pDebug->SetTransform(m_pSystem->GetWorldMatrix(FrameBufferIndex.load()));
        for (uint32_t k = 0; k < n; ++k)
        {
            const OvVParticleRow& c = pColour[k];
            // Alpha is forced to 1 so that faded particles still show their axes.
            const uint32_t uiColour = OvVParticlePackColour({c.x, c.y, c.z, 1.0f});
            const OvVector4 at(pPos[k].x, pPos[k].y, pPos[k].z, 0.0f);
            for (uint32_t a = 0; a < 3; ++a)
            {
                const OvVParticleRow& d = apAxes[a][k];
                // Each line runs from the particle's colour to red, green or blue for axes 1, 2
                // and 3, its length being the stored axis's own.
                pDebug->DrawLineTwoColour(uiColour, AXIS_END_COLOURS[a], at,
                                          OvVector4(at.x + d.x, at.y + d.y, at.z + d.z, 0.0f));
            }
        }
        if (bSystemSpace)
            pDebug->ResetTransform();
    }
}
