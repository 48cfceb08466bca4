#pragma once
// The demo's tracers: a classic particle system beside the wheel (left of it as
// the camera sees it) whose generic emitter sprays about kDemoTracersRate
// particles a second upwards in a narrow cone. They are Tracer particles: each
// trails a ribbon through its last five places that narrows towards its tail,
// drawn with the demo's bright additive material into the default alpha list.
//
// Ownership: plain functions and values. Thread: any. Errors: none.
#include <string>

#include "tools/demo/OvDemoEpisode.h"

struct OvLevelImageBuilder;

inline constexpr const char* kDemoTracersName = "Demo_Tracers";
inline constexpr const char* kDemoTracerMaterial = "Demo_Mat_Tracer";
inline constexpr float kDemoTracersPosition[3] = {kDemoWheelPosition[0] + 3.0f, kDemoWheelPosition[1] - 1.5f,
                                                  kDemoWheelPosition[2]};
inline constexpr float kDemoTracersRate = 12.0f;        // particles a second
inline constexpr float kDemoTracersLife = 1.0f;         // seconds
inline constexpr float kDemoTracersHalfWidth = 0.06f;   // metres, at the head
inline constexpr float kDemoTracersSpeed[2] = {2.0f, 2.6f};   // metres a second
inline constexpr float kDemoTracersSpread = 0.25f;      // sideways part of the launch direction
inline constexpr float kDemoTracersStep = 0.05f;        // seconds between two history samples
inline constexpr float kDemoTracersColour[4] = {1.0f, 0.75f, 0.25f, 1.0f};

// The ribbons' white texture and additive material, appended to the level.
void OvAddDemoTracerMaterial(OvLevelImageBuilder& rLevel);
// The system, emitter and Tracer type definitions and the system's instance in
// the act's scene, as project entries.
std::string OvDemoTracerEntries();
