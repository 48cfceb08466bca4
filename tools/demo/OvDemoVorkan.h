#pragma once
// OvDemoVorkan: the Vorkan of the demo episode. A squat box body with a dome
// and a gun stub, its body and dome drawn with their own grey materials
// ("Demo_Mat_Vorkan_Body", "Demo_Mat_Vorkan_Part"), which its "VorkanColour"
// "Orange" swaps for the two colour materials
// "OvMaterial_Uid_Vorkan_Body_Orange" and "OvMaterial_Uid_Vorkan_Part_Orange"
// the level holds. It patrols a 4-point route in the back right corner of the
// room (behind the gold pillar, over the navigation mesh), out of the player's
// sight at the start and its own sight too short to reach the player's start,
// pausing at each point to look round. Beside it, under its body's entity,
// stand its laser (a red bar tagged "Laser", placed by the bolt itself)
// and its muzzle (a locator tagged "LaserLoc" in front of the gun stub):
// walking the player into its view makes it turn and fire red bolts, which
// kill the player.
//
// Its body's entity carries a small rig that holds its pose (no controller
// states: it glides): the Vorkan writes the dome's turn into the head joint's
// adjustment matrix and the torso's into the neck joint's, and aims the gun
// joint ("Vorkan_Gun|OV_ENTITY_exterminator") at its target as it attacks.
// The dome's entity hangs on the head joint, and so do the muzzle and the
// sweep's look locator ("SwooshLook"); the sweep's base ("SwooshBase") stands
// on the body at the dome's height, and two swooshes (the second tagged
// "Swoosh2") under the body trace the look sweep either side of the dome's look.
//
// The level image holds the meshes, the materials, the rig, the route (under
// the body's entity, where the patrol finds it, standing in world space), the
// muzzle, the sweep's nodes, the nine sounds and the Vorkan's definition under
// the body's entity, whose instance the image makes there
// ("Demo_Vorkan_Actor:0"); the act's project names that instance and gives it
// its own settings (the colour, the patrol pause), which only instances declare.
//
// Ownership: plain functions and values. Thread: any. Errors: answers false with a message.
#include <cstdint>
#include <string>

#include "tools/demo/OvDemoEpisode.h"

class OvImageWriter;
class OvLevelImageBuilder;

inline constexpr const char* kDemoVorkanName = "Demo_Vorkan";              // the body's entity
inline constexpr const char* kDemoVorkanDomeName = "Demo_Vorkan_Dome";     // the dome's entity, under the body
inline constexpr const char* kDemoVorkanLaserName = "Demo_Vorkan_Laser";   // the laser's entity, under the body
inline constexpr const char* kDemoVorkanMuzzleName = "Demo_Vorkan_Muzzle";
inline constexpr const char* kDemoVorkanActorName = "Demo_Vorkan_Actor";
inline constexpr const char* kDemoVorkanRouteName = "Demo_Vorkan_Route";
// Its rig's joints, all at the body's origin; the head, neck and gun by index.
inline constexpr const char* kDemoVorkanJoints[4] = {"Root", "OV_ENTITY_Neck", "OV_ENTITY_Head",
                                                     "Vorkan_Gun|OV_ENTITY_exterminator"};
inline constexpr int32_t kDemoVorkanNeckJoint = 1;
inline constexpr int32_t kDemoVorkanHeadJoint = 2;
inline constexpr int32_t kDemoVorkanGunJoint = 3;
// Its look sweep: the two swooshes and the look and base locators.
inline constexpr const char* kDemoVorkanSwooshNames[2] = {"Demo_Vorkan_Swoosh_A", "Demo_Vorkan_Swoosh_B"};
inline constexpr const char* kDemoVorkanLookName = "Demo_Vorkan_Look";
inline constexpr const char* kDemoVorkanSweepBaseName = "Demo_Vorkan_Sweep_Base";
inline constexpr float kDemoVorkanDomeHeight = 0.9f;   // m above the floor
inline constexpr const char* kDemoVorkanColour = "Orange";
// The route's points (x, z) on the floor; the Vorkan starts on the first. A
// narrow loop along the back wall of the corner, so that its sight stays short
// of where a player stands as the nano terminal's (level with the gold pillar)
// or the assembly terminal's game opens. Its loop is kept a couple of metres
// round: on a loop much shorter than its steering reach it never moved on to
// pause and look round.
inline constexpr float kDemoVorkanRoute[4][2] = {{-7.3f, 16.6f}, {-7.3f, 17.3f}, {-5.4f, 17.3f}, {-5.4f, 17.1f}};
// Its sight (m): a warning within kDemoVorkanSight (it turns and aims),
// danger within kDemoVorkanDanger (it fires). Its loop runs along the back
// wall, so its view spans its front and both sides: a narrower one looked
// along the wall and only glanced at the room as it turned, and a player
// standing before its corner was never shot. Each of its sight sensors fills
// in kDemoVorkanDangerWarmUp seconds (less the nearer the player): with the
// usual two, it glided up to the player first and fired from so near that the
// player's body hid the bolt, and its look sweeping past a player beside it
// never stayed long enough to notice it.
inline constexpr float kDemoVorkanSight = 2.5f;
inline constexpr float kDemoVorkanDanger = 2.4f;
inline constexpr float kDemoVorkanDangerWarmUp = 0.5f;
inline constexpr float kDemoVorkanSightAngle = 180.0f;   // degrees across
// Its hearing (m): a warning within kDemoVorkanHearing, danger within half of it.
inline constexpr float kDemoVorkanHearing = 1.0f;
// Where the muzzle stands on the dome (the dome turned ahead: up, forward).
inline constexpr float kDemoVorkanMuzzle[3] = {0.0f, 0.9f, 0.65f};
// Its nine sounds under its body's entity, where it links them by these texts:
// the walk, the dome and the torso, each a start, a loop and a stop. They stay
// off until the Vorkan plays them; each plays its own file, "<name>.wav" in the
// episode's audio folder.
inline constexpr const char* kDemoVorkanSounds[9] = {
    "Demo_Vorkan_Audio_Move_Start",       "Demo_Vorkan_Audio_Move_Loop",       "Demo_Vorkan_Audio_Move_Stop",
    "Demo_Vorkan_Audio_Dome_Move_Start",  "Demo_Vorkan_Audio_Dome_Move_Loop",  "Demo_Vorkan_Audio_Dome_Move_Stop",
    "Demo_Vorkan_Audio_Torso_Move_Start", "Demo_Vorkan_Audio_Torso_Move_Loop", "Demo_Vorkan_Audio_Torso_Move_Stop"};
inline constexpr const char* kDemoVorkanAudioFolder = "Data/Episode_1/Audio";

// The Vorkan's textures, materials and meshes (body, dome, laser), added to the
// level before its moving boxes.
void OvDemoAddVorkanMeshes(OvLevelImageBuilder& rLevel);
// After the level is built into the writer: the rig with the dome on its head
// joint, the laser moved under the body's entity and tagged, the muzzle, the
// sweep's locators and swooshes, the route, the sounds and the Vorkan's
// definition; false with a message when the rig cannot be written.
bool OvDemoAddVorkan(OvImageWriter& rWriter, const OvLevelImageBuilder& rLevel, std::string& rError);
// The act's project entries: the Vorkan instance's own settings.
std::string OvDemoVorkanEntries();
// The nine sound files below the data folder rootFolder (its audio folder made
// already); false with a message when one cannot be written.
bool OvDemoWriteVorkanSounds(const std::string& rootFolder, std::string& rError);
