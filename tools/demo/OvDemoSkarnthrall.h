#pragma once
// OvDemoSkarnthrall: the Skarnthrall and the Diver of the demo episode. The
// Skarnthrall guards beside the gold pillar: a tall steel-blue box body whose
// entity carries, in this order, its rig with the controller of its walking
// and striking chains (one-channel streams), its eight sounds (a zap for the
// stun, a thud for the plods and the rest) and its definition, which starts in
// GUARD; its two arcs come from the project. Its senses reach a few metres
// only, far short of the player's start: walking the player into its danger
// range makes it charge and strike with electricity, its arcs on the player,
// and the player dies. The Diver guards before the teal pillar.
//
// Ownership: plain functions and values. Thread: any. Errors: answers false with a message.
#include <string>

#include "tools/demo/OvDemoEpisode.h"

class OvImageWriter;
class OvLevelImageBuilder;

inline constexpr const char* kDemoSkarnthrallName = "Demo_Skarnthrall";            // the body's entity
inline constexpr const char* kDemoSkarnthrallActorName = "Demo_Skarnthrall_Actor";
// Where it stands (x, z): behind the gold pillar, beside the assembly
// terminal, clear of the walks to the terminals (past the terminal's volume
// by more than its danger range) and of the Vorkan's route.
inline constexpr float kDemoSkarnthrallPosition[2] = {-3.2f, 16.9f};
// Its senses (m): a warning within kDemoSkarnthrallSight, danger within
// kDemoSkarnthrallDanger, by sight or by hearing. A player walking into it
// stops with its body against the foe's, 1.4 m from its middle: the danger
// range reaches past that, so touching it is in its reach.
inline constexpr float kDemoSkarnthrallSight = 2.5f;
inline constexpr float kDemoSkarnthrallDanger = 1.7f;
// Its two arcs, lightning under its body's entity: off until it strikes, then
// from its hands onto its victim (and onto itself as it dies).
inline constexpr const char* kDemoSkarnthrallArcNames[2] = {"Demo_Skarnthrall_Arc_Left", "Demo_Skarnthrall_Arc_Right"};

// The Diver: the Skarnthrall's kind without sounds, arcs or footsteps, a
// squat dark-teal body with a pale dome, guarding before the teal pillar's
// right side; it kills what it touches ("Umbrel"), on the same short senses.
inline constexpr const char* kDemoDiverName = "Demo_Diver";                        // the body's entity
inline constexpr const char* kDemoDiverActorName = "Demo_Diver_Actor";
inline constexpr float kDemoDiverPosition[2] = {5.6f, 10.6f};

// Their textures, materials and body meshes.
void OvDemoAddSkarnthrallMeshes(OvLevelImageBuilder& rLevel);
// After the level is built into the writer: for each, the rig and controller,
// the sounds (the Skarnthrall's) and the definition under the body's entity.
bool OvDemoAddSkarnthrall(OvImageWriter& rWriter, const OvLevelImageBuilder& rLevel, std::string& rError);
// The project entries of its arcs: a definition each (the strike re-aims each
// arc's end bone on its own definition) and the instances under the entity.
std::string OvDemoSkarnthrallArcEntries();
