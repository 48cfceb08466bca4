#pragma once
// The demo's heat haze: a screen effect in the act's scene that draws the
// frame back through a strip of bands moved gently sideways by two slow sine
// waves, so the room shimmers and the pillars' straight edges wave a little.
//
// Ownership: plain functions and values. Thread: any. Errors: none.
#include <string>

inline constexpr const char* kDemoHeatHazeName = "Demo_HeatHaze";
inline constexpr float kDemoHeatHazeMagnitude = 0.01f;   // of the picture's width, each wave
// Two waves of different lengths running at different speeds, so the bend of an
// edge never repeats exactly: radians from the top to the bottom of the
// picture, and radians a second.
inline constexpr float kDemoHeatHazeWaveA = 6.2831853f;
inline constexpr float kDemoHeatHazeSpeedA = 1.3f;
inline constexpr float kDemoHeatHazeWaveB = 15.0f;
inline constexpr float kDemoHeatHazeSpeedB = -2.1f;

// The haze's definition and its instance in the act's scene, as project entries.
std::string OvDemoHeatHazeEntries();
