#pragma once
// STAND-IN for what the display-list executor reads of managers that are not
// built yet: the shadow manager's attributes while no shadow manager is open
// (OvShadowManagerFields replaces them when one is), the effects manager's switches and
// glow node and the material manager's two glow materials. The real managers replace this record when they
// land; tests set the values directly.
//
// Ownership: nothing here is counted; the nodes must outlive their use. Thread:
// main thread only. Errors: none.
#include <cstdint>

class OvNodeBase;

struct OvDisplayListEffectsStandIn
{
    // Shadow manager (may be absent).
    int m_bHasShadowManager = 1;
    uint32_t m_uiMaxShadowCasters = 0;            // "m_uiMaxShadowCasters", clamped to 10 when read
    uint32_t m_uiShadowSmoothingPasses = 0;       // "m_uiShadowSmoothingPasses"
    uint32_t m_uiShadowMapSmoothingPasses = 0;    // "m_uiShadowMapSmoothingPasses"
    uint32_t m_uiEnableShadowMapping = 0;         // "m_uiEnableShadowMapping"
    // Effects manager.
    uint32_t m_uiEnableBloom = 1;                 // "m_uiEnableBloom"
    uint32_t m_uiAccumulation = 1;                // accumulation switch, on from construction
    OvNodeBase* m_pGlowNode = nullptr;            // the default OvSgGlow
    // Material manager: "Ov_Material_Glow_Add" and "Ov_Material_Glow_Sub".
    OvNodeBase* m_pGlowAddMaterial = nullptr;
    OvNodeBase* m_pGlowSubMaterial = nullptr;
};

OvDisplayListEffectsStandIn& OvGetDisplayListEffectsStandIn();

// The shadow manager's own settings, published while it lives: the executor
// reads (and clamps) them in place of the record's shadow fields above.
struct OvShadowManagerFields
{
    uint32_t* m_puiMaxShadowCasters;
    uint32_t* m_puiShadowSmoothingPasses;
    uint32_t* m_puiShadowMapSmoothingPasses;
    uint32_t* m_puiEnableShadowMapping;
};
void OvSetShadowManagerFields(const OvShadowManagerFields* pFields);
const OvShadowManagerFields* OvGetShadowManagerFields();
// Back to the defaults above (tests).
void OvResetDisplayListEffectsStandIn();
