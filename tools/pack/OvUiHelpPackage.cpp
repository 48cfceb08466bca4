#include "tools/pack/OvUiHelpPackage.h"

OvUiScreenDesc OvMakeHelpScreenDesc()
{
    OvUiScreenDesc d;
    d.m_Scene = "HELP";
    d.m_Roots = {"HELP\\ROOT"};
    OvUiScreenElement root = OvUiElement("HELP\\ROOT", "GROP");
    root.m_Children = {"HELP\\SCREENTITLE", "HELP\\ANIM_FLASHES", "HELP\\HILITE"};
    d.m_Elements.push_back(root);
    OvUiScreenElement title = OvUiText("HELP\\SCREENTITLE", 80.0f, 40.0f, 300.0f, "HELP_TITLE", 70);
    title.m_uiFont = OV_UI_SCREEN_TITLE_FONT;
    title.m_Labels = {OvUiLabel("ANIMIN_START", 0, 0x00FFFFFFu), OvUiLabel("ANIMIN_END", OV_HELP_TITLE_FRAMES)};
    d.m_Elements.push_back(title);
    OvUiScreenElement flashes = OvUiQuad("HELP\\ANIM_FLASHES", 60.0f, 80.0f, 1160.0f, 4.0f, 0xFFFFFFFFu, 60);
    flashes.m_Labels = {OvUiLabel("ANIMIN_START", 0, 0x00FFFFFFu), OvUiLabel("ANIMIN_END", 30, 0xC080C0FFu)};
    d.m_Elements.push_back(flashes);
    d.m_Elements.push_back(OvUiQuad("HELP\\HILITE", 60.0f, 90.0f, 1160.0f, 2.0f, 0x8080C0FFu, 60));
    d.m_Strings = {{"HELP_TITLE", "HELP"}};
    return d;
}
