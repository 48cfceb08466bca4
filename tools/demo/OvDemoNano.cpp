#include "tools/demo/OvDemoNano.h"

#include <filesystem>

#include "tools/demo/OvDemoMiniGames.h"
#include "tools/pack/OvUiNanoPackage.h"

std::string OvDemoNanoScriptText()
{
    return std::string("global function ") + kDemoNanoFunction +
           "()\n" +
           OvDemoTerminalOpening("NANO") +
           "    local nano = games:GetNanoMiniGame()\n"
           "    nano:Easy()\n"
           // A bomb on the inner ring: a catalyst turned onto its path blows
           // the board up, so the ring has to be turned with care.
           "    nano:SetTargetActive(1, 0, 1)\n"
           "    nano:SetTargetVolatile(1, 0, 1)\n"
           "    StartTerminalGame(nano)\n"
           "end\n";
}

OvDemoTerminal OvDemoNanoTerminal()
{
    return {"Demo_Terminal_Nano", {-5.5f, 13.0f}, OvRGBA(200, 90, 220, 255), kDemoNanoFunction, OvDemoNanoScriptText()};
}

bool OvDemoWriteNano(const std::string& root, std::string& rError)
{
    return OvWriteUiScreenPackage(OvMakeNanoScreenDesc(), (std::filesystem::path(root) / kDemoNanoPackage).string(),
                                  rError);
}
