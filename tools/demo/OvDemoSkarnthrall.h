#pragma once
// OvDemoSkarnthrall: the Skarnthrall of the demo episode, guarding beside the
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
// Where it stands (x, z): behind the gold pillar's left side, clear of the
// walks to the terminals round the pillar and in view past its left edge.
inline constexpr float kDemoSkarnthrallPosition[2] = {-5.2f, 15.8f};
// Its senses (m): a warning within kDemoSkarnthrallSight, danger within
// kDemoSkarnthrallDanger, by sight or by hearing.
inline constexpr float kDemoSkarnthrallSight = 3.0f;
inline constexpr float kDemoSkarnthrallDanger = 1.6f;
// Its two arcs, lightning under its body's entity: off until it strikes, then
// from its hands onto its victim (and onto itself as it dies).
inline constexpr const char* kDemoSkarnthrallArcNames[2] = {"Demo_Skarnthrall_Arc_Left", "Demo_Skarnthrall_Arc_Right"};

// Its texture, material and body mesh.
void OvDemoAddSkarnthrallMeshes(OvLevelImageBuilder& rLevel);
// After the level is built into the writer: the rig and controller, the sounds
// and the definition under the body's entity.
bool OvDemoAddSkarnthrall(OvImageWriter& rWriter, const OvLevelImageBuilder& rLevel, std::string& rError);
// The project entries of its arcs: a definition each (the strike re-aims each
// arc's end bone on its own definition) and the instances under the entity.
std::string OvDemoSkarnthrallArcEntries();
