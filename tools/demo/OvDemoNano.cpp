#include "tools/demo/OvDemoNano.h"

#include <filesystem>

#include "tools/pack/OvUiNanoPackage.h"

std::string OvDemoNanoScriptText()
{
    return std::string("global function ") + kDemoNanoFunction +
           "()\n"
           "    local games = g_OvAdventureGame_MiniGameManager\n"
           "    local nano = games:GetNanoMiniGame()\n"
           "    nano:Easy()\n"
           "    games:StartMiniGame(nano)\n"
           "end\n";
}

bool OvDemoWriteNano(const std::string& root, std::string& rError)
{
    return OvWriteUiScreenPackage(OvMakeNanoScreenDesc(), (std::filesystem::path(root) / kDemoNanoPackage).string(),
                                  rError);
}
