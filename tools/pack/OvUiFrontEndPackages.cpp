#include "tools/pack/OvUiFrontEndPackages.h"

namespace
{
OvUiScreenElement& Add(OvUiScreenDesc& d, const char* pcPath, const char* pcKind, float fX, float fY, float fW,
                       float fH, uint32_t uiColour = 0xFFFFFFFFu)
{
    d.m_Elements.push_back(OvUiElement(pcPath, pcKind, fX, fY, fW, fH));
    d.m_Elements.back().m_uiColour = uiColour;
    return d.m_Elements.back();
}

OvUiScreenElement& Text(OvUiScreenDesc& d, const char* pcPath, float fX, float fY, const char* pcString)
{
    OvUiScreenElement& r = Add(d, pcPath, "TEXT", fX, fY, 600.0f, 40.0f);
    r.m_String = pcString;
    r.m_uiPriority = 70;
    return r;
}

void FadeIn(OvUiScreenElement& r, uint32_t uiShown = 0xFFFFFFFFu)
{
    r.m_Labels = {OvUiLabel("ANIMIN_START", 0, uiShown & 0x00FFFFFFu),
                  OvUiLabel("ANIMIN_END", OV_FRONT_END_ANIMIN_END, uiShown)};
}
}  // namespace

OvUiScreenDesc OvMakeSplashScreenDesc()
{
    OvUiScreenDesc d;
    d.m_Scene = "SPLASH";
    d.m_Roots = {"SPLASH\\SPLASH_ANIM"};
    OvUiScreenElement& anim = Add(d, "SPLASH\\SPLASH_ANIM", "GROP", 0, 0, 0, 0);
    anim.m_Children = {"SPLASH\\BAR", "SPLASH\\TITLE"};
    anim.m_Labels = {OvUiLabel("ANIM_START", 0, 0x00FFFFFFu), OvUiLabel("ORVPAUSE", OV_SPLASH_PAUSE_FRAME),
                     OvUiLabel("ANIM_END", OV_SPLASH_END_FRAME, 0x00FFFFFFu)};
    Add(d, "SPLASH\\BAR", "QUAD", 340, 330, 600, 60, 0xC0203050u).m_uiPriority = 60;
    Text(d, "SPLASH\\TITLE", 560, 348, "SPLASH_TITLE");
    d.m_Strings = {{"SPLASH_TITLE", "STARWAKE"}};
    return d;
}

OvUiScreenDesc OvMakeLogoScreenDesc()
{
    OvUiScreenDesc d;
    d.m_Scene = "LOGO";
    d.m_Roots = {"LOGO\\LOGO_ANIM"};
    OvUiScreenElement& anim = Add(d, "LOGO\\LOGO_ANIM", "GROP", 0, 0, 0, 0);
    anim.m_Children = {"LOGO\\PLATE", "LOGO\\NAME"};
    FadeIn(anim);
    Add(d, "LOGO\\PLATE", "QUAD", 40, 40, 300, 50, 0xE0385A90u).m_uiPriority = 60;
    Text(d, "LOGO\\NAME", 60, 56, "LOGO_NAME");
    d.m_Strings = {{"LOGO_NAME", "STARWAKE"}};
    return d;
}

OvUiScreenDesc OvMakeLoadingScreenDesc()
{
    OvUiScreenDesc d;
    d.m_Scene = "LOADING";
    d.m_Roots = {"LOADING\\BGIMG", "LOADING\\HEADER01", "LOADING\\HEADER02", "LOADING\\SAVE_ANIM", "LOADING\\FADEPOLY"};
    Add(d, "LOADING\\BGIMG", "QUAD", 0, 0, 1280, 720, 0xFF000000u).m_uiPriority = 40;
    Text(d, "LOADING\\HEADER01", 80, 560, "LOADING_HEADER01");
    Text(d, "LOADING\\HEADER02", 80, 600, "LOADING_HEADER02");
    OvUiScreenElement& save = Add(d, "LOADING\\SAVE_ANIM", "GROP", 0, 0, 0, 0);
    save.m_Children = {"LOADING\\SAVE_ICON"};
    FadeIn(save);
    OvUiScreenElement& icon = Add(d, "LOADING\\SAVE_ICON", "QUAD", 1160, 620, 40, 40, 0xFFE0C040u);
    icon.m_Labels = {OvUiLabel("LOOP_START", 0), OvUiLabel("LOOP_END", OV_FRONT_END_LOOP_END, 0x40E0C040u)};
    icon.m_uiPriority = 60;
    // Black over everything at "ANIMIN_START", clear at "ANIMIN_END".
    OvUiScreenElement& fade = Add(d, "LOADING\\FADEPOLY", "QUAD", 0, 0, 1280, 720, 0xFF000000u);
    fade.m_Labels = {OvUiLabel("ANIMIN_START", 0, 0xFFFFFFFFu),
                     OvUiLabel("ANIMIN_END", OV_FRONT_END_ANIMIN_END, 0x00FFFFFFu)};
    fade.m_uiPriority = 90;
    d.m_Strings = {{"LOADING_HEADER01", "LOADING"}, {"LOADING_HEADER02", "PLEASE WAIT"},
                   {"EP01_TITLE", "The Vorkan Deep"}, {"EPISODE_ONE", "EPISODE ONE"},
                   {"EP02_TITLE", "Winterfall"},      {"EPISODE_TWO", "EPISODE TWO"},
                   {"EP03_TITLE", "Vessix"},          {"EPISODE_THREE", "EPISODE THREE"},
                   {"EP04_TITLE", "Halvoren"},        {"EPISODE_FOUR", "EPISODE FOUR"}};
    d.m_Textures = {{"loadingimg_vorkan.tga", 0xFF203040u},
                    {"loadingimg_winter.tga", 0xFF405060u},
                    {"loadingimg_vessix.tga", 0xFF304020u},
                    {"loadingimg_halvoren.tga", 0xFF402030u}};
    return d;
}
