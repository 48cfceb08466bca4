#pragma once
// The demo's mini-game terminals: a small box each in the room, with a push-into
// trigger volume on it watching the player's body. Walking into the box (the
// walk's direction pointing into it while the body is against it, or within a
// step of it), the volume's event sends "LUA" "FUNCTION" with the terminal's
// function name to the act's mini-game script instance (kDemoMiniGameScriptName),
// whose function takes its game from "g_OvAdventureGame_MiniGameManager" and
// starts it.
//
// A game joins the demo with one entry in OvDemoTerminals() (MiniGames.cpp):
// its box, where it stands, and the script function it runs.
//
// A won game solves its terminal for good: the script's "Solved" table, keyed
// by the game's name, is one of its globals, which a checkpoint saves and a
// restore brings back; walking into a solved terminal opens nothing. Each
// solved terminal saves a checkpoint, except the one that completes the maze
// and the circuit board together: that meets the act's objective and ends
// the act.
//
// Thread: any. Errors: false with a message.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/demo/OvDemoEpisode.h"
#include "tools/pack/OvPackLevelImage.h"

class OvImageWriter;

inline constexpr const char* kDemoMiniGameScriptName = "Demo_MiniGames";
inline constexpr const char* kDemoMiniGameScriptFile = "Data/Episode_1/Scripts/Demo_MiniGames.lua";
inline constexpr float kDemoTerminalHalf = 0.3f;
// The push-into volume's box is the terminal's box grown by the player's body
// (its collision cylinder's radius): where the body's middle stands when the
// body touches the box, so a walk whose line misses it passes the box, however
// close. The level's navigation mesh stops the body's middle 0.5 m from a face
// at 60 frames a second; the step beyond the grown box covers a slow frame's
// walk that stops short.
inline constexpr float kDemoPlayerBodyHalf = 0.375f;
inline constexpr float kDemoTerminalStep = 0.3f;
// How far from the box's centre a body straight out from a face may stand and
// still push the box open.
inline constexpr float kDemoTerminalRadius = kDemoTerminalHalf + kDemoPlayerBodyHalf + kDemoTerminalStep;

struct OvDemoTerminal
{
    std::string m_Name;         // the box's mesh, e.g. "Demo_Terminal_Circuit"
    float m_afPosition[2];      // x and z on the floor
    OvRGBA m_Colour;
    std::string m_Function;     // the script function the terminal runs
    std::string m_Script;       // that function's text ("global function ...")
};

// The terminals in the room: the assembly beside the wheel, four 4 m apart
// along the left side (x -5.5, z 1 to 13) and two at x -3 (z 7 and 11), each
// with free floor in front of it (towards -z).
std::vector<OvDemoTerminal> OvDemoTerminals();

// The terminals' boxes, one mesh each standing on the floor.
void OvDemoAddTerminalMeshes(OvLevelImageBuilder& rLevel);
// The mini-game script's definition in the scene, and each terminal's volume
// and event on its box's entity.
void OvDemoAddTerminals(OvImageWriter& rWriter, const OvLevelImageBuilder& level, uint32_t uiScene);
// The script file: the shared start below, then every terminal's function.
// The function every terminal's game is started with, "StartTerminalGame(game)":
// a lost game shows its fail card and lets the player back into the room
// (its fail callback ends it), so no terminal holds the player; walking in
// again starts a new game. A won game's success callback, "TerminalWon",
// marks the terminal solved (once) and saves the checkpoint or ends the act.
std::string OvDemoStartTerminalGameScript();
// The first lines of a terminal's function for the game named pcId: return at
// once when that terminal is solved; otherwise "games" holds the manager, which
// names the game pcId.
std::string OvDemoTerminalOpening(const char* pcId);
bool OvDemoWriteMiniGameScript(const std::string& root, std::string& rError);

// Names of a terminal's volume and event.
std::string OvDemoTerminalVolumeName(const OvDemoTerminal& terminal);
std::string OvDemoTerminalEventName(const OvDemoTerminal& terminal);
