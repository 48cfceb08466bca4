#pragma once
// STAND-INS for the parts of the material state that the texture code calls
// before those layers exist: the renderer's current material as far as the
// texture bind reads it, and the current window camera's view of the drawn
// instance (camera-aligned textures). Each goes when the layer that owns it
// lands.
//
// Ownership: one process-wide record each. Thread: main thread. Errors: none.
#include <cstdint>

#include "core/OvMatrix44.h"

// STAND-IN: what the texture bind reads of the renderer's current material.
struct OvCurrentMaterialStandIn
{
    bool m_bPresent = false;           // a material's constants were uploaded
    uint32_t m_uiFlags = 0;            // the material's flags word
    uint32_t m_uiStageCount = 0;
    uint32_t m_auiStageUvKind[8] = {}; // UV generation kind of each stage (bits 8-11 of its flags)
};
OvCurrentMaterialStandIn& OvGetCurrentMaterialStandIn();
