#pragma once
// The demo's circuit puzzle: the "MINIGAME_CIRCUIT" package, the component types
// ("/data.xml": an LED, a blockade and a heat sensor) and board 0
// ("/board1.txt": 12 x 8 cells, a blue pair on its third row and a red pair on
// its sixth, the two LEDs above them, and between the rows a blockade and a
// heat sensor that trips when a second powered wire passes beside it) in
// episode 1's
// circuit folder; and the function its terminal at the left wall runs.
//
// Thread: any. Errors: false with a message.
#include <string>

inline constexpr const char* kDemoCircuitFolder = "Data/Episode_1/VelaTool/MiniGames/Circuit";
inline constexpr const char* kDemoCircuitFunction = "OpenCircuit";

// The board's text.
std::string OvDemoCircuitBoardText();
// Writes the package, the component types and the board under the root.
bool OvDemoWriteCircuit(const std::string& root, std::string& rError);
// The script function (kDemoCircuitFunction) of the circuit's terminal: it
// takes the circuit game from the manager's global, names it "CIRCUIT",
// chooses board 0 and starts it.
std::string OvDemoCircuitScriptText();
