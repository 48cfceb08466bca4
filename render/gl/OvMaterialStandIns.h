#pragma once
// STAND-IN for what the material layer reaches of a layer that has not landed:
// the post-process manager's pooled screen target (GetScreenMultipleRenderTarget),
// which here is one plain render-target texture made on first use. It goes when
// its layer lands.
//
// Ownership: the screen target is held by one reference until
// OvReleaseScreenTarget_StandIn.
// Thread: main thread. Errors: the screen target is null without a texture
// manager.
#include <cstdint>

class OvDefTextureNode;

// STAND-IN for OvPostProcessManagerBase::GetScreenMultipleRenderTarget (category,
// width, 0, 0): the same plain render-target texture for every request.
OvDefTextureNode* OvGetScreenMultipleRenderTarget_StandIn(uint32_t uiCategory, uint32_t uiWidth);
void OvReleaseScreenTarget_StandIn();
