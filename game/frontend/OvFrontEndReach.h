#pragma once
// The front-end screens' reach into the game: the menu manager's neighbours and
// the adventure-game manager's engine, or defaults while either is missing; the
// front-end scene's "Startup_Script"; the overlay's pop-ups.
//
// Ownership: nothing owned; the defaults live for the program. Thread: main thread.
#include <cstdint>

class OvAdventureGameEngine;
class OvMenuNeighbours;
class OvNodeBase;
class OvSgLuaScriptNode;

inline constexpr char OV_FRONT_END_SCRIPT[] = "Startup_Script";

OvMenuNeighbours& OvFrontEndNeighbours();
OvAdventureGameEngine& OvFrontEndEngine();
// Whether the application holds a front-end workspace.
bool OvFrontEndHoldsWorkspace();
// While the application holds a front-end workspace, its "Startup_Script"
// script instance with one reference the caller releases; null otherwise.
OvSgLuaScriptNode* OvFindFrontEndScript();
// While the application holds a front-end workspace, calls the function of its
// "Startup_Script" (reporting a missing function); with bOnlyWhenIdle only
// while the script is idle. A missing node or one that is no script is skipped.
void OvCallFrontEndScript(const char* pcFunction, bool bOnlyWhenIdle);
// The front-end scene is playing an animation the menus wait for: a workspace
// is held and the menu manager's front-end animation flag is set.
bool OvFrontEndAnimating();
// The overlay's two-button pop-up and its one-button message (string names);
// the last answer is forgotten first, so only this pop-up's answer is read.
void OvShowFrontEndPopup(const char* pcHeader, const char* pcDescription, const char* pcText, int32_t iLabel1,
                         int32_t iLabel2);
void OvShowFrontEndMessage(const char* pcHeader, const char* pcDescription, const char* pcText, int32_t iLabel);
// The label index of the button that closed the last pop-up, -1 for none.
int32_t OvFrontEndPopupResult();
void OvSetFrontEndPopupResult(int32_t iResult);
