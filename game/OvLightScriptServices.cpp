// The scripts' way to the light manager: script/ sits above render/light, so the
// light manager cannot register itself in the script services; this folder, above
// both, registers a view that forwards to whichever light manager is current.
#include "render/light/OvLightManager.h"
#include "script/OvScriptPropServices.h"

namespace
{
class LightManagerView : public OvScriptLights
{
public:
    void SetPlsVolumesEnabled(OvNodeBase* pNode, int32_t bEnabled) override
    {
        if (OvLightManager* pManager = OvLightManager::Get())
            pManager->SetPlsVolumesEnabled(pNode, bEnabled);
    }
};

LightManagerView g_View;
const bool g_bLightsRegistered = (OvGetScriptPropServices().m_pLights = &g_View, true);
}  // namespace
