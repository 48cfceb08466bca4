#pragma once
// What the back end reaches of the shadow manager (render/light), which installs
// itself here while it lives: the projected-shadow targets the display-list
// executor draws casters into.
//
// Ownership: the installed object outlives its installation. Thread: main
// thread. Errors: without an installed object the calls do nothing and answer null.
#include <cstdint>

class OvDefTextureNode;
class OvNodeBase;

// The cascaded shadow map as the material code reads it for a frame bank:
// shadow mapping on, cascades submitted for the bank and not yet drawn, and the
// map (no reference).
struct OvShadowMapState
{
    bool m_bEnabled = false;
    bool m_bActive = false;
    OvDefTextureNode* m_pShadowMap = nullptr;
};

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
    // The cascaded shadow map's state for frame bank uiBank.
    virtual OvShadowMapState GetShadowMapState(uint32_t uiBank) const { return OvShadowMapState(); }
};

void OvSetShadowTargetServices(OvShadowTargetServices* pServices);
OvShadowTargetServices* OvGetShadowTargetServices();
// The installed manager's shadow-map state for the bank being drawn; all off
// without one.
OvShadowMapState OvGetShadowMapState();
