/*
 * Supplies the demo's beacon and hack terminals in two independent parts: script text returned as
 * strings, and UI packages written below a root folder. Both script functions put
 * OvDemoTerminalOpening's text first, because the lines after it use the name games without
 * declaring it.
 */
#include "tools/demo/OvDemoBeaconHack.h"

#include <filesystem>

#include "tools/demo/OvDemoMiniGames.h"
#include "tools/pack/OvUiBeaconHackPackages.h"

std::string OvDemoBeaconScriptText()
{
    return "global function StartBeacon()\n" + OvDemoTerminalOpening("BEACON") +
           "    local beacon = games:GetBeaconMiniGame()\n"
           "    beacon:GenerateNewWave()\n"
           "    beacon:SetTimerActive(1)\n"
           "    StartTerminalGame(beacon)\n"
           "end\n";
}

std::string OvDemoHackScriptText()
{
    return "global function StartHack()\n" + OvDemoTerminalOpening("HACK") +
           "    local hack = games:GetHackingMiniGame()\n"
           "    hack:SetNumGlyphs(" +
           std::to_string(kDemoHackGlyphs) +
           ")\n"
           "    StartTerminalGame(hack)\n"
           "end\n";
}

bool OvDemoWriteBeaconHackPackages(const std::string& root, std::string& rError)
{
    const std::filesystem::path base(root);
    std::string error;
    // The hack package is attempted only once the beacon one has succeeded, so a failure can leave
    // the first written without the second.
    if (!OvWriteUiScreenPackage(OvMakeBeaconScreenDesc(), (base / kDemoBeaconPackage).string(), error) ||
        !OvWriteUiScreenPackage(OvMakeHackScreenDesc(), (base / kDemoHackPackage).string(), error))
    {
        rError = error;
        return false;
    }
    return true;
}
