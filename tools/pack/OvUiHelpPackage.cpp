/*
 * Builds the help scene as plain data. One root group names three children by path, and each child
 * is then added as an element under exactly that path, so renaming an element means changing both
 * places.
 */
#include "tools/pack/OvUiHelpPackage.h"

OvUiScreenDesc OvMakeHelpScreenDesc()
{
    OvUiScreenDesc d;
    d.m_Scene = "HELP";
    d.m_Roots = {"HELP\\ROOT"};
    OvUiScreenElement root = OvUiElement("HELP\\ROOT", "GROP");
    root.m_Children = {"HELP\\SCREENTITLE", "HELP\\ANIM_FLASHES", "HELP\\HILITE"};
    d.m_Elements.push_back(root);
    // Where the other menus' titles stand: the background's name plate holds the
    // upper left corner.
    OvUiScreenElement title = OvUiText("HELP\\SCREENTITLE", 420.0f, 56.0f, 300.0f, "HELP_TITLE", 70);
    title.m_uiFont = OV_UI_SCREEN_TITLE_FONT;
    // The zero alpha makes the title start transparent; its intro ends at frame 72, well after the
    // flashes' last frame, 30.
    title.m_Labels = {OvUiLabel("ANIMIN_START", 0, 0x00FFFFFFu), OvUiLabel("ANIMIN_END", OV_HELP_TITLE_FRAMES)};
    d.m_Elements.push_back(title);
    OvUiScreenElement flashes = OvUiQuad("HELP\\ANIM_FLASHES", 100.0f, 140.0f, 1080.0f, 4.0f, 0xFFFFFFFFu, 60);
    flashes.m_Labels = {OvUiLabel("ANIMIN_START", 0, 0x00FFFFFFu), OvUiLabel("ANIMIN_END", 30, 0xC080C0FFu)};
    d.m_Elements.push_back(flashes);
    d.m_Elements.push_back(OvUiQuad("HELP\\HILITE", 100.0f, 150.0f, 1080.0f, 2.0f, 0x8080C0FFu, 60));
    d.m_Strings = {{"HELP_TITLE", "HELP"}};
    return d;
}
