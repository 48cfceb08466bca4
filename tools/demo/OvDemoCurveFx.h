#pragma once
// The demo's curve effects, as project entries of the act: a ribbon tracer at
// the tip of the wheel's horizontal bar, whose fading band follows the tip
// round its circle, and an arc cylinder (a waisted tube about 3 m tall, tinted
// cyan by its render node's colour multiplier) standing on the floor beside the
// violet pillar. Both draw with the unlit vertex-colour material.
//
// Ownership: plain functions and values. Thread: any. Errors: none.
#include <string>

#include "tools/demo/OvDemoEpisode.h"

// The tracer: a child of the wheel's entity, at the end of its horizontal bar.
inline constexpr const char* kDemoTracerName = "Demo_WheelTracer";
inline constexpr const char* kDemoWheelInstanceName = "Demo_Wheel:0";
inline constexpr float kDemoTracerThickness = 0.1f;
inline constexpr unsigned kDemoTracerAlphaMode = 1;
// Seconds between samples: its 16 samples span about 0.8 s of the tip's
// circle (a fifth of a turn), so the band shows as an arc.
inline constexpr float kDemoTracerHistStep = 0.05f;
// The tube: the fixed 15-unit curve scaled by kDemoTubeScale, its radius
// kDemoTubeRadius before that scale, narrowing by kDemoTubePinch.
inline constexpr const char* kDemoTubeName = "Demo_Tube";
inline constexpr float kDemoTubeScale = 0.2f;
inline constexpr float kDemoTubeRadius = 2.0f;
inline constexpr float kDemoTubePinch = 0.5f;
inline constexpr float kDemoTubeTint[4] = {0.0f, 1.0f, 1.0f, 1.0f};
// Its foot, on the floor beside the violet pillar (the third), on the side away
// from the middle of the room, where the teal pillar does not hide it.
inline constexpr float kDemoTubeBaseX = 6.6f;
inline constexpr const char* kDemoCurveFxMaterial = "Ov_Material_Debug_3D";

// The tube's foot in the world.
void OvDemoTubeBase(float* pfOut);
// The entries of both effects, their definitions and instances.
std::string OvDemoCurveFxEntries();
