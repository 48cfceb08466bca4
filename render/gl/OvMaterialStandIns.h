#pragma once
// STAND-INS for what the material layer reaches of layers that have not landed:
// the post-process manager's pooled screen target (GetScreenMultipleRenderTarget),
// which here is one plain render-target texture made on first use, and the draw
// records a material bind reads (below). Each goes when its layer lands.
//
// Ownership: the screen target is held by one reference until
// OvReleaseScreenTarget_StandIn.
// Thread: main thread. Errors: the screen target is null without a texture
// manager.
#include <cstdint>

#include "core/OvfRGBA.h"
#include "render/gl/OvShaderKey.h"

class OvDefTextureNode;

// STAND-IN for OvPostProcessManagerBase::GetScreenMultipleRenderTarget (category,
// width, 0, 0): the same plain render-target texture for every request.
OvDefTextureNode* OvGetScreenMultipleRenderTarget_StandIn(uint32_t uiCategory, uint32_t uiWidth);
void OvReleaseScreenTarget_StandIn();

// STAND-INS for the draw records a material bind reads, until the entity draw
// and the section submit land: the entity instance (pass colours, its
// definition's base flags, whether it has an animator), the per-buffer instance
// record (light word, render override mask, instance), and the render entry
// (mesh stream counts, section flags and palette length, entry flags, colours).
// No ownership anywhere.
struct OvEntityInstanceStandIn
{
    OvfRGBA GlowColourMul{1.0f, 1.0f, 1.0f, 1.0f};
    OvfRGBA GlowColourAdd{0.0f, 0.0f, 0.0f, 0.0f};
    OvfRGBA BloomColourMul{1.0f, 1.0f, 1.0f, 1.0f};
    OvfRGBA BloomColourAdd{0.0f, 0.0f, 0.0f, 0.0f};
    OvfRGBA AccumulateColourMul{1.0f, 1.0f, 1.0f, 1.0f};
    OvfRGBA AccumulateColourAdd{0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t m_uiDefinitionBaseFlags = 1u << 25;   // bit 25 lit, bit 26 self-lit
    bool m_bHasAnimator = false;
};

struct OvInstanceRecordStandIn
{
    uint32_t m_uiLightWord = 0;
    uint32_t m_uiOverrideMask = 0;
    OvEntityInstanceStandIn* m_pInstance = nullptr;
};

struct OvRenderEntryStandIn
{
    OvShaderKeyStreams m_Streams;                  // the mesh resource's stream counts
    uint32_t m_uiSectionFlags = 0;                 // bit 2 forces translucency
    uint32_t m_uiPaletteLength = 0;                // non-zero when the section is skinned
    uint32_t m_uiFlags = 0;                        // bit 20 drawn mirrored
    OvfRGBA m_ColourAdd{0.0f, 0.0f, 0.0f, 0.0f};
    OvfRGBA m_ColourMul{1.0f, 1.0f, 1.0f, 1.0f};
    OvInstanceRecordStandIn* m_pRecord = nullptr;  // of the drawn frame-buffer index
};
