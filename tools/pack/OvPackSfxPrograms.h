#pragma once
// The hand-written ARB program pairs of the screen-effect table that the data
// writers put into shader caches, with the keys the effects' materials ask
// for. The vertex stage is the 2D one every full-screen pass draws through
// (register 0 {1, -1, 2 / width, -2 / height} maps the 2D space to clip space).
//
// Ownership: static texts. Thread: any. Errors: none.
#include <cstdint>
#include <vector>

struct OvSfxProgramPair
{
    const char* m_pcName;
    uint32_t m_auiKey[8];       // the key the effect's material completes to
    const char* m_pcVertex;
    const char* m_pcFragment;
};

// The 2D vertex program every full-screen pass and the blit material draw with.
const char* OvSfxFullScreenVertexProgram();

// Entry 21, "copy with alpha forced to 1": the stage-0 texture's colour,
// clamped, with alpha 1 (the output scaler).
const OvSfxProgramPair& OvSfxCopyOpaqueProgram();

// The bloom, glow, glare and HDR entries of the screen-effect table (4, 15, 16,
// 17, 18, 19, 20 and 22), in that order.
const std::vector<OvSfxProgramPair>& OvSfxGlowPrograms();
// Entry 3, the colour filter (the overlay filter's pass).
const OvSfxProgramPair& OvSfxColourFilterProgram();
// Entry 12, depth of field.
const OvSfxProgramPair& OvSfxDepthOfFieldProgram();
// Entry 13, the HSV filter.
const OvSfxProgramPair& OvSfxHsvProgram();
// Entry 23, god rays with 64 samples.
const OvSfxProgramPair& OvSfxGodRaysProgram();
// Entry 5, the gamma correction's capture: five taps of the stage-0 texture at
// the pixel and one texel (env[0].xy) to each side, times 0.2, each channel the
// dot product with the weights in env[1]; alpha 1, clamped.
const OvSfxProgramPair& OvSfxLuminanceProgram();
// The heat haze's strip ("HeatHaze": the general 2D program with shader option
// 0, drawn by the prim manager): the screen copy at the strip's texture
// coordinates (v flipped, as the copy holds the frame's rows the other way up)
// times the vertex colour. Filed under the key the strip completes to, in the
// game first, then on a bare window layer.
const std::vector<OvSfxProgramPair>& OvSfxHeatHazePrograms();
// Entry 9, projection painting: an entity pair (positions through registers
// 1-4, the camera data in register 50). The key is the entry's base key: an
// entity draw completes it from the model's streams, so writers file the pair
// under the key the painting material completes to.
const OvSfxProgramPair& OvSfxProjectionPaintProgram();
