#pragma once
// The demo act's imported particle system, in the level image in front of the
// back wall, left of the wheel as the camera sees it: a volume emitter (a cube
// that lets out about kDemoMdlSmokeRate particles a second, rising), a shape of
// kDemoMdlSmokeMaxParticles particles whose colour ramp runs orange and whose
// opacity ramp fades them to transparent, and a drag field. It loads, links
// and runs with the act: the shape emits every frame and draws its particles
// as camera-facing quads with the demo's soft orange-white dot material.
//
// Ownership: plain functions and values. Thread: any. Errors: none.
#include <cstdint>

#include "tools/demo/OvDemoEpisode.h"
#include "tools/pack/OvImageWriter.h"

class OvLevelImageBuilder;

inline constexpr const char* kDemoMdlSmokeName = "Demo_MdlSmoke";
inline constexpr const char* kDemoMdlSmokeEmitterName = "Demo_MdlSmoke_Emitter";
inline constexpr const char* kDemoMdlSmokeShapeName = "Demo_MdlSmoke_Shape";
inline constexpr const char* kDemoMdlSmokeDragName = "Demo_MdlSmoke_Drag";
inline constexpr float kDemoMdlSmokePosition[3] = {-4.0f, kDemoFloorHeight + 0.5f, 16.5f};
inline constexpr float kDemoMdlSmokeRate = 40.0f;            // particles a second
inline constexpr uint32_t kDemoMdlSmokeMaxParticles = 200;
inline constexpr uint32_t kDemoMdlSmokeOrange = 0x00FF8000u;  // the colour ramp's colour
inline constexpr const char* kDemoMdlSmokeMaterial = "Demo_Mat_MdlSmoke";
inline constexpr const char* kDemoMdlSmokeTexture = "Demo_Tex_MdlSmoke";
inline constexpr float kDemoMdlSmokeSize = 0.25f;           // the quads' half extents, metres

// The smoke's texture (a soft white dot) and translucent material, appended to the level.
void OvAddDemoMdlSmokeMaterial(OvLevelImageBuilder& rLevel);
// Adds the system's chunks, the system a child of the scene's chunk; the shape
// draws with the smoke's material of the level (built into the same writer).
void OvDemoAddMdlParticleSystem(OvImageWriter& rWriter, const OvLevelImageBuilder& level, uint32_t uiScene);
