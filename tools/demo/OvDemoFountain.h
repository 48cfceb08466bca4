#pragma once
// The demo's particle fountain: a classic particle system standing on the floor
// at the room's centre (behind the box stack, as the camera sees it) whose
// generic emitter sends about kDemoFountainRate small soft dots a second
// upwards in a narrow cone; each lives kDemoFountainLife seconds, fading out,
// drawn with the demo's own dot material (a round, soft-edged alpha texture)
// into the default alpha list.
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
inline constexpr float kDemoFountainSpeed[2] = {1.2f, 1.6f};   // metres a second, upwards
inline constexpr float kDemoFountainSpread = 0.12f;     // sideways part of the launch direction

// The dot's texture and material, appended to the level.
void OvAddDemoFountainMaterial(OvLevelImageBuilder& rLevel);
// The system, emitter and Basic type definitions and the system's instance in
// the act's scene, as project entries.
std::string OvDemoFountainEntries();
