#include "tools/demo/OvDemoPanelLights.h"

#include <filesystem>

#include "tools/pack/OvUiPanelLightsPackages.h"

namespace fs = std::filesystem;

bool OvDemoWritePanelLights(const std::string& root, std::string& rError)
{
    return OvWriteUiScreenPackage(OvMakePanelScreenDesc(), (fs::path(root) / kDemoPanelPackage).string(), rError) &&
           OvWriteUiScreenPackage(OvMakeLightsScreenDesc(), (fs::path(root) / kDemoLightsPackage).string(), rError);
}
