/*
 * Gives the level a soft dot texture and a translucent material, then writes a particle system
 * whose shape draws with them. The two functions stand on either side of the level's build: the
 * material must be in the level before it is built, and the system comes after, when the material
 * has a chunk to point at.
 */
#include "tools/demo/OvDemoMdlParticles.h"

#include "tools/pack/OvPackLevelImage.h"
#include "tools/pack/OvPackMdlParticles.h"

void OvAddDemoMdlSmokeMaterial(OvLevelImageBuilder& rLevel)
{
    OvLevelTexture dot{kDemoMdlSmokeTexture, 16, 16, false, OvRGBA(255, 255, 255, 255)};
    dot.m_bSoftDot = true;
    // The index is the texture count before the push below, which is where the dot lands: with 5
    // textures already in the level it is 5. Taken after the push it would point one past the dot.
    OvLevelMaterial material{kDemoMdlSmokeMaterial, int32_t(rLevel.m_Textures.size()), true, true};
    rLevel.m_Textures.push_back(dot);
    rLevel.m_Materials.push_back(material);
}

void OvDemoAddMdlParticleSystem(OvImageWriter& rWriter, const OvLevelImageBuilder& level, uint32_t uiScene)
{
    // Stays -1 when the level has no such material or was not built yet, as the loop ends with the
    // shorter of the two lists.
    int32_t iMaterial = -1;
    for (size_t i = 0; i < level.m_Materials.size() && i < level.m_MaterialChunks.size(); ++i)
        if (level.m_Materials[i].m_Name == kDemoMdlSmokeMaterial)
            iMaterial = int32_t(level.m_MaterialChunks[i]);

    OvPackMdlSystem system;
    system.m_Name = kDemoMdlSmokeName;
    for (int i = 0; i < 3; ++i)
        system.m_Record.m_Transform.m_afLocalMatrix[12 + i] = kDemoMdlSmokePosition[i];

    OvPackMdlSystem::Emitter emitter;
    emitter.m_Name = kDemoMdlSmokeEmitterName;
    emitter.m_Record.m_uiKind = 4;          // volume
    emitter.m_Record.m_uiVolumeShape = 0;   // cube
    emitter.m_Record.m_afDirection[1] = 1.0f;
    emitter.m_Record.m_fRate = kDemoMdlSmokeRate;
    emitter.m_Record.m_fSpeedMin = 0.5f;
    emitter.m_Record.m_fSpeedMax = 1.0f;
    emitter.m_Record.m_fDirectionalSpeed = 1.0f;
    emitter.m_Record.m_fRandomSpeed = 0.2f;
    // The link is by name, so it has to equal the shape's m_Name below; the drag field finds its
    // shape the same way.
    emitter.m_Links.m_Names = {kDemoMdlSmokeShapeName};
    system.m_Emitters.push_back(emitter);

    OvPackMdlSystem::Shape shape;
    shape.m_Name = kDemoMdlSmokeShapeName;
    // About 40 particles a second living at most 2.5 seconds make some 100 alive at once, half of
    // this limit.
    shape.m_Record.m_uiMaxParticles = kDemoMdlSmokeMaxParticles;
    shape.m_Record.m_fLifetimeMin = 1.5f;
    shape.m_Record.m_fLifetimeMax = 2.5f;
    shape.m_Record.m_fWidth = kDemoMdlSmokeSize;
    shape.m_Record.m_fHeight = kDemoMdlSmokeSize;
    shape.m_Record.m_iMaterialIndex = iMaterial;
    OvPackMdlRamp colour;
    colour.m_Keys = {{kDemoMdlSmokeOrange, 0.0f}, {kDemoMdlSmokeOrange, 1.0f}};
    OvPackMdlRamp opacity;
    opacity.m_Keys = {{255u, 0.0f}, {0u, 1.0f}};
    shape.m_Extras.m_aRamps[OV_MDL_RAMP_COLOUR] = colour;
    shape.m_Extras.m_aRamps[OV_MDL_RAMP_OPACITY] = opacity;
    system.m_Shapes.push_back(shape);

    OvPackMdlSystem::Field drag;
    drag.m_Name = kDemoMdlSmokeDragName;
    drag.m_Record.m_uiKind = 3;
    drag.m_Record.m_fMagnitude = 0.8f;      // per second
    drag.m_Links.m_Names = {kDemoMdlSmokeShapeName};
    system.m_Fields.push_back(drag);

    const uint32_t uiSystem = OvPackAddMdlSystem(rWriter, system);
    rWriter.m_Headers[uiSystem].m_iParentIndex = int32_t(uiScene);
}
