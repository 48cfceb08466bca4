#pragma once
// The demo act's V-particle column: a V-particle system on the floor in front
// of the box stack (right of the player as the camera sees it) with a box emitter sending
// kDemoVColumnRate particles a second straight up at kDemoVColumnSpeed, and a
// fixed-buffer style on the V-particle manager's default dot material
// (additive camera-facing quads, drawn through the FaceCam pair the fountain
// already puts in the act's cache). Each particle lives kDemoVColumnLife
// seconds, fading and shrinking as it rises, so the ring of 500 draws a column
// about kDemoVColumnSpeed x kDemoVColumnLife metres high.
//
// Ownership: plain functions and values. Thread: any. Errors: none.
#include <string>

#include "tools/demo/OvDemoEpisode.h"

inline constexpr const char* kDemoVColumnName = "Demo_VColumn";
inline constexpr float kDemoVColumnPosition[3] = {1.5f, kDemoFloorHeight, 6.0f};
inline constexpr float kDemoVColumnRate = 40.0f;       // particles a second
inline constexpr float kDemoVColumnSpeed = 1.0f;       // upward speed, m/s
inline constexpr float kDemoVColumnLife = 2.0f;        // seconds
inline constexpr float kDemoVColumnHalfSize = 0.12f;   // each new quad's half side

// The column's definitions and instances as project entries, the system in
// the act's scene.
std::string OvDemoVColumnEntries();
