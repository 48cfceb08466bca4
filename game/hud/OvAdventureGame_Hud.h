#pragma once
// OvAdventureGame_Hud: the HUD screen over the 3D view, drawn from the package
// "Data/Common/VelaTool/HUD/HUD" (scene "HUD"): the interaction prompt in a blue
// group (types 0-7) and a green group (types 8-9) with the verb of the object
// in focus, the climb prompt (the blue prompt with "CLIMB"), and the stealth
// icon whose colour loops follow the highest foe alert level. The HUD manager
// (OvAdventureGame_HudManager) embeds it and is its only caller.
//
// Ownership: embedded in the manager; the base owns the package job. Thread:
// main thread. Errors: requests while the scene is not shown do nothing (the
// type and level are still stored); elements the package lacks do nothing and
// count as finished.
#include <cstdint>

#include "ui/OvAdventureGame_VelaBase.h"

// The HUD package and the interaction types' text ids.
inline constexpr char OV_HUD_LAYOUT_PATH[] = "Data/Common/VelaTool/HUD/HUD";
inline constexpr int32_t OV_HUD_INTERACT_TYPES = 10;
inline constexpr int32_t OV_HUD_NO_TYPE = -1;
// "NULL", "EXAMINE", ..., "COLLECT": the string ids of types 0 to 9.
extern const char* const g_apcHudInteractNames[OV_HUD_INTERACT_TYPES];

class OvAdventureGame_Hud : public OvAdventureGame_VelaBase
{
public:
    OvAdventureGame_Hud() = default;
    ~OvAdventureGame_Hud() override;

    // The base Update, then the stealth loops, the icon idle loops and the
    // stealth icon's hide once its out-animation has finished.
    void Update() override;
    // Layout path and scene, level 0, no segment, no type, both prompts off.
    void Init() override;

    void ShowStealthIcon(bool bShow, bool bInstant);
    void ShowInteractIcon(bool bShow, bool bInstant);
    void SetInteractType(int32_t iType);
    // Runs even when the prompt is already in that state.
    void ShowClimbIcon(bool bShow, bool bInstant);
    // Holds the prompt group at "VESSIXPOS" (vehicle buttons up) or "NORMALPOS".
    void SetInteractPosition(bool bVehicle);

    int32_t m_iStealthLevel = 0;       // 0 green, 1 yellow, 2 red
    uint32_t m_uiStealthSegment = 0;   // loop-start label id of the running colour; 0 none
    int32_t m_iInteractType = OV_HUD_NO_TYPE;
    int32_t m_bInteractShown = 0;
    int32_t m_bStealthShown = 0;

private:
    void StepStealthLoop();
};
