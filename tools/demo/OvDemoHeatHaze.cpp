/*
 * Formats the heat haze's definition and its instance in Demo_Scene as one string of project
 * entries, linked by the shared name plus "Def".
 */
#include "tools/demo/OvDemoHeatHaze.h"

#include <cstdio>

std::string OvDemoHeatHazeEntries()
{
    char acEntries[512];
    // Both waves take the same magnitude, so together they shift a band by at most 0.02 of the
    // width.
    std::snprintf(acEntries, sizeof(acEntries),
                  "<D-OVSX-OXHH><OvNodeName>%sDef</OvNodeName></D-OVSX-OXHH>"
                  "<I-OVSX-OXHh><OvNodeName>%s</OvNodeName><OvParent>OSCM-OSCN:Demo_Scene:0</OvParent>"
                  "<OvDefNodeName>%sDef</OvDefNodeName>"
                  "<OvSgSfxHeatHaze><WaveA>%g</WaveA><SpeedA>%g</SpeedA><MagA>%g</MagA>"
                  "<WaveB>%g</WaveB><SpeedB>%g</SpeedB><MagB>%g</MagB></OvSgSfxHeatHaze></I-OVSX-OXHh>",
                  kDemoHeatHazeName, kDemoHeatHazeName, kDemoHeatHazeName, double(kDemoHeatHazeWaveA),
                  double(kDemoHeatHazeSpeedA), double(kDemoHeatHazeMagnitude), double(kDemoHeatHazeWaveB),
                  double(kDemoHeatHazeSpeedB), double(kDemoHeatHazeMagnitude));
    return acEntries;
}
