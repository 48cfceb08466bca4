#include "physics/OvCollObject_Mesh.h"

#include "render/gl/OvDefMaterialNodeBase.h"

bool OvCollReadMaterialWords(const OvNodeBase* pMaterial, uint32_t* puiParticleWord, uint32_t* puiSurfaceFlags)
{
    // The material definition carries the two words from its chunk without reading
    // them: the particle word (surface kind in bits 4-11) and the chunk word (the
    // surface flags).
    const auto* pDef = dynamic_cast<const OvDefMaterialNodeBase*>(pMaterial);
    if (!pDef)
        return false;
    if (puiParticleWord)
        *puiParticleWord = pDef->m_uiParticleWord;
    if (puiSurfaceFlags)
        *puiSurfaceFlags = pDef->m_uiChunkWord;
    return true;
}
