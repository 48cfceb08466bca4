#pragma once
// Starwake_MenuBG: the logo layer shown behind every front-end screen that
// wants it. The menu manager owns it outside the screen table, updates it every
// frame, and opens or closes it by the current screen's wish. Opening starts
// the menu music on the shared menu list and the background's own loop.
//
// Ownership: the menu manager. Thread: main thread. Errors: none; without its
// package it closes at once.
#include "game/frontend/OvAdventureGame_MenuBase.h"

inline constexpr char OV_LOGO_LAYOUT_PATH[] = "Data/Common/VelaTool/Logo/Logo";

class Starwake_MenuBG : public OvAdventureGame_MenuBase
{
public:
    Starwake_MenuBG() : OvAdventureGame_MenuBase(0) {}
    void Init() override;
    void OnOpening() override;
    void OnClosing() override;
    // Its own sounds stop; the shared menu sounds stay (the next screen keeps the music).
    void OnClosed() override;
    void Open() override;
    void Close() override;
    void HandleInput() override {}
};
