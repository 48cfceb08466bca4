/*
 * Ties the 3D styles and their definitions to the rest of the particle system. A definition
 * creates its matching instance, the instance names the container class its particles belong in
 * through a type index, and spawning stays that of the standard style except for the ring variant,
 * which goes through a shared splitting helper.
 */
#include "fx/vparticle/OvVParticleStyle3D.h"

#include "core/OV_RTTI.h"
#include "fx/vparticle/OvVParticleManager.h"
#include "fx/vparticle/OvVParticleStyleFixedBuffer.h"
#include "fx/vparticle/OvVParticleTypeContainer3D.h"
#include "fx/vparticle/OvVParticleTypeContainerFixedBuffer3D.h"

void OvSgVParticleStyle3D::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    OvDeclareVParticleClass(s_Rtti, GetRtti(), pRoot, OV_VPARTICLE_STYLE_ICON);
}

int32_t OvSgVParticleStyle3D::GetTypeIndex() const
{
    // Read from the container class on every call, so the style keeps no copy that could differ
    // from the registered index.
    return OvVParticleTypeContainer3D::s_iTypeIndex;
}

void OvDefVParticleStyle3D::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    OvDeclareVParticleClass(s_Rtti, GetRtti(), pRoot, OV_VPARTICLE_STYLE_ICON);
}

OvSgNode* OvDefVParticleStyle3D::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                int bWithChildren)
{
    return InstantiateStyle(new OvSgVParticleStyle3D, uiId, pcName, pParent, bWithChildren);
}

void OvSgVParticleStyleFixedBuffer3D::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    OvDeclareVParticleClass(s_Rtti, GetRtti(), pRoot, OV_VPARTICLE_STYLE_ICON);
}

int32_t OvSgVParticleStyleFixedBuffer3D::GetTypeIndex() const
{
    return OvVParticleTypeContainerFixedBuffer3D::s_iTypeIndex;
}

void OvSgVParticleStyleFixedBuffer3D::Spawn(uint32_t uiCount, OvSgVParticleEmitterNode* pEmitter, float fTimeStep)
{
    // This class derives from the standard style, not from the other fixed-buffer style, so it
    // borrows the ring logic as a static function taking the style by reference. A change to the
    // split there affects both.
    OvSgVParticleStyleFixedBuffer::SpawnIntoRing(*this, uiCount, pEmitter, fTimeStep);
}

void OvDefVParticleStyleFixedBuffer3D::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    OvDeclareVParticleClass(s_Rtti, GetRtti(), pRoot, OV_VPARTICLE_STYLE_ICON);
}

OvSgNode* OvDefVParticleStyleFixedBuffer3D::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                           int bWithChildren)
{
    return InstantiateStyle(new OvSgVParticleStyleFixedBuffer3D, uiId, pcName, pParent, bWithChildren);
}
