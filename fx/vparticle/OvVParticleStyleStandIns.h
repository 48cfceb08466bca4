#pragma once
// STAND-IN 3D, fixed-buffer 3D and fixed-buffer styles and their containers,
// until those styles are built: thin subclasses of the standard style and
// container. Each container class registers its own type index when its
// prototype is built (after the standard one), and each style reports it, so
// their instances find their own row of a system's containers.
//
// Ownership, thread and errors: as their standard bases.
#include <cstdint>

#include "fx/vparticle/OvDefVParticleStyleStandard.h"
#include "fx/vparticle/OvSgVParticleStyleStandard.h"
#include "fx/vparticle/OvVParticleTypeContainerStandard.h"

#define OV_VPARTICLE_STYLE_STAND_IN(Kind)                                                                     \
    class OvVParticleTypeContainer##Kind : public OvVParticleTypeContainerStandard                            \
    {                                                                                                         \
    public:                                                                                                   \
        static int32_t s_iTypeIndex;                                                                          \
        OvVParticleTypeContainer##Kind() { OvRegisterVParticleContainer(this, s_iTypeIndex); }                \
        OvVParticleTypeContainerBase* CreateNew() override { return new OvVParticleTypeContainer##Kind; }     \
    };                                                                                                        \
    class OvSgVParticleStyle##Kind : public OvSgVParticleStyleStandard                                        \
    {                                                                                                         \
        OV_DECLARE_NODE_CLASS(OvSgVParticleStyle##Kind)                                                       \
                                                                                                              \
    public:                                                                                                   \
        int32_t GetTypeIndex() const override { return OvVParticleTypeContainer##Kind::s_iTypeIndex; }        \
    };                                                                                                        \
    class OvDefVParticleStyle##Kind : public OvDefVParticleStyleStandard                                      \
    {                                                                                                         \
        OV_DECLARE_NODE_CLASS(OvDefVParticleStyle##Kind)                                                      \
                                                                                                              \
    public:                                                                                                   \
        OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override \
        {                                                                                                     \
            return InstantiateStyle(new OvSgVParticleStyle##Kind, uiId, pcName, pParent, bWithChildren);     \
        }                                                                                                     \
    };

// STAND-IN 3D style and container.
OV_VPARTICLE_STYLE_STAND_IN(3D)
// STAND-IN fixed-buffer 3D style and container.
OV_VPARTICLE_STYLE_STAND_IN(FixedBuffer3D)
// STAND-IN fixed-buffer style and container.
OV_VPARTICLE_STYLE_STAND_IN(FixedBuffer)
