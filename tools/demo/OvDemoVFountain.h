#pragma once
// The demo act's V-particle fountain: a V-particle system on the floor left of
// the box stack (as the camera sees it) with a box emitter shooting about
// kDemoVFountainRate particles a second upwards, a standard style on the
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

inline constexpr const char* kDemoVFountainName = "Demo_VFountain";
inline constexpr float kDemoVFountainPosition[3] = {2.0f, kDemoFloorHeight, 12.0f};
inline constexpr float kDemoVFountainRate = 60.0f;     // particles a second
inline constexpr float kDemoVFountainSpeed = 4.5f;     // upward start speed, m/s (+- 0.5)
inline constexpr float kDemoVFountainPull = 5.0f;      // the force's downward pull, m/s^2
inline constexpr float kDemoVFountainLife = 1.8f;      // seconds
inline constexpr float kDemoVFountainHalfSize = 0.09f; // each quad's half side

// A V-particle definition entry named name + suffix + "Def", and an instance
// entry named name + suffix of that definition below the parent (a class and
// name reference such as "OPVM-OVPs:Demo_VFountain"); body holds their sections.
std::string OvDemoVParticleDef(const std::string& name, const char* pcClass, const char* pcSuffix,
                               const std::string& body);
std::string OvDemoVParticleInst(const std::string& name, const char* pcClass, const char* pcSuffix,
                                const std::string& parent, const std::string& body);
// The transform section that places a system at the position.
std::string OvDemoVParticlePlace(const float (&afPosition)[3]);
// The fountain's definitions and instances as project entries, the system in
// the act's scene.
std::string OvDemoVFountainEntries();
// The FaceCam pair under its keys at every quality level, into the cache folder.
bool OvWriteDemoVFountainPrograms(const std::filesystem::path& cache, std::string& rError);
