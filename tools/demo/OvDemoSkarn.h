#pragma once
// OvDemoSkarn: the Skarn and the Skarnmite of the demo episode.
//   The Skarn: a squat rust-brown box body on a rig whose controller holds its
//   walking and shooting states, patrolling a 4-point route round the violet
//   pillar (under its body's entity, standing in world space); its arm and
//   stomp sounds stand beside it. Its walk stream's root motion carries it
//   along the route; at each route point it stops and looks round.
//   The Skarnmite: a low green crawler on a two-joint rig, guarding the way
//   from the start to the terminals, facing the way a player comes; a player
//   coming within its warning range makes it rear up ("_ReadyToAttack": its
//   shell and jaws, hung on the rig's first joint, pitch up off the floor) and
//   count down to its attack, and once nobody is sensed it settles again. Its
//   move sound and its three chatter sounds stand beside it.
// Both see a few metres only, far short of the player's start, and hear a
// metre: neither reaches a player standing where a terminal's game opens.
//
// Ownership: plain functions and values. Thread: any. Errors: answers false with a message.
#include <string>

#include "tools/demo/OvDemoEpisode.h"

class OvImageWriter;
class OvLevelImageBuilder;

inline constexpr const char* kDemoSkarnName = "Demo_Skarn";                 // the body's entity
inline constexpr const char* kDemoSkarnActorName = "Demo_Skarn_Actor";
inline constexpr const char* kDemoSkarnRouteName = "Demo_Skarn_Route";
// The route's points (x, z) round the violet pillar; the Skarn starts on the first.
inline constexpr float kDemoSkarnRoute[4][2] = {{4.4f, 14.4f}, {4.4f, 17.2f}, {7.0f, 17.2f}, {7.0f, 14.4f}};
inline constexpr float kDemoSkarnSight = 4.0f;
inline constexpr const char* kDemoSkarnmiteName = "Demo_Skarnmite";         // the body's entity
inline constexpr const char* kDemoSkarnmiteActorName = "Demo_Skarnmite_Actor";
// Its shell and jaws, on its rig's first joint: rearing up lifts them.
inline constexpr const char* kDemoSkarnmiteFrontName = "Demo_Skarnmite_Front";
// Where it crouches (x, z): right of the way ahead from the start, on the
// way to the terminals by the right wall, facing the front where a player
// comes from. Nothing stands or plays between it and a player there: the
// fountains and the falling boxes are metres behind it, the terminals'
// doorsteps beyond its sight.
inline constexpr float kDemoSkarnmitePosition[2] = {-1.0f, 5.0f};
inline constexpr float kDemoSkarnmiteSight = 2.0f;
// What they hear (m): a warning within it, danger within it or their danger range.
inline constexpr float kDemoSkarnHearing = 1.0f;

// Their textures, materials and body meshes.
void OvDemoAddSkarnMeshes(OvLevelImageBuilder& rLevel);
// After the level is built into the writer: each one's rig and controller,
// sounds and definition under its body's entity, and the Skarn's route.
bool OvDemoAddSkarns(OvImageWriter& rWriter, const OvLevelImageBuilder& rLevel, std::string& rError);
