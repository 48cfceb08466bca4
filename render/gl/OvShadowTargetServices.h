#pragma once
// What the back end reaches of the shadow manager (render/light), which installs
// itself here while it lives: the projected-shadow targets the display-list
// executor draws casters into.
//
// Ownership: the installed object outlives its installation. Thread: main
// thread. Errors: without an installed object the calls do nothing and answer null.
#include <cstdint>

class OvNodeBase;

class OvShadowTargetServices
{
public:
    virtual ~OvShadowTargetServices() = default;
    // Makes target i on first use, begins drawing into it and clears it to white.
    virtual void StartProjectedShadows(uint32_t uiTexture) = 0;
    // Ends drawing into target i when it exists.
    virtual void EndProjectedShadows(uint32_t uiTexture) = 0;
    // Target i and its width; null (width 0) when it does not exist.
    virtual OvNodeBase* GetProjectedShadowTexture(uint32_t uiTexture, uint32_t* puiWidth) = 0;
};

void OvSetShadowTargetServices(OvShadowTargetServices* pServices);
OvShadowTargetServices* OvGetShadowTargetServices();
