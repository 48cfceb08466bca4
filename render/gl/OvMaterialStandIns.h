#pragma once
// STAND-INS for what the material layer reaches of layers that have not landed:
// the OpenGL material state's cache (last applied shader, last material whose
// constants were uploaded, recorded state words A and B), and the post-process
// manager's pooled screen target (GetScreenMultipleRenderTarget), which here is
// one plain render-target texture made on first use. Each goes when the layer
// that owns it lands.
//
// Ownership: the state record is process-wide and holds no references; the
// screen target is held by one reference until OvReleaseScreenTarget_StandIn.
// Thread: main thread. Errors: the screen target is null without a texture
// manager.
#include <cstdint>

class OvDefMaterialNodeBase;
class OvDefTextureNode;
class OvShader;

// STAND-IN: the material state cache of the OpenGL back-end.
struct OvMaterialStateCacheStandIn
{
    OvShader* m_pLastShader = nullptr;
    OvDefMaterialNodeBase* m_pLastConstantsMaterial = nullptr;
    uint32_t m_uiStateA = 0x849C65u;
    uint32_t m_uiStateB = 0x1Cu;
};
OvMaterialStateCacheStandIn& OvGetMaterialStateCache_StandIn();

// STAND-IN for OvPostProcessManagerBase::GetScreenMultipleRenderTarget (category,
// width, 0, 0): the same plain render-target texture for every request.
OvDefTextureNode* OvGetScreenMultipleRenderTarget_StandIn(uint32_t uiCategory, uint32_t uiWidth);
void OvReleaseScreenTarget_StandIn();
