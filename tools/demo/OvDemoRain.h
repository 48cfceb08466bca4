#pragma once
// The demo act's weather: rain over the front of the room (a 10 m square of
// falling streaks just in front of the player's start, from the rain node's
// height down to the floor) and ripples spreading on the floor around the player. Both draw with
// the level's plaster material, whose programs the act's shader cache already
// holds for the sparks' quads, into the default alpha list.
//
// Ownership: plain functions and values. Thread: any. Errors: none.
#include <cstdint>
#include <string>

#include "tools/demo/OvDemoEpisode.h"

inline constexpr const char* kDemoRainName = "Demo_Rain";
inline constexpr const char* kDemoRipplesName = "Demo_Ripples";
// The rain node's place: its height is the volume's top, the floor its ground.
inline constexpr float kDemoRainPosition[3] = {kDemoPlayerPosition[0], kDemoFloorHeight + 5.0f,
                                               kDemoPlayerPosition[2] + 5.5f};
inline constexpr uint32_t kDemoRainDrops = 400;
inline constexpr float kDemoRainSpeed = 7.0f;        // m/s
inline constexpr float kDemoRainHalfWidth = 0.02f;   // each streak's half-width, m
inline constexpr float kDemoRainHalfLength = 0.3f;   // and half-length, m
inline constexpr float kDemoRainColour[4] = {0.55f, 0.7f, 1.0f, 0.7f};
// The ripples' square: centred on the player's start, just above the floor.
inline constexpr float kDemoRipplesPosition[3] = {kDemoPlayerPosition[0], kDemoFloorHeight + 0.01f,
                                                  kDemoPlayerPosition[2]};
inline constexpr uint32_t kDemoRipples = 40;
inline constexpr float kDemoRippleRadius = 0.5f;     // m, where a ripple ends
inline constexpr float kDemoRippleSpeed = 0.6f;      // m/s of radius
inline constexpr float kDemoRippleColour[4] = {0.7f, 0.85f, 1.0f, 1.0f};
// Both are drawn out to this distance from the camera.
inline constexpr float kDemoWeatherFalloff = 25.0f;

// The rain's and the ripples' definitions and instances as project entries, in
// the act's scene.
std::string OvDemoRainEntries();
