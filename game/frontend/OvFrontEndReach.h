#pragma once
// The front-end screens' reach into the game: the menu manager's neighbours and
// the adventure-game manager's engine, or defaults while either is missing.
//
// Ownership: nothing owned; the defaults live for the program. Thread: main thread.
class OvAdventureGameEngine;
class OvMenuNeighbours;
class OvNodeBase;

OvMenuNeighbours& OvFrontEndNeighbours();
OvAdventureGameEngine& OvFrontEndEngine();
// Whether the application holds a front-end workspace.
bool OvFrontEndHoldsWorkspace();
