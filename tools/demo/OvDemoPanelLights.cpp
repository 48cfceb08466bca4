/*
 * Writes the keypad's and the lights' screen packages under a root, and builds for each game a
 * terminal record whose script text takes its numbers from the header's constants.
 */
#include "tools/demo/OvDemoPanelLights.h"

#include <filesystem>

#include "tools/pack/OvUiPanelLightsPackages.h"

namespace fs = std::filesystem;

bool OvDemoWritePanelLights(const std::string& root, std::string& rError)
{
    // The lights package is written only once the panel's has succeeded, so a failed first write
    // leaves its own message in rError.
    return OvWriteUiScreenPackage(OvMakePanelScreenDesc(), (fs::path(root) / kDemoPanelPackage).string(), rError) &&
           OvWriteUiScreenPackage(OvMakeLightsScreenDesc(), (fs::path(root) / kDemoLightsPackage).string(), rError);
}

OvDemoTerminal OvDemoPanelTerminal()
{
    // StartPanel stands both as a field and as the function the text defines; rename them
    // together.
    return {kDemoPanelTerminal, {-3.0f, 7.0f}, OvRGBA(230, 200, 60, 255), "StartPanel",
            "global function StartPanel()\n" + OvDemoTerminalOpening("PANEL") +
            "    local panel = games:GetPanelMiniGame()\n"
            "    panel:SetSequenceLength(" + std::to_string(kDemoPanelKeys) + ")\n"
            "    StartTerminalGame(panel)\n"
            "end\n"};
}

OvDemoTerminal OvDemoLightsTerminal()
{
    // The cast writes 9.0f as "9" rather than "9.000000"; a fractional speed would lose its
    // fraction.
    return {kDemoLightsTerminal, {-3.0f, 11.0f}, OvRGBA(60, 230, 90, 255), "StartLights",
            "global function StartLights()\n" + OvDemoTerminalOpening("LIGHTS") +
            "    local lights = games:GetLightsMiniGame()\n"
            "    lights:SetWinSize(" + std::to_string(kDemoLightsWinSize) + ")\n"
            "    lights:SetSafeSize(" + std::to_string(kDemoLightsSafeSize) + ")\n"
            "    lights:SetSpeed(" + std::to_string(int(kDemoLightsSpeed)) + ")\n"
            "    StartTerminalGame(lights)\n"
            "end\n"};
}
