#pragma once
// The hand-written ARB program pair of the key the V-particle manager's default
// "FaceCam" material (stage 0 the dot texture) completes to on a batch entity,
// which the data writers put into shader caches. Each corner of a particle's
// quad is placed at the particle's position moved along the camera's right and
// up rows (registers 52 and 53) by its corner-offset UV set, then taken to clip
// space by the camera's view-projection rows (45-48); it is coloured by the
// vertex colour and textured by stage 0 through the tile UV set, and the
// material's colour multiply and add finish it. Where normal maps are drawn
// (the two high quality levels) the batch's second four-float stream takes
// texture unit 0, so the tile UVs arrive on unit 1 and the corner offsets on
// unit 2; the two low quality levels draw without normal maps, that stream is
// left out, and the two UV sets arrive on units 0 and 1.
//
// Ownership: static texts. Thread: any. Errors: none.
#include <cstdint>
#include <vector>

#include "tools/pack/OvPackSfxPrograms.h"

// The constant-usage mask the source builder reports for the key.
inline constexpr uint32_t OV_VPARTICLE_FACE_CAM_MASK = 0x244Au;

// The pair under the key as the two low quality levels complete it and as the
// two high ones do: word 5 differs.
const std::vector<OvSfxProgramPair>& OvVParticleFaceCamPrograms();
