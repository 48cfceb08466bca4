#pragma once
// OvDemoEpisode: the generated demo episode, the one place where what a player
// sees when the game is run is put together from the data writers. It writes,
// below a folder that holds (or will hold) "Data":
//   "Data/Episode_1/Workspace/Episode1_Act1.rur"  the act's workspace, naming
//   "Data/Episode_1/Workspace/Episode1_Act1.zov"  its project, whose image entry loads
//   "Data/Episode_1/Workspace/Episode1_Act1_Level.Epc"  the level image, and
//   "Data/ShaderCache/pcd3dshader_*"  the cache programs the level's keys ask for,
//   "Data/Episode_1/Audio/*.wav"  the sounds the level plays,
//   "Data/Common/VelaTool/HUD/HUD.*"  the HUD's UI package,
//   "Data/Episode_1/Workspace/Episode1_Act2.rur", "..._Act3.rur"  the same act again,
//     so the episode counts as installed and the main menu offers it,
//   "Data/Common/VelaTool/MainMenu/MainMenu.*", ".../EpisodeMenu/EpisodeMenu.*",
//     ".../ProfileMenu/ProfileMenu.*"  the menus' UI packages, the main menu's
//     being the installation stamp too,
//   "Data/Common/Scripts/Startup_Script.lua"  the front-end scene's script,
//   "Data/Common/VelaTool/Popup/Popup.*"  the overlay's UI package,
//   "Data/Episode_1/Scripts/Demo_Intro.lua"  the act's intro script.
// The level, seen looking down +z (up +y) from behind the player, where the follow
// camera holds the default camera:
// a floor of vertex-coloured tiles, a back wall and two side walls, a few
// coloured pillars, a navigation mesh that keeps the player on the floor and
// out of the walls and pillars, and three boxes in the air with moving bodies,
// which drop onto the floor's static collision mesh and come to rest there, and
// behind them, above the back wall, a wheel that an animator turns round and round, chiming at the
// start of each turn, while a looped hum plays; a mirror on the back wall shows the room; and in
// front of the camera the player's character, whom the follow camera keeps in view. Everything is in world units
// (metres); the boxes' meshes and collision meshes sit where they start, so their
// entities follow their bodies from the origin.
//
// The output depends only on this code: two runs write the same bytes.
//
// OvWriteDemoEpisode writes the workspaces, projects, UI packages and the front
// end itself; the level image and its sounds come from OvDemoLevel, the act's
// scripts from OvDemoScripts, the scene effects' project entries from
// OvDemoEffects and the program cache from OvDemoShaderCache, beside the foes',
// the terminals' and the other writers of this folder.
//
// Ownership: plain functions and values. Thread: any. Errors: OvWriteDemoEpisode
// answers false with a message naming what could not be built or written.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/OvRGBA.h"

// Writes a text file of the demo data, its folders made first; false with a
// message naming the file when it cannot be written.
bool OvDemoWriteTextFile(const std::filesystem::path& path, const std::string& text, std::string& rError);

// One box of the stack as it starts.
struct OvDemoBox
{
    std::string m_Name;         // the entity's; its collision definition adds "_Body"
    float m_afCentre[3];        // where it starts
    float m_fHalf;              // half its side
    OvRGBA m_Colour;
};

// The mass of each box's moving body (kg), in its stored collision definition.
inline constexpr float kDemoBoxMass = 5.0f;

// The top of the floor (its collision mesh and its tiles), metres.
inline constexpr float kDemoFloorHeight = -2.0f;
// The room: the floor inside the walls over x kDemoRoomMin[0]..kDemoRoomMax[0]
// and z kDemoRoomMin[1]..kDemoRoomMax[1] (the front side, nearest the camera at
// the start, has no wall to see), walls kDemoWallHeight high, and pillars of
// kDemoPillarHalf half width and kDemoPillarHeight high standing on it.
inline constexpr float kDemoRoomMin[2] = {-8.0f, -2.0f};
inline constexpr float kDemoRoomMax[2] = {8.0f, 18.0f};
inline constexpr float kDemoWallHeight = 1.5f;
inline constexpr float kDemoPillarHalf = 0.4f;
inline constexpr float kDemoPillarHeight = 2.5f;
struct OvDemoPillar
{
    const char* m_pcName;
    float m_afCentre[2];        // x, z
    OvRGBA m_Colour;
};
const std::vector<OvDemoPillar>& OvDemoPillars();
// The ledge: a solid block against the left wall (x kDemoRoomMax[0]) near the
// front, far from every terminal, foe and walk between them, low enough to
// climb: its faces carry the climbable surface flag, so a player facing one
// close by gets the climb prompt and the interact button lifts it onto the top.
// Centre (x, z) on the floor, half sizes along x and z, and its height.
inline constexpr const char* kDemoLedgeName = "Demo_Ledge";
inline constexpr float kDemoLedgeHalf[2] = {0.6f, 0.9f};
inline constexpr float kDemoLedgeCentre[2] = {kDemoRoomMax[0] - kDemoLedgeHalf[0], 1.0f};
inline constexpr float kDemoLedgeHeight = 1.0f;
// The surface flag of a face an actor can climb.
inline constexpr uint32_t kDemoClimbableSurface = 0x400u;
// The surface flag of a face the follow camera's rays stop at (a face with no
// material stops every ray): the camera's probes, and its test of how much of
// the player shows, pass through a face without it.
inline constexpr uint32_t kDemoCameraSurface = 0x1000u;
// The navigation mesh the player walks on: the floor with holes under the
// pillars, and upright faces at the room's sides and the pillars' sides that
// stop it; the ledge's top stands in it, its upright faces climbable and solid
// to the camera.
inline constexpr const char* kDemoNavMeshName = "Demo_NavMesh";
// The wheel: an entity of two crossed bars facing the camera, turned once round
// about the axis towards it every kDemoWheelSeconds by the channel of an animator at
// kDemoWheelPosition (a looped stream that plays from the start), and the
// chime bound to the same channel, which its stream's trigger value starts at the
// beginning of each turn.
inline constexpr const char* kDemoWheelName = "Demo_Wheel";
inline constexpr float kDemoWheelPosition[3] = {0.0f, kDemoFloorHeight + 3.6f, 16.5f};
inline constexpr float kDemoWheelHalfLength = 1.5f;
inline constexpr float kDemoWheelSeconds = 4.0f;
// The bloom filter in the act (the wheel's material has the "Bloom" bit).
inline constexpr const char* kDemoBloomFilterName = "Demo_BloomFilter";
// The accumulation node (the wheel's material has the "Accumulate" bit) below
// the instant event that switches it on, which the intro script triggers.
inline constexpr const char* kDemoAccumulateName = "Demo_Accumulate";
inline constexpr const char* kDemoAccumulateSwitchName = "Demo_Accumulate_Switch";
inline constexpr const char* kDemoChimeName = "Demo_Chime";
// A white label in the overlay font, centred above the wheel: the act's project
// file names its definition and instance (the gadget manager's label classes)
// and hangs the instance in the default scene.
inline constexpr const char* kDemoLabelName = "Demo_Label";
inline constexpr const char* kDemoLabelText = "STARWAKE DEMO";
inline constexpr float kDemoLabelPosition[3] = {kDemoWheelPosition[0],
                                                kDemoWheelPosition[1] + kDemoWheelHalfLength + 0.6f,
                                                kDemoWheelPosition[2]};
// A classic particle system beside the wheel (right of it as the camera sees
// it): a generic emitter (sixty particles a second, one a frame at 60 Hz) with a Basic type of
// one-second, spinning, shrinking camera-facing quads of half size
// kDemoSparksHalfSize, drawn with the plaster material into the default alpha list.
inline constexpr const char* kDemoSparksName = "Demo_Sparks";
inline constexpr float kDemoSparksPosition[3] = {kDemoWheelPosition[0] - 3.0f, kDemoWheelPosition[1],
                                                 kDemoWheelPosition[2]};
inline constexpr float kDemoSparksHalfSize = 0.3f;
// A mirror on the back wall, left of the stack as the camera sees it: a glass quad facing the camera
// whose material shows the kDemoMirrorSize-texel square texture that the
// reflector kDemoMirrorName draws the room into every frame (while reflectors
// are on and the glass is on screen).
// Baked light-sample volumes: a constant green ambient (the SH constant term
// kDemoGlowGreen in green) around the teal and violet pillars, then one over the
// whole room holding no light, so that every entity samples one of them.
inline constexpr const char* kDemoGlowVolumeName = "Demo_Glow_Volume";
inline constexpr const char* kDemoRoomVolumeName = "Demo_Room_Volume";
inline constexpr float kDemoGlowMin[3] = {2.0f, kDemoFloorHeight - 1.0f, 11.0f};
inline constexpr float kDemoGlowMax[3] = {6.5f, kDemoFloorHeight + 4.0f, 17.5f};
inline constexpr float kDemoGlowGreen = 0.35f;
inline constexpr const char* kDemoMirrorName = "Demo_Mirror";
inline constexpr float kDemoMirrorCentre[3] = {6.8f, kDemoFloorHeight + 0.75f, 17.9f};
inline constexpr uint16_t kDemoMirrorSize = 64;
inline constexpr OvRGBA kDemoMirrorColour{40, 40, 60, 255};   // the texture before a reflection
// The player's character: a human-controlled actor (starting under player
// control) on a body of stacked boxes, kDemoPlayerHeight tall with its feet at
// its entity's origin, standing on the floor at kDemoPlayerPosition and facing
// +z, away from the default camera: far enough into the room that the follow
// camera behind it is inside too, with a clear way between the stack and the
// teal pillar to the back wall. Its entity holds an animation controller
// (the input control feeds an actor only once it has one), the actor, and under
// the actor the third-person input control. With no animator the actor moves by
// its speed, at most kDemoPlayerMaxSpeed; the follow camera sits behind it.
inline constexpr const char* kDemoPlayerName = "Demo_Player";
inline constexpr const char* kDemoPlayerActorName = "Demo_Player_Actor";
// The save node under the actor that makes checkpoints take the player.
inline constexpr const char* kDemoPlayerSaveName = "Demo_Player_Save";
inline constexpr const char* kDemoPlayerInputName = "Demo_Player_Input";
inline constexpr float kDemoPlayerPosition[3] = {2.5f, kDemoFloorHeight, 2.5f};
inline constexpr float kDemoPlayerHeight = 1.8f;
inline constexpr float kDemoPlayerMaxSpeed = 3.0f;
inline constexpr float kDemoPlayerAccelerationStrength = 900.0f;   // the speed spring's stiffness
inline constexpr float kDemoPlayerDecelerationStrength = 225.0f;
inline constexpr float kDemoPlayerTurnSpeed = 6.0f;
// The HUD: the HUD package (tools/pack/OvUiHudPackage.h) at its place in
// "Data/Common/VelaTool/HUD/HUD", and a small box one metre in front of the
// player's start carrying an interactable of Interact_Type 1 ("EXAMINE"), so the
// player's focus shows the blue prompt.
inline constexpr const char* kDemoExamineBoxName = "Demo_Examine_Box";
inline constexpr const char* kDemoExamineName = "Demo_Examine";
inline constexpr float kDemoExamineBoxHalf = 0.2f;
inline constexpr float kDemoExamineBoxPosition[3] = {kDemoPlayerPosition[0], kDemoFloorHeight + kDemoExamineBoxHalf,
                                                     kDemoPlayerPosition[2] + 1.0f};
// The intro: a level script (a script definition and its instance in the
// scene) that cuts to black in its first update, fades back in after
// kDemoIntroFadeSeconds, then brings the letterbox bars in and takes them out
// kDemoIntroLetterBoxSeconds later, over the overlay's Popup package.
// The player's item wheel: the actor is tagged "rovan", the episode's folder
// holds the wheel's package and act 1's item table of one item (the input
// control's default bindings put the inventory action on the I key).
inline constexpr const char* kDemoPlayerTag = "rovan";
inline constexpr const char* kDemoInventoryPackage = "Data/Episode_1/VelaTool/Inventory/Inventory";
inline constexpr const char* kDemoItemTable = "Data/Episode_1/VelaTool/Inventory/Episode1_Act1.ECO";
// The demo's three acts play the same room; each has its own project, item table
// and objectives file, named as act 1's with its own number.
inline constexpr int32_t kDemoActCount = 3;
// Act 1's file name (path) with "_Act1" made "_Act<iAct>".
inline std::string OvDemoActFile(const std::string& actOne, int32_t iAct)
{
    std::string name = actOne;
    const size_t uiAt = name.rfind("_Act1");
    if (uiAt != std::string::npos)
        name.replace(uiAt, 5, "_Act" + std::to_string(iAct));
    return name;
}
// The subtitle and dialogue-choice packages, the speech-id table, and the speech
// at the wheel, said once at kDemoSpeechAt (when the intro's letterbox has gone),
// which puts speech id 1's subtitle on screen for as long as the speech lasts.
inline constexpr const char* kDemoNarrativePackage = "Data/Episode_1/VelaTool/Narrative/Narrative";
inline constexpr const char* kDemoDialoguePackage = "Data/Episode_1/VelaTool/Dialogue/Dialogue";
inline constexpr const char* kDemoSpeechIdTable = "Data/Common/Scripts/OrvaneGameSidToActorScript.xml";
inline constexpr const char* kDemoSpeechFile = "Data/Episode_1/Audio/SID_0001.wav";
inline constexpr const char* kDemoSpeechName = "Demo_Speech";
inline constexpr const char* kDemoSpeechEntry = "Kesra::The wheel turns again";
inline constexpr const char* kDemoSubtitle = "The wheel turns again.";
// Acts 2 and 3 say their own line at the same moment, speech ids 2 and 3: their
// intro stops act 1's cue (which plays by itself) and starts the act's own.
inline constexpr const char* kDemoLaterSpeechFiles[2] = {"Data/Episode_1/Audio/SID_0002.wav",
                                                        "Data/Episode_1/Audio/SID_0003.wav"};
inline constexpr const char* kDemoLaterSpeechEntries[2] = {"Kesra::The wheel turns a second time",
                                                          "Kesra::The wheel turns for the last time"};
inline constexpr const char* kDemoLaterSubtitles[2] = {"The wheel turns a second time.",
                                                      "The wheel turns for the last time."};
inline constexpr float kDemoSpeechSeconds = 2.5f;
inline constexpr float kDemoSpeechAt = 4.5f;   // seconds into the act
inline constexpr const char* kDemoItemId = "Demo_Keycard";
// Examining the box (the interaction key, Q) offers a dialogue choice through the
// decision manager's script table: 2, "Look inside.", brings the letterbox in;
// 1, "Leave it shut.", takes it away.
inline constexpr const char* kDemoExamineScriptName = "Demo_ExamineScript";
// How long "Look inside." keeps the letterbox in, in seconds of game time.
inline constexpr float kDemoLookInsideSeconds = 3.0f;
inline constexpr const char* kDemoExamineScriptFile = "Data/Episode_1/Scripts/Demo_Examine.lua";
inline constexpr const char* kDemoIntroScriptName = "Demo_Intro";
inline constexpr const char* kDemoIntroScriptFile = "Data/Episode_1/Scripts/Demo_Intro.lua";
// The front-end workspace's script node, whose "ExitHalcyx" and "EnterHalcyx" do nothing.
inline constexpr const char* kDemoStartupScriptName = "Startup_Script";
inline constexpr const char* kDemoStartupScriptFile = "Data/Common/Scripts/Startup_Script.lua";
inline constexpr float kDemoIntroFadeSeconds = 1.0f;
inline constexpr float kDemoIntroLetterBoxSeconds = 3.0f;
// The sneaking radar: the act's project holds a radar definition and its
// instance in the scene. The player starts in a stealth area (the intro script
// sets its actor's "StealthArea" to 1 before anything else, so it sneaks from
// its first updates), and a foe stands kDemoFoePosition, a few metres ahead of it
// and a little to the side, with its back to it: a body like the player's in
// red, carrying an NPC actor counted as a foe that waits where it stands. The
// radar draws the foe's marker above the centre of the picture, green while the
// foe has not noticed the player.
inline constexpr const char* kDemoRadarName = "Demo_Radar";
inline constexpr const char* kDemoFoeName = "Demo_Foe";
inline constexpr const char* kDemoFoeActorName = "Demo_Foe_Actor";
inline constexpr float kDemoFoePosition[3] = {kDemoPlayerPosition[0] + 1.2f, kDemoFloorHeight,
                                              kDemoPlayerPosition[2] + 4.5f};
// The ambience placed in the scene: a looped hum that starts with the act.
inline constexpr const char* kDemoAmbienceName = "Demo_Ambience";
// The two point lights standing in the scene, lit at run time: a warm one over
// the left of the floor and a cool one over the right. Each brightens what stands
// within its radius, fading linearly to nothing at the radius.
struct OvDemoLight
{
    const char* m_pcName;
    float m_afPosition[3];
    float m_afColour[3];
    float m_fRadius;
};
const std::vector<OvDemoLight>& OvDemoLights();
// The god rays node: under the warm light (the first light), this far from it,
// where the lit floor surrounds it on the screen; light shafts stream from that
// point across the frame. The project holds it.
inline constexpr const char* kDemoGodRaysName = "Demo_GodRays";
inline constexpr float kDemoGodRaysOffset[3] = {1.5f, -2.0f, 0.0f};
// The branched lightning between the tops of the teal and gold pillars (the
// first two), with its default timing: a new shape every second at full
// brightness. Its ends are in the node's own space, the identity in the scene.
inline constexpr const char* kDemoLightningName = "Demo_Lightning";
inline constexpr float kDemoLightningJitter = 0.05f;
inline constexpr float kDemoLightningDrift = 0.4f;
inline constexpr float kDemoLightningThickness = 0.15f;
// World effects: a fountain of strips on the floor between the teal and gold
// pillars (its arcs wander about a metre high and land on the floor, light
// blue, drawn with the plaster material), a lens flare of three elements under
// the cool light (no occlusion test; unlit vertex colours), and a swoosh on the
// orange bar of the turning wheel, its blade along the bar, leaving a fading trail.
inline constexpr const char* kDemoArcFountainName = "Demo_ArcFountain";
inline constexpr float kDemoArcFountainPosition[3] = {0.0f, kDemoFloorHeight, 13.0f};
inline constexpr float kDemoArcFountainSpeed[2] = {4.6f, 5.2f};        // metres a second
inline constexpr float kDemoArcFountainElevation[2] = {60.0f, 70.0f};  // degrees
inline constexpr float kDemoArcFountainColour[4] = {0.55f, 0.8f, 1.0f, 1.0f};
inline constexpr uint32_t kDemoArcFountainStrips = 24;
inline constexpr const char* kDemoFlareName = "Demo_Flare";
inline constexpr uint32_t kDemoFlareElements = 3;
inline constexpr const char* kDemoSwooshName = "Demo_Swoosh";
// The boxes as they start, lowest first.
const std::vector<OvDemoBox>& OvDemoBoxes();

// Key word 0 of every level material: the default definition with
// "ShaderSb_UserBit0" (bit 25) set, so the level's lit program has keys of its
// own; the effects' default materials (the bolt's: pre-lit, one texture stage)
// keep the plain default and complete to the unlit prim keys.
inline constexpr uint32_t kDemoLevelShaderCode = 0x106u | (1u << 25);
// The shader keys the level's materials and the window copy draw with on the
// default window, and the graphics quality levels they are written for.
struct OvDemoShaderKey
{
    uint32_t m_auiWords[8];
    bool m_b2D;                 // the blit material's: the 2D program pair
};
const std::vector<OvDemoShaderKey>& OvDemoShaderKeys();

// Every graphics quality the settings can pick names its own cache files.
inline constexpr uint32_t kDemoQualityLevels = 4;
// Writes a material's program pair under its key (as the draw completes it
// before the quality's bits) at each graphics quality, with the bits that
// quality gives the key: the cache holds what the material asks for whichever
// quality the settings choose.
bool OvDemoWriteMaterialPrograms(const std::string& cacheFolder, const uint32_t auiKey[8], uint32_t uiMask,
                                 const char* pcVertex, const char* pcFragment, std::string& rError);

// Writes every file of the demo below rootFolder (created as needed).
bool OvWriteDemoEpisode(const std::string& rootFolder, std::string* pError);
