#pragma once
// The demo act's V-particle fountain: a V-particle system on the floor left of
// the box stack (as the camera sees it) with a box emitter shooting about
// kDemoFountainRate particles a second upwards, a standard style on the
// V-particle manager's default "FaceCam" material (additive camera-facing
// quads textured with the dot texture) and a directional force turned so that
// it pulls straight down, so the spray rises and falls back. The act's shader
// cache holds the hand-written program pair of the material's key.
//
// Ownership: plain functions and values. Thread: any. Errors: the writer answers
// false with a message.
#include <filesystem>
#include <string>

#include "tools/demo/OvDemoEpisode.h"

inline constexpr const char* kDemoFountainName = "Demo_Fountain";
inline constexpr float kDemoFountainPosition[3] = {2.0f, kDemoFloorHeight, 12.0f};
inline constexpr float kDemoFountainRate = 60.0f;     // particles a second
inline constexpr float kDemoFountainSpeed = 4.5f;     // upward start speed, m/s (+- 0.5)
inline constexpr float kDemoFountainPull = 5.0f;      // the force's downward pull, m/s^2
inline constexpr float kDemoFountainLife = 1.8f;      // seconds
inline constexpr float kDemoFountainHalfSize = 0.09f; // each quad's half side

// The fountain's definitions and instances as project entries, the system in
// the act's scene.
std::string OvDemoFountainEntries();
// The FaceCam pair under its keys at every quality level, into the cache folder.
bool OvWriteDemoFountainPrograms(const std::filesystem::path& cache, std::string& rError);
