#pragma once
// OvCurrentMaterial: the renderer's current material as far as the texture bind
// reads it. The GL material state publishes it as it uploads a material's
// constants (PublishCurrentMaterial); the texture bind reads the stage settings.
//
// Ownership: one process-wide record. Thread: main thread. Errors: none.
#include <cstdint>

struct OvCurrentMaterial
{
    bool m_bPresent = false;           // a material's constants were uploaded
    uint32_t m_uiFlags = 0;            // the material's flags word
    uint32_t m_uiStageCount = 0;
    uint32_t m_auiStageUvKind[8] = {}; // UV generation kind of each stage (bits 8-11 of its flags)
};
OvCurrentMaterial& OvGetCurrentMaterial();
