#pragma once
// OvDemoSkarnthrall: the Skarnthrall and the Diver of the demo episode. The
// Skarnthrall guards at the back wall, left of the wheel: a tall steel-blue box body whose
// entity carries, in this order, its rig with the controller of its walking
// and striking chains (one-channel streams), its eight sounds (a zap for the
// stun, a thud for the plods and the rest) and its definition, which starts in
// GUARD; its two arcs come from the project. Its senses reach a few metres
// only, far short of the player's start: a player in its sight within its
// danger range makes it charge (its walking chains carry it forward) and
// strike with electricity, its arcs on the player, and the player dies. The
// Diver guards before the teal pillar.
//
// Ownership: plain functions and values. Thread: any. Errors: answers false with a message.
#include <string>

#include "tools/demo/OvDemoEpisode.h"

class OvImageWriter;
class OvLevelImageBuilder;

inline constexpr const char* kDemoSkarnthrallName = "Demo_Skarnthrall";            // the body's entity
inline constexpr const char* kDemoSkarnthrallActorName = "Demo_Skarnthrall_Actor";
// Where it stands (x, z): at the back wall, left of the wheel, facing the
// front, its sight short of every terminal's volume by more than a player's
// stand there (the assembly terminal's is the nearest, 4.8 m off) and clear of
// the Skarn's route round the violet pillar.
inline constexpr float kDemoSkarnthrallPosition[2] = {2.4f, 17.2f};
// Its senses (m): a warning within kDemoSkarnthrallSight and danger within
// kDemoSkarnthrallDanger by sight, across its front; by hearing, all round,
// within kDemoSkarnthrallHearing. A player standing 2 m
// before it is in its danger range: it charges and strikes.
inline constexpr float kDemoSkarnthrallSight = 2.6f;
inline constexpr float kDemoSkarnthrallDanger = 2.4f;
inline constexpr float kDemoSkarnthrallHearing = 1.0f;
// Its walk carries it forward (m/s of its walking chains' root motion).
inline constexpr float kDemoSkarnthrallStride = 2.0f;
// The Diver's senses: its touch kills, so its danger range reaches just past
// a body against its own (1.4 m from its middle); it hears as far as it sees,
// so a player brushing past its back is heard (it stands far from every
// terminal).
inline constexpr float kDemoDiverSight = 2.5f;
inline constexpr float kDemoDiverDanger = 1.7f;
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
