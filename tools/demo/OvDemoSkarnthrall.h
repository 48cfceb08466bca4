#pragma once
// OvDemoSkarnthrall: the Skarnthrall of the demo episode, guarding before the
// gold pillar. A tall steel-blue box body whose entity carries, in this order,
// its rig with the controller of its walking and striking chains (one-channel
// streams), its eight sounds (a zap for the stun, a thud for the plods and the
// rest) and its definition, which starts in GUARD. Its senses reach a few
// metres only, far short of the player's start: walking the player into its
// danger range makes it charge and strike with electricity, and the player dies.
//
// Ownership: plain functions and values. Thread: any. Errors: answers false with a message.
#include <string>

#include "tools/demo/OvDemoEpisode.h"

class OvImageWriter;
class OvLevelImageBuilder;

inline constexpr const char* kDemoSkarnthrallName = "Demo_Skarnthrall";            // the body's entity
inline constexpr const char* kDemoSkarnthrallActorName = "Demo_Skarnthrall_Actor";
// Where it stands (x, z): before the gold pillar, out of reach of the path to
// the assembly terminal behind the pillar's right side.
inline constexpr float kDemoSkarnthrallPosition[2] = {-4.0f, 10.8f};
// Its senses (m): a warning within kDemoSkarnthrallSight, danger within
// kDemoSkarnthrallDanger, by sight or by hearing.
inline constexpr float kDemoSkarnthrallSight = 4.0f;
inline constexpr float kDemoSkarnthrallDanger = 2.2f;

// Its texture, material and body mesh.
void OvDemoAddSkarnthrallMeshes(OvLevelImageBuilder& rLevel);
// After the level is built into the writer: the rig and controller, the sounds
// and the definition under the body's entity.
bool OvDemoAddSkarnthrall(OvImageWriter& rWriter, const OvLevelImageBuilder& rLevel, std::string& rError);
