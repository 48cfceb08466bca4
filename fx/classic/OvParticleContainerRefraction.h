#pragma once
// OvParticleContainerRefraction: the pool of Refraction records a particle
// system owns. Its records age and move as Basic ones. Every frame it draws the
// first 500 live records (the rest live on undrawn) as one joined strip in the
// refraction list, with the material and lock axis of the definition of the
// record at position 0 and centres in the system's space when its particles
// live there. A dead or hidden record stays in place with colour 0.
//
// The material's stages are scanned each frame: the last stage whose texture is
// a screen copy is the screen stage, and any stage of kind 3 is rewritten to
// kind 8 in the shared material. With two stages a second UV set carries each
// corner's projected screen position (pulled towards the centre by the record's
// scale z) in the screen stage's set and the particle UVs in the other; with one
// stage only the particle UVs are written.
//
// Ownership: owned by its system (see OvParticlePool). Thread: main thread.
// Errors: a material of three or more stages draws nothing and is reported
// once per material on stderr; a refused reservation draws nothing that frame.
#include <cstdint>
#include <vector>

#include "fx/OvParticleContainerBasic.h"

class OvDefMaterialNode;

// The display list of refracting particles ("RenderList_Refraction").
inline constexpr uint32_t OV_REFRACTION_RENDER_LIST = 6;
// The stage kind the type rewrites, and what it becomes.
inline constexpr uint32_t OV_REFRACTION_STAGE_KIND_FROM = 3;
inline constexpr uint32_t OV_REFRACTION_STAGE_KIND_TO = 8;

class OvParticleContainerRefraction : public OvParticleContainerBasic
{
public:
    using OvParticleContainerBasic::OvParticleContainerBasic;

    void BuildGeometry() override;
    void DebugDraw() override {}
    OvParticleContainerBase* Create(int32_t iSizeHint, uint32_t uiGrowStep) override
    {
        return new OvParticleContainerRefraction(uiGrowStep);
    }

    // The screen stage (the last whose texture is a screen copy, 0 when none),
    // rewriting stage kind 3 to 8 on the way.
    static uint32_t ScanStages(OvDefMaterialNode& rMaterial);
};
