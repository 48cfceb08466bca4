#pragma once
// The demo's particle fountain: a classic particle system standing on the floor
// at the room's centre (behind the box stack, as the camera sees it) whose
// generic emitter sends about kDemoFountainRate small soft dots a second
// upwards in a cone; a directional force below the system pulls them down and
// a collision plane at the floor bounces them back up, losing some speed, so
// they arc over and hop around the fountain's foot. Each lives
// kDemoFountainLife seconds, fading out, drawn with the demo's own dot
// material (a round, soft-edged alpha texture) into the default alpha list.
//
// Ownership: plain functions and values. Thread: any. Errors: none.
#include <string>

#include "tools/demo/OvDemoEpisode.h"

struct OvLevelImageBuilder;

inline constexpr const char* kDemoFountainName = "Demo_Fountain";
inline constexpr const char* kDemoFountainMaterial = "Demo_Mat_Dot";
inline constexpr float kDemoFountainPosition[3] = {0.0f, kDemoFloorHeight, 11.0f};
inline constexpr float kDemoFountainRate = 20.0f;       // particles a second
inline constexpr float kDemoFountainLife = 2.0f;        // seconds
inline constexpr float kDemoFountainHalfSize = 0.12f;   // metres
inline constexpr float kDemoFountainSpeed[2] = {2.0f, 2.6f};   // metres a second, along the launch direction
inline constexpr float kDemoFountainSpread = 0.35f;     // sideways part of the launch direction
inline constexpr float kDemoFountainPull = 4.0f;        // metres a second squared, downwards
inline constexpr float kDemoFountainBounce = 0.6f;      // speed kept by a bounce on the floor

// The dot's texture and material, appended to the level.
void OvAddDemoFountainMaterial(OvLevelImageBuilder& rLevel);
// The system, emitter, Basic type, force and floor plane definitions (the force
// and the plane below the system's, so that its instance makes theirs) and the
// system's instance in the act's scene, as project entries.
std::string OvDemoFountainEntries();
