#pragma once
// The circuit mini-game's files as the tests and the demo write them: the
// "MINIGAME_CIRCUIT" package (a background panel; 18 column groups at layout x
// 346 + column x pitch, y 168, each holding its 12 cells "MINIGAME_CIRCUIT\01_01"
// ... at (0, row x pitch), pitch square and centre-pivoted; the grid marker
// "MINIGAME_CIRCUIT\GRID_MARKER", pitch + 26 square; solid textures for the
// empty cell, the 138 wire pieces (one colour a row, starts and ends lighter),
// the fuse and heat-sensor frames and each component type's images), and the
// "/data.xml" text of the component types.
//
// Thread: any. Errors: as OvUiScreenPackage.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/pack/OvUiScreenPackage.h"

inline constexpr int32_t OV_CIRCUIT_PACKAGE_PITCH = 36;   // layout pixels a cell
// The idle heat sensor's two pictures, "heatsensor.tga" and "heatsensor_on.tga".
inline constexpr uint32_t OV_CIRCUIT_SENSOR_COOL = 0xFF3868A0u, OV_CIRCUIT_SENSOR_COOL_ON = 0xFF58A0D8u;
// "heatsensor_blown.tga", the picture a tripped sensor keeps: a hot orange-red
// glow, brighter than any wire, so a lost board reads as lost at a glance.
inline constexpr uint32_t OV_CIRCUIT_SENSOR_BLOWN = 0xFFFF6A28u;

// One component type: its category word ("Blockade", "LED", "Sensor", "Gate",
// "Buzzer"), the fields of its category, and the colours of its images.
struct OvCircuitTypeDesc
{
    std::string m_Category;
    std::string m_Name;
    int32_t m_iWidth = 1;
    int32_t m_iHeight = 1;
    std::string m_Image;
    uint32_t m_uiColour = 0xFF909090u;
    std::string m_On{};               // LED
    uint32_t m_uiOnColour = 0xFFFFFFFFu;
    std::string m_Idle{}, m_Fail{};   // Sensor
    std::string m_BridgeType{}, m_Anim{}; // Gate
};

OvUiScreenDesc OvMakeCircuitScreenDesc(const std::vector<OvCircuitTypeDesc>& types,
                                       int32_t iPitch = OV_CIRCUIT_PACKAGE_PITCH);
// "CircuitEditor" / "ComponentTypes" / one element per category (its "name" and
// "Components") / one element per type.
std::string OvMakeCircuitDataXml(const std::vector<OvCircuitTypeDesc>& types);
