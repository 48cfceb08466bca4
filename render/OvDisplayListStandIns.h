#pragma once
// STAND-IN for what the display-list executor reads of the effects manager
// while none has published its own values (tests without one set them
// directly), plus the material manager's two glow materials, which are real: it
// publishes them here when it makes its built-ins and clears them when it
// releases them. The shadow manager publishes its own
// settings (OvShadowManagerFields) while it lives; without it the executor
// draws no shadows.
//
// Ownership: nothing here is counted; the nodes must outlive their use. Thread:
// main thread only. Errors: none.
#include <cstdint>

class OvNodeBase;

struct OvDisplayListEffectsStandIn
{
    // Effects manager.
    uint32_t m_uiEnableBloom = 1;                 // "m_uiEnableBloom"
    uint32_t m_uiAccumulation = 1;                // accumulation switch, on from construction
    OvNodeBase* m_pGlowNode = nullptr;            // the default OvSgGlow
    // Material manager's built-ins "Ov_Material_Glow_Add" and "Ov_Material_Glow_Sub".
    OvNodeBase* m_pGlowAddMaterial = nullptr;
    OvNodeBase* m_pGlowSubMaterial = nullptr;
};

OvDisplayListEffectsStandIn& OvGetDisplayListEffectsStandIn();

// The shadow manager's own settings, published while it lives: the executor
// reads them ("m_uiMaxShadowCasters" is clamped to 10 in place).
struct OvShadowManagerFields
{
    uint32_t* m_puiMaxShadowCasters;            // "m_uiMaxShadowCasters"
    uint32_t* m_puiShadowSmoothingPasses;       // "m_uiShadowSmoothingPasses"
    uint32_t* m_puiShadowMapSmoothingPasses;    // "m_uiShadowMapSmoothingPasses"
    uint32_t* m_puiEnableShadowMapping;         // "m_uiEnableShadowMapping"
};
void OvSetShadowManagerFields(const OvShadowManagerFields* pFields);
const OvShadowManagerFields* OvGetShadowManagerFields();
// Back to the defaults above (tests).
void OvResetDisplayListEffectsStandIn();

// The effects manager's own switches and default glow, published while it lives;
// they take the place of the effects values of the record above.
struct OvEffectsManagerFields
{
    uint32_t* m_puiEnableBloom;       // "m_uiEnableBloom"
    uint32_t* m_puiAccumulation;      // the accumulation switch
    OvNodeBase* const* m_ppGlowNode;  // the default OvSgGlow (no reference handed over)
};
void OvSetEffectsManagerFields(const OvEffectsManagerFields* pFields);
const OvEffectsManagerFields* OvGetEffectsManagerFields();
// What the executor and the entity submission read: the published manager's
// values, else the record's.
uint32_t OvGetBloomSwitch();
uint32_t OvGetAccumulationSwitch();
OvNodeBase* OvGetDefaultGlowNode();
