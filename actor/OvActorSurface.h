#pragma once
// The surface words of a collision-mesh triangle, as the actor's probes, push-out
// and footsteps read them: the flags word and the sound word of its material.
// Thread: main thread. Errors: none; a triangle without a material answers false.
#include <cstdint>

#include "physics/OvCollMeshTriangle.h"
#include "physics/OvCollObject_Mesh.h"

// False (words untouched) when the triangle has no mesh or no material.
inline bool OvActorSurfaceWords(const OvCollMeshTriangle* pTriangle, uint32_t* puiSound, uint32_t* puiFlags)
{
    if (!pTriangle || !pTriangle->m_pOwner)
        return false;
    const OvNodeBase* pMaterial = pTriangle->m_pOwner->GetMaterial(pTriangle->m_uiOwnIndex);
    return pMaterial && OvCollReadMaterialWords(pMaterial, puiSound, puiFlags);
}

// The flags of the triangle's material, 0 without one.
inline uint32_t OvActorSurfaceFlags(const OvCollMeshTriangle* pTriangle)
{
    uint32_t uiFlags = 0;
    return OvActorSurfaceWords(pTriangle, nullptr, &uiFlags) ? uiFlags : 0u;
}
